// The scripted user's actions on list, grid, date and tab controls, and its clicks at message
// pumps while a modal form runs its own loop.
#include <utility>

#include "platform/automation/error.h"
#include "platform/system/message_loop.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/property_grid.h"
#include "platform/ui/scripted_driver.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

// The named control of the form in front, as the user reaches it: with the focus moved there.
template <class Kind>
Kind& Target(Form& form, const std::string& name, const char* kind) {
  if (!form.Enabled()) RaiseUi(errnum::ScriptMismatch, "The form " + form.Name() + " is disabled");
  Control& control = ScriptedTarget(form, name);
  auto* typed = dynamic_cast<Kind*>(&control);
  // A missing or unreachable control has already raised an error in ScriptedTarget, so a null here
  // means a control of another kind.
  if (typed == nullptr) {
    RaiseUi(errnum::ScriptMismatch, "The control " + name + " of " + form.Name() + " is no " + kind);
  }
  // Focus moves only once the kind is known to fit, so a step that fails on it leaves the focus
  // alone.
  if (control.CanFocus()) control.SetFocus();
  return *typed;
}

}  // namespace

ScriptedDriver& ScriptedDriver::Choose(std::string control, std::string entry) {
  // The description is built before the strings are moved into the closure, which runs later, when
  // the action reaches the front of the queue.
  const std::string what = "choose \"" + entry + "\" in " + control;
  return Do(what, [control = std::move(control), entry = std::move(entry)](Form& form) {
    // Apply does not turn away custom steps on a disabled form, so the step has to make this check
    // itself.
    if (!form.Enabled()) RaiseUi(errnum::ScriptMismatch, "The form " + form.Name() + " is disabled");
    Control& target = ScriptedTarget(form, control);
    if (auto* combo = dynamic_cast<ComboBox*>(&target)) {
      combo->SetFocus();
      const int index = combo->FindEntry(entry);
      if (index < 0) {
        RaiseUi(errnum::ScriptMismatch,
                "The combo box " + control + " of " + form.Name() + " has no entry \"" + entry + "\"");
      }
      combo->UserChoose(index);
    } else if (auto* list = dynamic_cast<ListBox*>(&target)) {
      list->SetFocus();
      list->UserSetText(entry);
    } else {
      RaiseUi(errnum::ScriptMismatch,
              "The control " + control + " of " + form.Name() + " is no combo or list box");
    }
  });
}

ScriptedDriver& ScriptedDriver::SelectRows(std::string control, std::vector<int> rows) {
  const std::string what = "select rows of " + control;
  return Do(what, [control = std::move(control), rows = std::move(rows)](Form& form) {
    ListBox& list = Target<ListBox>(form, control, "list box");
    // Rows are selected one after another in the given order; an empty list only moves the focus.
    for (int row : rows) list.UserSelect(row);
  });
}

ScriptedDriver& ScriptedDriver::ShiftSelectRow(std::string control, int row) {
  const std::string what = "shift-click row " + std::to_string(row) + " of " + control;
  return Do(what, [control = std::move(control), row](Form& form) {
    Target<ListBox>(form, control, "list box").UserShiftSelect(row);
  });
}

ScriptedDriver& ScriptedDriver::EditCell(std::string grid, int row, int column, std::string text) {
  const std::string what =
      "edit cell (" + std::to_string(row) + ", " + std::to_string(column) + ") of " + grid;
  return Do(what, [grid = std::move(grid), row, column, text = std::move(text)](Form& form) {
    if (!form.Enabled()) RaiseUi(errnum::ScriptMismatch, "The form " + form.Name() + " is disabled");
    // The lookup raises an error for a missing control, so a failed cast means only that it is no
    // property grid.
    if (auto* property_grid = dynamic_cast<PropertyGrid*>(&ScriptedTarget(form, grid))) {
      // A property grid takes typing in its current cell: click the cell first.
      if (!property_grid->UserCanReach()) {
        RaiseUi(errnum::ScriptMismatch,
                "The control " + grid + " of " + form.Name() + " is hidden or disabled");
      }
      if (property_grid->CanFocus()) property_grid->SetFocus();
      property_grid->UserClickCell(row, column);
      // If the click has opened the editor, the typing continues that edit; otherwise it opens one
      // itself.
      property_grid->UserTypeText(text);
      return;
    }
    // Target looks the control up again and reports one that is no grid either.
    Target<Grid>(form, grid, "grid").UserEditCell(row, column, text);
  });
}

ScriptedDriver& ScriptedDriver::SelectTab(std::string control, std::string caption) {
  const std::string what = "click the tab \"" + caption + "\" of " + control;
  return Do(what, [control = std::move(control), caption = std::move(caption)](Form& form) {
    Target<TabControl>(form, control, "tab control").UserSetText(caption);
  });
}

ScriptedDriver& ScriptedDriver::PickerKey(std::string picker, int key, int shift) {
  const std::string what = "press the key " + std::to_string(key) + " in " + picker;
  return Do(what, [picker = std::move(picker), key, shift](Form& form) {
    Target<DTPicker>(form, picker, "date picker").UserKeyDown(key, shift);
  });
}

// Queues a click for a later message pump, apart from the ordinary actions. The number counts from
// 1 and starts over after each click, so 2 followed by 3 clicks at the second and the fifth
// counted pump.
ScriptedDriver& ScriptedDriver::PressAtPump(std::string control, int pump) {
  if (pump < 1) RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  // With nothing waiting the count starts afresh; behind a waiting click it must keep running.
  if (pump_actions_.empty()) pumps_ = 0;
  pump_actions_.push_back({std::move(control), pump});
  // Installed once per driver. The closure holds this, so the driver has to stay at its address
  // until the destructor takes the hook out, and it calls the hook that was there before.
  if (!hooked_) {
    hooked_ = true;
    previous_hook_ = system::SetDoEventsHook([this] {
      if (previous_hook_) previous_hook_();
      OnPump();
    });
  }
  return *this;
}

void ScriptedDriver::OnPump() {
  if (pump_actions_.empty()) return;
  const UiState& ui = Ui();
  // Pumps that run with no modal form on screen are not counted.
  if (ui.modal.empty() || !ui.modal.back()->IsShown()) return;
  Form& form = *ui.modal.back();
  Control* control = nullptr;
  try {
    // Looked up again at each pump, because the form in front and the state of its controls can
    // change between pumps.
    control = &ScriptedTarget(form, pump_actions_.front().control);
  } catch (const automation::Error&) {
    return;  // not on the form in front, or not reachable now: this pump does not count
  }
  if (++pumps_ < pump_actions_.front().pump) return;
  // Removed and reset before the click, whose handlers may pump messages themselves and would
  // otherwise trigger the same click again.
  pump_actions_.pop_front();
  pumps_ = 0;
  if (control->CanFocus()) control->SetFocus();
  control->UserClick();
}

ScriptedDriver::~ScriptedDriver() {
  // Puts back the hook found at installation, so no pump calls into a destroyed driver. Drivers
  // that hooked must end in reverse order, as each restores what it found.
  if (hooked_) system::SetDoEventsHook(std::move(previous_hook_));
}

}  // namespace platform::ui
