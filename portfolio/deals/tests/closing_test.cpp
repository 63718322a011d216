// Closing tranches first in, first out: the tranche list, partial and whole closes on either
// side, the other side's tranches around them, and the sale booked through the deal dialog.
#include <gtest/gtest.h>

#include <vector>

#include "deal_commands_support.h"

namespace hdvo::testing {
namespace {

class ClosingTest : public DealCommandsTest {
 protected:
  // Tranches of ABC in Tech, one a day from day 45000: a positive quantity long, a negative one
  // short, each at 12.5 with a commission of 10.
  void Tranches(const std::vector<double>& quantities, const std::string& kind = "J2",
                const std::string& symbol = "ABC") {
    double day = 45000;
    for (double q : quantities) {
      DealSpec d;
      d.symbol = symbol;
      d.kind = kind;
      d.day = day++;
      d.side = q < 0 ? "T3" : "T2";
      d.number = Variant(q < 0 ? -q : q);
      Deal(d);
    }
  }
  void Close(const std::string& side, const std::string& number, const std::string& kind = "J2",
             const std::string& caption = "", const std::string& symbol = "ABC") {
    pf_->SellToStockTable(book_->Name(), "P1", "Tech", Param(kind.c_str()), symbol, Param(side.c_str()),
                          caption, number, "0", "0");
  }
};

TEST_F(ClosingTest, TheTrancheListOfASide) {
  Tranches({100, -30, 50});
  const Variant list =
      pf_->ReturnMasAddressTikker(book_->Name(), "P1", "tech", Param("J2"), "abc", Param("T2"));
  ASSERT_TRUE(list.IsArray());
  const auto& a = list.Array();
  ASSERT_EQ(a.UBound(2), 2);
  EXPECT_EQ(pa::CStr(a.Get(1, 1)) + " " + pa::CStr(a.Get(2, 1)), "100 A8:Q8");
  EXPECT_EQ(pa::CStr(a.Get(1, 2)) + " " + pa::CStr(a.Get(2, 2)), "50 A10:Q10");
  const Variant short_side =
      pf_->ReturnMasAddressTikker(book_->Name(), "P1", "Tech", Param("J2"), "ABC", Param("U3"));
  EXPECT_EQ(short_side.Array().UBound(2), 1);
  // A side word in another letter case selects nothing; an empty symbol gives Empty.
  const Variant none = pf_->ReturnMasAddressTikker(book_->Name(), "P1", "Tech", Param("J2"), "ABC", "long");
  EXPECT_EQ(none.Array().UBound(2), 0);
  EXPECT_TRUE(
      pf_->ReturnMasAddressTikker(book_->Name(), "P1", "Tech", Param("J2"), "", Param("T2")).IsEmpty());
}

TEST_F(ClosingTest, FirstInFirstOut) {
  struct Case {
    std::vector<double> tranches;
    std::string kind, side, number;
    std::string block;  // afterwards
    std::string cost;   // K of the first tranche left
  } cases[] = {
      {{10, 20, 30}, "J2", "T2", "25", "S|5|30", "72.5"},
      {{10, 20, 30}, "J2", "T2", "30", "S|30", "385"},
      {{10, 20, 30}, "J3", "T2", "25", "S|5|30", "6260"},
      {{-10, -20}, "J2", "T3", "15", "S|-15", "-177.5"},
      {{1, 1}, "J2", "T2", "1.96875", "S|0.0312", "10.390625"},
      // Closed whole: the block goes, unless the other side holds tranches above, below or
      // between the side's.
      {{10, 20, 30}, "J2", "T2", "60", "", "(none)"},
      {{-5, 10, 20}, "J2", "T2", "30", "S|-5", "-52.5"},
      {{10, 20, -5}, "J2", "T2", "30", "S|-5", "-52.5"},
      {{10, -5, 20}, "J2", "T2", "30", "S|-5", "-52.5"},
      {{10, -5, 20}, "J2", "T3", "5", "S|10|20", "135"},
      // The quantity held is the tranches' own; 1234.568 is its 7-digit caption.
      {{1000, 234.5678}, "J2", "T2", "1234.568", "", "(none)"},
      {{1000, 234.5678}, "J2", "T2", "1234.5678", "", "(none)"},
      // Nothing above the holding, nothing at or below 0.
      {{10, 20}, "J2", "T2", "31", "S|10|20", "135"},
      {{10, 20}, "J2", "T2", "0", "S|10|20", "135"},
      {{10, 20}, "J2", "T2", "-5", "S|10|20", "135"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A symbol of its own for each case; the caption handed in is not what counts.
    const std::string symbol = "S" + std::to_string(++n);
    Tranches(c.tranches, c.kind, symbol);
    Close(c.side, c.number, c.kind, "999", symbol);
    EXPECT_EQ(Block(symbol), c.block) << n;
    EXPECT_EQ(TrancheCell(1, 11, symbol), c.cost) << n;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClosingTest, ASaleThroughTheDealDialog) {
  Tranches({10, 20, 30});
  const std::string journal = Journal();
  Held("Tech", "ABC");
  std::string available;
  Fill("25", "15", "4.5", "6/1/2023")
      .Do("available", [&](pu::Form& form) { available = static_cast<frmBuy&>(form).txtAvailable.Caption(); })
      .Press("cmdBuy");
  pf_->Sell();
  // Leaving the symbol list showed what is held.
  EXPECT_EQ(available, "60");
  EXPECT_EQ(Block(), "S|5|30");
  // The tranches were placed without cash; the sale books its own.
  EXPECT_EQ(Cash(), "10000,,,4.5,375");
  EXPECT_EQ(Journal(), journal + "|ABC," + Param("L3") + ",25,15,375,4.5");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "ActiveP1"), Param("J2"));
  EXPECT_TRUE(Boxes().empty());
}

// A sale of a symbol's last tranches through the dialog: the tidy-up takes its symbol row, then
// the group row left alone; the spacer row stays and the sheet is recounted.
TEST_F(ClosingTest, SellingTheLastTranchesTakesTheSymbolAndItsLoneGroup) {
  Tranches({10, 20});
  Held("Tech", "ABC");
  Fill("30", "15", "0", "6/1/2023").Press("cmdBuy");
  pf_->Sell();
  EXPECT_EQ(Rows(), ",|Total,");  // the spacer row, then the totals row
  EXPECT_EQ(T("H7"), "0");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClosingTest, ABuyToCoverClosesTheShortSide) {
  Tranches({-10, -20, 40});
  Held("Tech", "ABC");
  Fill("30", "11", "1", "6/1/2023").Press("cmdBuy");
  pf_->BuyToCover();
  EXPECT_EQ(Block(), "S|40");
  EXPECT_EQ(T("H3"), "330");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClosingTest, ASaleAboveTheHoldingOrWithoutOneBooksNothing) {
  Tranches({10, 20});
  const std::string journal = Journal();
  const std::string cash = Cash();
  // More than is held: the quantity line disables the button, and the dialog is closed.
  bool enabled = true;
  Held("Tech", "ABC");
  Fill("31", "15", "4.5")
      .Do("button", [&](pu::Form& form) { enabled = static_cast<frmBuy&>(form).cmdBuy.Enabled(); })
      .CloseByFrame();
  pf_->Sell();
  EXPECT_FALSE(enabled);
  // No quantity, or none that is a number: the dialog's checks refuse it (messages 17, 16).
  for (const char* number : {"0", "abc"}) {
    Held("Tech", "ABC");
    Fill(number, "15", "4.5").Press("cmdBuy").Answer(pu::vbOK).CloseByFrame();
    pf_->Sell();
  }
  EXPECT_EQ(Block(), "S|10|20");
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(Cash(), cash);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].prompt, Message(17));
  EXPECT_EQ(Boxes()[1].prompt, "The value of Quantity must be a number.");
  EXPECT_EQ(script_.Pending(), 0u);
}

}  // namespace
}  // namespace hdvo::testing
