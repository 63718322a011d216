// The progress window: its load and its close for now.
#include "massivo/windows.h"

#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/macros_only_run.h"
#include "platform/automation/class_registry.h"
#include "massivo/modules.h"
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

// Start, Progress and Done take a session's report and do nothing with it; DataReady just enters
// and leaves its trace frame.
void ProgressBarWindowCallBack::Start(pa::Object*) {}

void ProgressBarWindowCallBack::Progress(pa::Object*, std::int32_t, const std::string&) {}

void ProgressBarWindowCallBack::DataReady(pa::Object*) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.IProgressCallBack_DataReady");
  frame.Exit();
}

void ProgressBarWindowCallBack::Done(pa::Object*, std::int32_t) {}

// The captions of the window and the button hold until Form_Load replaces them with the owner's
// texts; the label's is not touched there.
ProgressBarWindow::ProgressBarWindow() : Form("ProgressBarWindow") {
  Caption("Download Progress");
  lblMessage.Caption("Message");
  CancelButton.Caption("Cancel");
}

ProgressBarWindow::~ProgressBarWindow() = default;

// To be called before each load, since Form_Load raises ObjectNotSet without an owner and
// Form_Unload drops the one it had.
void ProgressBarWindow::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Owner");
  frame.Step([&] { owner_ = Ref<CMassivo>(owner); });
  frame.Exit();
}

void ProgressBarWindow::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Load");
  frame.Step([&] { m_Manager = pa::CreateObject("cvdl.CManager"); });
  frame.Step([&] { m_Sessions = pa::CreateObject("cvdl.CSessions"); });
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    Caption(owner_->TWP("G2"));
    CancelButton.Caption(owner_->TWP("G3"));
  });
  frame.Exit();
}

// The whole run takes place inside the activation: RefreshMyData2 works through it and unloads the
// window before this returns.
void ProgressBarWindow::Form_Activate() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Activate");
  frame.Step([&] { m_Sessions = pa::CreateObject("cvdl.CSessions"); });
  // Cleared before DoEvents lets waiting events in, so a cancel set by one of them is not wiped
  // out.
  frame.Step([&] { massivo::State().CancelDownload = false; });
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] { RefreshMyData2(); });
  frame.Exit();
}

void ProgressBarWindow::RefreshMyData2() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.RefreshMyData2");
  std::string action;
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    action = owner_->TWP("H2");
  });
  frame.Step([&] { RefreshMyData(action); });
  // The run is over: the window closes, whatever that raises.
  try {
    // Reached after a refused table as well as after a full run. Unloading brings on Form_Unload,
    // which empties owner_, so nothing below may use the owner.
    platform::ui::Unload(*this);
  } catch (const pa::Error&) {
    // The error is swallowed, so its traces in Err are removed too and later code does not take
    // them for its own.
    pa::Err().Clear();
  }
  frame.Exit();
}

// myAction is an output: whatever the caller passes is overwritten with the text of H2.
void ProgressBarWindow::RefreshMyData(std::string& myAction) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.RefreshMyData");
  frame.Step([&] {
    platform::system::DoEvents();
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    // A plain reference, valid only as long as owner_ holds the controller.
    CMassivo& owner = *owner_;
    myAction = owner.TWP("H2");
    // Kept in the window itself, so the action can still be read once the owner has been released.
    run_action_ = myAction;
    Ref<ph::Workbook> project = owner.App().ActiveWorkbook();
    if (!project) pa::RaiseError(pa::errnum::ObjectNotSet);
    owner.SetCorrectDateFormat();
    std::string name = kSettingsSheet;
    if (!SpreadsheetExists(*project, name)) {
      owner.myBreak(2);
      return;
    }
    Ref<ph::Worksheet> settings = project->FindSheet(name);
    settings->Activate();
    Ref<ph::Range> last = settings->Range(Variant(kRangeTickerName))->End(ph::xl::Down);
    // With the header in row 1 and nothing below it, End runs down to an empty cell at the sheet's
    // bottom: message 3. With just the defaults in row 2 it stops there, and the row test below
    // gives message 4.
    if (last->Value().IsEmpty()) {
      owner.myBreak(3);
      return;
    }
    if (last->Row() < 3) {
      owner.myBreak(4);
      return;
    }
    // The check has raised its own message by then, so the run ends without another.
    if (!owner.FetchivoSettingsAreOk()) return;
    // The ticker rows' downloads follow here.
    if (myAction == "RunOnlyMacros") RunOnlyMacrosOfRows(owner, *project, *settings);
  });
  frame.Exit();
}

// Cancel is left alone, so this handler does not hold up the closing. The manager and sessions are
// created again by the next load, but the owner has to be handed over anew.
void ProgressBarWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Unload");
  frame.Step([&] {
    m_Manager = nullptr;
    m_Sessions = nullptr;
    owner_ = nullptr;
  });
  frame.Exit();
}

}  // namespace massivo
