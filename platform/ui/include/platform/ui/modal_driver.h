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

 private:
  void Log(const std::string& line) const;
  Sink sink_;
};

}  // namespace platform::ui
