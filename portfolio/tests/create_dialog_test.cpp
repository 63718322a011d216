// The create dialog: which names and numbers it refuses, with which message and where the
// focus goes, what it writes back into the number fields, and its layout with and without the
// cross-rate row.
#include <string>
#include <vector>

#include "platform/runtime/regional.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

// Runs the dialog from a script: the entries, presses and answers are queued first and played when
// `ShowCreatePortfolio` opens the form.
class CreateDialog : public PortfolioTest {
 protected:
  // What Create answered for the fields: the message box (empty when none) and the focus, then
  // the dialog is cancelled.
  struct Refusal {
    std::string prompt;
    std::string focus;
    std::vector<std::string> fields;  // commission, balance, first and second cross-rate amount
  };
  // The defaults are valid numbers, so a test passes only the values it wants refused. The script
  // must be used up at the end, which shows that the dialog stayed open after the refusal until
  // Cancel.
  Refusal Refused(const std::string& name, const std::string& commission = "10",
                  const std::string& balance = "0", const std::string& rate1 = "1",
                  const std::string& rate2 = "1") {
    Refusal out;
    // Boxes pile up over a test, so only the growth from here on belongs to this call.
    const std::size_t boxes = Boxes().size();
    script_.SetText("txtPortfolioName", name).SetText("txtDefaultCommission", commission);
    script_.SetText("txtOpenBalance", balance);
    if (Later()) script_.SetText("txtCurrency1", rate1).SetText("txtCurrency2", rate2);
    // The fields are read between the message and Cancel, while the form still holds what Create
    // left in it.
    script_.Press("cmdCreate").Answer(pu::vbOK).Do("the focus and the fields", [&](pu::Form& form) {
      auto& d = static_cast<frmCreate&>(form);
      out.focus = form.ActiveControl() ? form.ActiveControl()->Name() : "";
      out.fields = {d.txtDefaultCommission.Text(), d.txtOpenBalance.Text(), d.txtCurrency1.Text(),
                    d.txtCurrency2.Text()};
    });
    script_.Press("cmdCancel");
    pf_->ShowCreatePortfolio();
    EXPECT_EQ(script_.Pending(), 0u);
    // Exactly one new box counts. With none or several the prompt stays empty and the caller's
    // comparison with a message fails.
    if (Boxes().size() == boxes + 1) out.prompt = Boxes().back().prompt;
    return out;
  }
  // Whether the workbook already has a portfolio, which decides if the cross-rate fields are in
  // use.
  bool Later() {
    const std::string count = pf_->GetProperty(book_->Name(), "kolPortfolio");
    return !count.empty() && count != "0";
  }
};

TEST_F(CreateDialog, NamesRefusedWithTheirMessagesAndNothingMade) {
  struct Case {
    const char* name;
    int message;
  };
  // Case makes no difference: C3X and c3x get the same message. The last name has 19 characters;
  // with the 13 of "_Transactions" it would make 32, one more than a sheet name may have.
  const Case cases[] = {{"", 2},     {"2010", 3},   {"My Folio", 29},
                        {"A-B", 29}, {"X.Y", 29},   {"C3X", 4},
                        {"c3x", 4},  {"Total", 29}, {"ABCDEFGHIJKLMNOPQRS", 29}};
  const std::vector<std::string> sheets = SheetOrder(*book_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal r = Refused(c.name);
    EXPECT_EQ(r.prompt, Message(c.message));
    EXPECT_EQ(r.focus, "txtPortfolioName");
  }
  // Checked once after all cases: none of the refusals may have left a sheet or a property behind.
  EXPECT_EQ(SheetOrder(*book_), sheets);
  EXPECT_EQ(Properties(), 0u);
}

TEST_F(CreateDialog, NamesAcceptedAndASheetOfTheNameRefused) {
  // Eighteen characters are the most a portfolio's journal sheet leaves.
  for (const char* name : {"C", "CX1", "R1C1", "Test_1", "ABCDEFGHIJKLMNOPQR"}) {
    SCOPED_TRACE(name);
    Create(name);
    EXPECT_NE(book_->FindSheet(name), nullptr);
    EXPECT_NE(book_->FindSheet(std::string(name) + "_Transactions"), nullptr);
  }
  EXPECT_TRUE(Boxes().empty());
  for (const char* sheet : {"TEST", "test_Transactions"}) {
    SCOPED_TRACE(sheet);
    // A fresh fixture for each case, so that the renamed sheet is the only one in the way. The
    // second case shows that a taken journal name is enough for a refusal.
    TearDown();
    SetUp();
    book_->Worksheets()->Item(Variant(1))->SetName(sheet);
    const Refusal r = Refused("test");
    // The message shows the typed name in capitals, not the name of the sheet it met.
    EXPECT_EQ(r.prompt, Message(9, "TEST"));
    EXPECT_EQ(r.focus, "txtPortfolioName");
  }
  // A portfolio's own sheet, too.
  Create("P1");
  EXPECT_EQ(Refused("p1").prompt, Message(9, "P1"));
}

