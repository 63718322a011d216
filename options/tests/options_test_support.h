// Fixture of the option-chain tests: the project add-ins' fixture with Strikivo.xla, the real
// download manager or a stand-in one, and the failure a call raised.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addins/addins.h"
#include "common/testing/addin_test.h"
#include "common/testing/fake_download.h"
#include "cvdl/interface.h"
#include "marketbook/built_servers.h"
#include "options/coptions.h"
#include "options/library.h"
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

namespace options::testing {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using common::testing::FakeParameterDef;
using common::testing::FakeSource;

inline constexpr std::int32_t kNumber = common::testing::kNumber;
inline constexpr std::int32_t kString = common::testing::kString;
inline constexpr std::int32_t kList = common::testing::kList;
inline constexpr std::int32_t kDate = common::testing::kDate;
inline constexpr std::int32_t kBool = common::testing::kBool;

class OptionsTest : public common::testing::AddinTest<COptions> {
 protected:
  OptionsTest() : AddinTest({"Strikivo.xla", kSettingsSheet, &ResetLibraryState, &ErrHandler}) {}
  void TearDown() override {
    AddinTest::TearDown();
    fake_manager_.reset();
  }

  // The real download manager, from its server (registered once: it writes the registry).
  static void UseServers() {
    static const bool registered = [] {
      platform::system::RegisterServer(marketbook::BuiltServer("CVDL33"));
      return true;
    }();
    (void)registered;
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
  }
  // A stand-in manager with these sources instead.
  void UseFakeSources(std::vector<Ref<FakeSource>> sources) {
    fake_manager_.reset();
    fake_manager_ = std::make_unique<common::testing::FakeManagerRegistration>(std::move(sources));
  }
  static Ref<FakeSource> OptionSource(std::string name, std::vector<FakeParameterDef> parameters) {
    return pa::MakeRef<FakeSource>(std::move(name), cvdl::cvdlPriceDataTypeOptions, std::move(parameters));
  }

  // The source of the component failure a call raised.
  template <class F>
  static std::string FailureSource(F&& call) {
    try {
      call();
    } catch (const pa::Error& e) {
      pa::Err().Clear();
      EXPECT_EQ(e.Number(), kComponentFailure);
      return e.Source();
    }
    return "no failure";
  }

  std::unique_ptr<common::testing::FakeManagerRegistration> fake_manager_;
};

}  // namespace options::testing
