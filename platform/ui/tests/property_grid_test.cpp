/*
 * Drives the grid through a scripted form: a test queues actions on the driver, and Show(vbModal)
 * plays them against the handlers until cmdOK hides the form. The record vector is the master
 * copy; Rebuild turns it into sorted, grouped rows, and edits travel back through the index kept
 * in each record row's RowData. A double click and the StartEdit handler cooperate through the
 * grid's Tag, which tells a list cell to step instead of opening. Later tests call the grid
 * directly for cells, sorting, errors and geometry.
 */
#include "platform/ui/property_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/ui/errors.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using PropertyGridTest = testing::UiTest;

// A record editor as the suite's dialogs build one on the grid: the records' kinds choose the
// editor of the value column (0 read-only, 1 True/False, 3 a pick list, 5 free text, 6 a range
// choice behind an ellipsis button), headings group the records by category, and the handlers
// below are the ones the dialogs give the grid's events.
class frmRecords : public Form {
 public:
  // The order of the initial records matters, since the tests address them by position, such as
  // records[6] for Ticker, while the grid shows them sorted.
  struct Record {
    std::string category;
    std::string name;
    int kind;
    std::string value;
  };

  frmRecords() : Form("frmRecords") {
    grid.BeforeEdit = [this](int row, int col, bool& cancel) { BeforeEdit(row, col, cancel); };
    // A "*" in Tag marks an edit begun by a double click. A list cell then steps to its next item
    // and the editor is cancelled; "..." is excluded because it names a button, not items. If
    // ComboNext finds no match, the editor opens. Clearing Tag afterwards lets a later keyboard
    // edit of a list cell open normally.
    grid.StartEdit = [this](int row, int, bool& cancel) {
      log += "StartEdit;";
      if (!grid.Tag().empty() && !grid.ComboList().empty() && grid.ComboList() != "..." && ComboNext(row))
        cancel = true;
      grid.Tag("");
    };
    grid.AfterEdit = [this](int row, int) {
      log += "AfterEdit;";
      // Writing through RecordOf keeps the edit across a Rebuild, which takes its cell texts from
      // the records.
      RecordOf(row).value = grid.TextMatrix(row, 3);
    };
    grid.DblClick = [this] {
      const int row = grid.MouseRow();
      if (grid.IsSubtotal(row)) {
        grid.IsCollapsed(
            row, grid.IsCollapsed(row) == flexOutlineCollapsed ? flexOutlineExpanded : flexOutlineCollapsed);
        grid.Tag("");
      } else {
        // Tag has to be set before EditCell, because the StartEdit handler reads it to tell this
        // edit from one begun by key or click.
        grid.Tag("*");
        grid.EditCell();
      }
    };
    grid.KeyDown = [this](int& key, int shift) { KeyDown(key, shift); };
    // Keeps the cursor in the value column: a move to another column is cancelled and replaced by
    // one to column 3 of the same target row. That second move has new_col 3, so it is not
    // redirected again. With drawing off, as during a rebuild, moves pass unchanged.
    grid.BeforeRowColChange = [this](int, int, int new_row, int new_col, bool& cancel) {
      if (grid.Redraw() && new_col != 3) {
        cancel = true;
        grid.Select(new_row, 3);
      }
    };
    grid.BeforeUserResize = [](int, int col, bool& cancel) { cancel = col == 0; };
    grid.CellButtonClick = [this](int row, int) {
      if (RecordOf(row).kind == 6) log += "RangePick(" + RecordOf(row).name + ");";
    };
  }

  // The leading space puts " Source" ahead of "Data" in byte order, and "Data" comes before "Data
  // Fields" as its prefix. The categories are interleaved here, so grouping depends on the sort.
  std::vector<Record> records = {
      {"Data", "StartDate", 5, "01.01.2024"},
      {"Data Fields", "Close", 1, "True"},
      {" Source", "DataSource", 0, "YAHOOHIST"},
      {"Data", "Periodicity", 3, "Weekly"},
      {"Data Fields", "Open", 1, "False"},
      {"Data", "DataBeginning", 6, "A1"},
      {"Data", "Ticker", 5, "IBM"},
      {"Data", "Type", 3, "Daily"},
  };
  // Declared before the grid, as the records are, so both outlive it when the form is destroyed;
  // the grid's handlers use them.
  std::string log;
  PropertyGrid grid{*this, "VSFlexGrid1"};
  CommandButton cmdOK{*this, "cmdOK"};

