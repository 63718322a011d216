// What the two sources of the Yahoo history service share: the request resources, the reply
// reading, the date reader and the choice of the internal server that answers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cvdl/history_rows.h"

namespace cvdl::yahoo {

// A history request: "/table.csv?&s=<ticker>&a=<month-1>&b=<day>&c=<year>&d=...&e=...&f=...
// &g=<letter>&ignore=.csv", the ticker and the letter encoded as request values (a plain
// ticker of letters, digits, ".", "-" and "^" goes as it is).
std::string HistoryResource(std::string_view ticker, double start, double end, std::string_view letter);

// The probe request of the server choice: DIA, daily, from seven days before `now` to `now`.
std::string ProbeResource(double now);

// The lines of a reply: its final line feed dropped (only when there is one), the rest split
// at every line feed. Carriage returns stay in the lines. The views point into `reply`.
std::vector<std::string_view> ReplyLines(std::string_view reply);

// A row of a reply split into values: "," and "\t" separate values; "." becomes `decimal`.
std::vector<std::string> RowValues(std::string_view line, const std::string& decimal);

// The date of a reply's date text, year-month-day ("2008-03-14") or day-month name-two-digit
// year ("14-Mar-08", years below 50 in 20xx). Raises a run-time error for a text with fewer than
// three parts, an unknown month name (the case counts) or a part that is no number.
double ParseYahooDate(const std::string& text);

// A price row: date, open, high, low, close, volume and adjusted close.
using PriceRow = std::array<double, 7>;

// One page of a price history.
struct PricePage {
  // Whether the page holds rows: a first line that begins "Date,Open" (exact case), names the
  // seven columns (any order, any case) and has a line after it.
  bool Table = false;
  // The rows the service sent: the lines after the header that are not blank.
  std::size_t Sent = 0;
  // The rows read, oldest first, and the rows that could not be read.
  std::vector<PriceRow> Rows;
  LeftOutRows LeftOut;
};

// Reads the lines of a price page (its comment line already dropped). Blank lines are passed
// over; a row whose date or any of the seven values does not read is left out. "." in a value
// stands for `decimal`, as in `RowValues`.
PricePage ReadPricePage(const std::vector<std::string_view>& lines, const std::string& decimal);

// The dividends of a reply: date and amount, oldest first.
struct DividendTable {
  std::vector<std::pair<double, double>> Rows;
  LeftOutRows LeftOut;
};

// Reads the lines of a dividend reply whose first line begins "Date," (the comment line already
// dropped). The amount is the column named "Dividends", or the second when the header names
// none. A row whose date or amount does not read, or whose date is the zero date, is left out.
DividendTable ReadDividendRows(const std::vector<std::string_view>& lines, const std::string& decimal);

// How well a reply reads as a price table: -1 when it does not begin "date,open" (any case),
// else the number of lines that are wholly a price line. Raises when the scoring fails.
std::int32_t ReplyValidityIndex(std::string_view reply);

// Whether an internal server's domain, named by the public host's reply, may be asked: it must
// equal the public host's name without its first label (and port), or end with "." and that,
// compared without regard to case. A public host that is an address or one label accepts none.
bool AcceptedServerDomain(std::string_view public_host, std::string_view domain);

// The best of the internal servers 3 to 13 by their scores (index = server number); a tie with
// the best so far goes to server i with the chance 1 / (i - 2), so that equal servers are chosen
// alike. `random` gives numbers in [0, 1).
std::int32_t BestServer(const std::array<std::int32_t, 14>& scores, const std::function<float()>& random);

// The whole choice from `public_host`: probe it, and when its reply names an accepted internal
// server, probe servers 3 to 13 of that name and take the best that scores at least as well as
// the public host. `probe` fetches the probe resource from a host ("" when it failed), `score`
// rates a reply. Raises on a run-time error; the caller then keeps the public host.
std::string ChooseHistoryHost(const std::string& public_host,
                              const std::function<std::string(const std::string& host)>& probe,
                              const std::function<std::int32_t(const std::string& reply)>& score,
                              const std::function<float()>& random);

}  // namespace cvdl::yahoo
