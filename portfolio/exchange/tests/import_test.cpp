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

// Holdings of two groups, Tech (ABC 100 at 10, rows 6 to 8) and Zeta (QQQ 10 at 5, rows 9 to
// 11), each tranche with a commission of 10, and two totals typed over by hand: the quantity of
// QQQ's symbol row and the cost of Zeta's group row.
class ImportTotalsTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    DealSpec abc;
    abc.price = Variant(10.0);
    Deal(abc);
    DealSpec qqq;
    qqq.group = "Zeta";
    qqq.symbol = "QQQ";
    qqq.number = Variant(10.0);
    qqq.price = Variant(5.0);
    Deal(qqq);
    ASSERT_EQ(Rows(), "Tech,          |Tech,ABC|Tech,ABC|Zeta,          |Zeta,QQQ|Zeta,QQQ|,|Total,");
    Sheet("P1").Range(Variant("H10"))->SetValue(Variant(999.0));
    Sheet("P1").Range(Variant("K9"))->SetValue(Variant(7.0));
  }
  static ExchangeRow Holding(const char* group, const char* symbol, const char* when, const char* quantity,
                             const char* price) {
    ExchangeRow row = StockRow();
    row[0] = group;
    row[1] = symbol;
    row[2] = when;
    row[6] = quantity;
    row[7] = price;
    return row;
  }
  // What the recount writes, H to M of the body and the totals row.
  std::string Totals(std::int32_t last_row) {
    std::string out;
    for (std::int32_t row = 6; row <= last_row; ++row)
      for (const char* column : {"H", "I", "J", "K", "L", "M"}) out += F(column + std::to_string(row)) + ";";
    return out;
  }
  struct Expected {
    const char* cell;
    const char* text;  // the formula, or the value's text
  };
  void ExpectCells(const std::vector<Expected>& cells) {
    for (const Expected& c : cells) EXPECT_EQ(c.text[0] == '=' ? F(c.cell) : T(c.cell), c.text) << c.cell;
  }
};

TEST_F(ImportTotalsTest, EachBookingLeavesTheTotalsAsAWholeRecount) {
  // Two more ABC tranches, then a new group Vega between Tech and Zeta: Tech's group formulas,
  // last written before Vega came, must end at Vega's group row, not run on over its rows.
  ExchangeSheet({Holding("Tech", "ABC", "1/2/2024 10:30:00", "100", "12.5"),
                 Holding("Tech", "ABC", "1/3/2024", "10", "2"),
                 Holding("Vega", "DEF", "1/4/2024", "20", "3")});
  Import();
  EXPECT_EQ(Boxes().back().prompt, Message(84, book_->Name(), "P1"));
  ASSERT_EQ(Rows(),
            "Tech,          |Tech,ABC|Tech,ABC|Tech,ABC|Tech,ABC|Vega,          |Vega,DEF|Vega,DEF|"
            "Zeta,          |Zeta,QQQ|Zeta,QQQ|,|Total,");
  // Worked by hand. ABC: 100 + 100 + 10 held at (1000 + 1250 + 20) / 210 = 10.80952 (10.8095),
  // costs 1010 + 1250 + 20, commission 10. The hand-typed 999 and 7 are recounted: QQQ holds
  // 10, Zeta costs 60. The totals: 240 held, 10 of commission, costs 2280 + 60 + 60, the price
  // (210 x 10.8095 + 20 x 3 + 10 x 5) / 240.
  ExpectCells({{"H7", "210"},
               {"I7", "10.8095"},
               {"J7", "=SUM(J8:J10)"},
               {"K7", "=SUM(K8:K10)"},
               {"M7", "=SUM(M8:M10)"},
               {"H6", "210"},
               {"I6", "10.8095"},
               {"J6", "10"},
               {"K6", "2280"},
               {"L6", "=Holdivo.xla!CurrentPrice(B6:B11,C6:C11,H6:H11,L6:L11)"},
               {"M6", "=Holdivo.xla!CurrentValue(B6:B11,C6:C11,M6:M11)"},
               {"H12", "20"},
               {"K12", "=SUM(K13:K13)"},
               {"H11", "20"},
               {"I11", "3"},
               {"K11", "60"},
               {"L11", "=Holdivo.xla!CurrentPrice(B11:B14,C11:C14,H11:H14,L11:L14)"},
               {"H15", "10"},
               {"K15", "=SUM(K16:K16)"},
               {"K14", "60"},
               {"M14", "=Holdivo.xla!CurrentValue(B14:B17,C14:C17,M14:M17)"},
               {"H18", "240"},
               {"J18", "20"},
               {"K18", "2400"},
               {"M18", "=Holdivo.xla!TotalCurrentValue($A$6:$A$18,$B$6:$B$18,$M$6:$M$18)"}});
  EXPECT_NEAR(N("I18"), 2379.995 / 240, 1e-12);
  // A whole recount now finds nothing to change.
  const std::string booked = Totals(18);
  pf_->CountAll(book_->Name(), "P1");
  EXPECT_EQ(Totals(18), booked);
}

