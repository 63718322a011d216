// mTools: the range tools of the prediction add-in, over the shared reference grammar
// (nnaddin/range_reference.h). Rows are valid from 1 to the active sheet's last row minus 1, the
// sheet is looked up in the active workbook, and reading a block reports a non-numeric cell
// through `LastRangeError` instead of failing. Nothing here traps host errors: they reach the
// caller as they are (only `ConvertToA1` never fails).
#pragma once

#include <string>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace ctvnptr::mTools {

inline constexpr const char* kOnlyNumericCells = "Only numeric cells are allowed";

// Empty, or kOnlyNumericCells after the last `Range2ArraySingle` met a non-numeric cell.
const std::string& LastRangeError();

// True when the reference is one area that fits the grammar, its rows lie in 1 to the active
// sheet's row count minus 1, and its sheet is a worksheet of the active workbook. On success: the
// sheet's name (apostrophes taken off, "''" read as "'"; the active sheet's name when the
// reference names none), the first cell ("B2"), the last cell (empty for one cell). A reference
// that does not fit leaves the outputs as they were; one whose sheet is missing empties all three.
bool SplitRangeReference(platform::host::Application& application, const std::string& reference,
                         std::string& sheet, std::string& first_cell, std::string& last_cell);

// The cells of the range's first area as a 1-based rows × columns array of singles: numbers,
// empty cells (0), Booleans and text that reads as a number. Any other cell (text, a date, an
// error value) gives Empty and sets `LastRangeError`; a successful call clears it.
platform::automation::Variant Range2ArraySingle(const platform::host::Range& range);

std::string mReplace(const std::string& text, const std::string& pattern, const std::string& replacement);
std::string ConvertToA1(platform::host::Application& application, const std::string& reference);

}  // namespace ctvnptr::mTools
