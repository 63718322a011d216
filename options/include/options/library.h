// Library-wide state of the option-chain library, one set per loaded library and shared by the
// controllers, the dialogs and the run: the error handler, the add-in folder, the run's chosen
// rows and cancel flag, the pending status of the row being run, and the one instance of each
// dialog.
#pragma once

#include <string>

#include "common/error_handler.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace common {
class frmColor;
}

namespace options {

class ProgressBarWindow;
class frmMaster;
class frmSelectiveUpdateWindow;
class frmSettings;

// The installed error handler. Each new `COptions` installs a new one (set up with actions 10:
// the error log and the error dialog); the handlers go only when the last `COptions` does, so a
// controller and its dialogs never trace into a released handler.
common::CErrorHandler& ErrHandler();
void AttachController();
void DetachController();
int LiveControllers();

struct LibraryState {
  std::string Path;  // the add-in folder (help file), set through COptions.Path
  // Empty for a run over every row; else an array over the selective window's list positions in
  // which the chosen ones hold 1.
  platform::automation::Variant SelectedRows;
  std::string StatusMessage;
  bool StatusIsError = false;
  bool IsMessageShown = false;  // set by myBreak and myReturnTxtError
  bool IsCancelled = false;
  platform::automation::Ref<ProgressBarWindow> ProgressWindow;
  platform::automation::Ref<frmMaster> RecordEditor;
  platform::automation::Ref<frmSelectiveUpdateWindow> SelectiveWindow;
  platform::automation::Ref<frmSettings> SettingsDialog;    // kept loaded and hidden between uses
  platform::automation::Ref<common::frmColor> ColorDialog;  // unloaded after each pick
};

LibraryState& State();

// The dialogs, each created when there is none.
ProgressBarWindow& TheProgressWindow();
frmMaster& TheRecordEditor();
frmSelectiveUpdateWindow& TheSelectiveUpdateWindow();
frmSettings& TheSettingsDialog();
// The library's own colour picker: its size kept under "Strikivo", its traces "Options.frmColor.".
common::frmColor& TheColorDialog();

// Back to a freshly loaded library (state, windows, handler); for tests.
void ResetLibraryState();

}  // namespace options
