// The transfer dialog on its own: the layout of both columns for each pair of kinds, the
// events that fill them from the portfolios' holdings, the destination price through the cross
// rates, and the checks of the confirming button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "deal_commands_support.h"
#include "platform/host/constants.h"
#include "platform/runtime/regional.h"
#include "select_ds_support.h"
#include "sheet_builders.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

class TransferDialogTest : public DealCommandsTest {
 protected:
  // P2 in euros at `rate` (amount A over amount B of its block on the sheet Total).
  void SecondPortfolio(const std::string& a = "1", const std::string& b = "1") {
    Create("P2", "5000", "EUR", a, b);
    Sheet("P1").Select();
  }
  // A holding placed in a portfolio as AddLine places it; the active sheet stays.
  void Hold(const std::string& sheet, const std::string& group, const std::string& symbol, const char* kind,
            double number, double price, const char* side = "T2") {
    Ref<ph::Worksheet> active = app_->ActiveSheet();
    pf_->PrimaryPut(kDealOpen);
    pf_->AddLine(book_->Name(), sheet, Param(side), symbol, Variant::Date(45000), Variant(number),
                 Variant(price), Variant(0.0), Variant(""), group, Param(kind), Variant::Date(45000), "",
                 Variant(""), "", Param("L2"), Param("X2"));
    active->Select();
  }
  std::string Entry(const std::string& sheet) { return book_->Name() + " - " + sheet; }
  // A portfolio's cross rate: amount A of its block on the sheet Total over amount B below it.
  void Rate(const std::string& sheet, double rate) {
    ph::Worksheet& total = Sheet("Total");
    Ref<ph::Range> titles = total.Range(Variant("LineTitleTotal"));
    for (std::int32_t row = titles->Row() + 2; row < titles->Row() + 200; ++row)
      if (pa::CStr(total.Cells(row, titles->Column())->Value()) == sheet) {
        total.Cells(row, titles->Column() + 2)->SetValue(Variant(rate));
        total.Cells(row + 1, titles->Column() + 2)->SetValue(Variant(1.0));
        return;
      }
    ADD_FAILURE() << "no block of " << sheet;
  }
  pu::ScriptedDriver& Step(std::function<void(frmTransfer&)> step) {
    return script_.Do("step",
                      [step = std::move(step)](pu::Form& form) { step(static_cast<frmTransfer&>(form)); });
  }
  // The dialog loaded and owned, for the layout alone.
  frmTransfer& Dialog() {
    frmTransfer& d = TheTransferDialog();
    d.Owner(pf_.get());
    return d;
  }
};

// Which rows a column shows, top down: the row number, "L" or "D" where a list or its display
// shows in that row, "x" for a shown x100 note.
std::string InRows(frmTransfer& d) {
  std::string out;
  auto row = [&](const char* name, bool shown) {
    if (shown) out += std::string(out.empty() ? "" : " ") + name;
  };
  row("2", d.cmbActiveIn.Visible());
  row("3", d.cmbLongShortIn.Visible());
  row("4", d.cmbGroupNameIn.Visible());
  row("5", d.cmbTikkerIn.Visible());
  row("6", d.txtPriceSourceIn.Visible());
  row("7", d.DTPExperationIn.Visible());
  row("8", d.txtStrikeIn.Visible());
  row("9", d.txtUnderlyineTickerIn.Visible());
  row(d.lblx100In.Visible() ? "10x" : "10", d.txtNumberIn.Visible());
  row("11L", d.lbltxtPriceIn.Visible());
  row("11T", d.txtPriceIn.Visible());
  row("12", d.txtCommissionIn.Visible());
  return out;
}

std::string OutRows(frmTransfer& d) {
  std::string out;
  auto row = [&](const char* name, bool shown) {
    if (shown) out += std::string(out.empty() ? "" : " ") + name;
  };
  row("14L", d.cmbActiveOut.Visible());
  row("14D", d.lblcmbActiveOut.Visible());
  row("15", d.cmbLongShortOut.Visible());
  row("16", d.cmbGroupNameOut.Visible());
  row("17L", d.cmbTikkerOut.Visible());
  row("17D", d.lblcmbTikkerOut.Visible());
  row(d.cmdSelect.Visible() ? "18s" : "18", d.txtPriceSourceOut.Visible());
  row("19", d.DTPExperationOut.Visible());
  row("20", d.txtStrikeOut.Visible());
  row("21", d.txtUnderlyineTickerOut.Visible());
  row(d.lblx100Out.Visible() ? "22x" : "22", d.txtNumberOut.Visible());
  row("23", d.txtPriceOut.Visible());
  row("24", d.txtCommissionOut.Visible());
  return out;
}

