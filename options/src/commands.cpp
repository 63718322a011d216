// COptions: the commands that open the add-in's dialogs: the run, the record editor and the
// selective window.
#include <string>

#include "common/screen_guards.h"
#include "failure.h"
#include "options/coptions.h"
#include "options/frm_master.h"
#include "options/frm_selective_update_window.h"
#include "options/library.h"
#include "options/modules.h"
#include "options/windows.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/form.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using detail::Member;

namespace {

// The active workbook, noted as the one the dialog works on; its project sheet, or none after
// message 22.
Ref<ph::Worksheet> ProjectSheetOf(COptions& self) {
  Ref<ph::Workbook> book = self.App().ActiveWorkbook();
  // Having no workbook at all is raised as an error, whereas a missing project sheet gives the
  // user a message and a null result that callers must test.
  if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  // The name is noted before the sheet is looked for, so it changes even when the command then
  // stops at message 22.
  self.ActivateWorkBookName(book->Name());
  std::string name = kSettingsSheet;
  if (!SpreadsheetExists(*book, name)) {
    self.myBreak(22);
    return nullptr;
  }
  return book->FindSheet(name);
}

}  // namespace

void COptions::UpdateAllStrikivo() {
  Member("UpdateAllStrikivo", [&] {
    // Cleared before the window opens, because a selection left in the shared state would
    // otherwise still be there during this run.
    State().SelectedRows = Variant();
    ProgressBarWindow& window = TheProgressWindow();
    window.Owner(this);
    window.Show(pu::vbModal);
    // Asked for again, so the owner is cleared on the window that is current after the modal call.
    TheProgressWindow().Owner(nullptr);
  });
}

void COptions::MasterOptions() {
  Member("MasterOptions", [&] {
    // Declared first so that its scope covers the early return and the unloading of the editor.
    common::ScreenUpdatingKept screen(App());
    Ref<ph::Worksheet> sheet = ProjectSheetOf(*this);
    if (!sheet) return;
    sheet->Activate();
    frmMaster& editor = TheRecordEditor();
    editor.Owner(this);
    editor.Show(pu::vbModal);
    frmMaster& shown = TheRecordEditor();
    shown.Owner(nullptr);
    pu::Unload(shown);
  });
}

std::string COptions::ShowRefEditInterface() {
  return Member("ShowRefEditInterface", [&] {
    common::ScreenUpdatingKept screen(App());
    Ref<ph::Worksheet> sheet = ProjectSheetOf(*this);
    // An empty result therefore means either that the sheet is missing or that the editor left its
    // tag empty.
    if (!sheet) return std::string();
    sheet->Activate();
    frmMaster& editor = TheRecordEditor();
    editor.Owner(this);
    editor.Show(pu::vbModal);
    // Kept loaded and owned: a range pick comes back through RefEditInputs.
    return TheRecordEditor().Tag();
  });
}

// The counterpart of ShowRefEditInterface, which leaves the editor loaded; MasterOptions unloads
// its own.
void COptions::UnloadfrmMaster() {
  Member("UnloadfrmMaster", [&] { pu::Unload(TheRecordEditor()); });
}

bool COptions::SelectiveUpdateStrikivo() {
  return Member("SelectiveUpdateStrikivo", [&] {
    common::ScreenUpdatingKept screen(App());
    Ref<ph::Worksheet> sheet = ProjectSheetOf(*this);
    if (!sheet) return false;
    sheet->Activate();
    // This moves as Ctrl+Down does from the ticker heading. Landing on row 2 stops with message
    // 25, landing on row 3 goes on.
    if (sheet->Range(Variant(kRangeTickerName))->End(ph::xl::Down)->Row() < 3) {
      myBreak(25);
      return false;
    }
    if (!FetchivoSettingsAreOk()) return false;
    frmSelectiveUpdateWindow& window = TheSelectiveUpdateWindow();
    window.Owner(this);
    window.Show(pu::vbModal);
    frmSelectiveUpdateWindow& shown = TheSelectiveUpdateWindow();
    // The owner is cleared before the unload, while the window is still there to take the change.
    shown.Owner(nullptr);
    pu::Unload(shown);
    return false;
  });
}

}  // namespace options
