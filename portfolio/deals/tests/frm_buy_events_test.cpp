// The deal dialog while the user fills it in: the quantity and moneyness lines, the number
// check, message 24, the help topics, the first activation, and the look-ups of a holding
// (derivative fields, data source, quantity held and the automatic quantity, a group's symbols).
#include <gtest/gtest.h>

#include "frm_buy_support.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/system/settings.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

// Drives the deal dialog's handlers one at a time and checks what each leaves in the controls.
// Most tests lay holdings on the sheet where they need them, get a dialog from Loaded for a deal
// kind, then call a handler through FrmBuyAccess or set a control whose change triggers it. Two
// tests instead queue a script and run the whole dialog through Sell() or Buy(), because
// activation and focus changes need it open. Holdings must come before Loaded, since the look-ups
// answer from what the sheet held when the deal began.
class BuyEventsTest : public BuyDialogTest {
 protected:
  // The symbol rows and tranches of P1: ABC (kind J2, 5 held long, source "SRC1") and NOS (no
  // source) in Tech, XYZ in Other; the call OPT (expiring 3/17/2023, strike 55) and the call
  // NEXP (no expiry) in Tech.
  void Holdings() {
    const std::string j2 = Param("J2"), j3 = Param("J3"), side = Param("T2");
    // The order fixes the sheet rows: XYZ's symbol row is the eleventh entry and lies on row 16,
    // so an entry added before it moves the cell Q16 that a later test writes. Expiry, underlying
    // and source sit in a symbol row, the strike in the tranche below it.
    Lay({GroupRow("Tech"), TickerRow("Tech", "ABC", j2, "", "SRC1"),
         DealRow("Tech", "ABC", j2, 44900, 5, 10, "SRC1", Variant(), side), TickerRow("Tech", "NOS", j2),
         DealRow("Tech", "NOS", j2, 44900, 2, 10, "", Variant(), side),
         TickerRow("Tech", "OPT", j3, "UND", "SRC2", Variant::Date(44997)),
         DealRow("Tech", "OPT", j3, 44900, 3, 2, "SRC2", Variant(55.0), side),
         TickerRow("Tech", "NEXP", j3, "UND"),
         DealRow("Tech", "NEXP", j3, 44900, 1, 2, "", Variant(40.0), side), GroupRow("Other"),
         TickerRow("Other", "XYZ", j2), DealRow("Other", "XYZ", j2, 44900, 7, 1, "", Variant(), side)});
  }
  // A closing deal of kind 3, laid out for the asset kind selected on loading, so the quantity
  // held and the message line are in use.
  frmBuy& Sale() {
    frmBuy& d = Loaded(3, Param("L3"), Param("L3"), {Param("J2"), Param("J3")});
    FrmBuyAccess::Layout(d, d.cmbActive.Text());
    return d;
  }
  // Deal kind 2 with action V3, the only action for which these tests expect the moneyness
  // warning.
  frmBuy& Settlement(const std::string& active) {
    frmBuy& d = Loaded(2, Param("N3"), "OK", {active});
    d.cmbExerciseCloseDerivate.Text(Param("V3"));
    return d;
  }
};

// With 5 held, 10 disables the button and shows E96, and 5 enables it again, so the limit itself
// is allowed. Text that is no number, such as "12a", gets the number check's message but leaves
// the button enabled.
TEST_F(BuyEventsTest, TheQuantityLineRefusesMoreThanIsHeldInAClosingDealOnly) {
  frmBuy& d = Sale();
  d.txtAvailable.Caption("5");
  struct Step {
    const char* typed;
    bool enabled;
    std::string line;
  } steps[] = {{"10", false, Param("E96")}, {"5", true, ""}, {"12a", true, Param("E83")}, {"4.5", true, ""}};
  for (const Step& s : steps) {
    d.txtNumber.Text(s.typed);
    EXPECT_EQ(d.cmdBuy.Enabled(), s.enabled) << s.typed;
    EXPECT_EQ(d.lblErrorMessage.Caption(), s.line) << s.typed;
  }
  frmBuy& buy = Loaded(0, Param("L2"), Param("L2"), {Param("J2")});
  FrmBuyAccess::Layout(buy, Param("J2"));
  // The quantity held is shown and filled by hand, so that only the deal kind can explain why 10
  // against 5 is accepted in a buy.
  buy.txtAvailable.Visible(true);
  buy.txtAvailable.Caption("5");
  buy.txtNumber.Text("10");
  EXPECT_TRUE(buy.cmdBuy.Enabled());
  EXPECT_EQ(buy.lblErrorMessage.Caption(), "");
}

