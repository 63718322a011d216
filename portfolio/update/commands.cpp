// The host's update commands: the price update and the dividend update of every portfolio of
// the active workbook, each run in the update window.
#include <optional>
#include <string>

#include "common/screen_guards.h"
#include "dialog_kept.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "layout/walk.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"
#include "platform/ui/form.h"
#include "trace.h"
#include "update_window.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

namespace {

// Whether the active workbook holds a portfolio; message 58 naming it when not.
bool HoldsPortfolios(CPortfolio& self, std::string& book) {
  // Having no active workbook raises an error instead of showing message 58, and it does so before
  // book is filled or any property is read.
  Ref<ph::Workbook> wb = self.App().ActiveWorkbook();
  if (!wb) pa::RaiseError(pa::errnum::ObjectNotSet);
  book = wb->Name();
  // Val takes the leading number of the property's text, so an empty or non-numeric text counts as
  // 0 and leads to message 58.
  if (platform::runtime::Val(self.GetProperty(book, "kolPortfolio")) > 0) return true;
  self.myBreak(58, book);
  return false;
}

}  // namespace

void CPortfolio::RunUpdateWindow(const std::string& mode) {
  TracedProcedure frame(ErrHandler(), Trace("RunUpdateWindow"));
  // Each pass and the fit after them meet a missing sheet: one message says so.
  MissingSheetNotice notice;
  Ref<ph::Workbook> wb;
  std::string sheet;
  // Declared outside the step so that it lives until the method returns, past the fit and the
  // reselecting; optional because App() can only be called inside the step. It is filled before
  // ScreenUpdating goes false, so it meets the earlier value.
  std::optional<common::ScreenUpdatingKept> screen;
  if (!frame.Step([&] {
        screen.emplace(App());
        App().ScreenUpdating = false;
        wb = App().ActiveWorkbook();
        if (!wb) pa::RaiseError(pa::errnum::ObjectNotSet);
        sheet = wb->ActiveSheet()->Name();
        ActiveNameWoorkbook(wb->Name());
        Download().DownloadMode = mode;
      }))
    return;
  // The modal Show returns only once the window is closed, and the passes reach the portfolio
  // through the owner while it runs. The owner is therefore set before Show and taken off after
  // it.
  frame.Step([&] {
    ProgressBarWindow& window = TheProgressWindow();
    window.Owner(this);
    window.Show(pu::vbModal);
    TheProgressWindow().Owner(nullptr);
  });
  frame.Step([&] {
    // With no stored setting the default "True" applies, so the columns are fitted.
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (pa::CBool(Variant(fit))) IncludeAutoFit(*wb);
  });
  frame.Step([&] {
    // The sheet was remembered by name, so one that is gone by now is not found and the selection
    // stays as it is.
    if (Ref<ph::Worksheet> before = wb->FindSheet(sheet)) before->Select();
  });
  frame.Exit();
}

void CPortfolio::UpdateAllPortfolio() {
  TracedProcedure frame(ErrHandler(), Trace("UpdateAllPortfolio"));
  std::string book;
  bool go = false;
  frame.Step([&] { go = HoldsPortfolios(*this, book); });
  // False both when the workbook holds no portfolio and when the check itself raised an error.
  if (!go) return;
  frame.Step([&] { RunUpdateWindow("T"); });
  frame.Exit();
}

void CPortfolio::UpdateAllDividends() {
  TracedProcedure frame(ErrHandler(), Trace("UpdateAllDividends"));
  DialogKept<frmDividend> kept;
  std::string book;
  bool go = false;
  frame.Step([&] { go = HoldsPortfolios(*this, book); });
  if (!go) {
    frame.Step([&] {
      frmDividend& dialog = TheDividendDialog();
      if (dialog.IsLoaded()) pu::Unload(dialog);
    });
    return;
  }
  std::string source;
  // The source stays empty when the dialog is not confirmed, when the no-source text is chosen or
  // when the step fails, so the one test for an empty text below covers all three.
  frame.Step([&] {
    frmDividend& dialog = TheDividendDialog();
    kept.dialog = &dialog;
    dialog.Owner(this);
    dialog.Show(pu::vbModal);
    if (!Confirmed(dialog.Tag())) return;
    if (dialog.cmbDivedend.Text() == TWP(kNoDataSource)) return;
    source = dialog.cmbDivedend.Text();
  });
  if (source.empty()) return;
  // The source must be in the state before RunUpdateWindow, which returns only after the window
  // has closed.
  frame.Step([&] {
    State().DividendSource = source;
    PrimaryPut(kDealOpen);
    RunUpdateWindow("D");
  });
  frame.Exit();
}

}  // namespace hdvo
