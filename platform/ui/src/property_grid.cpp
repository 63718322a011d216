/*
 * Keeps a grid of text cells in s_: widths and col_hidden hold one entry per column, and each row
 * holds its cells, so these containers must keep the same column count. Accessors check their
 * subscripts, change the state and call Changed to count a repaint; those that add or drop rows or
 * columns also call FixCurrent, which pulls the cursor and the top row back into range. Cursor
 * moves made through properties, clicks and keys go through Move, where a handler can refuse them.
 * An edit belongs to the cursor cell and is written back by EndEdit, so it has to end before the
 * cursor or the rows move. The User methods replay mouse and keyboard input over the same paths,
 * raising the events in the order handlers depend on.
 */
#include "platform/ui/property_grid.h"

#include <algorithm>
#include <utility>

#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

// Stands in for a negative stored width, which marks a column that has no width of its own.
constexpr float kDefaultColWidth = 960;
// One height serves for each row, so vertical positions and the number of rows that fit are plain
// multiples of it.
constexpr float kRowHeight = 240;

[[noreturn]] void BadValue() { RaiseUi(errnum::InvalidPropertyValue, "Invalid property value"); }

// Empty fields are kept, so the result has at least one part: "a||b" split at '|' gives "a", ""
// and "b", a trailing separator adds an empty last part, and an empty text gives one empty part.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

PropertyGrid::PropertyGrid(Form& form, std::string name, int index)
    : WithState(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
  // The grid starts as two rows by two columns, and -1 leaves both columns at the default width.
  // The column containers and the cells of the rows are sized alike because one checked column
  // index is used on all of them.
  s_.widths.assign(2, -1);
  s_.col_hidden.assign(2, false);
  s_.rows.resize(2);
  for (RowState& r : s_.rows) r.cells.resize(2);
  s_.row = 1;
}

// Fixed rows pass this test; callers that need a row below them compare with fixed_rows
// themselves. In a grid without rows each index fails.
void PropertyGrid::CheckRow(int row) const {
  if (row < 0 || row >= static_cast<int>(s_.rows.size())) RaiseUi(kGridIndexError, "Subscript out of range");
}
// The length of widths is the column count. The cells of each row and col_hidden are kept at that
// length, so an index that passes here is in range for them as well.
void PropertyGrid::CheckCol(int col) const {
  if (col < 0 || col >= static_cast<int>(s_.widths.size()))
    RaiseUi(kGridIndexError, "Subscript out of range");
}

// Changes made while redraw is off are not counted here; Redraw adds a single paint for them when
// it is turned on again.
void PropertyGrid::Changed() {
  if (s_.redraw) ++paints_;
}

// Restores the cursor rules after a change of shape. The row is -1 when nothing lies below the
// fixed rows and otherwise between fixed_rows and the last row; the column is -1 when there are no
// columns. With 5 rows, 1 of them fixed, a cursor row of 7 becomes 4 and one of 0 becomes 1.
void PropertyGrid::FixCurrent() {
  const int rows = static_cast<int>(s_.rows.size());
  const int cols = static_cast<int>(s_.widths.size());
  if (rows <= s_.fixed_rows) {
    s_.row = -1;
    // No cell is left to take the typed text, so the edit is dropped and AfterEdit is not raised.
    s_.editing = false;
  } else {
    s_.row = std::clamp(s_.row, s_.fixed_rows, rows - 1);
  }
  s_.col = cols == 0 ? -1 : std::clamp(s_.col, 0, cols - 1);
  // std::clamp needs its low bound not to exceed its high one. With a single row that is fixed,
  // rows - 1 is 0 and below fixed_rows, so both bounds become 1 and the top row stands one past
  // the last row.
  s_.top_row = std::clamp(s_.top_row, s_.fixed_rows, std::max(s_.fixed_rows, rows - 1));
}

