/*
 * Shows the cells of a bound DataArray and tracks the current cell, with rows and columns counted
 * from 0 whatever the array's bounds are. ReBind copies the array's shape into the grid, and cell
 * access is checked against that copy, so a reshaped array needs another ReBind. GridColumn is a
 * light handle that reads and writes through its grid. Simulated clicks and typing go through
 * UserSelectCell and UserEditCell, which raise the events around a change.
 */
#include "platform/ui/grid.h"

#include <algorithm>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

namespace pa = platform::automation;

namespace {

[[noreturn]] void BadValue() { RaiseUi(errnum::InvalidPropertyValue, "Invalid property value"); }
[[noreturn]] void OutOfRange() { RaiseUi(pa::errnum::SubscriptOutOfRange, "Subscript out of range"); }

std::string ShownText(const pa::Variant& v) {
  // Values without a text form show as blank, as do those that CStr refuses, so reading a cell's
  // text does not fail over its content.
  if (v.IsEmpty() || v.IsNull() || v.IsObject() || v.IsArray()) return {};
  try {
    return pa::CStr(v);
  } catch (const pa::Error&) {
    return {};
  }
}

}  // namespace

// GridColumn

std::string GridColumn::Caption() const {
  grid_->Touch();
  // Reading does not create settings: a column that has none answers with a default, here an empty
  // caption.
  const auto* c = grid_->FindColumn(column_);
  return c ? c->caption : std::string();
}
void GridColumn::Caption(std::string caption) {
  grid_->Touch();
  // Writing goes through Column, which creates the settings when they are missing.
  grid_->Column(column_).caption = std::move(caption);
}
OleColor GridColumn::ForeColor() const {
  grid_->Touch();
  const auto* c = grid_->FindColumn(column_);
  return c ? c->fore : vbWindowText;
}
void GridColumn::ForeColor(OleColor color) {
  grid_->Touch();
  grid_->Column(column_).fore = color;
}
OleColor GridColumn::BackColor() const {
  grid_->Touch();
  const auto* c = grid_->FindColumn(column_);
  return c ? c->back : vbWindowBackground;
}
void GridColumn::BackColor(OleColor color) {
  grid_->Touch();
  grid_->Column(column_).back = color;
}
bool GridColumn::Locked() const {
  grid_->Touch();
  const auto* c = grid_->FindColumn(column_);
  return c && c->locked;
}
void GridColumn::Locked(bool locked) {
  grid_->Touch();
  grid_->Column(column_).locked = locked;
}
bool GridColumn::Visible() const {
  grid_->Touch();
  const auto* c = grid_->FindColumn(column_);
  return !c || c->visible;
}
void GridColumn::Visible(bool visible) {
  grid_->Touch();
  grid_->Column(column_).visible = visible;
}
float GridColumn::Width() const {
  grid_->Touch();
  const auto* c = grid_->FindColumn(column_);
  return c ? c->width : 1215;
}
void GridColumn::Width(float twips) {
  if (twips < 0) BadValue();
  grid_->Touch();
  grid_->Column(column_).width = twips;
}
std::string GridColumn::Text() const { return ShownText(Value()); }
void GridColumn::Text(std::string text) { Value(pa::Variant(std::move(text))); }
pa::Variant GridColumn::Value() const {
  grid_->Touch();
  // A current row of -1 means the grid has no cells, so there is no value to read.
  if (grid_->s_.row < 0) BadValue();
  return grid_->CellAt(grid_->s_.row, column_);
}
void GridColumn::Value(pa::Variant value) {
  grid_->Touch();
  if (grid_->s_.row < 0) BadValue();
  grid_->Cell(grid_->s_.row, column_) = std::move(value);
}
std::string GridColumn::CellText(int row) const { return ShownText(CellValue(row)); }
pa::Variant GridColumn::CellValue(int row) const {
  grid_->Touch();
  return grid_->CellAt(row, column_);
}

// Grid

Grid::Grid(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
}

