// A modal driver for tests: a queue of user actions, consumed one by one by the modal forms and
// message boxes that come up, innermost first. Everything shown is recorded.
//
//   ScriptedDriver script;
//   script.SetText("txtPrice", "12.5").Press("cmdBuy").Answer(vbYes);
//   ScopedModalDriver use(script);
//   ... code that shows frmBuy modally and asks a question ...
//   EXPECT_EQ(script.Pending(), 0u);
//
// A modal form or message box that comes up with the queue empty raises
// `errnum::UnansweredDialog` (the test fails at once instead of hanging); an action that does not
// fit (an answer while a form is shown, a form action while a box is shown, a missing, hidden or
// disabled control, a result the box does not offer) raises `errnum::ScriptMismatch`.
//
// Controls are named as in the form's code; "cmdColor(2)" names element 2 of an array. Acting on
// a control that can take the focus moves the focus there first (LostFocus of the previous
// control, GotFocus of this one), as a click does.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/modal_driver.h"

namespace platform::ui {

class ScriptedDriver : public ModalDriver {
 public:
  // Clicks a control (a button; a check box toggles).
  ScriptedDriver& Press(std::string control);
  // Clicks the one reachable command button with this caption ("&" accelerators ignored).
  ScriptedDriver& PressCaption(std::string caption);
  // Replaces a text box's text, as typing does (Change runs).
  ScriptedDriver& SetText(std::string control, std::string text);
  // Checks or unchecks a check box (Click runs when the value changes).
  ScriptedDriver& Tick(std::string control, bool checked = true);
  // Enter: clicks the focused command button, else the default button.
  ScriptedDriver& PressEnter();
  // Escape: clicks the cancel button.
  ScriptedDriver& PressEscape();
  // Closes the form by its window frame.
  ScriptedDriver& CloseByFrame();
  // Answers a message box with `result` (vbOK ... vbNo).
  ScriptedDriver& Answer(int result);
  // Any other step on the form in front, for controls this script has no action for.
  ScriptedDriver& Do(std::string description, std::function<void(Form&)> step);

  // Answers a file dialog: chooses one file, or several of one folder (a name without a folder
  // lies in the dialog's initial folder). `filter_index` (0: unchanged) is the filter selected
  // at the end; `read_only` ticks (1) or unticks (0) the read-only box, -1 leaves it. Choosing
  // a missing file where it must exist, several files where one is asked for, files of more
  // than one folder or a filter the dialog lacks raises `errnum::ScriptMismatch`.
  ScriptedDriver& ChooseFile(std::string path, int filter_index = 0, int read_only = -1);
  ScriptedDriver& ChooseFiles(std::vector<std::string> paths, int filter_index = 0, int read_only = -1);
  // Cancels a file dialog.
  ScriptedDriver& CancelFileDialog();

  // Property grids (property_grid.h): click or double-click a cell, press a key (with shift
  // state), press the ellipsis button of the current cell, drag a column's border (`EditCell`
  // below types into a cell, clicking it first).
  ScriptedDriver& ClickCell(const std::string& grid, int row, int col);
  ScriptedDriver& DoubleClickCell(const std::string& grid, int row, int col);
  ScriptedDriver& GridKey(const std::string& grid, int key, int shift = 0);
  ScriptedDriver& PressCellButton(const std::string& grid);
  ScriptedDriver& ResizeColumn(const std::string& grid, int col, float twips);
  // Option lists (option_list.h), items named by key: click an item, type its value, press its
  // browse button, choose an entry of its drop-down list by caption.
  ScriptedDriver& ClickItem(const std::string& list, const std::string& key);
  ScriptedDriver& EditItem(const std::string& list, const std::string& key, const std::string& text);
  ScriptedDriver& BrowseItem(const std::string& list, const std::string& key);
  ScriptedDriver& ChooseEntry(const std::string& list, const std::string& key, const std::string& caption);

  // The script line the actions queued from now on come from (its number and text), which a
  // failure names; 0 for none.
  ScriptedDriver& FromLine(std::size_t number, std::string text);
  // The first action that did not fit its dialog, in one line ("dialog script line 4 (choose
  // ComDataSourc YAHOOHIST): The form frmMaster has no control ..."); empty while all fitted.
  // The error raised there is what the dialog's caller gets; this keeps the cause when that
  // caller handles the error its own way.
  const std::string& Failure() const noexcept { return failure_; }

  // Actions not yet used.
  std::size_t Pending() const noexcept { return actions_.size(); }
  // Whether the next action acts on a form (not an answer to a message box or a file dialog).
  bool NextActsOnAForm() const noexcept;

