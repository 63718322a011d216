/*
 * Routes each dialog, message box and help request either to a script or to the built-in defaults,
 * and reports what happened. A modal form goes to the script only when the script's next action
 * acts on a form, while message boxes and file dialogs go there whenever a script is active.
 * Optional callbacks then receive what was shown and whether the script answered it.
 */
#include "platform/ui/host_driver.h"

#include <utility>

#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"

namespace platform::ui {

HostDriver::HostDriver(ScriptedDriver* script, LogSink log, ProgressSink progress)
    : script_(script),
      log_(std::move(log)),
      progress_(std::move(progress)),
      defaults_([this](std::string_view line) { Log(std::string(line)); }) {}

void HostDriver::Log(const std::string& line) const {
  if (log_) log_(line);
}

void HostDriver::RunModal(Form& form) {
  // Taken before anyone answers, because the answer can change the controls; the log and forms_
  // then still tell what the user would have seen.
  const Shown shown = Snapshot(form);
  const bool scripted = Scripted() && script_->NextActsOnAForm();
  if (scripted) {
    script_->RunModal(form);
    Log(Describe(shown) + " -> answered from the script");
  } else {
    if (Scripted()) Log("the script's next action waits for a message box or a file dialog");
    defaults_.RunModal(form);
  }
  if (forms_) forms_(shown, form, scripted);
}

int HostDriver::MessageBox(const MessageBoxRequest& box) {
  const bool scripted = Scripted();
  const int result = scripted ? script_->MessageBox(box) : defaults_.MessageBox(box);
  // Only scripted answers are logged here, since defaults_ already has its own way into Log
  // through the sink set in the constructor.
  if (scripted) Log(Describe(Snapshot(box)) + " -> " + ResultName(result) + " (from the script)");
  if (boxes_) {
    const Shown shown = Snapshot(box);
    boxes_(shown.caption, shown.prompt, ResultName(result), scripted);
  }
  return result;
}

void HostDriver::Beep() { defaults_.Beep(); }

void HostDriver::BringToFront(Form& form) { defaults_.BringToFront(form); }

void HostDriver::ShowModeless(Form& form) { defaults_.ShowModeless(form); }

void HostDriver::Progress(std::string_view caption, int percent, std::string_view status) {
  if (progress_) progress_(caption, percent, status);
}

FileDialogAnswer HostDriver::FileDialog(const FileDialogRequest& request) {
  if (!Scripted()) return defaults_.FileDialog(request);
  FileDialogAnswer answer = script_->FileDialog(request);
  std::string chosen;
  for (const std::string& path : answer.paths) chosen += (chosen.empty() ? "" : ", ") + path;
  Log(Describe(request) + " -> " + (answer.chosen ? chosen : std::string("Cancel")) + " (from the script)");
  return answer;
}

void HostDriver::ShowHelp(std::string_view file, std::string_view topic) {
  // Unlike the dialogs, a help request goes to both: the script sees it first and the defaults
  // still handle it.
  if (script_) script_->ShowHelp(file, topic);
  defaults_.ShowHelp(file, topic);
}

}  // namespace platform::ui
