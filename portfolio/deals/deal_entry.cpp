// The deal commands: each names an operation word, a side word and a deal kind, and the one
// driver fills the deal dialog for them, shows it and books what the user confirmed.
#include <optional>
#include <string>

#include "deal_checks.h"
#include "deal_values.h"
#include "dialog_kept.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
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

// The commands differ in three arguments to `Buy_SellShort`: the operation word, which picks the
// booking routine for an opening or closing deal, the side of the position, and the deal kind,
// which picks the dialog's lists and the branch that books.
void CPortfolio::Buy() {
  TracedProcedure frame(ErrHandler(), Trace("Buy"));
  frame.Step([&] { Buy_SellShort(TWP(kBuy), TWP(kLong), kDealOpen); });
  frame.Exit();
}

// The side is that of the holding being reduced, not the direction of the trade: a sale closes a
// long position.
void CPortfolio::Sell() {
  TracedProcedure frame(ErrHandler(), Trace("Sell"));
  frame.Step([&] { Buy_SellShort(TWP(kSell), TWP(kLong), kDealClose); });
  frame.Exit();
}

void CPortfolio::SellShort() {
  TracedProcedure frame(ErrHandler(), Trace("SellShort"));
  frame.Step([&] { Buy_SellShort(TWP(kSellShort), TWP(kShort), kDealOpen); });
  frame.Exit();
}

// Buying to cover reduces a short holding, hence the short side with a buying operation.
void CPortfolio::BuyToCover() {
  TracedProcedure frame(ErrHandler(), Trace("BuyToCover"));
  frame.Step([&] { Buy_SellShort(TWP(kBuyToCover), TWP(kShort), kDealClose); });
  frame.Exit();
}

// The buy word is needed although the user enters a holding: it makes `opening` true, without
// which the driver's branch for this kind books nothing. The symbol lists are filled for the long
// side.
void CPortfolio::LongShort() {
  TracedProcedure frame(ErrHandler(), Trace("LongShort"));
  frame.Step([&] { Buy_SellShort(TWP(kBuy), TWP(kLong), kDealCurrentHolding); });
  frame.Exit();
}

// Here the deal kind decides the booking; the operation word is not consulted for it, and the side
// booked is read from the dialog's list, not from the one passed here.
void CPortfolio::Excercise_CloseDerivate() {
  TracedProcedure frame(ErrHandler(), Trace("Excercise_CloseDerivate"));
  frame.Step([&] { Buy_SellShort(TWP(kBuy), TWP(kLong), kDealExerciseOrClose); });
  frame.Exit();
}