  void Rebuild() {
    // Cutting back to the header row comes first: it confirms an open edit, whose AfterEdit
    // updates the record before the loop below copies the values.
    grid.Rows(1);
    grid.Cols(4);
    grid.TextMatrix(0, 2, "Property");
    grid.TextMatrix(0, 3, "Value");
    grid.ColWidth(0, 230);
    // The category column has no width but must exist: it is the key for both the sort and the
    // headings.
    grid.ColWidth(1, 0);
    grid.ColWidth(2, 1530);
    grid.Editable(flexEDKbd);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      // The leading tab leaves column 0 empty, so category, name and value land in columns 1, 2
      // and 3.
      grid.AddItem("\t" + r.category + "\t" + r.name + "\t" + r.value);
      // The index moves with its row when the grid is sorted, so RecordOf still finds the record
      // after its row number has changed.
      grid.RowData(grid.Rows() - 1, static_cast<std::int32_t>(i));
    }
    grid.Redraw(false);
    // Old headings go before the sort so that they are not ordered among the records; sorting then
    // brings equal categories together for InsertHeadings. Drawing stays off until the end, which
    // leaves a single paint.
    grid.RemoveHeadings();
    grid.Sort(1);
    grid.InsertHeadings(1, 0xE0E0E0);
    // Row 1 is the first heading, so row 2 is the first record.
    grid.Select(2, 3);
    grid.Redraw(true);
  }

  // Valid for record rows; a heading's RowData is empty, so handlers test IsSubtotal before coming
  // here where a heading is possible.
  Record& RecordOf(int row) { return records[static_cast<std::size_t>(automation::CLng(grid.RowData(row)))]; }
  // Looks for the exact caption in column 2 and gives -1 if there is none. The result goes stale
  // once rows are sorted, inserted or rebuilt.
  int RowOf(const std::string& name) {
    for (int r = 1; r < grid.Rows(); ++r)
      if (grid.TextMatrix(r, 2) == name) return r;
    return -1;
  }

 protected:
  void Form_Load() override { Rebuild(); }

 private:
  void BeforeEdit(int row, int col, bool& cancel) {
    log += "BeforeEdit;";
    // The heading test must precede RecordOf, as a heading has no record index. Cols() - 1 is 3,
    // the value column.
    if (grid.IsSubtotal(row) || col != grid.Cols() - 1) {
      cancel = true;
      return;
    }
    // The list belongs to the grid, not to a cell, so one left from the previous row would
    // otherwise offer its items to a free-text cell.
    grid.ComboList("");
    switch (RecordOf(row).kind) {
      case 0:
        cancel = true;
        return;
      case 1:
        grid.ComboList("True|False");
        break;
      case 3:
        grid.ComboList(RecordOf(row).name == "Type" ? "|Daily|Weekly|Monthly" : "Daily|Weekly|Monthly");
        break;
      case 6:
        grid.ComboList("...");
        break;
      default:
        break;
    }
    // Free text leaves the list empty and so also opens by mouse; cells with a list or a button
    // are limited to the keyboard mode, and a click merely selects them.
    grid.Editable(grid.ComboList().empty() ? flexEDKbdMouse : flexEDKbd);
  }

  // Steps a list cell to its next item, from the last back to the first.
  bool ComboNext(int row) {
    // With "Daily|Weekly|Monthly" and "Weekly", p is 6 and q is 12, so the list is cut to
    // "Monthly". With "Monthly", no bar follows, the list stays whole, and the cut at its first
    // bar gives "Daily". A text not found returns false with nothing changed.
    std::string list = grid.ComboList();
    if (!list.empty() && list[0] == '|') list.erase(0, 1);
    const std::size_t p = list.find(grid.TextMatrix(row, 3));
    if (p == std::string::npos) return false;
    const std::size_t q = list.find('|', p);
    if (q != std::string::npos) list = list.substr(q + 1);
    const std::size_t r = list.find('|');
    if (r != std::string::npos) list = list.substr(0, r);
    grid.TextMatrix(row, 3, list);
    // The step stores the value itself, because the cancelled edit has nothing left to confirm
    // through AfterEdit.
    RecordOf(row).value = list;
    return true;
  }

  // Left and Home collapse a heading, Right and End expand it; on a record row they change
  // nothing. Setting key to 0 keeps the grid from acting on a key handled here.
  void KeyDown(int& key, int shift) {
    const int row = grid.Row();
    if (key == vbKeyLeft || key == vbKeyHome || key == vbKeyRight || key == vbKeyEnd) {
      if (grid.IsSubtotal(row)) {
        grid.IsCollapsed(row,
                         key == vbKeyLeft || key == vbKeyHome ? flexOutlineCollapsed : flexOutlineExpanded);
      }
      if (grid.Col() != 3) grid.Col(3);
      key = 0;
    } else if (key >= vbKeyA && key <= vbKeyZ && shift >= 2) {
      // Shift alone is 1, Ctrl 2 and Alt 4, so a mask of 2 or more means Ctrl or Alt is held.
      // Letter key codes equal the capital letters, which is why the caption's first character is
      // upper-cased for the comparison.
      const char letter = static_cast<char>(key);
      auto matches = [&](int r) {
        const std::string caption = grid.TextMatrix(r, 2);
        return !grid.RowHidden(r) && !caption.empty() &&
               std::toupper(static_cast<unsigned char>(caption[0])) == letter;
      };
      int found = -1;
      // Searches below the current row, then from row 1 down to just above it. The current row is
      // not tried, so a sole match leaves the selection where it is and the key goes on to the
      // grid.
      for (int r = row + 1; r < grid.Rows() && found < 0; ++r)
        if (matches(r)) found = r;
      for (int r = 1; r < row && found < 0; ++r)
        if (matches(r)) found = r;
      if (found >= 0) {
        grid.Select(found, 3);
        grid.ShowCell(found, 3);
        key = 0;
      }
    }
  }
};

