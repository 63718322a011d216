// Creating a portfolio: the create dialog, the sheets, names, state and Total block it builds,
// and the removal of the empty sheets a new workbook brings.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/screen_guards.h"
#include "common/stored_zoom.h"
#include "dialogs.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "layout/walk.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "portfolio_picker.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

std::string Setting(const char* key, const char* fallback) {
  return platform::system::GetSetting(kSettingsApplication, kSettingsSection, key, fallback);
}

// Works on the count kept as text: empty and "0" both mean none, and other text, even "00", counts
// as an existing portfolio.
bool NoPortfolioYet(const std::string& count) { return count.empty() || count == "0"; }

// Whether the defined name lies on the sheet.
bool NameOn(ph::Workbook& workbook, const char* name, const std::string& sheet) {
  Ref<ph::Name> defined = workbook.FindName(name, nullptr);
  // A name that is missing, or that does not lead to a sheet, counts as not on the sheet instead
  // of raising an error.
  if (!defined || !defined->TargetSheet()) return false;
  return defined->TargetSheet()->Name() == sheet;
}

}  // namespace

// Prepares the dialog, shows it modally and, if the user confirmed, hands its texts to
// CreatePortfolio. It returns an empty Variant whether or not a portfolio was created.
Variant CPortfolio::ShowCreatePortfolio() {
  TracedProcedure frame(ErrHandler(), Trace("ShowCreatePortfolio"));
  // The create dialog's owner and load state come back however the command ends.
  DialogKept<frmCreate> release;
  // Declared outside the steps because the workbook found before the dialog opens is the one the
  // portfolio goes into, whatever is active afterwards.
  Ref<ph::Workbook> book;
  frame.Step([&] {
    frmCreate& dialog = TheCreateDialog();
    // Set before the dialog is touched, so the guard covers the later steps as well.
    release.dialog = &dialog;
    dialog.txtDefaultCommission.Text(Setting("txtCommission", "10"));
  });
  frame.Step([&] {
    book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    // CreatePortfolio reads this value back, so it must hold the workbook's current count before
    // that call.
    FirstPortfolio(GetProperty(book->Name(), "kolPortfolio"));
  });
  frame.Step([&] {
    frmCreate& dialog = TheCreateDialog();
    if (NoPortfolioYet(first_portfolio_)) {
      dialog.txtCurrency.Text(Setting("txtCurrency", "$"));
    } else {
      Ref<ph::Worksheet> total = book->Worksheets()->Item(Variant("Total"));
      // The second cell of TotalTotal holds the currency of the totals, written there when the
      // first portfolio was created. It labels one side of the exchange pair; the new portfolio's
      // currency labels the other.
      dialog.lblCurrency2.Caption(pa::CStr(total->Range(Variant("TotalTotal"))->Cells(1, 2)->Value()));
      dialog.txtCurrency.Text(Setting("txtCurrency", "$"));
      dialog.lblCurrency1.Caption(dialog.txtCurrency.Text());
    }
  });
  frame.Step([&] {
    frmCreate& dialog = TheCreateDialog();
    // The owner has to be set before Show, because a modal Show does not return until the dialog
    // closes.
    dialog.Owner(this);
    dialog.Show(pu::vbModal);
  });
  frame.Step([&] {
    frmCreate& dialog = TheCreateDialog();
    const std::string tag = dialog.Tag();
    // Only a tag with the numeric value 1 means go ahead; an empty tag or another number ends the
    // step without creating anything. The return leaves the lambda, not the method.
    if (tag.empty() || pr::Val(tag) != 1) return;
    const std::string name = dialog.txtPortfolioName.Text();
    const std::string commission = dialog.txtDefaultCommission.Text();
    const std::string balance = dialog.txtOpenBalance.Text();
    const std::string currency = dialog.txtCurrency.Text();
    const std::string total_currency = dialog.lblCurrency2.Caption();
    const std::string portfolio_currency = dialog.lblCurrency1.Caption();
    const std::string total_amount = dialog.txtCurrency2.Text();
    const std::string portfolio_amount = dialog.txtCurrency1.Text();
    CreatePortfolio(*book, name, commission, balance, currency, total_currency, portfolio_currency,
                    total_amount, portfolio_amount);
  });
  return frame.Result(Variant());
}

