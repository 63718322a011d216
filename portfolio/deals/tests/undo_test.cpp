// Taking tranches back: the opening journal rows found and confirmed, then the journal rows, the
// cash and the tranche rows gone; every refusal and every way out of the window changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "deals/frm_message.h"
#include "platform/host/constants.h"
#include "platform/ui/msgbox.h"
#include "undo_support.h"

namespace hdvo::testing {
namespace {

class UndoTest : public UndoFixture {};

TEST_F(UndoTest, AllTheFirstOrALaterTrancheGoWithTheirJournalRowsAndCash) {
  struct Case {
    const char* name;
    std::vector<double> days;  // the selected ABC tranches, by their day
    bool symbol_row_stays;
    double left;  // ABC's quantity afterwards
  };
  const Case cases[] = {
      {"all", {45000, 45001, 45002}, false, 0},
      {"first", {45000}, true, 50},
      {"a later one", {45001}, true, 40},
      {"the last two", {45001, 45002}, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    BookThree();
    const std::string cash_before = Cash();
    const std::size_t journal_before = JournalRows().size();
    SelectTranches("ABC", c.days);
    script_.Press("cmdOK").Answer(pu::vbOK);
    pf_->DeleteSymbolTransaction();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().prompt, Message(50, "P1", std::to_string(c.days.size())));
    // The journal lost exactly the opening rows of the selected tranches.
    const std::vector<std::string> journal = JournalRows();
    EXPECT_EQ(journal.size(), journal_before - c.days.size());
    for (double day : c.days)
      for (const std::string& row : journal)
        EXPECT_EQ(row.find("ABC|" + DayText(day)), std::string::npos) << row;
    // The cash is back where the remaining deals leave i
    double paid = 5 * 8.0 + 5;  // XYZ: 5 at 8, commission 5
    for (double day : {45000.0, 45001.0, 45002.0})
      if (std::find(c.days.begin(), c.days.end(), day) == c.days.end()) paid += Spent(day);
    EXPECT_NEAR(N("H3") + N("I3"), paid, 1e-9) << cash_before;
    EXPECT_EQ(RowOfSymbol("ABC") > 0, c.symbol_row_stays) << Rows();
    if (c.symbol_row_stays) {
      EXPECT_EQ(N("H" + std::to_string(RowOfSymbol("ABC"))), c.left);
    }
    EXPECT_GT(RowOfSymbol("XYZ"), 0);
    EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
    EXPECT_TRUE(app_->ScreenUpdating);
    EXPECT_FALSE(TheMessageDialog().IsLoaded());
    TearDown();
  }
}

TEST_F(UndoTest, TheWindowListsTheJournalRowsUnderTheJournalsTitles) {
  BookThree();
  SelectTranches("ABC", {45001, 45002});
  std::vector<std::string> shown;
  std::string prompt;
  script_
      .Do("read the window",
          [&](pu::Form& form) {
            auto& window = dynamic_cast<frmMessage&>(form);
            prompt = window.lblMessage.Caption();
            EXPECT_EQ(window.TDBGridMessage.Columns(0).Caption(), "Group");
            EXPECT_EQ(window.TDBGridMessage.Columns(8).Caption(), "Commission");
            EXPECT_EQ(app_->ActiveSheet()->Name(), "P1_Transactions");
            for (int r = 0; r < window.TDBGridMessage.Rows(); ++r)
              shown.push_back(window.TDBGridMessage.Columns(1).CellText(r) + " " +
                              window.TDBGridMessage.Columns(5).CellText(r));
          })
      .Press("cmdCancel");
  pf_->DeleteSymbolTransaction();
  EXPECT_EQ(prompt, Param("E57"));
  EXPECT_EQ(shown, (std::vector<std::string>{"ABC 20", "ABC 30"}));
  EXPECT_EQ(GridArray().UpperBound(2), 8);
}

// Each refusal leaves rows, journal and cash as they were and the portfolio sheet active.
TEST_F(UndoTest, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    int message;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"no cell among the position rows", 46, [this] { Select("A1:C3"); }},
      {"several areas", 46,
       [this] {
         const std::string a = std::to_string(RowOf("ABC", 45000)), b = std::to_string(RowOf("ABC", 45002));
         Select("A" + a + ",A" + b);
       }},
      {"down to the spacer row", 47,
       [this] { Select("A" + std::to_string(SpacerRow() - 1) + ":A" + std::to_string(SpacerRow())); }},
      {"a symbol row", 48, [this] { Select("B" + std::to_string(RowOfSymbol("ABC"))); }},
      {"a group row", 49, [this] { Select("A" + std::to_string(RowOfSymbol("ABC") - 1)); }},
      {"the journal row changed", 49,
       [this] {
         JournalCell(JournalRowOf(45001), 7)->SetValue(Variant(99.0));
         SelectTranches("ABC", {45001});
       }},
      {"a dividend before the opening row", 51,
       [this] {
         AddJournalRow("Tech", "ABC", 44999, Param("N2"), Param("J2"), 20, 0.5);
         SelectTranches("ABC", {45001});
       }},
      {"two equal tranches, one journal row", 49,
       [this] {
         Book(Tranche(45001), "L2");  // a twin of the tranche; one of the two journal rows goes
         JournalCell(JournalRowOf(45001), 1)->EntireRow()->Delete();
         const std::int32_t row = RowOf("ABC", 45001);
         Select("A" + std::to_string(row) + ":A" + std::to_string(row + 1));
       }},
      {"a transfer step's tranche", 49,
       [this] {
         DealSpec moved = Tranche(45010);
         pf_->PrimaryPut(kDealTransfer);
         Book(moved, "N4");  // a transfer journals what it moves with the holding's word
         SelectTranches("ABC", {45010});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    BookThree();
    c.prepare();
    const std::string rows = Rows(11), journal = JournalText(), cash = Cash();
    const std::size_t boxes = Boxes().size();
    script_.Answer(pu::vbOK);
    pf_->DeleteSymbolTransaction();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().prompt.substr(0, 20), Message(c.message).substr(0, 20));
    // The dividend row is named as what stands in the way, not as a dividend of the tranche.
    if (c.message == 51)
      EXPECT_NE(
          Boxes().back().prompt.find(
              "dividend row of the same group, symbol, kind and quantity stands before the opening row"),
          std::string::npos);
    EXPECT_EQ(Rows(11), rows);
    EXPECT_EQ(JournalText(), journal);
    EXPECT_EQ(Cash(), cash);
    EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
    EXPECT_TRUE(app_->ScreenUpdating);
    TearDown();
  }
}

TEST_F(UndoTest, AnUndoTakesBackExactlyWhatTheDealBooked) {
  // Bought through the deal dialog with commission 5, then taken back: the cash cells H3 and I3
  // return to 0. By hand: 1,000 x 12.34567 = 12,345.67 paid (the tranche's price reads 12.3457,
  // which would take back 12,345.70); 10.123456 x 10 = 101.23456 paid, 101.2346 in H3 (the
  // tranche's quantity reads 10.1235, the journal's 10.123456).
  struct Case {
    const char *number, *price, *paid;
  } cases[] = {{"1000", "12.34567", "12345.67"}, {"10.123456", "10", "101.2346"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SetUp();
    script_.SetText("cmbGroupName", "Tech").SetText("cmbTikker", "ABC");
    script_.SetText("DTPDate", "1/15/2023")
        .SetText("txtNumber", c.number)
        .SetText("txtPrice", c.price)
        .SetText("txtCommission", "5")
        .Press("cmdBuy");
    pf_->Buy();
    EXPECT_EQ(T("H3") + " " + T("I3"), std::string(c.paid) + " 5");
    const std::size_t boxes = Boxes().size();
    const std::int32_t tranche = RowOfSymbol("ABC") + 1;
    Select("C" + std::to_string(tranche));
    script_.Press("cmdOK").Answer(pu::vbOK);
    pf_->DeleteSymbolTransaction();
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().prompt, Message(50, "P1", "1"));
    EXPECT_EQ(T("H3") + " " + T("I3"), "0 0");
    EXPECT_EQ(RowOfSymbol("ABC"), 0);
    EXPECT_TRUE(JournalRows().empty());
    TearDown();
  }
}

TEST_F(UndoTest, CancelAndTheFrameChangeNothingAndUnloadTheWindow) {
  for (bool by_frame : {false, true}) {
    SCOPED_TRACE(by_frame ? "frame" : "cancel");
    SetUp();
    BookThree();
    const std::string rows = Rows(11), journal = JournalText(), cash = Cash();
    const std::size_t boxes = Boxes().size();
    SelectTranches("ABC", {45000});
    if (by_frame)
      script_.CloseByFrame();
    else
      script_.Press("cmdCancel");
    pf_->DeleteSymbolTransaction();
    EXPECT_EQ(Rows(11), rows);
    EXPECT_EQ(JournalText(), journal);
    EXPECT_EQ(Cash(), cash);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_FALSE(TheMessageDialog().IsLoaded());
    EXPECT_EQ(TheMessageDialog().Owner(), nullptr);
    EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
    TearDown();
  }
}

TEST_F(UndoTest, TheLastJournalRowGoneLeavesTheTotalCellEmpty) {
  Book(Tranche(45000), "L2");
  SelectTranches("ABC", {45000});
  script_.Press("cmdOK").Answer(pu::vbOK);
  pf_->DeleteSymbolTransaction();
  EXPECT_TRUE(JournalRows().empty());
  EXPECT_TRUE(Sheet("P1_Transactions").Range(Variant("I2"))->Value().IsEmpty());
  EXPECT_EQ(RowOfSymbol("ABC"), 0);
  EXPECT_NEAR(N("H3"), 0, 1e-9);
  EXPECT_NEAR(N("I3"), 0, 1e-9);
}

TEST_F(UndoTest, HoldingsAndShortTranchesBookTheirOwnWayBack) {
  // A long holding (U2, journalled with N4) goes back with deal kind 1; a short sale with L4.
  DealSpec held = Tranche(45000);
  held.side = "U2";
  held.commission = Variant(0.0);  // a current holding is entered without commission
  pf_->PrimaryPut(kDealCurrentHolding);
  Book(held, "L2");
  DealSpec short_sale = Tranche(45001);
  short_sale.symbol = "DEF";
  short_sale.side = "T3";
  pf_->PrimaryPut(kDealOpen);
  Book(short_sale, "L4");
  EXPECT_NEAR(N("G3"), 125, 1e-9);  // holdings brought in: 10 at 12.5
  EXPECT_NEAR(N("J3"), 250, 1e-9);  // money received: 20 at 12.5
  SelectTranches("ABC", {45000});
  script_.Press("cmdOK").Answer(pu::vbOK);
  pf_->DeleteSymbolTransaction();
  EXPECT_EQ(pf_->PrimaryPut(), kDealCurrentHolding);
  EXPECT_NEAR(N("G3"), 0, 1e-9);
  SelectTranches("DEF", {45001});
  script_.Press("cmdOK").Answer(pu::vbOK);
  pf_->DeleteSymbolTransaction();
  EXPECT_EQ(pf_->PrimaryPut(), kDealOpen);
  EXPECT_NEAR(N("J3"), 0, 1e-9);
  EXPECT_NEAR(N("I3"), 0, 1e-9);
  EXPECT_TRUE(JournalRows().empty());
}

TEST_F(UndoTest, AnAbortAfterTheConfirmationPutsScreenUpdatingAndTheWindowBack) {
  BookThree();
  SelectTranches("ABC", {45000});
  app_->ScreenUpdating = true;
  // The journal's title name goes while the window is open: the removal fails and is aborted.
  script_
      .Do("drop the journal's name",
          [&](pu::Form&) { book_->Names()->Item(Variant("P1_Transactions"))->Delete(); })
      .Press("cmdOK")
      .Answer(pu::vbAbort);
  pf_->DeleteSymbolTransaction();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_FALSE(TheMessageDialog().IsLoaded());
  EXPECT_EQ(TheMessageDialog().Owner(), nullptr);
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
}

TEST_F(UndoTest, NotAPortfolioSheetSaysSo) {
  BookThree();
  book_->Worksheets()->Add()->Select();
  script_.Answer(pu::vbOK);
  pf_->DeleteSymbolTransaction();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(28));
}

