// Creating portfolios: the sheets, state, names, Total blocks and summary formulas, and the
// refusals made before anything is written.
#include <gtest/gtest.h>

#include "platform/host/chart.h"
#include "platform/host/formats.h"
#include "platform/host/workbook_files.h"
#include "platform/system/settings.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

class CreationTest : public PortfolioTest {};

TEST_F(CreationTest, TheFirstPortfolioOfANewWorkbook) {
  ASSERT_EQ(book_->SheetList().size(), 3u);
  Create("P1", "10000", "$");
  EXPECT_EQ(SheetOrder(*book_), (std::vector<std::string>{"P1", "P1_Transactions", "Total"}));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "NamePortfolio_P1"), "P1");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "GroupName_P1"), "Common");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "ActiveP1"), Param("J2"));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "PriceSourceP1"), Param("X2"));
  // Properties are stored under their lower-case names.
  EXPECT_EQ(book_->CustomDocumentProperties()->Item(Variant(1))->Name(), "kolportfolio");
  // Row 3's cells.
  EXPECT_EQ(pa::CStr(Cell("P1", "B3")), "$");
  EXPECT_EQ(pa::CDbl(Cell("P1", "C3")), 10);
  EXPECT_EQ(pa::CDbl(Cell("P1", "D3")), 10000);
  EXPECT_EQ(pa::CDbl(Cell("P1", "F3")), 10000);
  EXPECT_EQ(Formula("P1", "L3"), "=P1Total_CurrentValue");
  EXPECT_EQ(pa::CStr(Cell("P1", "A7")), "Total");
  // The names: eighteen on the sheet, the journal's and the Total sheet's two.
  EXPECT_EQ(book_->Names()->Count(), 21);
  EXPECT_EQ(RefersTo("P1LineTitle"), "='P1'!$A$5:$Q$5");
  EXPECT_EQ(RefersTo("P1Total"), "='P1'!$A$7:$Q$7");
  EXPECT_EQ(RefersTo("P1PG"), "='P1'!$O$3");
  EXPECT_EQ(RefersTo("P1_Transactions"), "=P1_Transactions!$A$1:$I$1");
  EXPECT_EQ(RefersTo("LineTitleTotal"), "=Total!$A$1:$M$2");
  EXPECT_EQ(RefersTo("TotalTotal"), "=Total!$A$6:$M$6");
  // The Total block at rows 3 to 5, the summary row at 6 with the currency.
  EXPECT_EQ(pa::CStr(Cell("Total", "A3")), "P1");
  EXPECT_EQ(pa::CStr(Cell("Total", "B3")), "$");
  EXPECT_EQ(pa::CStr(Cell("Total", "B4")), "$");
  EXPECT_EQ(pa::CDbl(Cell("Total", "C3")), 1);
  EXPECT_EQ(Formula("Total", "D3"), "=P1IM");
  EXPECT_EQ(Formula("Total", "M3"), "=P1PG");
  EXPECT_EQ(pa::CStr(Cell("Total", "B6")), "$");
  EXPECT_EQ(Formula("Total", "D6"), "=Holdivo.xla!SumTotalTotal($A$3:$A$4,$D$3:$D$4)");
  EXPECT_EQ(Formula("Total", "L6"), "=Holdivo.xla!SumTotalTotal($A$3:$A$4,$L$3:$L$4)");
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
  // Colours and formats: title rows, the value cells' number format.
  EXPECT_EQ(pa::CLng(Sheet("P1").Range(Variant("A5"))->Interior()->Color()), 12632256);
  EXPECT_EQ(pa::CLng(Sheet("P1").Range(Variant("A7"))->Font()->Color()), 255);
  EXPECT_EQ(pa::CStr(Sheet("P1").Range(Variant("F3"))->NumberFormat()), "0.00");
  EXPECT_EQ(pa::CStr(Sheet("P1").Range(Variant("O3"))->NumberFormat()), "0.00%");
  EXPECT_EQ(pa::CDbl(Sheet("P1").Range(Variant("B1"))->ColumnWidth()), 12);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(app_->DisplayAlerts);
}

TEST_F(CreationTest, ASecondPortfolioComesFirstAndCountsTwo) {
  Create("P1");
  Create("P2", "500", "EUR", "2", "3");
  EXPECT_EQ(SheetOrder(*book_),
            (std::vector<std::string>{"P2", "P2_Transactions", "P1", "P1_Transactions", "Total"}));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "2");
  EXPECT_EQ(book_->Names()->Count(), 40);  // 21 and 19
  EXPECT_EQ(RefersTo("TotalTotal"), "=Total!$A$9:$M$9");
  EXPECT_EQ(pa::CStr(Cell("Total", "A6")), "P2");
  EXPECT_EQ(pa::CStr(Cell("Total", "B6")), "EUR");
  EXPECT_EQ(pa::CStr(Cell("Total", "B7")), "$");
  EXPECT_EQ(pa::CDbl(Cell("Total", "C6")), 2);
  EXPECT_EQ(pa::CDbl(Cell("Total", "C7")), 3);
  EXPECT_EQ(pa::CStr(Cell("Total", "B9")), "$");  // the Total currency stays the first one's
  EXPECT_EQ(Formula("Total", "D9"), "=Holdivo.xla!SumTotalTotal($A$3:$A$7,$D$3:$D$7)");
  // The summary adds the blocks' mirrors of the cash cells in dollars: 10000 + 500 EUR x 3 / 2.
  app_->Calculate();
  EXPECT_EQ(pa::CDbl(Cell("Total", "D9")), 10750);
}

