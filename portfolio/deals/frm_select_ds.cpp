// The data-source chooser: its controls, the source list of the asset kind, the property list of
// the chosen source, the reading and the building of the data-source text, and the buttons.
#include "hdvo/frm_select_ds.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/late_bound.h"
#include "common/source_dialog.h"
#include "common/source_parameters.h"
#include "cvdl/interface.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
#include "platform/ui/msgbox.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using common::ForEach;
using common::Get;
using common::ObjectIn;
using common::PropertyRecord;
using pa::Variant;

namespace {

// Lets the user pick a data source with its parameters and turns the choice into one text, such as
// "DDE(a;b;c;d;e)" or "NAME(exchange)", and back again. Loading creates the source manager;
// activation fills the source list for the asset kind, builds the property grid and then lays the
// incoming m_DataSourse over it. Choosing a source replaces m_PropertyList and rebuilds the grid
// from it, and OK reads the records back row by row. The owner and the kind have to be set before
// activation, because the captions and the source list depend on them.
std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmSelectDS_EX.") + procedure; }

// Never destroyed: a portfolio object that goes while the process ends releases the dialogs
// after the function statics made later than it are gone.
pa::Ref<frmSelectDS_EX>& SelectDSDialog() {
  static auto* dialog = new pa::Ref<frmSelectDS_EX>();
  return *dialog;
}

// The leading space is part of the category: Position and cmdOK_Click compare it exactly, and a
// record filed under a category without it would be passed over.
constexpr const char* kSource = " Source";
constexpr const char* kDDE = "DDE";
constexpr const char* kExchange = "EXCHANGE";
// The fields of the DDE form, in their order.
constexpr const char* kDDEFields[] = {"SERVICE", "TOPIC", "ITEM", "PERIOD", "TYPE"};

// A date parameter's value as "dd.mm.yyyy"; a value that is no date as its text (none as the
// empty text).
std::string DateText(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return {};
  if (!pa::IsDate(value)) return pa::CStr(value);
  const pr::DateParts parts = pr::SplitDate(pa::CDate(value));
  // Ten characters and the terminator fit in 16. Day 5 of month 3 starts the text as "05.03.".
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", parts.day, parts.month, parts.year);
  return text;
}

// Empty pieces are kept, so values stay at their positions: "a;;b" gives "a", "" and "b". A text
// without the separator, even an empty one, comes back as a single piece, so the result has at
// least one element.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t p = text.find(at); p != std::string::npos; p = text.find(at, from)) {
    pieces.push_back(text.substr(from, p - from));
    from = p + 1;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

}  // namespace

frmSelectDS_EX& TheSelectDSDialog() {
  pa::Ref<frmSelectDS_EX>& dialog = SelectDSDialog();
  if (!dialog) {
    dialog = pa::MakeRef<frmSelectDS_EX>();
    dialog->EndDesign();
  }
  return *dialog;
}

void ReleaseSelectDSDialog() {
  pa::Ref<frmSelectDS_EX>& dialog = SelectDSDialog();
  // Its own unload may let the last portfolio go, which releases the dialogs: that one stays
  // made (and unloaded) for the next use.
  if (!dialog || dialog->IsBusy()) return;
  // Unloading first lets Form_Unload release the manager and the owner before the window itself
  // goes.
  if (dialog->IsLoaded()) pu::Unload(*dialog);
  dialog = nullptr;
}

// The grid helper is handed the form's own controls and m_PropertyList, which is why the other
// methods change the list and then just tell the helper to rebuild. The callback looks up a
// parameter's choices for the source the combo shows at the moment of asking.
frmSelectDS_EX::frmSelectDS_EX()
    : Form("frmSelectDS_EX"),
      grid_([]() -> common::CErrorHandler& { return ErrHandler(); }, "Hdvo4.frmSelectDS_EX.", VSFlexGrid1,
            DatePicker, imgfpChoice, m_PropertyList,
            {[this](const PropertyRecord& record) { return ReturnList(ComDataSource.Text(), record.Name); },
             {}}) {
  Caption("Data Source");
  Width(5595);
  Height(4620);
  common::LayOutSourceDialog(
      lblDadaSource, ComDataSource, VSFlexGrid1, DatePicker, 3495,
      {{&cmdOK, {120, "OK"}}, {&cmdCancel, {600, "Cancel"}}, {&cmdExit, {1080, "Exit"}}});
  cmdOK.Default(true);
  imgfpChoice.Visible(false);

  ComDataSource.Click = [this] { ComDataSource_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdExit.Click = [this] { cmdExit_Click(); };
}

frmSelectDS_EX::~frmSelectDS_EX() = default;

void frmSelectDS_EX::Owner(CPortfolio* owner) { m_Owner = pa::Ref<CPortfolio>(owner); }

// The manager lives from load to unload. The methods that use it test it for null first and raise
// ObjectNotSet if it could not be created.
void frmSelectDS_EX::Form_Load() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Load"));
  frame.Step([&] { m_Manager = pa::CreateObject(cvdl::kCManagerProgId); });
  frame.Exit();
}

