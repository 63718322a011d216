// Importing an exchange sheet: the title and row checks, each refusing before anything is
// booked, and the replay of each row as a current holding.
#include <gtest/gtest.h>

#include "exchange_support.h"
#include "platform/system/settings.h"

namespace hdvo::testing {
namespace {

// A cell holding an empty text.
constexpr const char* kEmpty = "=\"\"";

class ImportTest : public ExchangeTest {
 protected:
  // What an import may change, to compare before and after.
  std::string Booked() { return Rows(17) + "#" + Journal() + "#" + T("G3") + "," + T("F3"); }
};

TEST_F(ImportTest, EachRowCheckRefusesWithItsRowNumberAndBooksNothing) {
  const struct {
    int column;  // 0-based, A = 0
    const char* typed;
    int message;             // 0: the sheet passes
    bool too_large = false;  // the message goes on to say the number is too large
  } cases[] = {
      {0, kEmpty, 68},
      {1, kEmpty, 69},
      {2, kEmpty, 70},
      {2, "abc", 71},
      {2, "45000.5", 71},
      {3, "soon", 72},
      {3, kEmpty, 72},
      {3, "", 0},
      {3, "2/2/2024", 0},
      {4, kEmpty, 73},
      {4, "long", 74},
      {4, "Held Long", 0},
      {5, kEmpty, 75},
      {5, "Cash", 76},
      {5, "stocks(securities)", 76},
      {6, kEmpty, 77},
      {6, "abc", 78},
      {6, "1e999", 78},
      {7, kEmpty, 79},
      {7, "abc", 80},
      {7, "'12.5", 0},
      {9, "x", 81},
      {9, kEmpty, 81},
      {10, "never", 82},
      {10, "5", 82},
      {8, "anything", 0},
      {11, "", 0},
      // Values the rows and the cash cells would not agree on, or could not hold.
      {6, "-200", 115},
      {6, "=TRUE", 78},
      {7, "=FALSE", 80},
      {9, "=TRUE", 81},
      {2, "12/31/1899", 71},
      {2, "12/30/1899 10:00", 71},
      {2, "1/1/1900", 0},
      {6, "1e308", 78, true},
      {6, "-1e16", 78, true},
      {7, "1e308", 80, true},
      {9, "1e308", 81, true},
      {6, "1e15", 0},
      // Sign slips and error values: no imported kind has a price or strike below 0.
      {7, "-6760", 118},
      {9, "-50", 119},
      {9, "0", 0},
      {0, "=1/0", 117},
      {1, "=NA()", 117},
      {5, "=1/0", 117},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("column ") + char('A' + c.column) + " typed " + c.typed);
    std::vector<ExchangeRow> rows(8, StockRow());
    rows[5][c.column] = c.typed;  // sheet row 7
    ExchangeSheet(rows);
    EXPECT_TRUE(pf_->VerifyImportSheet(exchange_->Name(), app_->ActiveSheet()->Name()));
    const std::size_t before = Boxes().size();
    if (c.message) script_.Answer(pu::vbOK);
    EXPECT_EQ(pf_->VerifyImportSheetData(exchange_->Name(), app_->ActiveSheet()->Name()), c.message == 0);
    if (c.message) {
      ASSERT_EQ(Boxes().size(), before + 1);
      EXPECT_EQ(Boxes().back().prompt, Message(c.message, "7") + (c.too_large ? " " + Param("E114") : ""));
    } else {
      EXPECT_EQ(Boxes().size(), before);
    }
    exchange_->Close(false);
  }
  // Through the command: the first faulty row, and in it the first faulty column, is the one
  // named; nothing is booked.
  std::vector<ExchangeRow> rows(8, StockRow());
  rows[3][7] = "";   // row 5: H empty
  rows[3][0] = "";   // and A too
  rows[5][6] = "x";  // row 7: G
  const std::string before = Booked();
  ExchangeSheet(rows);
  Import();
  EXPECT_EQ(Boxes().back().prompt, Message(68, "5"));
  EXPECT_EQ(Booked(), before);
}

// The shipped add-in's template row is what every exchange sheet's title row is checked against:
// a title edited there would refuse every sheet, the project's own samples too.
TEST_F(ImportTest, TheShippedTemplateHoldsTheTwelveTitles) {
  const pa::Ref<ph::Range> row = addin_->FindSheet("Portfolio")->Range(Variant("A19:L19"));
  for (std::size_t c = 0; c < exchange::kTitleTexts.size(); ++c)
    EXPECT_EQ(pa::CStr(row->Cells(1, static_cast<std::int32_t>(c + 1))->Value()), exchange::kTitleTexts[c])
        << "column " << c + 1;
}

TEST_F(ImportTest, TheTitleRowAndAnEmptySheet) {
  ph::Worksheet& sheet = ExchangeSheet({StockRow()});
  sheet.Range(Variant("B1"))->SetValue(Variant("Ticker"));
  sheet.Range(Variant("G1"))->SetValue(Variant("Units"));
  const std::string before = Booked();
  Import();
  EXPECT_EQ(Boxes().back().prompt, Message(65, "Units"));
  exchange_->Close(false);
  ExchangeSheet({});
  Import();
  EXPECT_EQ(Boxes().back().prompt, Message(66));
  EXPECT_EQ(Booked(), before);
}

TEST_F(ImportTest, AStockRowAndAnOptionRowAreBookedAsCurrentHoldings) {
  ExchangeRow dividend = StockRow();
  dividend[3] = "2/1/2024";  // a holding date, kept for the stock
  ExchangeRow plain = StockRow();
  plain[2] = "1/5/2024";  // no time: booked at midnight
  plain[4] = "Held Long";
  ExchangeSheet({dividend, OptionRow(), plain});
  Import();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(84, book_->Name(), "P1"));
  // Tech: ABC with two holdings, XYZ with one (the call's symbol row carries its underlying and
  // expiration, its holding the strike).
  EXPECT_EQ(Rows(5),
            "Tech,          ,,,|Tech,ABC,1,,|Tech,ABC,45293.4375,45323,Held Long|"
            "Tech,ABC,45296,,Held Long|Tech,XYZ,1,45366,|Tech,XYZ,45294,,Held Short|,,,,|Total,,,,");
  EXPECT_EQ(T("F9"), "Stocks(Securities)");
  EXPECT_EQ(T("G10"), "XYZ.U");
  EXPECT_EQ(T("G11"), "25");
  EXPECT_EQ(T("H11"), "-2");
  EXPECT_EQ(T("I11"), "1.5");
  EXPECT_EQ(T("J8"), "0");
  EXPECT_EQ(T("J11"), "0");
  EXPECT_EQ(T("Q11"), "CBOE");
  // The journal writes the holding words; the cash cell of holdings: 100 × 12.5 twice, less
  // 2 × 1.5 × 100 for the short call.
  EXPECT_EQ(Journal(),
            "Tech,ABC,45293.4375,Long Holding,Stocks(Securities),100,12.5,1250,0|"
            "Tech,ABC,45296,Long Holding,Stocks(Securities),100,12.5,1250,0|"
            "Tech,XYZ,45294,Short Holding,Call,2,1.5,300,0");
  EXPECT_EQ(N("G3"), 2500 - 300);
  EXPECT_EQ(pf_->PrimaryPut(), kDealCurrentHolding);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_EQ(TheDeleteDialog().Owner(), nullptr);
  EXPECT_FALSE(TheDeleteDialog().IsLoaded());
}

