// The deal dialog's cost preview: the total of a deal from the texts of its fields, and for
// the exercise or close of a derivative the total per unit.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;

namespace {

// A field's number: 0 for an empty text or one that is no number; "." reads as the decimal
// separator whatever the locale.
double FieldNumber(const std::string& text) {
  if (text.empty()) return 0;
  const std::string number = ToNumberStr(text);
  return number.empty() ? 0 : pa::CDbl(Variant(number));
}

std::string SingleText(double value) { return pa::CStr(Variant(pa::CSng(Variant(value)))); }

}  // namespace

// The deal kind comes from `PrimaryPut`, not from a parameter, so it has to be set before the
// call; a kind without a branch below leaves both texts empty. `ReturnNewPrice` is filled for the
// exercise or close alone.
void CPortfolio::CalculateCost(const std::string& mycmdBuy, const std::string& mytxtCommission,
                               const std::string& mytxtNumber, const std::string& myTxtPrice,
                               const std::string& mytxtStrike, const std::string& mycmbLongShort,
                               const std::string& mycmbActive, const std::string& mycmbExerciseCloseDerivate,
                               std::string& ReturnTotal, std::string& ReturnNewPrice) {
  TracedProcedure frame(ErrHandler(), Trace("CalculateCost"));
  ReturnTotal.clear();
  ReturnNewPrice.clear();
  frame.Step([&] {
    const std::int16_t kind = PrimaryPut();
    // Quantity and price are narrowed to single first, multiplied as doubles, and the total is
    // rounded to single once more for its text.
    const float quantity = static_cast<float>(FieldNumber(mytxtNumber));
    const float price = static_cast<float>(FieldNumber(myTxtPrice));
    const bool hundred = IsOptionKind(*this, mycmbActive);
    const double factor = hundred ? 100.0 : 1.0;
    if (kind == kDealOpen || kind == kDealClose) {
      // A purchase pays the commission on top, a sale loses it from the proceeds: 2 options at 1.5
      // with commission 10 give 2 * 100 * 1.5 + 10 = 310 bought and 290 sold. An operation word
      // that matches none of the four leaves the commission out.
      double sign = 0;
      if (mycmdBuy == TWP(kBuy) || mycmdBuy == TWP(kBuyToCover))
        sign = 1;
      else if (mycmdBuy == TWP(kSell) || mycmdBuy == TWP(kSellShort))
        sign = -1;
      const float commission = static_cast<float>(FieldNumber(mytxtCommission) * sign);
      ReturnTotal = SingleText(double(quantity) * factor * double(price) + double(commission));
    } else if (kind == kDealCurrentHolding) {
      // For cash the price field is the whole amount, so the quantity is ignored.
      ReturnTotal =
          SingleText(mycmbActive == TWP(kCash) ? double(price) : double(quantity) * factor * double(price));
    } else if (kind == kDealExerciseOrClose) {
      // The commission runs against the holder's result on the long side and is added for the
      // short side, so the two sides get the same amount with opposite signs.
      double value_sign = 0, commission_sign = 0;
      if (mycmbLongShort == TWP(kLong)) {
        value_sign = 1;
        commission_sign = -1;
      } else if (mycmbLongShort == TWP(kShort)) {
        value_sign = -1;
        commission_sign = 1;
      }
      const float commission = static_cast<float>(FieldNumber(mytxtCommission) * commission_sign);
      const float strike = static_cast<float>(FieldNumber(mytxtStrike));
      const double q = quantity, p = price, s = strike, c = commission;
      // Without a settlement the total is the signed commission alone.
      double total = c;
      // Two long calls with price 110, strike 100 and commission 5 give 2 * 1 * (110 - 100) * 100
      // - 5 = 1995; the short side gives -1995. Futures go without the 100, and another kind gives
      // 0, its commission dropped too.
      if (mycmbExerciseCloseDerivate == TWP(kSettleDifference)) {
        if (mycmbActive == TWP(kCall))
          total = q * value_sign * (p - s) * 100 + c;
        else if (mycmbActive == TWP(kPut))
          total = q * value_sign * (s - p) * 100 + c;
        else if (mycmbActive == TWP(kFutures))
          total = q * value_sign * (p - s) + c;
        else
          total = 0;
      }
      const float single_total = pa::CSng(Variant(total));
      ReturnTotal = pa::CStr(Variant(single_total));
      // Multiplier and commission are already inside this figure, 1995 / 2 = 997.5 per contract in
      // the case above. A quantity of 0 leaves the text empty instead of dividing by it.
      if (quantity != 0) ReturnNewPrice = SingleText(double(single_total) / double(quantity));
    }
  });
  frame.Exit();
}

}  // namespace hdvo
