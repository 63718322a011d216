// Text procedures the INO sources share while they read the quote service's pages. Each page
// is read by plain text search, front to back: the procedures never scan a page once per piece
// they find.
//
// The traced procedures take the name of the class they serve ("CDataSourceINOOptions"): each
// class keeps its own copy, traced as "cvdl.<class>.<procedure>", that hands run-time errors to
// the library's error handler and returns its type's empty value on abort.
//
// Positions are 1-based byte positions, as the sources' algorithms count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cvdl/source_helpers.h"

namespace cvdl::ino {

inline constexpr std::size_t npos = std::string_view::npos;

// Page text searched and replaced with the source helpers.
using cvdl::FindNoCase;
using cvdl::ReplaceAll;
using cvdl::TrimBlanks;

// Every occurrence of each text removed (exact case), in the order given.
std::string RemoveAll(std::string_view text, std::initializer_list<std::string_view> finds);
// `text` split at every `delimiter` (exact case); always at least one piece.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view delimiter);
// The text behind the first ">" of `piece`, or the piece itself when it holds none.
std::string_view BehindTag(std::string_view piece);

// The 0-based place of a page's table `ordinal` (0: the first "<TABLE", exact case), counting
// each further one from 7 characters after the start of the one before; npos when the page has
// fewer.
std::size_t NthTable(std::string_view page, int ordinal);

// The inner text of the next element `tag` from `position` on ("<" and the tag, any case; its
// ">"; the closing "</" tag ">", any case). Found: the inner text, `position` behind the closing
// tag and `complete` true. No "<" tag from the position: "" and the position moved by one. A
// "<" tag without ">" or closing tag: "" and the position unchanged. In both cases `complete`
// is false, so row loops end there.
std::string Parser(const std::string& owner, std::string_view text, std::int64_t& position,
                   std::string_view tag, bool* complete = nullptr);

// The text without the pieces that run from `start` (any case) through the next `end` (any
// case) after it, removed from the front on; where removing a piece brings a `start` together
// across the gap, that one goes as well. A `start` without an `end` after it, and the rest of
// the text from it, stay as they are. When anything was removed, every "</A>" (exact case) is
// removed too. Matches removing every copy of each piece in turn, as long as no piece holds
// another piece's text.
std::string DeleteSTR(const std::string& owner, std::string_view text, std::string_view start,
                      std::string_view end);
// The same, untraced.
std::string DeleteSTRText(std::string_view text, std::string_view start, std::string_view end);

// Number text: every "." read as the user's decimal separator; 0 when the result is no number
// by the regional settings.
double ToNumber(const std::string& owner, std::string_view text);
double NumberOf(std::string_view text);  // untraced
// Date text by the regional settings; the zero date (0) when it is no date.
double GetExpiration(const std::string& owner, std::string_view text);
double DateOf(std::string_view text);  // untraced
// An option chain's expiration. The chain dates a contract by its month, "Dec 06": the 1st of
// that month, years 00 to 29 as 2000 to 2029 and 30 to 99 as 1930 to 1999 (a date reading
// would put it into the current year). Any other text is read as GetExpiration reads it.
double OptionExpiration(const std::string& owner, std::string_view text);
// "Mon YY" (an English month's three letters in any case, one blank, two digits, blanks around
// allowed) as that date; 0 for any other text. Untraced.
double MonthYearOf(std::string_view text);

// Request values (exchange and ticker) are encoded with cvdl::EncodeRequestValue.
using cvdl::EncodeRequestValue;

// Reads one row of a futures-list or exchanges table into `kept`, after removing its colour
// tags, line breaks, blanks and links: a row of `columns` cells fills a line (more cells raise 9),
// a shorter one keeps its first cell alone (a group's name) unless it is a notice or blank.
void KeepTableRow(const std::string& owner, std::string row, std::size_t columns,
                  std::vector<std::vector<std::string>>& kept);

}  // namespace cvdl::ino
