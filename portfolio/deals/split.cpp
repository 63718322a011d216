// A stock split of one symbol: the tranche table the split dialog shows, the command that books
// the dialog's split table (the tranche rows, the totals, the kind, a kept rest, the journal) and
// the booking of the rest into a cash cell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/screen_guards.h"
#include "deal_values.h"
#include "dialog_kept.h"
#include "hdvo/cportfolio.h"
#include "hdvo/frm_split.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"
#include "platform/ui/form.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

// Builds a table with the field as first index and the tranche as second, both from 1: group,
// quantity, price, cost, then the new quantity, price and cost, and last the row's address. It
// only reads the sheet. Blank names, or no matching tranche, give an Empty Variant instead of an
// array, so callers must test for that.
Variant CPortfolio::tblForSplit(const std::string& myWorkbookName, const std::string& mySheet,
                                const std::string& myActive, const std::string& mySymbol,
                                std::int32_t mySplit1, std::int32_t mySplit2) {
  TracedProcedure frame(ErrHandler(), Trace("tblForSplit"));
  Variant result;
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Result(result);
  frame.Step([&] {
    // A through I of the body rows in one read: H and I are the quantity and the price.
    const BodyRows rows(*this, myWorkbookName, mySheet, kPriceColumn);
    // An option's cost counts 100 units for each one held: 2 at 1.5 cost 300.
    const double factor = IsOptionKind(*this, myActive) ? 100.0 : 1.0;
    // Both numbers serve as divisors below, so a zero in either leaves the three new figures at 0.
    const bool ratio = mySplit1 != 0 && mySplit2 != 0;
    std::vector<std::int32_t> tranches;
    // Group and side are not tested, so tranches of each group and of both sides are listed. Kind
    // and symbol must match exactly, letter case included. The indexes are collected first because
    // the table's bounds need their number.
    for (std::int32_t r = 1; r <= rows.Count(); ++r)
      if (rows.IsTrancheRow(r) && rows.Text(r, kKindColumn) == myActive &&
          rows.Text(r, kSymbolColumn) == mySymbol)
        tranches.push_back(r);
    if (tranches.empty()) return;
    pa::SafeArray table(pa::VarType::Variant, {{1, 8}, {1, static_cast<std::int32_t>(tranches.size())}});
    for (std::size_t k = 0; k < tranches.size(); ++k) {
      const std::int32_t r = tranches[k];
      const std::int32_t t = static_cast<std::int32_t>(k) + 1;
      // Short tranches are shown by their size; the table itself does not tell the side.
      const double quantity = std::abs(pa::CDbl(rows.At(r, kQuantityColumn)));
      const double price = pa::CDbl(rows.At(r, kPriceColumn));
      table.At(1, t) = rows.At(r, kGroupColumn);
      table.At(2, t) = Variant(quantity);
      table.At(3, t) = Variant(price);
      table.At(4, t) = Variant(Round4(quantity * price * factor));
      if (ratio) {
        // A split of 1 to 2 turns 100 at 50 into 200 at 25, and the cost stays 5000. The new cost
        // is taken from the rounded figures, so it can differ from the old one: 3 to 1 turns 10 at
        // 10 into 3.3333 at 30, which is 99.999 instead of 100.
        const double new_quantity = Round4(quantity * mySplit2 / mySplit1);
        const double new_price = Round4(price * mySplit1 / mySplit2);
        table.At(5, t) = Variant(new_quantity);
        table.At(6, t) = Variant(new_price);
        table.At(7, t) = Variant(Round4(new_quantity * new_price * factor));
      } else {
        for (std::int32_t f : {5, 6, 7}) table.At(f, t) = Variant(std::int32_t{0});
      }
      // The whole sheet row in absolute form, such as $8:$8 for the third body row when the body
      // starts at row 6.
      const std::string line = std::to_string(rows.Top() + r - 1);
      std::string address = "$";
      address.append(line).append(":$").append(line);
      table.At(8, t) = Variant(std::move(address));
    }
    result = Variant(std::move(table));
  });
  return frame.Result(result);
}