TEST_F(CreationTest, CancelAndTheFrameCloseCreateNothing) {
  for (bool frame : {false, true}) {
    script_.SetText("txtPortfolioName", "P1");
    if (frame)
      script_.CloseByFrame();
    else
      script_.Press("cmdCancel");
    pf_->ShowCreatePortfolio();
    EXPECT_EQ(SheetOrder(*book_), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(Properties(), 0u);
    EXPECT_EQ(book_->Names()->Count(), 0);
    EXPECT_EQ(TheCreateDialog().Owner(), nullptr);
  }
}

TEST_F(CreationTest, ARenamedPortfolioSheetIsToldOnceAndTheNewPortfolioIsWhole) {
  Create("P1");
  Sheet("P1").SetName("Mine");
  script_.SetText("txtPortfolioName", "P2").SetText("txtOpenBalance", "500").SetText("txtCurrency", "EUR");
  script_.SetText("txtCurrency1", "2").SetText("txtCurrency2", "3").Press("cmdCreate").Answer(pu::vbOK);
  pf_->ShowCreatePortfolio();
  EXPECT_EQ(script_.Pending(), 0u);
  // One message naming the portfolio whose sheet is gone, no error report.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(113, "P1"));
  EXPECT_NE(Boxes()[0].prompt.find("renamed or deleted"), std::string::npos);
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "2");
  EXPECT_EQ(pa::CStr(Cell("Total", "A6")), "P2");
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P2");
  // The new portfolio's sheets are laid out like any other's: panes frozen below the titles.
  for (const char* sheet : {"P2", "P2_Transactions", "Total"}) {
    Sheet(sheet).Select();
    EXPECT_TRUE(app_->ActiveWindow()->FreezePanes()) << sheet;
  }
  EXPECT_EQ(pa::CStr(Cell("Mine", "A7")), "Total");  // the renamed sheet left as it was
}

TEST_F(CreationTest, SheetsOfTheUserStay) {
  // An empty sheet added by the user goes; one with a value, a shape or beyond A1 stays.
  book_->Worksheets()->Add()->SetName("Empty");
  Ref<ph::Worksheet> shape = book_->Worksheets()->Add();
  shape->SetName("Shape");
  shape->Shapes()->AddChart(10, 10, 100, 100);
  ph::FillSheet(Sheet("Sheet2"), "A1 = kept");
  ph::FillSheet(Sheet("Sheet3"), "B2 = kept too");
  Create("P1");
  EXPECT_EQ(SheetOrder(*book_),
            (std::vector<std::string>{"P1", "P1_Transactions", "Total", "Shape", "Sheet2", "Sheet3"}));
}

TEST_F(CreationTest, ASheetHoldingOnlyWhatItsFileCarriedStays) {
  // The sample's sheet Data holds a picture, a comment, a hyperlink and a table; its cells
  // are cleared, so only what the file carried is left on it.
  ph::InstallWorkbookFiles(*app_);
  Ref<ph::Workbook> book =
      app_->Workbooks()->Open(std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/../samples/keepsakes.xlsx");
  ASSERT_TRUE(ph::CarriesFileItems(*book->FindSheet("Data")));
  book->FindSheet("Data")->Cells()->Clear();
  ASSERT_EQ(book->FindSheet("Data")->UsedRange()->Address(false, false), "A1");
  book_ = book;
  Create("P1");
  EXPECT_EQ(SheetOrder(*book), (std::vector<std::string>{"P1", "P1_Transactions", "Total", "Data"}));
  book->Close(Variant(false));
}

TEST_F(CreationTest, AUsersTotalSheetStopsTheFirstCreationBeforeAnything) {
  Ref<ph::Worksheet> total = book_->Worksheets()->Add();
  total->SetName("total");
  ph::FillSheet(*total, "A1 = my figures");
  script_.SetText("txtPortfolioName", "P1").Press("cmdCreate").Answer(pu::vbOK);
  pf_->ShowCreatePortfolio();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(9, "total"));
  EXPECT_EQ(Properties(), 0u);
  EXPECT_EQ(book_->Names()->Count(), 0);
  EXPECT_EQ(SheetOrder(*book_), (std::vector<std::string>{"total", "Sheet1", "Sheet2", "Sheet3"}));
}

