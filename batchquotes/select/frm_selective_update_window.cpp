// The selective update window: the ticker table in a multi-select list, a counter of chosen
// tickers, the select-all toggle and the three run buttons limited to the chosen rows.
#include "massivo/frm_selective_update_window.h"

#include <string>

#include "common/controller_objects.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

namespace {

std::string Trace(const char* procedure) {
  return std::string("Massivo.frmSelectiveUpdateWindow.") + procedure;
}

}  // namespace

// The list helper gets the list control, the counter label and ten column captions; their order
// fixes the column numbers, so "Autorun Macro" is column 9. The click handlers capture this window
// and read m_Owner only when pressed, so they can be wired before an owner is set.
frmSelectiveUpdateWindow::frmSelectiveUpdateWindow()
    : Form("frmSelectiveUpdateWindow"),
      list_([]() -> common::CErrorHandler& { return ErrHandler(); }, "Massivo.frmSelectiveUpdateWindow.",
            TDBList1, lblSelected,
            {"Ticker", "Start Date", "End Date", "Periodicity", "Data Direction", "Data Location",
             "Data Beginning", "Data Source", "Data Fields", "Autorun Macro"}) {
  Caption("Selective Update");
  Width(9600);
  Height(5400);
  common::SelectiveList::PlaceButtons({{&cmdSelectAll, {120, "Select All"}},
                                       {&cmdUpdate, {600, "Update"}},
                                       {&cmdRefresh, {1080, "Refresh"}},
                                       {&cmdRunOnlyMacros, {1560, "Run Only Macros"}},
                                       {&cmdCancel, {2280, "Cancel"}},
                                       {&cmdHelp, {2760, "Help"}}});
  lblUseCRTL.Left(2280);
  lblUseCRTL.Top(4560);
  lblUseCRTL.Width(5400);
  lblUseCRTL.Caption("Use CRTL or SHIFT to do multiple selection");

  // The flag tells how the list stood before the click. The first press passes false, chooses the
  // rows and shows the text of Z33; the next passes true, clears them and returns to Z32.
  cmdSelectAll.Click = [this] {
    list_.SelectAllClick(cmdSelectAll, [this](bool all_chosen) {
      return common::Required(m_Owner).TWP(all_chosen ? "Z32" : "Z33");
    });
  };
  cmdUpdate.Click = [this] { RunAction("cmdUpdate_Click", "Update"); };
  cmdRefresh.Click = [this] { RunAction("cmdRefresh_Click", "Refresh"); };
  cmdRunOnlyMacros.Click = [this] { RunAction("cmdRunOnlyMacros_Click", "RunOnlyMacros"); };
  // Hiding ends the modal Show without unloading; the command that opened the window then clears
  // the owner and unloads it.
  cmdCancel.Click = [this] { list_.Run("cmdCancel_Click", [this] { Hide(); }); };
  cmdHelp.Click = [this] {
    list_.Run("cmdHelp_Click", [] { RunHelpMassivon(Variant(kSelectiveHelpTopic)); });
  };
}

frmSelectiveUpdateWindow::~frmSelectiveUpdateWindow() = default;

// Must be called with the controller before the window is shown, because loading the list takes
// the application from it, and with null afterwards to let the controller go.
void frmSelectiveUpdateWindow::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<CMassivo>(owner); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::Form_Load() {
  list_.Load([this]() -> ph::Application& { return common::Required(m_Owner).App(); }, kSettingsSheet,
             kRangeTickerName);
}

void frmSelectiveUpdateWindow::Form_Unload(int& /*Cancel*/) {
  list_.Unload([this] { m_Owner = nullptr; });
}

// Hands the chosen rows to the run through the shared library state, then starts the run in a
// second step. The count lives outside both steps because the second one reads it.
void frmSelectiveUpdateWindow::RunAction(const char* procedure, const std::string& myAction) {
  common::TracedProcedure frame(ErrHandler(), Trace(procedure));
  std::int32_t chosen = 0;
  frame.Step([&] {
    LibraryState& state = massivo::State();
    // Resetting every slot to Empty drops the rows of an earlier choice. There is one slot more
    // than the list has rows: six list rows give slots 0 to 6.
    state.SelectedRows.assign(static_cast<std::size_t>(list_.RowCount()) + 1, Variant());
    chosen = TDBList1.SelBookmarksCount();
    // A bookmark is a zero-based list index, and the first list row is sheet row 2, so bookmarks 2
    // and 4 are stored as rows 4 and 6.
    for (std::int32_t i = 0; i < chosen; ++i)
      state.SelectedRows[static_cast<std::size_t>(i)] = Variant(TDBList1.SelBookmark(i) + list_.FirstRow());
    // Set even when nothing is chosen, and not cleared here; a later full-table command turns it
    // off.
    state.OnlySelectedRows = true;
  });
  frame.Step([&] {
    // An empty choice ends quietly, after the shared rows have already been reset.
    if (chosen <= 0) return;
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    m_Owner->UpdateMyData(myAction);
  });
  frame.Exit();
}

}  // namespace massivo
