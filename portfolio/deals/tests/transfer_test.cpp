// Transfers between portfolios: money and holdings, into money or a position, within one
// portfolio, between two and across workbooks; the checks before the first booking.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "deal_commands_support.h"

namespace hdvo::testing {
namespace {

class TransferTest : public DealCommandsTest {
 protected:
  void SetUp() override {
    DealCommandsTest::SetUp();
    Create("P2", "5000", "EUR", "1", "1.25");
    Sheet("P1").Select();
  }
  std::string Entry(const std::string& sheet, ph::Workbook* book = nullptr) {
    return (book ? *book : *book_).Name() + " - " + sheet;
  }
  // What the dialog's own events show (the source's holding, a fixed destination), set as they
  // would leave it.
  pu::ScriptedDriver& Shown(std::function<void(frmTransfer&)> step) {
    return script_.Do("shown",
                      [step = std::move(step)](pu::Form& form) { step(static_cast<frmTransfer&>(form)); });
  }
  // A holding of BND (kind J6) in Tech, 10 at 12.5, and the dialog set to move it to P2: 4 of
  // it as a position of J6, or the whole holding (the quantity is hidden then) as money.
  pu::ScriptedDriver& MoveBonds(const std::string& side, const std::string& arrives_as) {
    DealSpec d;
    d.symbol = "BND";
    d.kind = "J6";
    d.side = side;
    d.number = Variant(10.0);
    Deal(d);
    script_.Choose("cmbPortfolioOut", Entry("P2"))
        .Choose("cmbActiveIn", Param("J6"))
        .Choose("cmbLongShortIn", Param(side.c_str()))
        .Choose("cmbActiveOut", Param(arrives_as.c_str()));
    if (arrives_as != "J7") script_.SetText("cmbGroupNameOut", "Bonds").SetText("txtNumberOut", "4");
    return script_.SetText("txtPriceOut", "400").SetText("DTPDate", "6/1/2023");
  }
  // The dialog set to move money to the portfolio entry `to` ("" keeps the one it starts on) as
  // the kind of cell `arrives_as` (none: a later step sets the kind).
  pu::ScriptedDriver& MoveMoney(const std::string& to, const char* arrives_as = "J7") {
    if (!to.empty()) script_.Choose("cmbPortfolioOut", to);
    script_.Choose("cmbActiveIn", Param("J7"));
    if (arrives_as) script_.Choose("cmbActiveOut", Param(arrives_as));
    return script_;
  }
  // A holding of 100 XYZ in Tech at 12.5.
  void HoldShares() {
    DealSpec d;
    d.symbol = "XYZ";
    Deal(d);
  }
  // The dialog set, as its events would leave it, to move `number` of XYZ to P2's group Stocks at
  // 10, arriving as the kind `arrives_as` (its text).
  pu::ScriptedDriver& MoveShares(const std::string& arrives_as, const std::string& number) {
    script_.Choose("cmbPortfolioOut", Entry("P2")).SetText("cmbGroupNameOut", "Stocks");
    return Shown([arrives_as](frmTransfer& t) {
             t.cmbTikkerIn.Text("XYZ");
             t.txtNumberIn.Caption("100");
             t.lbltxtPriceIn.Caption("12.5");
             t.lblcmbActiveOut.Caption(arrives_as);
             t.lblcmbActiveOut.Visible(true);
             t.lblcmbTikkerOut.Caption("XYZ");
             t.lblcmbTikkerOut.Visible(true);
           })
        .SetText("txtNumberOut", number)
        .SetText("txtPriceOut", "10");
  }
};

TEST_F(TransferTest, TheDialogStartsOnTheActivePortfolio) {
  Deal({});
  std::string seen;
  Shown([&](frmTransfer& t) {
    seen = t.cmbPortfolioIn.Text() + "|" + t.cmbPortfolioOut.Text() + "|" + t.cmbActiveIn.Text() + "|" +
           t.cmbActiveOut.Text() + "|" + t.cmbLongShortIn.Text() + "|" + t.cmbLongShortOut.Caption() + "|" +
           t.cmbGroupNameIn.Text() + "|" + t.cmbTikkerOut.Text() + "|" +
           std::to_string(t.cmbPortfolioIn.ListCount());
  }).Press("cmdCancel");
  pf_->Transfer();
  EXPECT_EQ(seen, Entry("P1") + "|" + Entry("P1") + "|" + Param("J2") + "|" + Param("J6") + "|" +
                      Param("T2") + "|" + Param("T2") + "|Tech|ABC|2");
  EXPECT_FALSE(TheTransferDialog().IsLoaded());
  EXPECT_EQ(TheTransferDialog().Owner(), nullptr);
  // Not on a portfolio sheet: message 28 and no dialog.
  Sheet("Total").Select();
  script_.Answer(pu::vbOK);
  pf_->Transfer();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Param("E28"));
}

TEST_F(TransferTest, MoneyToMoneyAndToAPosition) {
  MoveMoney(Entry("P2"))
      .SetText("txtPriceIn", "1000")
      .SetText("txtCommissionIn", "2")
      .SetText("txtPriceOut", "800")
      .Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(Cash("P1"), "9000,,,2,");
  EXPECT_EQ(Journal("P1"), "$," + Param("N5") + ",1,1000,1000,2");
  EXPECT_EQ(Cash("P2"), "5800,,,0,");
  EXPECT_EQ(Journal("P2"), "EUR," + Param("N4") + ",1,800,800,0");
  // Money that arrives as a holding of J6 is entered as a current holding: 10 at 64 brought in
  // as 640 of holdings, its commission of 3 an expense, the tranche under the holding's side.
  MoveMoney(Entry("P2"), "J6")
      .SetText("cmbGroupNameOut", "Bonds")
      .SetText("cmbTikkerOut", "BND")
      .SetText("txtPriceIn", "800")
      .SetText("txtNumberOut", "10")
      .SetText("txtPriceOut", "64")
      .SetText("txtCommissionOut", "3")
      .Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(Cash("P1"), "8200,,,2,");
  EXPECT_EQ(Block("BND", "P2"), "S|10");
  EXPECT_EQ(Cash("P2"), "5800,640,,3,");
  EXPECT_EQ(TrancheCell(1, 5, "BND", "P2"), Param("U2"));
  EXPECT_NE(Journal("P2").find("BND," + Param("N4") + ",10,64,640,3"), std::string::npos);
  // The sheet the command started on is the active one again.
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
  EXPECT_TRUE(Boxes().empty());
  // The undo takes that tranche and books both back.
  Sheet("P2").Select();
  for (std::int32_t row = 6; row < 100; ++row)
    if (pa::CStr(Sheet("P2").Cells(row, 2)->Value2()) == "BND" &&
        pa::CStr(Sheet("P2").Cells(row, 3)->Value2()) != "1")
      Sheet("P2").Cells(row, 3)->Select();
  script_.Press("cmdOK").Answer(pu::vbOK);
  pf_->DeleteSymbolTransaction();
  EXPECT_EQ(Block("BND", "P2"), "");
  EXPECT_EQ(Cash("P2"), "5800,0,,0,");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(50, "P2", "1"));
}

