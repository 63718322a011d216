// The record editor's frame: its controls, loading and closing, the property list of a source,
// the range pick and the buttons.
#include "common/record_editor_form.h"

#include <utility>

#include "common/source_dialog.h"
#include "common/source_parameters.h"
#include "common/traced_procedure.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace common {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;

// Runs the dialog in which one table row is put together: loading fills the source list and the
// grid, a change of source rebuilds the rows, and the buttons check, hide or ask for a range. The
// records in m_Props are the data and grid_ shows and edits them, so each change of the list is
// followed by a rebuild of the grid. Closing only sets Tag and hides the form, which keeps its
// state for the owner. The manager lives from Form_Load to Form_Unload, and the procedures that
// need it raise 91 without it.
RecordEditorForm::RecordEditorForm(Setup setup)
    : Form("frmMaster"),
      grid_(setup.handler, setup.trace_prefix, VSFlexGrid1, DatePicker, imgfpChoice, m_Props,
            {[this](const PropertyRecord& record) { return ListOf(record); },
             [this](int row) { RangeButton(row); }}),
      setup_(std::move(setup)) {
  // The body reads setup_ because setup has been moved from by now. grid_ is declared before
  // setup_, so it was built while setup still held its handler and prefix; swapping the two
  // declarations would hand it emptied values.
  Caption(setup_.caption);
  Width(5595);
  Height(5670);
  LayOutSourceDialog(lblDadaSource, ComDataSource, VSFlexGrid1, DatePicker, 4935,
                     {{&cmdInsert, {120, "Insert"}},
                      {&cmdInsertNew, {600, "Insert && New"}},
                      {&cmdCancel, {1800, "Cancel"}},
                      {&cmdHelp, {2280, "Help"}}});
  lblDadaSource.Caption("Dada Source:");
  imgfpChoice.Visible(false);
  imgfpChoice.Left(4560);
  imgfpChoice.Top(4680);
  imgfpChoice.Width(240);
  imgfpChoice.Height(240);
  imgfpChoice.Picture(PropertyGridEditor::RangeChoicePicture());

  ComDataSource.Click = [this] { ComDataSource_Click(); };
  cmdInsert.Click = [this] { cmdInsert_Click(); };
  cmdInsertNew.Click = [this] { cmdInsertNew_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
}

RecordEditorForm::~RecordEditorForm() = default;

void RecordEditorForm::DataBeginning(const std::string& address) {
  TracedProcedure frame(Handler(), Trace("DataBeginning"));
  frame.Step([&] {
    // Stored before the checks, so PickedDataBeginning also reports an address that was not
    // applied.
    picked_ = address;
    // No pick under way since the form loaded: the row would be the header's.
    if (!IsLoaded() || m_RowFlexGrid < VSFlexGrid1.FixedRows() || m_RowFlexGrid >= VSFlexGrid1.Rows()) return;
    if (!grid_.IsPropertyRow(m_RowFlexGrid)) return;
    // Record and cell change together, which keeps the record's Value equal to the text its cell
    // shows.
    grid_.RecordOf(m_RowFlexGrid).Value = Variant(address);
    VSFlexGrid1.TextMatrix(m_RowFlexGrid, VSFlexGrid1.Cols() - 1, address);
  });
  frame.Exit();
}

// The value, the row and the Tag are all set before Hide, so an owner that goes on once the form
// is hidden finds them ready. The row is what the DataBeginning setter later uses to place the
// picked address.
void RecordEditorForm::RangeButton(int Row) {
  m_DataBeginning = pa::CStr(grid_.RecordOf(Row).Value);
  RowFlexGrid(Row);
  Tag(kTagDataBeginning);
  Hide();
}

// The order of the steps counts: the manager must exist before its sources are listed, and the
// no-source entry is added first so that it gets index 0, which the last step selects. The
// property list is filled before the grid is built from it.
void RecordEditorForm::Form_Load() {
  TracedProcedure frame(Handler(), Trace("Form_Load"));
  std::string none;
  frame.Step([&] {
    m_RowFlexGrid = 0;
    m_DataBeginning.clear();
    m_Manager = pa::CreateObject(setup_.manager_progid);
  });
  frame.Step([&] {
    if (!HasOwner()) pa::RaiseError(pa::errnum::ObjectNotSet);
    none = NoSourceText();
    ComDataSource.AddItem(none);
  });
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    ForEachOfferedSource(
        *m_Manager, [this](std::int32_t flags) { return Offers(flags); },
        [this](const std::string& name) { ComDataSource.AddItem(name); });
  });
  frame.Step([&] { InitPropertyList(none); });
  frame.Step([&] {
    grid_.SetUpGrid();
    grid_.AddFlexGrid();
    grid_.DisplayCategorized();
  });
  frame.Step([&] { ComDataSource.ListIndex(0); });
  frame.Exit();
}