// The steps build on one another: the source list, the property list, the grid and last Position,
// which searches the filled combo and writes into the finished rows. A failure in a step before
// Position ends the procedure there.
void frmSelectDS_EX::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  std::string none;
  if (!frame.Step([&] {
        if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
        Caption(m_Owner->TWP("E88"));
        none = m_Owner->TWP(kNoDataSource);
        ComDataSource.Clear();
        // The entry for no data source goes in first, because Position selects it by index 0.
        ComDataSource.AddItem(none);
      }))
    return;
  if (!frame.Step([&] {
        CPortfolio& owner = *m_Owner;
        // Which flags a source needs for the asset kind; none listed for any other kind.
        std::int32_t needed = 0;
        if (m_Active == owner.TWP(kStocks))
          needed = cvdl::cvdlPriceDataTypeStocks | cvdl::cvdlPriceDataTypeRealtime;
        else if (IsOptionKind(owner, m_Active))
          needed = cvdl::cvdlPriceDataTypeOptions;
        else if (m_Active == owner.TWP(kFutures))
          needed = cvdl::cvdlPriceDataTypeFutures;
        else if (m_Active == owner.TWP(kBonds))
          needed = cvdl::cvdlPriceDataTypeCurrency;
        // This leaves the step, not the procedure: for another kind the combo keeps its single
        // entry for no source, and the grid is still built.
        if (needed == 0) return;
        if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
        // A source must carry all the needed flags, not just one of them: for stocks, a source
        // with the stocks flag but without the realtime flag is not offered.
        common::ForEachOfferedSource(
            *m_Manager, [needed](std::int32_t flags) { return (flags & needed) == needed; },
            [this](const std::string& name) { ComDataSource.AddItem(name); });
      }))
    return;
  if (!frame.Step([&] { lblDadaSource.Caption(m_Owner->TWP("BD2")); })) return;
  if (!frame.Step([&] { InitPropertyList(none); })) return;
  if (!frame.Step([&] {
        grid_.SetUpGrid();
        grid_.AddFlexGrid();
        grid_.DisplayCategorized();
      }))
    return;
  frame.Step([&] { Position(); });
  frame.Exit();
}

void frmSelectDS_EX::Form_QueryUnload(int& /*Cancel*/, int /*UnloadMode*/) {
  // Every close passes; the close box leaves the incoming text, as Exit does.
  TracedProcedure frame(ErrHandler(), FormTrace("Form_QueryUnload"));
  frame.Exit();
}

void frmSelectDS_EX::Form_Unload(int& /*Cancel*/) {
  // The owner goes once the trace is popped: the last portfolio object takes the handler with it.
  pa::Ref<CPortfolio> owner;
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Unload"));
  frame.Step([&] {
    m_Manager = nullptr;
    // Moving empties m_Owner at once, while the local, declared before the trace frame and
    // therefore destroyed after it, still holds the portfolio.
    owner = std::move(m_Owner);
  });
  frame.Exit();
}

// Makes a list of one nameless record that carries the text. Having no name, it matches neither
// the exchange nor a DDE field when values are laid over the rows.
void frmSelectDS_EX::InitPropertyList(const std::string& text) {
  TracedProcedure frame(ErrHandler(), FormTrace("InitPropertyList"));
  frame.Step([&] {
    std::vector<PropertyRecord> list;
    list.push_back({kSource, "", common::kKindNone, Variant(text), false});
    m_PropertyList = std::move(list);
  });
  frame.Exit();
}