TEST_F(TransferDialogTest, TheLayoutOfEachPairOfKinds) {
  AddressedParameters(*addin_);
  struct Case {
    const char *in, *out;
    float cancel, help, height, message, commission_in, commission_out;
    const char *in_rows, *out_rows, *price_in_caption, *price_out_caption;
  };
  const Case cases[] = {
      {"J7", "J7", 2155, 2555, 4155, 3235, 2475, 2475, "2 11T 12", "14L 23 24", "AG11", "AG23"},
      {"J7", "J6", 3555, 4245, 5595, 4675, 2475, 4275, "2 11T 12", "14L 15 16 17L 18s 22 23 24", "AG11",
       "AF23"},
      {"J6", "J6", 3555, 4245, 5595, 4635, 4275, 4275, "2 3 4 5 6 10 11L 12", "14L 15 16 17D 18s 22 23 24",
       "AF11", "AF23"},
      {"J6", "J7", 3555, 4245, 5595, 4635, 4275, 2475, "2 3 4 5 6 10 11L 12", "14L 23 24", "AF11", "AG23"},
      {"J3", "J3", 4635, 5325, 6675, 5715, 5355, 5355, "2 3 4 5 6 7 8 9 10x 11L 12",
       "14D 15 16 17L 18s 19 20 21 22x 23 24", "AC11", "AC23"},
      {"J5", "J5", 4635, 5325, 6675, 5715, 5355, 5355, "2 3 4 5 6 7 8 9 10x 11L 12",
       "14D 15 16 17L 18s 19 20 21 22x 23 24", "AE11", "AE23"},
      {"J2", "J2", 3555, 4245, 5595, 4635, 4275, 4275, "2 3 4 5 6 10 11L 12", "14D 15 16 17D 18s 22 23 24",
       "AB11", "AB23"},
      {"J8", "J8", 3555, 4245, 5595, 4635, 4275, 4275, "2 3 4 5 6 10 11L 12", "14D 15 16 17D 18s 22 23 24",
       "AH11", "AH23"},
      {"", "", 2155, 2555, 3515, 2655, -1, -1, "2", "14L", nullptr, nullptr},
  };
  frmTransfer& d = Dialog();
  d.cmbLongShortIn.AddItem("T3");
  d.cmbLongShortIn.ListIndex(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " to " + c.out);
    d.lblErrorMessage.Caption("an old message");
    const std::string in = *c.in ? Param(c.in) : std::string(), out = *c.out ? Param(c.out) : std::string();
    d.FormTxtLblWidth(in, out);
    EXPECT_EQ(InRows(d), c.in_rows);
    EXPECT_EQ(OutRows(d), c.out_rows);
    EXPECT_EQ(d.cmdOK.Top(), 1755);
    EXPECT_EQ(d.cmdCancel.Top(), c.cancel);
    EXPECT_EQ(d.cmdHelp.Top(), c.help);
    EXPECT_EQ(d.Height(), c.height);
    EXPECT_EQ(d.lblErrorMessage.Top(), c.message);
    EXPECT_TRUE(d.lblErrorMessage.Visible());
    EXPECT_EQ(d.lblErrorMessage.Caption(), "");
    if (c.commission_in > 0) {
      EXPECT_EQ(d.txtCommissionIn.Top(), c.commission_in);
      EXPECT_EQ(d.txtCommissionOut.Top(), c.commission_out);
      EXPECT_EQ(d.lblCommissionIn.Top(), c.commission_in + 40);
      EXPECT_EQ(d.lblCurencyCIn.Top(), c.commission_in + 40);
      EXPECT_EQ(d.lblPriceIn.Caption(), c.price_in_caption);
      EXPECT_EQ(d.lblPriceOut.Caption(), c.price_out_caption);
    }
  }
  // The no-kind layout: both kind rows captioned from column AB.
  EXPECT_EQ(d.lblActiveIn.Caption(), "AB2");
  EXPECT_EQ(d.lblActiveOut.Caption(), "AB14");
  // Hidden rows kept the captions of the last layout that showed them; the J5 layout was the
  // last to show the strike.
  EXPECT_EQ(d.lblStrikeIn.Caption(), "AE8");
  EXPECT_EQ(d.lblPriceIn.Caption(), "AH11");
  // The destination's side: the source's where a holding moves, "T2" where money becomes J6.
  d.FormTxtLblWidth(Param("J2"), Param("J2"));
  EXPECT_EQ(d.cmbLongShortOut.Caption(), "T3");
  d.FormTxtLblWidth(Param("J7"), Param("J6"));
  EXPECT_EQ(d.cmbLongShortOut.Caption(), "T2");
  EXPECT_EQ(d.lblLongShortOut.Caption(), "AF15");
  d.Owner(nullptr);
  pu::Unload(d);
}

