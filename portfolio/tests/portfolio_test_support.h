// Fixture of the portfolio tests: the host application with the add-in Holdivo.xla opened from
// its shipped text, a new active workbook of three empty sheets, a fresh library state, a
// scripted modal driver, and a portfolio object set up as the add-in sets it (its handler
// reporting by message box, so a script answers abort, retry or ignore).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "dialogs.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace hdvo::testing {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

// Derived fixtures that override SetUp must call this one first, and those that override TearDown
// must call this one last, because their own steps use book_, pf_ and the recorded boxes.
class PortfolioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    app_ = ph::Application::Create();
    const addins::Addin* holdivo = addins::FindAddin("Holdivo.xla");
    // A fatal assertion leaves only SetUp, with addin_, book_ and pf_ still null; googletest then
    // skips the test body but still runs TearDown.
    ASSERT_NE(holdivo, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *holdivo,
                                       std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + holdivo->textFile);
    book_ = app_->Workbooks()->Add();
    pf_ = NewPortfolio();
  }
  void TearDown() override {
    // The portfolio holds what it was given of the application and the add-in, so it is released
    // before the application quits. app_ is checked because TearDown also runs after a SetUp that
    // stopped early.
    pf_ = nullptr;
    if (app_) app_->Quit();
    ResetLibraryState();
  }

  // The object gets the application and the add-in workbook before any test uses it. A test that
  // calls ResetLibraryState itself has to replace pf_ through this method afterwards, so that the
  // error handler reports by message box again.
  Ref<CPortfolio> NewPortfolio() {
    auto pf = pa::MakeRef<CPortfolio>();
    pf->ExcelApplication(Variant(app_));
    pf->ThisWorkbookApplication(Variant(addin_));
    ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    return pf;
  }

  // Creates a portfolio through the create dialog; `rate` fills the cross-rate boxes.
  void Create(const std::string& name, const std::string& balance = "10000",
              const std::string& currency = "$", const std::string& rate1 = "1",
              const std::string& rate2 = "1") {
    script_.SetText("txtPortfolioName", name)
        .SetText("txtOpenBalance", balance)
        .SetText("txtCurrency", currency);
    // The rates are scripted only when kolPortfolio is neither empty nor "0", that is from the
    // workbook's second portfolio on; for the first one rate1 and rate2 are ignored.
    if (!pf_->GetProperty(book_->Name(), "kolPortfolio").empty() &&
        pf_->GetProperty(book_->Name(), "kolPortfolio") != "0")
      script_.SetText("txtCurrency1", rate1).SetText("txtCurrency2", rate2);
    // The whole script has to be queued before the dialog is shown, since a modal call returns
    // only when the dialog is done.
    script_.Press("cmdCreate");
    pf_->ShowCreatePortfolio();
  }

  std::vector<std::string> SheetOrder(ph::Workbook& book) {
    std::vector<std::string> names;
    for (const auto& sheet : book.SheetList()) names.push_back(sheet->Name());
    return names;
  }
  // Throws instead of returning null, so that a chained call such as Cell fails with the name of
  // the absent sheet. The reference does not own the sheet and must not be kept past its deletion.
  ph::Worksheet& Sheet(const std::string& name) {
    Ref<ph::Worksheet> sheet = book_->FindSheet(name);
    if (!sheet) throw std::runtime_error("no sheet " + name);
    return *sheet;
  }
  Variant Cell(const std::string& sheet, const char* address) {
    return Sheet(sheet).Range(Variant(address))->Value();
  }
  std::string Formula(const std::string& sheet, const char* address) {
    return pa::CStr(Sheet(sheet).Range(Variant(address))->Formula());
  }
  std::string RefersTo(const std::string& name) {
    Ref<ph::Name> defined = book_->FindName(name, nullptr);
    return defined ? defined->RefersTo() : std::string("(none)");
  }
  std::string Param(const char* cell) {
    return pa::CStr(addin_->FindSheet("Parameters")->Range(Variant(cell))->Value());
  }
  // Builds the prompt a test expects from the add-in's own text: Message(7, "x") reads cell E7 and
  // puts "x" for the first marker. Markers without an argument vanish.
  std::string Message(int n, const std::string& a1 = {}, const std::string& a2 = {}) {
    std::string text = Param(("E" + std::to_string(n)).c_str());
    auto replace = [&](const std::string& marker, const std::string& with) {
      // The search resumes behind the inserted text, so a replacement that contains its own marker
      // cannot loop for ever.
      for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
        text.replace(at, marker.size(), with);
    };
    replace("AdditionalInformation1", a1);
    replace("AdditionalInformation2", a2);
    replace("AdditionalInformation3", "");
    return text;
  }
  // Counts from the start of the test, not from the last action, so expected sizes and indexes
  // include earlier boxes.
  std::vector<pu::Shown> Boxes() const {
    std::vector<pu::Shown> boxes;
    for (const auto& shown : script_.History())
      if (shown.kind == pu::Shown::Kind::MessageBox) boxes.push_back(shown);
    return boxes;
  }
  std::size_t Properties() { return book_->CustomDocumentProperties()->Count(); }

  pu::ScriptedDriver script_;
  // Declared after script_ because it refers to it: members are destroyed in reverse order, so the
  // driver is uninstalled while the script still exists.
  pu::ScopedModalDriver use_script_{script_};
  Ref<ph::Application> app_;
  Ref<ph::Workbook> addin_;
  Ref<ph::Workbook> book_;
  Ref<CPortfolio> pf_;
};

}  // namespace hdvo::testing
