// Booking a deal that opens a position (a purchase or a short sale) or records a current
// holding, from the confirmed deal dialog; a current holding of cash books only the cash cells
// and a journal row.
#include <string>

#include "deal_checks.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

// Runs in one of two branches. A cash holding changes the cash cells, adds a journal row and
// stores the sheet's properties. A position is checked by CheckPlaceable, then given its rows by
// AddLine, and changes the cash cells last, so a deal that is refused or not placed leaves them
// alone. The deal's figures come from the dialog's fields rather than from the parameters, so the
// dialog must still hold the confirmed values when this runs.
void CPortfolio::Buy_SellShort_Primary(const std::string& operation, const std::string& side,
                                       std::int16_t kind, const std::string& myWorkbookName,
                                       const std::string& mySheet, const std::string& group,
                                       const std::string& symbol) {
  TracedProcedure frame(ErrHandler(), Trace("Buy_SellShort_Primary"));
  frmBuy& d = TheBuyDialog();
  // Working copies, because a current holding replaces both words while the parameters stay as
  // passed.
  std::string side_word = side;
  std::string operation_word = operation;
  bool cash = false;
  // A current holding books under the holding's side words and without commission.
  frame.Step([&] {
    // For other kinds of deal the passed words stand and cash stays false, so the cash branch is
    // reached for a current holding alone.
    if (kind != kDealCurrentHolding) return;
    const std::string shown = d.cmbLongShort.Text();
    // The side chosen in the dialog overrides the one passed in. A text that is neither word
    // leaves both copies unchanged.
    if (shown == TWP(kLong)) {
      side_word = TWP(kHeldLong);
      operation_word = TWP(kBuy);
    } else if (shown == TWP(kShort)) {
      side_word = TWP(kHeldShort);
      operation_word = TWP(kSellShort);
    }
    // Written into the field itself because the check, the rows and the cash booking below each
    // read the commission from there.
    d.txtCommission.Text("0");
    cash = pr::LCase(d.cmbActive.Text()) == pr::LCase(TWP(kCash));
  });
  if (frame.Aborted()) return;

  if (cash) {
    std::string amount;
    std::string currency;
    bool checked = false;
    frame.Step([&] {
      amount = d.txtPrice.Text();
      if (!pa::IsNumeric(Variant(amount))) RefuseDeal("The amount " + amount + " is no number");
      // The currency cell is a named range, P1Currency for a sheet P1. It is read before any
      // booking, so a failed lookup leaves checked false and the cash untouched.
      ph::Worksheet& ws = *WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
      currency = pa::CStr(ws.Range(Variant(mySheet + "Currency"))->Value());
      checked = true;
    });
    if (!checked) return frame.Exit();
    frame.Step([&] {
      // The amount goes where the position branch passes the price; quantity and commission stay
      // empty.
      EditMoneyPortfolio(myWorkbookName, mySheet, side_word, Variant(), Variant(amount), Variant(),
                         d.cmbActive.Text(), "", "", "");
    });
    frame.Step([&] {
      // The sign decides the word only when side_word belongs to neither side. An amount of -500
      // on the long side is still journalled as a long holding. The row carries the currency in
      // the symbol's place and a quantity of 1, so its price is the whole amount.
      std::string word = pa::CDbl(Variant(amount)) < 0 ? TWP(kShortHolding) : TWP(kLongHolding);
      if (IsLongSide(*this, side_word))
        word = TWP(kLongHolding);
      else if (IsShortSide(*this, side_word))
        word = TWP(kShortHolding);
      // The amount keeps its sign: a holding of -500 journals -500.
      AddTranzTable(myWorkbookName, mySheet, Variant(currency), d.DTPDate.Value(), d.DTPTime.Value(),
                    Variant("1"), Variant(pa::CDbl(Variant(amount))), Variant("0"), Variant(""),
                    Variant(d.cmbActive.Text()), word, false);
    });
    frame.Step([&] {
      SetProperty(myWorkbookName, "GroupName_" + mySheet, group);
      // PortfolioSplit reads this key to preselect the kind in its dialog, so the spelling must
      // match there.
      SetProperty(myWorkbookName, "Active" + mySheet, d.cmbActive.Text());
    });
    frame.Step([&] {
      if (IsLongSide(*this, side_word))
        myBreak(60, mySheet, amount, currency);
      else if (IsShortSide(*this, side_word))
        myBreak(98, mySheet, amount, currency);
    });
  } else {
    bool derivative = false;
    bool checked = false;
    frame.Step([&] {
      const std::string active = d.cmbActive.Text();
      // Kept outside the step because AddLine needs the same answer. For a kind that is no
      // derivative, a strike left in the dialog is passed on as blank.
      derivative = IsDerivativeKind(*this, active);
      // What the position rows refuse is refused before the cash is booked.
      CheckPlaceable(*this, myWorkbookName, mySheet, group, symbol, active, Variant(d.txtNumber.Text()),
                     Variant(d.txtPrice.Text()), Variant(d.txtCommission.Text()),
                     Variant(derivative ? d.txtStrike.Text() : std::string()), d.DTPDate.Value(),
                     d.DTPTime.Value());
      // Set last, so it stays false when anything earlier in the step raises an error.
      checked = true;
    });
    if (!checked) return frame.Exit();
    bool placed = false;
    frame.Step([&] {
      // Underlying, strike and expiration are blank unless the kind is a derivative. The deal date
      // is passed twice, once after the symbol and once after the kind.
      placed = AddLine(myWorkbookName, mySheet, side_word, symbol, d.DTPDate.Value(),
                       Variant(d.txtNumber.Text()), Variant(d.txtPrice.Text()),
                       Variant(d.txtCommission.Text()), d.DTPTime.Value(), group, d.cmbActive.Text(),
                       d.DTPDate.Value(), derivative ? d.txtUnderlyineTicker.Text() : std::string(),
                       Variant(derivative ? d.txtStrike.Text() : std::string()),
                       derivative ? pa::CStr(d.DTPExperation.Value()) : std::string(), operation_word,
                       d.txtPriceSource.Caption());
    });
    // A deal whose rows could not be made books no cash either.
    if (!placed) return frame.Exit();
    frame.Step([&] {
      // The strike is passed here as the dialog shows it, whatever the kind, unlike in the two
      // calls above.
      EditMoneyPortfolio(myWorkbookName, mySheet, side_word, Variant(d.txtNumber.Text()),
                         Variant(d.txtPrice.Text()), Variant(d.txtCommission.Text()), d.cmbActive.Text(),
                         operation_word, d.cmbExerciseCloseDerivate.Text(), d.txtStrike.Text());
    });
  }
  frame.Step([&] {
    // Reached from both branches. The dialog's own text is stored, not the holding's word put into
    // side_word.
    if (kind == kDealCurrentHolding)
      SetProperty(myWorkbookName, "LongShort" + mySheet, d.cmbLongShort.Text());
  });
  frame.Exit();
}

}  // namespace hdvo
