/*
 * Cuts price history replies into lines and fields and turns the lines into typed rows. A reply is
 * first split by its source's line function, then the row reader takes the header from the first
 * line and passes the rest through ReadRowLines, which keeps a row or records its line as left
 * out. Lines and fields are views, so the reply's text must outlive them, while the numeric rows
 * stand on their own.
 */
#include "web_text.h"

#include <algorithm>

#include "cvdl/source_helpers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "web_common.h"

namespace cvdl::web {

namespace pa = platform::automation;
namespace rt = platform::runtime;

namespace {

// Two-digit years of a Google reply below this are 20xx, the others 19xx.
constexpr int kReplyCenturyPivot = 50;
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Appends to `out` without clearing it, and n separators give n + 1 pieces, empty ones included:
// "a", LF, LF, "b" gives "a", "" and "b". The separator must not be empty, or the search would
// never advance.
void SplitAt(std::string_view text, std::string_view separator, std::vector<std::string_view>& out) {
  std::size_t p = 0;
  for (std::size_t q = text.find(separator); q != std::string_view::npos; q = text.find(separator, p)) {
    out.push_back(text.substr(p, q - p));
    p = q + separator.size();
  }
  out.push_back(text.substr(p));
}

}  // namespace

std::vector<std::string_view> CboeLines(std::string_view reply) {
  // An unfinished last line is dropped with the line end before it: "a", CR LF, "b", CR LF, "par"
  // gives "a" and "b".
  const std::size_t last = reply.rfind("\r\n");
  if (last != std::string_view::npos) reply = reply.substr(0, last);
  std::vector<std::string_view> lines;
  SplitAt(reply, "\r\n", lines);
  return lines;
}

std::vector<std::string_view> GoogleLines(std::string_view reply) {
  if (reply.substr(0, 3) == "\xEF\xBB\xBF") reply.remove_prefix(3);
  if (!reply.empty() && reply.back() == '\n') {
    reply.remove_suffix(1);
    // A CR is removed only together with the LF that followed it; a lone CR at the end stays.
    if (!reply.empty() && reply.back() == '\r') reply.remove_suffix(1);
  }
  std::vector<std::string_view> lines;
  SplitAt(reply, "\n", lines);
  return lines;
}

bool HasGoogleHeader(std::string_view reply) {
  return FindNoCase(reply.substr(0, 30), "Date,Open,") != std::string_view::npos;
}

std::vector<std::string_view> PifinLines(std::string_view reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.remove_suffix(1);
  std::vector<std::string_view> lines;
  SplitAt(reply, "\n", lines);
  return lines;
}

// Nine characters are four, the TAB and four; a shorter line simply compares unequal.
bool HasPifinHeader(std::string_view first_line) { return first_line.substr(0, 9) == "Date\tOpen"; }

// Clears `fields` first, so a caller can reuse one vector for all its lines. Neighbouring
// separators enclose an empty field, which keeps later fields at their positions.
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.empty()) return;
  std::size_t p = 0;
  for (std::size_t q = line.find(separator); q != std::string_view::npos; q = line.find(separator, p)) {
    fields.push_back(line.substr(p, q - p));
    p = q + 1;
  }
  fields.push_back(line.substr(p));
}

// Each separator counts by itself: a comma followed by a TAB yields an empty field between them.
void SplitCommasAndTabs(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.empty()) return;
  std::size_t p = 0;
  for (std::size_t q = line.find_first_of(",\t"); q != std::string_view::npos;
       q = line.find_first_of(",\t", p)) {
    fields.push_back(line.substr(p, q - p));
    p = q + 1;
  }
  fields.push_back(line.substr(p));
}

double ParseGoogleDate(std::string_view text) {
  const char separator = text.find('-') != std::string_view::npos   ? '-'
                         : text.find('.') != std::string_view::npos ? '.'
                                                                    : '/';
  std::vector<std::string_view> parts;
  SplitFields(text, separator, parts);
  // Parts beyond the third are ignored.
  if (parts.size() < 3) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  int year = 0, month = 0, day = 0;
  // The middle part decides the order: "2008-1-5" is read year first, "5-Jan-08" day first.
  if (rt::IsNumericText(parts[1])) {
    year = WholeNumber(parts[0]);
    month = WholeNumber(parts[1]);
    day = WholeNumber(parts[2]);
  } else {
    day = WholeNumber(parts[0]);
    const int two_digits = WholeNumber(parts[2]);
    // The century is put before the text as it stands: "08" gives "2008" and "99" gives "1999". A
    // four-digit "2008" in this form becomes "192008", which WholeNumber rejects as too large.
    year = WholeNumber((two_digits < kReplyCenturyPivot ? "20" : "19") + std::string(parts[2]));
    for (std::size_t i = 0; i < kMonths.size() && month == 0; ++i)
      if (parts[1] == kMonths[i]) month = static_cast<int>(i) + 1;
    // Month names compare with their letter case: "JAN" is none.
    if (month == 0) pa::RaiseError(pa::errnum::TypeMismatch);
  }
  return rt::DateSerial(year, month, day);
}

