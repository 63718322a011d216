/*
 * Builds price history requests, reads the price and dividend tables that come back, and picks the
 * server to ask. A reply goes through ReplyLines and then ReadPricePage or ReadDividendRows, which
 * find columns by the header, set unreadable lines aside and order the rest by date. Server choice
 * is separate: ChooseHistoryHost probes the public host, derives numbered servers from the comment
 * in its reply, has each scored and lets BestServer decide. Downloading, scoring and random
 * numbers come in as callbacks, and no state is kept between calls.
 */
#include "history_service.h"

#include <algorithm>
#include <optional>

#include "cvdl/source_helpers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/regex/regexp.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"

namespace cvdl::yahoo {

namespace pa = platform::automation;
namespace rt = platform::runtime;

namespace {

// One price line: a date of three dash-separated parts, four prices, a whole volume and the
// adjusted close.
constexpr const char kPriceLine[] =
    "^\\d+-\\w+-\\d+,[\\d\\.]+,[\\d\\.]+,[\\d\\.]+,[\\d\\.]+,[\\d]+,[\\d\\.]+$";
// The comment the history host ends its replies with: server-name prefix, number, domain.
constexpr const char kServerComment[] = "^<\\!--\\s+([a-z]+)(\\d+)\\.([\\w\\d\\.]+)\\s+.+-->$";

// Months are counted from 0 in the query, days and years as usual: 5 March 2024 with the keys
// "&a=", "&b=" and "&c=" gives "&a=2&b=5&c=2024".
void AppendDate(std::string& out, const char* month_key, const char* day_key, const char* year_key,
                double date) {
  out += month_key;
  out += std::to_string(rt::Month(date) - 1);
  out += day_key;
  out += std::to_string(rt::Day(date));
  out += year_key;
  out += std::to_string(rt::Year(date));
}

std::string Lower(std::string_view text) { return rt::LCase(text); }

// A value of a row with "." standing for the decimal separator; no value when it is no number.
std::optional<double> ReadValue(std::string_view text, const std::string& decimal, std::string& scratch) {
  // A text without a point is parsed directly; otherwise `scratch` is refilled, so one buffer
  // serves all the values of a page.
  if (decimal == "." || text.find('.') == std::string_view::npos) return rt::ParseNumber(text);
  scratch.clear();
  for (const char c : text) {
    if (c == '.')
      scratch += decimal;
    else
      scratch += c;
  }
  return rt::ParseNumber(scratch);
}

// What may follow a date as a public data export writes it: " 00:00:00", "T09:30:00.5", and a
// zone ("-04:00", "+0530", "Z"). The zone says where the day was, so the date stays the day.
bool TimeAndZone(std::string_view rest) {
  // The position is shared with `digits`, which moves it forward, so the order of the tests below
  // is the grammar itself.
  std::size_t i = 0;
  auto digits = [&](std::size_t fewest, std::size_t most) {
    // Stops after `most` digits even if more follow; a surplus digit then fails the next test, as
    // in " 123:00", where ":" is expected at the "3".
    const std::size_t from = i;
    while (i < rest.size() && i - from < most && rest[i] >= '0' && rest[i] <= '9') ++i;
    return i - from >= fewest;
  };
  if (rest.empty() || (rest[0] != ' ' && rest[0] != 'T')) return false;
  ++i;
  // Hours and minutes are required. The length is tested before the colon is read, because the
  // operands run from left to right.
  if (!digits(1, 2) || i >= rest.size() || rest[i++] != ':' || !digits(2, 2)) return false;
  // Seconds may be missing, but once their colon is there it is stepped over and two digits must
  // follow. The fraction below works the same way with one to nine digits.
  if (i < rest.size() && rest[i] == ':' && (++i, !digits(2, 2))) return false;
  if (i < rest.size() && rest[i] == '.' && (++i, !digits(1, 9))) return false;
  // Nothing may follow the "Z".
  if (i < rest.size() && rest[i] == 'Z') return i + 1 == rest.size();
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    ++i;
    // The zone's hours need two digits; its minutes may be missing or follow with or without a
    // colon, so "-04", "-04:00" and "+0530" all pass.
    if (!digits(2, 2)) return false;
    if (i < rest.size() && rest[i] == ':') ++i;
    if (i < rest.size() && !digits(2, 2)) return false;
  }
  // Any text left over makes the whole form invalid.
  return i == rest.size();
}

// The parts of the plain "yyyy-mm-dd" form (three groups of one to four digits), as the date
// reader takes them, with a time and a zone after it or none; false for any other text.
bool PlainDateParts(std::string_view text, int (&parts)[3]) {
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != '-') return false;
      ++i;
    }
    const std::size_t from = i;
    int value = 0;
    // Up to five digits are taken so that a group of five is noticed and refused below, while the
    // value stays far within an int.
    while (i < text.size() && i - from < 5 && text[i] >= '0' && text[i] <= '9')
      value = value * 10 + (text[i++] - '0');
    if (i == from || i - from > 4) return false;
    parts[k] = value;
  }
  return i == text.size() || TimeAndZone(text.substr(i));
}

