#include <string>
#include <utility>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/system/message_loop.h"
#include "platform/ui/containers.h"
#include "platform/ui/errors.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_controls.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

namespace pa = platform::automation;
using testing::ErrorOf;
using testing::UiTest;

// A progress window that does its whole run inside its activation, letting the loop run once per
// request, and stops when Cancel was pressed.
class frmProgress : public Form {
 public:
  frmProgress() : Form("frmProgress") {
    CancelButton.Caption("Cancel");
    CancelButton.Click = [this] {
      log += "Cancel;";
      cancelled = true;
    };
  }
  int requests = 10;
  int done = 0;
  bool cancelled = false;
  std::string log;
  ProgressBar C1ElaProgressBar{*this, "C1ElaProgressBar"};
  CommandButton CancelButton{*this, "CancelButton"};

 protected:
  void Form_Activate() override {
    cancelled = false;
    for (int i = 0; i < requests && !cancelled; ++i) {
      system::DoEvents();
      if (cancelled) break;
      ++done;
      C1ElaProgressBar.Value(done * 100 / requests);
    }
    Unload(*this);
  }
};

using ScriptedControlsTest = UiTest;

TEST_F(ScriptedControlsTest, CancelIsPressedAtTheNthMessagePumpOfTheWindowsOwnLoop) {
  system::DoEvents();  // no window up: this pump does not count
  script.PressAtPump("CancelButton", 3);
  frmProgress window;
  window.Show(vbModal);
  EXPECT_EQ(window.done, 2);
  EXPECT_EQ(window.log, "Cancel;");
  EXPECT_EQ(script.PendingAtPump(), 0u);

  // Two runs: the second action counts from the first one's pump.
  script.PressAtPump("CancelButton", 1).PressAtPump("CancelButton", 4);
  frmProgress first;
  first.Show(vbModal);
  EXPECT_EQ(first.done, 0);
  frmProgress second;
  second.Show(vbModal);
  EXPECT_EQ(second.done, 3);
  EXPECT_EQ(script.PendingAtPump(), 0u);
}

TEST_F(ScriptedControlsTest, PumpsCountOnlyWhileTheControlCanBeReached) {
  frmProgress window;
  window.requests = 5;
  window.CancelButton.Enabled(false);
  script.PressAtPump("CancelButton", 1);
  window.Show(vbModal);
  EXPECT_EQ(window.done, 5);
  EXPECT_EQ(script.PendingAtPump(), 1u);
  EXPECT_EQ(ErrorOf([&] { script.PressAtPump("CancelButton", 0); }), errnum::InvalidProcedureCall);
}

TEST_F(ScriptedControlsTest, ThePumpHookGoesBackWhenTheScriptEnds) {
  int outer = 0;
  system::SetDoEventsHook([&] { ++outer; });
  {
    ScriptedDriver inner;
    inner.PressAtPump("CancelButton", 1);
    system::DoEvents();  // both hooks run
    EXPECT_EQ(outer, 1);
  }
  system::DoEvents();
  EXPECT_EQ(outer, 2);
  system::SetDoEventsHook({});
}

class frmControls : public Form {
 public:
  frmControls() : Form("frmControls") {
    cmbActive.Style(vbComboDropdownList);
    for (const char* kind : {"Stock", "Call Option", "Put Option"}) cmbActive.AddItem(kind);
    for (const char* row : {"defaults", "IBM", "GE"}) lstTickers.AddItem(row);
    lstTickers.MultiSelect(vbMultiSelectExtended);
    cells->ReDim(0, 1, 0, 1);
    grdSplit.Array(cells);
    tabPages.Captions("Parameters|&Colours");
    cmbActive.Click = [this] { log += "Active.Click(" + cmbActive.Text() + ");"; };
    lstTickers.SelChange = [this] { log += "SelChange;"; };
    grdSplit.AfterColEdit = [this](int col) { log += "AfterColEdit(" + std::to_string(col) + ");"; };
    tabPages.Click = [this] { log += "Tab(" + std::to_string(tabPages.CurrentTab()) + ");"; };
    cmdOK.Click = [this] { Hide(); };
  }
  std::string log;
  pa::Ref<DataArray> cells = pa::MakeRef<DataArray>();
  ComboBox cmbActive{*this, "cmbActive"};
  ListBox lstTickers{*this, "lstTickers"};
  Grid grdSplit{*this, "grdSplit"};
  TabControl tabPages{*this, "tabPages"};
  CommandButton cmdOK{*this, "cmdOK"};
};

