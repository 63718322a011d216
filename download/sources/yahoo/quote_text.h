// Text procedures the Yahoo quote sources share while they read the quote record and the quote
// and option pages. Pages are read by plain text search, front to back: no procedure lower-cases
// a page or scans it again for every piece it finds, so a page of any content is read in time
// proportional to its length.
//
// Positions are 0-based byte offsets unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cvdl/source_helpers.h"
#include "platform/automation/object.h"

namespace cvdl {
class CDataFields;
}

namespace cvdl::yahoo {

inline constexpr std::size_t npos = std::string_view::npos;

// The place of the last `find` that starts before `before`, letters compared without regard to
// case; npos when absent.
std::size_t FindLastNoCase(std::string_view text, std::string_view find, std::size_t before);
bool EqualNoCase(std::string_view a, std::string_view b);
// Page text searched and replaced with the source helpers; `ReplaceAllNoCase` replaces
// without regard to case.
using cvdl::FindNoCase;
using cvdl::ReplaceAll;
using cvdl::TrimBlanks;
std::string ReplaceAllNoCase(std::string_view text, std::string_view find, std::string_view with);
std::string Lower(std::string_view text);

// The inner text of the next element `tag` at or after `position` ("<" and the tag name, any
// case; the first ">" after it; then "</" tag ">", any case). Found: the inner text, with
// `position` moved just behind the closing tag and `complete` true. Otherwise "" and `complete`
// false: with no "<" tag from the position the position moves on by one; with a start tag
// whose ">" or closing tag is missing it stays, so a row loop must end there.
std::string Parser(std::string_view text, std::size_t& position, std::string_view tag,
                   bool* complete = nullptr);

// The text with its tags taken out: each "<" through the next ">" goes. A "<" with no ">"
// after it is kept, with the rest of the text, as it stands.
std::string ParserTD(std::string_view text);
// The text without the first opening tag `tag` that carries attributes ("<" tag " " ... ">",
// any case); unchanged when there is none or it is not closed.
std::string DeleteInputStr(std::string_view text, std::string_view tag);

// The two parts of a change cell such as "0.52 (1.23%)": "0.52" and "1.23". Without "(" both
// are "0"; so is the percentage when the first ")" does not stand at least two places behind
// the first "(".
std::string AbsChange(std::string_view text);
std::string PercentChange(std::string_view text);

// Number text: every "." read as the user's decimal separator, then read by the regional
// settings; 0 when it is no number.
double ToNumber(std::string_view text);
// Whether the text reads as a number by the regional settings, as it stands.
bool IsNumber(std::string_view text);

// The values of a quote record by the CSV rules: a double quote opens and closes a quoted
// stretch (two in a row inside one stand for one), and only a comma or a line break outside
// quotes ends a value. The values of every line that is not empty follow one another; an
// empty reply gives none. Quote characters are not kept.
std::vector<std::string> SplitQuoteRecord(std::string_view reply);

// A label and its value, as a quote page's summary table shows them.
struct QuoteRow {
  std::string Label;
  std::string Value;
};
// No list (no table found) differs from a list: a table that yields no row gives a list of one
// row with an empty label and value.
using QuoteRows = std::optional<std::vector<QuoteRow>>;

// The summary of a snapshot page: the table that starts with `marker` (any case), joined by a
// second table whose "<TABLE" starts fewer than 40 characters behind the first's "</TABLE>".
// Header cells are labels (tags taken out, ":" removed, "&amp;" as "&"); a Change row gives
// "Change" and "Change%", signed "-" when its cell shows the down arrow.
QuoteRows SnapshotRows(std::string_view page, std::string_view marker);
// The table of an ECN page that holds "Last Trade": first cells are labels (":" removed, markup
// left in), second cells values with their span, price and image tags taken out.
QuoteRows EcnRows(std::string_view page);
// The last price a quote page shows in its headline span ("time_rtq_ticker", else
// "yfi_rt_quote_summary_rt_top"), thousands separators removed; nothing when neither is there.
std::optional<std::string> HeadlinePrice(std::string_view page);

// The field names that read as numbers when their text does (lower case), and whether the
// Volume row gives a whole number (cvdlDataTypeLong with a Double value).
struct QuoteFieldRules {
  std::vector<std::string_view> NumericKeys;
  bool VolumeAsLong = false;
};
// One field a row, in order, under the row's label; rows with no label are skipped. "N/A"
// (any case) reads as "0" and commas go before a value is typed.
platform::automation::Ref<CDataFields> QuoteFields(const std::vector<QuoteRow>& rows,
                                                   const QuoteFieldRules& rules);

}  // namespace cvdl::yahoo
