// mTools: the range tools of the clustering add-in. They split a reference the user typed into
// sheet and cells (the shared grammar of nnaddin/range_reference.h, rows 1 to 65535, the sheet
// looked up in the active workbook), read a block into a matrix of single-precision numbers,
// and test a block for non-numeric cells and for columns of one value.
//
// `SplitRangeReference`, `Range2ArraySingle`, `mReplace` and `RepeatedInputs` raise any failure
// as the object-error base plus 100, "mTools component failure", with the function's trace name
// as source ("CtvnClass3.mTools.Range2ArraySingle" ...). `ConvertToA1` and `IsNumericRange`
// never raise.
#pragma once

#include <string>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace ctvncls::mTools {

// True when the reference fits the grammar, its rows lie in 1..65535 and its sheet exists.
// On success: the sheet's name as written (apostrophes taken off, "''" read as "'"; the active
// sheet's name when the reference names none), the first cell ("B2"), the last cell (empty for
// one cell). A reference that does not fit leaves the outputs as they were; one whose sheet is
// missing empties all three.
bool SplitRangeReference(platform::host::Application& application, const std::string& reference,
                         std::string& sheet, std::string& first_cell, std::string& last_cell);

// The block (its first area) as a 1-based rows × columns array of singles; an empty cell reads
// as 0, a cell that is not numeric fails.
platform::automation::Variant Range2ArraySingle(platform::host::Range& range);
// The same for the sheet's range of an A1 reference; a reference the sheet cannot resolve (a
// column past the grid's last, IV) fails the same way.
platform::automation::Variant Range2ArraySingle(platform::host::Worksheet& sheet,
                                                const std::string& reference);

// The pattern replacement of the shared core, under this module's failure.
std::string mReplace(const std::string& text, const std::string& pattern, const std::string& replacement);

// Whether a column of the block holds one value in all its cells (an empty cell equals 0); a
// one-row block always does. `reference` is replaced by its A1 form.
bool RepeatedInputs(platform::host::Application& application, std::string& reference);

// Whether every cell of the block is numeric (empty cells are); also true when the reference
// does not resolve. `reference` is replaced by its A1 form.
bool IsNumericRange(platform::host::Application& application, std::string& reference);

std::string ConvertToA1(platform::host::Application& application, const std::string& reference);

}  // namespace ctvncls::mTools
