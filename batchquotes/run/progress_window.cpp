// The progress window: its load, its activation that starts the run, its close, Cancel and
// the bar.
#include <cmath>

#include "common/project_table.h"
#include "common/session_calls.h"
#include "common/traced_procedure.h"
#include "cvdl/interface.h"
#include "late_bound.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "massivo/windows.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/message_loop.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;

ProgressBarWindow::ProgressBarWindow()
    : Form("ProgressBarWindow"),
      call_back_(
          pa::MakeRef<ProgressBarWindowCallBack>([]() -> common::CErrorHandler& { return ErrHandler(); },
                                                 "Massivo.ProgressBarWindow.IProgressCallBack_DataReady")) {
  Caption("Download Progress");
  lblMessage.Caption("Message");
  CancelButton.Caption("Cancel");
  CancelButton.Click = [this] { CancelButton_Click(); };
}

// The window going away ends any run still looking at the flag.
ProgressBarWindow::~ProgressBarWindow() { massivo::State().CancelDownload = true; }

// Holds a counted reference to the owner until Form_Unload drops it. It has to be set before the
// form loads, because Form_Load reads its captions through OwnerObject.
void ProgressBarWindow::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Owner");
  frame.Step([&] { owner_ = Ref<CMassivo>(owner); });
  frame.Exit();
}

// Raises ObjectNotSet when no owner was given or the form has been unloaded, so callers get an
// automation error they can trap instead of a null reference.
CMassivo& ProgressBarWindow::OwnerObject() {
  if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *owner_;
}

void ProgressBarWindow::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Load");
  frame.Step([&] { m_Manager = pa::CreateObject(cvdl::kCManagerProgId); });
  frame.Step([&] { m_Sessions = pa::CreateObject(cvdl::kCSessionsProgId); });
  frame.Step([&] {
    Caption(OwnerObject().TWP("G2"));
    CancelButton.Caption(OwnerObject().TWP("G3"));
  });
  frame.Exit();
}

// Runs the whole refresh inside the first activation; run_once_ turns later activations away, so
// regaining the focus does not start a second run.
void ProgressBarWindow::Form_Activate() {
  if (!run_once_.First(*this)) return;
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Activate");
  frame.Step([&] { m_Sessions = pa::CreateObject(cvdl::kCSessionsProgId); });
  // The flag is shared library state, and the destructor of an earlier window leaves it true.
  // Without this reset DownloadAndPasteMyData would return before downloading anything.
  frame.Step([&] { massivo::State().CancelDownload = false; });
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] {
    C1ElaProgressBar.Value(0);
    C1ElaProgressBar.Caption("0%");
  });
  frame.Step([&] { RefreshMyData2(); });
  frame.Exit();
}

void ProgressBarWindow::RefreshMyData2() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.RefreshMyData2");
  std::string action;
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] { action = OwnerObject().TWP("H2"); });
  frame.Step([&] { RefreshMyData(action); });
  // The run is over: the window closes, whatever that raises.
  try {
    // Unloading leads to Form_Unload, which releases the owner, so nothing after this point may
    // call OwnerObject.
    platform::ui::Unload(*this);
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
  frame.Exit();
}

// The argument is an output: whatever the caller passes is overwritten with the text of cell H2,
// which is also kept in run_action_.
void ProgressBarWindow::RefreshMyData(std::string& myAction) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.RefreshMyData");
  frame.Step([&] {
    platform::system::DoEvents();
    CMassivo& owner = OwnerObject();
    myAction = owner.TWP("H2");
    run_action_ = myAction;
    Ref<ph::Workbook> project = owner.App().ActiveWorkbook();
    if (!project) pa::RaiseError(pa::errnum::ObjectNotSet);
    owner.SetCorrectDateFormat();
    Ref<ph::Worksheet> settings =
        common::ProjectTableSheet(owner, *project, kSettingsSheet, kRangeTickerName, &SpreadsheetExists);
    // Without a settings sheet there are no rows to run, so the refresh ends here with no status
    // written.
    if (!settings) return;
    if (!owner.FetchivoSettingsAreOk()) return owner.WriteRefusedTableStatus(*settings);
    RunRows(myAction, owner, *project, *settings);
  });
  frame.Exit();
}

// Sets the flag before ending the sessions, so a download that returns because its session ended
// already finds it set. The flag is only polled between stages: once PasteMyData has begun writing
// columns, that row is finished.
void ProgressBarWindow::CancelButton_Click() {
  massivo::State().CancelDownload = true;
  common::EndEverySession(m_Sessions.get());
}

void ProgressBarWindow::ShowProgress(std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.ShowProgress");
  frame.Step([&] {
    // This is one less than the number of rows after the anchor, so that the first row shows 0%
    // and the last 100%. With anchor 10 and last row 15 it is 4, and row 13 gives 2 / 4, or 50%. A
    // single row gives 0 and returns before the division, leaving the bar as it was.
    const std::int32_t rows = last_row_ - anchor_row_ - 1;
    if (rows <= 0) return;
    // The cast keeps the fraction that integer division would lose: 1 of 3 becomes 33.3, then 33
    // after the floor.
    const double rank = static_cast<double>(myRow - anchor_row_ - 1) / rows * 100.0;
    const int percent = static_cast<int>(std::floor(rank));
    // Rows outside the anchor and last row are held to 0 and 100.
    C1ElaProgressBar.Value(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    C1ElaProgressBar.Caption(std::to_string(C1ElaProgressBar.Value()) + "%");
  });
  frame.Exit();
}

void ProgressBarWindow::ShowMessage(const std::string& text) {
  lblMessage.Caption(text);
  // Repaints at once, since the run keeps the activation handler busy and the new text could
  // otherwise appear late.
  lblMessage.Refresh();
}

void ProgressBarWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Unload");
  frame.Step([&] {
    m_Manager = nullptr;
    m_Data = nullptr;
    owner_ = nullptr;
  });
  frame.Exit();
}

}  // namespace massivo
