// What a booking checks before its first write, so that a refused deal leaves the portfolio as
// it was: the holding a closing takes tranches from, and what a new position row needs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace hdvo {

class CPortfolio;
class frmBuy;

// Whether a number closes a holding whole: equal to it within the rounding of the 7
// significant digits a quantity's caption shows.
bool ClosesWhole(double number, double available);

// The holding of a side of a block as its tranches give it. Raises 5 (nothing booked) when the
// side holds no tranche, or when the number is no number, 0 or below, or above the holding.
struct Holding {
  std::int32_t tranches = 0;
  double available = 0;
  double number = 0;
};
Holding CheckConsumption(CPortfolio& owner, const std::string& workbook, const std::string& sheet,
                         const std::string& group, const std::string& kind, const std::string& symbol,
                         const std::string& side, const std::string& number);

// Raises what `AddLine` refuses (an empty workbook, sheet, group, symbol or kind; a quantity,
// price, commission, strike, date or time that does not convert), before anything is booked.
void CheckPlaceable(CPortfolio& owner, const std::string& workbook, const std::string& sheet,
                    const std::string& group, const std::string& symbol, const std::string& kind,
                    const platform::automation::Variant& number, const platform::automation::Variant& price,
                    const platform::automation::Variant& commission,
                    const platform::automation::Variant& strike, const platform::automation::Variant& date,
                    const platform::automation::Variant& time);

// The position in the underlying that an exercise opens, from the confirmed deal dialog: the
// kind "J2", the quantity times the contract's multiplier, at the strike, without commission
// (the exercise books that once). A put opens the other side. Checked as `CheckPlaceable` does,
// with the derivative's holding as `CheckConsumption` does, so that nothing of the exercise is
// booked when the underlying cannot be.
struct UnderlyingDeal {
  std::string side, symbol, quantity, strike, group, kind;
  platform::automation::Variant date, time;
};
UnderlyingDeal CheckedUnderlying(CPortfolio& owner, frmBuy& dialog, const std::string& workbook,
                                 const std::string& sheet, const std::string& group,
                                 const std::string& symbol);
void OpenUnderlying(CPortfolio& owner, const UnderlyingDeal& deal, const std::string& workbook,
                    const std::string& sheet);

// Raises 5 with the text given: a deal refused before its first booking.
[[noreturn]] void RefuseDeal(const std::string& why);

}  // namespace hdvo