// The date of a row's date text, or no value when it does not read.
std::optional<double> ReadDate(std::string_view text, const std::string& decimal) {
  // This form is tried before any point is replaced, so a fraction of a second stays intact. Once
  // the text matches, a failing DateSerial is final and ParseYahooDate is not tried.
  if (int parts[3]; PlainDateParts(text, parts)) {
    try {
      return rt::DateSerial(parts[0], parts[1], parts[2]);
    } catch (const pa::Error&) {
      return std::nullopt;
    }
  }
  std::string date;
  for (const char c : text) {
    if (c == '.')
      date += decimal;
    else
      date += c;
  }
  // An unreadable date becomes "no value", so it costs the caller one row and not the page.
  try {
    return ParseYahooDate(date);
  } catch (const pa::Error&) {
    return std::nullopt;
  }
}

constexpr std::string_view kValueSeparators = ",\t";

}  // namespace

// Ticker and letter are encoded because they come from the caller; the date parts are plain
// numbers and need no encoding.
std::string HistoryResource(std::string_view ticker, double start, double end, std::string_view letter) {
  std::string out = "/table.csv?&s=" + EncodeRequestValue(ticker);
  AppendDate(out, "&a=", "&b=", "&c=", start);
  AppendDate(out, "&d=", "&e=", "&f=", end);
  out += "&g=" + EncodeRequestValue(letter) + "&ignore=.csv";
  return out;
}

// Covers the seven days up to `now` for one fixed ticker, through the same builder as other
// history requests.
std::string ProbeResource(double now) { return HistoryResource("DIA", now - 7, now, "d"); }

std::vector<std::string_view> ReplyLines(std::string_view reply) {
  // Just one final LF is removed. A CR stays in its line, and an empty reply gives one empty line.
  if (!reply.empty() && reply.back() == '\n') reply.remove_suffix(1);
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = reply.find('\n', from);
    if (at == std::string_view::npos) {
      lines.push_back(reply.substr(from));
      return lines;
    }
    lines.push_back(reply.substr(from, at - from));
    from = at + 1;
  }
}

// Starts with one value, so an empty line gives one empty text. Splitting and replacing happen in
// the same pass: with "," as decimal separator "1.5,2" gives "1,5" and "2", because an inserted
// comma is never taken for a separator.
std::vector<std::string> RowValues(std::string_view line, const std::string& decimal) {
  std::vector<std::string> values(1);
  for (const char c : line) {
    if (c == ',' || c == '\t') {
      values.emplace_back();
    } else if (c == '.') {
      values.back() += decimal;
    } else {
      values.back() += c;
    }
  }
  return values;
}

