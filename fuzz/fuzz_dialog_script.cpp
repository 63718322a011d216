// Dialog scripts of the host program: any text either loads, one action per line with words, or
// is refused with a run-time error; a loaded script played on a dialog with one control of each
// kind acts on it or is refused with a run-time error, and never leaves a control in a state its
// properties do not allow.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "marketbook/program.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/system/message_loop.h"
#include "platform/ui/containers.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/option_list.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ui = platform::ui;

// The dialog each script is played on, built anew for every input. The constructor gives the
// controls a start state that already meets the checks made after `Show`, and its handlers hold
// the rules those checks rely on, so a script that does nothing passes too.
class frmAll : public ui::Form {
 public:
  frmAll() : Form("frmAll") {
    cmbActive.Style(ui::vbComboDropdownList);
    for (const char* kind : {"Stock", "Call Option", "Put Option"}) {
      cmbActive.AddItem(kind);
      cmbGroup.AddItem(kind);
    }
    lstRows.MultiSelect(ui::vbMultiSelectExtended);
    for (const char* row : {"defaults", "IBM", "GE"}) lstRows.AddItem(row);
    // Rows 1 to 2 and columns 1 to 3; the checks after the run expect these counts unchanged.
    cells->ReDim(1, 2, 1, 3);
    grdSplit.Array(cells);
    // Grid columns count from 0 and array columns from 1, so refusing column 0 protects column 1
    // of `cells`: `Value(1, 1)` and `Value(2, 1)` must still be empty at the end.
    grdSplit.BeforeColEdit = [](int col, int, int& cancel) { cancel = col == 0; };
    C1Tab1.Captions("Parameters|&Colours");
    // The check box is what lets a date picker hold no date, so the Null set on Escape is a legal
    // value.
    DTPDate.CheckBox(true);
    // Escape takes the date away, as an editor's picker gives its cell the old text back.
    DTPDate.KeyDown = [this](int& key, int) {
      FUZZ_CHECK(key >= 1 && key <= 255, "a picker saw a key code that is no key");
      if (key == 27) {
        DTPDate.Value(pa::Variant::Null());
        key = 0;
      }
    };
    // An option list with one item of each kind: the count takes digits only (a refused edit
    // keeps the old text), a drop-down choice stores its entry's code, the link hides the form.
    suiOptions.Add("GROUP", "Group", ui::OptionKind::Heading);
    // Starts with digits, so the final check on this field holds even when no script line edits
    // it.
    suiOptions.Add("COUNT", "Count:", ui::OptionKind::Text).Value = pa::Variant("3");
    suiOptions.Add("RANGE", "Range:", ui::OptionKind::TextBrowse);
    auto& kind = suiOptions.Add("KIND", "Kind:", ui::OptionKind::DropDown);
    kind.Entries = {{"Stock", "S", pa::Variant("1")}, {"Call Option", "C", pa::Variant("2")}};
    suiOptions.Add("", "", ui::OptionKind::Separator);
    suiOptions.Add("AUTO", "Auto", ui::OptionKind::CheckBox);
    // One button of the pair is ticked from the start, since the final check wants exactly one of
    // ONE and MANY.
    suiOptions.Add("ONE", "One", ui::OptionKind::OptionButton).Ticked = true;
    suiOptions.Add("MANY", "Many", ui::OptionKind::OptionButton);
    suiOptions.Add("DONE", "Done", ui::OptionKind::CommandLink);
    // For COUNT, "12" is kept while "" and "1a" are cancelled; other items leave `cancel`
    // untouched.
    suiOptions.AfterEdit = [](ui::OptionItem& item, bool& cancel) {
      const std::string text = pa::CStr(item.Value);
      if (item.Key() == "COUNT")
        cancel = text.empty() || text.find_first_not_of("0123456789") != std::string::npos;
    };
    // Choosing "Call Option" stores the code 2. Text that matches no caption leaves the old code
    // in place.
    suiOptions.AfterDropDown = [](ui::OptionItem& item) {
      for (const ui::OptionEntry& e : item.Entries)
        if (e.caption == pa::CStr(item.Value)) item.Code = e.code;
    };
    suiOptions.Browse = [](ui::OptionItem& item) { item.Value = pa::Variant("Data!A1"); };
    suiOptions.Click = [this](ui::OptionItem& item) {
      if (item.Key() == "DONE") Hide();
    };
    cmdOK.Click = [this] { Hide(); };
    // Only sets the flag, without hiding the form; `Form_Activate` reads it to stop pumping early.
    CancelButton.Click = [this] { cancelled = true; };
  }
  bool cancelled = false;
  pa::Ref<ui::DataArray> cells = pa::MakeRef<ui::DataArray>();
  ui::ComboBox cmbActive{*this, "cmbActive"};
  ui::ComboBox cmbGroup{*this, "cmbGroup"};
  ui::ListBox lstRows{*this, "lstRows"};
  ui::Grid grdSplit{*this, "grdSplit"};
  ui::TabControl C1Tab1{*this, "C1Tab1"};
  ui::DTPicker DTPDate{*this, "DTPDate"};
  ui::TextBox txtPrice{*this, "txtPrice"};
  ui::CheckBox chkAuto{*this, "chkAuto"};
  ui::OptionList suiOptions{*this, "suiOptions"};
  ui::CommandButton cmdOK{*this, "cmdOK"};
  ui::CommandButton CancelButton{*this, "CancelButton"};

