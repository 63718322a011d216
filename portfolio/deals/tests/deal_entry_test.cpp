// The deal commands through the deal dialog: what each command shows and books, the refusals
// before the dialog, cancel and the frame, purchases and current holdings (cash included).
#include <gtest/gtest.h>

#include "deal_commands_support.h"
#include "platform/host/constants.h"

namespace hdvo::testing {
namespace {

class DealEntryTest : public DealCommandsTest {};

TEST_F(DealEntryTest, EachCommandShowsItsDialogAndBooksNothingWhenCancelled) {
  struct Case {
    void (CPortfolio::*command)();
    std::string title, caption;
    bool held;
    std::int16_t kind;
  } cases[] = {
      {&CPortfolio::Buy, Param("L2"), Param("L2"), false, 0},
      {&CPortfolio::Sell, Param("L3"), Param("L3"), true, 3},
      {&CPortfolio::SellShort, Param("L4"), Param("L4"), false, 0},
      {&CPortfolio::BuyToCover, Param("L5"), Param("L5"), true, 3},
      {&CPortfolio::LongShort, Param("L6"), "OK", false, 1},
      {&CPortfolio::Excercise_CloseDerivate, Param("N3"), "OK", true, 2},
  };
  Deal({});
  const std::string journal = Journal();
  const std::string cash = Cash();
  for (const Case& c : cases) {
    std::string title, caption, commission, currency;
    bool held = false;
    script_.Do("look", [&](pu::Form& form) {
      auto& d = static_cast<frmBuy&>(form);
      title = d.Caption();
      caption = d.cmdBuy.Caption();
      held = d.cmbTikkerL.Visible() && !d.cmbTikker.Visible();
      commission = d.txtCommission.Text();
      currency = d.lblCurencyP.Caption();
      EXPECT_EQ(d.Owner(), pf_.get());
    });
    script_.Press("cmdCancel");
    (pf_.get()->*c.command)();
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(held, c.held) << c.title;
    EXPECT_EQ(commission, "10") << c.title;
    EXPECT_EQ(currency, "$") << c.title;
    EXPECT_EQ(pf_->PrimaryPut(), c.kind) << c.title;
    EXPECT_EQ(pf_->ActiveNameSheet(), "P1");
    EXPECT_EQ(TheBuyDialog().Owner(), nullptr);
    EXPECT_FALSE(TheBuyDialog().IsLoaded());
  }
  // Closed by its frame: nothing either.
  script_.CloseByFrame();
  pf_->Buy();
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(Cash(), cash);
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DealEntryTest, ASheetThatIsNoPortfolioShowsMessage28) {
  for (const std::string& sheet : {std::string("Total"), std::string("P1_Transactions")}) {
    Sheet(sheet).Select();
    script_.Answer(pu::vbOK);
    pf_->Sell();
    ASSERT_EQ(Boxes().size(), sheet == "Total" ? 1u : 2u);
    EXPECT_EQ(Boxes().back().prompt, Param("E28"));
  }
  for (const pu::Shown& shown : script_.History()) EXPECT_NE(shown.form, "frmBuy");
  EXPECT_FALSE(TheBuyDialog().IsLoaded());
}

TEST_F(DealEntryTest, BuyBooksRowsJournalAndCash) {
  script_.SetText("cmbGroupName", "Tech").SetText("cmbTikker", "abc");
  Fill("10", "25", "5").Press("cmdBuy");
  pf_->Buy();
  EXPECT_EQ(Rows(), "Tech,          |Tech,ABC|Tech,ABC|,|Total,");
  EXPECT_EQ(Block(), "S|10");
  EXPECT_EQ(TrancheCell(1, 5), Param("T2"));
  EXPECT_EQ(TrancheCell(1, 9) + " " + TrancheCell(1, 10) + " " + TrancheCell(1, 11), "25 5 255");
  EXPECT_EQ(Journal(), "ABC," + Param("L2") + ",10,25,250,5");
  EXPECT_EQ(Cash(), "10000,,250,5,");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "GroupName_P1"), "Tech");
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DealEntryTest, TheNextDealsDialogListsTheRowsAsEditedByHandSinceTheLast) {
  // Each dialog lists the rows as they stand when it comes up.
  auto symbols = [&](std::string& listed) {
    script_.Do("look", [&listed](pu::Form& form) {
      auto& d = static_cast<frmBuy&>(form);
      for (int i = 0; i < d.cmbTikker.ListCount(); ++i) listed += d.cmbTikker.List(i) + ",";
    });
  };
  std::string first, second;
  symbols(first);
  script_.SetText("cmbGroupName", "Tech").SetText("cmbTikker", "abc");
  Fill("10", "25", "5").Press("cmdBuy");
  pf_->Buy();
  ASSERT_EQ(Rows(), "Tech,          |Tech,ABC|Tech,ABC|,|Total,");
  EXPECT_EQ(first, "");
  // ABC renamed by hand in its symbol and tranche rows: the next dialog lists QRS alone.
  Sheet("P1").Range(Variant("B7:B8"))->SetValue(Variant("QRS"));
  symbols(second);
  script_.Press("cmdCancel");
  pf_->Buy();
  EXPECT_EQ(second, "QRS,");
}

