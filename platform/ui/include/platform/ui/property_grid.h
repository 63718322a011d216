// The property grid: a grid of text cells with fixed header rows, per-row data, headings that
// group the rows below them and collapse, a per-edit drop-down list or ellipsis button, and the
// edit, key, mouse and move events the property editors of the suite's dialogs handle.
//
// Rows and columns count from 0; the first `FixedRows` rows are the header. A heading row
// (`IsSubtotal`) is put in by `InsertHeadings` above each run of rows whose text in the group
// column is equal; collapsing it hides the rows below it up to the next heading. Any row or
// column outside the grid raises `kGridIndexError`.
//
// The current cell (`Row`, `Col`) moves by code (`Select`, `Row`, `Col`) and by the user; every
// move first raises BeforeRowColChange, whose handler may refuse it (Cancel) and select another
// cell instead. An edit of the current cell starts by the user's typing, Enter, F2 or (when
// `Editable` allows the mouse) a click, or by `EditCell`: BeforeEdit, then StartEdit, each may
// refuse it. The list the editor offers is `ComboList` as BeforeEdit left it: items separated
// by "|", "..." for an ellipsis button (CellButtonClick), empty for free typing. When the user
// confirms, the cell takes the text and AfterEdit runs.
//
// While `Redraw` is False the grid paints nothing; turning it on paints once, so a rebuild done
// with drawing off shows no intermediate states (`Paints` counts the paintings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/picture.h"

namespace platform::ui {

// A row or column outside the grid: "Subscript out of range".
inline constexpr std::int32_t kGridIndexError = 381;

// `Editable`: how an edit may start.
inline constexpr int flexEDNone = 0;
inline constexpr int flexEDKbd = 1;       // from the keyboard only
inline constexpr int flexEDKbdMouse = 2;  // from the keyboard or a click
// `IsCollapsed` of a heading row.
inline constexpr int flexOutlineExpanded = 0;
inline constexpr int flexOutlineCollapsed = 2;

// Key codes and shift states of KeyDown.
inline constexpr int vbKeyBack = 8;
inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeySpace = 32;
inline constexpr int vbKeyEnd = 35;
inline constexpr int vbKeyHome = 36;
inline constexpr int vbKeyLeft = 37;
inline constexpr int vbKeyUp = 38;
inline constexpr int vbKeyRight = 39;
inline constexpr int vbKeyDown = 40;
inline constexpr int vbKeyA = 65;
inline constexpr int vbKeyZ = 90;
inline constexpr int vbKeyF2 = 113;
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

class PropertyGrid : public WithState<PropertyGrid> {
 public:
  PropertyGrid(Form& form, std::string name, int index = kNoIndex);

  // Row and column counts, header rows included. Fewer rows drop rows at the bottom, more add
  // empty ones; a count below 0, or fixed rows beyond the rows, raises 380.
  int Rows() const;
  void Rows(int rows);
  int Cols() const;
  void Cols(int cols);
  int FixedRows() const;
  void FixedRows(int rows);

  std::string TextMatrix(int row, int col) const;
  void TextMatrix(int row, int col, std::string text);
  // The value kept with a row; Empty for a new row and for headings.
  automation::Variant RowData(int row) const;
  void RowData(int row, automation::Variant data);
  // Column widths in twips; -1 gives the default width.
  float ColWidth(int col) const;
  void ColWidth(int col, float twips);
  // A hidden column takes no room (`CellLeft`) and keeps its width.
  bool ColHidden(int col) const;
  void ColHidden(int col, bool hidden);
  bool RowHidden(int row) const;
  void RowHidden(int row, bool hidden);
  bool RowBold(int row) const;
  OleColor RowBackColor(int row) const;

  // Adds a row below the last one (or before `row`) whose cells are the tab-separated parts of
  // `item`, from column 0; parts beyond the last column are dropped.
  void AddItem(std::string_view item, int row = -1);
  // Removes a row below the header (a header row raises `kGridIndexError`).
  void RemoveItem(int row);
  // Orders the rows below the header by the text of `col`, ascending by byte value (so letter
  // case counts); rows of equal text keep their order. Headings are ordered like other rows:
  // remove them first.
  void Sort(int col);

  // Headings: one above each run of rows with equal text in `group_col`, showing that text in
  // that column, bold, on `back`; new headings are expanded. Removing takes every heading out.
  void InsertHeadings(int group_col, OleColor back);
  void RemoveHeadings();
  bool IsSubtotal(int row) const;
  // A heading's state; collapsing hides the rows below it up to the next heading, expanding
  // shows them again. For other rows it reads `flexOutlineExpanded` and ignores a setting.
  int IsCollapsed(int row) const;
  void IsCollapsed(int row, int state);

