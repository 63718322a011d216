/*
 * Decides who answers dialogs and supplies the driver that answers them when no user is there.
 * Callers ask CurrentModalDriver, which returns the driver installed by the innermost
 * ScopedModalDriver, or a shared headless one. That headless driver logs a description of each
 * dialog and then closes the form, takes the default button or cancels. Snapshot and Describe
 * produce the descriptions, and other drivers can use them too.
 */
#include "platform/ui/modal_driver.h"

#include <cstdio>
#include <utility>

#include "platform/ui/controls.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "ui_state.h"

namespace platform::ui {

ModalDriver& CurrentModalDriver() {
  static HeadlessDriver fallback;
  ModalDriver* driver = Ui().driver;
  return driver != nullptr ? *driver : fallback;
}

// The old driver is remembered before it is replaced, so scopes can nest. They must end in reverse
// order, and the driver must outlive its scope.
ScopedModalDriver::ScopedModalDriver(ModalDriver& driver) : previous_(Ui().driver) { Ui().driver = &driver; }

ScopedModalDriver::~ScopedModalDriver() { Ui().driver = previous_; }

std::string Shown::Text(std::string_view control) const {
  for (const ShownText& t : texts) {
    // The first control whose name matches wins; one that showed no text isn't in the list and
    // gives an empty string.
    if (SameName(t.control, control)) return t.text;
  }
  return {};
}

Shown Snapshot(Form& form) {
  Shown shown;
  shown.kind = Shown::Kind::Form;
  shown.form = form.Name();
  shown.caption = form.Caption();
  for (Control* c : form.Controls()) {
    // Hidden controls, and those in a hidden frame, show nothing; disabled ones still do.
    bool hidden = false;
    // Walks from the control out through its containers and stops at the first one that isn't
    // visible.
    for (const Control* k = c; k != nullptr && !hidden; k = k->Container()) hidden = !k->Visible();
    if (hidden) continue;
    std::string text = c->DisplayText();
    if (!text.empty()) shown.texts.push_back({c->DisplayName(), std::move(text)});
  }
  return shown;
}

Shown Snapshot(const MessageBoxRequest& box) {
  Shown shown;
  shown.kind = Shown::Kind::MessageBox;
  shown.caption = box.title;
  shown.prompt = box.prompt;
  shown.buttons = box.buttons;
  return shown;
}

std::string Describe(const Shown& shown) {
  std::string line;
  if (shown.kind == Shown::Kind::MessageBox) {
    line = "message box \"" + shown.caption + "\": " + shown.prompt + " [";
    // A request is rebuilt from the snapshot only to learn which buttons its style offers, giving
    // for instance "[Yes/No]".
    MessageBoxRequest box{shown.prompt, shown.caption, shown.buttons};
    bool first = true;
    for (int result : box.Results()) {
      if (!first) line += "/";
      line += ResultName(result);
      first = false;
    }
    return line + "]";
  }
  line = "form " + shown.form + " \"" + shown.caption + "\"";
  for (const ShownText& t : shown.texts) line += " " + t.control + "=\"" + t.text + "\"";
  return line;
}

HeadlessDriver::HeadlessDriver(Sink sink) : sink_(std::move(sink)) {}

void HeadlessDriver::Log(const std::string& line) const {
  if (sink_) {
    sink_(line);
  } else {
    std::fprintf(stderr, "[ui] %s\n", line.c_str());
  }
}

void HeadlessDriver::RunModal(Form& form) {
  Log(Describe(Snapshot(form)) + " -> closed by its frame");
  form.CloseByFrame();
  // A form can refuse to close. With nobody there to answer it, an error is raised so that the
  // caller doesn't go on as if the dialog had ended.
  if (form.IsShown()) {
    Log("form " + form.Name() + " refused to close");
    RaiseUi(errnum::UnansweredDialog, "The form " + form.Name() + " \"" + form.Caption() +
                                          "\" refused to close and no user can answer it");
  }
}

int HeadlessDriver::MessageBox(const MessageBoxRequest& box) {
  // Takes the button that the caller marked as default, as if the user had just pressed Enter.
  const int result = box.DefaultResult();
  Log(Describe(Snapshot(box)) + " -> " + ResultName(result));
  return result;
}

void ReportProgress(std::string_view caption, int percent, std::string_view status) {
  CurrentModalDriver().Progress(caption, percent, status);
}

void HeadlessDriver::Beep() { Log("beep"); }

void HeadlessDriver::BringToFront(Form& form) { Log("bring to front: " + form.Name()); }

void HeadlessDriver::ShowModeless(Form& form) { Log(Describe(Snapshot(form)) + " (modeless)"); }

std::string Describe(const FileDialogRequest& request) {
  std::string line = std::string(request.save ? "save" : "open") + " dialog \"" + request.title + "\":";
  if (!request.initial_dir.empty()) line += " folder \"" + request.initial_dir + "\"";
  if (!request.file_name.empty()) line += " name \"" + request.file_name + "\"";
  std::string filters;
  // Joins descriptions and patterns with bars: two filters become "Text|*.txt|All|*.*", followed
  // by the filter index in brackets.
  for (const FileDialogFilter& f : request.filters) {
    if (!filters.empty()) filters += "|";
    filters += f.description + "|" + f.pattern;
  }
  if (!filters.empty()) line += " filters \"" + filters + "\" (" + std::to_string(request.filter_index) + ")";
  return line;
}

FileDialogAnswer HeadlessDriver::FileDialog(const FileDialogRequest& request) {
  Log(Describe(request) + " -> Cancel");
  // The answer is left at its defaults, with no path filled in, which stands for Cancel.
  return {};
}

void HeadlessDriver::ShowHelp(std::string_view file, std::string_view topic) {
  Log("help " + std::string(file) + " topic \"" + std::string(topic) + "\"");
}

}  // namespace platform::ui
