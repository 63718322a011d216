// frmMaster's property grid: filling and grouping the rows, the editor each value cell gets, and
// the double clicks, keys, date picker and cell button that edit them.
#include <cctype>
#include <string>

#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/frm_master.h"
#include "massivo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace massivo {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;

namespace {

std::string Trace(const char* procedure) { return std::string("Massivo.frmMaster.") + procedure; }

// Column 0 is the margin, 1 the hidden category, 2 the property's name and 3 its value, the one
// the user edits.
constexpr int kValueCol = 3;
// The heading rows' own back colour.
constexpr pu::OleColor kHeadingBack = 0xE0E0E0;

}  // namespace

void frmMaster::SetUpGrid() {
  // Leaves just the title row, so rows from an earlier filling are gone before new ones are added.
  VSFlexGrid1.Rows(1);
  VSFlexGrid1.FixedRows(1);
  VSFlexGrid1.Cols(4);
  VSFlexGrid1.TextMatrix(0, 2, "Property");
  VSFlexGrid1.TextMatrix(0, 3, "Value");
  VSFlexGrid1.ColWidth(0, 230);
  // Width 0 hides the category from the user, but the column must stay because sorting and
  // headings work on it.
  VSFlexGrid1.ColWidth(1, 0);
  VSFlexGrid1.ColWidth(2, 1530);
  // The value column takes what the margin and the names leave: a grid 5000 wide gives it 3240.
  VSFlexGrid1.ColWidth(3, VSFlexGrid1.Width() - 230 - 1530);
  VSFlexGrid1.Editable(pu::flexEDKbd);
}

void frmMaster::AddFlexGrid() {
  common::TracedProcedure frame(ErrHandler(), Trace("AddFlexGrid"));
  for (std::size_t i = 0; i < m_Props.size(); ++i) {
    const bool going = frame.Step([&] {
      const PropertyRecord& record = m_Props[i];
      // The leading tab leaves the margin column empty, so the category, name and value land in
      // columns 1 to 3.
      VSFlexGrid1.AddItem("\t" + record.Category + "\t" + record.Name + "\t" + pa::CStr(record.Value));
      // The record's position in m_Props, counted from 1, is kept with the row. DisplayCategorized
      // sorts the rows later, so the row number itself could not serve as the link.
      VSFlexGrid1.RowData(VSFlexGrid1.Rows() - 1, Variant(static_cast<std::int32_t>(i + 1)));
    });
    if (!going) break;
  }
  frame.Exit();
}

// The order matters. Drawing goes off first, which also lets the cursor move freely in
// BeforeRowColChange. Old headings leave before the sort so they are not mixed in with the
// properties, and the sort brings equal categories together before new headings are put above
// them.
void frmMaster::DisplayCategorized() {
  common::TracedProcedure frame(ErrHandler(), Trace("DisplayCategorized"));
  frame.Step([&] { VSFlexGrid1.Redraw(false); });
  frame.Step([&] { VSFlexGrid1.RemoveHeadings(); });
  frame.Step([&] { VSFlexGrid1.Sort(1); });
  frame.Step([&] { VSFlexGrid1.InsertHeadings(1, kHeadingBack); });
  frame.Step([&] {
    // Row 0 is the title and row 1 the first heading, so row 2 is the first property.
    if (VSFlexGrid1.Rows() > 2) VSFlexGrid1.Select(2, kValueCol);
  });
  frame.Step([&] { VSFlexGrid1.Redraw(true); });
  frame.Exit();
}

// Moves the cell to the next entry of its list and wraps at the end. With "True|False", "True" is
// cut off up to its bar and leaves "False"; for "False" no bar follows, so the list stays whole
// and its first entry "True" is taken.
bool frmMaster::ComboNext(std::int32_t Row, std::int32_t Col) {
  common::TracedProcedure frame(ErrHandler(), Trace("ComboNext"));
  bool result = false;
  frame.Step([&] {
    std::string list = VSFlexGrid1.ComboList();
    if (!list.empty() && list.front() == '|') list.erase(0, 1);
    const std::size_t p = list.find(VSFlexGrid1.TextMatrix(Row, Col));
    // A value that is not in the list gives false, and StartEdit then lets the ordinary edit go
    // on.
    if (p == std::string::npos) return;
    const std::size_t q = list.find('|', p);
    if (q != std::string::npos) list = list.substr(q + 1);
    const std::size_t r = list.find('|');
    if (r != std::string::npos) list = list.substr(0, r);
    // The record is set along with the cell, because StartEdit cancels the edit and AfterEdit
    // can't be relied on to copy the value.
    VSFlexGrid1.TextMatrix(Row, Col, list);
    RecordOf(Row).Value = Variant(list);
    result = true;
  });
  return frame.Result(result);
}

