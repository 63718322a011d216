// The selective update window: the project table in a multi-select list, the count of chosen
// rows, the select-all toggle and Update over the chosen rows only.
#include "options/frm_selective_update_window.h"

#include <string>

#include "common/controller_objects.h"
#include "common/traced_procedure.h"
#include "cvdl/interface.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "options/windows.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

namespace {

// Every procedure of the window hands its bare name here, so that traces carry one common prefix;
// it is the prefix the list helper gets in the constructor.
std::string Trace(const char* procedure) {
  return std::string("Options.frmSelectiveUpdateWindow.") + procedure;
}

}  // namespace

// The list helper gets the error handler as a function, not as an object, along with the list and
// the count label it works on and the titles of the five columns.
frmSelectiveUpdateWindow::frmSelectiveUpdateWindow()
    : Form("frmSelectiveUpdateWindow"),
      list_([]() -> common::CErrorHandler& { return ErrHandler(); }, "Options.frmSelectiveUpdateWindow.",
            TDBList1, lblSelected,
            {"Underline Ticker", "Ticker", "Data Location", "Data Beginning", "Data Source"}) {
  Caption("Selective Update");
  Width(9600);
  Height(5400);
  common::SelectiveList::PlaceButtons({{&cmdSelectAll, {120, "Select All"}},
                                       {&cmdUpdate, {600, "Update"}},
                                       {&cmdCancel, {1320, "Cancel"}},
                                       {&cmdHelp, {1800, "Help"}}});

  // The caption depends on the flag the helper passes: B2 for true, B3 for false. The selective
  // test finds B3 after the press that chooses the rows and B2 after the one that clears them, so
  // the flag tells the state the click found.
  cmdSelectAll.Click = [this] {
    list_.SelectAllClick(cmdSelectAll, [this](bool all_chosen) {
      return common::Required(m_Owner).TWP(all_chosen ? "B2" : "B3");
    });
  };
  cmdUpdate.Click = [this] { cmdUpdate_Click(); };
  cmdCancel.Click = [this] { list_.Run("cmdCancel_Click", [this] { Hide(); }); };
  cmdHelp.Click = [this] {
    list_.Run("cmdHelp_Click", [] { RunHelpStrikivo(Variant(kSelectiveHelpTopic)); });
  };
}

frmSelectiveUpdateWindow::~frmSelectiveUpdateWindow() = default;

// Has to be called before the window is shown, since loading needs the owner's application. Null
// lets the owner go.
void frmSelectiveUpdateWindow::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<COptions>(owner); });
  frame.Exit();
}

void frmSelectiveUpdateWindow::Form_Load() {
  list_.Load([this]() -> ph::Application& { return common::Required(m_Owner).App(); }, kSettingsSheet,
             kRangeTickerName, [this] { m_Manager = pa::CreateObject(cvdl::kCManagerProgId); });
}

void frmSelectiveUpdateWindow::Form_Unload(int& /*Cancel*/) {
  // Both references are dropped with the window, so the owner must be set again before the next
  // load.
  list_.Unload([this] {
    m_Manager = nullptr;
    m_Owner = nullptr;
  });
}

// Works in two steps: the chosen rows are left in the library's state, then the progress window is
// shown. The window itself stays open afterwards.
void frmSelectiveUpdateWindow::cmdUpdate_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdUpdate_Click"));
  frame.Step([&] {
    // An array over every list position; the chosen ones hold 1.
    pa::SafeArray rows = pa::SafeArray::Vector(0, list_.RowCount() > 0 ? list_.RowCount() - 1 : 0);
    // A bookmark outside the list is skipped, so Set stays within the array's bounds. With five
    // rows and positions 2 and 4 chosen, the elements become empty, empty, 1, empty, 1.
    for (int i = 0; i < TDBList1.SelBookmarksCount(); ++i) {
      const int position = TDBList1.SelBookmark(i);
      if (position >= 0 && position < list_.RowCount())
        rows.Set(position, Variant(static_cast<std::int32_t>(1)));
    }
    options::State().SelectedRows = Variant(std::move(rows));
  });
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    ProgressBarWindow& window = TheProgressWindow();
    window.Owner(m_Owner.get());
    // Modal, so the call returns only once the progress window has closed or hidden; the owner it
    // borrowed is taken back after that.
    window.Show(pu::vbModal);
    TheProgressWindow().Owner(nullptr);
  });
  frame.Exit();
}

}  // namespace options