TEST_F(ImportTotalsTest, BookingsAboveBetweenAndBelowTheBlocksRecountAsAWholeRecount) {
  // A new symbol inside the last group, the block below it, the first block and a new group on
  // top: each booking's recount starts above rows of other blocks and groups.
  ExchangeSheet({Holding("Zeta", "AAA", "1/2/2024", "4", "5"), Holding("Zeta", "QQQ", "1/3/2024", "2", "10"),
                 Holding("Tech", "ABC", "1/4/2024", "10", "1"),
                 Holding("Alpha", "XYZ", "1/5/2024", "1", "100")});
  Import();
  ASSERT_EQ(Rows(),
            "Alpha,          |Alpha,XYZ|Alpha,XYZ|Tech,          |Tech,ABC|Tech,ABC|Tech,ABC|"
            "Zeta,          |Zeta,AAA|Zeta,AAA|Zeta,QQQ|Zeta,QQQ|Zeta,QQQ|,|Total,");
  // Worked by hand. QQQ: 10 + 2 held at (50 + 20) / 12 = 5.8333; Zeta: 4 + 12 held, costs
  // 20 + 60 + 20; ABC: 110 held at 1010 / 110 = 9.1818, Tech costs 1010 + 10; the totals 1 + 110
  // + 16 held, costs 100 + 1020 + 100.
  ExpectCells({{"H16", "12"},
               {"I16", "5.8333"},
               {"K16", "=SUM(K17:K18)"},
               {"H13", "16"},
               {"K13", "100"},
               {"L13", "=Holdivo.xla!CurrentPrice(B13:B19,C13:C19,H13:H19,L13:L19)"},
               {"H10", "110"},
               {"I10", "9.1818"},
               {"K9", "1020"},
               {"L9", "=Holdivo.xla!CurrentPrice(B9:B13,C9:C13,H9:H13,L9:L13)"},
               {"H7", "1"},
               {"K6", "100"},
               {"H20", "127"},
               {"K20", "1220"}});
  const std::string booked = Totals(20);
  pf_->CountAll(book_->Name(), "P1");
  EXPECT_EQ(Totals(20), booked);
}

TEST_F(ImportTotalsTest, AnImportFailingAtARowLeavesTheTotalsOfTheRowsBefore) {
  // The third row's quantity is no number once the rows are booked: the user aborts at the error
  // and the fourth row is not booked.
  app_->RegisterFunction("Shifting", [this](std::vector<Variant>&) {
    return pf_->PrimaryPut() == kDealCurrentHolding ? Variant("many") : Variant(100.0);
  });
  pf_->PrimaryPut(kDealOpen);
  ExchangeSheet({Holding("Tech", "ABC", "1/2/2024 10:30:00", "100", "12.5"),
                 Holding("Vega", "DEF", "1/4/2024", "20", "3"),
                 Holding("Tech", "XYZ", "1/5/2024", "=Shifting()", "4"),
                 Holding("Tech", "ABC", "1/6/2024", "10", "2")});
  script_.Choose("cmbPortfolio", book_->Name() + " - P1").Press("cmdDelete").Answer(pu::vbAbort);
  pf_->ImportPortfolio();
  ASSERT_EQ(Boxes().size(), 1u);  // the error; no message 84
  ASSERT_EQ(Rows(),
            "Tech,          |Tech,ABC|Tech,ABC|Tech,ABC|Vega,          |Vega,DEF|Vega,DEF|"
            "Zeta,          |Zeta,QQQ|Zeta,QQQ|,|Total,");
  // Worked by hand from the two rows booked: ABC 200 at (1000 + 1250) / 200, costs 1010 + 1250;
  // QQQ and Zeta recounted; the totals 230 held, costs 2260 + 60 + 60.
  ExpectCells({{"H7", "200"},
               {"I7", "11.25"},
               {"K7", "=SUM(K8:K9)"},
               {"K6", "2260"},
               {"L6", "=Holdivo.xla!CurrentPrice(B6:B10,C6:C10,H6:H10,L6:L10)"},
               {"H10", "20"},
               {"K10", "60"},
               {"H14", "10"},
               {"K13", "60"},
               {"H17", "230"},
               {"K17", "2380"}});
  const std::string booked = Totals(17);
  pf_->CountAll(book_->Name(), "P1");
  EXPECT_EQ(Totals(17), booked);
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
