// The property-grid editing of the record editors: filling and grouping the rows, the editor each
// value cell gets, and the double clicks, keys, date picker and cell button that edit them.
#include "common/property_grid_editor.h"

#include <cctype>
#include <string>
#include <utility>

#include "common/traced_procedure.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace common {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;

namespace {

// The heading rows' own back colour.
constexpr pu::OleColor kHeadingBack = 0xE0E0E0;

}  // namespace

// The event handlers capture this, so the editor has to stay alive and at the same address for as
// long as the grid and the picker can raise events.
PropertyGridEditor::PropertyGridEditor(std::function<CErrorHandler&()> handler, std::string trace_prefix,
                                       pu::PropertyGrid& grid, pu::DTPicker& picker, pu::Image& range_picture,
                                       std::vector<PropertyRecord>& records, Hooks hooks)
    : handler_(std::move(handler)),
      prefix_(std::move(trace_prefix)),
      grid_(grid),
      picker_(picker),
      range_picture_(range_picture),
      records_(records),
      hooks_(std::move(hooks)) {
  grid_.BeforeEdit = [this](int row, int col, bool& cancel) { BeforeEdit(row, col, cancel); };
  grid_.StartEdit = [this](int row, int col, bool& cancel) { StartEdit(row, col, cancel); };
  grid_.AfterEdit = [this](int row, int col) { AfterEdit(row, col); };
  grid_.CellButtonClick = [this](int row, int col) { CellButtonClick(row, col); };
  grid_.DblClick = [this] { DblClick(); };
  grid_.KeyDown = [this](int& key, int shift) { KeyDown(key, shift); };
  grid_.BeforeRowColChange = [this](int old_row, int old_col, int new_row, int new_col, bool& cancel) {
    BeforeRowColChange(old_row, old_col, new_row, new_col, cancel);
  };
  grid_.BeforeUserResize = [this](int row, int col, bool& cancel) { BeforeUserResize(row, col, cancel); };
  picker_.Change = [this] { DatePicker_Change(); };
  picker_.KeyDown = [this](int& key, int shift) { DatePicker_KeyDown(key, shift); };
  picker_.LostFocus = [this] { DatePicker_LostFocus(); };
}

// Property rows carry a record number in their row data, put there by AddFlexGrid. Headings and
// rows without data are not property rows.
bool PropertyGridEditor::IsPropertyRow(int row) {
  const Variant data = grid_.RowData(row);
  return !data.IsEmpty() && !grid_.IsSubtotal(row);
}

// Row data counts records from 1, so 3 means records_[2]. Going through it rather than the row's
// position keeps a row tied to its record after sorting and after headings are inserted. A number
// outside the list raises an error instead of reading past the end.
PropertyRecord& PropertyGridEditor::RecordOf(int row) {
  const std::int32_t index = pa::CLng(grid_.RowData(row));
  if (index < 1 || index > static_cast<std::int32_t>(records_.size()))
    pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return records_[static_cast<std::size_t>(index - 1)];
}

// Built on the first call and shared by the later ones.
pu::Picture PropertyGridEditor::RangeChoicePicture() {
  // A small sheet with a selected block and an arrow pointing at it.
  static const pu::Picture picture = pu::Picture::FromRows(
      {
          "................",
          ".kkkkkkkkkkkkkk.",
          ".kwwwkwwwkwwwwk.",
          ".kkkkkkkkkkkkkk.",
          ".kwwwkbbbbbbwwk.",
          ".kkkkbbbbbbbkkk.",
          ".kwwwbbbbbbbwwk.",
          ".kkkkbbbbbbbkkk.",
          ".kwwwkwwwkwwwwk.",
          ".kkkkkkkkkkkkkk.",
          "..........r.....",
          ".........rr.....",
          "........rrrrrr..",
          ".........rr.....",
          "..........r.....",
          "................",
      },
      {{'k', 0x808080}, {'w', pu::vbWhite}, {'b', 0xC08040}, {'r', pu::vbRed}});
  return picture;
}

// Lists the collapse state of the headings from top to bottom. Take it before a rebuild and pass
// it to RestoreHeadingStates afterwards.
std::vector<int> PropertyGridEditor::HeadingStates() {
  std::vector<int> states;
  for (int row = grid_.FixedRows(); row < grid_.Rows(); ++row)
    if (grid_.IsSubtotal(row)) states.push_back(grid_.IsCollapsed(row));
  return states;
}

// Runs from the bottom up, because removing a row shifts the rows below it and a downward loop
// would skip some. The fixed header row stays.
void PropertyGridEditor::RemoveRows() {
  for (int row = grid_.Rows() - 1; row >= grid_.FixedRows(); --row) grid_.RemoveItem(row);
}