int PropertyGrid::Rows() const {
  Touch();
  return static_cast<int>(s_.rows.size());
}
void PropertyGrid::Rows(int rows) {
  if (rows < 0) BadValue();
  Touch();
  EndEdit(true);  // an open edit lands in its own cell before the rows move
  s_.rows.resize(static_cast<std::size_t>(rows));
  // Rows just added come without cells and need the full column count before they are indexed.
  for (RowState& r : s_.rows) r.cells.resize(s_.widths.size());
  // Fixed rows cannot outnumber the rows: cutting a grid with 2 fixed rows to 1 row leaves 1 fixed
  // row, and FixCurrent then sets the cursor row to -1.
  s_.fixed_rows = std::min(s_.fixed_rows, rows);
  if (s_.row < s_.fixed_rows) s_.row = s_.fixed_rows;
  FixCurrent();
  Changed();
}
int PropertyGrid::Cols() const {
  Touch();
  return static_cast<int>(s_.widths.size());
}
void PropertyGrid::Cols(int cols) {
  if (cols < 0) BadValue();
  Touch();
  // New columns arrive with the default width, visible and empty, while dropped columns lose their
  // text in each row. All column containers change before FixCurrent reads the new count.
  s_.widths.resize(static_cast<std::size_t>(cols), -1);
  s_.col_hidden.resize(static_cast<std::size_t>(cols), false);
  for (RowState& r : s_.rows) r.cells.resize(static_cast<std::size_t>(cols));
  FixCurrent();
  Changed();
}
int PropertyGrid::FixedRows() const {
  Touch();
  return s_.fixed_rows;
}
void PropertyGrid::FixedRows(int rows) {
  // A count equal to the number of rows is allowed; it leaves no row for the cursor, which becomes
  // -1.
  if (rows < 0 || rows > static_cast<int>(s_.rows.size())) BadValue();
  Touch();
  s_.fixed_rows = rows;
  FixCurrent();
  Changed();
}

std::string PropertyGrid::TextMatrix(int row, int col) const {
  Touch();
  CheckRow(row);
  CheckCol(col);
  return s_.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)];
}
void PropertyGrid::TextMatrix(int row, int col, std::string text) {
  Touch();
  CheckRow(row);
  CheckCol(col);
  s_.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)] = std::move(text);
  // Writing to the cell under edit also replaces the editor's text. Otherwise the next confirmed
  // EndEdit would put the older text back over the value set here.
  if (s_.editing && row == s_.row && col == s_.col)
    s_.edit_text = s_.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)];
  Changed();
}
automation::Variant PropertyGrid::RowData(int row) const {
  Touch();
  CheckRow(row);
  return s_.rows[static_cast<std::size_t>(row)].data;
}
void PropertyGrid::RowData(int row, automation::Variant data) {
  Touch();
  CheckRow(row);
  // The data sits in the row's own record, so it travels with the row when Sort reorders. It is
  // not cell text, and setting it counts no repaint.
  s_.rows[static_cast<std::size_t>(row)].data = std::move(data);
}
float PropertyGrid::ColWidth(int col) const {
  Touch();
  CheckCol(col);
  const float w = s_.widths[static_cast<std::size_t>(col)];
  return w < 0 ? kDefaultColWidth : w;
}
void PropertyGrid::ColWidth(int col, float twips) {
  Touch();
  CheckCol(col);
  // A width of -1 is accepted and puts the column back to the default width, while 0 is kept as a
  // real width of zero.
  if (twips < -1) BadValue();
  s_.widths[static_cast<std::size_t>(col)] = twips;
  Changed();
}
bool PropertyGrid::ColHidden(int col) const {
  Touch();
  CheckCol(col);
  return s_.col_hidden[static_cast<std::size_t>(col)];
}
void PropertyGrid::ColHidden(int col, bool hidden) {
  Touch();
  CheckCol(col);
  s_.col_hidden[static_cast<std::size_t>(col)] = hidden;
  Changed();
}
bool PropertyGrid::RowHidden(int row) const {
  Touch();
  CheckRow(row);
  return s_.rows[static_cast<std::size_t>(row)].hidden;
}
void PropertyGrid::RowHidden(int row, bool hidden) {
  Touch();
  CheckRow(row);
  s_.rows[static_cast<std::size_t>(row)].hidden = hidden;
  Changed();
}
bool PropertyGrid::RowBold(int row) const {
  Touch();
  CheckRow(row);
  // Boldness is not stored by itself: the rows made by InsertHeadings are the bold ones.
  return s_.rows[static_cast<std::size_t>(row)].heading;
}
OleColor PropertyGrid::RowBackColor(int row) const {
  Touch();
  CheckRow(row);
  return s_.rows[static_cast<std::size_t>(row)].back;
}

