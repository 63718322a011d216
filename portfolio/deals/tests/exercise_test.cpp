// Ending a derivative through the deal dialog: closed, settled at the difference, exercised
// into the underlying (a put into the other side), and refused before anything is booked.
#include <gtest/gtest.h>

#include "deal_commands_support.h"

namespace hdvo::testing {
namespace {

class ExerciseTest : public DealCommandsTest {
 protected:
  // Five contracts of ABC held long in Tech (3 then 2), of the kind given.
  void Contracts(const std::string& kind, const std::string& side = "T2", double later = 0) {
    for (double n : {3.0, 2.0}) {
      DealSpec d;
      d.kind = kind;
      d.side = side;
      d.number = Variant(n);
      d.price = Variant(1.5);
      d.underlying = "XYZ";
      d.strike = Variant(50.0);
      d.expiration = "3/20/2023";
      d.day += n + later;
      Deal(d);
    }
  }
  // The amounts the action shows: a close has no price (it is 0), an exercise none either.
  pu::ScriptedDriver& Amounts(const std::string& action, const std::string& number, const std::string& price,
                              const std::string& commission, const std::string& date = "1/15/2023") {
    script_.SetText("DTPDate", date).SetText("txtNumber", number);
    if (action == "V3") script_.SetText("txtPrice", price);
    return script_.SetText("txtCommission", commission);
  }
  pu::ScriptedDriver& Derivative(const std::string& kind, const std::string& action,
                                 const std::string& side = "T2") {
    return script_.Choose("cmbLongShort", Param(side.c_str()))
        .Choose("cmbExerciseCloseDerivate", Param(action.c_str()))
        .Choose("cmbActive", Param(kind.c_str()))
        .Choose("cmbGroupNameL", "Tech")
        .Choose("cmbTikkerL", "ABC");
  }
};

TEST_F(ExerciseTest, CloseSettleOrExercise) {
  struct Case {
    const char *kind, *action, *side;
    std::string block, journal, cash, underlying;
  } cases[] = {
      {"J3", "V2", "T2", "S|3", "ABC,N3,2,0,0,10", ",,10,", ""},
      {"J3", "V3", "T2", "S|3", "ABC,N3,2,495,990,10", ",,10,1000", ""},
      // An exercise pays or receives the strike for the underlying, without a second commission:
      // 2 calls x 100 x 50 = 10,000 paid; 2 puts sell 200 at 50, 10,000 received; a put held
      // short buys them; 2 futures x 1 x 50 = 100 paid.
      {"J3", "V4", "T2", "S|3", "ABC,N3,2,0,0,10", ",10000,10,", "S|200"},
      {"J4", "V4", "T2", "S|3", "ABC,N3,2,0,0,10", ",,10,10000", "S|-200"},
      // A put held short: the symbol lists show what is held long, so the block holds both.
      {"J4", "V4", "T3", "S|2|3|-3", "ABC,N3,2,0,0,10", ",10000,10,", "S|200"},
      {"J5", "V4", "T2", "S|3", "ABC,N3,2,0,0,10", ",100,10,", "S|2"},
  };
  for (const Case& c : cases) {
    SetUp();
    Contracts(c.kind);
    if (std::string(c.side) == "T3") Contracts(c.kind, "T3", 10);
    const std::string journal = Journal();
    // The holding's strike and underlying come with the chosen contract.
    Derivative(c.kind, c.action, c.side);
    Amounts(c.action, "2", "55", "10", "6/1/2023").Press("cmdBuy");
    pf_->Excercise_CloseDerivate();
    const std::string context = std::string(c.kind) + " " + c.action + " " + c.side;
    EXPECT_EQ(Block(), c.block) << context;
    std::string n3 = c.journal;
    n3.replace(n3.find("N3"), 2, Param("N3"));
    EXPECT_NE(Journal().find(n3), std::string::npos) << context << ": " << Journal();
    EXPECT_EQ(Cash().substr(6), c.cash) << context;
    EXPECT_EQ(Block("XYZ"), c.underlying) << context;
    if (!c.underlying.empty()) {
      // At the strike, without commission, journalled as the exercise's.
      EXPECT_EQ(TrancheCell(1, 9, "XYZ") + " " + TrancheCell(1, 10, "XYZ") + " " + TrancheCell(1, 6, "XYZ"),
                "50 0 " + Param("J2"))
          << context;
      EXPECT_NE(Journal().find("XYZ," + Param("N3")), std::string::npos) << context;
    }
    // The underlying's position stores its own kind last.
    EXPECT_EQ(pf_->GetProperty(book_->Name(), "ActiveP1"), Param(c.underlying.empty() ? c.kind : "J2"))
        << context;
    EXPECT_TRUE(Boxes().empty()) << context;
    TearDown();
  }
}

TEST_F(ExerciseTest, NothingIsBookedWhenTheHoldingOrTheUnderlyingCannotBe) {
  Contracts("J3");
  const std::string journal = Journal();
  const std::string cash = Cash();
  // More contracts than held (the quantity line disables the button); the short side, which
  // holds none (its list is empty); an exercise without an underlying symbol (message 11), and
  // one whose strike is no number (message 21).
  bool enabled = true;
  Derivative("J3", "V2");
  Amounts("V2", "6", "55", "10")
      .Do("button", [&](pu::Form& form) { enabled = static_cast<frmBuy&>(form).cmdBuy.Enabled(); })
      .CloseByFrame();
  pf_->Excercise_CloseDerivate();
  EXPECT_FALSE(enabled);
  int short_symbols = -1;
  script_.Choose("cmbLongShort", Param("T3"))
      .Do("list", [&](pu::Form& form) { short_symbols = static_cast<frmBuy&>(form).cmbTikkerL.ListCount(); })
      .CloseByFrame();
  pf_->Excercise_CloseDerivate();
  EXPECT_EQ(short_symbols, 0);
  Derivative("J3", "V4");
  Amounts("V4", "2", "55", "10")
      .SetText("txtUnderlyineTicker", "")
      .Press("cmdBuy")
      .Answer(pu::vbOK)
      .CloseByFrame();
  pf_->Excercise_CloseDerivate();
  Derivative("J3", "V4");
  Amounts("V4", "2", "55", "10")
      .SetText("txtStrike", "fifty")
      .Press("cmdBuy")
      .Answer(pu::vbOK)
      .CloseByFrame();
  pf_->Excercise_CloseDerivate();
  EXPECT_EQ(Block(), "S|2|3");
  EXPECT_EQ(Block("XYZ"), "");
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(Cash(), cash);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].prompt, Message(11));
  EXPECT_EQ(Boxes()[1].prompt, Message(21));
  EXPECT_EQ(script_.Pending(), 0u);
}

}  // namespace
}  // namespace hdvo::testing