// The new list is built aside and moved into m_PropertyList in a step of its own, so an error
// while asking the manager leaves the former list whole.
void frmSelectDS_EX::AddPropertyList(const std::string& source) {
  TracedProcedure frame(ErrHandler(), FormTrace("AddPropertyList"));
  std::vector<PropertyRecord> list;
  if (!frame.Step([&] {
        if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
        if (source == m_Owner->TWP(kNoDataSource)) {
          list.push_back({kSource, "", common::kKindNone, Variant(source), false});
          return;
        }
        if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
        // DDE shows all its parameters, any other source its exchange only.
        list = common::SourceParameterRows(
            *m_Manager, source, kSource, DateText,
            [&](const std::string& name) { return source == kDDE || name == kExchange; });
        // A source without rows to show still gets one record with its own name, so the grid is
        // not left empty.
        if (list.empty()) list.push_back({kSource, "", common::kKindNone, Variant(source), false});
      }))
    return;
  frame.Step([&] { m_PropertyList = std::move(list); });
  frame.Exit();
}

// Fills the drop-down choices of a parameter cell, called back by the grid helper. The manager
// from Form_Load has to exist.
std::string frmSelectDS_EX::ReturnList(const std::string& source, const std::string& name) {
  TracedProcedure frame(ErrHandler(), FormTrace("ReturnList"));
  std::string list;
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    list = common::ParameterList(*m_Manager, source, name);
  });
  return frame.Result(list);
}

// The order matters: the states of the headings are read while the old rows still exist, and put
// back once the new rows are there. Without that, choosing another source would lose them.
void frmSelectDS_EX::RebuildGrid() {
  TracedProcedure frame(ErrHandler(), FormTrace("RebuildGrid"));
  std::vector<int> states;
  frame.Step([&] { states = grid_.HeadingStates(); });
  frame.Step([&] { grid_.RemoveRows(); });
  frame.Step([&] {
    grid_.AddFlexGrid();
    grid_.DisplayCategorized();
  });
  frame.Step([&] { grid_.RestoreHeadingStates(states); });
  frame.Exit();
}

// The list has to be replaced before the grid is rebuilt, since the rebuild takes its rows from
// the list.
void frmSelectDS_EX::ComDataSource_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("ComDataSource_Click"));
  frame.Step([&] { AddPropertyList(ComDataSource.Text()); });
  frame.Step([&] { RebuildGrid(); });
  frame.Exit();
}

// Lays the incoming text over the dialog in three stages: cut it into source and parameters,
// select the source, then write the parameters into its rows. An empty text leaves the dialog as
// Form_Activate built it.
void frmSelectDS_EX::Position() {
  TracedProcedure frame(ErrHandler(), FormTrace("Position"));
  std::vector<std::string> pieces;
  bool ended = false;
  frame.Step([&] {
    if (m_DataSourse.empty()) {
      ended = true;
      return;
    }
    std::string text;
    // With the closing bracket dropped, one cut at "(" is enough: "DDE(a;b;c;d;e)" gives "DDE" and
    // "a;b;c;d;e", while a bare source name gives one piece.
    for (char c : m_DataSourse)
      if (c != ')') text += c;
    pieces = Split(text, '(');
  });
  // Split returns at least one piece, so an empty vector here means that the step above failed.
  if (ended || pieces.empty()) return frame.Exit();
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    for (int i = 0; i < ComDataSource.ListCount(); ++i) {
      if (ComDataSource.List(i) == pieces[0]) {
        // The next stage writes into the rows of the selected source, so it relies on this
        // selection running ComDataSource_Click, which rebuilds the grid.
        ComDataSource.ListIndex(i);
        return;
      }
    }
    const std::string none = m_Owner->TWP(kNoDataSource);
    // The source named in the text is not offered, so the user is asked whether to go on without
    // one. An empty answer counts as No. After Yes the old parameters still reach the next stage,
    // but the nameless row of the empty choice takes none of them.
    const Variant answer = m_Owner->myBreakYesNo(99, pieces[0], none, "");
    if (!answer.IsEmpty() && pa::CLng(answer) == pu::vbYes) {
      ComDataSource.ListIndex(0);
      return;
    }
    // No: the dialog ends and the caller keeps the text it handed in.
    ended = true;
    Hide();
  });
  // Parameters are laid over the rows when there is exactly one "(" in the text; a source without
  // parameters ends here.
  if (ended || pieces.size() != 2) return frame.Exit();
  frame.Step([&] {
    const std::string& parameters = pieces[1];
    const int value_col = VSFlexGrid1.Cols() - 1;
    // A semicolon tells the two forms apart: with one the text holds the DDE fields, without one
    // it is the exchange alone.
    const bool fields = parameters.find(';') != std::string::npos;
    const std::vector<std::string> values = fields ? Split(parameters, ';') : std::vector<std::string>{};
    for (int row = VSFlexGrid1.FixedRows(); row < VSFlexGrid1.Rows(); ++row) {
      if (!grid_.IsPropertyRow(row)) continue;
      PropertyRecord& item = grid_.RecordOf(row);
      if (item.Category != kSource) continue;
      if (!fields) {
        if (item.Name != kExchange) continue;
        item.Value = Variant(parameters);
        VSFlexGrid1.TextMatrix(row, value_col, parameters);
        continue;
      }
      // Fields are matched by position in kDDEFields. A short text such as "a;b" fills SERVICE and
      // TOPIC and leaves the other rows as they were.
      for (std::size_t field = 0; field < std::size(kDDEFields); ++field) {
        if (item.Name != kDDEFields[field] || field >= values.size()) continue;
        // The record and the cell are both written: cmdOK_Click reads the record, the user sees
        // the cell.
        item.Value = Variant(values[field]);
        VSFlexGrid1.TextMatrix(row, value_col, values[field]);
      }
    }
  });
  frame.Exit();
}