TEST_F(ImportTest, TextsOfTheSheetStayTextsAndTheSourceStaysAsItWas) {
  ExchangeRow row = StockRow();
  row[0] = "'=1+1";
  row[1] = "'=HYPERLINK(\"http://x\",\"y\")";
  row[11] = "'=2+2";
  ExchangeSheet({row});
  const std::string source = ph::DescribeWorkbook(*exchange_);
  Import();
  EXPECT_EQ(T("A6"), "=1+1");
  EXPECT_EQ(T("B7"), "=HYPERLINK(\"HTTP://X\",\"Y\")");  // symbols are kept in capitals
  EXPECT_EQ(T("Q8"), "=2+2");
  for (const char* cell : {"A6", "B7", "B8", "Q8"})
    EXPECT_EQ(pa::CStr(Sheet("P1").Range(Variant(cell))->HasFormula()), "False") << cell;
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "B3")), "=HYPERLINK(\"HTTP://X\",\"Y\")");
  EXPECT_EQ(pa::CStr(Sheet("P1_Transactions").Range(Variant("B3"))->HasFormula()), "False");
  EXPECT_EQ(ph::DescribeWorkbook(*exchange_), source);
}

TEST_F(ImportTest, CancelFrameCloseAndNoPortfolioChangeNothing) {
  ExchangeSheet({StockRow()});
  const std::string before = Booked();
  app_->ScreenUpdating = true;
  script_.Press("cmdCancel");
  pf_->ImportPortfolio();
  script_.CloseByFrame();
  pf_->ImportPortfolio();
  EXPECT_EQ(Booked(), before);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_EQ(TheDeleteDialog().Owner(), nullptr);
  EXPECT_FALSE(TheDeleteDialog().IsLoaded());

  // With no portfolio open the list is empty and Import answers message 10.
  book_->Close(false);
  book_ = nullptr;
  script_.Press("cmdDelete").Answer(pu::vbOK).Press("cmdCancel");
  pf_->ImportPortfolio();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(10));
  pu::Shown picker;
  for (const pu::Shown& shown : script_.History())
    if (shown.kind == pu::Shown::Kind::Form) picker = shown;
  EXPECT_EQ(picker.form, "frmDel");
  EXPECT_EQ(picker.caption, "Import Portfolio");
  EXPECT_EQ(picker.Text("cmdDelete"), "Import");
  EXPECT_EQ(picker.Text("lblMessage"), Param("E64"));
}

