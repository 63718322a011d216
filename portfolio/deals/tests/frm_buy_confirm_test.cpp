// Confirming a deal in the dialog: each check's focus and message, the settlement question,
// number fields rewritten in the user's form, and the booking from what the dialog confirmed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "frm_buy_support.h"
#include "platform/runtime/regional.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

class BuyConfirmTest : public BuyDialogTest {
 protected:
  void SetUp() override {
    BuyDialogTest::SetUp();
    // ABC held long in Tech (10), the call OPT (5, strike 50, underlying XYZ).
    DealSpec shares;
    shares.number = Variant(10.0);
    Deal(shares);
    DealSpec call;
    call.symbol = "OPT";
    call.kind = "J3";
    call.number = Variant(5.0);
    call.price = Variant(2.0);
    call.underlying = "XYZ";
    call.strike = Variant(50.0);
    call.expiration = "3/17/2023";
    Deal(call);
    pf_->SetProperty(book_->Name(), "ActiveP1", Param("J2"));
  }
  // The journal's operation column, "|"-joined.
  std::string Journal() {
    std::string out;
    for (std::int32_t row = 3; row < 60; ++row)
      out += pa::CStr(Sheet("P1_Transactions").Cells(row, 4)->Value2()) + "|";
    return out;
  }
  static frmBuy& D(pu::Form& form) { return static_cast<frmBuy&>(form); }
  pu::ScriptedDriver& Do(std::function<void(frmBuy&)> step) {
    return script_.Do("step", [step = std::move(step)](pu::Form& form) { step(D(form)); });
  }
  // A buy with every field filled (a current holding has no commission).
  pu::ScriptedDriver& Bought(bool commission = true) {
    script_.SetText("cmbGroupName", "Tech")
        .SetText("cmbTikker", "NEW")
        .SetText("txtNumber", "1")
        .SetText("txtPrice", "2");
    return commission ? script_.SetText("txtCommission", "3") : script_;
  }
  // The call chosen for an exercise or close under the action.
  pu::ScriptedDriver& Derivative(const char* action) {
    return script_.Choose("cmbExerciseCloseDerivate", Param(action))
        .Choose("cmbActive", Param("J3"))
        .Choose("cmbGroupNameL", "Tech")
        .Choose("cmbTikkerL", "OPT");
  }
  std::string focus_;
  // Confirms, answers the message, notes the focus and closes by the frame.
  void Confirm(bool pressed = true) {
    if (pressed) {
      script_.Press("cmdBuy");
    } else {
      Do([](frmBuy& d) { FrmBuyAccess::Confirm(d); });
    }
    script_.Answer(pu::vbOK)
        .Do("focus",
            [this](pu::Form& form) { focus_ = form.ActiveControl() ? form.ActiveControl()->Name() : ""; })
        .CloseByFrame();
  }
};