  // The current cell; -1 while the grid has no rows below the header.
  int Row() const;
  void Row(int row);
  int Col() const;
  void Col(int col);
  // Moves the current cell (BeforeRowColChange decides); an open edit is confirmed first.
  void Select(int row, int col);
  // The current cell's text.
  std::string Text() const;
  void Text(std::string text);
  // Scrolls so that the cell is in view; `TopRow` is the first row shown below the header.
  void ShowCell(int row, int col);
  int TopRow() const;

  std::string ComboList() const;
  void ComboList(std::string list);
  int Editable() const;
  void Editable(int mode);
  // The picture an ellipsis cell's button shows in place of its dots; no picture shows the dots.
  platform::ui::Picture CellButtonPicture() const;
  void CellButtonPicture(platform::ui::Picture picture);
  // Starts an edit of the current cell as the keyboard does (BeforeEdit, StartEdit).
  void EditCell();
  // Whether an edit is open, and the editor's text.
  bool Editing() const;
  std::string EditText() const;

  // The row and column the mouse was over at the last click; -1 when none.
  int MouseRow() const;
  int MouseCol() const;
  // Where the current cell is drawn, in twips from the grid's top left.
  float CellLeft() const;
  float CellTop() const;
  float CellWidth() const;
  float CellHeight() const;

  bool Redraw() const;
  void Redraw(bool redraw);
  int Paints() const noexcept { return paints_; }

  Event<int, int, bool&> BeforeEdit;  // Row, Col, Cancel
  Event<int, int, bool&> StartEdit;   // Row, Col, Cancel
  Event<int, int> AfterEdit;          // Row, Col
  Event<int, int> CellButtonClick;    // Row, Col
  Event<> Click;
  Event<> DblClick;
  Event<int&, int> KeyDown;                             // KeyCode (0 consumes the key), Shift
  Event<int, int, int, int, bool&> BeforeRowColChange;  // OldRow, OldCol, NewRow, NewCol, Cancel
  Event<int, int, bool&> BeforeUserResize;              // Row, Col, Cancel

  bool CanFocus() const override { return true; }
  // The visible rows, each as its non-empty cells joined by " ", rows joined by "; ".
  std::string DisplayText() const override;

  // The user's input, as the scripted driver performs it. Each raises `errnum::ScriptMismatch`
  // where the user could not do it (a hidden row, no open edit, a value the list lacks).
  // A click moves to the cell, raises Click, and opens the editor when `Editable` allows the
  // mouse and the cell's list (as BeforeEdit sets it) is empty.
  void UserClickCell(int row, int col);
  // The first click of a double click, then DblClick (unless that click opened the editor,
  // which then takes the second click).
  void UserDblClickCell(int row, int col);
  // KeyDown, then, unless the handler consumed the key: arrows, Home and End move, Enter and F2
  // start an edit (or confirm an open one), Escape ends an open edit unconfirmed, and a letter,
  // digit or blank without Ctrl or Alt starts an edit.
  void UserKeyDown(int key, int shift = 0);
  // Types `text` into the current cell, opening its editor first when none is open, and
  // confirms it. With a drop-down list the text must be one of its items.
  void UserTypeText(const std::string& text);
  // Presses the ellipsis button of the open edit.
  void UserPressCellButton();
  // Drags a column's border: BeforeUserResize, then the new width.
  void UserResizeColumn(int col, float twips);

 private:
  struct RowState {
    std::vector<std::string> cells;
    automation::Variant data;
    bool hidden = false;
    bool heading = false;
    bool collapsed = false;
    OleColor back = vbWindowBackground;
  };
  friend WithState;
  struct State {
    std::vector<RowState> rows;
    std::vector<float> widths;
    std::vector<bool> col_hidden;
    int fixed_rows = 1;
    int row = -1;
    int col = 0;
    int top_row = 1;
    int mouse_row = -1;
    int mouse_col = -1;
    int editable = flexEDNone;
    std::string combo_list;
    bool redraw = true;
    bool editing = false;
    std::string edit_text;
    platform::ui::Picture button_picture;
  } s_, design_;

  void CheckRow(int row) const;
  void CheckCol(int col) const;
  void Changed();
  void Move(int row, int col);
  // Opens the editor; False when BeforeEdit or StartEdit refused.
  bool BeginEdit();
  void EndEdit(bool confirm);
  int NextVisibleRow(int from, int step) const;
  void ApplyCollapse(int heading);
  void FixCurrent();

  int paints_ = 0;
};

}  // namespace platform::ui