// Inserts before the given row, or after the last one for -1. Tabs split the text into cells from
// column 0 on: with 3 columns, "a", a tab and "b" fill two cells and leave the third empty, and
// fields beyond the last column are dropped.
void PropertyGrid::AddItem(std::string_view item, int row) {
  Touch();
  const int rows = static_cast<int>(s_.rows.size());
  // The row count itself is a valid position and appends. Positions among the fixed rows are
  // refused, so inserting does not shift the fixed rows.
  if (row != -1 && (row < s_.fixed_rows || row > rows)) RaiseUi(kGridIndexError, "Subscript out of range");
  RowState added;
  added.cells = SplitAt(item, '\t');
  added.cells.resize(s_.widths.size());
  const int at = row == -1 ? rows : row;
  s_.rows.insert(s_.rows.begin() + at, std::move(added));
  // The cursor follows its row, and an open edit with it: with the cursor on row 3, an insert at 2
  // or at 3 moves it to 4, while an insert at 4 leaves it alone.
  if (s_.row >= at && s_.row != -1) ++s_.row;
  // The first row added below the fixed ones takes the cursor that had nowhere to stand.
  if (s_.row == -1) s_.row = at;
  FixCurrent();
  Changed();
}

void PropertyGrid::RemoveItem(int row) {
  Touch();
  CheckRow(row);
  if (row < s_.fixed_rows) RaiseUi(kGridIndexError, "Subscript out of range");
  // The typed text is discarded without AfterEdit, because its cell is going away. This has to
  // happen before the erase, after which the same index names the following row.
  if (s_.editing && row == s_.row) s_.editing = false;
  s_.rows.erase(s_.rows.begin() + row);
  // Rows after the removed one move up, so a cursor further down moves with its row. If the
  // cursor's own row goes, the index stays and names the next row, or FixCurrent brings it back
  // from past the end.
  if (s_.row > row) --s_.row;
  FixCurrent();
  Changed();
}

void PropertyGrid::Sort(int col) {
  Touch();
  CheckCol(col);
  EndEdit(true);  // an open edit lands in its own cell before the rows move
  const auto c = static_cast<std::size_t>(col);
  // Cells compare as text, so "10" sorts before "9". The sort is stable, so sorting by a minor
  // column and then by a major one keeps the minor order within equal values. Fixed rows stay in
  // place, and the cursor keeps its index and not its row.
  std::stable_sort(s_.rows.begin() + s_.fixed_rows, s_.rows.end(),
                   [c](const RowState& a, const RowState& b) { return a.cells[c] < b.cells[c]; });
  Changed();
}

// Puts a heading row above each run of neighbouring rows with the same text in group_col. Only
// neighbours are compared, so the rows need to be sorted by that column for one heading per value:
// A, A, B gets two headings, while A, B, A gets three.
void PropertyGrid::InsertHeadings(int group_col, OleColor back) {
  Touch();
  CheckCol(group_col);
  EndEdit(true);  // an open edit lands in its own cell before the rows move
  // Earlier headings go first; otherwise they would be read as data rows and grouped again.
  RemoveHeadings();
  const auto c = static_cast<std::size_t>(group_col);
  std::vector<RowState> rows(s_.rows.begin(), s_.rows.begin() + s_.fixed_rows);
  std::string previous;
  for (std::size_t i = static_cast<std::size_t>(s_.fixed_rows); i < s_.rows.size(); ++i) {
    // The index test gives the first row a heading even when its text is empty and so equals the
    // initial value of previous.
    if (i == static_cast<std::size_t>(s_.fixed_rows) || s_.rows[i].cells[c] != previous) {
      RowState heading;
      heading.cells.resize(s_.widths.size());
      heading.cells[c] = s_.rows[i].cells[c];
      heading.heading = true;
      heading.back = back;
      rows.push_back(std::move(heading));
    }
    // The text is copied before the row is moved out, because a moved-from row can no longer be
    // relied on to hold it.
    previous = s_.rows[i].cells[c];
    rows.push_back(std::move(s_.rows[i]));
  }
  s_.rows = std::move(rows);
  FixCurrent();
  Changed();
}