// For kind J3 the warning comes when the strike is above the price (55 against 50), for J4 when it
// is below (45 against 50). Equal values give none, and J5 gives none even at 55 against 50.
TEST_F(BuyEventsTest, TheMoneynessLineWarnsOfASettlementThatLoses) {
  struct Case {
    const char *active, *strike, *price;
    std::string line;
  } cases[] = {
      {"J3", "55", "50", Param("E61")}, {"J3", "50", "50", ""}, {"J3", "45", "50", ""},
      {"J4", "45", "50", Param("E61")}, {"J4", "50", "50", ""}, {"J4", "55", "50", ""},
      {"J5", "55", "50", ""},           {"J3", "55", "5x", ""},  // the warning's check clears the number
                                                                 // check's
  };
  for (const Case& c : cases) {
    frmBuy& d = Settlement(Param(c.active));
    d.txtStrike.Text(c.strike);
    // Emptying the field first makes the next assignment a real change of text, whatever the field
    // held before.
    d.txtPrice.Text("");
    d.txtPrice.Text(c.price);
    EXPECT_EQ(d.lblErrorMessage.Caption(), c.line) << c.active << " " << c.strike << " " << c.price;
  }
  // Outside the settlement the number check's message stays.
  frmBuy& d = Settlement(Param("J3"));
  // The same "5x" that ended with an empty line under V3 keeps its message under V4, because the
  // moneyness check no longer overwrites it.
  d.cmbExerciseCloseDerivate.Text(Param("V4"));
  d.txtPrice.Text("");
  d.txtPrice.Text("5x");
  EXPECT_EQ(d.lblErrorMessage.Caption(), Param("E83"));
}

// Each case presets the line, which tells a cleared message from an untouched one: a number clears
// "old", while an empty text or an empty Variant leaves it. Surrounding blanks, an exponent and a
// thousands separator still count as a number.
TEST_F(BuyEventsTest, ControlDigitReportsWhatIsNoNumber) {
  frmBuy& d = Sale();
  struct Case {
    Variant value;
    std::string before, after;
  } cases[] = {{Variant("12.5"), "old", ""},   {Variant("12a"), "", Param("E83")},
               {Variant(""), "old", "old"},    {Variant(), "old", "old"},
               {Variant(" -1e3 "), "old", ""}, {Variant("1,234.5"), "old", ""}};
  for (const Case& c : cases) {
    d.lblErrorMessage.Caption(c.before);
    FrmBuyAccess::Digit(d, c.value);
    EXPECT_EQ(d.lblErrorMessage.Caption(), c.after) << pa::CStr(c.value);
  }
  // A hidden message line is left alone.
  d.lblErrorMessage.Visible(false);
  d.lblErrorMessage.Caption("");
  FrmBuyAccess::Digit(d, Variant("12a"));
  EXPECT_EQ(d.lblErrorMessage.Caption(), "");
}

