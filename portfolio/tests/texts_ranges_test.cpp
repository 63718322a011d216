// The add-in workbook's texts and messages, the body ranges of a portfolio sheet and the list
// of a range's values.
#include <gtest/gtest.h>

#include "platform/automation/safearray.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

// Changes to the sheet Parameters stay in this test's copy of the add-in, since SetUp opens it
// anew from its text.
class TextsTest : public PortfolioTest {
 protected:
  void SetParam(const char* cell, const Variant& value) {
    addin_->FindSheet("Parameters")->Range(Variant(cell))->SetValue(value);
  }
};

// TWP gives a cell's value as text, so the number 2.5 reads "2.5" and an empty cell "".
TEST_F(TextsTest, CellsAndMarkers) {
  SetParam("Z1", Variant(2.5));
  EXPECT_EQ(pf_->TWP("Z1"), "2.5");
  EXPECT_EQ(pf_->TWP("Z2"), "");
  // The markers are replaced in turn and by exact case. Both first markers become
  // "AdditionalInformation2", which the second step turns into "two"; the lower-case marker stays,
  // and the third, not given, leaves nothing before the full stop. The leading apostrophe is the
  // host's text prefix and not part of the value.
  SetParam("E7", Variant("'AdditionalInformation1 and AdditionalInformation1, additionalinformation2 "
                         "AdditionalInformation3."));
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(pf_->myBreak(7, "AdditionalInformation2", "two"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, "two and two, additionalinformation2 .");
  EXPECT_EQ(Boxes()[0].caption, "Holdivo");
  EXPECT_EQ(Boxes()[0].buttons, 48);
}

TEST_F(TextsTest, QuestionsAnswerSixSevenOrEmpty) {
  script_.Answer(pu::vbYes);
  EXPECT_EQ(pa::CLng(pf_->myBreakYesNo(85, "B", "P")), 6);
  script_.Answer(pu::vbNo);
  EXPECT_EQ(pa::CLng(pf_->myBreakYesNo(85)), 7);
  EXPECT_EQ(Boxes()[0].buttons, 276);
  // With the sheet renamed the message text cannot be read. The error handler's own box takes the
  // abort, and the result is Empty, neither 6 nor 7.
  addin_->FindSheet("Parameters")->SetName("Elsewhere");
  script_.Answer(pu::vbAbort);
  EXPECT_TRUE(pf_->myBreakYesNo(85).IsEmpty());
}

// No portfolio is created here: an ordinary sheet with the two defined names is enough for the
// range functions.
class RangesTest : public PortfolioTest {
 protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    ph::FillSheet(Sheet("Sheet1"), "A6 = a\nB6 = b\nA7 = c\nA8 = d");
    // The functions find the body by the sheet's name followed by "LineTitle" and "Total". With
    // the title in row 5 and the total in row 9, the body is rows 6 to 8.
    book_->Names()->Add(Variant("Sheet1LineTitle"), Variant("=Sheet1!$A$5:$Q$5"));
    book_->Names()->Add(Variant("Sheet1Total"), Variant("=Sheet1!$A$9:$Q$9"));
  }
  std::string Address(const Ref<ph::Range>& range) { return range ? range->Address(false, false) : "(none)"; }
};

TEST_F(RangesTest, BodyRangesFromTheTwoNames) {
  const std::string book = book_->Name();
  EXPECT_EQ(Address(pf_->RangePortfolio(book, "Sheet1")), "A6:Q8");
  EXPECT_EQ(Address(pf_->RangePortfolioTotal(book, "Sheet1")), "A6:Q9");
  EXPECT_EQ(Address(pf_->RangePortfolioGroup(book, "Sheet1")), "A6:A8");
  // The last two arguments are the first and last column, and 0 counts as column A: 0 and 3 give A
  // to C.
  EXPECT_EQ(Address(pf_->RangePortfolioGroup(book, "Sheet1", 1, 17)), "A6:Q8");
  EXPECT_EQ(Address(pf_->RangePortfolioGroup(book, "Sheet1", 0, 3)), "A6:C8");
  EXPECT_EQ(Address(pf_->RangePortfolioGroup(book, "Sheet1", 2, 0)), "A6:B8");  // corners ordered
  // An empty body: the corners cross, and the host orders them.
  book_->Names()->Add(Variant("Sheet1Total"), Variant("=Sheet1!$A$6:$Q$6"));
  // Between a title in row 5 and a total in row 6 the body would run from row 6 to row 5. Put in
  // order, these are the title and total rows themselves, so callers must not take the range for
  // position rows.
  EXPECT_EQ(Address(pf_->RangePortfolio(book, "Sheet1")), "A5:Q6");
  EXPECT_EQ(Address(pf_->RangePortfolioGroup(book, "Sheet1")), "A5:A6");
  // A missing name goes to the trap; abort gives no range.
  script_.Answer(pu::vbAbort);
  EXPECT_EQ(Address(pf_->RangePortfolio(book, "Sheet2")), "(none)");
}

TEST_F(RangesTest, ValuesAsAOneBasedList) {
  // A single cell also gives an array, of one element, so callers need no separate case for it.
  const Variant one = pf_->GetArrayMas(*Sheet("Sheet1").Range(Variant("A6")));
  ASSERT_TRUE(one.IsArray());
  EXPECT_EQ(one.Array().LBound(), 1);
  EXPECT_EQ(one.Array().UBound(), 1);
  // The block is read row by row: A6, B6, A7, B7 give "a", "b", "c" and Empty.
  const Variant block = pf_->GetArrayMas(*Sheet("Sheet1").Range(Variant("A6:B7")));
  ASSERT_EQ(block.Array().UBound(), 4);
  EXPECT_EQ(pa::CStr(block.Array().Get(2)), "b");
  EXPECT_EQ(pa::CStr(block.Array().Get(3)), "c");
  EXPECT_TRUE(block.Array().Get(4).IsEmpty());
}

TEST_F(RangesTest, ModuleProcedures) {
  frmDel& dialog = TheDeleteDialog();
  // The selection is matched without regard to case, and a value not in the list selects the first
  // entry. Each call replaces the former list.
  Add_Combobox(dialog.cmbPortfolio,
               Variant(pa::SafeArray::FromValues({Variant("Long"), Variant("Short")}, 1)), Variant("short"));
  EXPECT_EQ(dialog.cmbPortfolio.Text(), "Short");
  Add_Combobox(dialog.cmbPortfolio,
               Variant(pa::SafeArray::FromValues({Variant("Long"), Variant("Short")}, 1)), Variant("Cash"));
  EXPECT_EQ(dialog.cmbPortfolio.Text(), "Long");
  Add_Combobox(dialog.cmbPortfolio, Variant("Only"));
  EXPECT_EQ(dialog.cmbPortfolio.ListCount(), 1);
  Add_Combobox(dialog.cmbPortfolio, Variant(""));
  EXPECT_EQ(dialog.cmbPortfolio.ListCount(), 0);
  EXPECT_EQ(ToNumberStr("1.50"), "1.5");
  EXPECT_EQ(ToNumberStr("abc"), "");
  EXPECT_EQ(ToNumberStr(""), "");
  EXPECT_TRUE(DopuskNameList("Alpha_1"));
  // Each of these names holds one refused character: space, point, hyphen, apostrophe, equals sign
  // or plus sign.
  for (const char* bad : {"A B", "A.B", "A-B", "A'B", "A=B", "A+B"}) EXPECT_FALSE(DopuskNameList(bad)) << bad;
}

}  // namespace
}  // namespace hdvo::testing