TEST_F(TransferTest, AmountsKeepTheirDigits) {
  // Worked out in double precision: a single-precision amount would book 123456.7813.
  MoveMoney(Entry("P2")).SetText("txtPriceIn", "123456.78").SetText("txtPriceOut", "98765.43").Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(T("F3"), "-113456.78");
  EXPECT_EQ(pa::CStr(Sheet("P2").Range(Variant("F3"))->Value2()), "103765.43");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TransferTest, AHoldingToMoneyBooksItsSign) {
  struct Case {
    const char* side;
    const char *source_word, *p2_cash;
  } cases[] = {{"T2", "N5", "5400,,,0,"}, {"T3", "N4", "4600,,,0,"}};
  for (const Case& c : cases) {
    SetUp();
    MoveBonds(c.side, "J7").Press("cmdOK");
    pf_->Transfer();
    EXPECT_EQ(Block("BND"), "") << c.side;
    EXPECT_NE(Journal("P1").find("BND," + Param(c.source_word) + ",10,12.5,125,0"), std::string::npos)
        << c.side;
    EXPECT_EQ(Cash("P2"), c.p2_cash) << c.side;
    EXPECT_EQ(Journal("P2"), "EUR," + Param("N4") + ",1,400,400,0") << c.side;
    EXPECT_TRUE(Boxes().empty());
    TearDown();
  }
}

