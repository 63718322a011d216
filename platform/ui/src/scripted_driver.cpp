/*
 * Plays a queue of scripted user actions against the dialogs a program shows. The chained methods
 * append to actions_, and RunModal and MessageBox take from its front when a form or a message box
 * appears, so the order of the script must match the order of the dialogs. RunModal keeps applying
 * actions until its form is no longer shown, while MessageBox uses up one answer. An action that
 * does not fit raises a script mismatch, and Note keeps the first one with its script line.
 * Snapshots of the dialogs shown collect in history_.
 */
#include "platform/ui/scripted_driver.h"

#include <exception>
#include <map>
#include <utility>

#include "platform/automation/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

[[noreturn]] void Mismatch(std::string text) { RaiseUi(errnum::ScriptMismatch, std::move(text)); }

}  // namespace

// The controls a script can act on now: those the user reaches that take input (labels, frames
// and pictures take none), by their script names.
std::string AnswerableControls(const Form& form) {
  std::string names;
  for (const Control* c : form.Controls()) {
    if (!c->CanFocus() || !c->UserCanReach()) continue;
    names += (names.empty() ? "" : ", ") + c->DisplayName();
  }
  return names.empty() ? std::string("none") : names;
}

// Ends in Mismatch, which does not return, so Reachable can use its pointer afterwards without
// another test.
void NoSuchControl(const Form& form, const std::string& name, const std::string& kind) {
  Mismatch("The form " + form.Name() + " has no " + kind + " " + name +
           "; the controls a script can answer there: " + AnswerableControls(form));
}

namespace {

bool OnScreen(const Control& control) {
  // A visible label inside a hidden frame is not on screen, so the whole chain of containers is
  // checked.
  for (const Control* at = &control; at != nullptr; at = at->Container())
    if (!at->Visible()) return false;
  return true;
}

// What a form tells its user in its red message labels (a dialog's reason for refusing input).
std::string RedMessages(const Form& form) {
  std::string said;
  for (const Control* c : form.Controls()) {
    const auto* label = dynamic_cast<const Label*>(c);
    if (label == nullptr || label->ForeColor() != vbRed || label->Caption().empty() || !OnScreen(*label))
      continue;
    said += (said.empty() ? "" : " ") + label->Caption();
  }
  return said;
}

// The last red message each form in a scripted modal loop showed after an action: a dialog may
// clear its message on later input and leave the button it turned off as it is.
std::map<const Form*, std::string>& LastSaid() {
  // The key is the form's address, so an entry has to go when its modal loop ends; otherwise a
  // later form at the same address could inherit the message.
  static std::map<const Form*, std::string> said;
  return said;
}

}  // namespace

// A control out of reach says which way, and for a disabled one why, as the form tells the user.
void Unreachable(const Form& form, const Control& control) {
  // Hidden is tested first, and a control that is on screen yet out of reach is reported as
  // disabled.
  const bool hidden = !form.IsShown() || !OnScreen(control);
  std::string text = "The control " + control.DisplayName() + " of " + form.Name() + " is " +
                     (hidden ? "hidden" : "disabled");
  if (!hidden) {
    const std::string now = RedMessages(form);
    const auto earlier = LastSaid().find(&form);
    // A message on screen now takes precedence and is quoted as what the form "says"; a remembered
    // one is quoted as what it "said".
    if (!now.empty())
      text += "; the form says \"" + now + "\"";
    else if (earlier != LastSaid().end() && !earlier->second.empty())
      text += "; the form said \"" + earlier->second + "\"";
  }
  Mismatch(std::move(text));
}

namespace {

// "cmdColor(2)" -> ("cmdColor", 2); "cmdOK" -> ("cmdOK", kNoIndex).
std::pair<std::string, int> SplitName(const std::string& name) {
  if (name.size() > 3 && name.back() == ')') {
    const auto open = name.rfind('(');
    // Asks for a name before the bracket and at least one character inside: in "cmd()" the bracket
    // is at 3 and 3 + 2 is not below the length 5, so the whole text is taken as a plain name.
    if (open != std::string::npos && open > 0 && open + 2 < name.size()) {
      int index = 0;
      bool digits = true;
      for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
        const char ch = name[i];
        // The limit is tested before the next digit is added, so the index cannot pass 1000009 and
        // int does not overflow. A longer number makes the whole text a plain name.
        if (ch < '0' || ch > '9' || index > 100000) {
          digits = false;
          break;
        }
        index = index * 10 + (ch - '0');
      }
      if (digits) return {name.substr(0, open), index};
    }
  }
  return {name, kNoIndex};
}

