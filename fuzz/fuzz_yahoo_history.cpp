// The Yahoo history replies: any reply splits into lines that join back into it (less a final
// line feed), every row splits into values that hold all its bytes but the separators, a date
// text gives a date or a run-time error, and the validity score of a reply is -1 exactly when
// it does not begin as a price table and never more than its number of lines. The row readers
// account for every line that is not blank (read or left out), deliver finite values oldest
// first, and give the same rows when the reply's rows come in the other order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "history_lines.h"
#include "history_service.h"
#include "platform/automation/error.h"

namespace {

// Both readings hold the same rows: equal when the rows' dates differ from first to last (both
// oldest first), else in the other order.
template <class Row, class DateOf>
bool SameRows(const std::vector<Row>& a, std::vector<Row> b, DateOf&& date_of) {
  if (a.empty() || !(date_of(a.front()) < date_of(a.back()))) std::reverse(b.begin(), b.end());
  return a == b;
}

void CheckRowReaders(const std::vector<std::string_view>& lines, const std::string& reply) {
  const auto page = cvdl::yahoo::ReadPricePage(lines, ".");
  if (page.Table) {
    FUZZ_CHECK(page.Sent == fuzz::RowLines(lines), "a row line is not counted", "reply", reply);
    FUZZ_CHECK(page.Rows.size() + page.LeftOut.Count() == page.Sent, "a row is neither read nor left out",
               "reply", reply);
    for (const auto& row : page.Rows)
      for (const double x : row) FUZZ_CHECK(std::isfinite(x), "a value is not finite", "reply", reply);
    FUZZ_CHECK(page.Rows.empty() || page.Rows.front()[0] <= page.Rows.back()[0], "rows are not oldest first",
               "reply", reply);
  } else {
    FUZZ_CHECK(page.Rows.empty() && page.LeftOut.Count() == 0, "rows from a page without a table", "reply",
               reply);
  }
  const auto other = cvdl::yahoo::ReadPricePage(fuzz::Reversed(lines), ".");
  FUZZ_CHECK(SameRows(page.Rows, other.Rows, [](const auto& r) { return r[0]; }),
             "the rows depend on the reply's order", "reply", reply);

  const auto dividends = cvdl::yahoo::ReadDividendRows(lines, ".");
  if (lines.size() >= 2 && lines[0].substr(0, 5) == "Date,") {
    FUZZ_CHECK(dividends.Rows.size() + dividends.LeftOut.Count() == fuzz::RowLines(lines),
               "a dividend line is neither read nor left out", "reply", reply);
  }
  for (const auto& [date, amount] : dividends.Rows) {
    FUZZ_CHECK(date != 0, "a dividend on the zero date", "reply", reply);
    FUZZ_CHECK(std::isfinite(date) && std::isfinite(amount), "a dividend is not finite", "reply", reply);
  }
  const auto other_dividends = cvdl::yahoo::ReadDividendRows(fuzz::Reversed(lines), ".");
  FUZZ_CHECK(SameRows(dividends.Rows, other_dividends.Rows, [](const auto& r) { return r.first; }),
             "the dividends depend on the reply's order", "reply", reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const auto lines = cvdl::yahoo::ReplyLines(reply);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i)
    joined += std::string(lines[i]) + (i + 1 < lines.size() ? "\n" : "");
  const std::string expected =
      !reply.empty() && reply.back() == '\n' ? reply.substr(0, reply.size() - 1) : reply;
  FUZZ_CHECK(joined == expected, "lines do not join back into the reply", "reply", reply, "joined", joined);
  for (const auto line : lines) {
    const auto values = cvdl::yahoo::RowValues(line, ".");
    std::string rejoined;
    for (std::size_t i = 0; i < values.size(); ++i)
      rejoined += values[i] + (i + 1 < values.size() ? "," : "");
    std::string commas(line);
    for (char& c : commas)
      if (c == '\t') c = ',';
    FUZZ_CHECK(rejoined == commas, "row values lose bytes", "line", line, "rejoined", rejoined);
    // The line's first value as the date of a one-row page reads as the date reader reads it.
    std::optional<double> date;
    try {
      date = cvdl::yahoo::ParseYahooDate(values[0]);
    } catch (const platform::automation::Error&) {
    }
    if (values[0].find_first_of("\r\n") == std::string::npos) {
      const std::string one = "Date,Open,High,Low,Close,Volume,Adj Close\n" + values[0] + ",1,1,1,1,1,1";
      const auto page = cvdl::yahoo::ReadPricePage(cvdl::yahoo::ReplyLines(one), ".");
      if (!date && page.Rows.size() == 1) {
        // A plain date followed by a time and a zone, as data exports write them, reads as the
        // day it names: the date reader's reading of the part before the time.
        const std::size_t cut = values[0].find_first_of(" T");
        std::optional<double> day;
        try {
          if (cut != std::string::npos) day = cvdl::yahoo::ParseYahooDate(values[0].substr(0, cut));
        } catch (const platform::automation::Error&) {
        }
        FUZZ_CHECK(day && page.Rows.front()[0] == *day, "a page reads a date with a time as another day",
                   "date", values[0]);
      } else {
        FUZZ_CHECK(page.Rows.size() == (date ? 1u : 0u) && (!date || page.Rows.front()[0] == *date),
                   "a page reads a date other than the date reader", "date", values[0]);
      }
    }
  }
  CheckRowReaders(lines, reply);
  try {
    const std::int32_t score = cvdl::yahoo::ReplyValidityIndex(reply);
    std::string head = reply.substr(0, 9);
    for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    FUZZ_CHECK((score == -1) == (head != "date,open"), "the header test and the score disagree", "reply",
               reply);
    FUZZ_CHECK(score <= static_cast<std::int32_t>(lines.size()), "more price lines than lines", "reply",
               reply);
  } catch (const platform::automation::Error&) {
  }
  return 0;
}
