// The modal driver: who answers modal forms and message boxes. Tests install a script
// (scripted_driver.h); the host program installs its own. Without one, the headless driver
// below answers and logs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

class Form;
struct MessageBoxRequest;

// A common Open or Save dialog as the user sees it (file_dialog.h builds it).
struct FileDialogFilter {
  std::string description;  // "XLS File (*.xls)"
  std::string pattern;      // "*.xls"
};
struct FileDialogRequest {
  bool save = false;
  std::string title;  // empty: the system's caption
  std::string initial_dir;
  std::string file_name;  // the name shown in the name field when it opens
  std::string default_ext;
  std::vector<FileDialogFilter> filters;
  int filter_index = 1;   // 1-based, as the caller gave it
  unsigned flags = 0;     // OFN_ flags
  int left = 0, top = 0;  // where the dialog's frame stands on the desktop
};
// The user's choice: the chosen files' full paths (one, or several in one folder when the
// dialog allows it), the filter selected at the end (0: unchanged) and the read-only box.
// `chosen` false is Cancel.
struct FileDialogAnswer {
  bool chosen = false;
  std::vector<std::string> paths;
  int filter_index = 0;
  bool read_only = false;
};

class ModalDriver {
 public:
  virtual ~ModalDriver() = default;
  // A form shown modally (loaded, visible and activated): act on it as the user would until it
  // is hidden or unloaded. Raise when it cannot be answered; never wait.
  virtual void RunModal(Form& form) = 0;
  // A message box: return one of the results it offers.
  virtual int MessageBox(const MessageBoxRequest& box) = 0;
  // Notices without an answer.
  virtual void Beep() {}
  virtual void BringToFront(Form& /*form*/) {}
  virtual void ShowModeless(Form& /*form*/) {}
  // Progress of a long task: a progress window's caption, percent done (0 to 100; -1 when it
  // cannot tell) and status text.
  virtual void Progress(std::string_view /*caption*/, int /*percent*/, std::string_view /*status*/) {}
  // A common file dialog: the user's choice. The default cancels.
  virtual FileDialogAnswer FileDialog(const FileDialogRequest& /*request*/) { return {}; }
  // HTML Help opened a topic of a help file (html_help.h); a notice for the record.
  virtual void ShowHelp(std::string_view /*file*/, std::string_view /*topic*/) {}
};

// Tells the current driver of a long task's progress (progress windows call it as they change).
void ReportProgress(std::string_view caption, int percent, std::string_view status);

// The installed driver, or the headless default that logs to stderr.
ModalDriver& CurrentModalDriver();

// Installs a driver for the scope's lifetime and puts the previous one back afterwards.
class ScopedModalDriver {
 public:
  explicit ScopedModalDriver(ModalDriver& driver);
  ~ScopedModalDriver();
  ScopedModalDriver(const ScopedModalDriver&) = delete;
  ScopedModalDriver& operator=(const ScopedModalDriver&) = delete;

 private:
  ModalDriver* previous_;
};

// What a dialog showed: a form's caption and the texts of its visible controls, or a message
// box's title, prompt and buttons.
struct ShownText {
  std::string control;  // "lblInfo", "cmdColor(2)"
  std::string text;
};
struct Shown {
  enum class Kind { Form, MessageBox };
  Kind kind = Kind::Form;
  std::string form;     // the form's name; empty for a message box
  std::string caption;  // the form's caption or the box's title
  std::string prompt;   // the box's text
  int buttons = 0;      // the box's buttons argument
  std::vector<ShownText> texts;

  // The text a control showed; empty when it showed none.
  std::string Text(std::string_view control) const;
};
Shown Snapshot(Form& form);
Shown Snapshot(const MessageBoxRequest& box);
// One log line: `form frmX "Caption": lblA="..." ...` or `message box "Title": prompt [buttons]`.
std::string Describe(const Shown& shown);
// One log line for a file dialog: `open dialog "Title": filters "XLS File (*.xls)|*.xls" ...`.
std::string Describe(const FileDialogRequest& request);

// For runs without a user: each message box gets its default button, each other form is closed
// by its frame, and everything shown goes to the sink as one line. A form that refuses to close
// raises `errnum::UnansweredDialog`.
class HeadlessDriver : public ModalDriver {
 public:
  using Sink = std::function<void(std::string_view line)>;
  // An empty sink writes to stderr.
  explicit HeadlessDriver(Sink sink = {});

  void RunModal(Form& form) override;
  int MessageBox(const MessageBoxRequest& box) override;
  void Beep() override;
  void BringToFront(Form& form) override;
  void ShowModeless(Form& form) override;
  // A file dialog is cancelled; a help topic is logged.
  FileDialogAnswer FileDialog(const FileDialogRequest& request) override;
  void ShowHelp(std::string_view file, std::string_view topic) override;

 private:
  void Log(const std::string& line) const;
  Sink sink_;
};

}  // namespace platform::ui
