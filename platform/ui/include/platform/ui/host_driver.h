// The modal driver of the host program: dialogs are answered from the user's script while it has
// actions left, and by their defaults after that (a message box's default button; other forms
// closed by their frame). A form that comes while the script's next action answers a message box
// or a file dialog gets its default, and the action waits for its box (an error report that came
// in between shows its error, not a script mismatch). Every dialog shown, with its answer, goes to
// the log sink as one line; progress notices go to the progress sink; every message box, with its
// answer, also goes to the box sink when one is set (what the user is shown on the terminal), and
// every modal form, once closed, to the form sink. After the script's first action that did not
// fit (`ScriptedDriver::Failure`), every dialog gets its default.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace platform::ui {

class HostDriver : public ModalDriver {
 public:
  using LogSink = std::function<void(std::string_view line)>;
  using ProgressSink = std::function<void(std::string_view caption, int percent, std::string_view status)>;
  // The box's title (the host's name when it gave none), its text, the answer's name ("OK",
  // "Yes", ...) and whether the script gave it.
  using BoxSink = std::function<void(std::string_view title, std::string_view text, std::string_view answer,
                                     bool scripted)>;

  // `script` (may be null) must outlive the driver.
  HostDriver(ScriptedDriver* script, LogSink log, ProgressSink progress = {});

  void OnMessageBox(BoxSink sink) { boxes_ = std::move(sink); }
  // The form as it was shown, the form after it closed (unloaded when closed by its frame) and
  // whether the script answered it.
  using FormSink = std::function<void(const Shown& shown, Form& form, bool scripted)>;
  void OnForm(FormSink sink) { forms_ = std::move(sink); }

  void RunModal(Form& form) override;
  int MessageBox(const MessageBoxRequest& box) override;
  void Beep() override;
  void BringToFront(Form& form) override;
  void ShowModeless(Form& form) override;
  void Progress(std::string_view caption, int percent, std::string_view status) override;
  // A file dialog takes the script's next choice; without one it is cancelled.
  FileDialogAnswer FileDialog(const FileDialogRequest& request) override;
  void ShowHelp(std::string_view file, std::string_view topic) override;

 private:
  // Once an action did not fit, the rest of the script belongs to dialogs that no longer come
  // in its order: what follows gets its defaults.
  bool Scripted() const { return script_ && script_->Pending() > 0 && script_->Failure().empty(); }
  void Log(const std::string& line) const;

  ScriptedDriver* script_;
  LogSink log_;
  ProgressSink progress_;
  BoxSink boxes_;
  FormSink forms_;
  HeadlessDriver defaults_;
};

}  // namespace platform::ui
