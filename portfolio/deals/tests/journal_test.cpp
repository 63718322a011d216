// The journal sheet: rows in order, the sum of commissions, the date and time, the amount of
// option rows; and the last used cell of a sheet.
#include <gtest/gtest.h>

#include "platform/runtime/dates.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

class JournalTest : public PortfolioTest {
 protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    Create("P1");
  }
  void Add(const char* group, const char* symbol, double date, const Variant& time, double number,
           double price, const std::string& kind, bool ignore = false) {
    pf_->AddTranzTable(book_->Name(), "P1", Variant(symbol), Variant::Date(date), time, Variant(number),
                       Variant(price), Variant(1.5), Variant(group), Variant(kind), Param("L2"), ignore);
  }
  std::string J(const char* address) { return pa::CStr(Cell("P1_Transactions", address)); }
};

TEST_F(JournalTest, RowsSortAndTheSumFollows) {
  const double day = pr::DateSerial(2024, 3, 14);
  Add("Tech", "msft", day, Variant(""), 10, 1.03125, Param("J2"));
  EXPECT_EQ(Formula("P1_Transactions", "I2"), "=SUM(I3:I3)");
  EXPECT_EQ(J("B3"), "MSFT");
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "G3")), 1.0312);
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "H3")), 10.3125);
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "C3")), day);  // no time: midnight
  Add("Banks", "JPM", day, Variant::Date(pr::TimeSerial(10, 30, 15) + 0.4 / 86400), 2, 5, Param("J3"));
  Add("Banks", "JPM", day, Variant(""), 2, 5, Param("J4"), true);
  EXPECT_EQ(Formula("P1_Transactions", "I2"), "=SUM(I3:I5)");
  // Banks before Tech; the earlier time first.
  EXPECT_EQ(J("A3"), "Banks");
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "C3")), day);
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "H3")), 10);  // a put with the factor left out
  EXPECT_DOUBLE_EQ(pa::CDbl(Cell("P1_Transactions", "C4")), day + pr::TimeSerial(10, 30, 15));
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "H4")), 1000);  // a call: number x price x 100
  EXPECT_EQ(J("A5"), "Tech");
  app_->Calculate();
  EXPECT_EQ(pa::CDbl(Cell("P1_Transactions", "I2")), 4.5);
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
}

TEST_F(JournalTest, TextsStayTexts) {
  pf_->AddTranzTable(book_->Name(), "P1", Variant("=1+1"), Variant::Date(45000), Variant(""), Variant(1),
                     Variant(1), Variant(0), Variant("=HYPERLINK(\"http://x\")"), Variant("0700"), "=2+2");
  EXPECT_EQ(J("A3"), "=HYPERLINK(\"http://x\")");
  EXPECT_EQ(J("B3"), "=1+1");
  EXPECT_EQ(J("D3"), "=2+2");
  EXPECT_EQ(J("E3"), "0700");
  EXPECT_EQ(pa::CStr(Sheet("P1_Transactions").Range(Variant("A3"))->HasFormula()), "False");
}

TEST_F(JournalTest, LastCellAfterRowsWentAndOfASpace) {
  book_->Worksheets()->Add()->SetName("Data");
  ph::Worksheet& sheet = Sheet("Data");
  ph::FillSheet(sheet, "A1 = a\nC4 = x\nB8 = y\nE10 = z");
  sheet.Range(Variant("A8:E10"))->EntireRow()->Delete();
  EXPECT_EQ(pf_->GotoLastCell(book_->Name(), "Data", "A1"), "C4");
  ph::FillSheet(sheet, "F12 = \" \"");
  EXPECT_EQ(pf_->GotoLastCell(book_->Name(), "Data", "A1"), "C4");
  EXPECT_EQ(app_->ActiveSheet()->Name(), "Data");  // the active sheet is back
}

}  // namespace
}  // namespace hdvo::testing