TEST_F(TransferDialogTest, TheSourceKindPresetsTheDestinationAndTheLayoutFollows) {
  SecondPortfolio();
  Hold("P1", "Bonds", "BND", "J6", 10, 12.5);
  struct Case {
    const char* kind;
    bool other_portfolio;
    const char* preset;  // cmbActiveOut afterwards; "" where the label shows the source's kind
  };
  for (const Case& c :
       {Case{"J6", false, "J7"}, Case{"J6", true, "J6"}, Case{"J7", true, "J7"}, Case{"J2", true, ""}}) {
    SCOPED_TRACE(std::string(c.kind) + (c.other_portfolio ? " to P2" : " within P1"));
    std::string seen, label;
    if (c.other_portfolio) script_.Choose("cmbPortfolioOut", Entry("P2"));
    script_.Choose("cmbActiveIn", Param(c.kind));
    Step([&](frmTransfer& t) {
      seen = t.cmbActiveOut.Visible() ? t.cmbActiveOut.Text() : "";
      label = t.lblcmbActiveOut.Caption();
    }).Press("cmdCancel");
    pf_->Transfer();
    EXPECT_EQ(seen, *c.preset ? Param(c.preset) : "");
    if (!*c.preset) {
      EXPECT_EQ(label, Param(c.kind));
    }
  }
}

TEST_F(TransferDialogTest, EventsFillBothSidesFromTheHoldings) {
  SecondPortfolio("3", "1");
  Hold("P1", "Tech", "ABC", "J2", 100, 12.5);
  Hold("P1", "Tech", "XYZ", "J2", 40, 20);
  Hold("P2", "Euro", "SAP", "J2", 5, 100);
  std::string before, after_click, after_leave, currency, commission;
  Step([&](frmTransfer& t) {
    // Filled before it was shown: the first symbol's holding on both sides.
    before = t.cmbTikkerIn.Text() + "|" + t.txtNumberIn.Caption() + "|" + t.lbltxtPriceIn.Caption() + "|" +
             t.txtPriceSourceIn.Caption() + "|" + t.lblcmbTikkerOut.Caption() + "|" + t.txtNumberOut.Text() +
             "|" + t.txtPriceOut.Text() + "|" + t.txtPriceSourceOut.Caption() + "|" +
             t.lblCurencyCIn.Caption();
    EXPECT_EQ(t.ActiveControl(), &t.cmbActiveIn);
  }).Choose("cmbTikkerIn", "XYZ");
  Step([&](frmTransfer& t) {
    after_click = t.txtNumberIn.Caption() + "|" + t.lblcmbTikkerOut.Caption() + "|" + t.txtNumberOut.Text();
    // Leaving the symbol list refreshes the values but copies no symbol.
    t.lblcmbTikkerOut.Caption("kept");
  }).SetText("txtCommissionIn", "1");
  Step([&](frmTransfer& t) { after_leave = t.lblcmbTikkerOut.Caption() + "|" + t.txtNumberOut.Text(); })
      // Another destination portfolio: its currency and rate, commission "0", its groups, and
      // XYZ's price of 20 at rate 1 converted into 60 at rate 3.
      .SetText("txtCommissionOut", "7")
      .Choose("cmbPortfolioOut", Entry("P2"));
  Step([&](frmTransfer& t) {
    currency = t.lblCurencyCOut.Caption() + "|" + t.lblCurencyPOut.Caption() + "|" +
               t.lblCurencyCCOut.Caption() + "|" + t.txtCrossCursOut.Caption() + "|" +
               t.cmbGroupNameOut.Text() + "|" + t.txtPriceOut.Text();
    commission = t.txtCommissionOut.Text();
  }).CloseByFrame();
  pf_->Transfer();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(before, "ABC|100|12.5|" + Param("X2") + "|ABC|100|12.5|" + Param("X2") + "|$");
  EXPECT_EQ(after_click, "40|XYZ|40");
  EXPECT_EQ(after_leave, "kept|40");
  EXPECT_EQ(currency, "EUR|EUR|EUR|3|Euro|60");
  EXPECT_EQ(commission, "0");
  // The frame booked nothing.
  EXPECT_EQ(Block("XYZ"), "S|40");
  EXPECT_EQ(Block("XYZ", "P2"), "");
}

