// The text layer of the CBOE, Google and Pifin replies: how each reply is cut into lines and
// each line into fields. Lines and fields are views into the reply; nothing is converted here,
// so one pass over the reply splits it whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cvdl/history_rows.h"

namespace cvdl::web {

// CBOE: the reply up to its last CR LF (that CR LF and what follows it dropped; a reply without
// CR LF stays whole), split at CR LF.
std::vector<std::string_view> CboeLines(std::string_view reply);

// Google: the reply without a leading UTF-8 byte-order mark and without one final LF (or
// CR LF), where they are present, split at LF. A CR before an inner LF stays in its line.
std::vector<std::string_view> GoogleLines(std::string_view reply);
// Whether "Date,Open," (any letter case) stands within the first 30 characters.
bool HasGoogleHeader(std::string_view reply);

// Pifin: the reply without the line ends (CR and LF) at its end, split at LF. An empty reply
// is one empty line.
std::vector<std::string_view> PifinLines(std::string_view reply);
// Whether the line starts with "Date", TAB, "Open" (exact case).
bool HasPifinHeader(std::string_view first_line);

// The fields of a line split at every `separator`; an empty line has none.
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields);
// The same split at every comma and every TAB (Google replaces its commas by TABs).
void SplitCommasAndTabs(std::string_view line, std::vector<std::string_view>& fields);

// A Google reply's date: day-month name-two-digit year ("5-Jan-08", the month name with its
// letter case, years below 50 in 20xx) or year-month-day; parts split at "-", else at ".", else
// at "/". Raises a run-time error for a text that is no such date.
double ParseGoogleDate(std::string_view text);

// The rows of a Google history: date, open, high, low, close and volume, in the reply's order.
struct GoogleRow {
  double Date = 0;
  std::array<double, 4> Prices{};
  std::int32_t Volume = 0;
};
struct GoogleRows {
  // Whether the header names the six columns (any order, any case).
  bool Named = false;
  std::vector<GoogleRow> Rows;
  LeftOutRows LeftOut;
};
// Reads the lines of a Google reply (`GoogleLines`): columns by the header's names, blank
// lines passed over, a row whose date or any value does not read (a "-" for a missing price, a
// volume beyond a Long) left out. Every "." of a row stands for the library's decimal
// separator, the date's too.
GoogleRows ReadGoogleRows(const std::vector<std::string_view>& lines);

// The rows of a Pifin history: date, open, high, low, close, volume and open interest, in the
// reply's order, by position.
using PifinRow = std::array<double, 7>;
struct PifinRows {
  std::vector<PifinRow> Rows;
  LeftOutRows LeftOut;
};
// Reads the lines after the header of a Pifin reply of `columns` columns (at least seven):
// blank lines passed over, a row with fewer fields than the header, a date that does not read
// or a delivered value that is no number left out.
PifinRows ReadPifinRows(const std::vector<std::string_view>& lines, std::size_t columns);

}  // namespace cvdl::web
