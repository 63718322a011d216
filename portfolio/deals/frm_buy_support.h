// What the deal dialog's source files share: the trace names of its procedures and the rule of
// an unfavourable settlement, which both the moneyness line and the confirmation apply.
#pragma once

#include <string>

#include "hdvo/library.h"
#include "trace.h"

namespace hdvo {

class CPortfolio;

inline std::string BuyTrace(const char* procedure) { return std::string("Hdvo4.frmBuy.") + procedure; }

// Whether settling at the price loses against the strike: a call (kind "J3") whose strike is
// above the price, a put (kind "J4") whose strike is below it, compared as single-precision
// numbers when both texts are numbers. Other kinds, and equal numbers, never are.
bool ExerciseUnfavourable(CPortfolio& owner, const std::string& active, const std::string& price,
                          const std::string& strike);

}  // namespace hdvo