TEST_F(ImportTest, AnAbortMidReplayKeepsTheRowsBeforeAndPutsTheScreenBack) {
  // The third row's quantity passes the checks and then, when the rows are booked, is no
  // number any more: its booking fails and the user aborts at the error.
  app_->RegisterFunction("Shifting", [this](std::vector<Variant>&) {
    return pf_->PrimaryPut() == kDealCurrentHolding ? Variant("many") : Variant(100.0);
  });
  pf_->PrimaryPut(kDealOpen);
  ExchangeRow second = StockRow();
  second[2] = "1/3/2024";
  ExchangeRow third = StockRow();
  third[6] = "=Shifting()";
  ExchangeSheet({StockRow(), second, third, StockRow()});
  app_->ScreenUpdating = true;
  script_.Choose("cmbPortfolio", book_->Name() + " - P1").Press("cmdDelete").Answer(pu::vbAbort);
  pf_->ImportPortfolio();
  ASSERT_EQ(Boxes().size(), 1u);  // the error; no message 84
  EXPECT_NE(Boxes()[0].prompt, Message(84, book_->Name(), "P1"));
  EXPECT_EQ(Rows(3), "Tech,          ,|Tech,ABC,1|Tech,ABC,45293.4375|Tech,ABC,45294|,,|Total,,");
  EXPECT_EQ(N("G3"), 2500);
  EXPECT_EQ(Journal(),
            "Tech,ABC,45293.4375,Long Holding,Stocks(Securities),100,12.5,1250,0|"
            "Tech,ABC,45294,Long Holding,Stocks(Securities),100,12.5,1250,0");
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_EQ(TheDeleteDialog().Owner(), nullptr);
  EXPECT_FALSE(TheDeleteDialog().IsLoaded());
}

TEST_F(ImportTest, IntoAPortfolioOfAnotherWorkbookWithoutAutoFit) {
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "False");
  const double width = pa::CDbl(Sheet("P1").Range(Variant("B1"))->ColumnWidth());
  ExchangeRow row = StockRow();
  row[1] = "AVeryLongSymbolIndeedThatWouldWidenItsColumn";
  ExchangeSheet({row});
  Import();
  EXPECT_EQ(Boxes().back().prompt, Message(84, book_->Name(), "P1"));
  EXPECT_EQ(T("B7"), "AVERYLONGSYMBOLINDEEDTHATWOULDWIDENITSCOLUMN");
  EXPECT_EQ(pa::CDbl(Sheet("P1").Range(Variant("B1"))->ColumnWidth()), width);
  EXPECT_EQ(pa::CStr(exchange_->Worksheets()->Item(Variant(1))->Range(Variant("A3"))->Value()), "");
}

}  // namespace
}  // namespace hdvo::testing
