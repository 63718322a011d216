// The range references that users type into the dialogs of the two neural-network add-ins: a
// host range address in A1 notation, optionally led by a sheet name (in apostrophes when it
// holds blanks) and "!", one cell or two joined by ":", without dollar signs.
//
// This is the core both add-ins share: the grammar, the conversion of a reference written in
// the host's R1C1 notation, and the pattern replacement. Each add-in adds its own rules on top
// (which rows are valid, how the sheet is found, what a failure is called).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/fwd.h"

namespace nnaddin {

// The grammar, matched without regard to case against the whole text.
inline constexpr const char* kRangeReferencePattern = "^((.+)\\!)?([A-Z]{1,2})(\\d+)(:([A-Z]{1,2})(\\d+))?$";

// The groups of a reference that fits the grammar, as written (the sheet group is greedy:
// "a!b!C5" has the sheet "a!b").
struct RangeReferenceParts {
  std::string sheet_part;    // the sheet name with its "!", empty when absent
  std::string sheet;         // the sheet name as written, quotes included
  std::string first_column;  // one or two letters
  std::string first_row;     // the digits
  std::string last_part;     // from ":" on, empty for a single cell
  std::string last_column;
  std::string last_row;
};

// The groups, or nothing when the text does not fit the grammar.
std::optional<RangeReferenceParts> MatchRangeReference(std::string_view reference);

// The row digits as a 32-bit number; overflow (6) when they do not fit.
std::int32_t RowNumberOf(const std::string& digits);

// A sheet name written in apostrophes ('My Data', 'It''s') without them, every "''" read as
// "'"; any other name comes back as it is.
std::string UnquoteSheetName(const std::string& name);

// The sheet and corner cells of a reference whose rows the add-in has checked: `first_cell` and
// `last_cell` its columns and rows joined ("B" "5" -> "B5"; empty for no second cell). Without a
// sheet name, the active sheet's name (no active sheet: object not set, 91). With one, the name
// unquoted and as written, when the active workbook has a sheet of that name without regard to
// case; else false, with the three texts cleared.
bool PlaceRangeReference(platform::host::Application& application, const RangeReferenceParts& parts,
                         std::string& sheet, std::string& first_cell, std::string& last_cell);

// With the host in R1C1 style (ReferenceStyle -4150): the host's conversion of the reference,
// as a formula, to A1 notation, absolute and relative parts as written, with a leading
// "[Book]" part dropped. In A1 style the text unchanged. Never fails: on a failure the text
// reached so far comes back.
std::string ConvertToA1(platform::host::Application& application, const std::string& reference);

// Every match of the regular expression `pattern` in `text` (without regard to case) replaced
// by `replacement`. The pattern's run-time errors (5017 ...) reach the caller.
std::string mReplace(std::string_view text, const std::string& pattern, std::string_view replacement);

}  // namespace nnaddin
