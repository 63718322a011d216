/*
 * Keeps what all portfolio objects of the process share: one error handler, and dialogs built on
 * first request and then reused. Portfolios register through AttachPortfolio and DetachPortfolio,
 * which pass the count to the handler hold; detaching also hands it the routine that releases the
 * dialogs. That routine is registered for the platform's release and called by the reset as well,
 * so it has to cope with dialogs that were never made or are already gone.
 */
#include "hdvo/library.h"

#include <memory>

#include "common/frm_color.h"
#include "common/handler_hold.h"
#include "dialogs.h"
#include "hdvo/deal_dialogs.h"
#include "platform/automation/held_objects.h"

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
  // Every dialog is unloaded before any of these references is dropped, so unload handlers run on
  // live forms; frmCreate and frmDel let go of their owner there.
  for (platform::ui::Form* form : {static_cast<platform::ui::Form*>(state.CreateDialog.get()),
                                   static_cast<platform::ui::Form*>(state.DeleteDialog.get()),
                                   static_cast<platform::ui::Form*>(state.SettingsDialog.get()),
                                   static_cast<platform::ui::Form*>(state.ColorDialog.get()),
                                   static_cast<platform::ui::Form*>(state.BuyDialog.get()),
                                   static_cast<platform::ui::Form*>(state.TransferDialog.get())})
    if (form && form->IsLoaded()) platform::ui::Unload(*form);
  state.CreateDialog = nullptr;
  state.DeleteDialog = nullptr;
  state.SettingsDialog = nullptr;
  state.ColorDialog = nullptr;
  ReleaseMessageDialog();
  ReleaseSplitDialog();
  ReleaseSelectDSDialog();
  state.BuyDialog = nullptr;
  state.TransferDialog = nullptr;
  // The update window's sessions go with it, while the download library is still loaded.
  ReleaseUpdateWindows();
}

}  // namespace

common::CErrorHandler& ErrHandler() { return Hold().Installed(); }

void AttachPortfolio() { Hold().Attach(); }

void DetachPortfolio() { Hold().Detach(ReleaseDialogs); }

int LivePortfolios() { return Hold().Live(); }

LibraryState& State() {
  static LibraryState state;
  // The dialogs and windows go before the libraries do (they hold download objects), also when
  // a portfolio object outlives the run; not with this library's state at process exit.
  static const bool held = (platform::automation::HoldUntilRelease(ReleaseDialogs), true);
  (void)held;
  return state;
}

// The reference is good only until ReleaseDialogs runs; a later call then builds a new dialog.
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

common::frmColor& TheColorDialog() {
  LibraryState& state = State();
  if (!state.ColorDialog) {
    state.ColorDialog =
        platform::automation::MakeRef<common::frmColor>(kSettingsApplication, "Hdvo4", &ErrHandler);
    state.ColorDialog->EndDesign();
  }
  return *state.ColorDialog;
}

frmBuy& TheBuyDialog() {
  LibraryState& state = State();
  if (!state.BuyDialog) {
    state.BuyDialog = platform::automation::MakeRef<frmBuy>();
    state.BuyDialog->EndDesign();
  }
  return *state.BuyDialog;
}

frmTransfer& TheTransferDialog() {
  LibraryState& state = State();
  if (!state.TransferDialog) {
    state.TransferDialog = platform::automation::MakeRef<frmTransfer>();
    state.TransferDialog->EndDesign();
  }
  return *state.TransferDialog;
}

// The order matters: dialogs are unloaded while the state still refers to them, and the handler
// goes last because they trace into it.
void ResetLibraryState() {
  ReleaseDialogs();
  State() = LibraryState{};
  Download() = DownloadData{};
  Hold().Reset();
}

}  // namespace hdvo