void PropertyGrid::RemoveHeadings() {
  Touch();
  EndEdit(true);  // an open edit lands in its own cell before the rows move
  std::erase_if(s_.rows, [](const RowState& r) { return r.heading; });
  // Rows hidden by a collapsed heading would have no heading left to open them, so each row below
  // the fixed ones is shown again, including those hidden through RowHidden.
  for (std::size_t i = static_cast<std::size_t>(s_.fixed_rows); i < s_.rows.size(); ++i)
    s_.rows[i].hidden = false;
  FixCurrent();
  Changed();
}

bool PropertyGrid::IsSubtotal(int row) const {
  Touch();
  CheckRow(row);
  return s_.rows[static_cast<std::size_t>(row)].heading;
}

int PropertyGrid::IsCollapsed(int row) const {
  Touch();
  CheckRow(row);
  const RowState& r = s_.rows[static_cast<std::size_t>(row)];
  // A row that is no heading reads as expanded, whatever its collapsed flag holds.
  return r.heading && r.collapsed ? flexOutlineCollapsed : flexOutlineExpanded;
}

void PropertyGrid::IsCollapsed(int row, int state) {
  Touch();
  CheckRow(row);
  if (state != flexOutlineExpanded && state != flexOutlineCollapsed) BadValue();
  RowState& r = s_.rows[static_cast<std::size_t>(row)];
  // A valid state set on an ordinary row is ignored without an error; an unknown state has already
  // been refused.
  if (!r.heading) return;
  r.collapsed = state == flexOutlineCollapsed;
  ApplyCollapse(row);
  Changed();
}

// Gives the rows after the heading its collapsed state, up to the next heading or the end. The
// heading itself stays visible so that it can be opened again. Hidden flags set one by one through
// RowHidden in that group are overwritten.
void PropertyGrid::ApplyCollapse(int heading) {
  const bool hide = s_.rows[static_cast<std::size_t>(heading)].collapsed;
  for (std::size_t i = static_cast<std::size_t>(heading) + 1; i < s_.rows.size() && !s_.rows[i].heading;
       ++i) {
    s_.rows[i].hidden = hide;
  }
}

int PropertyGrid::Row() const {
  Touch();
  return s_.row;
}
void PropertyGrid::Row(int row) {
  Touch();
  CheckRow(row);
  // A refusal by a handler leaves the cursor where it was and raises no error, so a caller that
  // must know reads Row again.
  Move(row, s_.col);
}
int PropertyGrid::Col() const {
  Touch();
  return s_.col;
}
void PropertyGrid::Col(int col) {
  Touch();
  CheckCol(col);
  Move(s_.row, col);
}
void PropertyGrid::Select(int row, int col) {
  Touch();
  CheckRow(row);
  CheckCol(col);
  Move(row, col);
}

void PropertyGrid::Move(int row, int col) {
  // EndEdit writes to the cell at the cursor, so the edit has to be committed before the cursor
  // changes.
  if (s_.editing) EndEdit(true);
  // Moving to the current cell raises no event, though an open edit has been confirmed by then.
  // The comparison comes after EndEdit because an AfterEdit handler may have moved the cursor.
  if (row == s_.row && col == s_.col) return;
  bool cancel = false;
  BeforeRowColChange.Raise(Index(), s_.row, s_.col, row, col, cancel);
  if (cancel) return;
  s_.row = row;
  s_.col = col;
  Changed();
}

std::string PropertyGrid::Text() const {
  Touch();
  // Without a current cell, reading gives an empty text, while the setter below raises an error.
  if (s_.row < 0 || s_.col < 0) return {};
  return s_.rows[static_cast<std::size_t>(s_.row)].cells[static_cast<std::size_t>(s_.col)];
}
void PropertyGrid::Text(std::string text) {
  Touch();
  if (s_.row < 0 || s_.col < 0) RaiseUi(kGridIndexError, "Subscript out of range");
  TextMatrix(s_.row, s_.col, std::move(text));
}

