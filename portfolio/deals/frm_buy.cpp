// The deal dialog: its design, its first activation, the events that keep its fields consistent
// while the user types (cost line, quantity line, moneyness line), help, Cancel and the
// data-source chooser. The layout, the look-ups and the confirmation have files of their own.
#include <cmath>
#include <string>

#include "frm_buy_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/runtime/dates.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;

// Handles the deal dialog from construction to Cancel: the constructor places the controls and
// binds their events, Form_Load arms the first activation, and Form_Activate lays out the rows and
// fills in the fields. List events lead to the shared look-ups TikkerClick_LostFocus and
// GroupNameClick_LostFocus, while changes in the number fields pass through ControlDigit and,
// except for the strike, on to CalculateCost. The handlers share owner_, which Owner must set
// before the dialog comes up; without it they do nothing, apart from Cancel. The dialog ends by
// hiding itself with its outcome in Tag.
frmBuy::frmBuy() : Form("frmBuy") {
  Caption("Enter Position");
  Width(5355);
  Height(6930);
  // Design places (left, top, width, height) and tab order.
  struct Place {
    pu::Control* control;
    float left, top, width, height;
    int tab;
  };
  // Left, width and height stay as given here, but the tops of the rows and buttons below the line
  // are only design values: FormTxtLblWidth stacks them anew. That is why cmbGroupNameL and
  // cmbTikkerL can stand at 6120 and 6480 here and still end up in the same places as cmbGroupName
  // and cmbTikker. Each tab number from 0 to 42 is used once, with the inputs and buttons first
  // and the labels after them.
  const Place places[] = {
      {&DTPDate, 1680, 165, 1575, 315, 0},
      {&DTPTime, 3930, 165, 1290, 315, 1},
      {&Label1, 840, 200, 735, 255, 21},
      {&Label2, 3400, 195, 495, 255, 22},
      {&cmbLongShort, 1680, 720, 1575, 315, 2},
      {&lblLongShort, 240, 765, 1335, 315, 37},
      {&cmbActive, 1680, 1080, 3545, 315, 3},
      {&lblActive, 240, 1125, 1335, 315, 23},
      {&cmbExerciseCloseDerivate, 1680, 1440, 3545, 315, 4},
      {&lblExerciseCloseDerivate, 240, 1485, 1335, 315, 39},
      {&cmbGroupName, 1680, 1800, 1575, 315, 5},
      {&cmbGroupNameL, 1680, 6120, 1575, 315, 41},
      {&lblGroupName, 240, 1845, 1335, 315, 24},
      {&cmbTikker, 1680, 2160, 1575, 315, 6},
      {&cmbTikkerL, 1680, 6480, 1575, 315, 42},
      {&lblTikker, 240, 2205, 1335, 315, 25},
      {&txtPriceSource, 1680, 2520, 3195, 315, 7},
      {&cmdSelect, 4870, 2520, 315, 315, 8},
      {&lblPriceSource, 240, 2565, 1335, 255, 20},
      {&DTPExperation, 1680, 2880, 1575, 315, 9},
      {&lblExperation, 240, 2925, 1335, 255, 34},
      {&txtStrike, 1680, 3240, 1575, 315, 10},
      {&lblStrike, 240, 3285, 1335, 255, 35},
      {&txtUnderlyineTicker, 1680, 3600, 1575, 315, 11},
      {&lblUnderlyineTicker, 240, 3645, 1335, 255, 36},
      {&txtAvailable, 1680, 3960, 1575, 315, 12},
      {&lblAvailable, 240, 4005, 1335, 255, 38},
      {&txtNumber, 1680, 4320, 855, 315, 13},
      {&lblNumber, 240, 4365, 1335, 255, 26},
      {&lblx100, 2640, 4365, 1095, 255, 29},
      {&txtPrice, 1680, 4680, 1575, 315, 14},
      {&lblPrice, 240, 4725, 1335, 255, 30},
      {&lblCurencyP, 3300, 4725, 615, 255, 31},
      {&txtCommission, 1680, 5040, 1575, 315, 15},
      {&lblCommission, 240, 5085, 1335, 255, 27},
      {&lblCurencyC, 3300, 5085, 615, 255, 32},
      {&txtTotal, 1680, 5400, 1575, 315, 16},
      {&lblTotal, 240, 5445, 1335, 255, 28},
      {&lblCurencyT, 3300, 5445, 615, 255, 33},
      {&lblErrorMessage, 240, 5760, 3495, 255, 40},
      {&cmdBuy, 3960, 1800, 1215, 375, 17},
      {&cmdCancel, 3960, 4680, 1215, 375, 18},
      {&cmdHelp, 3960, 5350, 1215, 375, 19},
  };
  for (const Place& p : places) {
    p.control->Left(p.left);
    p.control->Top(p.top);
    p.control->Width(p.width);
    p.control->Height(p.height);
    p.control->TabIndex(p.tab);
  }
  Line1.X1(120);
  Line1.Y1(600);
  Line1.X2(5160);
  Line1.Y2(600);
  Label1.Caption("Date:");
  Label2.Caption("Time:");
  lblLongShort.Caption("Position:");
  lblActive.Caption("Instrument/Asset:");
  lblExerciseCloseDerivate.Caption("Action:");
  lblGroupName.Caption("Group Name:");
  lblTikker.Caption("Symbol:");
  lblPriceSource.Caption("Data Source:");
  lblExperation.Caption("Expiration:");
  lblStrike.Caption("Strike:");
  lblUnderlyineTicker.Caption("Underlying Ticker:");
  lblAvailable.Caption("Available shares:");
  lblNumber.Caption("Quantity:");
  lblx100.Caption("(x100 shares)");
  lblPrice.Caption("Price Per Share:");
  lblCommission.Caption("Commission:");
  lblTotal.Caption("Total Cost:");
  for (pu::Label* currency : {&lblCurencyP, &lblCurencyC, &lblCurencyT}) currency->Caption("USD");
  txtPriceSource.Caption("not Selected");
  txtAvailable.Caption("0");
  // Method_lblMessage blanks this caption on each layout, so the design text does not outlast the
  // first one.
  lblErrorMessage.Caption("Test1");
  lblErrorMessage.ForeColor(pu::vbRed);
  // These lists accept listed entries only, so a ListIndex of -1 means that nothing is chosen.
  // cmbGroupName and cmbTikker are left out because a new holding's group and symbol have to be
  // typed.
  for (pu::ComboBox* list :
       {&cmbActive, &cmbLongShort, &cmbExerciseCloseDerivate, &cmbGroupNameL, &cmbTikkerL})
    list->Style(pu::vbComboDropdownList);
  cmbGroupName.Text("Combo1");
  cmbTikker.Text("Combo1");
  DTPTime.Format(pu::dtpTime);
  // Either picker of the deal's moment may be left without a value; the confirmation refuses it.
  DTPDate.CheckBox(true);
  DTPTime.CheckBox(true);
  cmdSelect.Caption("...");
  cmdBuy.Caption("Buy");
  cmdBuy.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  cmdHelp.Caption("Help");

  // Group, symbol and side run the same handler on LostFocus as on Click, so text that was typed
  // and never clicked is still looked up. The asset kind and the action have LostFocus handlers of
  // their own, which first insist on a choice.
  cmbActive.Click = [this] { cmbActive_Click(); };
  cmbActive.LostFocus = [this] { cmbActive_LostFocus(); };
  cmbExerciseCloseDerivate.Click = [this] { cmbExerciseCloseDerivate_Click(); };
  cmbExerciseCloseDerivate.LostFocus = [this] { cmbExerciseCloseDerivate_LostFocus(); };
  cmbGroupName.Click = [this] { cmbGroupName_Click(); };
  cmbGroupName.LostFocus = [this] { cmbGroupName_Click(); };
  cmbGroupNameL.Click = [this] { cmbGroupNameL_Click(); };
  cmbGroupNameL.LostFocus = [this] { cmbGroupNameL_Click(); };
  cmbLongShort.Click = [this] { cmbLongShort_Click(); };
  cmbLongShort.LostFocus = [this] { cmbLongShort_Click(); };
  cmbTikker.Click = [this] { cmbTikker_Click(); };
  cmbTikker.LostFocus = [this] { cmbTikker_Click(); };
  cmbTikkerL.Click = [this] { cmbTikkerL_Click(); };
  cmbTikkerL.LostFocus = [this] { cmbTikkerL_Click(); };
  DTPDate.Change = [this] { DTPDate_Change(); };
  txtNumber.Change = [this] { txtNumber_Change(); };
  txtPrice.Change = [this] { txtPrice_Change(); };
  txtCommission.Change = [this] { txtCommission_Change(); };
  txtStrike.Change = [this] { txtStrike_Change(); };
  cmdSelect.Click = [this] { cmdSelect_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdBuy.Click = [this] { cmdBuy_Click(); };
}

frmBuy::~frmBuy() = default;

void frmBuy::Owner(CPortfolio* owner) {
  owner_ = Ref<CPortfolio>(owner);
  price_sources_.reset();  // each deal reads the holdings as they are then
}

// Form_Activate tests this flag but does not clear it; cmdSelect_Click does so before it opens the
// chooser. Otherwise closing the chooser would set the date and time again and repeat the look-ups
// over what the user had entered.
void frmBuy::Form_Load() {
  first_activation_ = true;
  price_sources_.reset();
}

// After an unload the dialog needs Owner again before it can be used. The cancel argument is left
// untouched, so this handler does not hold up the unload.
void frmBuy::Form_Unload(int& /*Cancel*/) {
  owner_ = nullptr;
  price_sources_.reset();
}

void frmBuy::Form_Activate() {
  if (!first_activation_ || !owner_) return;
  price_sources_.reset();  // the holdings as they are when the dialog comes up
  TracedProcedure frame(ErrHandler(), BuyTrace("Form_Activate"));
  frame.Step([&] {
    // For a current holding the symbols offered depend on the side in cmbLongShort, so its
    // look-ups run here as if the user had clicked it.
    if (owner_->PrimaryPut() == kDealCurrentHolding) cmbLongShort_Click();
  });
  // ActiveClick_LostFocus compares the chosen asset kind with this one and drops the data source
  // when they differ.
  frame.Step([&] { previous_active_ = cmbActive.Text(); });
  // The layout comes before the cost and the look-up because both go by which fields are visible:
  // a hidden number field counts as empty in the cost, and strike and underlying are filled in
  // only when shown.
  frame.Step([&] { FormTxtLblWidth(cmbActive.Text()); });
  frame.Step([&] {
    // The clock is read once so that date and time belong to the same moment; two readings around
    // midnight could pair the old day with the new time. The whole part is the day and the
    // fraction the time: 45000.75 gives day 45000 and 0.75, which is 18:00.
    const double now = pr::Now();
    DTPDate.Value(Variant::Date(std::floor(now)));
    DTPTime.Value(Variant::Date(now - std::floor(now)));
  });
  frame.Step([&] { CalculateCost(); });
  frame.Step([&] { TikkerClick_LostFocus(cmbGroupName.Text(), cmbTikker.Text()); });
  frame.Step([&] {
    // The layout shows at most one of the two symbol boxes, and neither for a cash holding, where
    // the focus falls to the asset kind.
    if (cmbTikker.Visible()) {
      cmbTikker.SetFocus();
    } else if (cmbTikkerL.Visible()) {
      cmbTikkerL.SetFocus();
    } else if (cmbActive.Visible()) {
      cmbActive.SetFocus();
    }
  });
  frame.Exit();
}

void frmBuy::cmbActive_Click() { ActiveClick_LostFocus(); }

void frmBuy::cmbActive_LostFocus() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmbActive_LostFocus"));
  frame.Step([&] {
    // This return leaves the step and not the handler, so the refresh below runs whether or not a
    // kind is chosen.
    if (cmbActive.ListIndex() != -1) return;
    owner_->myBreak(24);
    // The list can also lose the focus because the dialog is being hidden, and a hidden form
    // cannot take it back.
    if (IsShown()) cmbActive.SetFocus();
  });
  frame.Step([&] { ActiveClick_LostFocus(); });
  frame.Exit();
}

