// Ending a derivative: closed without settlement, settled at the difference of price and
// strike, or exercised into the underlying, whose position the deal driver opens afterwards.
#include <string>

#include "deal_checks.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;

void CPortfolio::Excercise_CloseDerivateTable(const std::string& myWorkbookName, const std::string& mySheet,
                                              const std::string& group, const std::string& symbol) {
  TracedProcedure frame(ErrHandler(), Trace("Excercise_CloseDerivateTable"));
  frmBuy& d = TheBuyDialog();
  std::string choice, kind, side, available, number, price, strike, commission, caption;
  Variant date, time;
  bool close = false, settle = false, exercise = false;
  bool checked = false;
  frame.Step([&] {
    choice = d.cmbExerciseCloseDerivate.Text();
    kind = d.cmbActive.Text();
    side = d.cmbLongShort.Text();
    available = d.txtAvailable.Caption();
    number = d.txtNumber.Text();
    price = d.txtPrice.Text();
    strike = d.txtStrike.Text();
    commission = d.txtCommission.Text();
    caption = d.cmdBuy.Caption();
    date = d.DTPDate.Value();
    time = d.DTPTime.Value();
    close = choice == TWP(kClosePosition);
    settle = !close && choice == TWP(kSettleDifference);
    exercise = !close && !settle && choice == TWP(kExercise);
    // Tranches are taken only from a holding that has them, and the cash and the journal row
    // only follow numbers that convert.
    if (close || settle || exercise) {
      CheckConsumption(*this, myWorkbookName, mySheet, group, kind, symbol, side, number);
      // An exercise has no price of its own: the dialog hides the field, whatever it holds.
      if (exercise && !pa::IsNumeric(Variant(price))) price = "0";
      if (!pa::IsNumeric(Variant(price))) RefuseDeal("The price must be a number");
    }
    if (!pa::IsNumeric(Variant(commission))) RefuseDeal("The commission must be a number");
    if (settle && !pa::IsNumeric(Variant(strike))) RefuseDeal("The strike must be a number");
    checked = true;
  });
  if (!checked) return frame.Exit();
  std::string settlement;
  frame.Step([&] {
    if (!settle) return;
    std::string total;
    CalculateCost(caption, commission, number, price, strike, side, kind, choice, total, settlement);
  });
  frame.Step([&] {
    if (close || settle || exercise)
      SellToStockTable(myWorkbookName, mySheet, group, kind, symbol, side, available, number,
                       settle ? price : "0", commission);
  });
  frame.Step([&] {
    EditMoneyPortfolio(myWorkbookName, mySheet, side, Variant(number), Variant(price), Variant(commission),
                       kind, "", choice, strike);
  });
  frame.Step([&] { Delete_TikkerDate_Group_CountALL(myWorkbookName, mySheet); });
  frame.Step([&] {
    SetProperty(myWorkbookName, "GroupName_" + mySheet, group);
    SetProperty(myWorkbookName, "Active" + mySheet, kind);
  });
  frame.Step([&] {
    if (!close && !settle && !exercise) return;
    // A settlement's journal price is per contract with the multiplier in it already, so the
    // row's amount is the settlement once.
    AddTranzTable(myWorkbookName, mySheet, Variant(symbol), date, time, Variant(number),
                  Variant(settle ? settlement : price), Variant(commission), Variant(group), Variant(kind),
                  TWP(kExerciseOrClose), settle);
  });
  frame.Exit();
}

UnderlyingDeal CheckedUnderlying(CPortfolio& owner, frmBuy& d, const std::string& workbook,
                                 const std::string& sheet, const std::string& group,
                                 const std::string& symbol) {
  const std::string kind = d.cmbActive.Text();
  const std::string side = d.cmbLongShort.Text();
  CheckConsumption(owner, workbook, sheet, group, kind, symbol, side, d.txtNumber.Text());
  const float factor = IsOptionKind(owner, kind) ? 100.0f : kind == owner.TWP(kFutures) ? 1.0f : 0.0f;
  UnderlyingDeal deal;
  deal.quantity = pa::CStr(Variant(pa::CSng(Variant(d.txtNumber.Text())) * factor));
  // A call held long buys the underlying, a put held long sells it.
  const bool long_side = side == owner.TWP(kLong);
  const bool put = kind == owner.TWP(kPut);
  deal.side = long_side != put ? owner.TWP(kLong) : owner.TWP(kShort);
  deal.symbol = d.txtUnderlyineTicker.Text();
  deal.strike = d.txtStrike.Text();
  deal.group = group;
  deal.kind = owner.TWP(kStocks);
  deal.date = d.DTPDate.Value();
  deal.time = d.DTPTime.Value();
  CheckPlaceable(owner, workbook, sheet, deal.group, deal.symbol, deal.kind, Variant(deal.quantity),
                 Variant(deal.strike), Variant("0"), Variant(""), deal.date, deal.time);
  return deal;
}

void OpenUnderlying(CPortfolio& owner, const UnderlyingDeal& deal, const std::string& workbook,
                    const std::string& sheet) {
  // Journalled with the exercise's word: the row is the exercise's, not a purchase to undo.
  const bool placed =
      owner.AddLine(workbook, sheet, deal.side, deal.symbol, deal.date, Variant(deal.quantity),
                    Variant(deal.strike), Variant("0"), deal.time, deal.group, deal.kind, deal.date, "",
                    Variant(""), "", owner.TWP(kExerciseOrClose), "");
  if (!placed) return;
  // The strike changes hands as in an opening deal: a purchase of the underlying pays it, a sale
  // receives it. The commission was booked once by the exercise.
  const std::int16_t kind = owner.PrimaryPut();
  owner.PrimaryPut(kDealOpen);
  owner.EditMoneyPortfolio(workbook, sheet, deal.side, Variant(deal.quantity), Variant(deal.strike),
                           Variant("0"), deal.kind,
                           IsLongSide(owner, deal.side) ? owner.TWP(kBuy) : owner.TWP(kSellShort), "", "");
  owner.PrimaryPut(kind);
}

}  // namespace hdvo
