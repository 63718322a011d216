// The controller's commands: refresh, update or run only the macros of the ticker table, each
// through the modal progress window, then the preferred sheet and the new-version check.
#include <string>

#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "massivo/windows.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/form.h"
#include "qvor/class2.h"
#include "qvorau/auto_update.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Puts three controller commands through one shared sequence: reset the selected-rows flag, check
// that the active workbook is a project, run the action behind the modal progress window, choose
// the sheet left in front and, except after a macros-only run, look for a new version. The action
// word is not handed to the window as an argument but written to cell H2 of the parameters sheet.
// The refusal of a second run comes first, before shared state is touched.
enum class Command { Refresh, Update, RunOnlyMacros };

}  // namespace

static void RunCommand(CMassivo& self, const char* trace, Command command, void (CMassivo::*auto_update)()) {
  const char* action = command == Command::Refresh  ? "Refresh"
                       : command == Command::Update ? "Update"
                                                    : "RunOnlyMacros";
  // Comes before the traced frame and before the flag below is reset, so a refused command leaves
  // the state shared with the current run as it was.
  RefuseWhileRunning(command == Command::Refresh  ? "RefreshData"
                     : command == Command::Update ? "UpdateData"
                                                  : "RunOnlyMacros");
  common::TracedProcedure frame(ErrHandler(), trace);
  bool project = false;
  // State() outlives a command, so a true left there earlier would still be in force for this run.
  frame.Step([&] { State().OnlySelectedRows = false; });
  frame.Step([&] { project = self.Successor(); });
  // project stays false when Successor fails as well as when it answers no, so neither case opens
  // the progress window.
  if (!project || frame.Aborted()) return frame.Exit();
  frame.Step([&] { self.UpdateMyData(action); });
  frame.Step([&] { self.ActivatePrefferedSheet(); });
  if (command != Command::RunOnlyMacros) frame.Step([&] { (self.*auto_update)(); });
  if (command == Command::Refresh) frame.Step([&] { self.App().StatusBar = Variant(""); });
  frame.Exit();
}

void CMassivo::RefreshData() {
  RunCommand(*this, "Massivo.CMassivo.RefreshData", Command::Refresh, &CMassivo::AutoUpdateCheck);
}

void CMassivo::UpdateData() {
  RunCommand(*this, "Massivo.CMassivo.UpdateData", Command::Update, &CMassivo::AutoUpdateCheck);
}

void CMassivo::RunOnlyMacros() {
  RunCommand(*this, "Massivo.CMassivo.RunOnlyMacros", Command::RunOnlyMacros, &CMassivo::AutoUpdateCheck);
}

// Callers can also reach this by name without going through RunCommand, hence its own check for a
// run in progress.
void CMassivo::UpdateMyData(const std::string& myAction) {
  RefuseWhileRunning("UpdateMyData");
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.UpdateMyData");
  frame.Step([&] { SetCorrectDateFormat(); });
  // Must come before the window is shown: a modal Show returns only when the window closes.
  frame.Step([&] { Parameters().Range(Variant("H2"))->SetValue(Variant(myAction)); });
  frame.Step([&] {
    ProgressBarWindow& window = TheProgressWindow();
    window.Owner(this);
    window.Show(platform::ui::vbModal);
  });
  // The window is kept in the library state and outlives this call, so it must not go on referring
  // to this controller.
  frame.Step([&] { TheProgressWindow().Owner(nullptr); });
  frame.Exit();
}

void CMassivo::ActivatePrefferedSheet() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.ActivatePrefferedSheet");
  frame.Step([&] {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    for (const char* preferred : {"Summary", "Data"}) {
      std::string name = preferred;
      // Leaves only the lambda, so frame.Exit() still runs. name is a copy because
      // SpreadsheetExists may rewrite its argument. With both sheets present, Summary wins.
      if (SpreadsheetExists(*book, name)) return book->FindSheet(name)->Activate();
    }
    book->Worksheets()->Item(Variant(1))->Activate();
  });
  frame.Exit();
}

void CMassivo::AutoUpdateCheck() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.AutoUpdateCheck");
  std::string file;
  Ref<pa::Object> settings;
  Ref<pa::Object> update;
  // The settings file is looked for beside the add-in workbook, not beside the user's active one.
  frame.Step([&] { file = AddinWorkbook().Path() + "\\Settivo.ini"; });
  frame.Step([&] { settings = pa::CreateObject(qvor::kClass2Clsid); });
  frame.Step([&] { update = pa::CreateObject(qvorau::kAutoUpdateClsid); });
  frame.Step([&] {
    const Variant name = pa::CallByName(*settings, "GetValueString", pa::MemberKind::Method, "AutoUpdate",
                                        "ProductName", file);
    pa::CallByName(*update, "ProductName", pa::MemberKind::PropertyLet, name);
  });
  frame.Step([&] {
    const Variant home = pa::CallByName(*settings, "GetValueString", pa::MemberKind::Method, "AutoUpdate",
                                        "ProductHome", file);
    pa::CallByName(*update, "ProductHome", pa::MemberKind::PropertyLet, home);
  });
  frame.Step([&] {
    if (pa::CBool(pa::CallByName(*update, "AutoCheck", pa::MemberKind::Method)))
      pa::CallByName(*update, "ShowInfo", pa::MemberKind::Method);
  });
  frame.Step([&] {
    update = nullptr;
    settings = nullptr;
  });
  frame.Exit();
}

}  // namespace massivo
