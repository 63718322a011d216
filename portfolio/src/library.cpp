#include "hdvo/library.h"

#include <memory>

#include "common/handler_hold.h"
#include "hdvo/dialogs.h"

namespace hdvo {

namespace {

common::CountedHandlerHold& Hold() {
  static common::CountedHandlerHold hold([] {
    auto handler = std::make_unique<common::CErrorHandler>(common::profiles::Portfolio());
    handler->StartUp();
    return handler;
  });
  return hold;
}

// The dialogs go with the last portfolio object, while the handler they trace into is there.
void ReleaseDialogs() {
  LibraryState& state = State();
  for (platform::ui::Form* form : {static_cast<platform::ui::Form*>(state.CreateDialog.get()),
                                   static_cast<platform::ui::Form*>(state.DeleteDialog.get())})
    if (form && form->IsLoaded()) platform::ui::Unload(*form);
  state.CreateDialog = nullptr;
  state.DeleteDialog = nullptr;
}

}  // namespace

common::CErrorHandler& ErrHandler() { return Hold().Installed(); }

void AttachPortfolio() { Hold().Attach(); }

void DetachPortfolio() { Hold().Detach(ReleaseDialogs); }

int LivePortfolios() { return Hold().Live(); }

LibraryState& State() {
  static LibraryState state;
  return state;
}

frmCreate& TheCreateDialog() {
  LibraryState& state = State();
  if (!state.CreateDialog) {
    state.CreateDialog = platform::automation::MakeRef<frmCreate>();
    state.CreateDialog->EndDesign();
  }
  return *state.CreateDialog;
}

frmDel& TheDeleteDialog() {
  LibraryState& state = State();
  if (!state.DeleteDialog) {
    state.DeleteDialog = platform::automation::MakeRef<frmDel>();
    state.DeleteDialog->EndDesign();
  }
  return *state.DeleteDialog;
}

void ResetLibraryState() {
  ReleaseDialogs();
  State() = LibraryState{};
  Hold().Reset();
}

}  // namespace hdvo