// Scrolls no further than needed. A row above the top row becomes the top row; for a row below,
// the top moves down until few enough shown rows precede it. With a height of 1440 and 1 fixed
// row, the room is 1200 and 5 rows fit; to show row 8 from top row 1 with nothing hidden, the top
// goes to 4.
void PropertyGrid::ShowCell(int row, int col) {
  Touch();
  CheckRow(row);
  CheckCol(col);
  if (row < s_.fixed_rows) return;
  if (row < s_.top_row) {
    s_.top_row = row;
    return;
  }
  const float room = Height() - static_cast<float>(s_.fixed_rows) * kRowHeight;
  // A grid too low for a single row still counts as having room for one, so the wanted row ends up
  // with no shown row above it.
  const int capacity = std::max(1, static_cast<int>(room / kRowHeight));
  auto shown_before = [&] {
    int n = 0;
    // Hidden rows take no height and do not use up capacity.
    for (int i = s_.top_row; i < row; ++i) n += s_.rows[static_cast<std::size_t>(i)].hidden ? 0 : 1;
    return n;
  };
  while (shown_before() >= capacity && s_.top_row < row) ++s_.top_row;
}
int PropertyGrid::TopRow() const {
  Touch();
  return s_.top_row;
}

// Entries are separated by '|', while the exact text "..." stands for a button in the cell.
// UserTypeText and UserPressCellButton read it in this sense.
std::string PropertyGrid::ComboList() const {
  Touch();
  return s_.combo_list;
}
void PropertyGrid::ComboList(std::string list) {
  Touch();
  s_.combo_list = std::move(list);
}
int PropertyGrid::Editable() const {
  Touch();
  return s_.editable;
}
void PropertyGrid::Editable(int mode) {
  if (mode < flexEDNone || mode > flexEDKbdMouse) BadValue();
  Touch();
  s_.editable = mode;
}

platform::ui::Picture PropertyGrid::CellButtonPicture() const {
  Touch();
  return s_.button_picture;
}
void PropertyGrid::CellButtonPicture(platform::ui::Picture picture) {
  Touch();
  s_.button_picture = std::move(picture);
}

// Opens the editor from program code without looking at editable, which governs only the user's
// own input. Without a cell below the fixed rows it does nothing.
void PropertyGrid::EditCell() {
  Touch();
  if (s_.row < s_.fixed_rows || s_.col < 0) return;
  BeginEdit();
}

// Returns whether an editor is open. Both events can refuse, and the position is remembered
// because their handlers may move the cursor. The caller has to make sure there is a current cell,
// since the indexes are used unchecked.
bool PropertyGrid::BeginEdit() {
  if (s_.editing) return true;
  const int row = s_.row;
  const int col = s_.col;
  bool cancel = false;
  BeforeEdit.Raise(Index(), row, col, cancel);
  if (cancel) return false;
  StartEdit.Raise(Index(), row, col, cancel);
  // A handler that refused, or moved the cursor, ends it here.
  if (cancel || row != s_.row || col != s_.col) return false;
  s_.editing = true;
  // Read after the events, so text that a handler put into the cell is what the editor starts
  // with.
  s_.edit_text = s_.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)];
  return true;
}

void PropertyGrid::EndEdit(bool confirm) {
  if (!s_.editing) return;
  // Cleared before the event at the end, so an AfterEdit handler that moves the cursor or sorts
  // finds no open edit and does not confirm it a second time.
  s_.editing = false;
  // A dropped edit leaves the cell as it was and raises no event.
  if (!confirm) return;
  s_.rows[static_cast<std::size_t>(s_.row)].cells[static_cast<std::size_t>(s_.col)] = s_.edit_text;
  Changed();
  AfterEdit.Raise(Index(), s_.row, s_.col);
}

bool PropertyGrid::Editing() const {
  Touch();
  return s_.editing;
}
std::string PropertyGrid::EditText() const {
  Touch();
  // edit_text keeps its last value after an edit ends, so it counts only while the editor is open.
  return s_.editing ? s_.edit_text : std::string();
}

// The mouse cell is the last one clicked, which differs from the cursor when a handler refused the
// move.
int PropertyGrid::MouseRow() const {
  Touch();
  return s_.mouse_row;
}
int PropertyGrid::MouseCol() const {
  Touch();
  return s_.mouse_col;
}

