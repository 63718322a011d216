// The totals row of a portfolio from its group rows, the symbol rows' sums of absolute values
// and average prices, and the summary row of the sheet "Total".
#include <gtest/gtest.h>

#include "platform/host/constants.h"
#include "platform/host/workbook.h"
#include "sheet_builders.h"

namespace hdvo::testing {
namespace {

class PortfolioTotalTest : public SheetRowsTest {
 protected:
  // H to N of the totals row as texts, formulas as they stand.
  std::string TotalRowText() {
    const std::string r = std::to_string(TotalRow());
    std::string out;
    for (const char* c : {"H", "I", "J", "K", "M", "N"}) out += (out.empty() ? "" : " ") + F(c + r);
    return out;
  }
  void Recount() { pf_->EditTotalPortfolio(book_->Name(), "P1"); }
};

TEST_F(PortfolioTotalTest, TotalsRowOfLaidSheets) {
  const struct {
    const char* name;
    std::vector<SheetRow> rows;
    std::string expected;
  } cases[] = {
      {"a new portfolio", {}, "0 0 0 0 0 0"},
      {"positions without group rows",
       {TickerRow("Tech", "ABC", Param("J2")), DealRow("Tech", "ABC", Param("J2"), 45000, 10, 5)},
       "0 0 0 0 =Holdivo.xla!TotalCurrentValue($A$6:$A$9,$B$6:$B$9,$M$6:$M$9) "
       "=Holdivo.xla!TotalCurrentValue($A$6:$A$9,$B$6:$B$9,$N$6:$N$9)"},
      {"two groups", {GroupRow("A", 10, 5, 1, 50), GroupRow("B", 30, 7, 2, 210)}, "40 6.5 3 260 "},
      {"rounded quantity, unrounded sums",
       {GroupRow("A", 12.345678, 2, 1.23456789, 9.87654321)},
       "12.3457 2 1.23456789 9.87654321 "},
      {"quantities summing to 0", {GroupRow("A", 10, 5), GroupRow("B", -10, 7)}, "0 0 0 0 "},
      {"nine, eleven and ten spaces with text are no group marks",
       {GroupRow("A", 1, 1).Set(2, Variant(std::string(9, ' '))),
        GroupRow("B", 2, 1).Set(2, Variant(std::string(11, ' '))),
        GroupRow("C", 4, 1).Set(2, Variant(std::string(10, ' ') + "x")), GroupRow("D", 8, 3)},
       "8 3 0 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Lay(c.rows);
    Recount();
    const std::string got = TotalRowText();
    if (c.expected.ends_with(" "))
      EXPECT_EQ(got.substr(0, c.expected.size()), c.expected);
    else
      EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(PortfolioTotalTest, FormulasSpanFromTheFirstPositionRowToTheTotalsRow) {
  // Rows 6 to 18, the spacer row 19, the totals row 20.
  std::vector<SheetRow> rows;
  rows.push_back(GroupRow("Tech", 10, 5));
  for (int i = 0; i < 12; ++i) rows.push_back(DealRow("Tech", "ABC", Param("J2"), 45000 + i, 1, 5));
  Lay(rows);
  ASSERT_EQ(TotalRow(), 20);
  Sheet("P1").Range(Variant("M6"))->SetValue(Variant(125.0));
  Sheet("P1").Range(Variant("N6"))->SetValue(Variant(-4.0));
  Recount();
  EXPECT_EQ(F("M20"), "=Holdivo.xla!TotalCurrentValue($A$6:$A$20,$B$6:$B$20,$M$6:$M$20)");
  EXPECT_EQ(F("N20"), "=Holdivo.xla!TotalCurrentValue($A$6:$A$20,$B$6:$B$20,$N$6:$N$20)");
  // The add-in's function adds the group rows' values, its own cell in its ranges.
  app_->Calculate();
  EXPECT_EQ(T("M20"), "125");
  EXPECT_EQ(T("N20"), "-4");
  // Nothing but H to K, M and N of the totals row is written.
  EXPECT_EQ(F("L20"), "");
}

TEST_F(PortfolioTotalTest, TextInAGroupRowGoesToTheHandler) {
  Lay({GroupRow("A", 10, 5).Set(8, Variant("ten"))});
  script_.Answer(pu::vbAbort);
  Recount();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].prompt.find("Type mismatch"), std::string::npos) << Boxes()[0].prompt;
}

TEST_F(PortfolioTotalTest, SumOfAbsoluteValuesAndAveragePrice) {
  ph::Worksheet& ws = Sheet("P1");
  ws.Range(Variant("S1"))->SetValue(Variant(100.0));
  ws.Range(Variant("S3"))->SetValue(Variant(-50.0));
  ws.Range(Variant("T1"))->SetValue(Variant(10.0));
  ws.Range(Variant("T2"))->SetValue(Variant(99.0));
  ws.Range(Variant("T3"))->SetValue(Variant(16.0));
  EXPECT_EQ(pf_->SumABS(*ws.Range(Variant("S1:S3"))), 150);
  // The empty quantity is skipped though its price is set; -50 weighs 50.
  EXPECT_EQ(pf_->AveragePrice(*ws.Range(Variant("S1:S3")), *ws.Range(Variant("T1:T3"))), 12);
  // Sums in double precision: eight significant digits survive.
  ws.Range(Variant("U1"))->SetValue(Variant(1.0));
  ws.Range(Variant("V1"))->SetValue(Variant(1234.56789));
  EXPECT_DOUBLE_EQ(pf_->AveragePrice(*ws.Range(Variant("U1")), *ws.Range(Variant("V1"))), 1234.56789);
  // No quantity at all, or only zeros: 0.
  EXPECT_EQ(pf_->AveragePrice(*ws.Range(Variant("W1:W3")), *ws.Range(Variant("T1:T3"))), 0);
  ws.Range(Variant("W1:W3"))->SetValue(Variant(0.0));
  EXPECT_EQ(pf_->AveragePrice(*ws.Range(Variant("W1:W3")), *ws.Range(Variant("T1:T3"))), 0);
  EXPECT_TRUE(Boxes().empty());

  // The empty text is no number: both go to the handler.
  ws.Range(Variant("S2"))->SetFormula(Variant("=\"\""));
  script_.Answer(pu::vbAbort).Answer(pu::vbAbort);
  pf_->SumABS(*ws.Range(Variant("S1:S3")));
  pf_->AveragePrice(*ws.Range(Variant("S1:S3")), *ws.Range(Variant("T1:T3")));
  EXPECT_EQ(Boxes().size(), 2u);
}

class TotalSheetTest : public PortfolioTest {
 protected:
  std::string SummaryRow(std::int32_t row) {
    std::string out;
    for (const char* c : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"})
      out += Formula("Total", (c + std::to_string(row)).c_str()) + ";";
    return out;
  }
};

TEST_F(TotalSheetTest, SummaryRowOverOneAndTwoBlocks) {
  Create("P1");
  // One block in rows 3 to 5, the summary row 6: the lines are rows 3 and 4.
  EXPECT_EQ(Formula("Total", "D6"), "=Holdivo.xla!SumTotalTotal($A$3:$A$4,$D$3:$D$4)");
  EXPECT_EQ(Formula("Total", "L6"), "=Holdivo.xla!SumTotalTotal($A$3:$A$4,$L$3:$L$4)");
  Create("P2");
  EXPECT_EQ(Formula("Total", "D9"), "=Holdivo.xla!SumTotalTotal($A$3:$A$7,$D$3:$D$7)");
  EXPECT_EQ(Formula("Total", "K9"), "=Holdivo.xla!SumTotalTotal($A$3:$A$7,$K$3:$K$7)");
  // A to C and M stay as the block's creation left them; a second run writes the same.
  Sheet("Total").Range(Variant("C9"))->SetValue(Variant("kept"));
  Sheet("Total").Range(Variant("M9"))->SetValue(Variant("kept too"));
  const std::string once = SummaryRow(9);
  pf_->EditTotalTotal(*book_);
  EXPECT_EQ(SummaryRow(9), once);
  EXPECT_EQ(Formula("Total", "C9") + "|" + Formula("Total", "M9"), "kept|kept too");
  EXPECT_EQ(book_->ActiveSheet()->Name(), "Total");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TotalSheetTest, NoPortfolioLineWritesNothing) {
  pf_->CreateSheetTotal(book_->Name());
  book_->Names()->AddR1C1(Variant("LineTitleTotal"), Variant("=Total!R1C1:R2C13"));
  book_->Names()->AddR1C1(Variant("TotalTotal"), Variant("=Total!R3C1:R3C13"));
  ASSERT_EQ(Sheet("Total").Range(Variant("TotalTotal"))->Row(), 3);
  const std::string before = SummaryRow(3) + SummaryRow(2) + SummaryRow(1);
  pf_->EditTotalTotal(*book_);
  EXPECT_EQ(SummaryRow(3) + SummaryRow(2) + SummaryRow(1), before);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
