#include "massivo/library.h"

#include <memory>
#include <vector>

#include "massivo/frm_selective_update_window.h"
#include "massivo/windows.h"

namespace massivo {

namespace {

std::unique_ptr<common::CErrorHandler> NewHandler() {
  auto handler = std::make_unique<common::CErrorHandler>(common::profiles::BatchQuotes());
  handler->StartUp();
  return handler;
}

struct HandlerHold {
  std::unique_ptr<common::CErrorHandler> installed;
  // Handlers replaced while controllers were alive: a procedure running at that moment may
  // still hold one, so they go only when the last controller does.
  std::vector<std::unique_ptr<common::CErrorHandler>> retired;
  int controllers = 0;
};

HandlerHold& Hold() {
  static HandlerHold hold;
  return hold;
}

}  // namespace

common::CErrorHandler& ErrHandler() {
  HandlerHold& hold = Hold();
  if (!hold.installed) hold.installed = NewHandler();
  return *hold.installed;
}

void AttachController() {
  HandlerHold& hold = Hold();
  if (hold.installed) hold.retired.push_back(std::move(hold.installed));
  hold.installed = NewHandler();
  ++hold.controllers;
}

void DetachController() {
  HandlerHold& hold = Hold();
  if (hold.controllers > 0) --hold.controllers;
  if (hold.controllers == 0) {
    // The last run's sessions go with the last controller, while the download library that
    // made them is still there.
    if (State().ProgressWindow) State().ProgressWindow->ReleaseSessions();
    hold.installed.reset();
    hold.retired.clear();
  }
}

int LiveControllers() { return Hold().controllers; }

LibraryState& State() {
  static LibraryState state;
  return state;
}

ProgressBarWindow& TheProgressWindow() {
  LibraryState& state = State();
  if (!state.ProgressWindow) {
    state.ProgressWindow = platform::automation::MakeRef<ProgressBarWindow>();
    state.ProgressWindow->EndDesign();
  }
  return *state.ProgressWindow;
}

frmMaster& TheRecordEditor() {
  LibraryState& state = State();
  if (!state.RecordEditor) {
    state.RecordEditor = platform::automation::MakeRef<frmMaster>();
    state.RecordEditor->EndDesign();
  }
  return *state.RecordEditor;
}

void ResetLibraryState() {
  State() = LibraryState{};
  HandlerHold& hold = Hold();
  hold.installed.reset();
  hold.retired.clear();
  hold.controllers = 0;
}

}  // namespace massivo