// Chooses the editor by the record's kind. Headings and columns other than the last are refused.
void frmMaster::VSFlexGrid1_BeforeEdit(int Row, int Col, bool& Cancel) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_BeforeEdit"));
  frame.Step([&] {
    if (VSFlexGrid1.IsSubtotal(Row) || !IsPropertyRow(Row) || Col != VSFlexGrid1.Cols() - 1) {
      Cancel = true;
      return;
    }
    // Cleared first, so a cell without a list doesn't take over the one of the cell edited before
    // it.
    VSFlexGrid1.ComboList("");
    // Only the DataBeginning row's button shows the range-choice picture.
    VSFlexGrid1.CellButtonPicture(pu::Picture());
    const PropertyRecord& record = RecordOf(Row);
    switch (record.Kind) {
      case kKindNone:
        Cancel = true;
        return;
      case kKindBool:
        VSFlexGrid1.ComboList("True|False");
        break;
      case kKindDate: {
        VSFlexGrid1.ComboList("...");
        // The cell's position is relative to the grid, so the grid's own is added to lay the
        // picker exactly over the cell.
        DatePicker.Move(VSFlexGrid1.Left() + VSFlexGrid1.CellLeft(),
                        VSFlexGrid1.Top() + VSFlexGrid1.CellTop(), VSFlexGrid1.CellWidth(),
                        VSFlexGrid1.CellHeight());
        const std::string text = VSFlexGrid1.TextMatrix(Row, Col);
        // Kept so that Escape can bring back the text from before the picker was opened.
        picker_kept_ = text;
        // A cell that holds no date leaves the picker at its last date.
        if (pa::IsDate(Variant(text))) DatePicker.Value(Variant(text));
        DatePicker.Visible(true);
        DatePicker.SetFocus();
        break;
      }
      case kKindList: {
        if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
        VSFlexGrid1.ComboList(ReturnList(ComDataSource.Text(), record.Name));
        break;
      }
      case kKindDirection:
        if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
        VSFlexGrid1.ComboList(m_Owner->TWP("D3"));
        break;
      case kKindRange:
        VSFlexGrid1.ComboList("...");
        VSFlexGrid1.CellButtonPicture(imgfpChoice.Picture());
        break;
      default:
        break;
    }
    // A plain text cell may be edited with the mouse as well. A cell with a list or button takes
    // the keyboard mode, and its double click goes through VSFlexGrid1_DblClick.
    VSFlexGrid1.Editable(VSFlexGrid1.ComboList().empty() ? pu::flexEDKbdMouse : pu::flexEDKbd);
  });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_StartEdit(int Row, int Col, bool& Cancel) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_StartEdit"));
  frame.Step([&] {
    const std::string list = VSFlexGrid1.ComboList();
    // The tag is set by a double click and means "take the next value" instead of opening the
    // list. The "..." entry stands for a button, so there is nothing to step through.
    if (!VSFlexGrid1.Tag().empty() && !list.empty() && list != "...") {
      if (ComboNext(Row, Col)) Cancel = true;
    }
  });
  // Cleared in a step of its own, so the mark counts for one edit and a later one from the
  // keyboard opens the list as usual.
  frame.Step([&] { VSFlexGrid1.Tag(""); });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_AfterEdit(int Row, int Col) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_AfterEdit"));
  frame.Step([&] {
    // Copies the finished edit into the record, which is what CheckField reads; the grid's text
    // alone would not reach the ticker record.
    if (IsPropertyRow(Row)) RecordOf(Row).Value = Variant(VSFlexGrid1.TextMatrix(Row, Col));
  });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_CellButtonClick(int Row, int /*Col*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_CellButtonClick"));
  frame.Step([&] {
    // Date cells show the same "..." button, but their picker is opened in BeforeEdit, so they are
    // passed over here.
    if (!IsPropertyRow(Row) || RecordOf(Row).Kind != kKindRange) return;
    m_DataBeginning = pa::CStr(RecordOf(Row).Value);
    RowFlexGrid(Row);
    // The tag has to be set before the form hides, so that code going on after Hide can tell a
    // range choice from an ordinary close.
    Tag(kTagDataBeginning);
    Hide();
  });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_DblClick() {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_DblClick"));
  frame.Step([&] {
    const int row = VSFlexGrid1.MouseRow();
    // Clicks on the title row or below the last row are ignored.
    if (row < VSFlexGrid1.FixedRows() || row >= VSFlexGrid1.Rows()) return;
    if (VSFlexGrid1.IsSubtotal(row)) {
      VSFlexGrid1.IsCollapsed(row, VSFlexGrid1.IsCollapsed(row) == pu::flexOutlineCollapsed
                                       ? pu::flexOutlineExpanded
                                       : pu::flexOutlineCollapsed);
      VSFlexGrid1.Tag("");
    } else {
      // Must come before EditCell, since StartEdit reads the mark when that edit begins.
      VSFlexGrid1.Tag("*");
      VSFlexGrid1.EditCell();
    }
  });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_KeyDown(int& KeyCode, int Shift) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_KeyDown"));
  frame.Step([&] {
    const int row = VSFlexGrid1.Row();
    if (row < VSFlexGrid1.FixedRows()) return;
    const bool left = KeyCode == pu::vbKeyLeft || KeyCode == pu::vbKeyHome;
    const bool right = KeyCode == pu::vbKeyRight || KeyCode == pu::vbKeyEnd;
    if (left || right) {
      if (VSFlexGrid1.IsSubtotal(row))
        VSFlexGrid1.IsCollapsed(row, left ? pu::flexOutlineCollapsed : pu::flexOutlineExpanded);
      if (VSFlexGrid1.Col() != kValueCol) VSFlexGrid1.Col(kValueCol);
      // Setting the key to 0 uses it up, so the grid doesn't also move its cursor out of the value
      // column.
      KeyCode = 0;
      return;
    }
    // Shift is a mask of 1 for Shift, 2 for Ctrl and 4 for Alt, so a value below 2 is plain typing
    // and is left to the cell.
    if (KeyCode < pu::vbKeyA || KeyCode > pu::vbKeyZ || Shift < 2) return;
    const char letter = static_cast<char>(KeyCode);
    auto starts_with_letter = [&](int r) {
      // Rows hidden in a collapsed category are no target for the jump.
      if (VSFlexGrid1.RowHidden(r)) return false;
      const std::string caption = VSFlexGrid1.TextMatrix(r, 2);
      return !caption.empty() && std::toupper(static_cast<unsigned char>(caption[0])) == letter;
    };
    int found = -1;
    // Looks below the current row first and then from the top down to it, so repeating the key
    // walks through the matches. From row 5 of 10 that is rows 6 to 9, then 1 to 4.
    for (int r = row + 1; r < VSFlexGrid1.Rows() && found < 0; ++r)
      if (starts_with_letter(r)) found = r;
    for (int r = VSFlexGrid1.FixedRows(); r < row && found < 0; ++r)
      if (starts_with_letter(r)) found = r;
    if (found < 0) return;
    VSFlexGrid1.Select(found, kValueCol);
    VSFlexGrid1.ShowCell(found, kValueCol);
    KeyCode = 0;
  });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_BeforeRowColChange(int /*OldRow*/, int /*OldCol*/, int NewRow, int NewCol,
                                               bool& Cancel) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_BeforeRowColChange"));
  frame.Step([&] {
    // While the grid is rebuilt (drawing off) moves pass; otherwise the cursor stays in the
    // value column.
    if (!VSFlexGrid1.Redraw() || NewCol == kValueCol) return;
    Cancel = true;
    // The move is replaced by one to the same row's value column. A change event raised by this
    // call has NewCol equal to kValueCol and passes the test above, so it doesn't repeat itself.
    VSFlexGrid1.Select(NewRow, kValueCol);
  });
  frame.Exit();
}