TEST_F(PropertyGridTest, RebuildGroupsUnderHeadingsInOnePaint) {
  frmRecords f;
  Load(f);
  // Load has already built the rows once; building them again shows that headings do not pile up.
  f.Rebuild();
  // Headings in byte order: " Source", "Data", "Data Fields"; records keep their order inside.
  std::vector<std::string> rows;
  for (int r = 1; r < f.grid.Rows(); ++r)
    rows.push_back(f.grid.IsSubtotal(r) ? "#" + f.grid.TextMatrix(r, 1) : f.grid.TextMatrix(r, 2));
  EXPECT_EQ(rows,
            (std::vector<std::string>{"# Source", "DataSource", "#Data", "StartDate", "Periodicity",
                                      "DataBeginning", "Ticker", "Type", "#Data Fields", "Close", "Open"}));
  EXPECT_TRUE(f.grid.RowBold(1));
  EXPECT_EQ(f.grid.RowBackColor(1), 0xE0E0E0);
  EXPECT_TRUE(f.grid.RowData(1).IsEmpty());
  EXPECT_EQ(f.grid.Row(), 2);
  EXPECT_EQ(f.grid.Col(), 3);
  // Rebuilding with drawing off paints nothing in between.
  const int quiet = f.grid.Paints();
  f.grid.Redraw(false);
  f.grid.RemoveHeadings();
  f.grid.Sort(1);
  f.grid.InsertHeadings(1, 0);
  EXPECT_EQ(f.grid.Paints(), quiet);
  f.grid.Redraw(true);
  EXPECT_EQ(f.grid.Paints(), quiet + 1);
}

TEST_F(PropertyGridTest, DoubleClickStepsListCellsAndOpensOtherEditors) {
  frmRecords f;
  Load(f);
  const int close = f.RowOf("Close"), type = f.RowOf("Type"), period = f.RowOf("Periodicity"),
            ticker = f.RowOf("Ticker");
  f.records[3].value = "Yearly";  // Periodicity: a text its list lacks
  // Cell and record are both set since no Rebuild follows, and ComboNext searches for the cell's
  // text, not the record's.
  f.grid.TextMatrix(period, 3, "Yearly");
  script.DoubleClickCell("VSFlexGrid1", close, 3)
      .DoubleClickCell("VSFlexGrid1", close, 3)
      .DoubleClickCell("VSFlexGrid1", type, 2)  // on the caption: the value cell of the same row
      .DoubleClickCell("VSFlexGrid1", type, 3)
      .DoubleClickCell("VSFlexGrid1", period, 3)
      .Do("check",
          [&](Form&) {
            EXPECT_TRUE(f.grid.Editing());  // not in its list: the editor opened as usual
            EXPECT_EQ(f.grid.EditText(), "Yearly");
          })
      .GridKey("VSFlexGrid1", vbKeyEscape)
      .DoubleClickCell("VSFlexGrid1", ticker, 3)
      .Do("check", [&](Form&) { EXPECT_TRUE(f.grid.Editing()); })
      .GridKey("VSFlexGrid1", vbKeyEscape)
      .Press("cmdOK");
  // Setting this after queueing is fine, as the script runs inside Show; without the Hide the
  // modal loop would not end.
  f.cmdOK.Click = [&] { f.Hide(); };
  f.Show(vbModal);
  EXPECT_EQ(f.records[1].value, "True");  // True -> False -> True, cell and record alike
  EXPECT_EQ(f.grid.TextMatrix(close, 3), "True");
  EXPECT_EQ(f.records[7].value, "Monthly");  // Daily -> Weekly -> Monthly; the leading "|" is skipped
  EXPECT_EQ(f.records[3].value, "Yearly");
  EXPECT_EQ(f.grid.Tag(), "");

  f.grid.TextMatrix(type, 3, "Monthly");
  f.records[7].value = "Monthly";
  script.DoubleClickCell("VSFlexGrid1", type, 3).Press("cmdOK");
  f.Show(vbModal);
  EXPECT_EQ(f.records[7].value, "Daily");  // the last item wraps to the first
}