TEST_F(TransferDialogTest, UnsetListsAndNumbersShowInTheMessageLine) {
  SecondPortfolio();
  Hold("P1", "Tech", "ABC", "J2", 100, 12.5);
  struct Case {
    const char* list;
    bool focus_back;
  };
  for (const Case& c : {Case{"cmbActiveIn", true}, Case{"cmbLongShortIn", true}, Case{"cmbGroupNameIn", true},
                        Case{"cmbPortfolioIn", false}, Case{"cmbPortfolioOut", false}}) {
    SCOPED_TRACE(c.list);
    std::string line, focus;
    pu::ComboBox* list = nullptr;
    Step([&](frmTransfer& t) {
      list = static_cast<pu::ComboBox*>(t.FindControl(c.list));
      list->SetFocus();
      list->ListIndex(-1);
      t.txtNumberOut.SetFocus();
      line = t.lblErrorMessage.Caption();
      focus = t.ActiveControl() ? t.ActiveControl()->Name() : "";
      // The caption label of the list: "lbl" and its name without "cmb".
      const std::string label = "lbl" + std::string(c.list).substr(3);
      EXPECT_EQ(line, static_cast<pu::Label*>(t.FindControl(label))->Caption() + "  " + Param("E24"));
    }).Press("cmdCancel");
    pf_->Transfer();
    EXPECT_EQ(focus, c.focus_back ? c.list : "txtNumberOut");
  }
  // The destination kind of a J6 source.
  std::string line;
  script_.Choose("cmbActiveIn", Param("J6"));
  Step([&](frmTransfer& t) {
    t.cmbActiveOut.SetFocus();
    t.cmbActiveOut.ListIndex(-1);
    t.txtPriceOut.SetFocus();
    line = t.lblErrorMessage.Caption();
    EXPECT_EQ(t.ActiveControl(), &t.cmbActiveOut);
  }).Press("cmdCancel");
  pf_->Transfer();
  EXPECT_EQ(line, Param("AF14") + "  " + Param("E24"));
  // Money: an emptied amount shows J83 at once, a number empties the line again.
  std::string empty_amount, amount;
  script_.Choose("cmbActiveIn", Param("J7")).SetText("txtPriceIn", "5").SetText("txtPriceIn", "");
  Step([&](frmTransfer& t) { empty_amount = t.lblErrorMessage.Caption(); }).SetText("txtPriceIn", "7");
  Step([&](frmTransfer& t) { amount = t.lblErrorMessage.Caption(); }).Press("cmdCancel");
  pf_->Transfer();
  EXPECT_EQ(empty_amount, Param("AG11") + "  " + Param("J83"));
  EXPECT_EQ(amount, "");
}