TEST_F(CreateDialog, NumbersRefusedInOrderTheEarlierOnesWrittenBackInTheUsersForm) {
  // Set before the portfolio object is made, and put back when the test ends.
  pr::ScopedRegional german(pr::RegionalSettings::German());
  pf_ = NewPortfolio();
  // Both numbers are wrong, yet only the commission's message comes: it is checked first.
  Refusal r = Refused("P1", "abc", "x");
  EXPECT_EQ(r.prompt, Message(5));
  EXPECT_EQ(r.focus, "txtDefaultCommission");
  r = Refused("P1", "1.5", "");
  EXPECT_EQ(r.prompt, Message(7));
  EXPECT_EQ(r.focus, "txtOpenBalance");
  // The commission was read and rewritten with a decimal comma although the balance after it was
  // refused.
  EXPECT_EQ(r.fields[0], "1,5");
  // Without portfolios the cross-rate amounts are neither shown nor read.
  script_.SetText("txtPortfolioName", "P1").Do("letters in the hidden amounts", [](pu::Form& form) {
    // Set on the form itself, since `Refused` leaves these fields alone while there is no
    // portfolio. The creation must succeed in spite of the letters.
    static_cast<frmCreate&>(form).txtCurrency1.Text("x");
    static_cast<frmCreate&>(form).txtCurrency2.Text("y");
  });
  script_.Press("cmdCreate");
  pf_->ShowCreatePortfolio();
  EXPECT_EQ(script_.Pending(), 0u);
  ASSERT_NE(book_->FindSheet("P1"), nullptr);

  // P1 exists now, so the same kind of entry is read and refused.
  r = Refused("P2", "2", "5", "x", "1");
  EXPECT_EQ(r.prompt, Message(83));
  EXPECT_EQ(r.focus, "txtCurrency1");
  // The first amount was written back before the second was refused.
  r = Refused("P2", "2", "5", "0.8", "");
  EXPECT_EQ(r.prompt, Message(83));
  EXPECT_EQ(r.focus, "txtCurrency2");
  EXPECT_EQ(r.fields, (std::vector<std::string>{"2", "5", "0,8", ""}));
  // One box for each of the four refusals; the creation of P1 between them showed none.
  EXPECT_TRUE(Boxes().size() == 4u);
}

// Opens the dialog before and after the first creation and compares what it shows; the row adds
// 2850 - 2385 = 465 to the height.
TEST_F(CreateDialog, TheCrossRateRowAndTheHeightFollowThePortfoliosOfTheWorkbook) {
  struct Seen {
    bool row;
    float height;
    std::string echo;
  };
  std::vector<Seen> seen;
  auto look = [&](pu::Form& form) {
    auto& d = static_cast<frmCreate&>(form);
    // Typing a currency should change the caption of `lblCurrency1` only while the row is shown.
    d.txtCurrency.Text("CHF");
    seen.push_back({d.txtCurrency1.Visible() && d.lblEqa.Visible() && d.lblCurrency2.Enabled(), form.Height(),
                    d.lblCurrency1.Caption()});
  };
  script_.Do("look", look).Press("cmdCancel");
  pf_->ShowCreatePortfolio();
  Create("P1");
  script_.Do("look", look).Press("cmdCancel");
  pf_->ShowCreatePortfolio();
  // Fatal, because the checks below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].row);
  EXPECT_EQ(seen[0].height, 2385);
  EXPECT_EQ(seen[0].echo, "$");  // hidden, it does not follow the typing
  EXPECT_TRUE(seen[1].row);
  EXPECT_EQ(seen[1].height, 2850);
  EXPECT_EQ(seen[1].echo, "CHF");
}

TEST_F(CreateDialog, TheInvestedMoneyLabelGoesByItsName) {
  const pu::Control* label = TheCreateDialog().FindControl("Label3");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(static_cast<const pu::Label*>(label)->Caption(), "Invested Money:");
}

// Help leaves the dialog open, so Cancel can follow in the same script. The second run closes by
// the frame with a valid name typed in, to show that a filled form alone creates nothing.
TEST_F(CreateDialog, HelpCancelAndTheCloseBoxCreateNothing) {
  script_.Press("cmdHelp").Press("cmdCancel");
  pf_->ShowCreatePortfolio();
  script_.SetText("txtPortfolioName", "P1").CloseByFrame();
  pf_->ShowCreatePortfolio();
  ASSERT_EQ(script_.HelpTopics().size(), 1u);
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Create.htm");
  EXPECT_EQ(book_->FindSheet("P1"), nullptr);
  EXPECT_EQ(Properties(), 0u);
  // The dialog object outlives the run, so it must not keep hold of its owner.
  EXPECT_EQ(TheCreateDialog().Owner(), nullptr);
}

}  // namespace
}  // namespace hdvo::testing
