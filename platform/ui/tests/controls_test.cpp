/*
 * Tests how the controls behave towards code and towards a user, whose part the scripted driver
 * plays. Steps are queued on `script` first; the modal Show then plays them until a handler hides
 * the form. Handlers write to a log or a list, so the tests can check which events came and in
 * what order. The tests cover text and check boxes, focus, default and cancel buttons, frames, the
 * return to design values on unload, control arrays and lines.
 */
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/control_array.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using testing::frmProbe;
using ControlsTest = testing::UiTest;

TEST_F(ControlsTest, TextBoxChangeFiresForCodeAndUserEditsThatChangeTheText) {
  frmProbe f;
  Load(f);
  f.txtName.Text("abc");
  f.txtName.Text("abc");  // same text: no Change
  EXPECT_EQ(f.log, "Load;Change(abc);");

  f.log.clear();
  // Switched on after loading, so the focus events of the show below are logged as well.
  f.log_focus = true;
  script.SetText("txtName", "typed").Press("cmdOK");
  f.Show(vbModal);
  // The whole typed text gives one Change. Pressing the button takes the focus, so the text box
  // loses it before the button's own handler runs.
  EXPECT_EQ(f.log, "Activate;GotFocus(txtName);Change(typed);LostFocus(txtName);OK;");
  EXPECT_EQ(f.txtName.Text(), "typed");
  // Typing leaves the caret at the end, here after 5 letters, while text set by code puts it at
  // the start.
  EXPECT_EQ(f.txtName.SelStart(), 5);  // the caret after the typed text
}

TEST_F(ControlsTest, TextBoxSelection) {
  frmProbe f;
  Load(f);
  f.txtName.Text("Hello world");
  EXPECT_EQ(f.txtName.SelStart(), 0);
  f.txtName.SelStart(6);
  f.txtName.SelLength(50);  // clamped to the text
  // From position 6, 11 - 6 = 5 characters are left, so a length of 50 becomes 5.
  EXPECT_EQ(f.txtName.SelLength(), 5);
  EXPECT_EQ(f.txtName.SelText(), "world");
  f.log.clear();
  f.txtName.SelText("there");
  EXPECT_EQ(f.txtName.Text(), "Hello there");
  // The caret lands after the inserted text: 6 + 5 = 11. The replacement counts as one change.
  EXPECT_EQ(f.txtName.SelStart(), 11);
  EXPECT_EQ(f.log, "Change(Hello there);");
  // A start past the end moves back to the end at 11, while a negative one raises an error.
  f.txtName.SelStart(99);
  EXPECT_EQ(f.txtName.SelStart(), 11);
  EXPECT_EQ(ErrorOf([&] { f.txtName.SelStart(-1); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { f.txtName.SelLength(-1); }), errnum::InvalidPropertyValue);
  // Setting the text puts the caret at the start.
  f.txtName.Text("x");
  EXPECT_EQ(f.txtName.SelStart(), 0);
  EXPECT_EQ(f.txtName.SelLength(), 0);
}

TEST_F(ControlsTest, CheckBoxClickFiresWhenTheValueChanges) {
  frmProbe f;
  Load(f);
  f.chkAuto.Value(vbChecked);
  f.chkAuto.Value(vbChecked);
  f.chkAuto.Value(vbGrayed);
  // Three assignments give two events, because the second repeats the value.
  EXPECT_EQ(f.log, "Load;Click(1);Click(2);");
  EXPECT_EQ(ErrorOf([&] { f.chkAuto.Value(3); }), errnum::InvalidPropertyValue);
  // The refused 3 left the value at grayed, which is where the script below starts.
  EXPECT_EQ(f.chkAuto.Value(), vbGrayed);

  f.log.clear();
  // A click on a grayed box checks it, a second one unchecks it; ticking a checked box does nothing.
  script.Press("chkAuto")
      .Press("chkAuto")
      .Tick("chkAuto")
      .Tick("chkAuto")
      .Tick("chkAuto", false)
      .Press("cmdOK");
  f.Show(vbModal);
  // From grayed, the two presses give 1 and 0, the first Tick gives 1, the second is silent, and
  // Tick with false gives 0.
  EXPECT_EQ(f.log, "Activate;Click(1);Click(0);Click(1);Click(0);OK;");
}

TEST_F(ControlsTest, FocusMovesWithLostFocusBeforeGotFocus) {
  struct frmFocus : Form {
    frmFocus() : Form("frmFocus") {
      for (TextBox* t : {&txtA, &txtB}) {
        // `t` is copied into the handler, since the loop variable is gone by the time the event
        // fires.
        t->GotFocus = [this, t] { log += "Got(" + t->Name() + ");"; };
        t->LostFocus = [this, t] {
          log += "Lost(" + t->Name() + ");";
          // Moves the focus from within a LostFocus handler, while another control is about to get
          // it.
          if (t == &txtA && txtA.Text().empty()) txtA.SetFocus();  // a required field keeps the focus
        };
      }
    }
    std::string log;
    Label lblA{*this, "lblA"};
    TextBox txtA{*this, "txtA"};
    TextBox txtB{*this, "txtB"};
    CommandButton cmdOK{*this, "cmdOK"};
  } f;
  // Tab order decides the first focus; a control without a tab stop is passed over.
  f.txtA.TabIndex(5);
  // Takes the box out of the tab order alone; SetFocus from code still reaches it below.
  f.txtA.TabStop(false);
  EXPECT_EQ(ErrorOf([&] { f.txtB.SetFocus(); }), errnum::InvalidProcedureCall);  // not shown
  f.Show();
  // The label cannot take the focus and `txtA` has no tab stop, so `txtB` is the first that can.
  EXPECT_EQ(f.log, "Got(txtB);");
  EXPECT_EQ(f.ActiveControl(), &f.txtB);

  f.log.clear();
  f.txtA.SetFocus();
  f.txtB.SetFocus();  // txtA is empty: its LostFocus takes the focus back
  // The second call makes `txtA` lose the focus, and its handler takes it straight back. `txtB`
  // gets no GotFocus, as the move to it is given up.
  EXPECT_EQ(f.log, "Lost(txtB);Got(txtA);Lost(txtA);Got(txtA);");
  EXPECT_EQ(f.ActiveControl(), &f.txtA);

  EXPECT_EQ(ErrorOf([&] { f.lblA.SetFocus(); }), errnum::InvalidProcedureCall);
  // A disabled box refuses the focus with the same error as a label.
  f.txtB.Enabled(false);
  EXPECT_EQ(ErrorOf([&] { f.txtB.SetFocus(); }), errnum::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { f.txtB.TabIndex(-1); }), errnum::InvalidPropertyValue);
}