void frmMaster::VSFlexGrid1_BeforeUserResize(int /*Row*/, int Col, bool& Cancel) {
  common::TracedProcedure frame(ErrHandler(), Trace("VSFlexGrid1_BeforeUserResize"));
  frame.Step([&] {
    if (Col == 0) Cancel = true;
  });
  frame.Exit();
}

void frmMaster::DatePicker_Change() {
  common::TracedProcedure frame(ErrHandler(), Trace("DatePicker_Change"));
  frame.Step([&] {
    const int row = VSFlexGrid1.Row();
    // The picker can change while the cursor is on another row, so the date is written just into a
    // row of the date kind.
    if (row < VSFlexGrid1.FixedRows() || !IsPropertyRow(row) || RecordOf(row).Kind != kKindDate) return;
    const std::string text = pa::CStr(DatePicker.Value());
    VSFlexGrid1.Text(text);
    // The record holds what the cell shows whether or not the grid ends an edit afterwards.
    RecordOf(row).Value = Variant(text);
  });
  frame.Exit();
}

void frmMaster::DatePicker_KeyDown(int& KeyCode, int /*Shift*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("DatePicker_KeyDown"));
  frame.Step([&] {
    if (KeyCode != pu::vbKeyEscape && KeyCode != pu::vbKeyReturn) return;
    const int row = VSFlexGrid1.Row();
    // DatePicker_Change has already put the new date into cell and record, so Escape has to
    // restore both.
    if (KeyCode == pu::vbKeyEscape && row >= VSFlexGrid1.FixedRows() && IsPropertyRow(row)) {
      VSFlexGrid1.Text(picker_kept_);
      RecordOf(row).Value = Variant(picker_kept_);
    }
    if (KeyCode == pu::vbKeyReturn) DatePicker.Visible(false);
    // Return and Escape both go on to the next row; on the last row the cursor stays where it is.
    if (row + 1 < VSFlexGrid1.Rows()) VSFlexGrid1.Select(row + 1, kValueCol);
    DatePicker.Visible(false);
  });
  frame.Exit();
}

void frmMaster::DatePicker_LostFocus() {
  common::TracedProcedure frame(ErrHandler(), Trace("DatePicker_LostFocus"));
  frame.Step([&] { DatePicker.Visible(false); });
  frame.Exit();
}

}  // namespace massivo