// The journal counts beyond 16 bits: the opening row below 33,000 others is found and taken.
TEST_F(UndoTest, AnOpeningRowBelowMoreThan32767JournalRowsIsFound) {
  constexpr std::int32_t kOthers = 33000;
  Book(Tranche(45000), "L2");
  ph::Worksheet& journal = Sheet("P1_Transactions");
  const Variant opening = journal.Range(Variant("A3:I3"))->Value();
  pa::SafeArray rows = pa::SafeArray::Matrix(kOthers + 1, 9);
  for (std::int32_t r = 1; r <= kOthers; ++r) {
    const Variant others[9] = {Variant("Old"),       Variant("OLD"),       Variant::Date(40000),
                               Variant(Param("L2")), Variant(Param("J2")), Variant(1.0),
                               Variant(1.0),         Variant(1.0),         Variant(0.0)};
    for (std::int32_t c = 1; c <= 9; ++c) rows.At(r, c) = others[c - 1];
  }
  for (std::int32_t c = 1; c <= 9; ++c) rows.At(kOthers + 1, c) = opening.Array().Get(1, c);
  const std::string last = std::to_string(3 + kOthers);
  journal.Range(Variant("A3:I" + last))->SetValue(Variant(std::move(rows)));
  journal.Range(Variant("I2"))->SetFormula(Variant("=SUM(I3:I" + last + ")"));
  SelectTranches("ABC", {45000});
  script_.Press("cmdOK").Answer(pu::vbOK);
  pf_->DeleteSymbolTransaction();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(Boxes().back().prompt, Message(50, "P1", "1"));
  EXPECT_EQ(pa::CStr(journal.Range(Variant("B" + std::to_string(2 + kOthers)))->Value()), "OLD");
  EXPECT_TRUE(journal.Range(Variant("A" + last))->Value().IsEmpty());
  EXPECT_EQ(RowOfSymbol("ABC"), 0);
  EXPECT_NEAR(N("H3"), 0, 1e-9);
}

}  // namespace
}  // namespace hdvo::testing
