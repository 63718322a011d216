#include "cvdl/cmanager.h"

#include "common/traced_procedure.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/lomvar.h"
#include "cvdl/source_dde.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_ino.h"
#include "cvdl/sources_web.h"
#include "cvdl/sources_yahoo.h"
#include "cvdl/version_check.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace cvdl {

using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

namespace {

// Where the folder of the settings file is kept, and the file's name in it.
constexpr const char* kSettingsKey = "SOFTWARE\\Wemmo\\Wmvo";
constexpr const char* kSettingsValue = "CVDL21";
constexpr const char* kProductName = "CVDL";
constexpr const char* kDefaultFolder = "C:";

// A host value of the library's key; "" when it is missing or cannot be read.
std::string HostValue(const char* name) {
  try {
    return Lomvar::RegGetValue(platform::system::HKEY_CURRENT_USER, kSettingsKey, name);
  } catch (...) {
    platform::automation::Err().Clear();
    return {};
  }
}

// Every host with a registry value takes it, or its default when the value is missing or empty.
void ApplyHostValues() {
  for (const SourceHostSetting& setting : SourceHostSettings()) {
    if (!setting.registry_value) continue;
    const std::string host = HostValue(setting.registry_value);
    SetHost(setting.host, host.empty() ? std::string(setting.default_host) : host);
  }
}

template <class T>
Ref<CDataSource> Make() {
  return Ref<CDataSource>(MakeRef<T>());
}

// The registered sources in the order callers see them.
using SourceFactory = Ref<CDataSource> (*)();
constexpr SourceFactory kRegisteredSources[] = {
    &Make<CDataSourceINOExchanges>,   &Make<CDataSourceINOOptions>,      &Make<CDataSourceINOSnapShot>,
    &Make<CDataSourceINOFuturesList>, &Make<CDataSourceYahooHitorical>,  &Make<CDataSourceYahooOptions>,
    &Make<CDataSourceYahooDividends>, &Make<CDataSourceYahooRealTime>,   &Make<CDataSourceYahooECNRealTime>,
    &Make<CDataSourceYahooSnapShot>,  &Make<CDataSourceGoogleHitorical>, &Make<CDataSourceCBOE>,
    &Make<CDataSourcePifin>,          &Make<CDataSourceIVolatility>,     &Make<CDataSourceDDE>,
};

}  // namespace

CManager::CManager() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CManager.Class_Initialize");
  CXMLSettings* settings = nullptr;
  if (!frame.Step([&] { settings = Settings(); })) return;
  // Sources released since the last manager went may have saved values into the settings
  // object that no file holds yet; reloading would drop them, so they are written first.
  if (!frame.Step([&] {
        if (settings->Loaded() && settings->Changed()) settings->SaveFile();
      }))
    return;
  if (!frame.Step([&] { settings->FileName(GetSettingsFolder() + "\\" + kProductName + ".Settings.xml"); }))
    return;
  if (!frame.Step([&] { settings->LoadFile(); })) return;
  ApplyHostValues();
  if (!frame.Step([&] { data_sources_ = MakeRef<CDataSources>(); })) return;
  if (!frame.Step([&] { AddDataSources(); })) return;
  frame.Step([&] { SetDecimalSeparator(); });
  frame.Exit();
}

CManager::~CManager() {
  try {
    if (data_sources_) data_sources_->Clear();
  } catch (...) {
  }
  try {
    data_sources_ = nullptr;
    Settings()->SaveFile();
  } catch (...) {
  }
}

void CManager::AddDataSources() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CManager.AddDataSources");
  for (const SourceFactory make : kRegisteredSources) {
    if (!frame.Step([&] {
          const Ref<CDataSource> source = make();
          data_sources_->Add(source.get(), Variant(source->Name()));
        }))
      return;
  }
  frame.Exit();
}

std::string CManager::GetSettingsFolder() {
  try {
    const std::string folder =
        Lomvar::RegGetValue(platform::system::HKEY_CURRENT_USER, kSettingsKey, kSettingsValue);
    return folder.empty() ? std::string(kDefaultFolder) : folder;
  } catch (...) {
    platform::automation::Err().Clear();
    return {};
  }
}

Ref<CDataSources> CManager::DataSources() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CManager.DataSources");
  return frame.Result(data_sources_);
}

void CManager::LockUpdate() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CManager.LockUpdate");
  frame.Step([] { RaiseUpdateLock(); });
  frame.Exit();
}

void CManager::UnlockUpdate() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CManager.UnlockUpdate");
  frame.Step([] { LowerUpdateLock(); });
  frame.Exit();
}

bool CManager::CheckForNewVersion() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CManager.CheckForNewVersion");
  bool result = false;
  frame.Step([&] { result = CheckVersionOnServer(); });
  return frame.Result(result);
}

}  // namespace cvdl