TEST_F(DealEntryTest, ACurrentHoldingBooksTheHoldingsSideWords) {
  struct Case {
    const char *shown, *word, *journal;
    const char* quantity;
    const char* ig;
  } cases[] = {{"T2", "U2", "N4", "100", "2000"}, {"T3", "U3", "N5", "-100", "0"}};
  for (const Case& c : cases) {
    // A current holding has no commission to type.
    script_.Choose("cmbLongShort", Param(c.shown))
        .SetText("cmbGroupName", "Tech")
        .SetText("cmbTikker", c.shown);
    script_.SetText("DTPDate", "1/15/2023")
        .SetText("txtNumber", "100")
        .SetText("txtPrice", "20")
        .Press("cmdBuy");
    pf_->LongShort();
    EXPECT_EQ(Block(c.shown), std::string("S|") + c.quantity);
    EXPECT_EQ(TrancheCell(1, 5, c.shown), Param(c.word));
    EXPECT_EQ(TrancheCell(1, 10, c.shown), "0");  // without commission
    EXPECT_NE(Journal().find(Param(c.journal)), std::string::npos);
    EXPECT_EQ(pf_->GetProperty(book_->Name(), "LongShortP1"), Param(c.shown));
    EXPECT_EQ(T("G3"), c.ig);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DealEntryTest, ACashHoldingKeepsItsSignAndSaysSo) {
  // Cash held short is a debt: the amount typed is above 0, the holding books it below.
  script_.Choose("cmbLongShort", Param("T3")).Choose("cmbActive", Param("J7"));
  script_.SetText("DTPDate", "1/15/2023").SetText("txtPrice", "500").Press("cmdBuy").Answer(pu::vbOK);
  pf_->LongShort();
  EXPECT_EQ(Cash(), "9500,,,,");
  EXPECT_EQ(Journal(), "$," + Param("N5") + ",1,500,500,0");
  EXPECT_EQ(Rows(), ",|Total,");
  ASSERT_EQ(Boxes().size(), 1u);
  std::string expected = Param("E98");
  for (auto [marker, with] : {std::pair{"AdditionalInformation1", "P1"},
                              {"AdditionalInformation2", "500"},
                              {"AdditionalInformation3", "$"}})
    expected.replace(expected.find(marker), std::string(marker).size(), with);
  EXPECT_EQ(Boxes()[0].prompt, expected);
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "ActiveP1"), Param("J7"));
  // An amount of 0 or below is refused by the dialog (message 20); nothing more is booked.
  script_.Choose("cmbLongShort", Param("T2")).Choose("cmbActive", Param("J7"));
  script_.SetText("txtPrice", "-500").Press("cmdBuy").Answer(pu::vbOK).CloseByFrame();
  pf_->LongShort();
  EXPECT_EQ(Cash(), "9500,,,,");
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].prompt, Message(20));
}

TEST_F(DealEntryTest, ADealTheRowsRefuseBooksNoCash) {
  // No symbol: the dialog refuses it (message 11), so the cash cells stay as they were.
  script_.SetText("cmbGroupName", "Tech").SetText("cmbTikker", "");
  Fill("10", "25", "5").Press("cmdBuy").Answer(pu::vbOK).CloseByFrame();
  pf_->Buy();
  EXPECT_EQ(Cash(), "10000,,,,");
  EXPECT_EQ(Journal(), "");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(11));
  // A full sheet takes no row for the deal: after the host's error (aborted) the user is told,
  // and the rows, the journal and the cash stay as they were.
  const std::string rows = Rows(17);
  Sheet("P1").Cells(ph::MaxRows, 2)->SetValue(Variant("kept"));
  script_.SetText("cmbGroupName", "Tech").SetText("cmbTikker", "ABC");
  Fill("10", "25", "5").Press("cmdBuy").Answer(pu::vbAbort).Answer(pu::vbOK);
  pf_->Buy();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(Rows(17), rows);
  EXPECT_EQ(Cash(), "10000,,,,");
  EXPECT_EQ(Journal(), "");
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[2].prompt, Message(116, "ABC", "P1"));
}

TEST_F(DealEntryTest, AnAbortPutsScreenUpdatingOwnerAndDialogBack) {
  app_->ScreenUpdating = true;
  // The journal sheet gone: the booking fails after the dialog was confirmed, and is aborted.
  app_->DisplayAlerts = false;
  Sheet("P1_Transactions").Delete();
  script_.SetText("cmbGroupName", "Tech").SetText("cmbTikker", "ABC");
  Fill("10", "25", "5").Press("cmdBuy");
  for (int i = 0; i < 20; ++i) script_.Answer(pu::vbAbort);
  pf_->Buy();
  EXPECT_GE(Boxes().size(), 1u);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_EQ(TheBuyDialog().Owner(), nullptr);
  EXPECT_FALSE(TheBuyDialog().IsLoaded());
}

}  // namespace
}  // namespace hdvo::testing