TEST_F(ControlsTest, DefaultAndCancelButtonsAnswerEnterAndEscape) {
  frmProbe f;
  Load(f);
  EXPECT_TRUE(f.cmdOK.Default());
  f.cmdClose.Default(true);  // one default button per form
  EXPECT_FALSE(f.cmdOK.Default());
  // Makes OK the default again, which the first PressEnter below relies on.
  f.cmdOK.Default(true);

  // Enter on a text box presses the default button; Enter on a focused button presses that one.
  script.SetText("txtName", "n").PressEnter();
  f.Show(vbModal);
  // The tag tells which button ran: "1" for OK and "2" for Cancel.
  EXPECT_EQ(f.Tag(), "1");
  f.cmdCancel.Cancel(true);
  // The focus must move as a step of the script, because SetFocus raises an error while the form
  // is not shown. Enter then presses Cancel although OK is the default button.
  script.Do("focus Cancel", [&](Form&) { f.cmdCancel.SetFocus(); }).PressEnter();
  f.Show(vbModal);
  EXPECT_EQ(f.Tag(), "2");
  script.PressEscape();
  // The tag still holds "2" from the show before; without clearing it, the last check would pass
  // even if Escape did nothing.
  f.Tag("");
  f.Show(vbModal);
  EXPECT_EQ(f.Tag(), "2");
}

TEST_F(ControlsTest, AFrameHidesAndDisablesWhatItHolds) {
  struct frmGroup : Form {
    frmGroup() : Form("frmGroup") {
      cmdInside.Container(&fraOptions);
      cmdInside.Click = [this] { Hide(); };
    }
    Frame fraOptions{*this, "fraOptions"};
    CommandButton cmdInside{*this, "cmdInside"};
  } f;
  Load(f);
  // The button itself stays enabled; the frame around it is what puts it out of reach.
  f.fraOptions.Enabled(false);
  script.Press("cmdInside");
  EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::ScriptMismatch);
  // Drops the frame's disabled state, which was set after loading, so the same press works in the
  // next show.
  Unload(f);
  script.Press("cmdInside");
  f.Show(vbModal);  // design values again: the frame is enabled
  EXPECT_FALSE(f.IsShown());
  // A control cannot hold itself, as the chain of containers would have no end.
  EXPECT_EQ(ErrorOf([&] { f.fraOptions.Container(&f.fraOptions); }), errnum::InvalidProcedureCall);
}

TEST_F(ControlsTest, UnloadRestoresEveryDesignValue) {
  frmProbe f;
  Load(f);
  // Changes values of several kinds, on several controls and on the form, so that one that is not
  // put back shows up below.
  f.txtName.Text("t");
  f.txtName.ForeColor(vbRed);
  f.txtName.ToolTipText("tip");
  f.chkAuto.Value(vbChecked);
  f.lblInfo.Caption("other");
  f.lblInfo.Visible(false);
  f.cmdOK.Width(999);
  f.Tag("x");
  Unload(f);
  // Loaded again before the checks, so they see what a fresh load gives.
  Load(f);
  EXPECT_EQ(f.txtName.Text(), "design");
  EXPECT_EQ(f.txtName.ForeColor(), vbWindowText);
  EXPECT_EQ(f.txtName.BackColor(), vbWindowBackground);
  EXPECT_EQ(f.txtName.ToolTipText(), "");
  EXPECT_EQ(f.chkAuto.Value(), vbUnchecked);
  EXPECT_EQ(f.lblInfo.Caption(), "Enter a name");
  EXPECT_TRUE(f.lblInfo.Visible());
  EXPECT_EQ(f.cmdOK.Width(), 0.0f);
  EXPECT_EQ(f.Tag(), "");
  EXPECT_TRUE(f.cmdOK.Default());
}