TEST_F(TransferDialogTest, TheDestinationPriceThroughTheCrossRates) {
  // P2 at rate 3 holds the J6 holding BND, 100 at 12.5; P1 is at rate 1.
  SecondPortfolio("3", "1");
  Hold("P2", "Bonds", "BND", "J6", 100, 12.5);
  Sheet("P2").Select();
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* price;
  };
  std::string price;
  auto read = [&](frmTransfer& t) { price = t.txtPriceOut.Text(); };
  const Case cases[] = {
      // Into money the whole holding's worth arrives: 12.5 x 100 x 1 / 3.
      {"J6 to money",
       [&] { script_.Choose("cmbActiveIn", Param("J6")).Choose("cmbPortfolioOut", Entry("P1")); },
       "416.6667"},
      // A quantity arriving takes a price a unit, whatever part of the holding moves.
      {"50 of 100 into J6",
       [&] {
         script_.Choose("cmbActiveIn", Param("J6")).Choose("cmbPortfolioOut", Entry("P1"));
         Step([](frmTransfer& t) {
           t.cmbActiveOut.Text(t.cmbActiveOut.List(0));
           t.txtNumberOut.Text("50");
           t.Check_PriceOut();
         });
       },
       "4.1667"},
      // The same portfolio: a quantity arriving takes the source's price text itself; money
      // arriving the whole holding's worth, 100 x 12.5 (no rates within one portfolio).
      {"within P2", [&] { script_.Choose("cmbActiveIn", Param("J6")).Choose("cmbActiveOut", Param("J6")); },
       "12.5"},
      {"J6 to money within P2",
       [&] { script_.Choose("cmbActiveIn", Param("J6")).Choose("cmbActiveOut", Param("J7")); }, "1250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script();
    Step(read).Press("cmdCancel");
    pf_->Transfer();
    EXPECT_EQ(price, c.price);
  }
  // Equal rates: 50 of 100 at 12.5 arrive at 12.5 a unit; a rate of 0 on either side empties
  // the price.
  struct Rates {
    double p2, p1;
    const char* price;
  };
  for (const Rates& r : {Rates{1, 1, "12.5"}, Rates{0, 1, ""}, Rates{1, 0, ""}}) {
    SCOPED_TRACE(std::to_string(r.p2) + ":" + std::to_string(r.p1));
    Rate("P2", r.p2);
    Rate("P1", r.p1);
    script_.Choose("cmbActiveIn", Param("J6")).Choose("cmbPortfolioOut", Entry("P1"));
    Step([&](frmTransfer& t) {
      t.cmbActiveOut.Text(t.cmbActiveOut.List(0));
      t.txtNumberOut.Text("50");
      t.Check_PriceOut();
      read(t);
    }).Press("cmdCancel");
    pf_->Transfer();
    EXPECT_EQ(price, r.price);
  }
}