// Books the rest into one of three named cells of the sheet, chosen by the destination word. A
// rest of 25.5 turns 1000 paid into 974.5, or 1000 received into 1025.5. A word that is none of
// the three changes nothing.
void CPortfolio::EditMoneyPortfolioSplit(const std::string& myWorkbookName, const std::string& mySheet,
                                         const std::string& mySumRest, const std::string& myRest) {
  TracedProcedure frame(ErrHandler(), Trace("EditMoneyPortfolioSplit"));
  frame.Step([&] {
    Ref<ph::Worksheet> ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    // The names are the sheet's name plus the key, so P1 has P1E, P1OE and P1I. A cell never
    // filled counts as 0.
    auto held = [&](const char* key) {
      const Variant value = ws->Range(Variant(mySheet + key))->Value2();
      return value.IsEmpty() ? 0.0 : pa::CDbl(value);
    };
    const double e = held("E"), oe = held("OE"), i = held("I");
    const double rest = pa::CDbl(Variant(mySumRest));
    if (myRest == TWP(kMoneyPaid))
      ws->Range(Variant(mySheet + "E"))->SetValue(Variant(Round4(e - rest)));
    else if (myRest == TWP(kCommissionsPaid))
      ws->Range(Variant(mySheet + "OE"))->SetValue(Variant(Round4(oe - rest)));
    else if (myRest == TWP(kMoneyReceived))
      ws->Range(Variant(mySheet + "I"))->SetValue(Variant(Round4(i + rest)));
  });
  frame.Exit();
}

namespace {

// Screen updating, the dialog's owner and its load state come back however the split ends.
struct SplitKept {
  // Stays empty until the dialog has been confirmed, so the dialog is shown with screen updating
  // as the user had it.
  std::optional<common::ScreenUpdatingKept> screen;
  frmSplit* dialog = nullptr;
  // The body runs before the members are destroyed, so the dialog is unloaded first and screen
  // updating comes back after it. A null pointer means the command ended before it took the
  // dialog.
  ~SplitKept() {
    if (!dialog) return;
    dialog->Owner(nullptr);
    if (dialog->IsLoaded()) pu::Unload(*dialog);
  }
};

}  // namespace