// `Table` stays false when the reply is no price table and becomes true once all seven columns are
// found, even if every row below is then left out.
PricePage ReadPricePage(const std::vector<std::string_view>& lines, const std::string& decimal) {
  PricePage page;
  // A header with no line after it does not count as a table.
  if (lines.size() < 2 || lines[0].substr(0, 9) != "Date,Open") return page;
  std::vector<std::string_view> fields;
  SplitRow(lines[0], kValueSeparators, fields);
  const auto columns = ColumnsByName(fields, {"Date", "Open", "High", "Low", "Close", "Volume", "Adj Close"});
  if (!columns) return page;
  page.Table = true;
  std::size_t needed = 0;
  // A row must reach the rightmost wanted column; this is what makes the indexing below valid for
  // headers in any order.
  for (const std::size_t c : *columns) needed = std::max(needed, c + 1);
  std::string scratch;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (IsBlankLine(line)) continue;
    // Counts each line that is not blank, whether it ends up in `Rows` or in `LeftOut`.
    ++page.Sent;
    SplitRow(line, kValueSeparators, fields);
    PriceRow row{};
    // Once this turns false no further field is read, and the line is recorded whole.
    bool read = fields.size() >= needed;
    if (read) {
      const std::optional<double> date = ReadDate(fields[(*columns)[0]], decimal);
      read = date.has_value();
      if (read) row[0] = *date;
    }
    // Position k means the same in `columns` and `row`: 1 is the open and 6 the adjusted close,
    // wherever the header has them.
    for (std::size_t k = 1; read && k < 7; ++k) {
      const std::optional<double> value = ReadValue(fields[(*columns)[k]], decimal, scratch);
      read = value.has_value();
      if (read) row[k] = *value;
    }
    if (read) {
      page.Rows.push_back(row);
    } else {
      page.LeftOut.Add(line);
    }
  }
  // The date in row[0] is the sort key, and ordering waits until all rows are in.
  OldestFirst(page.Rows, [](const PriceRow& r) { return r[0]; });
  return page;
}

DividendTable ReadDividendRows(const std::vector<std::string_view>& lines, const std::string& decimal) {
  DividendTable table;
  if (lines.size() < 2 || lines[0].substr(0, 5) != "Date,") return table;
  std::vector<std::string_view> fields;
  SplitRow(lines[0], kValueSeparators, fields);
  const auto named = ColumnsByName(fields, {"Dividends"});
  // Without a column named "Dividends" the second one is taken as the amount. At least two fields
  // are required in any case; an amount at index 3 requires four.
  const std::size_t amount_column = named ? named->front() : 1;
  const std::size_t needed = std::max<std::size_t>(amount_column + 1, 2);
  std::string scratch;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (IsBlankLine(line)) continue;
    SplitRow(line, kValueSeparators, fields);
    // Both stay without a value when the line is too short, which sends it to `LeftOut` below.
    std::optional<double> date, amount;
    if (fields.size() >= needed) {
      date = ReadDate(fields[0], decimal);
      amount = ReadValue(fields[amount_column], decimal, scratch);
    }
    // The zero date is no day a dividend was paid on.
    if (date && amount && *date != 0) {
      table.Rows.emplace_back(*date, *amount);
    } else {
      table.LeftOut.Add(line);
    }
  }
  OldestFirst(table.Rows, [](const std::pair<double, double>& r) { return r.first; });
  return table;
}

// Reads year-month-day when the middle part is numeric and day, month name, year otherwise,
// raising a run-time error for anything else; ReadDate turns that error into "no value".
double ParseYahooDate(const std::string& text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::vector<std::string> parts = rt::Split(text, "-");
  if (parts.size() < 3) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  std::int16_t year = 0, month = 0, day = 0;
  if (pa::IsNumeric(pa::Variant(parts[1]))) {
    year = pa::CInt(pa::Variant(parts[0]));
    month = pa::CInt(pa::Variant(parts[1]));
    day = pa::CInt(pa::Variant(parts[2]));
  } else {
    const std::int16_t short_year = pa::CInt(pa::Variant(parts[2]));
    // The split lies at 50: "49" gives 2049 and "50" gives 1950.
    year = pa::CInt(pa::Variant((short_year < 50 ? "20" : "19") + parts[2]));
    // Names must match in letter case; a month still 0 after the loop means none did.
    for (int m = 0; m < 12 && month == 0; ++m)
      if (parts[1] == kMonths[m]) month = static_cast<std::int16_t>(m + 1);
    if (month == 0) pa::RaiseError(pa::errnum::TypeMismatch);
    day = pa::CInt(pa::Variant(parts[0]));
  }
  return rt::DateSerial(year, month, day);
}