// Tag and Hide apply to every kind of unload, the owner's included. Setting Cancel then keeps the
// form loaded unless the unload came from code, so after the close box the owner can still read
// the form.
void RecordEditorForm::Form_QueryUnload(int& Cancel, int UnloadMode) {
  TracedProcedure frame(Handler(), Trace("Form_QueryUnload"));
  frame.Step([&] {
    Tag(kTagClose);
    Hide();
  });
  // Only the owner's own unload ends the form; the close box acts as Cancel.
  frame.Step([&] {
    if (UnloadMode != pu::vbFormCode) Cancel = 1;
  });
  frame.Exit();
}

void RecordEditorForm::Form_Unload(int& /*Cancel*/) {
  TracedProcedure frame(Handler(), Trace("Form_Unload"));
  frame.Step([&] {
    m_Manager = nullptr;
    ReleaseOwner();
    m_RowFlexGrid = 0;
  });
  frame.Exit();
}

void RecordEditorForm::AddSourceRows(const std::string& /*source*/, std::vector<PropertyRecord>& /*rows*/) {}

// Builds the new list aside and replaces m_Props only in the last step, so the kept rows can be
// copied from the old list first. With two kept rows and a source of three parameters, records 1
// and 2 are the kept ones and 3 to 5 the parameters, followed by the add-in's rows.
void RecordEditorForm::AddPropertyList(const std::string& source) {
  TracedProcedure frame(Handler(), Trace("AddPropertyList"));
  std::vector<PropertyRecord> props;
  frame.Step([&] {
    for (const PropertyRecord& kept : m_Props)
      if (kept.Keep) props.push_back(kept);
  });
  frame.Step([&] {
    if (!HasOwner()) pa::RaiseError(pa::errnum::ObjectNotSet);
    if (source == NoSourceText()) {
      // The return below leaves only this step, so AddSourceRows is still called for the no-source
      // entry.
      props.push_back({kSourceCategory, "", kKindNone, Variant(source), false});
      return;
    }
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    for (PropertyRecord& row : SourceParameterRows(*m_Manager, source, kSourceCategory, DateTextBeforeTime))
      props.push_back(std::move(row));
  });
  frame.Step([&] { AddSourceRows(source, props); });
  frame.Step([&] { m_Props = std::move(props); });
  frame.Exit();
}

// Uses the source chosen now, not one stored with the record; the two agree because a change of
// source rebuilds the source rows.
std::string RecordEditorForm::ListOf(const PropertyRecord& record) {
  return ReturnList(ComDataSource.Text(), record.Name);
}

std::string RecordEditorForm::ReturnList(const std::string& source, const std::string& name) {
  TracedProcedure frame(Handler(), Trace("ReturnList"));
  std::string list;
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    list = ParameterList(*m_Manager, source, name);
  });
  return frame.Result(list);
}

void RecordEditorForm::SelectValueCell(int row) {
  VSFlexGrid1.SetFocus();
  // The last column holds the values, here as in DataBeginning.
  VSFlexGrid1.Select(row, VSFlexGrid1.Cols() - 1);
}

// The heading states are read first because RemoveRows takes the headings away with the other
// rows. The new property list must be in place before AddFlexGrid fills the grid again.
void RecordEditorForm::ComDataSource_Click() {
  TracedProcedure frame(Handler(), Trace("ComDataSource_Click"));
  std::vector<int> states;
  frame.Step([&] { states = grid_.HeadingStates(); });
  frame.Step([&] { AddPropertyList(ComDataSource.Text()); });
  frame.Step([&] { grid_.RemoveRows(); });
  frame.Step([&] {
    grid_.AddFlexGrid();
    grid_.DisplayCategorized();
  });
  // The Source group stays expanded; the others get their states back, in order.
  frame.Step([&] { grid_.RestoreHeadingStates(states); });
  frame.Exit();
}

void RecordEditorForm::cmdInsert_Click() {
  TracedProcedure frame(Handler(), Trace("cmdInsert_Click"));
  frame.Step([&] {
    // A failed check leaves the form open with its rows, so the user can correct them and press
    // Insert again.
    if (!CheckField()) return;
    Tag(kTagClose);
    Hide();
  });
  frame.Exit();
}

void RecordEditorForm::cmdInsertNew_Click() {
  TracedProcedure frame(Handler(), Trace("cmdInsertNew_Click"));
  // The result is not needed: the form stays open whether or not the row was appended, ready for
  // the next one.
  frame.Step([&] { CheckField(); });
  frame.Exit();
}

void RecordEditorForm::cmdCancel_Click() {
  TracedProcedure frame(Handler(), Trace("cmdCancel_Click"));
  // Sets the same Tag as a passed Insert, so the Tag alone does not tell the owner whether a row
  // was added.
  frame.Step([&] {
    Tag(kTagClose);
    Hide();
  });
  frame.Exit();
}

void RecordEditorForm::cmdHelp_Click() {
  TracedProcedure frame(Handler(), Trace("cmdHelp_Click"));
  frame.Step([&] { ShowHelp(); });
  frame.Exit();
}

}  // namespace common