// The caption without its "&" accelerator marks ("&&" is a literal "&").
std::string PlainCaption(const std::string& caption) {
  // "&Save && Close" becomes "Save & Close", and a single mark at the very end is dropped.
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

Control& Reachable(Form& form, const std::string& name) {
  // An index in brackets picks one control of that name, and kNoIndex goes to the lookup when
  // there is none.
  const auto [base, index] = SplitName(name);
  Control* control = form.FindControl(base, index);
  if (control == nullptr) NoSuchControl(form, name, "control");
  if (!control->UserCanReach()) Unreachable(form, *control);
  return *control;
}

// The user's click or typing lands on the control and gives it the focus first.
void Focus(Control& control) {
  if (control.CanFocus()) control.SetFocus();
}

// The flag is a getter such as Default or Cancel. The first button in form order that has it set
// and is within reach wins, and null means there is none.
CommandButton* FindButton(Form& form, bool (CommandButton::*flag)() const) {
  for (Control* c : form.Controls()) {
    auto* button = dynamic_cast<CommandButton*>(c);
    if (button != nullptr && (button->*flag)() && button->UserCanReach()) return button;
  }
  return nullptr;
}

}  // namespace

// Opens the file-local lookup to steps written elsewhere, with the same errors for missing and
// unreachable controls.
Control& ScriptedTarget(Form& form, const std::string& name) { return Reachable(form, name); }

// Stamps the action with the line last given to FromLine, which stays in force for further actions
// until the next call.
ScriptedDriver& ScriptedDriver::Queue(Action action) {
  action.line = line_;
  action.source = line_text_;
  actions_.push_back(std::move(action));
  return *this;
}

ScriptedDriver& ScriptedDriver::FromLine(std::size_t number, std::string text) {
  line_ = number;
  line_text_ = std::move(text);
  return *this;
}

void ScriptedDriver::Note(const Action& action, const std::exception_ptr& raised) {
  // The first failure is kept, since later ones may only follow from it.
  if (!failure_.empty()) return;
  try {
    // The exception has to be thrown again to learn its type; the last handler below swallows
    // foreign types, and the caller passes the original on by itself.
    std::rethrow_exception(raised);
  } catch (const automation::Error& e) {
    // Errors raised by the program's own handlers are not faults of the script and are not noted.
    if (e.Number() != errnum::ScriptMismatch) return;
    std::string where;
    if (action.line > 0)
      where = "dialog script line " + std::to_string(action.line) + " (" + action.source + "): ";
    failure_ = where + e.Description();
  } catch (...) {
  }
}

ScriptedDriver& ScriptedDriver::Press(std::string control) {
  return Queue({Kind::Press, std::move(control), {}, 0, {}});
}
ScriptedDriver& ScriptedDriver::PressCaption(std::string caption) {
  return Queue({Kind::PressCaption, std::move(caption), {}, 0, {}});
}
ScriptedDriver& ScriptedDriver::SetText(std::string control, std::string text) {
  return Queue({Kind::SetText, std::move(control), std::move(text), 0, {}});
}
ScriptedDriver& ScriptedDriver::Tick(std::string control, bool checked) {
  return Queue({Kind::Tick, std::move(control), {}, checked ? vbChecked : vbUnchecked, {}});
}
ScriptedDriver& ScriptedDriver::PressEnter() { return Queue({Kind::Enter, {}, {}, 0, {}}); }
ScriptedDriver& ScriptedDriver::PressEscape() { return Queue({Kind::Escape, {}, {}, 0, {}}); }
ScriptedDriver& ScriptedDriver::CloseByFrame() { return Queue({Kind::CloseByFrame, {}, {}, 0, {}}); }
ScriptedDriver& ScriptedDriver::Answer(int result) { return Queue({Kind::Answer, {}, {}, result, {}}); }
ScriptedDriver& ScriptedDriver::Do(std::string description, std::function<void(Form&)> step) {
  // A custom action carries its description in the target field, where Describe reads it back.
  return Queue({Kind::Custom, std::move(description), {}, 0, std::move(step)});
}

std::string ScriptedDriver::Describe(const Action& action) {
  switch (action.kind) {
    case Kind::Press:
      return "press " + action.target;
    case Kind::PressCaption:
      return "press \"" + action.target + "\"";
    case Kind::SetText:
      return "set the text of " + action.target;
    case Kind::Tick:
      return (action.value ? "tick " : "untick ") + action.target;
    case Kind::Enter:
      return "press Enter";
    case Kind::Escape:
      return "press Escape";
    case Kind::CloseByFrame:
      return "close by the frame";
    case Kind::Answer:
      return "answer " + ResultName(action.value);
    case Kind::Custom:
      return action.target;
    case Kind::File:
      return action.paths.empty() ? "cancel a file dialog" : "choose the file " + action.paths[0];
  }
  return {};
}

bool ScriptedDriver::NextActsOnAForm() const noexcept {
  // An empty queue gives false as well, so a true result also promises that an action is waiting.
  return !actions_.empty() && actions_.front().kind != Kind::Answer && actions_.front().kind != Kind::File;
}