TEST_F(BuyEventsTest, HelpOpensTheDealKindsTopic) {
  struct Case {
    std::int16_t kind;
    std::string button;
    const char* topic;
  } cases[] = {{0, Param("L2"), "Buy_L.htm"},
               {3, Param("L3"), "Sell_L.htm"},
               {0, Param("L4"), "Sell_S.htm"},
               {3, Param("L5"), "Buy_to_cover.htm"},
               {1, "OK", "Current_Holdings.htm"},
               {2, "OK", "Exercise_Close_derivate.htm"},
               {0, "buy", ""},
               {4, Param("L2"), ""}};
  for (const Case& c : cases) {
    frmBuy& d = Loaded(c.kind, "Deal", c.button, {Param("J2")});
    FrmBuyAccess::Help(d);
    ASSERT_FALSE(script_.HelpTopics().empty());
    EXPECT_EQ(script_.HelpTopics().back().topic, c.topic) << c.kind << " " << c.button;
    EXPECT_NE(script_.HelpTopics().back().file.find("Holdivo.CHM"), std::string::npos);
  }
}

TEST_F(BuyEventsTest, CancelHidesTheDialogWithTag2) {
  frmBuy& d = Loaded(0, Param("L2"), Param("L2"), {Param("J2")});
  // Emptied first, so the "2" can only come from Cancel.
  d.Tag("");
  FrmBuyAccess::Cancel(d);
  EXPECT_EQ(d.Tag(), "2");
  EXPECT_FALSE(d.IsShown());
}

// The dialog must fill itself in without any typing: date and time from the clock, then group,
// symbol and quantity from the holdings. ABC is the first J2 symbol in Tech, so its 5 held appear
// both as available and as the proposed number.
TEST_F(BuyEventsTest, TheFirstActivationLaysOutDatesTheDealAndLooksTheHoldingUp) {
  Holdings();
  pf_->SetProperty(book_->Name(), "ActiveP1", Param("J2"));
  // One serial number feeds both fields: 45000.75 splits into date 45000 and time 0.75. The clock
  // has to be in place before Sell() opens the dialog.
  auto clock = std::make_shared<pr::FakeClock>(45000.75);
  pr::SetClock(clock);
  std::string date, time, available, number, focus, layout;
  bool sell_enabled = false;
  script_.Do("look", [&](pu::Form& form) {
    auto& d = static_cast<frmBuy&>(form);
    date = pa::CStr(Variant(pa::CDate(d.DTPDate.Value())));
    time = pa::CStr(Variant(pa::CDate(d.DTPTime.Value())));
    available = d.txtAvailable.Caption();
    number = d.txtNumber.Text();
    focus = form.ActiveControl() ? form.ActiveControl()->Name() : "";
    sell_enabled = d.cmdBuy.Enabled();
    layout = Summary(d);
  });
  script_.CloseByFrame();
  pf_->Sell();
  pr::SetClock(nullptr);
  EXPECT_EQ(date, "45000");
  EXPECT_EQ(time, "0.75");
  EXPECT_EQ(available, "5");
  EXPECT_EQ(number, "5");
  EXPECT_EQ(focus, "cmbTikkerL");
  EXPECT_TRUE(sell_enabled);
  EXPECT_EQ(layout,
            "3@720 5L@1080 6L@1440 11@1800 12@2160 13@2520 14@2880 15@3240 m@3600 b1080 c2520 h3210 H4560");
  EXPECT_EQ(FrmBuyAccess::PreviousActive(TheBuyDialog()), Param("J2"));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BuyEventsTest, LeavingTheKindWithoutAnEntryShowsMessage24AndStillLooksUp) {
  std::string focus, source;
  // Typing a price moves the focus off the emptied kind box, and that departure raises the
  // message; the answer is therefore queued straight after it. The focus then has to be back on
  // the kind.
  script_.Choose("cmbActive", Param("J2"))
      .Do("no kind", [](pu::Form& form) { static_cast<frmBuy&>(form).cmbActive.ListIndex(-1); })
      .SetText("txtPrice", "1")
      .Answer(pu::vbOK)
      .Do("look",
          [&](pu::Form& form) {
            focus = form.ActiveControl() ? form.ActiveControl()->Name() : "";
            source = static_cast<frmBuy&>(form).txtPriceSource.Caption();
          })
      .CloseByFrame();
  pf_->Buy();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(24));
  EXPECT_EQ(focus, "cmbActive");
  // The look-up ran after the message: a kind that changed shows the default data source.
  EXPECT_EQ(source, Param("X2"));
}

