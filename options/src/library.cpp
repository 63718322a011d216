#include "options/library.h"

#include <memory>

#include "common/frm_color.h"
#include "common/handler_hold.h"
#include "options/coptions.h"
#include "options/frm_master.h"
#include "options/frm_selective_update_window.h"
#include "options/frm_settings.h"
#include "options/windows.h"

namespace options {

namespace {

// Never destroyed: a window the host still holds at exit may trace while it goes, after this
// library's own statics would be gone.
common::CountedHandlerHold& Hold() {
  static auto* hold = new common::CountedHandlerHold([] {
    auto handler = std::make_unique<common::CErrorHandler>(common::profiles::OptionChain());
    handler->StartUp();
    return handler;
  });
  return *hold;
}

template <class Form>
Form& TheForm(platform::automation::Ref<Form>& slot) {
  if (!slot) {
    slot = platform::automation::MakeRef<Form>();
    slot->EndDesign();
  }
  return *slot;
}

}  // namespace

common::CErrorHandler& ErrHandler() { return Hold().Installed(); }

void AttachController() { Hold().Attach(); }

// The last run's sessions go with the last controller, while the download library is still
// loaded and its handler there, not at process exit.
void DetachController() {
  Hold().Detach([] {
    if (State().ProgressWindow) State().ProgressWindow->ReleaseSessions();
  });
}

int LiveControllers() { return Hold().Live(); }

LibraryState& State() {
  static auto* state = new LibraryState;
  return *state;
}

ProgressBarWindow& TheProgressWindow() { return TheForm(State().ProgressWindow); }
frmMaster& TheRecordEditor() { return TheForm(State().RecordEditor); }
frmSelectiveUpdateWindow& TheSelectiveUpdateWindow() { return TheForm(State().SelectiveWindow); }
frmSettings& TheSettingsDialog() { return TheForm(State().SettingsDialog); }

common::frmColor& TheColorDialog() {
  LibraryState& state = State();
  if (!state.ColorDialog) {
    state.ColorDialog =
        platform::automation::MakeRef<common::frmColor>(kSettingsApplication, "Options", &ErrHandler);
    state.ColorDialog->EndDesign();
  }
  return *state.ColorDialog;
}

void ResetLibraryState() {
  State() = LibraryState{};
  Hold().Reset();
}

}  // namespace options
