/*
 * Checks a data grid bound to a shared two-dimensional array, driven both from code and by
 * scripted user edits. The form's event handlers append to a log string, so a test can compare the
 * order of events and then read the array to see what was written. Grid rows and columns count
 * from 0 whatever the array's lower bounds are: with the fixture's bounds, grid cell (1,2) is
 * array element (2,3). Script steps are queued first and run inside the modal Show.
 */
#include "platform/ui/grid.h"

#include <string>

#include "platform/automation/convert.h"
#include "platform/ui/errors.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

namespace pa = platform::automation;
using testing::ErrorOf;
using testing::UiTest;

// A deal table as a split dialog keeps it: quantity, price, new quantity, new cost. Only the new
// quantity may be edited; after an edit the row's new cost is computed again.
class frmTable : public Form {
 public:
  frmTable() : Form("frmTable") {
    grdDeals.BeforeColEdit = [this](int col, int key, int& cancel) {
      log += "BeforeColEdit(" + std::to_string(col) + "," + std::to_string(key) + ");";
      // Cancelling here ends the edit before the cell changes: neither the update events nor
      // AfterColEdit follow.
      if (col != 2) cancel = 1;
    };
    // Text() already returns the typed text at this point, while old carries the value it would
    // replace. Cancelling puts old back, yet AfterColEdit still runs.
    grdDeals.BeforeColUpdate = [this](int col, pa::Variant& old, int& cancel) {
      log += "BeforeColUpdate(" + std::to_string(col) + "," + pa::CStr(old) + ");";
      if (grdDeals.Text() == "refuse") cancel = 1;
    };
    grdDeals.AfterColUpdate = [this](int col) { log += "AfterColUpdate(" + std::to_string(col) + ");"; };
    grdDeals.AfterColEdit = [this](int col) {
      log += "AfterColEdit(" + std::to_string(col) + ");";
      if (!pa::IsNumeric(pa::Variant(grdDeals.Text()))) return;
      const int row = grdDeals.Row();
      // New quantity times price: 66 typed into the row with price 3 gives 198, which goes through
      // the grid into the array.
      grdDeals.Columns(3).Text(pa::CStr(pa::CDbl(pa::Variant(grdDeals.Columns(2).CellText(row))) *
                                        pa::CDbl(grdDeals.Columns(1).CellValue(row))));
    };
    grdDeals.RowColChange = [this](int last_row, int last_col) {
      log += "RowColChange(" + std::to_string(last_row) + "," + std::to_string(last_col) + ");";
    };
    cmdOK.Click = [this] { Hide(); };
  }
  std::string log;
  Grid grdDeals{*this, "grdDeals"};
  CommandButton cmdOK{*this, "cmdOK"};
};

class GridTest : public UiTest {
 protected:
  GridTest() {
    // Rows 1..2 and columns 1..4, as a transposed worksheet table comes.
    deals->ReDim(1, 2, 1, 4);
    const double quantity[] = {15, 100};
    const double price[] = {40, 3};
    // Gives rows 15, 40, 30, 600 and 100, 3, 200, 300, the numbers the tests expect.
    for (int r = 0; r < 2; ++r) {
      deals->Value(r + 1, 1, quantity[r]);
      deals->Value(r + 1, 2, price[r]);
      deals->Value(r + 1, 3, quantity[r] * 2);
      deals->Value(r + 1, 4, quantity[r] * 2 * price[r] / 2);
    }
    form.grdDeals.Array(deals);
  }
  pa::Ref<DataArray> deals = pa::MakeRef<DataArray>();
  frmTable form;
};

TEST_F(GridTest, AnEditCancelledBeforeItStartsLeavesTheArrayUnchanged) {
  // The edit first moves to the cell, and RowColChange reports the cell being left, (0,0). The key
  // given to BeforeColEdit is the code of the first typed character, 57 for "9".
  script.Do("edit the price", [](Form& f) { static_cast<frmTable&>(f).grdDeals.UserEditCell(1, 1, "9"); })
      .Press("cmdOK");
  form.Show(vbModal);
  EXPECT_EQ(pa::CDbl(deals->Value(2, 2)), 3.0);
  EXPECT_EQ(form.log, "RowColChange(0,0);BeforeColEdit(1,57);");
}

TEST_F(GridTest, AnEditWritesTheArrayAndRunsTheAfterEvents) {
  script
      .Do("edit the new quantity",
          [](Form& f) { static_cast<frmTable&>(f).grdDeals.UserEditCell(1, 2, "66"); })
      .Press("cmdOK");
  form.Show(vbModal);
  EXPECT_EQ(pa::CStr(deals->Value(2, 3)), "66");
  EXPECT_EQ(pa::CStr(deals->Value(2, 4)), "198");  // new cost = new quantity x price
  EXPECT_EQ(
      form.log,
      "RowColChange(0,0);BeforeColEdit(2,54);BeforeColUpdate(2,200);AfterColUpdate(2);AfterColEdit(2);");

  // A value refused before the update goes back to the old one; the edit still ends.
  form.log.clear();
  // The form was hidden, not unloaded, so the current cell is still (1,2) from the first edit and
  // RowColChange reports that one as left.
  script.Do("refuse", [](Form& f) { static_cast<frmTable&>(f).grdDeals.UserEditCell(0, 2, "refuse"); })
      .Press("cmdOK");
  form.Show(vbModal);
  EXPECT_EQ(pa::CDbl(deals->Value(1, 3)), 30.0);
  EXPECT_EQ(form.log, "RowColChange(1,2);BeforeColEdit(2,114);BeforeColUpdate(2,30);AfterColEdit(2);");
}