// A holding with an expiry fixes that field and locks it; the strike comes from its tranche and
// the underlying from its symbol row.
TEST_F(BuyEventsTest, ADerivativesHoldingFillsExpiryStrikeUnderlyingAndSource) {
  Holdings();
  frmBuy& d = Loaded(0, Param("L2"), Param("L2"), {Param("J3")});
  FrmBuyAccess::Layout(d, Param("J3"));
  d.DTPDate.Value(Variant::Date(45000));
  FrmBuyAccess::Holding(d, "Tech", "OPT");
  EXPECT_EQ(pa::CDate(d.DTPExperation.Value()), 44997);
  EXPECT_FALSE(d.DTPExperation.Enabled());
  EXPECT_EQ(d.txtStrike.Text(), "55");
  EXPECT_EQ(d.txtUnderlyineTicker.Text(), "UND");
  EXPECT_EQ(d.txtPriceSource.Caption(), "SRC2");
  // Without an expiry, or without a holding: the proposed expiry, to be changed.
  for (const char* symbol : {"NEXP", "NEW"}) {
    // Locked by hand before each look-up, so the check below proves that the look-up itself
    // unlocks the field.
    d.DTPExperation.Enabled(false);
    FrmBuyAccess::Holding(d, "Tech", symbol);
    EXPECT_EQ(pa::CDate(d.DTPExperation.Value()), DTPThirdFriday(d.DTPExperation, Variant(), d.DTPDate))
        << symbol;
    EXPECT_TRUE(d.DTPExperation.Enabled()) << symbol;
  }
  // These two hold for NEW, the last symbol of the loop, which has no holding; NEXP has a strike
  // of 40 and an underlying, so the order of the symbols matters.
  EXPECT_EQ(d.txtStrike.Text(), "");
  EXPECT_EQ(d.txtUnderlyineTicker.Text(), "");
  // A holding without a recorded source leaves the shown one.
  EXPECT_EQ(d.txtPriceSource.Caption(), "SRC2");
  // A kind J2 holding: only the source; the derivative fields stay.
  frmBuy& plain = Loaded(0, Param("L2"), Param("L2"), {Param("J2")});
  FrmBuyAccess::Layout(plain, Param("J2"));
  // A marker no holding contains: if the look-up touched the strike for kind J2, 77 would be gone.
  plain.txtStrike.Text("77");
  FrmBuyAccess::Holding(plain, "Tech", "ABC");
  EXPECT_EQ(plain.txtStrike.Text(), "77");
  EXPECT_EQ(plain.txtPriceSource.Caption(), "SRC1");
  FrmBuyAccess::Holding(plain, "Tech", "NOS");
  EXPECT_EQ(plain.txtPriceSource.Caption(), "SRC1");
  // A new kind shows the default source until a holding with one is chosen.
  plain.cmbActive.Clear();
  // Refilling the list and selecting J3 is a change from J2, which replaces the SRC1 left by the
  // look-ups above.
  plain.cmbActive.AddItem(Param("J3"));
  plain.cmbActive.ListIndex(0);
  EXPECT_EQ(plain.txtPriceSource.Caption(), Param("X2"));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BuyEventsTest, TheSourcesAreThoseOfTheHoldingsWhenTheDealBegins) {
  Holdings();
  frmBuy& d = Loaded(0, Param("L2"), Param("L2"), {Param("J2")});
  d.txtPriceSource.Caption("shown");
  FrmBuyAccess::Holding(d, "other", "xyz");  // no recorded source: the shown one stays
  EXPECT_EQ(d.txtPriceSource.Caption(), "shown");
  FrmBuyAccess::Holding(d, "TECH", "abc");  // group, kind and symbol ignoring case
  EXPECT_EQ(d.txtPriceSource.Caption(), "SRC1");
  // XYZ's symbol row (sheet row 16) gets a source; the next deal finds it.
  Sheet("P1").Range(Variant("Q16"))->SetValue(Variant("SRC3"));
  // Loading again begins a new deal, which is what picks up the source just written to the sheet;
  // the look-up must go through this dialog.
  frmBuy& next = Loaded(0, Param("L2"), Param("L2"), {Param("J2")});
  FrmBuyAccess::Holding(next, "Other", "XYZ");
  EXPECT_EQ(next.txtPriceSource.Caption(), "SRC3");
  EXPECT_TRUE(Boxes().empty());
}