void ScriptedDriver::RunModal(Form& form) {
  // Recorded before the first action, so the history shows the form as it appeared.
  history_.push_back(Snapshot(form));
  struct Remembered {
    const Form* form;
    // Erases the entry on each way out of the loop, including a thrown error.
    ~Remembered() { LastSaid().erase(form); }
  } remembered{&form};
  LastSaid()[&form].clear();
  while (form.IsShown()) {
    if (actions_.empty()) {
      RaiseUi(errnum::UnansweredDialog,
              "No scripted action left for the form " + form.Name() + " \"" + form.Caption() + "\"");
    }
    // Taken off the queue before it runs, because the action may open another dialog whose own
    // loop reads from the same front.
    Action action = std::move(actions_.front());
    actions_.pop_front();
    try {
      if (action.kind == Kind::Answer) {
        Mismatch("The script answers a message box (" + ResultName(action.value) + ") but the form " +
                 form.Name() + " is shown");
      }
      if (action.kind == Kind::File) {
        Mismatch("The script wants to " + Describe(action) + " but the form " + form.Name() + " is shown");
      }
      Apply(action, form);
    } catch (...) {
      // Records the mismatch before passing it on, so the reason survives even if code further up
      // handles the error.
      Note(action, std::current_exception());
      throw;
    }
    // A form the action closed is not read again: reading a control would load it.
    if (!form.IsShown()) continue;
    // Only a message with text replaces the remembered one, so it outlasts a form that clears its
    // label.
    if (std::string said = RedMessages(form); !said.empty()) LastSaid()[&form] = std::move(said);
  }
}

void ScriptedDriver::Apply(const Action& action, Form& form) {
  // A step queued with Do is let through, and its own code decides what a disabled form means for
  // it.
  if (!form.Enabled() && action.kind != Kind::Custom) {
    Mismatch("The form " + form.Name() + " is disabled: cannot " + Describe(action));
  }
  switch (action.kind) {
    case Kind::Press: {
      Control& control = Reachable(form, action.target);
      Focus(control);
      control.UserClick();
      break;
    }
    case Kind::PressCaption: {
      CommandButton* found = nullptr;
      // The search runs over all controls and does not stop at the first match, so that a caption
      // shared by two usable buttons is reported and not settled by form order.
      for (Control* c : form.Controls()) {
        auto* button = dynamic_cast<CommandButton*>(c);
        if (button == nullptr || !button->UserCanReach() ||
            PlainCaption(button->Caption()) != action.target) {
          continue;
        }
        if (found != nullptr)
          Mismatch("More than one button of " + form.Name() + " reads \"" + action.target + "\"");
        found = button;
      }
      if (found == nullptr)
        Mismatch("The form " + form.Name() + " has no usable button \"" + action.target + "\"");
      Focus(*found);
      found->UserClick();
      break;
    }
    case Kind::SetText: {
      Control& control = Reachable(form, action.target);
      Focus(control);
      control.UserSetText(action.text);
      break;
    }
    case Kind::Tick: {
      Control& control = Reachable(form, action.target);
      Focus(control);
      control.UserSetValue(action.value);
      break;
    }
    case Kind::Enter: {
      auto* focused = dynamic_cast<CommandButton*>(form.ActiveControl());
      // A focused button takes Enter ahead of the default one. The cast gives null for no focus or
      // for another kind of control, and then the default button is used.
      CommandButton* button =
          focused != nullptr && focused->UserCanReach() ? focused : FindButton(form, &CommandButton::Default);
      if (button == nullptr) Mismatch("The form " + form.Name() + " has no default button for Enter");
      button->UserClick();
      break;
    }
    case Kind::Escape: {
      // Escape goes to the form's cancel button wherever the focus is.
      CommandButton* button = FindButton(form, &CommandButton::Cancel);
      if (button == nullptr) Mismatch("The form " + form.Name() + " has no cancel button for Escape");
      button->UserClick();
      break;
    }
    case Kind::CloseByFrame:
      form.CloseByFrame();
      break;
    case Kind::Custom:
      // The step throws its own mismatches, which RunModal notes like those raised here.
      action.step(form);
      break;
    case Kind::Answer:
    case Kind::File:
      break;  // handled by the caller
  }
}

int ScriptedDriver::MessageBox(const MessageBoxRequest& box) {
  history_.push_back(Snapshot(box));
  if (actions_.empty()) {
    RaiseUi(errnum::UnansweredDialog, "No scripted answer left for the message box \"" + box.prompt + "\"");
  }
  // The action is used up even when it turns out not to fit this box.
  Action action = std::move(actions_.front());
  actions_.pop_front();
  try {
    if (action.kind != Kind::Answer) {
      Mismatch("The script wants to " + Describe(action) + " but the message box \"" + box.prompt +
               "\" is shown");
    }
    // A result the box has no button for is refused, since the program could not get it from a
    // user.
    if (!box.Offers(action.value)) {
      Mismatch("The message box \"" + box.prompt + "\" offers no " + ResultName(action.value));
    }
  } catch (...) {
    Note(action, std::current_exception());
    throw;
  }
  return action.value;
}

void ScriptedDriver::BringToFront(Form& form) { brought_to_front_.push_back(form.Name()); }

// Takes no action from the queue and does not wait: only the name and a snapshot are recorded.
void ScriptedDriver::ShowModeless(Form& form) {
  shown_modeless_.push_back(form.Name());
  history_.push_back(Snapshot(form));
}

}  // namespace platform::ui