// The layout goes first because the action decides whether the price row shows and whether the
// derivative fields can be edited. The cost goes last because the look-up may have proposed a new
// quantity.
void frmBuy::cmbExerciseCloseDerivate_Click() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmbExerciseCloseDerivate_Click"));
  frame.Step([&] { FormTxtLblWidth(cmbActive.Text()); });
  frame.Step([&] { owner_->Operation_LongShort(cmbLongShort.Text()); });
  frame.Step([&] {
    if (cmbTikker.Visible()) TikkerClick_LostFocus(cmbGroupName.Text(), cmbTikker.Text());
  });
  frame.Step([&] {
    if (cmbTikkerL.Visible()) TikkerClick_LostFocus(cmbGroupNameL.Text(), cmbTikkerL.Text());
  });
  frame.Step([&] { CalculateCost(); });
  frame.Exit();
}

void frmBuy::cmbExerciseCloseDerivate_LostFocus() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmbExerciseCloseDerivate_LostFocus"));
  frame.Step([&] {
    if (cmbExerciseCloseDerivate.ListIndex() != -1) return;
    owner_->myBreak(24);
    if (IsShown()) cmbExerciseCloseDerivate.SetFocus();
  });
  frame.Step([&] { cmbExerciseCloseDerivate_Click(); });
  frame.Exit();
}