void Grid::Array(pa::Ref<DataArray> array) {
  Touch();
  // Refused before s_.bound changes, so the old binding stays in place.
  if (!array) RaiseUi(pa::errnum::ObjectNotSet, "Object variable or With block variable not set");
  s_.bound = std::move(array);
  ReBind();
}

pa::Ref<DataArray> Grid::Array() const {
  Touch();
  return s_.bound;
}

void Grid::ReBind() {
  Touch();
  if (!s_.bound) return;
  s_.rows = s_.bound->Count(1);
  s_.columns = s_.bound->Count(2);
  // Heights of rows that are gone are dropped; if the array grows again, those rows start with the
  // default height.
  if (s_.row_heights.size() > static_cast<std::size_t>(s_.rows))
    s_.row_heights.resize(static_cast<std::size_t>(s_.rows));
  if (s_.rows == 0 || s_.columns == 0) {
    s_.row = -1;
    s_.col = -1;
    return;
  }
  // Keeps the current cell inside the new shape without raising RowColChange: row 7 of a table now
  // 5 rows long becomes 4, and -1 becomes 0.
  s_.row = std::clamp(s_.row, 0, s_.rows - 1);
  s_.col = std::clamp(s_.col, 0, s_.columns - 1);
}

int Grid::Rows() const {
  Touch();
  return s_.rows;
}
int Grid::ColumnCount() const {
  Touch();
  return s_.columns;
}

GridColumn Grid::Columns(int column) {
  Touch();
  if (column < 0 || column >= s_.columns) OutOfRange();
  return GridColumn(*this, column);
}

// Makes room up to the column asked for. Growing may move the settings, so a returned reference
// must not be kept across another call.
Grid::ColumnState& Grid::Column(int column) {
  if (column < 0) OutOfRange();
  if (static_cast<std::size_t>(column) >= s_.column_states.size()) {
    s_.column_states.resize(static_cast<std::size_t>(column) + 1);
  }
  return s_.column_states[static_cast<std::size_t>(column)];
}

const Grid::ColumnState* Grid::FindColumn(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= s_.column_states.size()) return nullptr;
  return &s_.column_states[static_cast<std::size_t>(column)];
}

void Grid::CheckCell(int row, int column) const {
  // Compares with the shape from the last ReBind, not with the array's present one.
  if (!s_.bound || row < 0 || row >= s_.rows || column < 0 || column >= s_.columns) OutOfRange();
}

pa::Variant& Grid::Cell(int row, int column) {
  CheckCell(row, column);
  // Grid cells count from 0 and the array from its lower bounds: with bounds starting at 1, cell
  // (0, 2) is array element (1, 3).
  DataArray& a = *s_.bound;
  // The array may have changed shape since the last rebind; its own check answers then.
  return a.At(a.LowerBound(1) + row, a.LowerBound(2) + column);
}

const pa::Variant& Grid::CellAt(int row, int column) const {
  CheckCell(row, column);
  const DataArray& a = *s_.bound;
  return a.Value(a.LowerBound(1) + row, a.LowerBound(2) + column);
}

int Grid::Row() const {
  Touch();
  return s_.row;
}
void Grid::Row(int row) {
  Touch();
  if (row < 0 || row >= s_.rows) BadValue();
  MoveTo(row, s_.col);
}
int Grid::Col() const {
  Touch();
  return s_.col;
}
void Grid::Col(int column) {
  Touch();
  if (column < 0 || column >= s_.columns) BadValue();
  MoveTo(s_.row, column);
}

void Grid::MoveTo(int row, int column) {
  // Saved first because the event reports the position that was left, while a handler that reads
  // Row and Col gets the new one.
  const int last_row = s_.row;
  const int last_col = s_.col;
  if (row == last_row && column == last_col) return;
  s_.row = row;
  s_.col = column;
  RowColChange.Raise(Index(), last_row, last_col);
}