// Runs in a fixed order: remember the active book and sheet, fill the dialog, show it, then book
// from its fields. The steps share the locals declared between them, so a later step depends on
// what an earlier one stored.
void CPortfolio::Buy_SellShort(const std::string& operation, const std::string& side, std::int16_t kind) {
  TracedProcedure frame(ErrHandler(), Trace("Buy_SellShort"));
  // Declared ahead of the steps so that its destructor runs on each return below, the early ones
  // included.
  DialogKept<frmBuy> kept;
  std::string book;
  std::string sheet;
  frame.Step([&] {
    kept.dialog = &TheBuyDialog();
    Ref<ph::Workbook> active = App().ActiveWorkbook();
    Ref<ph::Worksheet> active_sheet = App().ActiveSheet();
    if (!active || !active_sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    book = active->Name();
    sheet = active_sheet->Name();
    ActiveNameSheet(sheet);
    ActiveNameWoorkbook(book);
    // The kind is kept on the object because `CalculateCost` and the booking steps read it back
    // from there.
    PrimaryPut(kind);
    if (kind == kDealOpen || kind == kDealClose) Operation_LongShort(side);
  });
  if (frame.Aborted()) return;
  bool portfolio = false;
  frame.Step([&] {
    portfolio = thatSheetPortfolio(book, sheet);
    if (!portfolio) myBreak(28);
  });
  // `portfolio` starts as false, so a check that fails midway ends the command just as a sheet
  // that is no portfolio does.
  if (!portfolio || frame.Aborted()) return frame.Exit();

  frmBuy& d = *kept.dialog;
  // Nothing writes to the book while the dialog is filled in and shown: its lists and look-ups
  // read each column of the position rows once, and read them anew once the dialog is closed.
  std::optional<SharedBodyReads> dialog_reads(std::in_place);
  // The lists by the deal kind; the symbol lists are built for the stored default kind.
  std::string default_kind;
  std::string source;
  bool held_pair = false;
  frame.Step([&] {
    d.Owner(this);
    auto items = [&](const char* address) { return GetArrayMas(*Parameters().Range(Variant(address))); };
    // The settings of the last deal are kept in the workbook under keys that end in the sheet's
    // name, so each portfolio sheet has its own defaults.
    default_kind = GetProperty(book, "Active" + sheet);
    if (kind == kDealOpen || kind == kDealClose) {
      Add_Combobox(d.cmbActive, items("J20:J25"), Variant(default_kind));
      source = GetProperty(book, "PriceSource" + sheet);
    } else if (kind == kDealCurrentHolding) {
      Add_Combobox(d.cmbLongShort, items("T2:T3"), Variant(GetProperty(book, "LongShort" + sheet)));
      Add_Combobox(d.cmbActive, items("J2:J8"), Variant(default_kind));
      source = GetProperty(book, "PriceSource" + sheet);
    } else if (kind == kDealExerciseOrClose) {
      Add_Combobox(d.cmbLongShort, items("T2:T3"), Variant(GetProperty(book, "LongShort" + sheet)));
      Add_Combobox(d.cmbExerciseCloseDerivate, items("V2:V4"),
                   Variant(GetProperty(book, "Excercise_CloseDerivate" + sheet)));
      // The stored kind may come from a deal in something other than a derivative. It is replaced
      // here, before the symbol lists are built from `default_kind`, so that list and symbols
      // agree.
      if (default_kind != TWP(kCall) && default_kind != TWP(kPut) && default_kind != TWP(kFutures))
        default_kind = TWP(kCall);
      Add_Combobox(d.cmbActive, items("J3:J5"), Variant(default_kind));
    }
  });
  frame.Step([&] {
    // Both pairs of lists are filled, whichever will be shown; the groups are read once and serve
    // the two.
    const Variant groups = Add_cmbGroupName(book, sheet);
    const Variant last_group(GetProperty(book, "GroupName_" + sheet));
    Add_Combobox(d.cmbGroupName, groups, last_group);
    Add_Combobox(d.cmbGroupNameL, groups, last_group);
  });
  // Has to follow the group lists: the symbols are looked up for the group text that those now
  // show.
  frame.Step([&] {
    Add_Combobox(d.cmbTikker, Add_cmbTikker(book, sheet, side, default_kind, d.cmbGroupName.Text()));
    Add_Combobox(d.cmbTikkerL, Add_cmbTikker(book, sheet, side, default_kind, d.cmbGroupNameL.Text()));
  });
  frame.Step([&] {
    if (kind == kDealOpen || kind == kDealClose) {
      d.Caption(operation);
      d.cmdBuy.Caption(operation);
      // Sales and covering purchases take from an existing holding, so they use the second pair of
      // lists, as the exercise does.
      held_pair = operation == TWP(kSell) || operation == TWP(kBuyToCover);
    } else if (kind == kDealCurrentHolding) {
      d.Caption(TWP(kCurrentHolding));
      d.cmdBuy.Caption("OK");
    } else if (kind == kDealExerciseOrClose) {
      d.Caption(TWP(kExerciseOrClose));
      d.cmdBuy.Caption("OK");
      held_pair = true;
    }
    // The pair of lists the booking reads is the one shown; the side and action lists show
    // where the deal kind asks for them.
    d.cmbGroupName.Visible(!held_pair);
    d.cmbTikker.Visible(!held_pair);
    d.cmbGroupNameL.Visible(held_pair);
    d.cmbTikkerL.Visible(held_pair);
    d.cmbLongShort.Visible(kind == kDealCurrentHolding || kind == kDealExerciseOrClose);
    d.cmbExerciseCloseDerivate.Visible(kind == kDealExerciseOrClose);
  });
  frame.Step([&] {
    ph::Worksheet& ws = *WorkbookNamed(book).Worksheets()->Item(Variant(sheet));
    // The sheet's own commission is a starting value that the user can change; the booking reads
    // the field again.
    d.txtCommission.Text(pa::CStr(ws.Range(Variant(sheet + "Commission"))->Value()));
    const std::string currency = pa::CStr(ws.Range(Variant(sheet + "Currency"))->Value());
    d.lblCurencyC.Caption(currency);
    d.lblCurencyP.Caption(currency);
    d.lblCurencyT.Caption(currency);
    d.txtPriceSource.Caption(source);
  });
  if (frame.Aborted()) return;
  // Modal, so the call returns once the user has closed the dialog, and the fields are read after
  // that.
  frame.Step([&] { d.Show(pu::vbModal); });
  // Must end before the first booking writes: rows read while the dialog was open would otherwise
  // still be served after they changed.
  dialog_reads.reset();
  // Starts as false so that a failure while reading the tag counts as a cancelled dialog.
  bool confirmed = false;
  frame.Step([&] { confirmed = Confirmed(d.Tag()); });
  if (!confirmed || frame.Aborted()) return frame.Exit();

  frame.Step([&] {
    // The guard is set up before the switch-off, so that it has the earlier state to put back.
    kept.screen.emplace(App());
    App().ScreenUpdating = false;
  });
  std::string group;
  std::string symbol;
  frame.Step([&] {
    group = held_pair ? d.cmbGroupNameL.Text() : d.cmbGroupName.Text();
    symbol = held_pair ? d.cmbTikkerL.Text() : d.cmbTikker.Text();
  });
  if (frame.Aborted()) return;
  // Also true for the current holding and the exercise, whose commands pass the buy word; the deal
  // kind keeps them apart below.
  const bool opening = [&] {
    std::string l2, l4;
    frame.Step([&] {
      l2 = TWP(kBuy);
      l4 = TWP(kSellShort);
    });
    return operation == l2 || operation == l4;
  }();
  frame.Step([&] {
    // The kind is read back from the object instead of taken from the parameter, so the branches
    // follow its value as it stands after the dialog.
    const std::int16_t booked = PrimaryPut();
    if (booked == kDealOpen || booked == kDealClose) {
      if (opening) Buy_SellShort_Primary(operation, side, booked, book, sheet, group, symbol);
      if (operation == TWP(kSell) || operation == TWP(kBuyToCover))
        Sell_BuyToCover(side, booked, book, sheet, operation, group, symbol);
    } else if (booked == kDealCurrentHolding) {
      if (opening) Buy_SellShort_Primary(operation, side, booked, book, sheet, group, symbol);
    } else if (booked == kDealExerciseOrClose) {
      // The underlying is checked before the exercise books anything.
      const bool exercise = d.cmbExerciseCloseDerivate.Text() == TWP(kExercise);
      UnderlyingDeal underlying;
      // Two long puts exercised at strike 50 give a short position of 2 * 100 = 200 at 50. It is
      // worked out and checked here because a refusal after the next call would leave the
      // derivative closed without its underlying.
      if (exercise) underlying = CheckedUnderlying(*this, d, book, sheet, group, symbol);
      Excercise_CloseDerivateTable(book, sheet, group, symbol);
      // Opened after the derivative is booked, and only if the deal kind is still the exercise's.
      if (exercise && PrimaryPut() == kDealExerciseOrClose) OpenUnderlying(*this, underlying, book, sheet);
    }
  });
  frame.Step([&] {
    // With no stored setting the fallback "True" applies, so the columns are fitted by default.
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    // Leaves this step alone; `Exit` below still runs.
    if (!pa::CBool(Variant(fit))) return;
    // The deal wrote its portfolio's rows, cash cells and journal, and through them "Total".
    ph::Workbook& active = *App().ActiveWorkbook();
    // The sheet name belongs to the deal's book. If another book is active by now, the fitting is
    // not narrowed to that sheet.
    if (active.Name() == book)
      IncludeAutoFit(active, {sheet});
    else
      IncludeAutoFit(active);
  });
  frame.Exit();
}

}  // namespace hdvo