// The argument names the symbol box to refill and also tells GroupNameClick_LostFocus which group
// box to read, so the two boxes of a pair must stay together.
void frmBuy::cmbGroupName_Click() { GroupNameClick_LostFocus(cmbTikker); }

void frmBuy::cmbGroupNameL_Click() { GroupNameClick_LostFocus(cmbTikkerL); }

// Within each pair the group step comes first: it refills the symbol list for the new side, and
// only then is the symbol's text read for the holding look-up.
void frmBuy::cmbLongShort_Click() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmbLongShort_Click"));
  frame.Step([&] {
    if (cmbGroupName.Visible()) GroupNameClick_LostFocus(cmbTikker);
  });
  frame.Step([&] {
    if (cmbTikker.Visible()) TikkerClick_LostFocus(cmbGroupName.Text(), cmbTikker.Text());
  });
  frame.Step([&] {
    if (cmbGroupNameL.Visible()) GroupNameClick_LostFocus(cmbTikkerL);
  });
  frame.Step([&] {
    if (cmbTikkerL.Visible()) TikkerClick_LostFocus(cmbGroupNameL.Text(), cmbTikkerL.Text());
  });
  frame.Exit();
}

void frmBuy::cmbTikker_Click() { TikkerClick_LostFocus(cmbGroupName.Text(), cmbTikker.Text()); }

