// Deleting portfolios: the picker over all open workbooks, the confirmation, and what goes.
#include <gtest/gtest.h>

#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

// Each test queues the dialog's key presses and message box answers in script_ first and then
// calls DeletePortfolio, which uses them up while it runs. The checks then read back the sheets,
// document properties, defined names and the summary sheet "Total".
class DeletionTest : public PortfolioTest {
 protected:
  void ThreePortfolios() {
    Create("P1");
    Create("P2");
    Create("P3");
  }
  // The picker lists entries as "workbook - portfolio", so the book's name is put in front of the
  // entry. The answer goes to the confirmation that follows cmdDelete; pass vbNo to refuse it.
  void Delete(const std::string& entry, int answer = pu::vbYes) {
    script_.Choose("cmbPortfolio", book_->Name() + " - " + entry).Press("cmdDelete").Answer(answer);
    pf_->DeletePortfolio();
  }
};

TEST_F(DeletionTest, TheMiddleOfThreeGoesAndTheSummaryKeepsAdding) {
  ThreePortfolios();
  // Counted before the deletion, because the check below is on the difference: 19 names go with
  // one portfolio.
  const std::int32_t names = book_->Names()->Count();
  Delete("P2");
  EXPECT_EQ(SheetOrder(*book_),
            (std::vector<std::string>{"P3", "P3_Transactions", "P1", "P1_Transactions", "Total"}));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "2");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "NamePortfolio_P2"), "");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "GroupName_P2"), "");
  EXPECT_EQ(book_->Names()->Count(), names - 19);
  EXPECT_EQ(RefersTo("P2IM"), "(none)");
  // Each portfolio takes three rows of "Total" from row 3, so with two left P1 is at row 3, P3
  // moves up to row 6 and the total row is 9. The sums stop two rows above the total, at row 7.
  EXPECT_EQ(pa::CStr(Cell("Total", "A3")), "P1");
  EXPECT_EQ(pa::CStr(Cell("Total", "A6")), "P3");
  EXPECT_EQ(RefersTo("TotalTotal"), "=Total!$A$9:$M$9");
  EXPECT_EQ(Formula("Total", "D9"), "=Holdivo.xla!SumTotalTotal($A$3:$A$7,$D$3:$D$7)");
  // Recalculated so that D9 is read as the result of the rewritten formula over the two portfolios
  // left.
  app_->Calculate();
  EXPECT_EQ(pa::CDbl(Cell("Total", "D9")), 20000);
  // The question named the workbook and the portfolio.
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().prompt, Message(85, book_->Name(), "P2"));
  EXPECT_EQ(app_->ActiveSheet()->Name(), "Total");
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(app_->DisplayAlerts);
}

TEST_F(DeletionTest, TheLastLeavesZerosAndCountsZero) {
  Create("P1");
  Delete("P1");
  EXPECT_EQ(SheetOrder(*book_), (std::vector<std::string>{"Total"}));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "0");
  // With no portfolio blocks left, the total row moves up to row 3, where the first block would
  // start.
  EXPECT_EQ(RefersTo("TotalTotal"), "=Total!$A$3:$M$3");
  for (const char* cell : {"D3", "H3", "L3"}) EXPECT_EQ(pa::CDbl(Cell("Total", cell)), 0) << cell;
  // The gain % of the template's summary row: no gain over nothing reads 0.
  EXPECT_EQ(Formula("Total", "M3"), "=IF(K3-L3=0,0,L3/(K3-L3))");
  EXPECT_EQ(pa::CDbl(Cell("Total", "M3")), 0);
  // The next one counts as the first again.
  Create("P9", "7", "EUR");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
  EXPECT_EQ(pa::CStr(Cell("Total", "B6")), "EUR");
  // One block puts the total at row 6 and ends the sums at row 4, the same layout as for a
  // workbook's first portfolio.
  EXPECT_EQ(Formula("Total", "D6"), "=Holdivo.xla!SumTotalTotal($A$3:$A$4,$D$3:$D$4)");
}

TEST_F(DeletionTest, CancelFrameCloseNoAndAnAbortedQuestionChangeNothing) {
  Create("P1");
  const std::vector<std::string> sheets = SheetOrder(*book_);
  const std::size_t properties = Properties();
  const std::int32_t names = book_->Names()->Count();
  // Compares with the state captured above; `how` names the way out that failed. The dialog must
  // also have let go of its owner.
  auto unchanged = [&](const char* how) {
    EXPECT_EQ(SheetOrder(*book_), sheets) << how;
    EXPECT_EQ(Properties(), properties) << how;
    EXPECT_EQ(book_->Names()->Count(), names) << how;
    EXPECT_TRUE(app_->DisplayAlerts) << how;
    EXPECT_TRUE(app_->ScreenUpdating) << how;
    EXPECT_EQ(TheDeleteDialog().Owner(), nullptr) << how;
  };
  script_.Press("cmdCancel");
  pf_->DeletePortfolio();
  unchanged("cancel");
  script_.CloseByFrame();
  pf_->DeletePortfolio();
  unchanged("frame");
  Delete("P1", pu::vbNo);
  unchanged("no");
  // The question's text cannot be read (no sheet "Parameters" any more once Delete is pressed):
  // abort at the trap answers Empty, which deletes nothing.
  script_.Choose("cmbPortfolio", book_->Name() + " - P1")
      .Do("lose the texts", [&](pu::Form&) { addin_->FindSheet("Parameters")->SetName("Elsewhere"); })
      .Press("cmdDelete")
      .Answer(pu::vbAbort);
  pf_->DeletePortfolio();
  // Undoes the rename made inside the script, so that the add-in's texts can be found again.
  addin_->FindSheet("Elsewhere")->SetName("Parameters");
  unchanged("abort");
}

TEST_F(DeletionTest, NoPortfolioShowsMessage28AndNoDialog) {
  script_.Answer(pu::vbOK);
  pf_->DeletePortfolio();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(28));
  // The history holds forms as well as boxes, so a single entry proves that the picker never
  // appeared.
  EXPECT_EQ(script_.History().size(), 1u);
}

TEST_F(DeletionTest, ThePickerRefusesAnEmptyChoiceAndATextNoEntry) {
  Create("P1");
  // One call handles all three steps: after each refusal the picker stays open for the next
  // attempt, until Cancel ends it. Empty text gives message 10, unmatched text message 24.
  script_.SetText("cmbPortfolio", "").Press("cmdDelete").Answer(pu::vbOK);
  script_.SetText("cmbPortfolio", "nothing like it").Press("cmdDelete").Answer(pu::vbOK);
  script_.Press("cmdCancel");
  pf_->DeletePortfolio();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].prompt, Message(10));
  EXPECT_EQ(boxes[1].prompt, Message(24));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
}

}  // namespace
}  // namespace hdvo::testing
