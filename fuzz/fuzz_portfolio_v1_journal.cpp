// Journal rows of a portfolio workbook of format 1, as the portfolio converter books them
// again. Input: a count byte, then seven bytes a row choosing its date, time, symbol, operation,
// number, price and commission among typical and broken values. Every row with a purchase or a
// sale is either booked or refused through the trap (answered Ignore) with nothing of it
// booked: the journal rows and the refusals add up to those rows, each symbol's position is
// what the journal bought less what it sold and never below 0, and the cash cells hold the
// journal's sums.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "converter_support.h"
#include "fuzz_support.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

// Filled by the entry point before each conversion and read back by OpenOld, because the file-open
// handler receives only the application and a path. Each row holds seven values in the order in
// which OpenOld writes them.
std::vector<std::vector<Variant>> g_rows;
// What the old file claims as its number of journal rows: a number that can differ from
// g_rows.size(), or empty.
Variant g_count;

// The remainder maps every byte to a choice, so byte 8 with six dates picks index 2. The list must
// not be empty, or the remainder divides by zero.
Variant Pick(std::uint8_t byte, const std::vector<Variant>& choices) {
  return choices[byte % choices.size()];
}

// The converter dialog answered with the fuzzed portfolio; trap reports ignored and counted.
class Driver : public pu::ModalDriver {
 public:
  // Starts at 0 for each input, since a new Driver is made each time.
  int refusals = 0;
  void RunModal(pu::Form& form) override { fuzz::AnswerConverter(form, "C:\\Fuzz.xls"); }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    // Only the abort/retry/ignore box counts as a refused row. Ignore lets the conversion go on to
    // the next row, while other boxes get OK and are not counted.
    if (box.Style() == pu::vbAbortRetryIgnore) {
      ++refusals;
      return pu::vbIgnore;
    }
    return pu::vbOK;
  }
};

// The old workbook, made in the instance that opens it.
pa::Ref<ph::Workbook> OpenOld(ph::Application& app, const std::string&) {
  pa::Ref<ph::Workbook> book = app.Workbooks()->Add();
  // GKolStrokTr points to B3, which this text leaves blank. The next statement fills it with the
  // fuzzed count.
  ph::FillWorkbook(*book,
                   "[G]\nB1 = 1000\nB2 = 1\n[G_Transactions]\nA1 = Date\n"
                   "name GBalance = =G!$B$1\nname GCommission = =G!$B$2\nname GKolStrokTr = =G!$B$3\n"
                   "name G_Transactions = =G_Transactions!$A$1:$H$1\n");
  book->Worksheets()->Item(Variant("G"))->Range(Variant("B3"))->SetValue(g_count);
  ph::Worksheet& journal = *book->Worksheets()->Item(Variant("G_Transactions"));
  for (std::size_t r = 0; r < g_rows.size(); ++r)
    for (std::size_t c = 0; c < g_rows[r].size(); ++c) {
      // The seven values go to columns 1 to 6 and 8, leaving column 7 blank. Row 1 holds the
      // heading, so g_rows[0] lands in row 2.
      static const std::int32_t columns[] = {1, 2, 3, 4, 5, 6, 8};
      journal.Cells(static_cast<std::int32_t>(r) + 2, columns[c])->SetValue(g_rows[r][c]);
    }
  return book;
}

struct Host : fuzz::AddinHost {
  // The handler is set for the whole process and ignores the path, so whatever file name the
  // dialog answer gives, OpenOld builds the workbook from the globals.
  Host() : AddinHost("Holdivo.xla") { ph::Application::SetProcessFileHandlers(OpenOld, {}, {}); }
};

// An empty cell counts as 0. Text that is no number makes CDbl raise, and nothing here catches it.
double Number(ph::Worksheet& sheet, std::int32_t row, std::int32_t column) {
  const Variant v = sheet.Cells(row, column)->Value2();
  return v.IsEmpty() ? 0.0 : pa::CDbl(v);
}

