// Fixture of the batch-quotes tests: the project add-ins' fixture with Massivon.xla, and the
// download and companion servers registered for the tests that need them (the library creates
// their classes at run time).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "addins/addins.h"
#include "common/testing/addin_test.h"
#include "marketbook/built_servers.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/paths.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace massivo::testing {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

// The servers whose classes the library creates.
inline void RegisterNeededServers() {
  static const bool registered = [] {
    for (const char* needed : {"CVDL33", "Qvor21", "qvorAU"})
      platform::system::RegisterServer(marketbook::BuiltServer(needed));
    return true;
  }();
  (void)registered;
}

inline std::string Fixture(const std::string& name) { return std::string(MASSIVO_FIXTURES) + "/" + name; }

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MassivoTest : public common::testing::AddinTest<CMassivo> {
 protected:
  MassivoTest() : AddinTest({"Massivon.xla", kSettingsSheet, &ResetLibraryState, &ErrHandler}) {}

  // The download and companion servers for the tests that create their classes (registering
  // them writes the registry, which takes a while).
  // The download library keeps its settings file on drive C:, whose folder must exist.
  static void UseServers() {
    RegisterNeededServers();
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
  }
};

}  // namespace massivo::testing