// Builds the portfolio in a fixed order: refusals, workbook properties, sheets, defined names,
// values, the Total block, then clean-up and view settings. The caller must have set
// FirstPortfolio to this workbook's count, since both the new count and the first-portfolio case
// come from it.
void CPortfolio::CreatePortfolio(ph::Workbook& workbook, const std::string& name,
                                 const std::string& commission, const std::string& balance,
                                 const std::string& currency, const std::string& totalCurrency,
                                 const std::string& portfolioCurrency, const std::string& totalAmount,
                                 const std::string& portfolioAmount) {
  TracedProcedure frame(ErrHandler(), Trace("CreatePortfolio"));
  // The freeze and the zoom of every portfolio meet a missing sheet: one message says so.
  MissingSheetNotice notice;
  // Refusals first, so that a refused name writes nothing: the converter hands names that no
  // dialog has checked.
  bool refused = true;
  frame.Step([&] {
    for (const std::string& sheet : AllSheetNames(workbook))
      if (SameText(sheet, name) || SameText(sheet, name + kJournalKey)) {
        myBreak(9, pr::UCase(name));
        return;
      }
    if (!PortfolioNameUsable(workbook, name)) {
      myBreak(29);
      return;
    }
    // An absent Total sheet is fine. An existing one must carry both LineTitleTotal and
    // TotalTotal, because later steps find their cells through these names; a user's own sheet
    // called Total is therefore refused.
    const std::string total = SheetNamed(workbook, "Total");
    if (!total.empty() &&
        (!NameOn(workbook, "LineTitleTotal", total) || !NameOn(workbook, "TotalTotal", total))) {
      myBreak(9, total);
      return;
    }
    refused = false;
  });
  if (refused || frame.Aborted()) return frame.Exit();

  // An optional lets the guard be created inside a step, where errors are handled by the frame,
  // yet keeps it alive until the method returns.
  std::optional<common::ScreenAndAlertsOff> quiet;
  frame.Step([&] { quiet.emplace(App()); });
  const std::string book = workbook.Name();
  const std::string first = FirstPortfolio();
  bool written = false;
  frame.Step([&] {
    // An empty count becomes "1"; "2" becomes 2 + 1, stored as "3".
    written = SetProperty(book, "kolPortfolio",
                          first.empty() ? std::string("1") : pr::Trim(pa::CStr(Variant(pr::Val(first) + 1))));
  });
  if (!written || frame.Aborted()) return frame.Exit();
  frame.Step([&] { written = SetProperty(book, "NamePortfolio_" + name, name); });
  if (!written || frame.Aborted()) return frame.Exit();
  frame.Step([&] { CreateSheetTotal(book); });
  frame.Step([&] {
    // The new sheet goes in front of the first one. The portfolio sheet is added the same way
    // afterwards, so it ends up ahead of its journal.
    Ref<ph::Worksheet> journal = workbook.Worksheets()->Add(Variant(workbook.Worksheets()->Item(Variant(1))));
    journal->SetName(name + kJournalKey);
  });
  frame.Step([&] { myCopyRange(book, name + kJournalKey, "A11:I12", "A1:I2"); });
  frame.Step([&] {
    Ref<ph::Worksheet> sheet = workbook.Worksheets()->Add(Variant(workbook.Worksheets()->Item(Variant(1))));
    sheet->SetName(name);
  });
  frame.Step([&] { myCopyRange(book, name, "A1:Q5", "A1:Q5"); });
  // Moves up by one row, so that rows 6 and 7 follow directly on the five rows copied before.
  frame.Step([&] { myCopyRange(book, name, "A7:Q8", "A6:Q7"); });
  frame.Step([&] { InsertNameDefine(workbook, name); });
  frame.Step([&] { written = SetProperty(book, "GroupName_" + name, "Common"); });
  if (!written || frame.Aborted()) return frame.Exit();
  // This key and the PriceSource key below have no underscore before the portfolio name, unlike
  // GroupName_ and NamePortfolio_. Readers must use the same spelling.
  frame.Step([&] { written = SetProperty(book, "Active" + name, TWP(kStocks)); });
  if (!written || frame.Aborted()) return frame.Exit();
  frame.Step([&] { written = SetProperty(book, "PriceSource" + name, TWP(kNoDataSource)); });
  if (!written || frame.Aborted()) return frame.Exit();

  Ref<ph::Worksheet> sheet;
  frame.Step([&] {
    sheet = workbook.Worksheets()->Item(Variant(name));
    // Reduces LineMoney to its first row and moves two rows down: if the name began on row 4, the
    // format would go to row 6.
    Ref<ph::Range> money = sheet->Range(Variant(name + "LineMoney"))->Resize(Variant(1))->Offset(2, 0);
    WorksheetNumberFormat(book, name, money->Address(), "M");
  });
  frame.Step([&] { WorksheetNumberFormat(book, name, "A6:" + GotoLastCell(book, name, "A2"), ""); });
  frame.Step([&] {
    for (const char* column : {"B:B", "C:C", "D:D", "F:F", "G:G", "H:H", "I:I", "J:J", "P:P", "M:M", "Q:Q"})
      sheet->Range(Variant(column))->SetColumnWidth(Variant(12));
  });
  frame.Step([&] {
    // These cells are found through names prefixed with the portfolio name, so the names must
    // already exist on the sheet.
    sheet->Range(Variant(name + "Commission"))->SetValue(Variant(commission));
    sheet->Range(Variant(name + "OpeningBalance"))->SetValue(Variant(balance));
    // The leading apostrophe makes the host store the currency as text instead of interpreting it.
    sheet->Range(Variant(name + "Currency"))->SetValue(Variant("'" + currency));
    sheet->Range(Variant(name + "IM"))->SetValue(Variant(balance));
    // For a portfolio called Growth the formula is "=GrowthTotal_CurrentValue", so the cell
    // follows that name's value.
    sheet->Range(Variant(name + "PMV"))->SetFormulaLocal(Variant("=" + name + "Total_CurrentValue"));
  });
  // Still tests the count from before this creation, because the new one was written to the
  // workbook property and not to FirstPortfolio.
  const bool first_one = NoPortfolioYet(FirstPortfolio());
  frame.Step([&] {
    if (first_one)
      AddInTotalPortfolioTotal(book, name, currency, currency, "1", "1");
    else
      AddInTotalPortfolioTotal(book, name, totalCurrency, portfolioCurrency, totalAmount, portfolioAmount);
  });
  frame.Step([&] {
    // Later portfolios must leave this cell alone: the create dialog reads it as the currency of
    // the existing totals.
    if (!first_one) return;
    Ref<ph::Worksheet> total = workbook.Worksheets()->Item(Variant("Total"));
    total->Range(Variant("TotalTotal"))->Cells(1, 2)->SetValue(Variant("'" + currency));
  });
  frame.Step([&] { EditTotalTotal(workbook); });
  frame.Step([&] { Portfolio_color_Table_Total(workbook); });
  frame.Step([&] {
    Ref<ph::Worksheet> total = workbook.Worksheets()->Item(Variant("Total"));
    Ref<ph::Range> titles = total->Range(Variant("LineTitleTotal"));
    Ref<ph::Range> summary = total->Range(Variant("TotalTotal"));
    // The block runs from two rows below and one column right of the title's first cell to the row
    // under the summary's first row, in its last column. With titles at A3 and an eight-column
    // summary at A10, that is B5:H11.
    const std::string from = titles->Cells(1, 1)->Offset(2, 1)->Address(false, false);
    const std::string to =
        summary->Cells(1, 1)->Offset(1, summary->Columns()->Count() - 1)->Address(false, false);
    WorksheetNumberFormat(book, "Total", from + ":" + to, "M");
  });
  // Runs after the new sheets are in place, because the host will not delete a workbook's last
  // visible sheet.
  frame.Step([&] { DeleteSheetsWorkbook(workbook); });
  frame.Step([&] { ChangeTitle_Total(workbook, name); });
  frame.Step([&] { IncludeFreeze(Setting("chbFreeze", "True"), workbook); });
  frame.Step(
      [&] { IncludeAllZoom(Variant(common::StoredZoom(kSettingsApplication, kSettingsSection)), workbook); });
  // Comes last because the removal of empty sheets selects other sheets on its way.
  frame.Step([&] { workbook.Worksheets()->Item(Variant(name))->Select(); });
  frame.Exit();
}