// Runs in three stages: check that a portfolio sheet is active, let the user fill in the modal
// dialog, then copy its fields and book them. Nothing is booked until the dialog has been
// confirmed. The workbook and sheet names are fixed at the start, so the booking goes to that
// portfolio even if another one becomes active.
void CPortfolio::PortfolioSplit() {
  TracedProcedure frame(ErrHandler(), Trace("PortfolioSplit"));
  SplitKept kept;
  std::string book_name;
  std::string sheet;
  bool portfolio = false;
  frame.Step([&] {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    book_name = book->Name();
    sheet = App().ActiveSheet() ? App().ActiveSheet()->Name() : std::string();
    ActiveNameSheet(sheet);
    ActiveNameWoorkbook(book_name);
    portfolio = thatSheetPortfolio(book_name, sheet);
    if (!portfolio) myBreak(28);
  });
  // The flag is also false when the step failed before the test, so both cases leave here.
  if (!portfolio || frame.Aborted()) return frame.Exit();

  frame.Step([&] {
    frmSplit& dialog = TheSplitDialog();
    // Recorded before the owner is set, so the cleanup also covers a failure in the next call.
    kept.dialog = &dialog;
    dialog.Owner(this);
  });
  frame.Step([&] {
    frmSplit& dialog = TheSplitDialog();
    // The kind stored by the last split or cash holding on this sheet; the symbol list is filled
    // to suit it.
    const std::string preset = GetProperty(book_name, "Active" + sheet);
    Add_Combobox(dialog.cmbActive, GetArrayMas(*Parameters().Range(Variant("J20:J25"))), Variant(preset));
    Add_Combobox(dialog.cmbTikker, Add_cmbTikkerLongShort(book_name, sheet, preset));
    Add_Combobox(dialog.cmbRest, GetArrayMas(*Parameters().Range(Variant("G2:G4"))));
    dialog.cmdBuy.Caption("Run");
  });
  if (frame.Aborted()) return;
  frame.Step([&] { TheSplitDialog().Show(pu::vbModal); });
  if (frame.Aborted()) return;
  bool run = false;
  // A dialog left without confirming ends the command with no change to the portfolio.
  frame.Step([&] { run = Confirmed(TheSplitDialog().Tag()); });
  if (!run || frame.Aborted()) return frame.Exit();

  Variant table;
  std::string kind, symbol, rest, destination;
  bool keep_rest = false;
  Variant date, time;
  frame.Step([&] {
    frmSplit& dialog = TheSplitDialog();
    // Must come before the switch-off, so that the setting kept is the user's and not false.
    kept.screen.emplace(App());
    App().ScreenUpdating = false;
    table = dialog.tbl();
    kind = dialog.cmbActive.Text();
    symbol = dialog.cmbTikker.Text();
    // The rest is the caption's text, so it is tested as a number before it is converted. With the
    // box ticked, "0.12" is kept, while "-3" and "0" are not.
    rest = dialog.lbltxtSumRest.Caption();
    destination = dialog.cmbRest.Text();
    // Only a shortfall of the new costs is kept as cash: new costs above the old ones bring in
    // no money, and are never booked as an income.
    keep_rest = dialog.chkSaveRest.Value() == 1 && rest != "0" && pa::IsNumeric(Variant(rest)) &&
                pa::CDbl(Variant(rest)) > 0;
    date = dialog.DTPDate.Value();
    time = dialog.DTPTime.Value();
  });
  if (frame.Aborted()) return;
  frame.Step([&] { EditPortfolioTikker(book_name, sheet, table); });
  // The totals are counted after the tranche rows have changed, so they include the new quantities
  // and prices.
  frame.Step([&] { CountAll(book_name, sheet); });
  frame.Step([&] { SetProperty(book_name, "Active" + sheet, kind); });
  frame.Step([&] {
    if (keep_rest) EditMoneyPortfolioSplit(book_name, sheet, rest, destination);
  });
  frame.Step([&] {
    // Without an array there are no tranches to journal, and reading its bounds would fail.
    if (!table.IsArray()) return;
    const pa::SafeArray& rows = table.Array();
    // In the dialog's table the tranche is the first index and the field the second, the reverse
    // of what tblForSplit returns. Each tranche gets a journal row of its own with a commission of
    // 0.
    for (std::int32_t k = rows.LBound(1); k <= rows.UBound(1); ++k)
      AddTranzTable(book_name, sheet, rows.Get(k, 2), date, time, rows.Get(k, 3), rows.Get(k, 4),
                    Variant("0"), rows.Get(k, 1), rows.Get(k, 6), "Split " + pa::CStr(rows.Get(k, 7)), false);
  });
  frame.Step([&] {
    // A quantity of 1 at a price of the rest makes the row's amount the rest itself. It is written
    // under the same condition as the cash cell, so the journal and the cash agree.
    if (keep_rest)
      AddTranzTable(book_name, sheet, Variant(symbol), date, time, Variant("1"), Variant(rest), Variant("0"),
                    Variant(""), Variant(kind), "Sum Rest go in " + destination, true);
  });
  // Columns are fitted unless the setting says otherwise, since a missing entry reads as "True".
  frame.Step([&] {
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (!pa::CBool(Variant(fit))) return;
    ph::Workbook& active = *App().ActiveWorkbook();
    // The sheet name belongs to the split's workbook. If another one is active by now, that one is
    // fitted without naming a sheet.
    if (active.Name() == book_name)
      IncludeAutoFit(active, {sheet});
    else
      IncludeAutoFit(active);
  });
  frame.Exit();
}

}  // namespace hdvo
