// CManager: the root object of the download library. Creating one points the library's
// settings object at the settings file (the folder named by the registry value "CVDL21" of
// HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, "C:" when it is missing or empty, then
// "\CVDL.Settings.xml"), writes any values still pending in that object to the file it came
// from, loads the file (creating it with the default text when missing), sets the hosts of
// the data sources from their values of the same key (source_hosts.h: the default host when a
// value is missing or empty), creates the fifteen registered data sources in their fixed order
// and records the decimal separator. Destroying it releases the sources, which save their
// parameters, and writes the settings file when it changed; errors on the way out are ignored.
//
// The update lock is library-wide: nested `LockUpdate` calls need as many `UnlockUpdate`
// calls, and a manager's destruction does not lower it. Traced as `cvdl.CManager.<member>`.
#pragma once

#include <string>

#include "cvdl/cdata_sources.h"
#include "platform/automation/object.h"

namespace platform::automation {
class ClassRegistry;
}

namespace cvdl {

class CManager : public platform::automation::Object {
 public:
  CManager();
  ~CManager() override;

  // The registered sources (always the same object); no object when loading the settings
  // file failed and the construction was abandoned.
  platform::automation::Ref<CDataSources> DataSources();
  void LockUpdate();
  void UnlockUpdate();
  // Whether the maker's web host offers a later version of the library.
  bool CheckForNewVersion();

  // The member table for calls by name (ProgID "cvdl.CManager").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  void AddDataSources();
  std::string GetSettingsFolder();

  platform::automation::Ref<CDataSources> data_sources_;
};

// Registers "cvdl.CManager" and every data-source class ("cvdl.CDataSourceYahooHitorical",
// ... "cvdl.CDataSourcePCQuote"); part of `RegisterClasses`.
void RegisterManagerClasses(platform::automation::ClassRegistry& registry);

}  // namespace cvdl
