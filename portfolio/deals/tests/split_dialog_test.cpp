// The split dialog on its own: the tranche grid for a ratio, the user's corrections of a new
// quantity or price and the rest they leave, the checks against the ratio in the message line,
// and the checks of Run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "deal_commands_support.h"
#include "hdvo/frm_split.h"

namespace hdvo::testing {
namespace {

// Lays tranches into the portfolio table, queues the user's actions and lets the split dialog play
// them while it is shown modally. `Hold` makes the deals and `Step` queues a look at the open
// dialog, which copies texts into locals of the test. Actions must be queued before the dialog is
// shown, and the queue must end with a button that closes it. Most expectations are checked
// afterwards, on those copies, on the message boxes and on the table itself.
class SplitDialogTest : public DealCommandsTest {
 protected:
  void Hold(const std::string& group, const std::string& symbol, const char* kind, double number,
            double price) {
    // Each deal gets its own day, 45001 for the first and 45002 for the second, so that two
    // tranches of one symbol never share a date.
    DealSpec d;
    d.group = group;
    d.symbol = symbol;
    d.kind = kind;
    d.number = Variant(number);
    d.price = Variant(price);
    d.day = 45000 + static_cast<double>(++deals_);
    pf_->PrimaryPut(kDealOpen);
    Deal(d);
  }
  // The step runs later, during the modal show, so whatever it captures by reference must live
  // until then. The cast is unchecked and holds only while the split dialog is the form being
  // driven.
  pu::ScriptedDriver& Step(std::function<void(frmSplit&)> step) {
    return script_.Do("step",
                      [step = std::move(step)](pu::Form& form) { step(static_cast<frmSplit&>(form)); });
  }
  // A grid row's columns 1 to 3 and 5 to 8, "|"-joined.
  static std::string GridRow(frmSplit& s, int row) {
    std::string out;
    // Column 0 is the group and column 4 has no caption, so both are left out. The seven texts are
    // quantity, price, cost, new quantity, new price, new cost and difference.
    for (int c : {1, 2, 3, 5, 6, 7, 8})
      out += (out.empty() ? "" : "|") + s.TDBGridSplit.Columns(c).CellText(row);
    return out;
  }
  int deals_ = 0;
};

TEST_F(SplitDialogTest, TheGridFollowsTheRatioAndTheCorrections) {
  Hold("Tech", "ABC", "J2", 15, 40);
  Hold("Tech", "XYZ", "J2", 100, 30);
  std::string one_to_ten, message, rest, captions, colours;
  script_.Choose("cmbTikker", "ABC");
  Step([&](frmSplit& s) {
    // The design ratio 1 : 10.
    one_to_ten = GridRow(s, 0);
    message = s.lblErrorMessage.Caption();
    rest = s.lbltxtSumRest.Caption();
    for (int c = 0; c < 9; ++c) captions += s.TDBGridSplit.Columns(c).Caption() + "|";
    EXPECT_EQ(s.TDBGridSplit.Columns(4).BackColor(), 16777088);
    EXPECT_EQ(s.chkSaveRest.Value(), pu::vbChecked);
    EXPECT_TRUE(s.cmbRest.Visible());
  })
      .Choose("cmbTikker", "XYZ")
      .SetText("txtSplit1", "3")
      .SetText("txtSplit2", "2");
  std::string fraction, after_edit;
  // At 3 : 2 the 100 units become 66.6667. The fraction turns the new quantity's column red, and
  // the correction to 66 below turns it black again.
  Step([&](frmSplit& s) {
    fraction = GridRow(s, 0) + "#" + s.lblErrorMessage.Caption();
    EXPECT_EQ(s.TDBGridSplit.Columns(5).ForeColor(), pu::vbRed);
  }).EditCell("TDBGridSplit", 0, 5, "66");
  Step([&](frmSplit& s) {
    after_edit = GridRow(s, 0) + "#" + s.lbltxtSumRest.Caption() + "#" + s.lblErrorMessage.Caption();
    EXPECT_EQ(s.TDBGridSplit.Columns(5).ForeColor(), pu::vbBlack);
    EXPECT_EQ(s.lbltxtSumRest.ForeColor(), pu::vbRed);
    EXPECT_EQ(s.txtSplit1.ForeColor(), pu::vbRed);
  }).Press("cmdCancel");
  pf_->PortfolioSplit();
  EXPECT_EQ(script_.Pending(), 0u);
  // 15 units at 40 split 1 : 10 give 15 x 10 = 150 at 40 / 10 = 4, and both costs are 600.
  EXPECT_EQ(one_to_ten, "15|40|600|150|4|600|0");
  EXPECT_EQ(message, "");
  EXPECT_EQ(rest, "0");
  EXPECT_EQ(captions, "Group|Quantity|Price|Cost||New Quantity|New Price|New Cost|Difference|");
  // The new price is 30 x 3 / 2 = 45. The new quantity is rounded to four places before it is
  // multiplied, so 66.6667 x 45 = 3000.0015 and the difference is -0.0015.
  EXPECT_EQ(fraction, "100|30|3000|66.6667|45|3000.0015|-0.0015#" + Param("E89"));
  // 66 x 45 = 2970 leaves a rest of 30. The quantity no longer matches 3 : 2, so the message
  // changes from E89 to E91.
  EXPECT_EQ(after_edit, "100|30|3000|66|45|2970|30#30#" + Param("E91"));
}

TEST_F(SplitDialogTest, RatiosThatAreEmptyFractionalOrNoNumber) {
  Hold("Tech", "ABC", "J2", 100, 30);
  struct Case {
    const char *s1, *s2;
    const char* row;  // new quantity and new price
    const char* message;
  };
  const Case cases[] = {
      {"1", "", "0|0", "E92"},
      {"0", "2", "0|0", "E92"},
      // Built with 2 (halves to even) but checked against 1.5.
      {"1.5", "1", "50|60", "E91"},
      {"1", "x", "1000|3", "E83"},  // the grid of 1 : 10 stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + ":" + c.s2);
    std::string row, message, focus;
    script_.SetText("txtSplit1", c.s1).SetText("txtSplit2", c.s2);
    // The grid is read before the focus moves, because leaving a box runs its own check.
    Step([&](frmSplit& s) {
      row = s.TDBGridSplit.Columns(5).CellText(0) + "|" + s.TDBGridSplit.Columns(6).CellText(0);
      message = s.lblErrorMessage.Caption();
      // Leaving a box that holds no number puts the focus back.
      s.cmbRest.SetFocus();
      focus = s.ActiveControl()->Name();
    }).Press("cmdCancel");
    pf_->PortfolioSplit();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(message, Param(c.message));
    // Only the text that is no number holds the focus. An empty box or a 0 shows E92 but lets the
    // user leave.
    EXPECT_EQ(focus, std::string(c.message) == "E83" ? "txtSplit2" : "cmbRest");
  }
}

TEST_F(SplitDialogTest, OnlyTheNewQuantityAndPriceTakeEditsAndJ5CostsAsTheTableDoes) {
  Hold("Tech", "FUT", "J5", 2, 1.5);
  std::string before, after;
  // The kind is chosen first, since the list of symbols follows it.
  script_.Choose("cmbActive", Param("J5")).SetText("txtSplit1", "1").SetText("txtSplit2", "2");
  Step([&](frmSplit& s) { before = GridRow(s, 0); })
      .EditCell("TDBGridSplit", 0, 2, "99")
      .EditCell("TDBGridSplit", 0, 7, "99")
      // The same new quantity typed again: the row's cost agrees with the table's.
      .EditCell("TDBGridSplit", 0, 5, "4");
  Step([&](frmSplit& s) { after = GridRow(s, 0) + "#" + s.lbltxtSumRest.Caption(); }).Press("cmdCancel");
  pf_->PortfolioSplit();
  EXPECT_EQ(before, "2|1.5|3|4|0.75|3|0");
  // The 99s typed into the price and the new cost left no trace. The cost of this kind is quantity
  // x price, 4 x 0.75 = 3, so retyping the 4 leaves a rest of 0.
  EXPECT_EQ(after, "2|1.5|3|4|0.75|3|0#0");
}

TEST_F(SplitDialogTest, RunChecksInOrder) {
  // The grid puts Fin before Tech although Tech is laid first: row 0 is the 10 units at 20, row 1
  // the 100 units at 30.
  Hold("Tech", "ABC", "J2", 100, 30);
  Hold("Fin", "ABC", "J2", 10, 20);
  using Breaks = std::function<void(pu::ScriptedDriver&)>;
  struct Case {
    const char* name;
    Breaks breaks;
    int message;
    const char* focus;
    // Both stay -1 where the refusal concerns a control outside the grid, and the cell is then not
    // compared.
    int row = -1, column = -1;  // the grid's current cell for a refused cell
  };
  // The three helpers only queue the fault. It happens in the open dialog, before OK is pressed.
  auto in = [this](std::function<void(frmSplit&)> step) {
    return [this, step = std::move(step)](pu::ScriptedDriver&) { Step(step); };
  };
  auto text = [](const char* box, const char* value) {
    return [box, value](pu::ScriptedDriver& script) { script.SetText(box, value); };
  };
  auto cell = [](int row, int column, const char* value) {
    return [row, column, value](pu::ScriptedDriver& script) {
      script.EditCell("TDBGridSplit", row, column, value);
    };
  };
  // The ratio boxes are checked before the cells: a 0 in a box is refused there, although it
  // leaves zeros in the grid too. A negative ratio passes the boxes and is refused at the first
  // cell it spoils, 10 x -10 = -100 in row 0.
  const Case cases[] = {
      {"no date", in([](frmSplit& s) { s.DTPDate.Value(Variant::Null()); }), 12, "DTPDate"},
      {"no time", in([](frmSplit& s) { s.DTPTime.Value(Variant::Null()); }), 14, "DTPTime"},
      {"no old units", text("txtSplit1", ""), 16, "txtSplit1"},
      {"old units 0", text("txtSplit1", "0"), 92, "txtSplit1"},
      {"new units no number", text("txtSplit2", "ten"), 16, "txtSplit2"},
      {"new units 0", text("txtSplit2", "0"), 92, "txtSplit2"},
      // Away from the kind list first: leaving it refills the symbols.
      {"no symbol", in([](frmSplit& s) {
         s.cmbRest.SetFocus();
         s.cmbTikker.ListIndex(-1);
       }),
       11, "cmbTikker"},
      {"a symbol without tranches", in([](frmSplit& s) {
         s.cmbRest.SetFocus();
         s.cmbTikker.AddItem("NONE");
         s.cmbTikker.ListIndex(s.cmbTikker.ListCount() - 1);
         // A symbol that is not held gives a grid without rows, and Run refuses it with the same
         // message as no symbol.
         EXPECT_EQ(s.LastRow(), -1);
       }),
       11, "cmbTikker"},
      {"a new quantity that is no number", cell(0, 5, "some"), 16, "TDBGridSplit", 0, 5},
      {"a new quantity of 0", cell(1, 5, "0"), 92, "TDBGridSplit", 1, 5},
      {"a negative ratio", text("txtSplit2", "-10"), 86, "TDBGridSplit", 0, 5},
      {"an empty new price", cell(1, 6, ""), 16, "TDBGridSplit", 1, 6},
      {"a new price that is no number", cell(0, 6, "abc"), 16, "TDBGridSplit", 0, 6},
      {"a new price of 0", cell(1, 6, "0"), 92, "TDBGridSplit", 1, 6},
      {"a negative new price", cell(0, 6, "-1"), 86, "TDBGridSplit", 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t boxes = Boxes().size();
    std::string focus;
    int row = -1, column = -1;
    c.breaks(script_);
    script_.Press("cmdBuy").Answer(pu::vbOK);
    // Run has refused and the dialog is still open, so focus and current cell can be read before
    // Cancel closes it.
    Step([&](frmSplit& s) {
      focus = s.ActiveControl() ? s.ActiveControl()->Name() : "";
      row = s.TDBGridSplit.Row();
      column = s.TDBGridSplit.Col();
    }).Press("cmdCancel");
    pf_->PortfolioSplit();
    EXPECT_EQ(script_.Pending(), 0u);
    // Exactly one box may have come, so the last one is this case's refusal and no later check
    // spoke as well.
    ASSERT_EQ(Boxes().size(), boxes + 1);
    // Message 16 names the field it refuses: a ratio box, or the grid column of the cell.
    const std::string field = c.message != 16 ? ""
                              : c.column == 5 ? "New Quantity"
                              : c.column == 6 ? "New Price"
                                              : "Split";
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, field));
    EXPECT_EQ(focus, c.focus);
    if (c.row >= 0) {
      // Row and column are compared as one number, 15 for row 1, column 5; the columns stay below
      // 10.
      EXPECT_EQ(row * 10 + column, c.row * 10 + c.column);
    }
  }
  // None of the refused runs has touched the table.
  EXPECT_EQ(Block("ABC"), "S|10|S|100");
}

TEST_F(SplitDialogTest, RunLeavesOneRowOfTheTableATrancheWithTheRatioAsTyped) {
  Hold("Tech", "ABC", "J2", 100, 30);
  Hold("Fin", "ABC", "J2", 10, 20);
  // The quantities are built with 1.5 rounded to 2: 10 x 3 / 2 = 15 at 20 x 2 / 3 = 13.3333. Tech
  // would get 150 and is corrected to 201, which Run accepts although it does not fit the ratio.
  script_.SetText("txtSplit1", "1.5")
      .SetText("txtSplit2", "3")
      .EditCell("TDBGridSplit", 1, 5, "201")
      .Press("cmdBuy");
  pf_->PortfolioSplit();
  EXPECT_EQ(script_.Pending(), 0u);
  // The result is read from the dialog after it has closed, so `tbl` must outlast the modal show.
  const Variant tbl = TheSplitDialog().tbl();
  ASSERT_TRUE(tbl.IsArray());
  const pa::SafeArray& rows = tbl.Array();
  EXPECT_EQ(rows.UBound(1), 2);
  EXPECT_EQ(rows.UBound(2), 7);
  std::string out;
  for (std::int32_t r = 1; r <= 2; ++r)
    for (std::int32_t c = 1; c <= 7; ++c)
      if (c != 5) out += pa::CStr(rows.Get(r, c)) + (c == 7 ? "#" : "|");
  EXPECT_EQ(out, "Fin|ABC|15|13.3333|" + Param("J2") + "|1.5/3#Tech|ABC|201|20|" + Param("J2") + "|1.5/3#");
  EXPECT_EQ(Block("ABC"), "S|15|S|201");
}

TEST_F(SplitDialogTest, TheRestKeepsTheCentsOfLargeAmounts) {
  // 123456 at 78.9 cost 9740678.4; a new price of 0 leaves all of it, which a single-precision
  // sum would show as 9740678.
  Hold("Tech", "ABC", "J2", 123456, 78.9);
  std::string rest;
  // The old units stay at the design value 1, so the ratio is 1 : 1 and the quantity does not
  // change. The price of 0 is refused only by Run, which this test never reaches.
  script_.SetText("txtSplit2", "1").EditCell("TDBGridSplit", 0, 6, "0");
  Step([&](frmSplit& s) { rest = s.lbltxtSumRest.Caption(); }).Press("cmdCancel");
  pf_->PortfolioSplit();
  EXPECT_EQ(rest, "9740678.4");
}

// Unloading releases the owner, which may be the last portfolio object: the dialogs it releases
// leave the one being unloaded alone.
TEST_F(SplitDialogTest, UnloadingMayReleaseTheLastPortfolio) {
  Hold("Tech", "ABC", "J2", 15, 40);
  script_.Press("cmdCancel");
  // The dialog is shown directly, not through `PortfolioSplit`, so that the test itself decides
  // when it is unloaded.
  frmSplit& dialog = TheSplitDialog();
  dialog.Owner(pf_.get());
  dialog.Show(pu::vbModal);
  // Cancel ends the modal show but leaves the dialog loaded and holding its owner; without that
  // the unload below would have nothing to release.
  ASSERT_TRUE(dialog.IsLoaded());
  pf_ = nullptr;
  ASSERT_EQ(LivePortfolios(), 1);
  pu::Unload(dialog);
  EXPECT_EQ(LivePortfolios(), 0);
  EXPECT_FALSE(dialog.IsLoaded());
}

}  // namespace
}  // namespace hdvo::testing
