// The deal dialog's layout: which rows the deal kind, the asset kind and the derivative action
// show, their captions (one column of "Parameters" per asset kind, one row per dialog row),
// their places stacked from the top, the buttons, the message line and the dialog's height.
#include <string>

#include "frm_buy_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "parameters.h"
#include "platform/runtime/strings.h"

namespace hdvo {

namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

// Restacks the dialog's rows for the current deal kind, asset kind and action. FormTxtLblWidth
// keeps a running top and passes it by reference to Method_Visible, row after row; a shown row
// moves it down one pitch and a hidden one leaves it, so the next row closes the gap. Label
// captions come from the portfolio under a cell name made of ParamColumn's letters and the row
// number. Message line, Cancel, Help and form height follow from the top reached at the end, so
// the order of the calls is the order on screen.
constexpr std::int32_t kFirstTop = 720;
constexpr std::int32_t kRowPitch = 360;
constexpr std::int32_t kLabelBelow = 40;
constexpr std::int32_t kCashTotalGap = 480;
// This offset and the next are measured upwards from the top reached after the last row, so both
// buttons move with the number of rows shown.
constexpr std::int32_t kCancelAbove = 1440;
constexpr std::int32_t kHelpAbove = 750;
constexpr std::int32_t kStackedButtons = 400;
constexpr std::int32_t kHeightBelow = 600;

}  // namespace

// With an opening kind, the third entry of kAssetKinds gives "AM", and row 7 then reads its
// caption from "AM7". An asset kind that matches nothing gets the first column of its set, and an
// unknown deal kind gets "AK".
std::string frmBuy::ParamColumn(const std::string& myActive) {
  TracedProcedure frame(ErrHandler(), BuyTrace("ParamColumn"));
  std::string column = "AK";
  frame.Step([&] {
    const std::int16_t kind = owner_->PrimaryPut();
    const char* const* columns = nullptr;
    static const char* const opening[] = {"AK", "AL", "AM", "AN", "AO", "AP", "AQ"};
    static const char* const derivative[] = {"AT", "AU", "AV", "AW", "AX", "AY", "AZ"};
    if (kind == kDealOpen || kind == kDealCurrentHolding || kind == kDealClose) {
      columns = opening;
    } else if (kind == kDealExerciseOrClose) {
      columns = derivative;
    } else {
      return;
    }
    column = columns[0];
    // Both column arrays follow the order of kAssetKinds, so a new asset kind needs its entry at
    // the same index in each, and a higher limit here.
    for (int k = 0; k < 7; ++k) {
      if (myActive == owner_->TWP(kAssetKinds[k])) {
        column = columns[k];
        return;
      }
    }
  });
  return frame.Result(column);
}

// The companion is set at the label's height and the second control at the field's. A null enabled
// leaves the field's enabled state as it was.
void frmBuy::Method_Visible(const std::string& myActive, std::int32_t row, std::int32_t& top,
                            pu::Control& field, bool field_visible, pu::Label& label, bool label_visible,
                            pu::Control* companion, bool companion_visible, const bool* enabled,
                            pu::Control* second, bool second_visible) {
  TracedProcedure frame(ErrHandler(), BuyTrace("Method_Visible"));
  frame.Step([&] {
    field.Top(static_cast<float>(top));
    field.Visible(field_visible);
    if (enabled != nullptr) field.Enabled(*enabled);
  });
  frame.Step([&] {
    label.Top(static_cast<float>(top + kLabelBelow));
    label.Visible(label_visible);
    // A hidden label keeps the caption it had.
    if (label_visible) label.Caption(owner_->TWP(ParamColumn(myActive) + std::to_string(row)));
  });
  frame.Step([&] {
    if (companion == nullptr) return;
    companion->Top(static_cast<float>(top + kLabelBelow));
    companion->Visible(companion_visible);
  });
  frame.Step([&] {
    if (second == nullptr) return;
    second->Top(static_cast<float>(top));
    second->Visible(second_visible);
  });
  // Only the field's visibility moves the stack; a hidden field still gets a place, the one the
  // next row will share.
  if (field_visible) top += kRowPitch;
  frame.Exit();
}

void frmBuy::Method_lblMessage(std::int32_t& top, bool visible) {
  TracedProcedure frame(ErrHandler(), BuyTrace("Method_lblMessage"));
  frame.Step([&] {
    lblErrorMessage.Top(static_cast<float>(top));
    // Each layout also clears the message, so an error shown for the earlier choice does not stay
    // beside the new rows.
    lblErrorMessage.Caption("");
    lblErrorMessage.Visible(visible);
    if (visible) top += kRowPitch;
  });
  frame.Exit();
}