void frmBuy::cmbTikkerL_Click() { TikkerClick_LostFocus(cmbGroupNameL.Text(), cmbTikkerL.Text()); }

// The deal date matters to the look-up because a derivative with no recorded expiration gets one
// proposed from DTPDate.
void frmBuy::DTPDate_Change() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("DTPDate_Change"));
  frame.Step([&] {
    if (cmbTikker.Visible()) TikkerClick_LostFocus(cmbGroupName.Text(), cmbTikker.Text());
  });
  frame.Step([&] {
    if (cmbTikkerL.Visible()) TikkerClick_LostFocus(cmbGroupNameL.Text(), cmbTikkerL.Text());
  });
  frame.Exit();
}

void frmBuy::CalculateCost() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("CalculateCost"));
  frame.Step([&] {
    // A hidden box may still hold text from an earlier layout; passing it as empty keeps that text
    // out of the total.
    auto shown = [](const pu::TextBox& box) { return box.Visible() ? box.Text() : std::string(); };
    std::string total, new_price;
    owner_->CalculateCost(
        cmdBuy.Caption(), shown(txtCommission), shown(txtNumber), shown(txtPrice), shown(txtStrike),
        cmbLongShort.Visible() ? cmbLongShort.Text() : std::string(), cmbActive.Text(),
        cmbExerciseCloseDerivate.Visible() ? cmbExerciseCloseDerivate.Text() : std::string(), total,
        new_price);
    txtTotal.Caption(total);
  });
  frame.Exit();
}

void frmBuy::txtNumber_Change() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("txtNumber_Change"));
  // ControlDigit must run before the check against the quantity held, since for a number it blanks
  // the message line and would wipe out the E96 text set below.
  frame.Step([&] { ControlDigit(Variant(txtNumber.Text())); });
  frame.Step([&] { CalculateCost(); });
  frame.Step([&] {
    // A closing deal may not take more than is held.
    const std::int16_t kind = owner_->PrimaryPut();
    const std::string caption = Caption();
    // For an open or close deal the form's caption tells whether it closes a position;
    // kDealExerciseOrClose counts as closing whatever the caption says.
    const bool closing = (caption == owner_->TWP(kSell) || caption == owner_->TWP(kBuyToCover)) &&
                         (kind == kDealOpen || kind == kDealClose);
    const Variant number(txtNumber.Text());
    const Variant available(txtAvailable.Caption());
    // Both texts are tested as numbers before CSng converts them. With 10 available, 12 shows E96
    // and disables the button, while 10 passes because only a larger number is stopped. Text that
    // is no number leaves the button enabled and is refused in cmdBuy_Click.
    if ((closing || kind == kDealExerciseOrClose) && txtAvailable.Visible() && pa::IsNumeric(number) &&
        pa::IsNumeric(available) && pa::CSng(number) > pa::CSng(available)) {
      lblErrorMessage.Caption(owner_->TWP("E96"));
      cmdBuy.Enabled(false);
      return;
    }
    cmdBuy.Enabled(true);
  });
  frame.Exit();
}