TEST_F(BuyConfirmTest, EachCheckPutsTheFocusOnItsFieldThenShowsItsMessage) {
  using Command = void (CPortfolio::*)();
  struct Case {
    const char* what;
    Command command;
    std::function<void()> fill;
    int message;
    const char* focus;
    bool pressed = true;
  } cases[] = {
      {"side", &CPortfolio::LongShort,
       [&] {
         Bought(false);
         Do([](frmBuy& d) { d.cmbLongShort.ListIndex(-1); });
       },
       24, "cmbLongShort"},
      {"symbol", &CPortfolio::Buy, [&] { Bought().SetText("cmbTikker", ""); }, 11, "cmbTikker"},
      {"held symbol", &CPortfolio::Sell, [&] { Do([](frmBuy& d) { d.cmbTikkerL.Clear(); }); }, 11,
       "cmbTikkerL"},
      {"kind", &CPortfolio::Buy,
       [&] {
         Bought();
         Do([](frmBuy& d) { d.cmbActive.ListIndex(-1); });
       },
       24, "cmbActive"},
      {"group", &CPortfolio::Buy,
       [&] {
         script_.SetText("cmbGroupName", "")
             .SetText("cmbTikker", "NEW")
             .SetText("txtNumber", "1")
             .SetText("txtPrice", "2");
       },
       53, "cmbGroupName"},
      {"held group", &CPortfolio::Sell, [&] { Do([](frmBuy& d) { d.cmbGroupNameL.ListIndex(-1); }); }, 53,
       "cmbGroupNameL"},
      {"date", &CPortfolio::Buy, [&] { Bought().SetText("DTPDate", ""); }, 12, "DTPDate"},
      {"time", &CPortfolio::Buy, [&] { Bought().SetText("DTPTime", ""); }, 14, "DTPTime"},
      {"no quantity", &CPortfolio::Buy, [&] { Bought().SetText("txtNumber", ""); }, 15, "txtNumber"},
      {"quantity text", &CPortfolio::Buy, [&] { Bought().SetText("txtNumber", "abc"); }, 16, "txtNumber"},
      {"quantity 0", &CPortfolio::Buy, [&] { Bought().SetText("txtNumber", "0"); }, 17, "txtNumber"},
      {"quantity -3", &CPortfolio::Buy, [&] { Bought().SetText("txtNumber", "-3"); }, 17, "txtNumber"},
      // The quantity line has disabled the button already; the confirmation refuses it too.
      {"above held", &CPortfolio::Sell, [&] { script_.SetText("txtNumber", "12"); }, 25, "txtNumber", false},
      // A quantity held that is no number (the holding is gone) holds nothing to take.
      {"none held", &CPortfolio::Sell,
       [&] {
         script_.SetText("txtNumber", "1");
         Do([](frmBuy& d) { d.txtAvailable.Caption(""); });
       },
       25, "txtNumber"},
      {"no price", &CPortfolio::Buy, [&] { Bought().SetText("txtPrice", ""); }, 18, "txtPrice"},
      {"price text", &CPortfolio::Buy, [&] { Bought().SetText("txtPrice", "x"); }, 19, "txtPrice"},
      {"price 0", &CPortfolio::Buy, [&] { Bought().SetText("txtPrice", "0"); }, 20, "txtPrice"},
      {"commission", &CPortfolio::Buy, [&] { Bought().SetText("txtCommission", ""); }, 21, "txtCommission"},
      // Sign slips: a commission or a strike below 0.
      {"commission -9.95", &CPortfolio::Buy, [&] { Bought().SetText("txtCommission", "-9.95"); }, 22,
       "txtCommission"},
      {"call strike -50", &CPortfolio::Buy,
       [&] {
         script_.Choose("cmbActive", Param("J3"));
         Bought().SetText("txtStrike", "-50");
       },
       86, "txtStrike"},
      {"strike text", &CPortfolio::Buy,
       [&] {
         script_.Choose("cmbActive", Param("J3"));
         Bought().SetText("txtStrike", "abc");
       },
       21, "txtStrike"},
      {"strike 0", &CPortfolio::Excercise_CloseDerivate, [&] { Derivative("V4").SetText("txtStrike", "0"); },
       20, "txtStrike"},
      {"no strike", &CPortfolio::Excercise_CloseDerivate, [&] { Derivative("V4").SetText("txtStrike", ""); },
       110, "txtStrike"},
      {"no underlying", &CPortfolio::Excercise_CloseDerivate,
       [&] { Derivative("V4").SetText("txtUnderlyineTicker", ""); }, 11, "txtUnderlyineTicker"},
      {"no action", &CPortfolio::Excercise_CloseDerivate,
       [&] {
         Derivative("V4");
         Do([](frmBuy& d) { d.cmbExerciseCloseDerivate.ListIndex(-1); });
       },
       24, "cmbExerciseCloseDerivate"},
  };
  const std::string journal_before = Journal();
  for (const Case& c : cases) {
    focus_.clear();
    const std::size_t boxes = Boxes().size();
    c.fill();
    Confirm(c.pressed);
    (pf_.get()->*c.command)();
    ASSERT_EQ(Boxes().size(), boxes + 1) << c.what;
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.message == 16 ? "Quantity" : "")) << c.what;
    EXPECT_EQ(focus_, c.focus) << c.what;
    EXPECT_EQ(script_.Pending(), 0u) << c.what;
  }
  // Nothing was booked.
  EXPECT_EQ(Journal(), journal_before);
  // The commission and the strike share message 21: its text names both.
  EXPECT_EQ(Message(21),
            "The commission and the strike must be numbers (in the settings also the zoom and the decimal "
            "places).");
}