float PropertyGrid::CellLeft() const {
  Touch();
  float left = 0;
  // Only shown columns before the cursor add up: with default widths, the cursor in column 3 and
  // column 1 hidden, the result is 960 + 0 + 960 = 1920.
  for (int c = 0; c < s_.col; ++c) left += s_.col_hidden[static_cast<std::size_t>(c)] ? 0 : ColWidth(c);
  return left;
}
float PropertyGrid::CellTop() const {
  Touch();
  // The fixed rows come first, then the shown rows from the top row down to the cursor. With 1
  // fixed row, top row 1, cursor row 4 and row 2 hidden, this gives 240 + 2 * 240 = 720.
  float top = static_cast<float>(s_.fixed_rows) * kRowHeight;
  for (int r = s_.top_row; r < s_.row; ++r)
    top += s_.rows[static_cast<std::size_t>(r)].hidden ? 0 : kRowHeight;
  return top;
}
float PropertyGrid::CellWidth() const {
  Touch();
  return s_.col < 0 ? 0 : ColWidth(s_.col);
}
float PropertyGrid::CellHeight() const {
  Touch();
  return kRowHeight;
}

bool PropertyGrid::Redraw() const {
  Touch();
  return s_.redraw;
}
void PropertyGrid::Redraw(bool redraw) {
  Touch();
  const bool was = s_.redraw;
  s_.redraw = redraw;
  // Only the change from off to on counts a paint, which is why the old value is saved before it
  // is overwritten.
  if (redraw && !was) ++paints_;
}