// Matches headings by position, not by category. The first heading is left as it is, and so is one
// beyond the saved list: with three saved states and four headings, only the second and third are
// set.
void PropertyGridEditor::RestoreHeadingStates(const std::vector<int>& states) {
  std::size_t heading = 0;
  for (int row = grid_.FixedRows(); row < grid_.Rows(); ++row) {
    if (!grid_.IsSubtotal(row)) continue;
    if (heading > 0 && heading < states.size()) grid_.IsCollapsed(row, states[heading]);
    ++heading;
  }
}

// Reduces the grid to its header row and lays out the columns. Column 1 holds the category, needed
// for sorting and grouping, and its zero width hides it.
void PropertyGridEditor::SetUpGrid() {
  grid_.Rows(1);
  grid_.FixedRows(1);
  grid_.Cols(4);
  grid_.TextMatrix(0, 2, "Property");
  grid_.TextMatrix(0, 3, "Value");
  grid_.ColWidth(0, 230);
  grid_.ColWidth(1, 0);
  grid_.ColWidth(2, 1530);
  // The value column takes what the others leave: a grid 4000 wide gives 4000 - 230 - 1530 = 2240.
  grid_.ColWidth(3, grid_.Width() - 230 - 1530);
  grid_.Editable(pu::flexEDKbd);
}

// Appends one row per record in list order. Rows already in the grid stay, so clear them with
// RemoveRows first when refilling.
void PropertyGridEditor::AddFlexGrid() {
  common::TracedProcedure frame(handler_(), Trace("AddFlexGrid"));
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const bool going = frame.Step([&] {
      const PropertyRecord& record = records_[i];
      // The leading tab leaves column 0 empty, which puts category, name and value into columns 1
      // to 3.
      grid_.AddItem("\t" + record.Category + "\t" + record.Name + "\t" + pa::CStr(record.Value));
      // The number RecordOf later uses to find the record, counted from 1.
      grid_.RowData(grid_.Rows() - 1, Variant(static_cast<std::int32_t>(i + 1)));
    });
    if (!going) break;
  }
  frame.Exit();
}

// The order matters: old headings go first so they are not sorted among the properties, and the
// sort by category brings equal categories together before new headings are inserted. Drawing is
// off meanwhile, which also makes BeforeRowColChange let cursor moves pass.
void PropertyGridEditor::DisplayCategorized() {
  common::TracedProcedure frame(handler_(), Trace("DisplayCategorized"));
  frame.Step([&] { grid_.Redraw(false); });
  frame.Step([&] { grid_.RemoveHeadings(); });
  frame.Step([&] { grid_.Sort(1); });
  frame.Step([&] { grid_.InsertHeadings(1, kHeadingBack); });
  frame.Step([&] {
    // Row 0 is the header and row 1 the first heading, so row 2 is the first property.
    if (grid_.Rows() > 2) grid_.Select(2, kValueCol);
  });
  frame.Step([&] { grid_.Redraw(true); });
  frame.Exit();
}

// Moves the cell to the next entry of its list and wraps at the end. With "True|False", a cell
// showing True becomes False; from False no further bar is found, the list stays whole and its
// first entry, True, is taken. Returns false when the cell's text is not in the list.
bool PropertyGridEditor::ComboNext(std::int32_t Row, std::int32_t Col) {
  common::TracedProcedure frame(handler_(), Trace("ComboNext"));
  bool result = false;
  frame.Step([&] {
    std::string list = grid_.ComboList();
    if (!list.empty() && list.front() == '|') list.erase(0, 1);
    const std::size_t p = list.find(grid_.TextMatrix(Row, Col));
    if (p == std::string::npos) return;
    const std::size_t q = list.find('|', p);
    if (q != std::string::npos) list = list.substr(q + 1);
    const std::size_t r = list.find('|');
    if (r != std::string::npos) list = list.substr(0, r);
    grid_.TextMatrix(Row, Col, list);
    // Written here because StartEdit cancels the edit after a successful step, so AfterEdit is not
    // relied on to store the value.
    RecordOf(Row).Value = Variant(list);
    result = true;
  });
  return frame.Result(result);
}

