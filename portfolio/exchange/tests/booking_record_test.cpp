// Bookings against a recorded result: a mixed import (groups in two spellings, stocks and
// options, long and short, dates out of order, equal group, symbol and date) and then sales,
// first in, first out, through the deal dialog. The portfolio workbook must come out cell for
// cell as recorded: values, formulas, number formats and colours of the portfolio sheet and its
// journal. The expected workbooks are data/booking_after_import.txt and booking_after_sales.txt,
// recorded from the code before the journal append and the row sorts were made cheaper (the
// value, gain and gain % formulas of the add-in's template row since brought up to date). Set
// MARKETBOOK_RECORD_TO to a path to have the test write what it made beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "exchange_support.h"
#include "hdvo/deal_dialogs.h"

namespace hdvo::testing {
namespace {

class BookingRecordTest : public ExchangeTest {
 protected:
  // The workbook in text, then the fill and font colour of every cell up to the last used one
  // of the portfolio sheet and its journal.
  std::string Made() {
    std::string out = ph::DescribeWorkbook(*book_);
    for (const char* name : {"P1", "P1_Transactions"}) {
      ph::Worksheet& ws = Sheet(name);
      Ref<ph::Range> last = ws.Cells(1, 1)->SpecialCells(ph::xl::CellTypeLastCell);
      out += "[" + std::string(name) + " colours]\n";
      for (std::int32_t r = 1; r <= last->Row(); ++r) {
        std::string line;
        for (std::int32_t c = 1; c <= last->Column(); ++c)
          line += " " + pa::CStr(ws.Cells(r, c)->Interior()->Color()) + "/" +
                  pa::CStr(ws.Cells(r, c)->Font()->Color());
        out += std::to_string(r) + ":" + line + "\n";
      }
    }
    return out;
  }
  // Compares with the recording data/booking_after_<tag>.txt line by line, naming the first line
  // that differs.
  void ExpectRecorded(const std::string& made, const char* tag) {
    if (const char* to = std::getenv("MARKETBOOK_RECORD_TO"))
      std::ofstream(std::string(to) + "." + tag) << made;
    const std::string path =
        std::string(MARKETBOOK_SOURCE_DIR) + "/portfolio/exchange/tests/data/booking_after_" + tag + ".txt";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << path;
    std::istringstream a(made);
    std::istream& b = file;
    std::string x, y;
    for (int line = 1;; ++line) {
      const bool more_a = static_cast<bool>(std::getline(a, x)),
                 more_b = static_cast<bool>(std::getline(b, y));
      if (!more_a && !more_b) break;
      ASSERT_EQ(more_a ? x : "(end)", more_b ? y : "(end)") << tag << " line " << line;
    }
  }
  // A close of the side's oldest tranches first, as the deal dialog confirms it.
  void Sell(const std::string& group, const std::string& symbol, const std::string& number,
            const std::string& date, bool cover = false) {
    frmBuy& d = TheBuyDialog();
    d.cmbActive.Clear();
    d.cmbActive.AddItem(Param("J2"));
    d.cmbActive.ListIndex(0);
    d.txtNumber.Text(number);
    d.txtPrice.Text("15.25");
    d.txtCommission.Text("4.5");
    d.DTPDate.Value(Variant::Date(pa::CDate(Variant(date))));
    pf_->PrimaryPut(kDealClose);
    pf_->Sell_BuyToCover(Param(cover ? "T3" : "T2"), 3, book_->Name(), "P1", Param(cover ? "L5" : "L3"),
                         group, symbol);
  }
};

// Group, symbol, date, side, kind, quantity, price, underlying, strike, expiration.
std::vector<ExchangeRow> MixedRows() {
  auto row = [](const char* group, const char* symbol, const char* date, const char* side, const char* kind,
                const char* number, const char* price, const char* underlying = "", const char* strike = "",
                const char* expiration = "") {
    return ExchangeRow{group,  symbol, date,       "",     side,       kind,
                       number, price,  underlying, strike, expiration, "YAHOO"};
  };
  return {
      row("Tech", "MSFT", "3/1/2024", "Long", "Stocks(Securities)", "10", "310.5"),
      row("Banks", "JPM", "2/1/2024 09:15:00", "Long", "Stocks(Securities)", "40", "150"),
      row("tech", "AAPL", "1/5/2024", "Long", "Stocks(Securities)", "25", "185.25"),
      row("Tech", "MSFT", "1/2/2024", "Long", "Stocks(Securities)", "20", "300"),
      row("Energy", "XOM", "2/10/2024", "Short", "Stocks(Securities)", "15", "101.125"),
      row("Tech", "AAPL", "1/5/2024", "Long", "Stocks(Securities)", "5", "186"),
      row("Tech", "MSFT", "3/1/2024", "Long", "Stocks(Securities)", "30", "311"),
      row("Banks", "JPM", "2/1/2024 09:15:00", "Long", "Stocks(Securities)", "12", "150.5"),
      row("Tech", "MSFT", "2/15/2024", "Long", "Call", "2", "4.75", "MSFT.U", "320", "6/21/2024"),
      row("Energy", "XOM", "1/20/2024", "Short", "Stocks(Securities)", "5", "99"),
      row("Banks", "BAC", "1/9/2024", "Long", "Stocks(Securities)", "100", "33.3333"),
      row("Tech", "MSFT", "2/16/2024", "Short", "Put", "3", "2.5", "MSFT.U", "290", "6/21/2024"),
      row("Energy", "CVX", "2/10/2024", "Long", "Stocks(Securities)", "8", "150"),
      row("Tech", "AAPL", "12/29/2023", "Long", "Stocks(Securities)", "7", "192.5"),
      row("Banks", "JPM", "1/3/2024", "Long", "Stocks(Securities)", "9", "148"),
      row("Tech", "MSFT", "2/15/2024", "Long", "Call", "1", "5", "MSFT.U", "330", "6/21/2024"),
      row("Energy", "XOM", "2/10/2024", "Short", "Stocks(Securities)", "4", "101"),
      row("Banks", "BAC", "1/9/2024", "Long", "Stocks(Securities)", "50", "33"),
  };
}

TEST_F(BookingRecordTest, AMixedImportThenSalesFirstInFirstOut) {
  ExchangeSheet(MixedRows());
  Import();
  ASSERT_EQ(Boxes().size(), 1u);  // the import's closing report
  ExpectRecorded(Made(), "import");
  // Across tranches of equal dates, the short side covered, a symbol sold out.
  Sell("Tech", "MSFT", "35", "4/2/2024");
  Sell("Banks", "JPM", "52", "4/3/2024");
  Sell("Energy", "XOM", "17", "4/3/2024", true);
  Sell("Tech", "AAPL", "37", "4/4/2024");
  EXPECT_EQ(Boxes().size(), 1u);
  ExpectRecorded(Made(), "sales");
}

}  // namespace
}  // namespace hdvo::testing
