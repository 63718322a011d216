#include "platform/ui/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/errors.h"
#include "platform/ui/modal_driver.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using testing::frmProbe;
using MsgBoxTest = testing::UiTest;

struct StyleCase {
  int style;
  std::vector<int> results;
};
// The button results each style offers; an answer outside its list has to be refused.
const StyleCase kStyles[] = {
    {vbOKOnly, {vbOK}},
    {vbOKCancel, {vbOK, vbCancel}},
    {vbAbortRetryIgnore, {vbAbort, vbRetry, vbIgnore}},
    {vbYesNoCancel, {vbYes, vbNo, vbCancel}},
    {vbYesNo, {vbYes, vbNo}},
    {vbRetryCancel, {vbRetry, vbCancel}},
};

TEST_F(MsgBoxTest, EveryStyleReturnsTheScriptedAnswerAndRefusesOthers) {
  for (const StyleCase& c : kStyles) {
    // The result constants run without gaps from vbOK (1) to vbNo (7), so the loops try 6 styles
    // with 7 answers each, 42 pairs.
    for (int result = vbOK; result <= vbNo; ++result) {
      SCOPED_TRACE("style " + std::to_string(c.style) + " answer " + ResultName(result));
      // A new driver for each pair keeps steps and history of one pair out of the next.
      ScriptedDriver s;
      ScopedModalDriver use(s);
      s.Answer(result);
      const bool offered = std::find(c.results.begin(), c.results.end(), result) != c.results.end();
      if (offered) {
        EXPECT_EQ(MsgBox("Question", c.style | vbQuestion, "Title"), result);
      } else {
        EXPECT_EQ(ErrorOf([&] { MsgBox("Question", c.style, "Title"); }), errnum::ScriptMismatch);
      }
    }
  }
}

TEST_F(MsgBoxTest, TheScriptRecordsPromptTitleAndButtons) {
  script.Answer(vbRetry);
  EXPECT_EQ(MsgBox("Error: 5\r\nin x", vbAbortRetryIgnore, "CVDL"), vbRetry);
  ASSERT_EQ(script.History().size(), 1u);
  const Shown& shown = script.History()[0];
  EXPECT_EQ(shown.kind, Shown::Kind::MessageBox);
  EXPECT_EQ(shown.prompt, "Error: 5\r\nin x");
  EXPECT_EQ(shown.caption, "CVDL");
  EXPECT_EQ(shown.buttons, vbAbortRetryIgnore);
  EXPECT_EQ(Describe(shown), "message box \"CVDL\": Error: 5\r\nin x [Abort/Retry/Ignore]");
}

TEST_F(MsgBoxTest, AMessageBoxWithoutAScriptedAnswerRaises) {
  EXPECT_EQ(ErrorOf([] { MsgBox("Anyone?"); }), errnum::UnansweredDialog);
  // A queued step of the wrong kind is a mismatch, unlike the empty script above, where the dialog
  // simply goes unanswered.
  script.Press("cmdOK");
  EXPECT_EQ(ErrorOf([] { MsgBox("Anyone?"); }), errnum::ScriptMismatch);
}

TEST_F(MsgBoxTest, BadButtonsArgumentsRaise) {
  // 6, 7 and 15 lie above the last button set, vbRetryCancel (5), and 80 lies above the highest
  // icon value, vbInformation (64). The empty history shows that the check comes before the driver
  // is asked.
  for (int buttons : {6, 7, 15, vbOKOnly | 80, vbOKOnly | 0x400}) {
    SCOPED_TRACE(buttons);
    EXPECT_EQ(ErrorOf([&] { MsgBox("x", buttons); }), errnum::InvalidProcedureCall);
  }
  EXPECT_TRUE(script.History().empty());
}

TEST(HeadlessDriverTest, AnswersEachMessageBoxWithItsDefaultButtonAndLogsIt) {
  struct Case {
    int buttons;
    int expected;
  };
  // The default-button flag picks by position: the second button of Yes/No/Cancel is No. Icon
  // flags do not affect the answer.
  const Case cases[] = {
      {vbOKOnly, vbOK},
      {vbOKCancel | vbDefaultButton2, vbCancel},
      {vbAbortRetryIgnore, vbAbort},
      {vbAbortRetryIgnore | vbDefaultButton3 | vbCritical, vbIgnore},
      {vbYesNoCancel | vbDefaultButton2 | vbExclamation, vbNo},
      {vbYesNo | vbDefaultButton2, vbNo},
      {vbYesNo | vbDefaultButton3, vbYes},  // no third button: the first is the default
      {vbRetryCancel | vbInformation, vbRetry},
  };
  std::vector<std::string> log;
  HeadlessDriver headless([&log](std::string_view line) { log.emplace_back(line); });
  ScopedModalDriver use(headless);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    EXPECT_EQ(MsgBox("Overwrite the file?", c.buttons, "Massivo"), c.expected);
    ASSERT_FALSE(log.empty());
    // rfind with start 0 returns 0 just when the line begins with this text.
    EXPECT_EQ(log.back().rfind("message box \"Massivo\": Overwrite the file? [", 0), 0u) << log.back();
    EXPECT_NE(log.back().find("-> " + ResultName(c.expected)), std::string::npos) << log.back();
  }
}

TEST(HeadlessDriverTest, ClosesFormsByTheFrameAndRaisesWhenOneRefuses) {
  std::vector<std::string> log;
  HeadlessDriver headless([&log](std::string_view line) { log.emplace_back(line); });
  ScopedModalDriver use(headless);
  {
    frmProbe f;
    f.Show(vbModal);
    EXPECT_EQ(f.log, "Load;Activate;QueryUnload(0);Unload;");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("form frmProbe \"Probe\" lblInfo=\"Enter a name\"", 0), 0u) << log[0];
  }
  {
    // The close box hides this one: that answers it too.
    frmProbe f;
    // Refusing to unload is accepted here because the handler hides the form, which also ends the
    // modal loop.
    f.refuse_frame = true;
    f.hide_on_refuse = true;
    f.Show(vbModal);
    EXPECT_EQ(f.Tag(), "CLOSE");
  }
  {
    frmProbe f;
    // Refused and still visible, the form would keep the modal loop running for ever, so the
    // driver raises instead.
    f.refuse_frame = true;
    EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::UnansweredDialog);
    EXPECT_NE(log.back().find("refused to close"), std::string::npos);
  }
  Beep();
  EXPECT_EQ(log.back(), "beep");
}

}  // namespace
}  // namespace platform::ui
