// State shared by the forms layer: the installed driver, the active form, the modal stack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

class Form;
class ModalDriver;

struct UiState {
  ModalDriver* driver = nullptr;
  Form* active = nullptr;
  std::vector<Form*> modal;  // forms in a modal show, innermost last
};

UiState& Ui();

// ASCII letter case ignored, as the form's code names things.
bool SameName(std::string_view a, std::string_view b) noexcept;

[[noreturn]] void RaiseUi(int number, std::string description);

class Control;
// The control a script names ("cmdColor(2)" for an array element) on a form, when the user can
// reach it; raises `errnum::ScriptMismatch` otherwise.
Control& ScriptedTarget(Form& form, const std::string& name);
// Raise `errnum::ScriptMismatch`: the form has no such control of that kind ("control",
// "grid", ...), naming those a script can answer there; the control is hidden or disabled, for a
// disabled one with the reason the form shows.
[[noreturn]] void NoSuchControl(const Form& form, const std::string& name, const std::string& kind);
[[noreturn]] void Unreachable(const Form& form, const Control& control);

}  // namespace platform::ui