TEST_F(ScriptedControlsTest, TheScriptActsOnEachNewKindOfControl) {
  frmControls form;
  script.Choose("cmbActive", "call option")
      .SelectRows("lstTickers", {2, 1})
      .ShiftSelectRow("lstTickers", 0)
      .EditCell("grdSplit", 1, 1, "66")
      .SelectTab("tabPages", "Colours")
      .Press("cmdOK");
  form.Show(vbModal);
  EXPECT_EQ(form.log, "Active.Click(Call Option);SelChange;SelChange;SelChange;AfterColEdit(1);Tab(1);");
  EXPECT_EQ(form.lstTickers.SelBookmarksCount(), 2);  // Shift from row 1 back to row 0
  EXPECT_EQ(pa::CStr(form.cells->Value(1, 1)), "66");
  EXPECT_EQ(form.ActiveControl(), &form.cmdOK);

  // Actions that do not fit the control.
  struct Case {
    const char* what;
    std::function<void(ScriptedDriver&)> queue;
  };
  const Case cases[] = {
      {"no such entry", [](ScriptedDriver& s) { s.Choose("cmbActive", "Bond"); }},
      {"choose in a grid", [](ScriptedDriver& s) { s.Choose("grdSplit", "x"); }},
      {"rows of a combo box", [](ScriptedDriver& s) { s.SelectRows("cmbActive", {0}); }},
      {"a row past the end", [](ScriptedDriver& s) { s.SelectRows("lstTickers", {3}); }},
      {"a cell past the end", [](ScriptedDriver& s) { s.EditCell("grdSplit", 2, 0, "1"); }},
      {"no such tab", [](ScriptedDriver& s) { s.SelectTab("tabPages", "Other"); }},
  };
  for (const Case& c : cases) {
    ScriptedDriver other;
    ScopedModalDriver use(other);
    c.queue(other);
    EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch) << c.what;
    form.Hide();
  }
}

// A deal form that turns its button off, with its reason in a red label, while the quantity is
// too large; the price's change clears the message and leaves the button off.
class frmDeal : public Form {
 public:
  frmDeal() : Form("frmDeal") {
    lblCaption.Caption("Quantity:");
    lblError.ForeColor(vbRed);
    txtNumber.Change = [this] {
      const bool over = txtNumber.Text() == "500";
      lblError.Caption(over ? "The quantity is more than is held." : "");
      cmdBuy.Enabled(!over);
    };
    txtPrice.Change = [this] { lblError.Caption(""); };
    cmdBuy.Click = [this] { Hide(); };
    cmdCancel.Click = [this] { Hide(); };
    chkHidden.Visible(false);
  }
  Label lblCaption{*this, "lblCaption"};
  Label lblError{*this, "lblError"};
  TextBox txtNumber{*this, "txtNumber"};
  TextBox txtPrice{*this, "txtPrice"};
  CheckBox chkHidden{*this, "chkHidden"};
  CommandButton cmdBuy{*this, "cmdBuy"};
  CommandButton cmdCancel{*this, "cmdCancel"};
};

// The first action that does not fit is kept with its script line, whatever the form's caller
// does with the error: a missing control names those a script can answer (no label, nothing
// hidden), a disabled one the reason the form showed, now or before a later input cleared it.
TEST_F(ScriptedControlsTest, TheFirstMismatchIsKeptWithItsLine) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lines;  // text box or button, text ("" presses)
    std::string failure;
  } cases[] = {
      {"a control the form lacks",
       {{"txtNumbr", "5"}},
       "dialog script line 1 (act 1): The form frmDeal has no control txtNumbr; the controls a script can "
       "answer "
       "there: txtNumber, txtPrice, cmdBuy, cmdCancel"},
      {"a hidden control",
       {{"chkHidden", ""}},
       "dialog script line 1 (act 1): The control chkHidden of frmDeal is hidden"},
      {"a button turned off",
       {{"txtNumber", "500"}, {"cmdBuy", ""}},
       "dialog script line 2 (act 2): The control cmdBuy of frmDeal is disabled; the form says \"The "
       "quantity is "
       "more than is held.\""},
      {"a button turned off, its message cleared since",
       {{"txtNumber", "500"}, {"txtPrice", "56"}, {"cmdBuy", ""}, {"cmdCancel", ""}},
       "dialog script line 3 (act 3): The control cmdBuy of frmDeal is disabled; the form said \"The "
       "quantity is "
       "more than is held.\""},
      {"everything fits", {{"txtNumber", "5"}, {"cmdBuy", ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDriver other;
    ScopedModalDriver use(other);
    std::size_t n = 0;
    for (const auto& [control, text] : c.lines) {
      ++n;
      other.FromLine(n, "act " + std::to_string(n));
      if (text.empty())
        other.Press(control);
      else
        other.SetText(control, text);
    }
    frmDeal form;
    const auto number = ErrorOf([&] { form.Show(vbModal); });
    EXPECT_EQ(other.Failure(), c.failure);
    if (!c.failure.empty()) EXPECT_EQ(number, errnum::ScriptMismatch);
  }
}

}  // namespace
}  // namespace platform::ui
