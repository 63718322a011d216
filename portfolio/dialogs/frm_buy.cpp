// The deal dialog: asset kind, side, derivative action, group and symbol (a new position's or a
// held one's), quantity, price, commission, the derivative's underlying, strike and expiration,
// the deal's date and time, and the confirming button whose caption names the deal.
#include <initializer_list>
#include <string>
#include <utility>

#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "trace.h"

namespace hdvo {

namespace pu = platform::ui;

namespace {

// Lays out the deal dialog, wires its buttons and the two symbol lists, and reports how the user
// left it through Tag. The constructor places every control, so showing the form needs no further
// layout. Leaving either symbol list looks up the available quantity through owner_, which Owner
// must have set beforehand. The confirming and cancelling handlers only hide the form and set Tag
// to "1" or "2"; no deal is booked here, and the entered values stay in the controls.
std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmBuy.") + procedure; }

}  // namespace

frmBuy::frmBuy() : Form("frmBuy") {
  Caption("Deal");
  Width(6600);
  Height(6900);
  lblActive.Caption("Kind:");
  lblLongShort.Caption("Side:");
  lblExerciseCloseDerivate.Caption("Action:");
  lblGroupName.Caption("Group:");
  lblTikker.Caption("Symbol:");
  lblAvailable.Caption("Available:");
  lblNumber.Caption("Quantity:");
  lblPrice.Caption("Price:");
  lblCommission.Caption("Commission:");
  lblTotal.Caption("Total:");
  lblUnderlyineTicker.Caption("Underlying:");
  lblStrike.Caption("Strike:");
  lblExperation.Caption("Expiration:");
  lblDate.Caption("Date:");
  lblPriceSource.Caption("Price Source:");
  // These lists accept only a listed entry; cmbGroupName and cmbTikker, the new-position pair, are
  // left out.
  for (pu::ComboBox* list : {&cmbActive, &cmbLongShort, &cmbExerciseCloseDerivate, &cmbGroupNameL, &cmbTikkerL})
    list->Style(pu::vbComboDropdownList);
  DTPTime.Format(pu::dtpTime);
  // One row a field: its label, its control and, beside amounts, the currency.
  const std::initializer_list<std::pair<pu::Label*, pu::Control*>> rows = {
      {&lblActive, &cmbActive},
      {&lblLongShort, &cmbLongShort},
      {&lblExerciseCloseDerivate, &cmbExerciseCloseDerivate},
      {&lblGroupName, &cmbGroupName},
      {&lblTikker, &cmbTikker},
      {&lblAvailable, &txtAvailable},
      {&lblNumber, &txtNumber},
      {&lblPrice, &txtPrice},
      {&lblCommission, &txtCommission},
      {&lblTotal, &txtTotal},
      {&lblUnderlyineTicker, &txtUnderlyineTicker},
      {&lblStrike, &txtStrike},
      {&lblExperation, &DTPExperation},
      {&lblDate, &DTPDate},
      {&lblPriceSource, &txtPriceSource}};
  // Row k, counted from 0, lands at 120 + 390 * k: txtPrice, k = 7, at 2850 and its label 60
  // lower. After the fifteen rows top is 5970, which the buttons use below, so an added row moves
  // them down and may need a larger form height.
  float top = 120;
  for (auto [label, control] : rows) {
    label->Left(120);
    label->Top(top + 60);
    label->Width(1800);
    control->Left(2040);
    control->Top(top);
    control->Width(2800);
    control->Height(315);
    top += 390;
  }
  // The held-position pair lies over the new-position pair; the command shows the one it reads.
  cmbGroupNameL.Left(2040);
  // Tops are copied from controls the loop has already placed, so this must stay after it.
  cmbGroupNameL.Top(cmbGroupName.Top());
  cmbGroupNameL.Width(2800);
  cmbTikkerL.Left(2040);
  cmbTikkerL.Top(cmbTikker.Top());
  cmbTikkerL.Width(2800);
  DTPTime.Left(4960);
  DTPTime.Top(DTPDate.Top());
  DTPTime.Width(1400);
  for (auto [currency, beside] : std::initializer_list<std::pair<pu::Label*, pu::Control*>>{
           {&lblCurencyP, &txtPrice}, {&lblCurencyC, &txtCommission}, {&lblCurencyT, &txtTotal}}) {
    currency->Left(4960);
    currency->Top(beside->Top() + 60);
    currency->Width(800);
  }
  cmdBuy.Caption("OK");
  cmdBuy.Default(true);
  cmdCancel.Caption("Cancel");
  // Escape therefore runs cmdCancel_Click and ends with Tag "2".
  cmdCancel.Cancel(true);
  float left = 1800;
  for (pu::CommandButton* button : {&cmdBuy, &cmdCancel}) {
    button->Left(left);
    button->Top(top + 120);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }
  cmdBuy.Click = [this] { cmdBuy_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmbTikker.LostFocus = [this] { TikkerClick_LostFocus(cmbGroupName, cmbTikker); };
  cmbTikkerL.LostFocus = [this] { TikkerClick_LostFocus(cmbGroupNameL, cmbTikkerL); };
}

frmBuy::~frmBuy() = default;

void frmBuy::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

// Drops the reference to the portfolio; a later lookup then finds no owner and does nothing.
void frmBuy::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// Serves both symbol lists, each passing its own group list. The side is taken from cmbLongShort
// only while that is visible and filled, otherwise from the owner. Without an owner the shown
// quantity stays as it was.
void frmBuy::TikkerClick_LostFocus(pu::ComboBox& group, pu::ComboBox& symbol) {
  TracedProcedure frame(ErrHandler(), FormTrace("TikkerClick_LostFocus"));
  frame.Step([&] {
    if (!owner_) return;
    const std::string side = cmbLongShort.Visible() && !cmbLongShort.Text().empty() ? cmbLongShort.Text()
                                                                                     : owner_->Operation_LongShort();
    txtAvailable.Caption(owner_->QuantityTikker(side, group.Text(), symbol.Text(), cmbActive.Text()));
  });
  frame.Exit();
}

// Hides rather than unloads, which keeps owner_ and the fields.
void frmBuy::cmdBuy_Click() {
  Hide();
  Tag("1");
}

void frmBuy::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
