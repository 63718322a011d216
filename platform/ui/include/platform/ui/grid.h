// A grid bound to a two-dimensional data array: rows from its first dimension, columns from its
// second. The grid shows the array's cells as text and writes the user's edits back into it; code
// that changes the array calls `ReBind` to have the grid read it again.
//
// A user's edit of a cell runs, in this order: RowColChange (when the current cell moves there),
// BeforeColEdit (cancel: the edit does not start and nothing changes), BeforeColUpdate with the
// old value (cancel: the old value is put back), AfterColUpdate, AfterColEdit.
//
// Rows and columns count from 0, whatever the array's lower bounds; a row's bookmark is its row.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_array.h"

namespace platform::ui {

class Grid;

// One column of a grid: a handle that stays usable while the grid lives. Its settings outlast a
// rebind; the cell accessors read and write the bound array without raising events.
class GridColumn {
 public:
  int ColIndex() const noexcept { return column_; }
  std::string Caption() const;
  void Caption(std::string caption);
  OleColor ForeColor() const;
  void ForeColor(OleColor color);
  OleColor BackColor() const;
  void BackColor(OleColor color);
  // A locked column takes no typing from the user.
  bool Locked() const;
  void Locked(bool locked);
  bool Visible() const;
  void Visible(bool visible);
  float Width() const;
  void Width(float twips);

  // The cell of the current row (380 when the grid has no current row), and of any row (9
  // outside the rows): as text, and as the array holds it.
  std::string Text() const;
  void Text(std::string text);
  automation::Variant Value() const;
  void Value(automation::Variant value);
  std::string CellText(int row) const;
  automation::Variant CellValue(int row) const;

 private:
  friend class Grid;
  GridColumn(Grid& grid, int column) : grid_(&grid), column_(column) {}
  Grid* grid_;
  int column_;
};

class Grid : public WithState<Grid> {
 public:
  Grid(Form& form, std::string name, int index = kNoIndex);

  // Binds the grid to `array` and reads it (error 91 for an empty reference).
  void Array(automation::Ref<DataArray> array);
  automation::Ref<DataArray> Array() const;
  // Reads the bound array again: its rows and columns. The current cell stays where it was,
  // moved into the grid when the grid shrank; -1 when it has no rows or no columns.
  void ReBind();

  int Rows() const;  // the bound array's rows (0 without one)
  int ColumnCount() const;
  // A column (9 outside 0 to ColumnCount - 1).
  GridColumn Columns(int column);

  // The current cell. Setting a row or column outside the grid raises 380; a change runs
  // RowColChange with the previous row and column.
  int Row() const;
  void Row(int row);
  int Col() const;
  void Col(int column);
  int Bookmark() const { return Row(); }
  // The current cell's text ("" without one).
  std::string Text() const;
  // False: no cell takes typing from the user.
  bool AllowUpdate() const;
  void AllowUpdate(bool allow);

  // Row heights in twips. The default height applies to rows without a height of their own; a
  // row of height 0 is collapsed (the user cannot reach it). Negative heights raise 380, a row
  // outside the grid 9.
  float RowHeight() const;
  void RowHeight(float twips);
  float RowHeightAt(int row) const;
  void RowHeightAt(int row, float twips);

  Event<int /*LastRow*/, int /*LastCol*/> RowColChange;
  Event<int /*ColIndex*/, int /*KeyAscii*/, int& /*Cancel*/> BeforeColEdit;
  Event<int /*ColIndex*/, automation::Variant& /*OldValue*/, int& /*Cancel*/> BeforeColUpdate;
  Event<int /*ColIndex*/> AfterColUpdate;
  Event<int /*ColIndex*/> AfterColEdit;

  bool CanFocus() const override { return true; }
  // Makes a cell current, as a click on it does.
  void UserSelectCell(int row, int column);
  // Types `text` into a cell (see the header comment for the events).
  void UserEditCell(int row, int column, const std::string& text);

 private:
  friend class GridColumn;
  struct ColumnState {
    std::string caption;
    OleColor fore = vbWindowText;
    OleColor back = vbWindowBackground;
    bool locked = false;
    bool visible = true;
    float width = 1215;
  };
  ColumnState& Column(int column);
  const ColumnState* FindColumn(int column) const;
  automation::Variant& Cell(int row, int column);
  const automation::Variant& CellAt(int row, int column) const;
  void CheckCell(int row, int column) const;
  void MoveTo(int row, int column);

  friend WithState;
  struct State {
    automation::Ref<DataArray> bound;
    int rows = 0;
    int columns = 0;
    std::vector<ColumnState> column_states;
    int row = -1;
    int col = -1;
    bool allow_update = true;
    float row_height = 225;
    std::vector<float> row_heights;  // per row; negative: the default
  } s_, design_;
};

}  // namespace platform::ui