std::string Grid::Text() const {
  Touch();
  if (s_.row < 0 || s_.col < 0) return {};
  return ShownText(CellAt(s_.row, s_.col));
}

bool Grid::AllowUpdate() const {
  Touch();
  return s_.allow_update;
}
void Grid::AllowUpdate(bool allow) {
  Touch();
  s_.allow_update = allow;
}

float Grid::RowHeight() const {
  Touch();
  return s_.row_height;
}
void Grid::RowHeight(float twips) {
  if (twips < 0) BadValue();
  Touch();
  s_.row_height = twips;
}
float Grid::RowHeightAt(int row) const {
  Touch();
  if (row < 0 || row >= s_.rows) OutOfRange();
  // A negative entry means the row has no height of its own and uses the common one.
  if (static_cast<std::size_t>(row) < s_.row_heights.size() &&
      s_.row_heights[static_cast<std::size_t>(row)] >= 0) {
    return s_.row_heights[static_cast<std::size_t>(row)];
  }
  return s_.row_height;
}
void Grid::RowHeightAt(int row, float twips) {
  if (twips < 0) BadValue();
  Touch();
  if (row < 0 || row >= s_.rows) OutOfRange();
  // Setting row 3 in an empty list fills rows 0 to 2 with -1, so they keep following RowHeight.
  if (static_cast<std::size_t>(row) >= s_.row_heights.size())
    s_.row_heights.resize(static_cast<std::size_t>(row) + 1, -1);
  s_.row_heights[static_cast<std::size_t>(row)] = twips;
}

void Grid::UserSelectCell(int row, int column) {
  if (row < 0 || row >= s_.rows || column < 0 || column >= s_.columns) {
    RefuseUserInput("click on cell (" + std::to_string(row) + ", " + std::to_string(column) + "): it has " +
                    std::to_string(s_.rows) + " rows and " + std::to_string(s_.columns) + " columns");
  }
  const ColumnState* state = FindColumn(column);
  // A height of 0 counts as collapsed, and such a cell can't be clicked; a column without settings
  // is visible.
  if (RowHeightAt(row) <= 0 || (state && !state->visible)) {
    RefuseUserInput("click on a collapsed row or hidden column (" + std::to_string(row) + ", " +
                    std::to_string(column) + ")");
  }
  MoveTo(row, column);
}

void Grid::UserEditCell(int row, int column, const std::string& text) {
  // Typing selects the cell first, so RowColChange handlers run before the lock is tested and may
  // still change it.
  UserSelectCell(row, column);
  const ColumnState* state = FindColumn(column);
  if (!s_.allow_update || (state && state->locked)) {
    RefuseUserInput("typing into column " + std::to_string(column) + " (it is locked)");
  }
  int cancel = 0;
  // The event gets the first byte of the text as its key. The cast keeps bytes above 127 positive,
  // and empty text gives 0.
  const int key = text.empty() ? 0 : static_cast<unsigned char>(text.front());
  BeforeColEdit.Raise(Index(), column, key, cancel);
  if (cancel != 0) return;

  // The handlers may have rebound the grid or moved the current cell: the edit goes where it
  // began, when that cell is still there.
  if (row >= s_.rows || column >= s_.columns) return;
  // The new text is written before BeforeColUpdate, so a handler finds it in the cell and gets the
  // old value as an argument. Cancelling puts the old value back.
  pa::Variant old = CellAt(row, column);
  Cell(row, column) = pa::Variant(text);
  cancel = 0;
  BeforeColUpdate.Raise(Index(), column, old, cancel);
  if (cancel != 0) {
    // Tested again because this handler too may have rebound the grid to a smaller array.
    if (row < s_.rows && column < s_.columns) Cell(row, column) = std::move(old);
  } else {
    AfterColUpdate.Raise(Index(), column);
  }
  // Raised after a cancelled update as well, but not when BeforeColEdit stopped the edit.
  AfterColEdit.Raise(Index(), column);
}

}  // namespace platform::ui
