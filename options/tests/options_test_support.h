// Fixture of the option-chain tests: the host application with the add-in Strikivo.xla opened
// from its shipped text, a new active workbook, a fresh library state, a scripted modal driver,
// and a controller set up as the add-in sets it (errors reported by message box).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addins/addins.h"
#include "common/testing/fake_download.h"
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
// cvdlPriceDataTypeOptions
inline constexpr std::int32_t kOptionsFlag = 4;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    app_ = ph::Application::Create();
    const addins::Addin* strikivo = addins::FindAddin("Strikivo.xla");
    ASSERT_NE(strikivo, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *strikivo,
                                       std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + strikivo->textFile);
    app_->SetThisWorkbook(addin_);
    book_ = app_->Workbooks()->Add();
    controller_ = NewController();
  }
  void TearDown() override {
    controller_ = nullptr;
    if (app_) app_->Quit();
    ResetLibraryState();
    fake_manager_.reset();
  }

  Ref<COptions> NewController() {
    auto controller = pa::MakeRef<COptions>();
    controller->ExcelApplication(Variant(app_));
    controller->ThisWorkbookApplication(Variant(addin_));
    controller->Path(addin_->Path());
    ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    return controller;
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
    return pa::MakeRef<FakeSource>(std::move(name), kOptionsFlag, std::move(parameters));
  }

  ph::Worksheet& Parameters() { return *addin_->FindSheet("Parameters"); }
  std::string Param(const char* cell) { return pa::CStr(Parameters().Range(Variant(cell))->Value()); }

  // The new workbook made a project, with these cells on its sheet.
  Ref<ph::Worksheet> MakeProject(std::string_view cells = {}) {
    controller_->CreateNewDownloaderProject();
    Ref<ph::Worksheet> sheet = book_->FindSheet(kSettingsSheet);
    if (!cells.empty()) ph::FillSheet(*sheet, cells);
    return sheet;
  }
  static std::string Cell(ph::Worksheet& sheet, const char* address) {
    return pa::CStr(sheet.Range(Variant(address))->Value());
  }

  std::vector<pu::Shown> Boxes() const {
    std::vector<pu::Shown> boxes;
    for (const auto& shown : script_.History())
      if (shown.kind == pu::Shown::Kind::MessageBox) boxes.push_back(shown);
    return boxes;
  }
  // Message n of the add-in with its markers replaced.
  std::string Message(int n, const std::string& a1 = {}, const std::string& a2 = {}, const std::string& a3 = {}) {
    std::string text = Param(("E" + std::to_string(n)).c_str());
    auto replace = [&](const std::string& marker, const std::string& with) {
      for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
        text.replace(at, marker.size(), with);
    };
    replace("AdditionalInformation1", a1);
    replace("AdditionalInformation2", a2);
    replace("AdditionalInformation3", a3);
    return text;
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

  pu::ScriptedDriver script_;
  pu::ScopedModalDriver use_script_{script_};
  Ref<ph::Application> app_;
  Ref<ph::Workbook> addin_;
  Ref<ph::Workbook> book_;
  Ref<COptions> controller_;
  std::unique_ptr<common::testing::FakeManagerRegistration> fake_manager_;
};

}  // namespace options::testing