// Prepares the editor that suits the record's kind. Editing is refused outside the last column, on
// headings and for records of kind kKindNone.
void PropertyGridEditor::BeforeEdit(int Row, int Col, bool& Cancel) {
  common::TracedProcedure frame(handler_(), GridTrace("_BeforeEdit"));
  frame.Step([&] {
    if (grid_.IsSubtotal(Row) || !IsPropertyRow(Row) || Col != grid_.Cols() - 1) {
      Cancel = true;
      return;
    }
    // Clears what the previous cell left behind. Kinds handled by the default branch rely on this
    // to get plain text editing.
    grid_.ComboList("");
    // Only a range row's button shows the range-choice picture.
    grid_.CellButtonPicture(pu::Picture());
    const PropertyRecord& record = RecordOf(Row);
    switch (record.Kind) {
      case kKindNone:
        Cancel = true;
        return;
      case kKindBool:
        grid_.ComboList("True|False");
        break;
      case kKindDate: {
        grid_.ComboList("...");
        // Cell positions are relative to the grid, so the grid's own position is added to lay the
        // picker over the cell.
        picker_.Move(grid_.Left() + grid_.CellLeft(), grid_.Top() + grid_.CellTop(), grid_.CellWidth(),
                     grid_.CellHeight());
        const std::string text = grid_.TextMatrix(Row, Col);
        // Kept so that Escape in the picker can put the old text back.
        picker_kept_ = text;
        // A cell that holds no date leaves the picker at its last date.
        if (pa::IsDate(Variant(text))) picker_.Value(Variant(text));
        picker_.Visible(true);
        picker_.SetFocus();
        break;
      }
      case kKindList:
      case kKindDirection:
        // Without a hook the list is empty and the cell is edited as plain text.
        grid_.ComboList(hooks_.ListOf ? hooks_.ListOf(record) : std::string());
        break;
      case kKindRange:
        grid_.ComboList("...");
        grid_.CellButtonPicture(range_picture_.Picture());
        break;
      default:
        break;
    }
    // Plain text cells may be edited by keyboard or mouse. Cells with a list or button use the
    // keyboard mode, and their double clicks go through DblClick, which starts the edit itself.
    grid_.Editable(grid_.ComboList().empty() ? pu::flexEDKbdMouse : pu::flexEDKbd);
  });
  frame.Exit();
}

// A mark in the grid's Tag means that DblClick started this edit. A cell with a list of choices
// then steps to the next choice without opening an editor; "..." is a button, not a choice, and is
// left out.
void PropertyGridEditor::StartEdit(int Row, int Col, bool& Cancel) {
  common::TracedProcedure frame(handler_(), GridTrace("_StartEdit"));
  frame.Step([&] {
    const std::string list = grid_.ComboList();
    if (!grid_.Tag().empty() && !list.empty() && list != "...") {
      if (ComboNext(Row, Col)) Cancel = true;
    }
  });
  // The mark serves one edit only; left in place, an edit started from the keyboard would step the
  // value too.
  frame.Step([&] { grid_.Tag(""); });
  frame.Exit();
}

// Stores the cell's text in the record, so an edited value is text whatever type it had before.
void PropertyGridEditor::AfterEdit(int Row, int Col) {
  common::TracedProcedure frame(handler_(), GridTrace("_AfterEdit"));
  frame.Step([&] {
    if (IsPropertyRow(Row)) RecordOf(Row).Value = Variant(grid_.TextMatrix(Row, Col));
  });
  frame.Exit();
}

void PropertyGridEditor::CellButtonClick(int Row, int /*Col*/) {
  common::TracedProcedure frame(handler_(), GridTrace("_CellButtonClick"));
  frame.Step([&] {
    // Date rows show a "..." button as well, but their editing is done by the picker.
    if (!IsPropertyRow(Row) || RecordOf(Row).Kind != kKindRange) return;
    if (hooks_.RangeButton) hooks_.RangeButton(Row);
  });
  frame.Exit();
}

void PropertyGridEditor::DblClick() {
  common::TracedProcedure frame(handler_(), GridTrace("_DblClick"));
  frame.Step([&] {
    const int row = grid_.MouseRow();
    // The mouse may be over the header or outside the rows, where there is nothing to toggle or
    // edit.
    if (row < grid_.FixedRows() || row >= grid_.Rows()) return;
    if (grid_.IsSubtotal(row)) {
      grid_.IsCollapsed(row, grid_.IsCollapsed(row) == pu::flexOutlineCollapsed ? pu::flexOutlineExpanded
                                                                                : pu::flexOutlineCollapsed);
      grid_.Tag("");
    } else {
      // Has to come before EditCell, because StartEdit looks for the mark.
      grid_.Tag("*");
      grid_.EditCell();
    }
  });
  frame.Exit();
}

