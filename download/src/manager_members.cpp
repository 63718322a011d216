// Member table of CManager and registration of the manager and of every data-source class.
#include "cvdl/cmanager.h"
#include "cvdl/source_dde.h"
#include "cvdl/sources_ino.h"
#include "cvdl/sources_web.h"
#include "cvdl/sources_yahoo.h"
#include "member_table.h"

namespace cvdl {

namespace pa = platform::automation;
using member_table::kFirst;

namespace {

// Ties the names and DISPIDs that late-bound callers use to the methods of CManager. A caller may
// have stored a number, so a new member takes the next free one, kFirst + 4, and the existing ones
// keep theirs.
pa::ClassInfo MakeManagerInfo() {
  return pa::ClassInfo::Builder<CManager>("CManager")
      .ProgId("cvdl.CManager")
      .PropertyGet("DataSources", kFirst, [](CManager& o) { return o.DataSources(); })
      .Method("LockUpdate", kFirst + 1, [](CManager& o) { o.LockUpdate(); })
      .Method("UnlockUpdate", kFirst + 2, [](CManager& o) { o.UnlockUpdate(); })
      .Method("CheckForNewVersion", kFirst + 3, [](CManager& o) { return o.CheckForNewVersion(); })
      .Build();
}

}  // namespace

// All managers share this one table, which is static and outlives the object asked for it.
const pa::ClassInfo* CManager::GetClassInfo() const { return member_table::TableOf<MakeManagerInfo>(); }

// CManager is created by a plain new through RegisterCreatable, while each data source enters
// itself through its own static Register.
void RegisterManagerClasses(pa::ClassRegistry& registry) {
  // TableOf gives the same table as GetClassInfo, so no CManager has to be built just to register
  // the class.
  member_table::RegisterCreatable<CManager>(registry, *member_table::TableOf<MakeManagerInfo>());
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
