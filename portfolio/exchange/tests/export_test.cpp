// Exporting a portfolio's holdings into the exchange sheet of a new workbook, and reading them
// back through the import.
#include <gtest/gtest.h>

#include "exchange_support.h"
#include "platform/host/chart.h"

namespace hdvo::testing {
namespace {

class ExportTest : public ExchangeTest {
 protected:
  // An option block of two holdings (strikes 25 and 30), then shares sold short.
  void Holdings(double second_strike = 30) {
    DealSpec call;
    call.symbol = "XYZ";
    call.kind = "J3";
    call.underlying = "XYZ.U";
    call.expiration = "3/15/2024";
    call.strike = Variant(25.0);
    call.day = 45293;
    Deal(call);
    call.day = 45294;
    call.strike = Variant(second_strike);
    Deal(call);
    DealSpec shares;
    shares.symbol = "ZZZ";
    shares.side = "T3";
    shares.number = Variant(50.0);
    shares.source = "=1+1";
    Deal(shares);
  }
  // The exchange sheet's rows from row 1, columns A to L as Value2 texts, "|"-joined.
  static std::string Lines(ph::Worksheet& sheet) {
    std::string out;
    for (std::int32_t row = 1; row < 100; ++row) {
      if (sheet.Cells(row, 1)->Value().IsEmpty()) break;
      std::string line;
      for (std::int32_t c = 1; c <= 12; ++c)
        line += (c > 1 ? "," : "") + pa::CStr(sheet.Cells(row, c)->Value2());
      out += (out.empty() ? "" : "|") + line;
    }
    return out;
  }
  std::string Titles() {
    std::string line;
    for (std::int32_t c = 1; c <= 12; ++c)
      line += (c > 1 ? "," : "") + pa::CStr(addin_->FindSheet("Portfolio")->Cells(19, c)->Value());
    return line;
  }
  ph::Worksheet& Export() {
    Sheet("P1").Activate();
    const std::int32_t books = app_->Workbooks()->Count();
    pf_->ExportPortfolio();
    EXPECT_EQ(app_->Workbooks()->Count(), books + 1);
    return *app_->ActiveSheet();
  }
  // Columns A to I and Q of a portfolio's body rows, for comparing two portfolios.
  std::string Body(const std::string& portfolio) {
    ph::Worksheet& sheet = Sheet(portfolio);
    std::string out;
    for (std::int32_t row = 6; row < 100; ++row) {
      std::string line;
      for (std::int32_t c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17})
        line += "," + pa::CStr(sheet.Cells(row, c)->Value2());
      out += "|" + line;
      if (pa::CStr(sheet.Cells(row, 1)->Value()) == "Total") break;
    }
    return out;
  }
};

TEST_F(ExportTest, HoldingsGoOutAsValuesInTheTwelveColumns) {
  Holdings();
  Sheet("P1").Range(Variant("I11"))->SetFormula(Variant("=10+2.5"));  // the shares' price
  app_->ScreenUpdating = true;
  ph::Worksheet& sheet = Export();
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_EQ(Lines(sheet), Titles() +
                              "|Tech,XYZ,45293,,Long,Call,100,12.5,XYZ.U,25,45366,YAHOO"
                              "|Tech,XYZ,45294,,Long,Call,100,12.5,XYZ.U,25,45366,YAHOO"
                              "|Tech,ZZZ,45000,45000,Short,Stocks(Securities),50,12.5,,,,=1+1");
  for (const char* cell : {"H4", "L4", "A2"})
    EXPECT_EQ(pa::CStr(sheet.Range(Variant(cell))->HasFormula()), "False") << cell;
  // Dates stay dates, so the sheet imports as it stands.
  EXPECT_EQ(sheet.Range(Variant("C2"))->Value().Type(), pa::VarType::Date);
  EXPECT_EQ(sheet.Range(Variant("K2"))->Value().Type(), pa::VarType::Date);
  EXPECT_EQ(sheet.Range(Variant("D4"))->Value().Type(), pa::VarType::Date);
  // The written columns are fitted: a date-time is wider than an untouched column.
  EXPECT_GT(pa::CDbl(sheet.Range(Variant("C1"))->ColumnWidth()),
            pa::CDbl(sheet.Range(Variant("M1"))->ColumnWidth()));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExportTest, APortfolioWithoutHoldingsGivesTheTitleRowAlone) {
  ph::Worksheet& sheet = Export();
  EXPECT_EQ(Lines(sheet), Titles());
  EXPECT_EQ(app_->ActiveWorkbook()->Worksheets()->Item(Variant(1))->Name(), sheet.Name());
}

TEST_F(ExportTest, TotalOrAChartSheetInFrontGivesMessage28AndNoWorkbook) {
  const std::int32_t books = app_->Workbooks()->Count();
  app_->ScreenUpdating = true;
  Sheet("Total").Activate();
  script_.Answer(pu::vbOK);
  pf_->ExportPortfolio();
  book_->Charts()->Add();
  script_.Answer(pu::vbOK);
  pf_->ExportPortfolio();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].prompt, Message(28));
  EXPECT_EQ(Boxes()[1].prompt, Message(28));
  EXPECT_EQ(app_->Workbooks()->Count(), books);
  EXPECT_TRUE(app_->ScreenUpdating);
}

TEST_F(ExportTest, AnExportedPortfolioImportsIntoAnEmptyOneAsTheSameHoldings) {
  Holdings(25);
  Create("P2");
  // The holdings come back with the side words of current holdings.
  std::string p1 = Body("P1");
  for (const auto& [side, held] :
       {std::pair<std::string, std::string>{",Long,", ",Held Long,"}, {",Short,", ",Held Short,"}})
    for (auto at = p1.find(side); at != std::string::npos; at = p1.find(side, at + held.size()))
      p1.replace(at, side.size(), held);
  Export();
  Import("P2");
  EXPECT_EQ(Boxes().back().prompt, Message(84, book_->Name(), "P2"));
  EXPECT_EQ(Body("P2"), p1);
  // Each holding booked once, with commission 0.
  EXPECT_EQ(Journal("P2"),
            "Tech,XYZ,45293,Long Holding,Call,100,12.5,125000,0|"
            "Tech,XYZ,45294,Long Holding,Call,100,12.5,125000,0|"
            "Tech,ZZZ,45000,Short Holding,Stocks(Securities),50,12.5,625,0");
  EXPECT_EQ(pa::CStr(Cell("P2", "J8")), "0");
  // A cash holding is exported, but the import refuses it.
  DealSpec cash;
  cash.group = "Money";
  cash.symbol = "USD";
  cash.kind = "J7";
  Deal(cash);
  ph::Worksheet& sheet = Export();
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("F2"))->Value()), Param("J7"));
  Import("P2");
  EXPECT_EQ(Boxes().back().prompt, Message(76, "2"));
}

}  // namespace
}  // namespace hdvo::testing