// Checks the rows and builds the text in local variables. A refused row returns before
// m_DataSourse is assigned and before Hide, so the dialog stays open with the incoming text
// intact.
void frmSelectDS_EX::cmdOK_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdOK_Click"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    CPortfolio& owner = *m_Owner;
    const std::string entry = ComDataSource.Text();
    const std::string none = owner.TWP(kNoDataSource);
    if (entry == none) {
      m_DataSourse = none;
      Hide();
      return;
    }
    std::string exchange;
    std::string dde[std::size(kDDEFields)];
    const int value_col = VSFlexGrid1.Cols() - 1;
    for (int row = VSFlexGrid1.FixedRows(); row < VSFlexGrid1.Rows(); ++row) {
      if (!grid_.IsPropertyRow(row)) continue;
      const PropertyRecord& item = grid_.RecordOf(row);
      if (item.Category != kSource) continue;
      const std::string value =
          item.Value.IsEmpty() || item.Value.IsNull() ? std::string() : pa::CStr(item.Value);
      // A number row has to hold a number, any other row must not be empty. The single row of a
      // source without parameters passes, because its value is the source's name.
      const bool failed = item.Kind == common::kKindNumber ? !pa::IsNumeric(Variant(value)) : value.empty();
      if (failed) {
        VSFlexGrid1.SetFocus();
        VSFlexGrid1.Select(row, value_col);
        owner.myBreak(item.Kind == common::kKindNumber ? 16 : 95, item.Name, "", "");
        return;
      }
      if (item.Name == kExchange) exchange = value;
      for (std::size_t field = 0; field < std::size(kDDEFields); ++field)
        if (item.Name == kDDEFields[field]) dde[field] = value;
    }
    std::string text = entry;
    // The DDE form is written with all its separators, even if a field had no row to supply a
    // value, because Position finds the fields again by counting them.
    if (entry == kDDE) {
      text += "(";
      for (std::size_t field = 0; field < std::size(kDDEFields); ++field)
        text += (field ? ";" : "") + dde[field];
      text += ")";
    } else if (!exchange.empty()) {
      text += "(" + exchange + ")";
    }
    m_DataSourse = text;
    Hide();
  });
  frame.Exit();
}

// Cancel replaces the incoming text with the entry for no data source; to keep the incoming text
// the user has to leave through Exit.
void frmSelectDS_EX::cmdCancel_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdCancel_Click"));
  frame.Step([&] { Hide(); });
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    m_DataSourse = m_Owner->TWP(kNoDataSource);
  });
  frame.Exit();
}

// Hides without touching m_DataSourse, so the caller finds the text it handed in.
void frmSelectDS_EX::cmdExit_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdExit_Click"));
  frame.Step([&] { Hide(); });
  frame.Exit();
}

}  // namespace hdvo
