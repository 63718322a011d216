// Dialog scripts of the host program: any text either loads, one action per line with words, or
// is refused with a run-time error; a loaded script played on a dialog with one control of each
// kind acts on it or is refused with a run-time error, and never leaves a control in a state its
// properties do not allow.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "marketbook/program.h"
#include "platform/automation/error.h"
#include "platform/system/message_loop.h"
#include "platform/ui/containers.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ui = platform::ui;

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
    cells->ReDim(1, 2, 1, 3);
    grdSplit.Array(cells);
    grdSplit.BeforeColEdit = [](int col, int, int& cancel) { cancel = col == 0; };
    C1Tab1.Captions("Parameters|&Colours");
    DTPDate.CheckBox(true);
    // Escape takes the date away, as an editor's picker gives its cell the old text back.
    DTPDate.KeyDown = [this](int& key, int) {
      FUZZ_CHECK(key >= 1 && key <= 255, "a picker saw a key code that is no key");
      if (key == 27) {
        DTPDate.Value(pa::Variant::Null());
        key = 0;
      }
    };
    cmdOK.Click = [this] { Hide(); };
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
  ui::CommandButton cmdOK{*this, "cmdOK"};
  ui::CommandButton CancelButton{*this, "CancelButton"};

 protected:
  void Form_Activate() override {
    for (int i = 0; i < 3 && !cancelled; ++i) platform::system::DoEvents();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::ScriptedDriver script;
  std::size_t lines = 0;
  try {
    marketbook::LoadDialogScript(script, text);
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      if (!marketbook::SplitWords(text.substr(start, end - start)).empty()) ++lines;
      start = end + 1;
    }
  } catch (const pa::Error&) {
    return 0;
  }
  FUZZ_CHECK(script.Pending() + script.PendingAtPump() == lines, "a script line gave no action, or more than one",
             "script", text);

  frmAll form;
  ui::ScopedModalDriver use(script);
  try {
    form.Show(ui::vbModal);
  } catch (const pa::Error&) {
  }
  const int index = form.cmbActive.ListIndex();
  FUZZ_CHECK(index >= -1 && index < form.cmbActive.ListCount(), "a combo box selects no entry of its list");
  FUZZ_CHECK(index < 0 || form.cmbActive.Text() == form.cmbActive.List(index), "a list-style box shows another text");
  for (int i = 0; i < form.lstRows.SelBookmarksCount(); ++i) {
    const int row = form.lstRows.SelBookmark(i);
    FUZZ_CHECK(row >= 0 && row < form.lstRows.ListCount(), "a selected row outside the list");
  }
  FUZZ_CHECK(form.cells->Count(1) == 2 && form.cells->Count(2) == 3, "an edit changed the shape of the array");
  FUZZ_CHECK(form.cells->Value(1, 1).IsEmpty() && form.cells->Value(2, 1).IsEmpty(),
             "an edit cancelled before it began changed the array");
  const pa::Variant date = form.DTPDate.Value();
  FUZZ_CHECK(date.IsNull() || (date.AsDate() >= form.DTPDate.MinDate() && date.AsDate() <= form.DTPDate.MaxDate()),
             "a date outside the picker's range");
  return 0;
}