TEST_F(PropertyGridTest, HeadingsCollapseByDoubleClickAndArrowsWithoutLeavingTheValueColumn) {
  frmRecords f;
  f.cmdOK.Click = [&] { f.Hide(); };
  Load(f);
  // Row 0 is the header, 1 the " Source" heading and 2 its one record, so "Data" heads row 3 and
  // its first record is row 4.
  const int data = 3;
  ASSERT_TRUE(f.grid.IsSubtotal(data));
  // Once Left has collapsed the group, Down goes from row 3 past hidden rows 4 to 8 to the heading
  // in row 9. Up returns to row 3, and Right opens the group again.
  script.DoubleClickCell("VSFlexGrid1", data, 2)
      .Do("collapsed",
          [&](Form&) {
            EXPECT_EQ(f.grid.IsCollapsed(data), flexOutlineCollapsed);
            EXPECT_TRUE(f.grid.RowHidden(data + 1));
            EXPECT_FALSE(f.grid.RowHidden(f.RowOf("Close")));  // the next group stays open
          })
      .DoubleClickCell("VSFlexGrid1", data, 3)
      .Do("expanded", [&](Form&) { EXPECT_FALSE(f.grid.RowHidden(data + 1)); })
      .GridKey("VSFlexGrid1", vbKeyLeft)
      .Do("left",
          [&](Form&) {
            EXPECT_EQ(f.grid.Row(), data);
            EXPECT_EQ(f.grid.Col(), 3);
            EXPECT_TRUE(f.grid.RowHidden(data + 1));
          })
      .GridKey("VSFlexGrid1", vbKeyDown)  // the grid's own move skips the hidden rows
      .Do("down", [&](Form&) { EXPECT_TRUE(f.grid.IsSubtotal(f.grid.Row())); })
      .GridKey("VSFlexGrid1", vbKeyUp)
      .GridKey("VSFlexGrid1", vbKeyRight)
      .Press("cmdOK");
  f.Show(vbModal);
  EXPECT_FALSE(f.grid.RowHidden(data + 1));
  EXPECT_EQ(f.grid.Row(), data);
  EXPECT_EQ(f.grid.Col(), 3);
}

TEST_F(PropertyGridTest, CtrlLetterJumpsWrapsAndSkipsHiddenRows) {
  frmRecords f;
  f.cmdOK.Click = [&] { f.Hide(); };
  Load(f);
  const int ticker = f.RowOf("Ticker"), type = f.RowOf("Type");
  std::vector<int> rows;
  auto note = [&](Form&) { rows.push_back(f.grid.Row()); };
  script.GridKey("VSFlexGrid1", 'T', vbCtrlMask)
      .Do("note", note)
      .GridKey("VSFlexGrid1", 'T', vbAltMask | vbShiftMask)
      .Do("note", note)
      .GridKey("VSFlexGrid1", 'T', vbCtrlMask)  // from the lower one back to the upper
      .Do("note", note)
      .GridKey("VSFlexGrid1", 'Z', vbCtrlMask)  // no caption starts with Z
      .Do("note", note)
      .Do("collapse Data", [&](Form&) { f.grid.IsCollapsed(3, flexOutlineCollapsed); })
      .GridKey("VSFlexGrid1", 'T', vbCtrlMask)
      .Do("note", note)
      .Press("cmdOK");
  f.Show(vbModal);
  // Ticker is row 7 and Type row 8. The jumps go 2 to 7, 7 to 8, then wrap to 7; Z finds nothing,
  // and with "Data" collapsed both T rows are hidden, so the selection stays at 7 twice.
  EXPECT_EQ(rows, (std::vector<int>{ticker, type, ticker, ticker, ticker}));

  // A letter without Ctrl or Alt is the grid's: it starts an edit of a free-text cell.
  f.grid.IsCollapsed(3, flexOutlineExpanded);
  f.grid.Select(ticker, 3);
  f.log.clear();
  script.GridKey("VSFlexGrid1", 'T')
      .Do("check", [&](Form&) { EXPECT_TRUE(f.grid.Editing()); })
      .GridKey("VSFlexGrid1", vbKeyReturn)
      .Press("cmdOK");
  f.Show(vbModal);
  EXPECT_EQ(f.log, "BeforeEdit;StartEdit;AfterEdit;");
}