// The tolerance grows with the values: about 1e-6 near 0, but about 2 when both are a million.
// Sums of large purchases can therefore differ by rounding.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * (1 + std::fabs(a) + std::fabs(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One host serves all inputs, so whatever an input leaves behind must be reset or closed below.
  static Host host;
  // One count byte and at most twelve rows, hence 85 bytes at the most.
  if (size < 1 || size > 1 + 7 * 12) return 0;
  const std::vector<Variant> dates = {Variant::Date(38000), Variant::Date(38001.5),
                                      Variant(38002.0),     Variant(),
                                      Variant("soon"),      Variant("1/5/2004")};
  const std::vector<Variant> times = {Variant(), Variant(0.25), Variant("10:30"), Variant("late")};
  const std::vector<Variant> symbols = {Variant("A"), Variant("b"), Variant("B"), Variant(), Variant(7.0)};
  const std::vector<Variant> operations = {Variant("Buy"),  Variant("SELL"),     Variant("buy"),
                                           Variant("Sell"), Variant("Dividend"), Variant(),
                                           Variant(1.0)};
  const std::vector<Variant> numbers = {Variant(10.0), Variant(5.0),  Variant(2.5),
                                        Variant(0.0),  Variant(-3.0), Variant("7"),
                                        Variant("x"),  Variant(),     Variant(1e6)};
  const std::vector<Variant> prices = {Variant(12.5),  Variant(0.0), Variant("3.25"),
                                       Variant("abc"), Variant(),    Variant(-1.0)};
  const std::vector<Variant> commissions = {Variant(1.0), Variant(), Variant("z"), Variant(0.5)};
  // The vector is global and still holds the rows of the previous input.
  g_rows.clear();
  // An incomplete last row is dropped: 10 bytes give one row, from bytes 1 to 7, and the two left
  // over are ignored.
  for (std::size_t at = 1; at + 7 <= size; at += 7)
    g_rows.push_back({Pick(data[at], dates), Pick(data[at + 1], times), Pick(data[at + 2], symbols),
                      Pick(data[at + 3], operations), Pick(data[at + 4], numbers), Pick(data[at + 5], prices),
                      Pick(data[at + 6], commissions)});
  // The count runs from one below the real number of rows to two above it, so three rows can claim
  // 2, 3, 4 or 5. Without rows it can be -1.
  const std::int32_t count =
      static_cast<std::int32_t>(g_rows.size()) + static_cast<std::int32_t>(data[0] % 4) - 1;
  g_count = data[0] >= 0xF0 ? Variant() : Variant(static_cast<double>(count));

  // Must come before the conversion, so that library state from an earlier input does not affect
  // this one.
  hdvo::ResetLibraryState();
  Driver driver;
  pu::ScopedModalDriver use(driver);
  pa::Ref<ph::Workbook> target = fuzz::ConvertOld(host);

  std::int32_t candidates = 0;
  // Only rows that both exist and lie within the count are expected. A count of 5 over three rows
  // gives 3, and an empty count gives 0. With -1 the loop below does not run.
  const std::int32_t replayed =
      g_count.IsEmpty() ? 0 : std::min<std::int32_t>(count, static_cast<std::int32_t>(g_rows.size()));
  for (std::int32_t i = 0; i < replayed; ++i) {
    const Variant& op = g_rows[i][3];
    // Case does not matter, so "SELL" is a candidate. "Dividend", an empty cell and the number 1
    // are not, and must be neither booked nor refused.
    if (op.IsString() && (platform::runtime::LCase(op.AsString()) == "buy" ||
                          platform::runtime::LCase(op.AsString()) == "sell"))
      ++candidates;
  }
  ph::Worksheet& sheet = *target->Worksheets()->Item(Variant("G"));
  ph::Worksheet& journal = *target->Worksheets()->Item(Variant("G_Transactions"));
  std::int32_t booked = 0;
  std::map<std::string, double> held;
  double bought = 0, sold = 0, costs = 0;
  // The new journal's entries start in row 3, not in row 2 as in the old one, and end at the first
  // empty operation.
  for (std::int32_t row = 3; !journal.Cells(row, 4)->Value2().IsEmpty(); ++row, ++booked) {
    // Lower case makes "b" and "B" one position.
    const std::string symbol = platform::runtime::LCase(pa::CStr(journal.Cells(row, 2)->Value2()));
    const bool buy = pa::CStr(journal.Cells(row, 4)->Value2()) == "Buy";
    const double number = Number(journal, row, 6), price = Number(journal, row, 7);
    held[symbol] += buy ? number : -number;
    (buy ? bought : sold) += number * price;
    costs += Number(journal, row, 9);
  }
  const std::string shown = std::to_string(booked) + " booked, " + std::to_string(driver.refusals) +
                            " refused, " + std::to_string(candidates) + " rows";
  FUZZ_CHECK(booked + driver.refusals == candidates, "each row is booked or refused", "counts", shown);
  std::map<std::string, double> rows;
  // Stops at "Total", or at row 200 should that never appear. Rows with an empty or ten-blank
  // symbol, or with "1" in column 3, are left out. Several rows of one symbol add up.
  for (std::int32_t row = 6; pa::CStr(sheet.Cells(row, 1)->Value2()) != "Total" && row < 200; ++row)
    if (!sheet.Cells(row, 2)->Value2().IsEmpty() && pa::CStr(sheet.Cells(row, 3)->Value2()) != "1" &&
        pa::CStr(sheet.Cells(row, 2)->Value2()) != "          ")
      rows[platform::runtime::LCase(pa::CStr(sheet.Cells(row, 2)->Value2()))] += Number(sheet, row, 8);
  for (const auto& [symbol, quantity] : held) {
    FUZZ_CHECK(quantity > -1e-9 || Near(quantity, 0), "nothing is sold beyond what is held", "symbol",
               symbol);
    // A symbol without a row on the sheet reads as 0 here, which agrees with a position that was
    // sold completely.
    FUZZ_CHECK(Near(rows[symbol], quantity), "the rows hold what the journal bought less what it sold",
               "symbol", symbol, "counts", shown);
  }
  // Purchases are compared without commissions: 10 at 12.5 with a commission of 1 adds 125 to
  // column 8 and 1 to column 9.
  FUZZ_CHECK(Near(Number(sheet, 3, 8), bought), "expenses are the journal's purchases", "counts", shown);
  FUZZ_CHECK(Near(Number(sheet, 3, 10), sold), "income is the journal's sales", "counts", shown);
  FUZZ_CHECK(Near(Number(sheet, 3, 9), costs), "other expenses are the journal's commissions", "counts",
             shown);
  // Closes without saving, since the host lives on for the next input.
  target->Close(Variant(false));
  return 0;
}
