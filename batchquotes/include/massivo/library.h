// Library-wide state of the batch-quotes library, one set per loaded library and shared by all
// its objects: the error handler, the add-in folder, the run flags, and the one progress window
// and ticker record editor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace massivo {

class ProgressBarWindow;
class frmMaster;
class frmSelectiveUpdateWindow;

// The installed error handler. Each new `CMassivo` installs a new one; when none is installed
// (no controller made yet) one is made on first use, set up as a controller would.
common::CErrorHandler& ErrHandler();

// The controllers' hold on the handler: `AttachController` installs a new handler in place of
// any earlier one; `DetachController` releases the installed handler only when no other
// controller is alive, so a controller and its dialogs never trace into a released handler.
void AttachController();
void DetachController();
int LiveControllers();

struct LibraryState {
  std::string Path;          // the add-in folder (help file), set through CMassivo.Path
  bool BreakRaised = false;  // set by myBreak; the table check answers its negation
  bool OnlySelectedRows = false;
  bool CancelDownload = false;
  std::vector<platform::automation::Variant> SelectedRows;
  platform::automation::Ref<ProgressBarWindow> ProgressWindow;  // created on first use
  platform::automation::Ref<frmMaster> RecordEditor;            // created on first use
  // The pending status of the row being run: its text and whether a piece reported an error.
  std::string StatusMessage;
  bool StatusIsError = false;
  // Makes the macro runner `CMassivo.RunMyMacro` hands a list to; unset: a new Ctavex. Tests
  // put a recording object there.
  std::function<platform::automation::Ref<platform::automation::Object>()> NewMacroRunner;
  platform::automation::Ref<frmSelectiveUpdateWindow> SelectiveWindow;  // created on first use
};

LibraryState& State();

// The progress window and the record editor, created when there is none.
ProgressBarWindow& TheProgressWindow();
frmMaster& TheRecordEditor();

// True while a batch run's progress window is up. A command that would start another run (from
// a macro list of the running one, or any other code the run calls) is refused with
// `RefuseWhileRunning`, which raises the library's component failure saying so.
bool BatchRunInProgress();
void RefuseWhileRunning(const char* command);

// Back to a freshly loaded library (flags, windows, handler); for tests.
void ResetLibraryState();

}  // namespace massivo