TEST_F(PropertyGridTest, EditsReachTheRecordsAndRefusalsHold) {
  frmRecords f;
  f.cmdOK.Click = [&] { f.Hide(); };
  Load(f);
  const int ticker = f.RowOf("Ticker"), source = f.RowOf("DataSource"), range = f.RowOf("DataBeginning");
  script.EditCell("VSFlexGrid1", ticker, 3, "MSFT")
      .EditCell("VSFlexGrid1", f.RowOf("Close"), 3, "False")
      .ClickCell("VSFlexGrid1", range, 3)
      .PressCellButton("VSFlexGrid1")
      .ResizeColumn("VSFlexGrid1", 0, 900)
      .ResizeColumn("VSFlexGrid1", 2, 2000)
      .Press("cmdOK");
  f.Show(vbModal);
  EXPECT_EQ(f.records[6].value, "MSFT");
  EXPECT_EQ(f.grid.TextMatrix(ticker, 3), "MSFT");
  EXPECT_EQ(f.records[1].value, "False");
  // A search rather than an equality check, because the log also holds the entries of the edits
  // before it.
  EXPECT_NE(f.log.find("RangePick(DataBeginning);"), std::string::npos);
  EXPECT_EQ(f.grid.ColWidth(0), 230);
  EXPECT_EQ(f.grid.ColWidth(2), 2000);

  // The read-only row, a heading and a value its list lacks are refused.
  for (const auto& step :
       {std::function<void()>([&] { script.EditCell("VSFlexGrid1", source, 3, "X"); }),
        std::function<void()>([&] { script.EditCell("VSFlexGrid1", 1, 3, "X"); }),
        std::function<void()>([&] { script.EditCell("VSFlexGrid1", f.RowOf("Open"), 3, "Maybe"); })}) {
    // Each step just queues its action; the error comes out of the Show that plays it. No cmdOK
    // press follows, so the form is hidden by hand before the next round.
    step();
    EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::ScriptMismatch);
    f.Hide();
  }
  EXPECT_EQ(f.records[2].value, "YAHOOHIST");
  EXPECT_EQ(f.records[4].value, "False");
}

TEST_F(PropertyGridTest, ClickOnACaptionLandsOnTheValueCell) {
  frmRecords f;
  f.cmdOK.Click = [&] { f.Hide(); };
  Load(f);
  const int ticker = f.RowOf("Ticker");
  script.ClickCell("VSFlexGrid1", ticker, 2)
      .Do("check",
          [&](Form&) {
            EXPECT_EQ(f.grid.Row(), ticker);
            EXPECT_EQ(f.grid.Col(), 3);
            EXPECT_TRUE(f.grid.Editing());  // a free-text cell opens on a click
          })
      .GridKey("VSFlexGrid1", vbKeyEscape)
      .ClickCell("VSFlexGrid1", f.RowOf("Close"), 3)
      .Do("check", [&](Form&) { EXPECT_FALSE(f.grid.Editing()); })  // a list cell does not
      .GridKey("VSFlexGrid1", vbKeyHome)
      .Do("check", [&](Form&) { EXPECT_EQ(f.grid.Col(), 3); })
      .Press("cmdOK");
  f.Show(vbModal);
  EXPECT_EQ(f.records[6].value, "IBM");  // Escape left it unconfirmed
}