// The score of a reply: -1 when it does not begin with the header, otherwise the number of
// well-formed price lines, which may be 0. Letter case does not matter here, whereas ReadPricePage
// wants "Date,Open" exactly.
std::int32_t ReplyValidityIndex(std::string_view reply) {
  if (Lower(reply.substr(0, 9)) != "date,open") return -1;
  platform::regex::RegExp re;
  // Global makes the search count all matches instead of stopping at the first; Multiline lets the
  // anchors of the pattern match at each line.
  re.Global(true);
  re.Multiline(true);
  re.Pattern(kPriceLine);
  return re.Execute(reply).Count();
}

// Drops the first label of the public host and accepts that domain or a name below it. For the
// public host "a.b.c" the base is "b.c": "b.c" and "x.b.c" pass, "xb.c" does not, because a dot
// must stand before the base.
bool AcceptedServerDomain(std::string_view public_host, std::string_view domain) {
  std::string_view host = public_host;
  if (host.empty() || host.front() == '[') return false;  // an IPv6 address
  // Cuts off a port; without a colon the whole host is kept.
  host = host.substr(0, host.find(':'));
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) return false;  // an IPv4 address
  const std::size_t dot = host.find('.');
  // A host without a dot, or with nothing after its first one, leaves no domain to compare with.
  if (dot == std::string_view::npos || dot + 1 >= host.size()) return false;
  const std::string base = Lower(host.substr(dot + 1));
  const std::string name = Lower(domain);
  if (name == base) return true;
  return name.size() > base.size() && name.compare(name.size() - base.size(), base.size(), base) == 0 &&
         name[name.size() - base.size() - 1] == '.';
}

// Looks at indices 3 to 13 only; index 0 belongs to the public host, which the caller compares
// itself.
std::int32_t BestServer(const std::array<std::int32_t, 14>& scores, const std::function<float()>& random) {
  std::int32_t best = 3;
  for (std::int32_t i = 4; i <= 13; ++i) {
    if (scores[best] < scores[i]) {
      best = i;
    } else if (scores[best] == scores[i]) {
      // A tie replaces the current best with chance 1 in i - 2, the number of servers seen so far:
      // one half at 4, one third at 5. If all eleven tie, each is equally likely, given numbers
      // spread evenly from 0 up to 1.
      if (static_cast<double>(random()) * (i - 2) < 1) best = i;
    }
  }
  return best;
}

// Falls back to the public host whenever its reply names no usable server. Otherwise it makes
// eleven more probes, one after another, so a call can cost twelve downloads; an error raised by a
// callback passes through to the caller.
std::string ChooseHistoryHost(const std::string& public_host,
                              const std::function<std::string(const std::string& host)>& probe,
                              const std::function<std::int32_t(const std::string& reply)>& score,
                              const std::function<float()>& random) {
  std::array<std::int32_t, 14> scores{};
  const std::string reply = probe(public_host);
  scores[0] = score(reply);
  platform::regex::RegExp re;
  re.Multiline(true);
  re.Pattern(kServerComment);
  const platform::regex::MatchCollection matches = re.Execute(reply);
  // Without the server comment there are no names to build, and no further probe is made.
  if (matches.Count() == 0) return public_host;
  const platform::regex::SubMatches& groups = matches.Item(0).SubMatches();
  const std::string prefix = groups.Item(0);
  pa::CLng(pa::Variant(groups.Item(1)));  // the answering server's number must read as one
  const std::string domain = groups.Item(2);
  // The reply must not send the requests to a host outside the public host's own domain.
  if (!AcceptedServerDomain(public_host, domain)) return public_host;
  // Only the number changes: from prefix "ab" and domain "b.c", server 3 becomes "ab3.b.c".
  auto candidate = [&](std::int32_t i) { return prefix + std::to_string(i) + "." + domain; };
  for (std::int32_t i = 3; i <= 13; ++i) scores[i] = score(probe(candidate(i)));
  const std::int32_t best = BestServer(scores, random);
  // On equal scores the numbered server wins; the public host is kept only when its own score is
  // strictly higher.
  return scores[best] < scores[0] ? public_host : candidate(best);
}

}  // namespace cvdl::yahoo