TEST_F(TransferDialogTest, MoneyArrivingIsWorthTheWholeHoldingInEveryOrderOfChoices) {
  // P2 at rate 3 holds 100 bonds at 12.5; they arrive in P1 (rate 1) as 416.6667 of money
  // however the user came to the pair of portfolios and the kind Cash.
  SecondPortfolio("3", "1");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> choices;
  };
  const std::string p1 = Entry("P1");
  const Case cases[] = {
      {"kind, portfolio, money", {{"cmbActiveIn", "J6"}, {"cmbPortfolioOut", p1}, {"cmbActiveOut", "J7"}}},
      {"portfolio, kind, money", {{"cmbPortfolioOut", p1}, {"cmbActiveIn", "J6"}, {"cmbActiveOut", "J7"}}},
      {"bonds first, then money",
       {{"cmbActiveIn", "J6"}, {"cmbPortfolioOut", p1}, {"cmbActiveOut", "J6"}, {"cmbActiveOut", "J7"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet("P2").Select();
    Hold("P2", "Bonds", "BND", "J6", 100, 12.5);
    const double before = pa::CDbl(Sheet("P1").Range(Variant("F3"))->Value2());
    for (const auto& [list, value] : c.choices)
      script_.Choose(list, value.size() == 2 && value[0] == 'J' ? Param(value.c_str()) : value);
    std::string proposed;
    Step([&](frmTransfer& t) { proposed = t.txtPriceOut.Text(); }).Press("cmdOK");
    pf_->Transfer();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(proposed, "416.6667");
    EXPECT_NEAR(pa::CDbl(Sheet("P1").Range(Variant("F3"))->Value2()) - before, 416.6667, 1e-6);
    EXPECT_EQ(Block("BND", "P2"), "");
  }
}

TEST_F(TransferDialogTest, BondsBecomeMoneyOfTheirOwnPortfolioAtTheirWorth) {
  // 100 bonds at 12.5 in P1 made money of P1 as the dialog proposes: 1,250 of cash, as they cost.
  Hold("P1", "Bonds", "BND", "J6", 100, 12.5);
  Sheet("P1").Select();
  const double before = pa::CDbl(Sheet("P1").Range(Variant("F3"))->Value2());
  std::string proposed;
  script_.Choose("cmbActiveIn", Param("J6"));
  Step([&](frmTransfer& t) { proposed = t.txtPriceOut.Text() + "|" + t.cmbActiveOut.Text(); }).Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(proposed, "1250|" + Param("J7"));
  EXPECT_NEAR(pa::CDbl(Sheet("P1").Range(Variant("F3"))->Value2()) - before, 1250, 1e-9);
  EXPECT_EQ(Block("BND", "P1"), "");
}

TEST_F(TransferDialogTest, TheConfirmationChecksEachShownFieldInOrder) {
  SecondPortfolio();
  Hold("P1", "Tech", "ABC", "J2", 100, 12.5);
  Hold("P1", "Opts", "C50", "J3", 4, 1.5);
  // The J2 holding ABC (100 held) to P2, every field valid, then one change; a source kind and
  // the steps that break one field.
  using Breaks = std::function<void(frmTransfer&)>;
  struct Case {
    const char* name;
    const char* kind;  // the source kind
    Breaks breaks;
    int message;
    const char* focus;
  };
  auto unset = [](const char* list) {
    return [list](frmTransfer& t) { static_cast<pu::ComboBox*>(t.FindControl(list))->ListIndex(-1); };
  };
  auto blank_entry = [](const char* list) {
    return [list](frmTransfer& t) {
      auto* combo = static_cast<pu::ComboBox*>(t.FindControl(list));
      combo->AddItem("");
      combo->ListIndex(combo->ListCount() - 1);
    };
  };
  auto text = [](const char* box, const char* value) {
    return [box, value](frmTransfer& t) { static_cast<pu::TextBox*>(t.FindControl(box))->Text(value); };
  };
  const Case cases[] = {
      {"no date", "J2", [](frmTransfer& t) { t.DTPDate.Value(Variant::Null()); }, 12, "DTPDate"},
      {"no time", "J2", [](frmTransfer& t) { t.DTPTime.Value(Variant::Null()); }, 14, "DTPTime"},
      {"no source kind", "J2", unset("cmbActiveIn"), 24, "cmbActiveIn"},
      {"no destination kind", "J6", unset("cmbActiveOut"), 24, "cmbActiveOut"},
      {"no side", "J2", unset("cmbLongShortIn"), 24, "cmbLongShortIn"},
      {"no source group", "J2", unset("cmbGroupNameIn"), 24, "cmbGroupNameIn"},
      {"an empty source group", "J2", blank_entry("cmbGroupNameIn"), 67, "cmbGroupNameIn"},
      {"no source symbol", "J2", unset("cmbTikkerIn"), 24, "cmbTikkerIn"},
      {"an empty source symbol", "J2", blank_entry("cmbTikkerIn"), 11, "cmbTikkerIn"},
      {"an empty destination symbol", "J3", [](frmTransfer& t) { t.cmbTikkerOut.Text(""); }, 11,
       "cmbTikkerOut"},
      {"an empty destination group", "J2", [](frmTransfer& t) { t.cmbGroupNameOut.Text(""); }, 67,
       "cmbGroupNameOut"},
      {"no quantity", "J2", text("txtNumberOut", ""), 15, "txtNumberOut"},
      {"a quantity that is no number", "J2", text("txtNumberOut", "ten"), 16, "txtNumberOut"},
      {"a quantity of 0", "J2", text("txtNumberOut", "0"), 17, "txtNumberOut"},
      {"a negative quantity", "J2", text("txtNumberOut", "-5"), 17, "txtNumberOut"},
      {"more than held", "J2", text("txtNumberOut", "101"), 25, "txtNumberOut"},
      {"no amount", "J7", text("txtPriceIn", ""), 18, "txtPriceIn"},
      {"an amount that is no number", "J7", text("txtPriceIn", "lots"), 19, "txtPriceIn"},
      {"a negative amount", "J7", text("txtPriceIn", "-1"), 86, "txtPriceIn"},
      {"no destination price", "J2", text("txtPriceOut", ""), 18, "txtPriceOut"},
      {"a destination price that is no number", "J2", text("txtPriceOut", "x"), 19, "txtPriceOut"},
      {"an empty source commission", "J2", text("txtCommissionIn", ""), 21, "txtCommissionIn"},
      {"a destination commission that is no number", "J2", text("txtCommissionOut", "x"), 21,
       "txtCommissionOut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t boxes = Boxes().size();
    std::string focus;
    script_.Choose("cmbPortfolioOut", Entry("P2")).Choose("cmbActiveIn", Param(c.kind));
    if (std::string(c.kind) == "J3") script_.Choose("cmbGroupNameIn", "Opts");
    if (std::string(c.kind) == "J2") script_.Choose("cmbGroupNameIn", "Tech");
    if (std::string(c.kind) == "J7") script_.SetText("txtPriceIn", "100");
    if (std::string(c.kind) != "J7") script_.SetText("cmbGroupNameOut", "Moved");
    script_.SetText("txtPriceOut", "10").SetText("txtCommissionOut", "1");
    Step(c.breaks).Press("cmdOK").Answer(pu::vbOK);
    Step([&](frmTransfer& t) {
      focus = t.ActiveControl() ? t.ActiveControl()->Name() : "";
    }).Press("cmdCancel");
    pf_->Transfer();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.message == 16 ? "Quantity" : ""));
    EXPECT_EQ(focus, c.focus);
  }
  EXPECT_EQ(Block("ABC"), "S|100");
  EXPECT_EQ(Block("ABC", "P2"), "");
}

TEST_F(TransferDialogTest, WhatPassesAndIsBooked) {
  SecondPortfolio();
  Hold("P1", "Tech", "ABC", "J2", 100, 12.5);
  // Money tests only date, time, kinds, amounts and commissions: the hidden quantity box holds
  // no number; an amount of 0 passes, so does a negative amount arriving.
  script_.Choose("cmbPortfolioOut", Entry("P2")).Choose("cmbActiveIn", Param("J7"));
  Step([](frmTransfer& t) { t.txtNumberOut.Text("none"); })
      .SetText("txtPriceIn", "0")
      .SetText("txtPriceOut", "-5")
      .Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Journal("P2"), "EUR," + Param("N4") + ",1,-5,-5,0");
  // A part of a holding to a new group of P2, numbers typed with a period under German
  // settings: written back with the comma before the booking.
  {
    pr::ScopedRegional german(pr::RegionalSettings::German());
    pf_ = NewPortfolio();  // the library takes the decimal separator when an object is made
    script_.Choose("cmbPortfolioOut", Entry("P2"))
        .SetText("cmbGroupNameOut", "Moved")
        .SetText("txtNumberOut", "40.5")
        .SetText("txtPriceOut", "12.25");
    std::string number;
    Step([&](frmTransfer& t) { number = t.txtNumberOut.Text(); }).Press("cmdOK");
    pf_->Transfer();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(number, "40.5");
  }
  EXPECT_EQ(TrancheCell(1, 8, "ABC", "P2"), "40.5");
  EXPECT_EQ(TrancheCell(1, 9, "ABC", "P2"), "12.25");
  EXPECT_EQ(Block("ABC"), "S|59.5");
  EXPECT_EQ(pa::CStr(Sheet("P2").Cells(6, 1)->Value2()), "Moved");
}