// Reads each line after the header into a row with `read`: a line it refuses, or whose reading
// raises a run-time error, is left out; blank lines are skipped.
template <class Rows, class Read>
void ReadRowLines(const std::vector<std::string_view>& lines, Rows& out, Read read) {
  // Starting at 1 passes over the header and makes an empty list harmless.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (IsBlankLine(line)) continue;
    // A fresh row for every line keeps values of a half-read line out of the next one.
    typename decltype(out.Rows)::value_type row{};
    bool done = false;
    try {
      // Only the platform's run-time errors cost just the line; other exceptions end the whole
      // reading.
      done = read(line, row);
    } catch (const pa::Error&) {
      done = false;
    }
    if (done)
      out.Rows.push_back(row);
    else
      out.LeftOut.Add(line);
  }
}

GoogleRows ReadGoogleRows(const std::vector<std::string_view>& lines) {
  GoogleRows out;
  std::vector<std::string_view> fields;
  SplitCommasAndTabs(lines.empty() ? std::string_view() : lines[0], fields);
  const auto columns = ColumnsByName(fields, {"Date", "Open", "High", "Low", "Close", "Volume"});
  if (!columns) return out;
  // Lets the caller tell a header that lacks a column from a history without rows.
  out.Named = true;
  std::size_t needed = 0;
  // The highest wanted position counts, not the number of names: with the volume at index 7, a row
  // needs eight fields.
  for (const std::size_t c : *columns) needed = std::max(needed, c + 1);
  const std::string separator = DecimalSeparator();
  std::string date_text;
  ReadRowLines(lines, out, [&](std::string_view line, GoogleRow& row) {
    SplitCommasAndTabs(line, fields);
    if (fields.size() < needed) return false;
    // Every "." of the line stands for the decimal separator, the date's too.
    date_text.assign(fields[(*columns)[0]]);
    // With "," as separator "5.Jan.08" turns into "5,Jan,08", in which ParseGoogleDate finds no
    // separator it knows, so the row is left out.
    if (separator != ".") date_text = ReplaceAll(date_text, ".", separator);
    row.Date = ParseGoogleDate(date_text);
    for (std::size_t c = 0; c < 4; ++c)
      if (!ReadPointNumber(fields[(*columns)[c + 1]], row.Prices[c])) return false;
    double volume = 0;
    if (!ReadPointNumber(fields[(*columns)[5]], volume)) return false;
    row.Volume = pa::RoundToLong(volume);
    return true;
  });
  return out;
}

PifinRows ReadPifinRows(const std::vector<std::string_view>& lines, std::size_t columns) {
  PifinRows out;
  std::vector<std::string_view> fields;
  // Takes a start counted from 1. A start beyond the text gives an empty part, which WholeNumber
  // rejects with an error ReadRowLines handles; a bare substr could throw std::out_of_range, which
  // it does not catch.
  const auto part = [](std::string_view text, std::size_t start, std::size_t length) {
    return start - 1 >= text.size() ? std::string_view() : text.substr(start - 1, length);
  };
  ReadRowLines(lines, out, [&](std::string_view line, PifinRow& row) {
    SplitFields(line, '\t', fields);
    // Fields beyond the header's width do not disqualify a row; they are ignored.
    if (columns < row.size() || fields.size() < columns) return false;
    const std::string_view date = fields[0];
    // For "2024-03-05" the parts are "2024", "03" and "05". The characters between them are not
    // looked at.
    row[0] = rt::DateSerial(WholeNumber(part(date, 1, 4)), WholeNumber(part(date, 6, 2)),
                            WholeNumber(part(date, 9, 2)));
    for (std::size_t c = 1; c < row.size(); ++c)
      if (!ReadPointNumber(fields[c], row[c])) return false;
    return true;
  });
  return out;
}

}  // namespace cvdl::web