TEST_F(TransferTest, AHoldingToAPosition) {
  MoveBonds("T2", "J6").Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(Block("BND"), "S|6");
  EXPECT_EQ(T("G3"), "-50");
  EXPECT_EQ(Block("BND", "P2"), "S|4");
  EXPECT_EQ(Cash("P2"), "5000,1600,,0,");
  // A general kind arrives as a current holding of the same kind, under the holding's words.
  HoldShares();
  MoveShares(Param("J2"), "100").Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(Block("XYZ"), "");
  EXPECT_EQ(Block("XYZ", "P2"), "S|100");
  EXPECT_EQ(TrancheCell(1, 5, "XYZ", "P2"), Param("U2"));
  EXPECT_EQ(Cash("P2"), "5000,2600,,0,");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TransferTest, WithinOnePortfolioAndToAnotherWorkbook) {
  MoveMoney("").SetText("txtPriceIn", "300").SetText("txtPriceOut", "300").Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(Cash("P1"), "10000,,,0,");
  EXPECT_EQ(Journal("P1"), "$," + Param("N5") + ",1,300,300,0|$," + Param("N4") + ",1,300,300,0");
  // A portfolio of another open workbook.
  Ref<ph::Workbook> first = book_;
  book_ = app_->Workbooks()->Add();
  Create("Q1", "100", "CHF");
  Ref<ph::Workbook> second = book_;
  book_ = first;
  first->Activate();
  Sheet("P1").Select();
  MoveMoney(Entry("Q1", second.get()))
      .SetText("txtPriceIn", "50")
      .SetText("txtPriceOut", "45")
      .Press("cmdOK");
  pf_->Transfer();
  EXPECT_EQ(Cash("P1"), "9950,,,0,");
  EXPECT_EQ(Cash("Q1", second.get()), "145,,,0,");
  EXPECT_EQ(Journal("Q1", second.get()), "CHF," + Param("N4") + ",1,45,45,0");
  EXPECT_EQ(app_->ActiveWorkbook()->Name(), first->Name());
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TransferTest, ARefusedTransferBooksNeitherSide) {
  HoldShares();
  const std::string journal1 = Journal("P1"), journal2 = Journal("P2"), cash1 = Cash("P1"),
                    cash2 = Cash("P2");
  auto source = [&](const std::string& arrives_as, const std::string& number) {
    MoveShares(arrives_as, number).Press("cmdOK").Answer(pu::vbAbort);
    pf_->Transfer();
  };
  source(Param("J6"), "50");  // a holding of J2 cannot arrive as J6
  // Refused by the dialog: more than held (message 25), a destination price that is no number
  // (19), money into a position without a symbol (11); each then cancelled.
  script_.Choose("cmbPortfolioOut", Entry("P2"))
      .SetText("cmbGroupNameOut", "Stocks")
      .Choose("cmbTikkerIn", "XYZ")
      .SetText("txtNumberOut", "101")
      .Press("cmdOK")
      .Answer(pu::vbOK)
      .Press("cmdCancel");
  pf_->Transfer();
  script_.Choose("cmbPortfolioOut", Entry("P2"))
      .Choose("cmbActiveIn", Param("J7"))
      .Choose("cmbActiveOut", Param("J7"))
      .SetText("txtPriceIn", "50")
      .SetText("txtPriceOut", "fifty")
      .Press("cmdOK")
      .Answer(pu::vbOK)
      .Press("cmdCancel");
  pf_->Transfer();
  // Money arriving as a kind other than money or J6: the booking refuses it.
  script_.Choose("cmbPortfolioOut", Entry("P2")).Choose("cmbActiveIn", Param("J7"));
  Shown([this](frmTransfer& t) {
    t.cmbActiveOut.AddItem(Param("J8"));
    t.cmbActiveOut.ListIndex(t.cmbActiveOut.ListCount() - 1);
  })
      .SetText("txtPriceIn", "50")
      .Press("cmdOK")
      .Answer(pu::vbAbort);
  pf_->Transfer();
  script_.Choose("cmbPortfolioOut", Entry("P2"))
      .Choose("cmbActiveIn", Param("J7"))
      .Choose("cmbActiveOut", Param("J6"))
      .SetText("cmbGroupNameOut", "Bonds")
      .SetText("cmbTikkerOut", "")
      .SetText("txtPriceIn", "50")
      .SetText("txtNumberOut", "1")
      .SetText("txtPriceOut", "50")
      .Press("cmdOK")
      .Answer(pu::vbOK)
      .Press("cmdCancel");
  pf_->Transfer();
  EXPECT_EQ(Block("XYZ"), "S|100");
  EXPECT_EQ(Journal("P1") + "#" + Journal("P2"), journal1 + "#" + journal2);
  EXPECT_EQ(Cash("P1") + "#" + Cash("P2"), cash1 + "#" + cash2);
  ASSERT_EQ(Boxes().size(), 5u);
  EXPECT_EQ(Boxes()[1].prompt, Message(25));
  EXPECT_EQ(Boxes()[2].prompt, Message(19));
  EXPECT_EQ(Boxes()[4].prompt, Message(11));
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_FALSE(TheTransferDialog().IsLoaded());
}

}  // namespace
}  // namespace hdvo::testing