  // Actions on list, grid, date and tab controls. `SetText` types into an entry-style combo box
  // and sets a date picker by a date text ("" leaves a picker with a check box without a value).
  // Chooses a combo box's entry or a list box's row by its text (exact, then with letter case
  // ignored); Click runs.
  ScriptedDriver& Choose(std::string control, std::string entry);
  // Clicks rows of a list box in order (with multiple selection, as with Ctrl held).
  ScriptedDriver& SelectRows(std::string control, std::vector<int> rows);
  // Clicks a row of a list box with Shift held: with multiple selection the rows from the focused
  // one to this one become the selection.
  ScriptedDriver& ShiftSelectRow(std::string control, int row);
  // Types a text into a grid's or a property grid's cell; the edit events run.
  ScriptedDriver& EditCell(std::string grid, int row, int column, std::string text);
  // Clicks a tab of a tab control by its caption ("&" access-key marks ignored).
  ScriptedDriver& SelectTab(std::string control, std::string caption);
  // Presses a key (vbKey... code, with a shift state) in a date picker; its KeyDown runs.
  ScriptedDriver& PickerKey(std::string picker, int key, int shift = 0);

  // Acting while a modal form runs its own loop (a progress window working inside its
  // activation): clicks `control` at the `pump`-th message pump (`DoEvents`) that runs while the
  // innermost modal form has a control of that name, counted from the previous such action (the
  // first from when it was queued). These actions wait in their own queue, apart from `Pending`.
  ScriptedDriver& PressAtPump(std::string control, int pump);
  std::size_t PendingAtPump() const noexcept { return pump_actions_.size(); }

  // Every modal form (on show, after it activated) and message box, in order.
  const std::vector<Shown>& History() const noexcept { return history_; }
  int Beeps() const noexcept { return beeps_; }
  // Names of the forms brought to the front, and of those shown modeless, in order.
  const std::vector<std::string>& BroughtToFront() const noexcept { return brought_to_front_; }
  const std::vector<std::string>& ShownModeless() const noexcept { return shown_modeless_; }
  // Every file dialog shown, and every help topic opened ("file" and "topic"), in order.
  const std::vector<FileDialogRequest>& FileDialogs() const noexcept { return file_dialogs_; }
  struct HelpShown {
    std::string file;
    std::string topic;
  };
  const std::vector<HelpShown>& HelpTopics() const noexcept { return help_; }

  ScriptedDriver() = default;
  ScriptedDriver(const ScriptedDriver&) = delete;
  ScriptedDriver& operator=(const ScriptedDriver&) = delete;
  // Gives back the message pump's hook that a pump action replaced.
  ~ScriptedDriver() override;

  void RunModal(Form& form) override;
  int MessageBox(const MessageBoxRequest& box) override;
  void Beep() override { ++beeps_; }
  void BringToFront(Form& form) override;
  void ShowModeless(Form& form) override;
  FileDialogAnswer FileDialog(const FileDialogRequest& request) override;
  void ShowHelp(std::string_view file, std::string_view topic) override;

 private:
  enum class Kind { Press, PressCaption, SetText, Tick, Enter, Escape, CloseByFrame, Answer, Custom, File };
  struct Action {
    Action(Kind k, std::string t = {}, std::string x = {}, int v = 0, std::function<void(Form&)> s = {})
        : kind(k), target(std::move(t)), text(std::move(x)), value(v), step(std::move(s)) {}
    Kind kind;
    std::string target;  // control name or caption
    std::string text;
    int value = 0;
    std::function<void(Form&)> step;
    std::vector<std::string> paths;  // File: the chosen files; none is Cancel
    int read_only = -1;              // File: the read-only box at the end
    std::size_t line = 0;            // the script line it came from, 0: none
    std::string source;              // that line's text
  };

  ScriptedDriver& Queue(Action action);
  void Apply(const Action& action, Form& form);
  static std::string Describe(const Action& action);
  // Keeps the first script mismatch that `action` met.
  void Note(const Action& action, const std::exception_ptr& raised);
  FileDialogAnswer Choose(const Action& action, const FileDialogRequest& request, const std::string& shown);

  std::deque<Action> actions_;
  std::size_t line_ = 0;
  std::string line_text_;
  std::string failure_;
  std::vector<Shown> history_;
  int beeps_ = 0;
  std::vector<std::string> brought_to_front_;
  std::vector<std::string> shown_modeless_;
  std::vector<FileDialogRequest> file_dialogs_;
  std::vector<HelpShown> help_;

  struct PumpAction {
    std::string control;
    int pump;
  };
  void OnPump();
  std::deque<PumpAction> pump_actions_;
  int pumps_ = 0;
  bool hooked_ = false;
  std::function<void()> previous_hook_;
};

}  // namespace platform::ui