class frmColors : public Form {
 public:
  frmColors() : Form("frmColors") {
    // Elements made with Add belong to the design: they survive an unload of the form and cannot
    // be unloaded singly.
    cmdColor.Add(0).Caption("Red");
    cmdColor.Add(1).Caption("Blue");
    cmdColor(1).ToolTipText("the second");
    // One handler serves the whole array and is told the index of the element that fired.
    cmdColor.Handle(&CommandButton::Click, [this](int index) { clicks.push_back(index); });
    chkShow.Add(0);
    chkShow.Handle(&CheckBox::Click, [this](int index) { ticks.push_back(index); });
    cmdDone.Click = [this] { Hide(); };
  }
  std::vector<int> clicks;
  std::vector<int> ticks;
  ControlArray<CommandButton> cmdColor{*this, "cmdColor"};
  ControlArray<CheckBox> chkShow{*this, "chkShow"};
  CommandButton cmdDone{*this, "cmdDone"};
};

TEST_F(ControlsTest, ControlArrayEventsReceiveTheIndex) {
  frmColors f;
  script.Press("cmdColor(1)").Press("cmdColor(0)").Tick("chkShow(0)").Press("cmdDone");
  f.Show(vbModal);
  // The indexes stand in the order of the presses, not in the order of the array.
  EXPECT_EQ(f.clicks, (std::vector<int>{1, 0}));
  EXPECT_EQ(f.ticks, std::vector<int>{0});
  EXPECT_EQ(f.cmdColor.Count(), 2);
  EXPECT_EQ(f.cmdColor.LBound(), 0);
  EXPECT_EQ(f.cmdColor.UBound(), 1);
  // The history keeps what the form showed; for a button, the text is its caption.
  EXPECT_EQ(script.History()[0].Text("cmdColor(1)"), "Blue");
}

TEST_F(ControlsTest, ControlArrayLoadAndUnloadAtRunTime) {
  frmColors f;
  Load(f);
  CommandButton& added = f.cmdColor.Load(5);
  EXPECT_EQ(added.Caption(), "Red");  // copied from the lowest element
  EXPECT_FALSE(added.Visible());      // new elements start hidden
  EXPECT_EQ(added.Index(), 5);
  // The upper bound is the highest index in use, not a count: the elements are now 0, 1 and 5,
  // with a gap between.
  EXPECT_EQ(f.cmdColor.UBound(), 5);
  EXPECT_EQ(ErrorOf([&] { f.cmdColor.Load(1); }), errnum::ObjectAlreadyLoaded);
  EXPECT_EQ(ErrorOf([&] { f.cmdColor(3); }), errnum::ControlArrayElementMissing);
  EXPECT_EQ(ErrorOf([&] { f.cmdColor.Unload(0); }), errnum::CantUnloadDesignControl);
  EXPECT_EQ(ErrorOf([&] { f.cmdColor.Unload(3); }), errnum::ControlArrayElementMissing);

  // The loaded element has the array's handler.
  added.Visible(true);
  // The copy took over the caption "Red" from element 0, so it needs one of its own before
  // PressCaption can tell the two apart.
  added.Caption("Green");
  script.PressCaption("Green").Press("cmdDone");
  f.Show(vbModal);
  EXPECT_EQ(f.clicks, std::vector<int>{5});

  f.cmdColor.Load(6);
  // An element loaded at run time may be unloaded, unlike design element 0 above.
  f.cmdColor.Unload(6);
  EXPECT_FALSE(f.cmdColor.Exists(6));
  // Unloading the form drops the run-time elements.
  Unload(f);
  // `added` referred to this element, so it must not be used from here on.
  EXPECT_FALSE(f.cmdColor.Exists(5));
  EXPECT_EQ(f.cmdColor.Count(), 2);
  // Looking up a missing element gives null, where the array's own call operator raises an error.
  // Letter case does not matter in the name.
  EXPECT_EQ(f.FindControl("cmdcolor", 5), nullptr);
  EXPECT_NE(f.FindControl("CMDCOLOR", 1), nullptr);
}

TEST_F(ControlsTest, LineAndColors) {
  struct frmLines : Form {
    frmLines() : Form("frmLines") {
      linTop.X2(4000);
      linTop.BorderColor(vbBlue);
    }
    Line linTop{*this, "linTop"};
  } f;
  Load(f);
  EXPECT_EQ(f.linTop.X2(), 4000.0f);
  EXPECT_EQ(f.linTop.BorderColor(), vbBlue);
  EXPECT_FALSE(f.linTop.CanFocus());
  // The border colour is kept apart from the foreground colour, which still has its default.
  EXPECT_EQ(f.linTop.ForeColor(), vbButtonText);
}

}  // namespace
}  // namespace platform::ui
