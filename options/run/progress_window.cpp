// The progress window. The download run is not built yet: activated, the window closes at once.
#include "options/windows.h"

#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "platform/automation/error.h"

namespace options {

namespace pa = platform::automation;

ProgressBarWindow::ProgressBarWindow() : Form("ProgressBarWindow") {
  Caption("Download Progress");
  lblMessage.Caption("Message");
  CancelButton.Caption("Cancel");
}

ProgressBarWindow::~ProgressBarWindow() { options::State().IsCancelled = true; }

void ProgressBarWindow::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), "Options.ProgressBarWindow.Owner");
  frame.Step([&] { owner_ = Ref<COptions>(owner); });
  frame.Exit();
}

void ProgressBarWindow::Form_Activate() {
  common::TracedProcedure frame(ErrHandler(), "Options.ProgressBarWindow.Form_Activate");
  ++activations_;
  try {
    platform::ui::Unload(*this);
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
  frame.Exit();
}

void ProgressBarWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), "Options.ProgressBarWindow.Form_Unload");
  frame.Step([&] { owner_ = nullptr; });
  frame.Exit();
}

}  // namespace options