TEST_F(GridTest, ColumnsKeepTheirSettingsAcrossARebind) {
  GridColumn quantity = form.grdDeals.Columns(2);
  quantity.Caption("New Quantity");
  quantity.ForeColor(vbRed);
  form.grdDeals.Columns(0).BackColor(16777088);
  // The lower bounds go from 1 to 0, so grid column 2 now reads array column 2 instead of 3. The
  // column object taken before the rebind stays usable.
  deals->ReDim(0, 0, 0, 3);
  deals->Value(0, 2, 1.5);
  form.grdDeals.ReBind();
  EXPECT_EQ(form.grdDeals.Rows(), 1);
  EXPECT_EQ(quantity.Caption(), "New Quantity");
  EXPECT_EQ(quantity.ForeColor(), vbRed);
  EXPECT_EQ(form.grdDeals.Columns(0).BackColor(), 16777088);
  EXPECT_EQ(quantity.CellText(0), "1.5");
  EXPECT_EQ(form.grdDeals.Columns(0).CellText(0), "");  // Empty shows nothing

  // An array without rows leaves no current cell.
  deals->ReDim(0, -1, 0, 8);
  // An upper bound of -1 over a lower bound of 0 means no rows, while columns 0 to 8 still count
  // as nine. The grid's own Text() is then empty, but a column's Text() raises.
  form.grdDeals.ReBind();
  EXPECT_EQ(form.grdDeals.Rows(), 0);
  EXPECT_EQ(form.grdDeals.ColumnCount(), 9);
  EXPECT_EQ(form.grdDeals.Row(), -1);
  EXPECT_EQ(form.grdDeals.Text(), "");
  EXPECT_EQ(ErrorOf([&] { (void)form.grdDeals.Columns(2).Text(); }), errnum::InvalidPropertyValue);
}

TEST_F(GridTest, TheCurrentCellFollowsCodeAndShrinksWithTheArray) {
  Grid& grid = form.grdDeals;
  EXPECT_EQ(grid.Row(), 0);
  EXPECT_EQ(grid.Col(), 0);
  grid.Row(1);
  grid.Col(3);
  grid.Col(3);  // no move, no event
  EXPECT_EQ(form.log, "RowColChange(0,0);RowColChange(1,0);");
  EXPECT_EQ(grid.Text(), "300");
  EXPECT_EQ(grid.Bookmark(), 1);
  // One row and two columns remain, so the current cell (1,3) is pulled back to the last one left,
  // (0,1).
  deals->ReDim(1, 1, 1, 2);
  grid.ReBind();
  EXPECT_EQ(grid.Row(), 0);
  EXPECT_EQ(grid.Col(), 1);

  // The grid is 1 x 2 by now, so row 1 and column 2 are the first ones outside. Moving the current
  // cell out of range is a bad property value; addressing a column, cell or row height there is a
  // subscript error.
  struct Case {
    const char* what;
    std::function<void()> f;
    std::int32_t error;
  };
  const Case cases[] = {
      {"row past the end", [&] { grid.Row(1); }, errnum::InvalidPropertyValue},
      {"negative column", [&] { grid.Col(-1); }, errnum::InvalidPropertyValue},
      {"column past the end", [&] { (void)grid.Columns(2); }, pa::errnum::SubscriptOutOfRange},
      {"cell past the end", [&] { (void)grid.Columns(0).CellText(1); }, pa::errnum::SubscriptOutOfRange},
      {"row height of no row", [&] { (void)grid.RowHeightAt(1); }, pa::errnum::SubscriptOutOfRange},
      {"negative height", [&] { grid.RowHeight(-1); }, errnum::InvalidPropertyValue},
      {"no array", [&] { grid.Array(nullptr); }, pa::errnum::ObjectNotSet},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.f), c.error) << c.what;
}

TEST_F(GridTest, ARowHeightSetToZeroCollapsesTheRow) {
  Grid& grid = form.grdDeals;
  EXPECT_EQ(grid.RowHeightAt(0), 225);
  grid.RowHeight(300);
  grid.RowHeightAt(1, 0);
  EXPECT_EQ(grid.RowHeightAt(0), 300);
  EXPECT_EQ(grid.RowHeightAt(1), 0);
  // The user cannot reach the collapsed row.
  script.Do("edit the hidden row",
            [](Form& f) { static_cast<frmTable&>(f).grdDeals.UserEditCell(1, 2, "5"); });
  EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch);
  EXPECT_EQ(pa::CDbl(deals->Value(2, 3)), 200.0);
  grid.RowHeightAt(1, 450);
  EXPECT_EQ(grid.RowHeightAt(1), 450);
}

TEST_F(GridTest, LockedColumnsAndGridsTakeNoTyping) {
  form.grdDeals.Columns(2).Locked(true);
  script.Do("edit a locked column",
            [](Form& f) { static_cast<frmTable&>(f).grdDeals.UserEditCell(0, 2, "5"); });
  EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch);
  // The lock is applied before the edit events, so a BeforeColEdit handler has no say in it.
  EXPECT_EQ(form.log.find("BeforeColEdit"), std::string::npos);
}

}  // namespace
}  // namespace platform::ui
