// Fixture of the project add-ins' tests: the host application with the add-in opened from its
// shipped text, a new active workbook, a fresh library state, a scripted modal driver, and a
// controller set up as the add-in sets it (errors reported by message box, a script answers).
// The add-in's fixture derives from it with its workbook, settings sheet and library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "platform/automation/convert.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace common::testing {

template <class Controller>
class AddinTest : public ::testing::Test {
 protected:
  struct Addin {
    const char* workbook;        // "Massivon.xla"
    const char* settings_sheet;  // the project's table sheet
    void (*reset)();             // the library's state made fresh
    CErrorHandler& (*handler)();
  };
  explicit AddinTest(Addin addin) : addin_kind_(addin) {}

  void SetUp() override {
    addin_kind_.reset();
    app_ = platform::host::Application::Create();
    const addins::Addin* shipped = addins::FindAddin(addin_kind_.workbook);
    ASSERT_NE(shipped, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *shipped,
                                       std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + shipped->textFile);
    app_->SetThisWorkbook(addin_);
    book_ = app_->Workbooks()->Add();
    controller_ = NewController();
  }
  void TearDown() override {
    controller_ = nullptr;
    if (app_) app_->Quit();
    addin_kind_.reset();
  }

  // A controller as the add-in makes one.
  platform::automation::Ref<Controller> NewController() {
    auto controller = platform::automation::MakeRef<Controller>();
    controller->ExcelApplication(platform::automation::Variant(app_));
    controller->ThisWorkbookApplication(platform::automation::Variant(addin_));
    controller->Path(addin_->Path());
    addin_kind_.handler().ErrorHandlerActions(ehaMessageBox);
    return controller;
  }

  platform::host::Worksheet& Parameters() { return *addin_->FindSheet("Parameters"); }
  std::string Param(const char* cell) {
    return platform::automation::CStr(Parameters().Range(platform::automation::Variant(cell))->Value());
  }

  // The new workbook made a project, with these cells on its settings sheet.
  platform::automation::Ref<platform::host::Worksheet> MakeProject(std::string_view cells = {}) {
    controller_->CreateNewDownloaderProject();
    platform::automation::Ref<platform::host::Worksheet> settings =
        book_->FindSheet(addin_kind_.settings_sheet);
    if (!cells.empty()) platform::host::FillSheet(*settings, cells);
    return settings;
  }
  // The project's settings sheet in the new workbook; null before it is a project.
  platform::automation::Ref<platform::host::Worksheet> SettingsSheet() {
    return book_->FindSheet(addin_kind_.settings_sheet);
  }
  // What a name of the new workbook refers to, in R1C1 notation.
  std::string RefersTo(const char* name) {
    return book_->Names()->Item(platform::automation::Variant(name))->RefersToR1C1();
  }
  // A cell's value as text.
  static std::string Cell(platform::host::Worksheet& sheet, const char* address) {
    return platform::automation::CStr(sheet.Range(platform::automation::Variant(address))->Value());
  }

  // The message boxes shown, as (title, prompt).
  std::vector<platform::ui::Shown> Boxes() const {
    std::vector<platform::ui::Shown> boxes;
    for (const auto& shown : script_.History())
      if (shown.kind == platform::ui::Shown::Kind::MessageBox) boxes.push_back(shown);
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

  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_script_{script_};
  platform::automation::Ref<platform::host::Application> app_;
  platform::automation::Ref<platform::host::Workbook> addin_;
  platform::automation::Ref<platform::host::Workbook> book_;
  platform::automation::Ref<Controller> controller_;

 private:
  Addin addin_kind_;
};

}  // namespace common::testing
