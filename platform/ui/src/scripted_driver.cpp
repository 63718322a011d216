#include "platform/ui/scripted_driver.h"

#include <utility>

#include "platform/ui/controls.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

[[noreturn]] void Mismatch(std::string text) { RaiseUi(errnum::ScriptMismatch, std::move(text)); }

// "cmdColor(2)" -> ("cmdColor", 2); "cmdOK" -> ("cmdOK", kNoIndex).
std::pair<std::string, int> SplitName(const std::string& name) {
  if (name.size() > 3 && name.back() == ')') {
    const auto open = name.rfind('(');
    if (open != std::string::npos && open > 0 && open + 2 < name.size()) {
      int index = 0;
      bool digits = true;
      for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
        const char ch = name[i];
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
  const auto [base, index] = SplitName(name);
  Control* control = form.FindControl(base, index);
  if (control == nullptr) Mismatch("The form " + form.Name() + " has no control " + name);
  if (!control->UserCanReach()) {
    Mismatch("The control " + name + " of " + form.Name() + " is hidden or disabled");
  }
  return *control;
}

// The user's click or typing lands on the control and gives it the focus first.
void Focus(Control& control) {
  if (control.CanFocus()) control.SetFocus();
}

CommandButton* FindButton(Form& form, bool (CommandButton::*flag)() const) {
  for (Control* c : form.Controls()) {
    auto* button = dynamic_cast<CommandButton*>(c);
    if (button != nullptr && (button->*flag)() && button->UserCanReach()) return button;
  }
  return nullptr;
}

}  // namespace

Control& ScriptedTarget(Form& form, const std::string& name) { return Reachable(form, name); }

ScriptedDriver& ScriptedDriver::Queue(Action action) {
  actions_.push_back(std::move(action));
  return *this;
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
  return !actions_.empty() && actions_.front().kind != Kind::Answer && actions_.front().kind != Kind::File;
}

void ScriptedDriver::RunModal(Form& form) {
  history_.push_back(Snapshot(form));
  while (form.IsShown()) {
    if (actions_.empty()) {
      RaiseUi(errnum::UnansweredDialog,
              "No scripted action left for the form " + form.Name() + " \"" + form.Caption() + "\"");
    }
    Action action = std::move(actions_.front());
    actions_.pop_front();
    if (action.kind == Kind::Answer) {
      Mismatch("The script answers a message box (" + ResultName(action.value) + ") but the form " +
               form.Name() + " is shown");
    }
    if (action.kind == Kind::File) {
      Mismatch("The script wants to " + Describe(action) + " but the form " + form.Name() + " is shown");
    }
    Apply(action, form);
  }
}

void ScriptedDriver::Apply(const Action& action, Form& form) {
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
      CommandButton* button =
          focused != nullptr && focused->UserCanReach() ? focused : FindButton(form, &CommandButton::Default);
      if (button == nullptr) Mismatch("The form " + form.Name() + " has no default button for Enter");
      button->UserClick();
      break;
    }
    case Kind::Escape: {
      CommandButton* button = FindButton(form, &CommandButton::Cancel);
      if (button == nullptr) Mismatch("The form " + form.Name() + " has no cancel button for Escape");
      button->UserClick();
      break;
    }
    case Kind::CloseByFrame:
      form.CloseByFrame();
      break;
    case Kind::Custom:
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
  Action action = std::move(actions_.front());
  actions_.pop_front();
  if (action.kind != Kind::Answer) {
    Mismatch("The script wants to " + Describe(action) + " but the message box \"" + box.prompt +
             "\" is shown");
  }
  if (!box.Offers(action.value)) {
    Mismatch("The message box \"" + box.prompt + "\" offers no " + ResultName(action.value));
  }
  return action.value;
}

void ScriptedDriver::BringToFront(Form& form) { brought_to_front_.push_back(form.Name()); }

void ScriptedDriver::ShowModeless(Form& form) {
  shown_modeless_.push_back(form.Name());
  history_.push_back(Snapshot(form));
}

}  // namespace platform::ui