// Works in two passes: it first lists the sheets that belong to no portfolio, then deletes those
// that prove empty. Deleting during the first pass would shift the 1-based indexes and skip
// sheets.
void CPortfolio::DeleteSheetsWorkbook(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("DeleteSheetsWorkbook"));
  std::vector<std::string> kept;
  std::vector<Ref<ph::Worksheet>> candidates;
  frame.Step([&] {
    for (const std::string& sheet : PortfolioSheets(workbook)) {
      kept.push_back(sheet);
      kept.push_back(sheet + kJournalKey);
    }
    Ref<ph::Sheets> sheets = workbook.Worksheets();
    for (std::int32_t i = 1; i <= sheets->Count(); ++i) {
      Ref<ph::Worksheet> sheet = sheets->Item(Variant(i));
      if (std::find(kept.begin(), kept.end(), sheet->Name()) == kept.end()) candidates.push_back(sheet);
    }
  });
  // A return inside the lambda spares just that sheet and the loop goes on; a step that reports
  // failure ends the whole method.
  for (const Ref<ph::Worksheet>& sheet : candidates)
    if (!frame.Step([&] {
          // A sheet that holds a shape, a chart or something read from its file is the user's,
          // however empty its cells are.
          if (!sheet->shapes.empty() || ph::CarriesFileItems(*sheet)) return;
          // A blank sheet reports A1 as its used range, but so does a sheet with only A1 filled,
          // hence the check of the cell's value that follows.
          if (Lower(sheet->UsedRange()->Address(false, false)) != "a1") return;
          if (!pa::CStr(sheet->Range(Variant("A1"))->Value()).empty()) return;
          sheet->Select();
          // With alerts on, the host would stop and ask the user to confirm the deletion.
          App().DisplayAlerts = false;
          sheet->Delete();
        }))
      return;
  frame.Exit();
}

}  // namespace hdvo