TEST_F(TransferDialogTest, AHoldingTheDestinationHasNoRowForStaysWhereItWas) {
  // P2's sheet is full: the row of the holding arriving cannot be inserted. Whatever the user
  // answers to the host's error, neither portfolio books anything and the user is told.
  SecondPortfolio();
  Hold("P1", "Tech", "ABC", "J2", 100, 12.5);
  Sheet("P2").Cells(ph::MaxRows, 1)->SetValue(Variant("kept"));
  const std::string before = Block("ABC") + "#" + Journal("P1") + "#" + Journal("P2") + "#" + Cash("P1") +
                             "#" + Cash("P2") + "#" + Block("ABC", "P2");
  for (int answer : {pu::vbAbort, pu::vbIgnore}) {
    SCOPED_TRACE(answer);
    const std::size_t boxes = Boxes().size();
    script_.Choose("cmbPortfolioOut", Entry("P2"))
        .SetText("cmbGroupNameOut", "Moved")
        .SetText("txtNumberOut", "40")
        .SetText("txtPriceOut", "12.25")
        .Press("cmdOK")
        .Answer(answer)
        .Answer(pu::vbOK);
    pf_->Transfer();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(Block("ABC") + "#" + Journal("P1") + "#" + Journal("P2") + "#" + Cash("P1") + "#" + Cash("P2") +
                  "#" + Block("ABC", "P2"),
              before);
    ASSERT_EQ(Boxes().size(), boxes + 2);
    EXPECT_EQ(Boxes().back().prompt, Message(116, "ABC", "P2"));
  }
}

