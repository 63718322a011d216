// The checks the create and converter dialogs make of a new portfolio's name before anything
// else of it.
#pragma once

#include <cstdint>
#include <string>

namespace hdvo {

class CPortfolio;

// The message that refuses `typed` as the name of a new portfolio of the owner's active
// workbook, 0 when none does. In this order: empty (2); beginning with a digit (3); holding a
// refused character (29); "C" and a digit, a cell reference in R1C1 notation (4); a name the
// host's sheet and defined names cannot take, or whose defined names exist already (29), unless
// a sheet of its name or journal exists: that is the caller's message 9. Letter case ignored.
std::int16_t RefusedNewPortfolioName(CPortfolio& owner, const std::string& typed);

}  // namespace hdvo