// Shared by the warning in txtPrice_Change and the question in cmdBuy_Click, so both judge alike.
// A call with strike 50 and price 45 gives true, a put with the same numbers false. Equal values,
// other asset kinds and text that is no number give false.
bool ExerciseUnfavourable(CPortfolio& owner, const std::string& active, const std::string& price,
                          const std::string& strike) {
  const Variant p(price);
  const Variant s(strike);
  if (!pa::IsNumeric(p) || !pa::IsNumeric(s)) return false;
  if (active == owner.TWP(kCall)) return pa::CSng(s) > pa::CSng(p);
  if (active == owner.TWP(kPut)) return pa::CSng(s) < pa::CSng(p);
  return false;
}

void frmBuy::txtPrice_Change() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("txtPrice_Change"));
  frame.Step([&] { ControlDigit(Variant(txtPrice.Text())); });
  frame.Step([&] {
    // Only this action compares price and strike; for the others the step ends here,
    // ControlDigit's message stays, and the cost is still worked out below.
    if (!cmbExerciseCloseDerivate.Visible() ||
        cmbExerciseCloseDerivate.Text() != owner_->TWP(kSettleDifference))
      return;
    const bool due = ExerciseUnfavourable(*owner_, cmbActive.Text(), txtPrice.Text(), txtStrike.Text());
    lblErrorMessage.Caption(due ? owner_->TWP("E61") : std::string());
  });
  frame.Step([&] { CalculateCost(); });
  frame.Exit();
}

// ControlDigit only sets or clears the message. The text stays as typed and still goes into the
// cost; cmdBuy_Click is what refuses it.
void frmBuy::txtCommission_Change() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("txtCommission_Change"));
  frame.Step([&] { ControlDigit(Variant(txtCommission.Text())); });
  frame.Step([&] { CalculateCost(); });
  frame.Exit();
}

void frmBuy::txtStrike_Change() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("txtStrike_Change"));
  frame.Step([&] { ControlDigit(Variant(txtStrike.Text())); });
  frame.Exit();
}

void frmBuy::cmdHelp_Click() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmdHelp_Click"));
  frame.Step([&] {
    const std::int16_t kind = owner_->PrimaryPut();
    std::string topic;
    if (kind == kDealOpen || kind == kDealClose) {
      // The topic is found by comparing the button's caption with the portfolio's own texts, so
      // the caption has to come from the same TWP entries. A caption that matches none leaves the
      // topic empty.
      const std::string caption = cmdBuy.Caption();
      if (caption == owner_->TWP(kBuy)) {
        topic = "Buy_L.htm";
      } else if (caption == owner_->TWP(kSell)) {
        topic = "Sell_L.htm";
      } else if (caption == owner_->TWP(kSellShort)) {
        topic = "Sell_S.htm";
      } else if (caption == owner_->TWP(kBuyToCover)) {
        topic = "Buy_to_cover.htm";
      }
    } else if (kind == kDealCurrentHolding) {
      topic = "Current_Holdings.htm";
    } else if (kind == kDealExerciseOrClose) {
      topic = "Exercise_Close_derivate.htm";
    }
    // No topic is an empty one, not the help file's default page.
    RunHelpHoldivo(Variant(topic));
  });
  frame.Exit();
}

// Works without an owner, so the dialog can always be dismissed. It is hidden and not unloaded,
// which keeps Tag readable afterwards: "2" here, "1" after a confirmed deal.
void frmBuy::cmdCancel_Click() {
  TracedProcedure frame(ErrHandler(), BuyTrace("cmdCancel_Click"));
  frame.Step([&] { Hide(); });
  frame.Step([&] { Tag("2"); });
  frame.Exit();
}

}  // namespace hdvo
