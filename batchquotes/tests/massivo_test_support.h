// Fixture of the batch-quotes tests: the host application with the add-in Massivon.xla opened
// from its shipped text, a new active workbook, the download and companion servers registered
// (the library creates their classes at run time), a fresh library state, a scripted modal
// driver, and a controller set up as the add-in sets it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "addins/addins.h"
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

class MassivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    app_ = ph::Application::Create();
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    ASSERT_NE(massivon, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *massivon,
                                       std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    app_->SetThisWorkbook(addin_);
    book_ = app_->Workbooks()->Add();
    controller_ = NewController();
  }
  void TearDown() override {
    controller_ = nullptr;
    if (app_) app_->Quit();
    ResetLibraryState();
  }

  // A controller as the add-in makes one, reporting errors by message box (a script answers).
  Ref<CMassivo> NewController() {
    auto controller = pa::MakeRef<CMassivo>();
    controller->ExcelApplication(Variant(app_));
    controller->ThisWorkbookApplication(Variant(addin_));
    controller->Path(addin_->Path());
    ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    return controller;
  }

  // The download and companion servers for the tests that create their classes (registering
  // them writes the registry, which takes a while).
  // The download library keeps its settings file on drive C:, whose folder must exist.
  static void UseServers() {
    RegisterNeededServers();
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
  }

  ph::Worksheet& Parameters() { return *addin_->FindSheet("Parameters"); }
  std::string Param(const char* cell) { return pa::CStr(Parameters().Range(Variant(cell))->Value()); }

  // The new workbook made a project: the template at A1, the names, and these cells.
  Ref<ph::Worksheet> MakeProject(std::string_view cells = {}) {
    controller_->CreateNewDownloaderProject();
    Ref<ph::Worksheet> settings = book_->FindSheet(kSettingsSheet);
    if (!cells.empty()) ph::FillSheet(*settings, cells);
    return settings;
  }

  // The message boxes shown, as (title, prompt).
  std::vector<pu::Shown> Boxes() const {
    std::vector<pu::Shown> boxes;
    for (const auto& shown : script_.History())
      if (shown.kind == pu::Shown::Kind::MessageBox) boxes.push_back(shown);
    return boxes;
  }
  // Message n of the add-in with its markers replaced.
  std::string Message(int n, const std::string& a1 = {}, const std::string& a2 = {},
                      const std::string& a3 = {}) {
    std::string text = Param(("E" + std::to_string(n)).c_str());
    auto replace = [&](const std::string& marker, const std::string& with) {
      for (std::size_t at = text.find(marker); at != std::string::npos;
           at = text.find(marker, at + with.size()))
        text.replace(at, marker.size(), with);
    };
    replace("AdditionalInformation1", a1);
    replace("AdditionalInformation2", a2);
    replace("AdditionalInformation3", a3);
    return text;
  }

  pu::ScriptedDriver script_;
  pu::ScopedModalDriver use_script_{script_};
  Ref<ph::Application> app_;
  Ref<ph::Workbook> addin_;
  Ref<ph::Workbook> book_;
  Ref<CMassivo> controller_;
};

}  // namespace massivo::testing