TEST_F(BuyConfirmTest, ANumberTooLargeForTheDealsAmountsIsRefusedWithItsFieldsMessage) {
  // Numbers that pass the number checks but whose products would not stay finite: refused with
  // the field's number message and the text that the number is too large; nothing is booked.
  struct Case {
    const char* field;
    const char* value;
    int message;
    bool call = false;
  } cases[] = {
      {"txtNumber", "1E+308", 16},       {"txtNumber", "1E+307", 16, true}, {"txtNumber", "1E+16", 16},
      {"txtPrice", "1E+308", 19},        {"txtCommission", "1E+308", 21},   {"txtCommission", "-1E+308", 21},
      {"txtStrike", "1E+308", 21, true},
  };
  auto cash = [&] { return T("F3") + "," + T("G3") + "," + T("H3") + "," + T("I3") + "," + T("J3"); };
  const std::string journal_before = Journal();
  const std::string cash_before = cash();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    focus_.clear();
    const std::size_t boxes = Boxes().size();
    if (c.call) script_.Choose("cmbActive", Param("J3"));
    Bought().SetText(c.field, c.value);
    Confirm();
    pf_->Buy();
    ASSERT_EQ(Boxes().size(), boxes + 1);
    // Message 16 names the quantity field it refuses.
    EXPECT_EQ(Boxes().back().prompt,
              Message(c.message, c.message == 16 ? "Quantity" : "") + " " + Param("E114"));
    EXPECT_EQ(focus_, c.field);
    EXPECT_EQ(script_.Pending(), 0u);
  }
  EXPECT_EQ(Journal(), journal_before);
  EXPECT_EQ(cash(), cash_before);
  // The largest numbers taken book finite amounts: a call of 1E+15 contracts at 1E+15.
  const std::size_t boxes = Boxes().size();
  script_.Choose("cmbActive", Param("J3"));
  Bought()
      .SetText("txtNumber", "1E+15")
      .SetText("txtPrice", "1E+15")
      .SetText("txtStrike", "10")
      .Press("cmdBuy");
  pf_->Buy();
  EXPECT_EQ(Boxes().size(), boxes);
  EXPECT_NE(Journal(), journal_before);
  for (const char* cell : {"F3", "G3", "H3", "I3", "J3"}) {
    const Variant value = Sheet("P1").Range(Variant(cell))->Value2();
    EXPECT_TRUE(!value.IsError() && (value.IsEmpty() || std::isfinite(pa::CDbl(value)))) << cell;
  }
}

TEST_F(BuyConfirmTest, ASettlementThatLosesIsAskedAboutAndNoKeepsTheDialog) {
  std::string focus, tag;
  Derivative("V3")
      .SetText("txtStrike", "45")
      .SetText("txtPrice", "40")
      .Press("cmdBuy")
      .Answer(pu::vbNo)
      .Do("look",
          [&](pu::Form& form) {
            focus = form.ActiveControl() ? form.ActiveControl()->Name() : "";
            tag = form.Tag();
          })
      .CloseByFrame();
  pf_->Excercise_CloseDerivate();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Param("E93"));
  EXPECT_EQ(Boxes()[0].caption, "Holdivo");
  EXPECT_EQ(Boxes()[0].buttons, pu::vbYesNo + pu::vbDefaultButton2);
  EXPECT_EQ(focus, "txtPrice");
  EXPECT_EQ(tag, "");
  const std::string journal = Journal();

  // Yes settles; at the strike no question comes.
  for (const char* price : {"40", "45"}) {
    const std::size_t boxes = Boxes().size();
    Derivative("V3")
        .SetText("txtStrike", "45")
        .SetText("txtNumber", "1")
        .SetText("txtPrice", price)
        .Press("cmdBuy");
    if (std::string(price) == "40") script_.Answer(pu::vbYes);
    pf_->Excercise_CloseDerivate();
    EXPECT_EQ(Boxes().size(), boxes + (std::string(price) == "40" ? 1u : 0u)) << price;
    EXPECT_EQ(script_.Pending(), 0u) << price;
  }
  EXPECT_NE(Journal(), journal);
  // Two contracts of five were settled.
  EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "Tech", "OPT", Param("J3")), "3");
}

TEST_F(BuyConfirmTest, NumbersAreRewrittenInTheUsersFormAndStaySoAfterALaterFailure) {
  pr::ScopedRegional german(pr::RegionalSettings::German());
  ResetLibraryState();
  pf_ = NewPortfolio();
  std::string number;
  Bought().SetText("txtNumber", "1.5").SetText("txtPrice", "").Press("cmdBuy").Answer(pu::vbOK);
  Do([&](frmBuy& d) { number = d.txtNumber.Text(); }).SetText("txtPrice", "2.25").Press("cmdBuy");
  pf_->Buy();
  EXPECT_EQ(number, "1,5");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(18));
  // Booked from the rewritten texts: 1.5 at 2.25 with 3 commission.
  EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "Tech", "NEW", Param("J2")), "1,5");
}

}  // namespace
}  // namespace hdvo::testing