TEST_F(PropertyGridTest, CellsRowsAndIndexes) {
  frmRecords f;
  Load(f);
  PropertyGrid& g = f.grid;
  g.Rows(1);
  // The grid has four columns, so the fifth field is dropped; the lookup of column 4 further down
  // still fails.
  g.AddItem("a\tb\tc\td\textra");
  g.AddItem("x", 1);
  EXPECT_EQ(g.Rows(), 3);
  EXPECT_EQ(g.TextMatrix(1, 0), "x");
  EXPECT_EQ(g.TextMatrix(2, 3), "d");
  g.AddItem("B");
  g.AddItem("a");
  // The rows x, a with "d", B, a become B, a with "d", a, x; the "d" in row 2 and the empty text
  // in row 3 show that the two equal rows kept their order.
  g.Sort(0);  // byte order: capitals first, equal texts keep their order
  EXPECT_EQ(g.TextMatrix(1, 0), "B");
  EXPECT_EQ(g.TextMatrix(2, 3), "d");
  EXPECT_EQ(g.TextMatrix(3, 0), "a");
  EXPECT_EQ(g.TextMatrix(3, 3), "");
  g.RemoveItem(1);
  EXPECT_EQ(g.TextMatrix(1, 3), "d");
  for (const auto& bad :
       {std::function<void()>([&] { g.TextMatrix(9, 0); }),
        std::function<void()>([&] { g.TextMatrix(0, 4); }), std::function<void()>([&] { g.RemoveItem(0); }),
        std::function<void()>([&] { g.Select(-1, 3); })}) {
    EXPECT_EQ(ErrorOf(bad), kGridIndexError);
  }
  EXPECT_EQ(ErrorOf([&] { g.Rows(-1); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { g.FixedRows(9); }), errnum::InvalidPropertyValue);
  g.Rows(1);
  // With just the header left there is no current cell: the row is -1 and Text is empty rather
  // than an error.
  EXPECT_EQ(g.Row(), -1);
  EXPECT_EQ(g.Text(), "");

  // A form that unloads comes back with the rows its load builds.
  Unload(f);
  // One header, three headings and eight records make 12; using the grid after the unload loads
  // the form again.
  EXPECT_EQ(f.grid.Rows(), 12);
}

TEST_F(PropertyGridTest, AnOpenEditLandsInItsOwnCellWhenTheRowsMove) {
  frmRecords f;
  Load(f);
  const int ticker = f.RowOf("Ticker");
  f.grid.Select(ticker, 3);
  f.grid.EditCell();
  ASSERT_TRUE(f.grid.Editing());
  f.grid.Text("AAPL");  // what an editor shows is what the edit confirms
  f.Rebuild();          // empties the grid first
  // Rebuild's Rows(1) ends the edit while the old row still has its index, so the text reaches
  // Ticker's record and from there the newly built row.
  EXPECT_EQ(f.records[6].value, "AAPL");
  EXPECT_FALSE(f.grid.Editing());
  EXPECT_EQ(f.grid.TextMatrix(f.RowOf("Ticker"), 3), "AAPL");
}

TEST_F(PropertyGridTest, CellGeometryAndScrolling) {
  frmRecords f;
  Load(f);
  f.grid.Height(240 * 4);  // the header and three rows
  f.grid.Select(f.RowOf("Ticker"), 3);
  EXPECT_EQ(f.grid.CellLeft(), 230 + 0 + 1530);
  // Rebuild sets no width for column 3, so this is the grid's default.
  EXPECT_EQ(f.grid.CellWidth(), 960);
  f.grid.ShowCell(f.grid.Row(), 3);
  // Ticker is row 7 and three rows fit under the header, so scrolling it into view at the bottom
  // shows rows 5 to 7. Its top is the header plus two rows, 240 * 3 = 720.
  EXPECT_EQ(f.grid.TopRow(), f.grid.Row() - 2);
  EXPECT_EQ(f.grid.CellTop(), 240 * 3);
  f.grid.ShowCell(1, 3);
  EXPECT_EQ(f.grid.TopRow(), 1);
  // Hiding takes the column out of the layout but keeps its width, so showing it again restores
  // the old position.
  f.grid.ColHidden(0, true);
  EXPECT_EQ(f.grid.CellLeft(), 1530);
  EXPECT_EQ(f.grid.ColWidth(0), 230);
  f.grid.ColHidden(0, false);
  EXPECT_EQ(f.grid.CellLeft(), 230 + 1530);
}

}  // namespace
}  // namespace platform::ui