// The available quantity is 5 whatever the setting says; only the proposal varies. Absent, "1" and
// "True" propose 5, and "0" empties the field instead of keeping "was". The unreadable "x" raises
// one error box and, once that is ignored, leaves "was" in place.
TEST_F(BuyEventsTest, TheQuantityHeldIsProposedAsTheSettingSays) {
  Holdings();
  struct Case {
    const char* stored;  // nullptr: absent
    const char* number;
    bool error;
  } cases[] = {
      {nullptr, "5", false}, {"1", "5", false}, {"0", "", false}, {"True", "5", false}, {"x", "was", true}};
  for (const Case& c : cases) {
    if (c.stored) {
      platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoSum", c.stored);
    } else if (!platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoSum").empty()) {
      // Reached only when an entry is stored, since the absent case runs first and may find
      // nothing to delete.
      platform::system::DeleteSetting(kSettingsApplication, kSettingsSection, "chbAutoSum");
    }
    frmBuy& d = Sale();
    d.txtNumber.Text("was");
    // Queued for the failing case alone; an answer left unused would show up in the Pending check
    // at the end.
    if (c.error) script_.Answer(pu::vbIgnore);
    const std::size_t boxes = Boxes().size();
    FrmBuyAccess::Holding(d, "Tech", "ABC");
    EXPECT_EQ(d.txtAvailable.Caption(), "5") << (c.stored ? c.stored : "absent");
    EXPECT_EQ(d.txtNumber.Text(), c.number) << (c.stored ? c.stored : "absent");
    EXPECT_EQ(Boxes().size(), boxes + (c.error ? 1u : 0u)) << (c.stored ? c.stored : "absent");
  }
  EXPECT_EQ(script_.Pending(), 0u);
}

// The typed boxes and the held boxes, whose names end in L, stand on different groups here, so a
// refill that read the wrong group would list the wrong symbols.
TEST_F(BuyEventsTest, AGroupRefillsTheSymbolsOfItsOwnPair) {
  Holdings();
  frmBuy& d = Loaded(0, Param("L2"), Param("L2"), {Param("J2")});
  FrmBuyAccess::Layout(d, Param("J2"));
  for (const char* group : {"Tech", "Other"}) {
    d.cmbGroupName.AddItem(group);
    d.cmbGroupNameL.AddItem(group);
  }
  d.cmbGroupNameL.Text("Other");
  d.cmbGroupName.Text("Tech");  // its click refills the typed symbols
  // Tech holds four symbols, but OPT and NEXP are of kind J3, so only two match the selected kind;
  // the first of them becomes the text.
  ASSERT_EQ(d.cmbTikker.ListCount(), 2);
  EXPECT_EQ(d.cmbTikker.List(0) + " " + d.cmbTikker.List(1), "ABC NOS");
  EXPECT_EQ(d.cmbTikker.Text(), "ABC");
  FrmBuyAccess::Group(d, false);
  EXPECT_EQ(d.cmbTikkerL.ListCount(), 1);
  EXPECT_EQ(d.cmbTikkerL.Text(), "XYZ");
  // A transfer refills nothing.
  pf_->PrimaryPut(kDealTransfer);
  // Emptied beforehand, so that a count of 0 afterwards shows the call added nothing although Tech
  // is still selected.
  d.cmbTikker.Clear();
  FrmBuyAccess::Group(d, true);
  EXPECT_EQ(d.cmbTikker.ListCount(), 0);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