// Shown rows are joined by "; " and their filled cells by a space. Empty cells and rows add no
// separator: rows of "a", "", "b" and of "c", "", "" read "a b; c".
std::string PropertyGrid::DisplayText() const {
  std::string text;
  for (const RowState& r : s_.rows) {
    if (r.hidden) continue;
    std::string line;
    for (const std::string& cell : r.cells) {
      if (cell.empty()) continue;
      if (!line.empty()) line += ' ';
      line += cell;
    }
    if (line.empty()) continue;
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

// Walks from the row after from in the direction of step, which must not be 0, and returns -1 at
// the fixed rows or the end so that the caller leaves the cursor alone.
int PropertyGrid::NextVisibleRow(int from, int step) const {
  for (int r = from + step; r >= s_.fixed_rows && r < static_cast<int>(s_.rows.size()); r += step) {
    if (!s_.rows[static_cast<std::size_t>(r)].hidden) return r;
  }
  return -1;
}

void PropertyGrid::UserClickCell(int row, int col) {
  CheckRow(row);
  CheckCol(col);
  if (row < s_.fixed_rows || s_.rows[static_cast<std::size_t>(row)].hidden) {
    RaiseUi(errnum::ScriptMismatch,
            "The row " + std::to_string(row) + " of " + DisplayName() + " cannot be clicked");
  }
  // Set before Move, so handlers of the cursor change and of Click can already ask for the clicked
  // cell.
  s_.mouse_row = row;
  s_.mouse_col = col;
  Move(row, col);
  Click.Raise(Index());
  // The click ends here if the cursor is not on the clicked row, because the move was refused or a
  // handler moved it, or if a handler has already opened the editor.
  if (s_.row != row || s_.editing) return;
  // The grid asks whether the cell takes a mouse edit; the handler sets the list and the mode.
  const int at_row = s_.row;
  // Taken from the cursor and not from the argument, since a Click handler may have chosen another
  // column in the same row.
  const int at_col = s_.col;
  bool cancel = false;
  BeforeEdit.Raise(Index(), at_row, at_col, cancel);
  // The mode is tested only after BeforeEdit, whose handler may set it for this cell. BeginEdit
  // has no such test between its two events, so the steps are written out here.
  if (cancel || s_.editable != flexEDKbdMouse || at_row != s_.row || at_col != s_.col) return;
  StartEdit.Raise(Index(), at_row, at_col, cancel);
  if (cancel || at_row != s_.row || at_col != s_.col) return;
  s_.editing = true;
  s_.edit_text = s_.rows[static_cast<std::size_t>(at_row)].cells[static_cast<std::size_t>(at_col)];
}

void PropertyGrid::UserDblClickCell(int row, int col) {
  UserClickCell(row, col);
  // A first click that opened the editor gives the second one to the editor.
  if (s_.editing) return;
  s_.mouse_row = row;
  s_.mouse_col = col;
  DblClick.Raise(Index());
}

void PropertyGrid::UserKeyDown(int key, int shift) {
  int code = key;
  KeyDown.Raise(Index(), code, shift);
  // A handler can replace the key, or swallow it by setting it to 0.
  if (code == 0) return;
  // An open editor takes all keys: Return confirms, Escape drops the text, and others do not move
  // the cursor.
  if (s_.editing) {
    if (code == vbKeyReturn) EndEdit(true);
    if (code == vbKeyEscape) EndEdit(false);
    return;
  }
  if (s_.row < 0) return;
  const int cols = static_cast<int>(s_.widths.size());
  switch (code) {
    case vbKeyUp:
    case vbKeyDown: {
      // Hidden rows are stepped over; -1 at either end leaves the cursor in place.
      const int next = NextVisibleRow(s_.row, code == vbKeyUp ? -1 : 1);
      if (next >= 0) Move(next, s_.col);
      return;
    }
    case vbKeyLeft:
      if (s_.col > 0) Move(s_.row, s_.col - 1);
      return;
    case vbKeyRight:
      if (s_.col + 1 < cols) Move(s_.row, s_.col + 1);
      return;
    case vbKeyHome:
      Move(s_.row, 0);
      return;
    case vbKeyEnd:
      Move(s_.row, cols - 1);
      return;
    default:
      break;
  }
  const bool typing =
      (code >= vbKeyA && code <= vbKeyZ) || (code >= '0' && code <= '9') || code == vbKeySpace;
  // Return and F2 start an edit with or without modifiers, while letters, digits and space do so
  // only without Ctrl and Alt. The key itself is not put into the text; UserTypeText supplies
  // that.
  const bool starts =
      code == vbKeyReturn || code == vbKeyF2 || (typing && !(shift & (vbCtrlMask | vbAltMask)));
  if (starts && s_.editable != flexEDNone) BeginEdit();
}

// Replaces the whole text of the current cell and confirms it at once, continuing an open edit if
// there is one.
void PropertyGrid::UserTypeText(const std::string& text) {
  // The order of the tests matters: BeginEdit raises events, so it runs only for a cell below the
  // fixed rows, with no edit open and editing allowed.
  if (s_.row < s_.fixed_rows || (!s_.editing && (s_.editable == flexEDNone || !BeginEdit()))) {
    RaiseUi(errnum::ScriptMismatch, "The current cell of " + DisplayName() + " takes no edit");
  }
  // The list is read after BeginEdit, because a BeforeEdit handler may set it for this cell. A
  // list such as "|apple|pear" has an empty first entry and so accepts an empty text too.
  if (!s_.combo_list.empty() && s_.combo_list != "...") {
    const std::vector<std::string> items = SplitAt(s_.combo_list, '|');
    if (std::find(items.begin(), items.end(), text) == items.end()) {
      // Entries compare exactly: the text says which cell, what was typed and what it offers.
      std::string entries;
      for (const std::string& item : items) entries += (entries.empty() ? "\"" : ", \"") + item + "\"";
      RaiseUi(errnum::ScriptMismatch, "The list of the current cell (row " + std::to_string(s_.row) +
                                          ", column " + std::to_string(s_.col) + ") of " + DisplayName() +
                                          " has no \"" + text + "\"; its entries are " + entries);
    }
  }
  s_.edit_text = text;
  EndEdit(true);
}

void PropertyGrid::UserPressCellButton() {
  if (s_.row < s_.fixed_rows || s_.combo_list != "...") {
    RaiseUi(errnum::ScriptMismatch, "The current cell of " + DisplayName() + " shows no button");
  }
  // The press only raises the event; changing the cell is left to the handler.
  CellButtonClick.Raise(Index(), s_.row, s_.col);
}

void PropertyGrid::UserResizeColumn(int col, float twips) {
  CheckCol(col);
  bool cancel = false;
  // The row position holds -1 because a column, and no row, is being resized.
  BeforeUserResize.Raise(Index(), -1, col, cancel);
  // The floor of 0 matters because ColWidth takes -1 as the default width and refuses anything
  // lower.
  if (!cancel) ColWidth(col, std::max(0.0f, twips));
}

}  // namespace platform::ui
