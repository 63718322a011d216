// Confirming a deal: the dialog's fields checked in a fixed order, the first failure putting the
// focus on its field and showing its message; number fields rewritten in the user's number form
// as they pass; a settlement that loses against the strike asked about. When every check
// passes the dialog hides itself with `Tag` "1" and the deal entry books from its controls.
#include <string>

#include "deal_values.h"
#include "frm_buy_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/ui/msgbox.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pu = platform::ui;

namespace {

bool Numeric(const std::string& text) { return pa::IsNumeric(Variant(text)); }
float Single(const std::string& text) { return pa::CSng(Variant(text)); }

}  // namespace

void frmBuy::cmdBuy_Click() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmdBuy_Click"));
  CPortfolio& o = *owner_;
  bool passed = false;
  frame.Step([&] {
    // The focus first, then the message; a field the user cannot reach keeps the focus where it is.
    auto refuse = [&](pu::Control& field, std::int16_t message, const std::string& name = {}) {
      if (field.UserCanReach()) field.SetFocus();
      o.myBreak(message, name);
    };
    // A number every amount of the deal could not be made from: the field's number message, and
    // that the number is too large.
    auto too_large = [&](pu::TextBox& field, std::int16_t message, const std::string& name = {}) {
      if (!TooLargeForDeal(Variant(field.Text()))) return false;
      if (field.UserCanReach()) field.SetFocus();
      o.myBreakTooLarge(message, name);
      return true;
    };
    auto normalise = [](pu::TextBox& box) { box.Text(ToNumberStr(box.Text())); };
    const std::int16_t kind = o.PrimaryPut();

    if (cmbLongShort.Visible() && cmbLongShort.ListIndex() == -1) return refuse(cmbLongShort, 24);
    if (cmbTikker.Visible() && cmbTikker.Text().empty()) return refuse(cmbTikker, 11);
    if (cmbTikkerL.Visible() && cmbTikkerL.Text().empty()) return refuse(cmbTikkerL, 11);
    if (cmbActive.ListIndex() == -1) return refuse(cmbActive, 24);
    if (cmbGroupName.Visible() && cmbGroupName.Text().empty()) return refuse(cmbGroupName, 53);
    if (cmbGroupNameL.Visible() && cmbGroupNameL.Text().empty()) return refuse(cmbGroupNameL, 53);
    if (!DTPDate.HasValue()) return refuse(DTPDate, 12);
    if (!DTPTime.HasValue()) return refuse(DTPTime, 14);

    if (txtNumber.Visible()) {
      if (txtNumber.Text().empty()) return refuse(txtNumber, 15);
      // Message 16 names the field it refuses.
      if (!Numeric(txtNumber.Text())) return refuse(txtNumber, 16, "Quantity");
      if (too_large(txtNumber, 16, "Quantity")) return;
      normalise(txtNumber);
      if (Single(txtNumber.Text()) <= 0) return refuse(txtNumber, 17);
      if (txtAvailable.Visible()) {
        // A caption that is no number (the holding is gone) leaves nothing to take.
        const std::string held = txtAvailable.Caption();
        const float available = Numeric(held) ? Single(held) : 0.0f;
        if (Single(txtNumber.Text()) > available) return refuse(txtNumber, 25);
      }
    }
    if (txtPrice.Visible()) {
      if (txtPrice.Text().empty()) return refuse(txtPrice, 18);
      if (!Numeric(txtPrice.Text())) return refuse(txtPrice, 19);
      if (too_large(txtPrice, 19)) return;
      normalise(txtPrice);
      // An exercise or close may be at no price.
      if ((kind == kDealOpen || kind == kDealCurrentHolding || kind == kDealClose) &&
          Single(txtPrice.Text()) <= 0)
        return refuse(txtPrice, 20);
    }
    if (txtCommission.Visible()) {
      if (!Numeric(txtCommission.Text())) return refuse(txtCommission, 21);
      if (too_large(txtCommission, 21)) return;
      normalise(txtCommission);
      if (Single(txtCommission.Text()) < 0) return refuse(txtCommission, 22);
    }
    const bool exercise = cmbExerciseCloseDerivate.Text() == o.TWP(kExercise);
    if (txtStrike.Visible()) {
      const std::string strike = txtStrike.Text();
      if (!strike.empty() && !Numeric(strike)) return refuse(txtStrike, 21);
      if (too_large(txtStrike, 21)) return;
      if (!strike.empty() && Single(strike) < 0) return refuse(txtStrike, 86);
      if (exercise && !strike.empty() && Single(strike) <= 0) return refuse(txtStrike, 20);
      if (exercise && strike.empty()) return refuse(txtStrike, 110);
      normalise(txtStrike);
    }
    if (txtUnderlyineTicker.Visible() && exercise && txtUnderlyineTicker.Text().empty())
      return refuse(txtUnderlyineTicker, 11);
    if (cmbExerciseCloseDerivate.Visible()) {
      if (cmbExerciseCloseDerivate.ListIndex() == -1) return refuse(cmbExerciseCloseDerivate, 24);
      if (cmbExerciseCloseDerivate.Text() == o.TWP(kSettleDifference) &&
          ExerciseUnfavourable(o, cmbActive.Text(), txtPrice.Text(), txtStrike.Text())) {
        const int answer = pu::MsgBox(o.TWP("E93"), pu::vbYesNo + pu::vbDefaultButton2, "Holdivo");
        if (answer == pu::vbNo) {
          if (txtPrice.UserCanReach()) txtPrice.SetFocus();
          return;
        }
      }
    }
    passed = true;
  });
  if (!passed) return frame.Exit();
  frame.Step([&] { Hide(); });
  frame.Step([&] { Tag("1"); });
  frame.Exit();
}

}  // namespace hdvo
