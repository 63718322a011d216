/*
 * Shows forms to a scripted user and checks the order of their events, when they load, unload or
 * are replaced, and which errors come from steps that do not fit. Actions are queued first;
 * Show(vbModal) then takes them in order until a handler hides or unloads the form, and nested
 * forms and message boxes draw on the same queue. Results are read from the forms' own logs and
 * counters and from the driver's history. Reading a property can load an unloaded form again, so
 * checks of IsLoaded have to come before such reads.
 */
#include "platform/ui/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/errors.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/once_per_showing.h"
#include "platform/ui/screen.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using testing::frmProbe;
using FormTest = testing::UiTest;

TEST_F(FormTest, ModalShowRunsTheLifecycleInOrderAndReturnsOnUnload) {
  frmProbe f;
  f.log_focus = true;
  script.Press("cmdClose");
  f.Show(vbModal);
  // The focus leaves txtName before the click handler logs Close. QueryUnload comes ahead of
  // Unload, and its 1 says that code asked for the unload; closing by the frame gives 0.
  EXPECT_EQ(f.log, "Load;Activate;GotFocus(txtName);LostFocus(txtName);Close;QueryUnload(1);Unload;");
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(ActiveForm(), nullptr);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(FormTest, ModalShowReturnsOnHideAndActivatesOnEveryShow) {
  frmProbe f;
  script.Press("cmdOK");
  f.Show(vbModal);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_FALSE(f.IsShown());
  EXPECT_EQ(f.Tag(), "1");

  // Escape presses the form's cancel button, which is why the log gains "Cancel" and the Tag
  // becomes "2".
  script.PressEscape();
  f.Show(vbModal);
  EXPECT_EQ(f.Tag(), "2");
  // The second Show activates without a second Load, because hiding had left the form loaded.
  EXPECT_EQ(f.log, "Load;Activate;OK;Activate;Cancel;");
  EXPECT_EQ(f.loads, 1);
}

TEST_F(FormTest, ClosingByTheFrame) {
  struct Case {
    bool refuse;
    bool hide_on_refuse;
    const char* log;
    bool loaded_after;
    const char* tag_after;
  };
  const Case cases[] = {
      // Let through: the form unloads; its Tag reads as freshly loaded.
      {false, false, "Load;Activate;QueryUnload(0);Unload;", false, ""},
      // Refused and hidden (the close box acts like Cancel): still loaded.
      {true, true, "Load;Activate;QueryUnload(0);", true, "CLOSE"},
      // Refused without hiding: the form stays up for the next action.
      {true, false, "Load;Activate;QueryUnload(0);Cancel;", true, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // Each case has its own driver in place of the fixture's, so Pending() counts the actions of
    // this case alone.
    ScriptedDriver s;
    ScopedModalDriver use(s);
    frmProbe f;
    f.refuse_frame = c.refuse;
    f.hide_on_refuse = c.hide_on_refuse;
    s.CloseByFrame();
    // A refused close that leaves the form up makes it ask again; without a second action the show
    // would raise for want of an answer.
    if (c.refuse && !c.hide_on_refuse) s.Press("cmdCancel");
    f.Show(vbModal);
    EXPECT_EQ(f.log, c.log);
    EXPECT_EQ(f.IsLoaded(), c.loaded_after);
    EXPECT_FALSE(f.IsShown());
    EXPECT_EQ(s.Pending(), 0u);
    f.log.clear();
    // Read last, because in the first case this read loads the form again and would spoil the
    // IsLoaded check above.
    EXPECT_EQ(f.Tag(), c.tag_after);
  }
}

TEST_F(FormTest, UnloadStatementAsksWithTheCodeReason) {
  frmProbe f;
  f.refuse_frame = true;  // refuses the frame only
  Load(f);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(Unload(f));
  EXPECT_EQ(f.log, "Load;QueryUnload(1);Unload;");
  EXPECT_TRUE(Unload(f));  // not loaded: nothing happens
  EXPECT_EQ(f.log, "Load;QueryUnload(1);Unload;");

  // A form that cancels in Form_Unload stays loaded.
  struct frmStubborn : Form {
    frmStubborn() : Form("frmStubborn") {}
    // The second place to refuse, after QueryUnload has let the unload through. A nonzero Cancel
    // keeps the form loaded and makes Unload return false.
    void Form_Unload(int& Cancel) override { Cancel = 1; }
  } stubborn;
  Load(stubborn);
  EXPECT_FALSE(Unload(stubborn));
  EXPECT_TRUE(stubborn.IsLoaded());
}

// The error dialog's pattern: Load sets the answer, a button changes it and hides, closing by the
// frame unloads, and reading the answer afterwards reloads and finds the default again.
class frmAnswer : public Form {
 public:
  frmAnswer() : Form("frmAnswer") {
    cmdRetry.Caption("Retry");
    cmdRetry.Click = [this] {
      Tag("RETRY");
      Hide();
    };
  }
  int loads = 0;
  std::string note = "design";
  CommandButton cmdRetry{*this, "cmdRetry"};

 protected:
  // Runs on every load, so an answer set by a button survives Hide but is replaced by "ABORT" once
  // the form has been unloaded and loaded again.
  void Form_Load() override {
    ++loads;
    Tag("ABORT");
  }
};

TEST_F(FormTest, ReadingAPropertyOfAnUnloadedFormLoadsItAgain) {
  frmAnswer& dlg = DefaultInstance<frmAnswer>();
  script.Press("cmdRetry");
  dlg.Show(vbModal);
  EXPECT_EQ(dlg.Tag(), "RETRY");
  // Once unloaded, the default instance is replaced at the next request, so the code below works
  // with `again` and leaves `dlg` alone.
  Unload(dlg);

  frmAnswer& again = DefaultInstance<frmAnswer>();
  // The answer is set while the form is up, and closing by the frame then unloads it, so "RETRY"
  // must not be what is read afterwards.
  script.Do("type an answer", [](Form& f) { f.Tag("RETRY"); }).CloseByFrame();
  again.Show(vbModal);
  EXPECT_FALSE(again.IsLoaded());
  EXPECT_EQ(again.Tag(), "ABORT");  // reloaded in place: Form_Load ran again
  // One load by Show and one by reading Tag. The count starts from zero in the fresh form; had the
  // first form been reused, it would be 3.
  EXPECT_EQ(again.loads, 2);
  EXPECT_TRUE(again.IsLoaded());
}

TEST_F(FormTest, DefaultInstanceAfterUnloadIsAFreshFormWithDesignValues) {
  frmProbe& first = DefaultInstance<frmProbe>();
  EXPECT_FALSE(first.IsLoaded());
  // Using a control loads the form first.
  EXPECT_EQ(first.txtName.Text(), "design");
  EXPECT_EQ(first.log, "Load;");
  // Changes a control, a form property and a plain member, so the checks on the second form cover
  // all three kinds of state.
  first.txtName.Text("changed");
  first.Caption("Changed");
  first.refuse_frame = true;
  EXPECT_EQ(&DefaultInstance<frmProbe>(), &first);  // loaded: the same form

  Unload(first);
  frmProbe& second = DefaultInstance<frmProbe>();
  EXPECT_EQ(second.Caption(), "Probe");
  EXPECT_EQ(second.txtName.Text(), "design");
  EXPECT_FALSE(second.refuse_frame);
  // A single Load and nothing carried over: the new object starts with an empty log, and the reads
  // above loaded it once.
  EXPECT_EQ(second.log, "Load;");
}

TEST_F(FormTest, ADirectlyConstructedFormLoadsOnlyWhenAskedUntilItsFirstLoad) {
  frmProbe f;
  // Reading a property before the first load leaves this form unloaded. After a load and an
  // unload, the same kind of read loads it again, as the end of this test shows.
  EXPECT_EQ(f.Caption(), "Probe");
  EXPECT_FALSE(f.IsLoaded());
  Load(f);
  f.txtName.Text("x");
  Unload(f);
  EXPECT_EQ(f.txtName.Text(), "design");  // reloads with the design values
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_EQ(f.loads, 2);
}

TEST_F(FormTest, AFormBusyInItsOwnShowIsNotReplacedAsDefaultInstance) {
  frmProbe& f = DefaultInstance<frmProbe>();
  frmProbe* seen = nullptr;
  // An unloaded default instance would normally be replaced by a fresh form. Here f is still in
  // use further up the call stack, in its Show and its Click handler, so the same object has to
  // come back.
  f.cmdClose.Click = [&f, &seen] {
    Unload(f);
    seen = &DefaultInstance<frmProbe>();  // f's handler is still running
    seen->Tag();                          // a use loads it again, in place
  };
  script.Press("cmdClose");
  f.Show(vbModal);
  EXPECT_EQ(seen, &f);
  // Reading Tag in the handler loaded the form again but did not show it, so the modal Show still
  // returned.
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_FALSE(f.IsShown());
}

class frmInner : public Form {
 public:
  frmInner() : Form("frmInner") {
    Caption("Inner");
    cmdOK.Caption("OK");
    cmdOK.Click = [this] { Unload(*this); };
  }
  CommandButton cmdOK{*this, "cmdOK"};
};

class frmOuter : public Form {
 public:
  frmOuter() : Form("frmOuter") {
    Caption("Outer");
    // Opens a modal form and then a message box inside one click. ActiveForm is read between the
    // two, to see that activation is back before the message box appears.
    cmdMore.Click = [this] {
      DefaultInstance<frmInner>().Show(vbModal);
      active_after_inner = ActiveForm();
      answer = MsgBox("Go on?", vbYesNo, "Outer");
    };
    cmdDone.Click = [this] { Hide(); };
  }
  int activations = 0;
  Form* active_after_inner = nullptr;
  int answer = 0;
  CommandButton cmdMore{*this, "cmdMore"};
  CommandButton cmdDone{*this, "cmdDone"};

 protected:
  void Form_Activate() override { ++activations; }
};

TEST_F(FormTest, ANestedModalFormReactivatesTheOuterOneWhenItCloses) {
  frmOuter& outer = DefaultInstance<frmOuter>();
  // The queue follows the nesting: cmdMore goes to the outer form, cmdOK to the inner one, vbNo to
  // the message box and cmdDone to the outer form again.
  script.Press("cmdMore").Press("cmdOK").Answer(vbNo).Press("cmdDone");
  outer.Show(vbModal);
  // One activation from the show and one when the inner form closes; the message box adds none.
  EXPECT_EQ(outer.activations, 2);
  EXPECT_EQ(outer.active_after_inner, &outer);
  EXPECT_EQ(outer.answer, vbNo);
  // The outer form takes two actions but is recorded once, followed by the inner form and the
  // message box.
  ASSERT_EQ(script.History().size(), 3u);
  EXPECT_EQ(script.History()[0].caption, "Outer");
  EXPECT_EQ(script.History()[1].form, "frmInner");
  EXPECT_EQ(script.History()[2].prompt, "Go on?");
  EXPECT_EQ(ActiveForm(), nullptr);
}

TEST_F(FormTest, ModelessShowActivatesOnceAndAModalOverItGivesActivationBack) {
  frmOuter& outer = DefaultInstance<frmOuter>();
  // A show without an argument is modeless: it returns at once and takes nothing from the script.
  outer.Show();
  outer.Show();  // already active: no second activation
  EXPECT_EQ(outer.activations, 1);
  EXPECT_EQ(script.ShownModeless(), std::vector<std::string>{"frmOuter"});
  script.Press("cmdOK");
  DefaultInstance<frmInner>().Show(vbModal);
  EXPECT_EQ(outer.activations, 2);
  EXPECT_EQ(ActiveForm(), &outer);
  outer.Visible(false);
  EXPECT_FALSE(outer.IsShown());
}

TEST_F(FormTest, AFormThatFinishesInItsActivationNeedsNoAnswer) {
  // The progress window's pattern: the work runs on activation and the window unloads itself.
  struct frmProgress : Form {
    frmProgress() : Form("frmProgress") {}
    // Unloads before the modal loop asks for its first action, which is why an empty script raises
    // nothing here.
    void Form_Activate() override { Unload(*this); }
  } progress;
  progress.Show(vbModal);  // the empty script is never asked
  EXPECT_FALSE(progress.IsLoaded());
  EXPECT_TRUE(script.History().empty());
}

TEST_F(FormTest, WorkStartedOnActivationRunsOncePerShowingThoughADialogOverItCloses) {
  // A progress window whose work shows a modal dialog: closing the dialog activates the window
  // again, which must not start the work inside itself.
  struct frmWork : Form {
    frmWork() : Form("frmWork") {}
    int activations = 0;
    int runs = 0;
    RunOncePerShowing run;
    void Form_Activate() override {
      ++activations;
      // Closing the inner form activates this one again while the first call is still waiting in
      // Show below. First() is true once per showing, so the nested call returns here and the work
      // does not start inside itself.
      if (!run.First(*this)) return;
      ++runs;
      DefaultInstance<frmInner>().Show(vbModal);  // an error report, say
      Unload(*this);
    }
  } work;
  // One press for the inner form of each of the two showings.
  script.Press("cmdOK").Press("cmdOK");
  work.Show(vbModal);
  EXPECT_EQ(work.activations, 2);
  EXPECT_EQ(work.runs, 1);
  // Just the inner form is recorded: the work form unloads itself before it ever asks for an
  // action.
  EXPECT_EQ(script.History().size(), 1u);
  // The next showing runs again.
  work.Show(vbModal);
  EXPECT_EQ(work.runs, 2);
  EXPECT_EQ(work.Showing(), 2u);
  EXPECT_FALSE(work.IsLoaded());
}

TEST_F(FormTest, ShowErrors) {
  struct frmQuitter : Form {
    frmQuitter() : Form("frmQuitter") {}
    // The form is gone before Show can display it, so Show raises an error instead of returning as
    // if it had been answered.
    void Form_Load() override { Unload(*this); }
  } quitter;
  EXPECT_EQ(ErrorOf([&] { quitter.Show(vbModal); }), errnum::ObjectWasUnloaded);

  frmProbe f;
  EXPECT_EQ(ErrorOf([&] { f.Show(2); }), errnum::InvalidProcedureCall);
  f.Show();
  // The form is already up modeless, and a form on display cannot be shown again as modal.
  EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::FormAlreadyDisplayed);
  EXPECT_EQ(ErrorOf([&] { f.Width(-1); }), errnum::InvalidPropertyValue);
  f.Left(120);
  f.Height(2400);
  EXPECT_EQ(f.Left(), 120.0f);
  EXPECT_EQ(f.Height(), 2400.0f);
}

TEST_F(FormTest, AnUnansweredModalFormRaisesInsteadOfWaiting) {
  frmOuter outer;
  const std::int32_t number = ErrorOf([&] { outer.Show(vbModal); });
  EXPECT_EQ(number, errnum::UnansweredDialog);
  try {
    frmProbe f;
    f.Show(vbModal);
    FAIL();
  } catch (const automation::Error& e) {
    // The message names the form, so a failing test tells which dialog had no answer.
    EXPECT_NE(e.Description().find("frmProbe"), std::string::npos) << e.Description();
  }
  // The failed show left no modal state behind: a later show works normally.
  frmProbe g;
  script.Press("cmdOK");
  g.Show(vbModal);
  EXPECT_EQ(g.Tag(), "1");
}

TEST_F(FormTest, ScriptActionsThatDoNotFitRaise) {
  struct Case {
    const char* what;
    std::function<void(ScriptedDriver&)> queue;
    // Left empty where the case needs no change to the form; the loop tests it before calling,
    // since calling an empty std::function throws.
    std::function<void(frmProbe&)> prepare;
  };
  const Case cases[] = {
      {"answer while a form is shown", [](ScriptedDriver& s) { s.Answer(vbOK); }, {}},
      {"missing control", [](ScriptedDriver& s) { s.Press("cmdNone"); }, {}},
      {"disabled button", [](ScriptedDriver& s) { s.Press("cmdOK"); },
       [](frmProbe& f) { f.cmdOK.Enabled(false); }},
      {"hidden button", [](ScriptedDriver& s) { s.PressCaption("OK"); },
       [](frmProbe& f) { f.cmdOK.Visible(false); }},
      {"disabled form", [](ScriptedDriver& s) { s.Press("cmdOK"); }, [](frmProbe& f) { f.Enabled(false); }},
      {"locked text box", [](ScriptedDriver& s) { s.SetText("txtName", "x"); },
       [](frmProbe& f) { f.txtName.Locked(true); }},
      {"typing into a button", [](ScriptedDriver& s) { s.SetText("cmdOK", "x"); }, {}},
      {"no cancel button", [](ScriptedDriver& s) { s.PressEscape(); },
       [](frmProbe& f) { f.cmdCancel.Cancel(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDriver s;
    ScopedModalDriver use(s);
    frmProbe f;
    // Loaded before prepare runs, so that showing the form does not run its load step over the
    // states set there.
    Load(f);
    if (c.prepare) c.prepare(f);
    c.queue(s);
    EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::ScriptMismatch);
  }
}

TEST_F(FormTest, TheScriptRecordsWhatEachFormShowed) {
  frmProbe f;
  Load(f);
  f.chkAuto.Visible(false);
  f.lblInfo.Caption("Name of the portfolio");
  // Matches the button by its caption without the "&" that marks the access key; the caption
  // itself is "&OK", as the record below shows.
  script.PressCaption("OK");
  f.Show(vbModal);
  ASSERT_EQ(script.History().size(), 1u);
  const Shown& shown = script.History()[0];
  EXPECT_EQ(shown.kind, Shown::Kind::Form);
  EXPECT_EQ(shown.caption, "Probe");
  EXPECT_EQ(shown.Text("lblInfo"), "Name of the portfolio");
  EXPECT_EQ(shown.Text("txtName"), "design");
  EXPECT_EQ(shown.Text("cmdOK"), "&OK");
  EXPECT_EQ(shown.Text("chkAuto"), "");  // hidden
  // Searching backwards from position 0 can match at the very start only, so this checks how the
  // description begins and leaves the rest open.
  EXPECT_EQ(Describe(shown).rfind("form frmProbe \"Probe\" lblInfo=\"Name of the portfolio\"", 0), 0u);
}

TEST_F(FormTest, BringToFrontAndBeepAreRecorded) {
  frmProbe f;
  // Loads the form, although nothing has shown it yet.
  f.BringToFront();
  EXPECT_TRUE(f.IsLoaded());
  Beep();
  Beep();
  EXPECT_EQ(script.BroughtToFront(), std::vector<std::string>{"frmProbe"});
  EXPECT_EQ(script.Beeps(), 2);
}

TEST_F(FormTest, ScopedDriversNest) {
  ModalDriver* outer = &CurrentModalDriver();
  EXPECT_EQ(outer, &script);
  {
    ScriptedDriver inner;
    // Becomes the current driver until the block ends, then gives the place back to the one before
    // it, so scopes have to close in reverse order.
    ScopedModalDriver use_inner(inner);
    EXPECT_EQ(&CurrentModalDriver(), &inner);
  }
  EXPECT_EQ(&CurrentModalDriver(), outer);
}

}  // namespace
}  // namespace platform::ui

TEST(ScreenTest, SizeAndPointerKeepWhatIsSetAndRefuseWhatNoScreenHas) {
  // An object of its own, so changing its size and pointer leaves the shared TheScreen() as it was
  // for other tests.
  platform::ui::Screen screen;
  EXPECT_EQ(screen.Width(), 15360.0f);
  EXPECT_EQ(screen.Height(), 11520.0f);
  screen.SetSize(9000, 6000);
  EXPECT_EQ(screen.Width(), 9000.0f);
  screen.MousePointer(platform::ui::vbHourglass);
  EXPECT_EQ(screen.MousePointer(), 11);
  for (int bad : {-1, 16, 98}) EXPECT_THROW(screen.MousePointer(bad), platform::automation::Error);
  EXPECT_THROW(screen.SetSize(0, 100), platform::automation::Error);
  // The refused values changed nothing: the pointer is still the hourglass, 11.
  EXPECT_EQ(screen.MousePointer(), 11);
  EXPECT_EQ(&platform::ui::TheScreen(), &platform::ui::TheScreen());
}