TEST_F(TransferDialogTest, AHoldingBecomingMoneyLeavesWhole) {
  // The quantity is hidden where a holding arrives as money: the whole holding leaves, worth
  // the amount proposed for it.
  SecondPortfolio();
  Hold("P1", "Bonds", "BND", "J6", 10, 12.5);
  std::string proposed;
  script_.Choose("cmbActiveIn", Param("J6"));
  Step([&](frmTransfer& t) {
    EXPECT_FALSE(t.txtNumberOut.Visible());
    proposed = t.txtNumberOut.Text();
  })
      .Choose("cmbPortfolioOut", Entry("P2"))
      .Choose("cmbActiveOut", Param("J7"))
      .SetText("txtPriceOut", "125")
      .Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(proposed, "10");
  EXPECT_EQ(Block("BND"), "");
  EXPECT_EQ(Cash("P2"), "5125,,,0,");
}

TEST_F(TransferDialogTest, TheChooserSetsTheDestinationSourceAndKeepsTheDateAndTime) {
  cdt::FakeManagerRegistration manager(ChooserSources());
  SecondPortfolio();
  Hold("P1", "Tech", "ABC", "J2", 100, 12.5);
  std::string active, incoming, source, date;
  script_.SetText("DTPDate", "6/1/2023").Press("cmdSelect");
  script_.Do("chooser", [&](pu::Form& form) {
    auto& chooser = static_cast<frmSelectDS_EX&>(form);
    active = chooser.Active();
    incoming = chooser.DataSourse();
  });
  // Cancel in the chooser hands back no source, which the dialog shows as X2's text.
  script_.Press("cmdCancel");
  Step([&](frmTransfer& t) {
    source = t.txtPriceSourceOut.Caption();
    date = pa::CStr(t.DTPDate.Value());
  }).Press("cmdCancel");
  pf_->Transfer();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(active, Param("J2"));
  EXPECT_EQ(incoming, Param("X2"));
  EXPECT_EQ(source, Param("X2"));
  EXPECT_EQ(date, "6/1/2023");
  EXPECT_FALSE(TheSelectDSDialog().IsLoaded());
}

TEST_F(TransferDialogTest, ADerivativeDestinationListsItsOwnSymbols) {
  // The destination list holds P2's calls of its group: the source's symbol where P2 holds it
  // too, else P2's first; money shows nothing of a holding.
  SecondPortfolio();
  Hold("P1", "Opts", "C50", "J3", 4, 1.5);
  Hold("P1", "Opts", "X70", "J3", 2, 0.5);
  Hold("P2", "Opts", "B40", "J3", 1, 2);
  Hold("P2", "Opts", "C50", "J3", 1, 2);
  std::string held, copied, first, cash;
  script_.Choose("cmbPortfolioOut", Entry("P2"))
      .Choose("cmbActiveIn", Param("J3"))
      .Choose("cmbTikkerIn", "C50");
  Step([&](frmTransfer& t) {
    held = t.cmbTikkerOut.Text() + "|" + std::to_string(t.cmbTikkerOut.ListCount());
  }).Choose("cmbTikkerIn", "X70");
  // A symbol change keeps the destination's list and types the source's symbol into it; the
  // destination group's click refills it, without X70.
  Step([&](frmTransfer& t) { copied = t.cmbTikkerOut.Text(); }).Choose("cmbGroupNameOut", "Opts");
  Step([&](frmTransfer& t) { first = t.cmbTikkerOut.Text(); }).Choose("cmbActiveIn", Param("J7"));
  Step([&](frmTransfer& t) {
    cash = t.txtNumberIn.Caption() + "|" + t.cmbTikkerIn.Text();
  }).Press("cmdCancel");
  pf_->Transfer();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(held, "C50|2");
  EXPECT_EQ(copied, "X70");
  EXPECT_EQ(first, "B40");
  EXPECT_EQ(cash, "2|X70");
}

}  // namespace
}  // namespace hdvo::testing
