// Member table of CManager and registration of the manager and of every data-source class.
// DISPIDs follow the interface order from 0x60030000.
#include "cvdl/cmanager.h"
#include "cvdl/source_dde.h"
#include "cvdl/sources_ino.h"
#include "cvdl/sources_web.h"
#include "cvdl/sources_yahoo.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"

namespace cvdl {

namespace pa = platform::automation;

namespace {

constexpr pa::DispId kFirst = 0x60030000;

pa::ClassInfo MakeManagerInfo() {
  return pa::ClassInfo::Builder<CManager>("CManager")
      .ProgId("cvdl.CManager")
      .PropertyGet("DataSources", kFirst, [](CManager& o) { return o.DataSources(); })
      .Method("LockUpdate", kFirst + 1, [](CManager& o) { o.LockUpdate(); })
      .Method("UnlockUpdate", kFirst + 2, [](CManager& o) { o.UnlockUpdate(); })
      .Method("CheckForNewVersion", kFirst + 3, [](CManager& o) { return o.CheckForNewVersion(); })
      .Build();
}

const pa::ClassInfo& ManagerInfo() {
  static const pa::ClassInfo info = MakeManagerInfo();
  return info;
}

}  // namespace

const pa::ClassInfo* CManager::GetClassInfo() const { return &ManagerInfo(); }

void RegisterManagerClasses(pa::ClassRegistry& registry) {
  registry.Register(ManagerInfo(), [] { return pa::Ref<pa::Object>(pa::MakeRef<CManager>()); });
  CDataSourceINOExchanges::Register(registry);
  CDataSourceINOOptions::Register(registry);
  CDataSourceINOSnapShot::Register(registry);
  CDataSourceINOFuturesList::Register(registry);
  CDataSourceYahooHitorical::Register(registry);
  CDataSourceYahooOptions::Register(registry);
  CDataSourceYahooDividends::Register(registry);
  CDataSourceYahooRealTime::Register(registry);
  CDataSourceYahooECNRealTime::Register(registry);
  CDataSourceYahooSnapShot::Register(registry);
  CDataSourceGoogleHitorical::Register(registry);
  CDataSourceCBOE::Register(registry);
  CDataSourcePifin::Register(registry);
  CDataSourceIVolatility::Register(registry);
  CDataSourcePCQuote::Register(registry);
  CDataSourceDDE::Register(registry);
}

}  // namespace cvdl
