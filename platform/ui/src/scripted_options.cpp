// The scripted driver's actions on property grids and option lists.
#include <utility>

#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "platform/ui/option_list.h"
#include "platform/ui/property_grid.h"
#include "platform/ui/scripted_driver.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

// The named control of the form in front, of kind T, as the user can reach it; it takes the
// focus first, as a click does.
template <class T>
T& Reach(Form& form, const std::string& name, const char* kind) {
  Control* control = form.FindControl(name);
  // The cast of a null pointer is null, so a missing name and a control of another kind both end
  // in the same error.
  auto* typed = dynamic_cast<T*>(control);
  if (typed == nullptr) NoSuchControl(form, name, kind);
  // Tested before the focus moves, so a hidden or disabled control raises the script's own error
  // and not the one SetFocus would give.
  if (!typed->UserCanReach()) Unreachable(form, *typed);
  // The focus handlers run before the action itself. A control that already has the focus is left
  // alone.
  if (typed->CanFocus() && form.ActiveControl() != typed) typed->SetFocus();
  return *typed;
}

// Builds the cell's name for a step description: row 2, column 3 reads "(2, 3)".
std::string Cell(int row, int col) { return "(" + std::to_string(row) + ", " + std::to_string(col) + ")"; }

}  // namespace

ScriptedDriver& ScriptedDriver::ClickCell(const std::string& grid, int row, int col) {
  // The step runs later, when a form is in front, so the lambda holds copies of the arguments;
  // references would dangle by then. The grid is looked up by name at that moment, which lets a
  // script be written before the form is shown. The other steps here work the same way.
  return Do("click the cell " + Cell(row, col) + " of " + grid, [grid, row, col](Form& form) {
    Reach<PropertyGrid>(form, grid, "grid").UserClickCell(row, col);
  });
}

ScriptedDriver& ScriptedDriver::DoubleClickCell(const std::string& grid, int row, int col) {
  return Do("double-click the cell " + Cell(row, col) + " of " + grid, [grid, row, col](Form& form) {
    Reach<PropertyGrid>(form, grid, "grid").UserDblClickCell(row, col);
  });
}

ScriptedDriver& ScriptedDriver::GridKey(const std::string& grid, int key, int shift) {
  // The description names the key by its number and leaves out the shift state, so two steps that
  // differ in `shift` alone read alike.
  return Do("press the key " + std::to_string(key) + " in " + grid, [grid, key, shift](Form& form) {
    Reach<PropertyGrid>(form, grid, "grid").UserKeyDown(key, shift);
  });
}

ScriptedDriver& ScriptedDriver::PressCellButton(const std::string& grid) {
  return Do("press the cell button of " + grid,
            [grid](Form& form) { Reach<PropertyGrid>(form, grid, "grid").UserPressCellButton(); });
}

ScriptedDriver& ScriptedDriver::ResizeColumn(const std::string& grid, int col, float twips) {
  // The new width is not part of the description, which names the column and the grid.
  return Do("resize the column " + std::to_string(col) + " of " + grid, [grid, col, twips](Form& form) {
    Reach<PropertyGrid>(form, grid, "grid").UserResizeColumn(col, twips);
  });
}

ScriptedDriver& ScriptedDriver::ClickItem(const std::string& list, const std::string& key) {
  // The key picks the item within the list; the list itself is found by its control name.
  return Do("click the item " + key + " of " + list,
            [list, key](Form& form) { Reach<OptionList>(form, list, "option list").UserClickItem(key); });
}

ScriptedDriver& ScriptedDriver::EditItem(const std::string& list, const std::string& key,
                                         const std::string& text) {
  // The typed text stays out of the description and goes to the list when the step runs.
  return Do("type into the item " + key + " of " + list, [list, key, text](Form& form) {
    Reach<OptionList>(form, list, "option list").UserEditItem(key, text);
  });
}

ScriptedDriver& ScriptedDriver::BrowseItem(const std::string& list, const std::string& key) {
  return Do("press the browse button of " + key + " in " + list,
            [list, key](Form& form) { Reach<OptionList>(form, list, "option list").UserBrowseItem(key); });
}

ScriptedDriver& ScriptedDriver::ChooseEntry(const std::string& list, const std::string& key,
                                            const std::string& caption) {
  // The key picks the item and the caption picks the entry offered for it, so both appear in the
  // description.
  return Do("choose \"" + caption + "\" for " + key + " in " + list, [list, key, caption](Form& form) {
    Reach<OptionList>(form, list, "option list").UserChooseEntry(key, caption);
  });
}

}  // namespace platform::ui
