// The checks a booking makes before its first write.
#include "deal_checks.h"

#include <cmath>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace hdvo {

namespace pa = platform::automation;

// A holding of 0, below 0 or not a number is turned away first, since the logarithm below needs a
// positive value. For 1234.5678 held the exponent is 3 - 6 = -3 and the half unit 0.0005, so a
// typed 1234.568, which is 0.0002 off, closes it whole.
bool ClosesWhole(double number, double available) {
  if (!(available > 0)) return false;
  // Half a unit of the 7th significant digit of the holding, and a little for the binary form.
  const double half = 0.5 * std::pow(10.0, std::floor(std::log10(available)) - 6);
  return std::fabs(number - available) <= half * (1 + 1e-9);
}

// Callers rely on this not returning: the statements after a refused check assume that the check
// held.
void RefuseDeal(const std::string& why) {
  pa::RaiseError(pa::errnum::InvalidProcedureCall, why + "; nothing was booked.");
}

Holding CheckConsumption(CPortfolio& owner, const std::string& workbook, const std::string& sheet,
                         const std::string& group, const std::string& kind, const std::string& symbol,
                         const std::string& side, const std::string& number) {
  Holding holding;
  // The second dimension of the array runs over the tranches, and row 1 has their quantities; a
  // result that is no array counts as no tranche.
  const Variant list = owner.ReturnMasAddressTikker(workbook, sheet, group, kind, symbol, side);
  if (list.IsArray()) {
    const pa::SafeArray& tranches = list.Array();
    for (std::int32_t k = tranches.LBound(2); k <= tranches.UBound(2); ++k) {
      // Magnitudes are summed, so a quantity stored with a minus sign adds to the holding instead
      // of reducing it.
      holding.available += std::fabs(pa::CDbl(tranches.Get(1, k)));
      ++holding.tranches;
    }
  }
  if (holding.tranches == 0)
    RefuseDeal("The portfolio holds no " + side + " " + symbol + " of this kind and group");
  const Variant typed(number);
  if (!pa::IsNumeric(typed)) RefuseDeal("The quantity " + number + " is no number");
  holding.number = pa::CDbl(typed);
  // Written as a negated comparison so that a value that is not a number is refused too.
  if (!(holding.number > 0)) RefuseDeal("The quantity must be above 0");
  // A number slightly above the holding passes when it is the holding rounded: 0.1234568 typed for
  // 0.12345678 held. `number` keeps the typed value and is not cut down to `available`.
  if (holding.number > holding.available && !ClosesWhole(holding.number, holding.available))
    RefuseDeal("The quantity " + number + " is above the " + pa::CStr(Variant(holding.available)) + " held");
  return holding;
}

void CheckPlaceable(CPortfolio& owner, const std::string& workbook, const std::string& sheet,
                    const std::string& group, const std::string& symbol, const std::string& kind,
                    const Variant& number, const Variant& price, const Variant& commission,
                    const Variant& strike, const Variant& date, const Variant& time) {
  if (workbook.empty() || sheet.empty()) RefuseDeal("The deal has no portfolio");
  if (group.empty()) RefuseDeal("The deal has no group");
  if (symbol.empty()) RefuseDeal("The deal has no symbol");
  if (kind.empty()) RefuseDeal("The deal has no asset kind");
  for (const Variant* value : {&number, &price, &commission})
    if (!pa::IsNumeric(*value)) RefuseDeal("The deal's quantity, price and commission must be numbers");
  // A strike may be missing, as an empty variant or an empty text; `CheckedUnderlying` passes ""
  // for the position it opens.
  const bool no_strike = strike.IsEmpty() || (strike.IsString() && strike.AsString().empty());
  if (!no_strike && !pa::IsNumeric(strike)) RefuseDeal("The strike must be a number");
  for (const Variant* value : {&number, &price, &commission, &strike})
    if (TooLargeForDeal(*value)) RefuseDeal("The deal's numbers are too large to make its amounts");
  // The result is dropped: the call is made for the error it raises on a date or time that does
  // not convert, and it comes before the day is compared.
  DealDateTime(date, time);
  if (!DealDayOnTheSheet(date)) RefuseDeal("The deal's day is before 1/1/1900");
  // The range found is not used. The look-up stands last so that a sheet or title name that cannot
  // be found fails here, before the first write.
  owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet))->Range(Variant(sheet + "LineTitle"));
}

}  // namespace hdvo
