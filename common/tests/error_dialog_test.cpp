/*
 * Drives the error dialog with a scripted driver in place of a user: presses and callbacks are
 * queued in script_, an error is stored in Err(), and HandleError shows the modal dialog, which
 * works through the queue. The queue must be filled before the call, because HandleError returns
 * only once a queued step has closed the dialog. What was shown is then read from the script's
 * history, and mail started by Send from launcher_. Two tests use frmErrorMessage without a
 * handler, for the mail URL and for the state set by loading.
 */
#include <string>

#include "common/error_handler.h"
#include "common/frm_error_message.h"
#include "common_test_support.h"
#include "platform/automation/object.h"
#include "platform/ui/controls.h"

namespace common {
namespace {

using platform::automation::Err;
using platform::automation::Error;

class ErrorDialogTest : public testing::CommonTest {
 protected:
  CErrorHandler handler_{profiles::Download()};
  void SetUp() override {
    CommonTest::SetUp();
    // With the dialog as the only action, no message box can come up first and meet the presses
    // meant for the dialog.
    handler_.ErrorHandlerActions(ehaErrorDialog);
    Err().Set(Error(5), 0);
  }
  // Whether Send was enabled when the dialog came up.
  bool SendEnabledWith(const std::string& mail) {
    bool enabled = false;
    // The callback runs while the dialog is open and does not close it, so the Abort press must
    // follow to let HandleError return.
    script_
        .Do("look at Send",
            [&](platform::ui::Form& form) {
              enabled = static_cast<frmErrorMessage&>(form).btnSend.Enabled();
            })
        .Press("btnAbort");
    handler_.SupportMail(mail);
    handler_.HandleError("");
    return enabled;
  }
};

TEST_F(ErrorDialogTest, SendOnlyWithASupportAddress) {
  EXPECT_FALSE(SendEnabledWith(""));
  EXPECT_TRUE(SendEnabledWith("support@example.test"));
  // Pressing a disabled Send is refused by the driver, so no mail can start.
  script_.Press("btnSend");
  handler_.SupportMail("");
  // The refused press surfaces as the handler's own failure number, not as the stored error 5.
  EXPECT_EQ(testing::ErrorOf([&] { handler_.HandleError(""); }), errnum::ErrorHandlerFailure);
  EXPECT_TRUE(launcher_->requests.empty());
}

TEST_F(ErrorDialogTest, ShownTextsAndVersionLine) {
  auto profile = profiles::Portfolio();
  profile.ApplicationTitle = "Hdvo";
  profile.VersionMajor = 5;
  profile.VersionMinor = 2;
  profile.VersionRevision = 17;
  CErrorHandler h(profile);
  h.ErrorHandlerActions(ehaErrorDialog);
  std::string text;
  script_
      .Do("read",
          [&](platform::ui::Form& form) { text = static_cast<frmErrorMessage&>(form).ErrorMessage(); })
      .Press("btnRetry");
  EXPECT_EQ(h.HandleError(""), kRetry);
  const auto& shown = script_.History().at(0);
  EXPECT_EQ(shown.caption, "Error");
  EXPECT_EQ(shown.Text("elaTitleCaption"), "An error occurred in Hdvo");
  EXPECT_EQ(shown.Text("btnSend"), "Send to Support");
  EXPECT_EQ(text,
            "12/14/2007 - 3:05:09 PM\r\n\tError: 5, (Invalid procedure call or argument)\r\n"
            "\tin Unknown at line 0\r\n\r\nThe call stack is:\r\n\r\nVersion: 5.2.17");
  EXPECT_GE(script_.Beeps(), 1);
  // The portfolio library's handler does not bring the dialog to the front itself; only the
  // dialog's own load does, once.
  EXPECT_EQ(script_.BroughtToFront().size(), 1u);
}

TEST_F(ErrorDialogTest, MailUrlByteForByte) {
  const std::string text =
      "12/14/2007 - 3:05:09 PM\r\n\tError: 5, (50% done)\r\n"
      "\tin cvdl.A.B at line 0\r\nhttp://x/y?a=1&b=2 #3\rlone\n";
  // A CR LF pair becomes a single %0A, while a lone CR or LF passes unchanged. Spaces become %20
  // in the subject but stay in the body. The percent sign is escaped without touching the other
  // escapes: "50%" gives "50%25", yet a tab gives "%09" and not "%2509".
  EXPECT_EQ(frmErrorMessage::MailUrl("support@example.test", "An error occurred in cvdl", text),
            "mailto:support@example.test?subject=An%20error%20occurred%20in%20cvdl&body="
            "%0A%0A--------------------%0A"
            "12%2F14%2F2007 - 3%3A05%3A09 PM%0A%09Error%3A 5, (50%25 done)%0A"
            "%09in cvdl.A.B at line 0%0Ahttp%3A%2F%2Fx%2Fy%3Fa%3D1%26b%3D2 #3\rlone\n"
            "%0A--------------------");
}

TEST_F(ErrorDialogTest, SendOpensTheMailAsOneArgumentAndStaysOpen) {
  // Send leaves the dialog open, so a second press is needed to end it, and that press decides the
  // answer.
  script_.Press("btnSend").Press("btnRetry");
  handler_.SupportMail("support@example.test");
  EXPECT_EQ(handler_.HandleError(""), kRetry);
  ASSERT_EQ(launcher_->requests.size(), 1u);
  const auto& argv = launcher_->requests[0].argv;
  // The body contains spaces, so a count of two shows that the URL was not split at them.
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[0], "xdg-open");
  EXPECT_EQ(argv[1].rfind("mailto:support@example.test?subject=An%20error%20occurred%20in%20cvdl"
                          "&body=%0A%0A--------------------%0A12%2F14%2F2007 - 3%3A05%3A09 PM%0A",
                          0),
            0u);
  EXPECT_NE(argv[1].find("%0AVersion%3A 1.0.0%0A--------------------"), std::string::npos);
}

TEST_F(ErrorDialogTest, FailingOpenerIsDropped) {
  launcher_->error = ENOMEM;  // "Out of memory" from the shell
  script_.Press("btnSend").Press("btnIgnore");
  handler_.SupportMail("support@example.test");
  // The launch error does not reach the caller, and the dialog stays open to take the Ignore
  // press.
  EXPECT_EQ(handler_.HandleError(""), kIgnore);
}

TEST_F(ErrorDialogTest, LoadSetsTheDefaultAnswer) {
  auto dialog = platform::automation::MakeRef<frmErrorMessage>("cvdl", "CVDL33", 1, 0, 0);
  EXPECT_EQ(dialog->Tag(), "");  // not loaded yet: design value
  platform::ui::Load(*dialog);
  // Loading presets the answer, so a dialog closed by its frame, without a button, still yields
  // Abort.
  EXPECT_EQ(dialog->Tag(), "ABORT");
  EXPECT_EQ(dialog->elaTitleCaption.Caption(), "An error occurred in cvdl");
  platform::ui::Unload(*dialog);
}

}  // namespace
}  // namespace common