TEST_F(CreationTest, ATakenOrRefusedNameWritesNothing) {
  struct Case {
    std::string name;
    int message;
    std::string shown;
  };
  Create("P1");
  const std::size_t properties = Properties();
  const std::int32_t names = book_->Names()->Count();
  const std::vector<std::string> sheets = SheetOrder(*book_);
  for (const Case& c :
       {Case{"p1", 9, "P1"}, Case{"P1_transactions", 9, "P1_TRANSACTIONS"}, Case{"Total", 9, "TOTAL"},
        Case{"A,B", 29, ""}, Case{"ABCDEFGHIJKLMNOPQRS", 29, ""}}) {
    const std::size_t before = Boxes().size();
    pf_->FirstPortfolio("1");
    script_.Answer(pu::vbOK);
    pf_->CreatePortfolio(*book_, c.name, "10", "1", "$", "$", "$", "1", "1");
    ASSERT_EQ(Boxes().size(), before + 1) << c.name;
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.shown)) << c.name;
    EXPECT_EQ(Properties(), properties) << c.name;
    EXPECT_EQ(book_->Names()->Count(), names) << c.name;
    EXPECT_EQ(SheetOrder(*book_), sheets) << c.name;
  }
}

TEST_F(CreationTest, NameChecks) {
  Create("X");
  struct Case {
    const char* name;
    bool usable;
  };
  for (const Case& c :
       {Case{"ABCDEFGHIJKLMNOPQR", true}, Case{"ABCDEFGHIJKLMNOPQRS", false}, Case{"A[1", false},
        Case{"A]1", false}, Case{"A,1", false}, Case{"total", false}, Case{"TOTAL", false}, Case{"XI", false},
        Case{"LineTitle", false}, Case{"Y", true}, Case{"Totals", true}}) {
    EXPECT_EQ(PortfolioNameUsable(*book_, c.name), c.usable) << c.name;
  }
}

}  // namespace
}  // namespace hdvo::testing

namespace hdvo::testing {
namespace {

class CreationFaultsTest : public PortfolioTest {};

TEST_F(CreationFaultsTest, ACurrencyThatLooksLikeAFormulaStaysAText) {
  Create("P1", "10000", "=HYPERLINK(\"http://example.com\")");
  EXPECT_EQ(pa::CStr(Cell("P1", "B3")), "=HYPERLINK(\"http://example.com\")");
  EXPECT_EQ(pa::CStr(Sheet("P1").Range(Variant("B3"))->HasFormula()), "False");
  EXPECT_EQ(pa::CStr(Sheet("Total").Range(Variant("B3"))->HasFormula()), "False");
  EXPECT_EQ(pa::CStr(Sheet("Total").Range(Variant("B6"))->HasFormula()), "False");
}

TEST_F(CreationFaultsTest, AStoredZoomNoWindowTakesGivesTheDefault) {
  // A zoom edited in the settings store never stops the creation: the sheets get the default.
  for (const char* stored : {"5", "abc", "1E+300"}) {
    SCOPED_TRACE(stored);
    book_ = app_->Workbooks()->Add();
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", stored);
    Create("P1", "10000", "$");
    for (const char* sheet : {"P1", "P1_Transactions", "Total"}) EXPECT_EQ(Sheet(sheet).zoom, 80) << sheet;
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(CreationFaultsTest, AnAbortPutsScreenUpdatingAndAlertsBack) {
  // Without the template sheet every copy fails; the first failure is aborted.
  addin_->FindSheet("Portfolio")->SetName("Templates");
  app_->ScreenUpdating = true;
  app_->DisplayAlerts = true;
  // Each procedure that fails reports and is aborted; its caller goes on to its next step.
  script_.SetText("txtPortfolioName", "P1").Press("cmdCreate");
  for (int i = 0; i < 200; ++i) script_.Answer(pu::vbAbort);
  pf_->ShowCreatePortfolio();
  EXPECT_GT(Boxes().size(), 1u);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(app_->DisplayAlerts);
  EXPECT_EQ(TheCreateDialog().Owner(), nullptr);
  EXPECT_FALSE(TheCreateDialog().IsLoaded());
  // Kept: what the aborted creation built stays (no undo).
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
}

TEST_F(CreationFaultsTest, AnAbortedDeletionPutsTheHostSettingsBack) {
  Create("P1");
  Sheet("Total").SetName("Elsewhere");  // step of the Total block fails
  script_.Choose("cmbPortfolio", book_->Name() + " - P1").Press("cmdDelete").Answer(pu::vbYes);
  for (int i = 0; i < 20; ++i) script_.Answer(pu::vbAbort);
  pf_->DeletePortfolio();
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");  // the abort left the rest undone
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(app_->DisplayAlerts);
  EXPECT_EQ(TheDeleteDialog().Owner(), nullptr);
  EXPECT_FALSE(TheDeleteDialog().IsLoaded());
}

}  // namespace
}  // namespace hdvo::testing