// Left and Home collapse a heading, Right and End expand it, and on any row they bring the cursor
// to the value column. A letter with Ctrl or Alt jumps to the next property whose name begins with
// it.
void PropertyGridEditor::KeyDown(int& KeyCode, int Shift) {
  common::TracedProcedure frame(handler_(), GridTrace("_KeyDown"));
  frame.Step([&] {
    const int row = grid_.Row();
    if (row < grid_.FixedRows()) return;
    const bool left = KeyCode == pu::vbKeyLeft || KeyCode == pu::vbKeyHome;
    const bool right = KeyCode == pu::vbKeyRight || KeyCode == pu::vbKeyEnd;
    if (left || right) {
      if (grid_.IsSubtotal(row))
        grid_.IsCollapsed(row, left ? pu::flexOutlineCollapsed : pu::flexOutlineExpanded);
      if (grid_.Col() != kValueCol) grid_.Col(kValueCol);
      // Zero tells the grid that the key has been dealt with, so it does not move the cursor as
      // well.
      KeyCode = 0;
      return;
    }
    // In the shift mask Shift is 1, Ctrl 2 and Alt 4, so a value below 2 is ordinary typing and is
    // left to the grid.
    if (KeyCode < pu::vbKeyA || KeyCode > pu::vbKeyZ || Shift < 2) return;
    // The key codes of A to Z equal the capital letters' character codes, hence the upper-casing
    // in the comparison.
    const char letter = static_cast<char>(KeyCode);
    auto starts_with_letter = [&](int r) {
      // Rows under a collapsed heading cannot be jumped to.
      if (grid_.RowHidden(r)) return false;
      const std::string caption = grid_.TextMatrix(r, 2);
      return !caption.empty() && std::toupper(static_cast<unsigned char>(caption[0])) == letter;
    };
    int found = -1;
    // Searches downward from the next row, then from the top to the row before the current one.
    // From row 5 of rows 1 to 9 the order is 6 to 9, then 1 to 4.
    for (int r = row + 1; r < grid_.Rows() && found < 0; ++r)
      if (starts_with_letter(r)) found = r;
    for (int r = grid_.FixedRows(); r < row && found < 0; ++r)
      if (starts_with_letter(r)) found = r;
    if (found < 0) return;
    grid_.Select(found, kValueCol);
    grid_.ShowCell(found, kValueCol);
    KeyCode = 0;
  });
  frame.Exit();
}

void PropertyGridEditor::BeforeRowColChange(int /*OldRow*/, int /*OldCol*/, int NewRow, int NewCol,
                                            bool& Cancel) {
  common::TracedProcedure frame(handler_(), GridTrace("_BeforeRowColChange"));
  frame.Step([&] {
    // While the grid is rebuilt (drawing off) moves pass; otherwise the cursor stays in the
    // value column.
    if (!grid_.Redraw() || NewCol == kValueCol) return;
    Cancel = true;
    // The requested row is kept and only the column changes. This move targets the value column,
    // so it passes the test above if the event is raised again.
    grid_.Select(NewRow, kValueCol);
  });
  frame.Exit();
}

void PropertyGridEditor::BeforeUserResize(int /*Row*/, int Col, bool& Cancel) {
  common::TracedProcedure frame(handler_(), GridTrace("_BeforeUserResize"));
  frame.Step([&] {
    // Only column 0 keeps its width; the others can be resized.
    if (Col == 0) Cancel = true;
  });
  frame.Exit();
}

void PropertyGridEditor::DatePicker_Change() {
  common::TracedProcedure frame(handler_(), PickerTrace("_Change"));
  frame.Step([&] {
    const int row = grid_.Row();
    // The picker writes to the current row, so it must first be certain that this is a date
    // property.
    if (row < grid_.FixedRows() || !IsPropertyRow(row) || RecordOf(row).Kind != kKindDate) return;
    const std::string text = pa::CStr(picker_.Value());
    grid_.Text(text);
    // The record holds what the cell shows whether or not the grid ends an edit afterwards.
    RecordOf(row).Value = Variant(text);
  });
  frame.Exit();
}

// Return and Escape both close the picker and go to the next row, if there is one. Escape first
// restores the text kept by BeforeEdit, in the cell and in the record, because DatePicker_Change
// has already written each change to both.
void PropertyGridEditor::DatePicker_KeyDown(int& KeyCode, int /*Shift*/) {
  common::TracedProcedure frame(handler_(), PickerTrace("_KeyDown"));
  frame.Step([&] {
    if (KeyCode != pu::vbKeyEscape && KeyCode != pu::vbKeyReturn) return;
    const int row = grid_.Row();
    if (KeyCode == pu::vbKeyEscape && row >= grid_.FixedRows() && IsPropertyRow(row)) {
      grid_.Text(picker_kept_);
      RecordOf(row).Value = Variant(picker_kept_);
    }
    if (KeyCode == pu::vbKeyReturn) picker_.Visible(false);
    if (row + 1 < grid_.Rows()) grid_.Select(row + 1, kValueCol);
    picker_.Visible(false);
  });
  frame.Exit();
}

// Hiding is enough here, since each change was stored as it was made.
void PropertyGridEditor::DatePicker_LostFocus() {
  common::TracedProcedure frame(handler_(), PickerTrace("_LostFocus"));
  frame.Step([&] { picker_.Visible(false); });
  frame.Exit();
}

}  // namespace common