 protected:
  void Form_Activate() override {
    // Gives actions that wait for a message pump a chance to run; the limit of three rounds keeps
    // activation finite.
    for (int i = 0; i < 3 && !cancelled; ++i) platform::system::DoEvents();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateHome();
  return 0;
}

// Loads the text, plays it on a fresh form, then checks every control. A script refused while
// loading ends the run early, as there is nothing to play.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::ScriptedDriver script;
  std::size_t lines = 0;
  try {
    marketbook::LoadDialogScript(script, text);
    std::size_t start = 0;
    // `<=` lets the piece after the last newline count: "a\nb" has size 3, gives pieces at 0 and
    // 2, and stops at start 4. Lines without words add nothing.
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      if (!marketbook::SplitWords(text.substr(start, end - start)).empty()) ++lines;
      start = end + 1;
    }
  } catch (const pa::Error&) {
    return 0;
  }
  // Actions sit in two queues, so both are summed, and this is done before `Show` starts playing
  // them.
  FUZZ_CHECK(script.Pending() + script.PendingAtPump() == lines,
             "a script line gave no action, or more than one", "script", text);

  frmAll form;
  // Declared after `form`, so it is destroyed first and the form outlives the driver's scope.
  ui::ScopedModalDriver use(script);
  // An error may stop the script halfway; it is swallowed so that the checks below also judge a
  // partly played dialog.
  try {
    form.Show(ui::vbModal);
  } catch (const pa::Error&) {
  }
  // -1 means that nothing is selected, and then the text comparison is skipped.
  const int index = form.cmbActive.ListIndex();
  FUZZ_CHECK(index >= -1 && index < form.cmbActive.ListCount(), "a combo box selects no entry of its list");
  FUZZ_CHECK(index < 0 || form.cmbActive.Text() == form.cmbActive.List(index),
             "a list-style box shows another text");
  for (int i = 0; i < form.lstRows.SelBookmarksCount(); ++i) {
    const int row = form.lstRows.SelBookmark(i);
    FUZZ_CHECK(row >= 0 && row < form.lstRows.ListCount(), "a selected row outside the list");
  }
  FUZZ_CHECK(form.cells->Count(1) == 2 && form.cells->Count(2) == 3,
             "an edit changed the shape of the array");
  FUZZ_CHECK(form.cells->Value(1, 1).IsEmpty() && form.cells->Value(2, 1).IsEmpty(),
             "an edit cancelled before it began changed the array");
  const std::string count = pa::CStr(form.suiOptions.Item("COUNT").Value);
  FUZZ_CHECK(!count.empty() && count.find_first_not_of("0123456789") == std::string::npos,
             "a refused edit left its text in the field");
  // Unequal ticks mean exactly one is set; both or neither would fail.
  FUZZ_CHECK(form.suiOptions.Item("ONE").Ticked != form.suiOptions.Item("MANY").Ticked,
             "option buttons of one group not ticked one at a time");
  const ui::OptionItem& kind = form.suiOptions.Item("KIND");
  const std::string chosen = pa::CStr(kind.Value);
  FUZZ_CHECK(chosen.empty() || chosen == "Stock" || chosen == "Call Option",
             "a drop-down shows no entry of its list");
  // Nothing chosen needs an empty code, "Stock" needs 1 and "Call Option" needs 2.
  FUZZ_CHECK(chosen.empty() == kind.Code.IsEmpty() &&
                 (chosen.empty() || pa::CStr(kind.Code) == (chosen == "Stock" ? "1" : "2")),
             "a drop-down's code is not its entry's");
  // Null is tested first, so `AsDate` is reached only with a date present; both range ends are
  // allowed.
  const pa::Variant date = form.DTPDate.Value();
  FUZZ_CHECK(
      date.IsNull() || (date.AsDate() >= form.DTPDate.MinDate() && date.AsDate() <= form.DTPDate.MaxDate()),
      "a date outside the picker's range");
  return 0;
}
