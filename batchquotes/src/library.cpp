#include "massivo/library.h"

#include <cstdint>
#include <memory>
#include <string>

#include "common/handler_hold.h"
#include "massivo/frm_selective_update_window.h"
#include "massivo/windows.h"
#include "platform/automation/error.h"
#include "platform/automation/held_objects.h"

namespace massivo {

namespace {

std::unique_ptr<common::CErrorHandler> NewHandler() {
  auto handler = std::make_unique<common::CErrorHandler>(common::profiles::BatchQuotes());
  handler->StartUp();
  return handler;
}

common::CountedHandlerHold& Hold() {
  static common::CountedHandlerHold hold(NewHandler);
  return hold;
}

// The library's windows hold download objects (the record editor its manager and sources, which
// save their settings as they go): they go before the libraries do, not with this library's
// state at process exit, when the download library may be gone already.
template <class T>
void HoldWindow(platform::automation::Ref<T>& slot) {
  platform::automation::HoldUntilRelease([&slot] {
    platform::automation::Ref<T> gone = std::move(slot);
    slot = nullptr;
  });
}

}  // namespace

common::CErrorHandler& ErrHandler() { return Hold().Installed(); }

void AttachController() { Hold().Attach(); }

void DetachController() {
  // The last run's sessions go with the last controller, while the download library that made
  // them is still there.
  Hold().Detach([] {
    if (State().ProgressWindow) State().ProgressWindow->ReleaseSessions();
  });
}

int LiveControllers() { return Hold().Live(); }

LibraryState& State() {
  static LibraryState state;
  return state;
}

ProgressBarWindow& TheProgressWindow() {
  LibraryState& state = State();
  if (!state.ProgressWindow) {
    state.ProgressWindow = platform::automation::MakeRef<ProgressBarWindow>();
    state.ProgressWindow->EndDesign();
    HoldWindow(state.ProgressWindow);
  }
  return *state.ProgressWindow;
}

bool BatchRunInProgress() {
  const LibraryState& state = State();
  return state.ProgressWindow && state.ProgressWindow->IsShown();
}

void RefuseWhileRunning(const char* command) {
  if (!BatchRunInProgress()) return;
  platform::automation::RaiseError(
      static_cast<std::int32_t>(0x80040064u),
      std::string("A batch run is in progress: ") + command + " cannot start another one until it has ended",
      std::string("Massivo.CMassivo.") + command);
}

frmMaster& TheRecordEditor() {
  LibraryState& state = State();
  if (!state.RecordEditor) {
    state.RecordEditor = platform::automation::MakeRef<frmMaster>();
    state.RecordEditor->EndDesign();
    HoldWindow(state.RecordEditor);
  }
  return *state.RecordEditor;
}

void ResetLibraryState() {
  State() = LibraryState{};
  Hold().Reset();
}

}  // namespace massivo