void frmBuy::FormTxtLblWidth(const std::string& myActive) {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("FormTxtLblWidth"));
  std::int32_t top = kFirstTop;
  std::int16_t kind = -1;
  frame.Step([&] { kind = owner_->PrimaryPut(); });
  // An unknown deal kind leaves the layout as it stands. The test relies on kDealOpen and
  // kDealClose being the lowest and highest of the kinds.
  if (frame.Aborted() || kind < kDealOpen || kind > kDealClose) return frame.Exit();

  // The tests the rows depend on.
  bool opening = false, closing_caption = false, derivative = false, multiplier = false;
  bool v2 = false, v3 = false;
  frame.Step([&] {
    CPortfolio& o = *owner_;
    opening = Caption() == o.TWP(kBuy) || Caption() == o.TWP(kSellShort);
    const std::string button = pr::LCase(cmdBuy.Caption());
    closing_caption = button == pr::LCase(o.TWP(kSell)) || button == pr::LCase(o.TWP(kBuyToCover));
    const std::string lower = pr::LCase(myActive);
    derivative = lower == pr::LCase(o.TWP(kCall)) || lower == pr::LCase(o.TWP(kPut)) ||
                 lower == pr::LCase(o.TWP(kFutures));
    multiplier = IsOptionKind(o, myActive);
    // The list may be hidden and still hold an old choice, so v2 and v3 count below only when the
    // deal is an exercise or close.
    const std::string choice = cmbExerciseCloseDerivate.Text();
    v2 = choice == o.TWP(kClosePosition);
    v3 = choice == o.TWP(kSettleDifference);
  });
  if (frame.Aborted()) return;

  auto row = [&](std::int32_t number, pu::Control& field, bool shown, pu::Label& label,
                 pu::Control* companion = nullptr, bool companion_shown = false,
                 const bool* enabled = nullptr, pu::Control* second = nullptr) {
    Method_Visible(myActive, number, top, field, shown, label, shown, companion, companion_shown, enabled,
                   second, shown);
  };
  const bool derivative_deal = kind == kDealExerciseOrClose;
  const bool holding = kind == kDealCurrentHolding;
  // Rows 2 to 4: the side, the asset kind, the derivative action.
  row(2, cmbLongShort, holding || derivative_deal, lblLongShort);
  row(3, cmbActive, true, lblActive);
  row(4, cmbExerciseCloseDerivate, derivative_deal, lblExerciseCloseDerivate);
  // Taken at this point, the top puts the button level with the first row after the asset kind and
  // action.
  frame.Step([&] { cmdBuy.Top(static_cast<float>(top)); });
  bool cash = false;
  frame.Step([&] { cash = holding && pr::LCase(myActive) == pr::LCase(owner_->TWP(kCash)); });

  // Rows 5 and 6: the typed pair or the list pair; the one hidden is laid out first, so the
  // shared label ends as the shown one leaves it.
  const bool list_pair = derivative_deal || (!holding && !opening);
  if (cash) {
    row(5, cmbGroupNameL, false, lblGroupName);
    row(5, cmbGroupName, false, lblGroupName);
    row(6, cmbTikkerL, false, lblTikker);
    row(6, cmbTikker, false, lblTikker);
  } else if (list_pair) {
    row(5, cmbGroupName, false, lblGroupName);
    row(5, cmbGroupNameL, true, lblGroupName);
    row(6, cmbTikker, false, lblTikker);
    row(6, cmbTikkerL, true, lblTikker);
  } else {
    row(5, cmbGroupNameL, false, lblGroupName);
    row(5, cmbGroupName, true, lblGroupName);
    row(6, cmbTikkerL, false, lblTikker);
    row(6, cmbTikker, true, lblTikker);
  }
  // Row 7: the data source, with its chooser button.
  const bool source = !cash && !derivative_deal && (holding || opening);
  row(7, txtPriceSource, source, lblPriceSource, nullptr, false, nullptr, &cmdSelect);
  // Rows 8 to 10: the derivative's expiration, strike and underlying.
  const bool derivative_rows = !cash && (derivative_deal || derivative);
  // Closing a position shows expiration, strike and underlying but locks them.
  const bool rows_enabled = !(derivative_deal && v2);
  const bool* enabled = cash ? nullptr : &rows_enabled;
  row(8, DTPExperation, derivative_rows, lblExperation, nullptr, false, enabled);
  row(9, txtStrike, derivative_rows, lblStrike, nullptr, false, enabled);
  row(10, txtUnderlyineTicker, derivative_rows, lblUnderlyineTicker, nullptr, false, enabled);
  // Row 11: the quantity held, for a deal that closes.
  const bool available = derivative_deal || (!holding && closing_caption);
  row(11, txtAvailable, available, lblAvailable);
  // Rows 12 to 15: quantity, price, commission, total.
  row(12, txtNumber, !cash, lblNumber, &lblx100, !cash && multiplier);
  // The price row is hidden for this action, so a price typed earlier is replaced by 0 and does
  // not stay with the deal.
  if (derivative_deal && v2) frame.Step([&] { txtPrice.Text("0"); });
  row(13, txtPrice, !derivative_deal || v3, lblPrice, &lblCurencyP, !derivative_deal || v3);
  row(14, txtCommission, !holding, lblCommission, &lblCurencyC, !holding);
  if (cash) top += kCashTotalGap;
  row(15, txtTotal, true, lblTotal, &lblCurencyT, true);
  Method_lblMessage(top, true);
  frame.Step([&] {
    // A cash holding has too few rows for the offsets from the bottom. Its top ends at 3000, which
    // would put Cancel at 1560, over the Buy button that starts at 1440 and is 375 high; stacking
    // gives 1840 and 2240 instead. Buying a plain share shows eight rows and the message line: 720
    // + 9 * 360 = 3960, so Cancel is at 2520 and Help at 3210.
    if (cash) {
      cmdCancel.Top(cmdBuy.Top() + kStackedButtons);
      cmdHelp.Top(cmdCancel.Top() + kStackedButtons);
    } else {
      cmdCancel.Top(static_cast<float>(top - kCancelAbove));
      cmdHelp.Top(static_cast<float>(top - kHelpAbove));
    }
  });
  frame.Step([&] { Height(static_cast<float>(top + kHeightBelow)); });
  frame.Step([&] {
    // For cash the price box is the one amount left to type. The focus moves only once the dialog
    // is on screen, since a hidden form cannot take it.
    if (cash && txtPrice.Visible() && IsShown()) txtPrice.SetFocus();
  });
  frame.Exit();
}

}  // namespace hdvo
