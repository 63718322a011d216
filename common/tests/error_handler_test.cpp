/*
 * Checks how CErrorHandler validates its settings, keeps a call stack, writes trace lines and
 * turns the error held in Err() into a report. The usual path is to choose the actions, store an
 * error with Err().Set, call HandleError, and compare its answer with what reached the log file,
 * event log, message box or dialog. The error log is written before the other outputs, and the box
 * comes before the dialog, so scripted answers are queued in that order before the call. Both logs
 * are appended to, which is why loops and helpers delete them between passes.
 */
#include "common/error_handler.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common_test_support.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"

namespace common {
namespace {

using platform::automation::Err;
using platform::automation::Error;
using testing::ErrorOf;
using testing::ReadAll;

// The test clock's fixed time in the default regional format. Reports and trace lines both begin
// with it, so whole files can be compared as text.
const std::string kStamp = "12/14/2007 - 3:05:09 PM";
// Reports indent each call stack entry by twenty spaces.
const std::string kPad(20, ' ');

class ErrorHandlerTest : public testing::CommonTest {
 protected:
  CErrorHandler handler_{profiles::Download()};

  // Reports `error` at `line` through the error log alone and returns the report.
  std::string Report(const Error& error, std::int32_t line, const std::string& procedure = "") {
    // The log is appended to, so an earlier report left in the file would end up in the returned
    // text.
    std::filesystem::remove(Home("Error Log.txt"));
    handler_.ErrorHandlerActions(ehaErrorLog);
    Err().Set(error, line);
    // The log asks nobody for an answer, so HandleError falls back to kAbort.
    EXPECT_EQ(handler_.HandleError(procedure), kAbort);
    return ReadAll(Home("Error Log.txt"));
  }
};

TEST_F(ErrorHandlerTest, CreationState) {
  EXPECT_EQ(handler_.ErrorHandlerActions(), ehaMessageBox);
  // Zero exists only as the creation state: the setter refuses it, so once flags have been set
  // they cannot be put back to 0.
  EXPECT_EQ(handler_.TracingFlags(), 0);
  EXPECT_FALSE(handler_.CallStackEnabled());
  EXPECT_FALSE(handler_.TracingEnabled());
  EXPECT_EQ(handler_.ErrorLogFile(), "Error Log.txt");
  EXPECT_EQ(handler_.TracingLogFile(), "Tracing Log.txt");
  EXPECT_EQ(handler_.SupportMail(), "");
  EXPECT_EQ(handler_.ErrorNumber(), 0);
  EXPECT_EQ(handler_.CallStackText(0, false), "");
}

// Each check raises at once and keeps what was stored before it.
TEST_F(ErrorHandlerTest, InitChecksInArgumentOrder) {
  // The rows fix the order of storing: actions, error log name, the two enabled switches, tracing
  // flags, tracing log name. For example, actions 9 with an empty error log name keeps the 9 but
  // leaves both switches off, while flags 4 are refused only after the 9, "e.txt" and both
  // switches have been stored.
  const struct {
    std::int32_t actions;
    const char* error_log;
    std::int32_t flags;
    const char* tracing_log;
    std::int32_t error;
    std::int32_t actions_after;
    const char* error_log_after;
    bool stacks_after;  // call stack and tracing enabled were stored
    std::int32_t flags_after;
  } cases[] = {
      {0, "e.txt", 2, "t.txt", errnum::InvalidErrorHandlerActions, 1, "Error Log.txt", false, 0},
      {16, "e.txt", 2, "t.txt", errnum::InvalidErrorHandlerActions, 1, "Error Log.txt", false, 0},
      {9, "", 2, "t.txt", errnum::InvalidFileName, 9, "Error Log.txt", false, 0},
      {9, "e.txt", 0, "t.txt", errnum::InvalidTracingFlags, 9, "e.txt", true, 0},
      {9, "e.txt", 4, "t.txt", errnum::InvalidTracingFlags, 9, "e.txt", true, 0},
      {9, "e.txt", 3, "", errnum::InvalidFileName, 9, "e.txt", true, 3},
      {15, "e.txt", 1, "t.txt", 0, 15, "e.txt", true, 1},
  };
  for (const auto& c : cases) {
    // The expected values after a refusal include creation values, so each row needs a new
    // handler.
    CErrorHandler h(profiles::BatchQuotes());
    const auto raised =
        testing::ErrorRaised([&] { h.Init(c.actions, c.error_log, true, true, c.flags, c.tracing_log); });
    SCOPED_TRACE(std::to_string(c.actions) + "/" + c.error_log + "/" + std::to_string(c.flags));
    // Zero in the table means that no error is expected.
    EXPECT_EQ(raised ? raised->Number() : 0, c.error);
    if (raised) {
      EXPECT_EQ(raised->Source(), "Msvo6.CErrorHandler");
      EXPECT_FALSE(raised->Description().empty());
    }
    EXPECT_EQ(h.ErrorHandlerActions(), c.actions_after);
    EXPECT_EQ(h.ErrorLogFile(), c.error_log_after);
    EXPECT_EQ(h.CallStackEnabled(), c.stacks_after);
    EXPECT_EQ(h.TracingEnabled(), c.stacks_after);
    EXPECT_EQ(h.TracingFlags(), c.flags_after);
    // The tracing log name is the last value stored, so it changes only when every check has
    // passed.
    EXPECT_EQ(h.TracingLogFile(), c.error == 0 ? "t.txt" : "Tracing Log.txt");
  }
}

TEST_F(ErrorHandlerTest, PropertyChecksKeepTheOldValue) {
  // These four values differ from the creation state, so a refused set that fell back to a default
  // would show up below. The valid actions run from 1 to 15, which makes 0 and 16 the nearest
  // refused values.
  handler_.ErrorHandlerActions(10);
  handler_.TracingFlags(2);
  handler_.ErrorLogFile("errors.log");
  handler_.TracingLogFile("trace.log");
  const auto e = testing::ErrorRaised([&] { handler_.ErrorHandlerActions(16); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Number(), errnum::InvalidErrorHandlerActions);
  EXPECT_EQ(e->Description(), "Invalid error handler actions");
  EXPECT_EQ(e->Source(), "CVDL33.CErrorHandler");
  EXPECT_EQ(ErrorOf([&] { handler_.ErrorHandlerActions(0); }), errnum::InvalidErrorHandlerActions);
  EXPECT_EQ(ErrorOf([&] { handler_.TracingFlags(0); }), errnum::InvalidTracingFlags);
  EXPECT_EQ(ErrorOf([&] { handler_.TracingFlags(4); }), errnum::InvalidTracingFlags);
  EXPECT_EQ(ErrorOf([&] { handler_.ErrorLogFile(""); }), errnum::InvalidFileName);
  EXPECT_EQ(ErrorOf([&] { handler_.TracingLogFile(""); }), errnum::InvalidFileName);
  EXPECT_EQ(handler_.ErrorHandlerActions(), 10);
  EXPECT_EQ(handler_.TracingFlags(), 2);
  EXPECT_EQ(handler_.ErrorLogFile(), "errors.log");
  EXPECT_EQ(handler_.TracingLogFile(), "trace.log");
  // Plain properties take anything.
  handler_.ErrorNumber(-5);
  handler_.ErrorLine(7);
  handler_.ErrorDescription("x");
  handler_.Tag("owner");
  handler_.SupportMail("a@b");
  EXPECT_EQ(handler_.ErrorNumber(), -5);
  EXPECT_EQ(handler_.ErrorLine(), 7);
  EXPECT_EQ(handler_.ErrorDescription(), "x");
  EXPECT_EQ(handler_.Tag(), "owner");
  EXPECT_EQ(handler_.SupportMail(), "a@b");
}

TEST_F(ErrorHandlerTest, TraceLinesByTracingFlags) {
  const std::string both = kStamp + " --- Entered routine: cvdl.CSession.Start\r\n" + kStamp +
                           " --- Exited routine: cvdl.CSession.Start\r\n";
  const struct {
    // Lines are written only when tracing is enabled and the flags contain 2. So 2 and 3 write,
    // while 1 alone, or 2 with tracing off, leaves no text.
    std::int32_t flags;  // 0: never set
    bool enabled;
    std::string expected;
  } cases[] = {{0, true, ""}, {1, true, ""}, {2, true, both}, {3, true, both}, {2, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    std::filesystem::remove(Home("Tracing Log.txt"));
    CErrorHandler h(profiles::Download());
    h.TracingEnabled(c.enabled);
    // The setter would raise on 0, so that row leaves the creation value in place.
    if (c.flags != 0) h.TracingFlags(c.flags);
    // The call stack is disabled here, yet the entry is kept, since the pop can still name it in
    // its "Exited" line. The second argument holds the parameters, which trace lines leave out.
    h.CallStackPush("cvdl.CSession.Start", "not written");
    h.CallStackPop();
    h.CallStackPop();  // empty: no line, no change
    EXPECT_EQ(ReadAll(Home("Tracing Log.txt")), c.expected);
  }
}

TEST_F(ErrorHandlerTest, TraceLinesFollowTheRegionalSettings) {
  platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
  handler_.TracingEnabled(true);
  handler_.TracingFlags(2);
  handler_.CallStackPush("cvdl.A.B", "");
  const std::string line = ReadAll(Home("Tracing Log.txt"));
  // The expected text comes from the same formatting functions under the same settings, so it
  // would match under any region. The search for "PM" is what shows that the German format was
  // really in force.
  EXPECT_EQ(line, platform::runtime::FormatShortDate(testing::SampleNow()) + " - " +
                      platform::runtime::FormatTime(testing::SampleNow()) +
                      " --- Entered routine: cvdl.A.B\r\n");
  EXPECT_EQ(line.find("PM"), std::string::npos);
}

TEST_F(ErrorHandlerTest, CallStackClearOnlyWhenEnabled) {
  // Entries are recorded even while the call stack is disabled; the switch holds back
  // CallStackClear and the use of the newest entry as the procedure name in a report.
  handler_.CallStackPush("cvdl.A.One", "");
  handler_.CallStackPush("cvdl.A.Two", "");
  handler_.CallStackClear();  // disabled: nothing happens
  // The newest entry comes first, with CR LF between entries and none after the last. The first
  // argument is the number of leading spaces, and false leaves out the parentheses with the
  // parameters.
  EXPECT_EQ(handler_.CallStackText(1, false), " cvdl.A.Two\r\n cvdl.A.One");
  handler_.CallStackEnabled(true);
  handler_.CallStackClear();
  EXPECT_EQ(handler_.CallStackText(1, false), "");
}

TEST_F(ErrorHandlerTest, ReportWithThreeEntries) {
  // Without this the report would say "in Unknown", although it would still list the entries.
  handler_.CallStackEnabled(true);
  handler_.CallStackPush("cvdl.CManager.Class_Initialize", "p1");
  handler_.CallStackPush("cvdl.CSession.Start", "");
  handler_.CallStackPush("cvdl.CDataSourceYahooHitorical.CDataSource_Download", "x=1");
  // No procedure name is passed, so the report takes the newest entry, and the list runs from
  // there back to the oldest. The last CR LF in the file is added by the log and is not part of
  // the report.
  const std::string report = Report(Error(11, "Division by zero"), 42);
  EXPECT_EQ(report, kStamp +
                        "\r\n"
                        "\tError: 11, (Division by zero)\r\n"
                        "\tin cvdl.CDataSourceYahooHitorical.CDataSource_Download at line 42\r\n"
                        "\r\n"
                        "The call stack is:\r\n" +
                        kPad + "cvdl.CDataSourceYahooHitorical.CDataSource_Download(x=1)\r\n" + kPad +
                        "cvdl.CSession.Start()\r\n" + kPad + "cvdl.CManager.Class_Initialize(p1)\r\n");
  // HandleError copies the number, line and description from Err() into the handler's own
  // properties, where callers can read them afterwards.
  EXPECT_EQ(handler_.ErrorNumber(), 11);
  EXPECT_EQ(handler_.ErrorLine(), 42);
  EXPECT_EQ(handler_.ErrorDescription(), "Division by zero");
}

// The procedure in the report is the name passed in, if there is one. Otherwise it is the newest
// stack entry when the call stack is enabled, and "Unknown" when it is disabled.
TEST_F(ErrorHandlerTest, ReportNamesAndEmptyStack) {
  // Empty stack: the report ends with the heading and CR LF.
  EXPECT_EQ(Report(Error(errnum::InvalidFileName, "Invalid file name"), 0),
            kStamp +
                "\r\n\tError: -2147204103, (Invalid file name)\r\n"
                "\tin Unknown at line 0\r\n\r\nThe call stack is:\r\n"
                "\r\n");  // the log's own line end
  // Call stack disabled: "Unknown", but the stack is still listed.
  handler_.CallStackPush("cvdl.A.B", "");
  EXPECT_EQ(Report(Error(5), 3), kStamp +
                                     "\r\n\tError: 5, (Invalid procedure call or argument)\r\n"
                                     "\tin Unknown at line 3\r\n\r\nThe call stack is:\r\n" +
                                     kPad + "cvdl.A.B()\r\n");
  // A name given wins over the stack.
  handler_.CallStackEnabled(true);
  EXPECT_NE(Report(Error(5), 0, "cvdl.X.Y").find("\tin cvdl.X.Y at line 0\r\n"), std::string::npos);
}

TEST_F(ErrorHandlerTest, ConsecutiveReportsFollowEachOther) {
  handler_.ErrorHandlerActions(ehaErrorLog);
  // The error is stored once and reported twice, so HandleError must leave Err() as it found it.
  Err().Set(Error(5), 0);
  handler_.HandleError("");
  handler_.HandleError("");
  const std::string one = kStamp +
                          "\r\n\tError: 5, (Invalid procedure call or argument)\r\n"
                          "\tin Unknown at line 0\r\n\r\nThe call stack is:\r\n";
  // Each report ends with the CR LF of its heading, and the log adds one more, which leaves an
  // empty line between reports.
  EXPECT_EQ(ReadAll(Home("Error Log.txt")), one + "\r\n" + one + "\r\n");
}

// Every action value with scripted answers: box answer by value, dialog button by value.
TEST_F(ErrorHandlerTest, EveryActionValue) {
  // The position in both arrays equals the value HandleError returns for that answer: 0 for Abort,
  // 1 for Retry and 2 for Ignore.
  const int box_answers[] = {platform::ui::vbAbort, platform::ui::vbRetry, platform::ui::vbIgnore};
  const char* buttons[] = {"btnAbort", "btnRetry", "btnIgnore"};
  for (std::int32_t actions = 1; actions <= 15; ++actions) {
    SCOPED_TRACE(actions);
    std::filesystem::remove(Home("Error Log.txt"));
    events_->entries.clear();
    // A new driver for each pass keeps Pending and History limited to what this value of actions
    // showed.
    platform::ui::ScriptedDriver script;
    platform::ui::ScopedModalDriver use(script);
    // Two formulas make the box and the dialog answer differently for some values, so the test can
    // tell whose answer is returned. Actions 9 asks for both: the box gets 9 % 3 = 0, Abort, and
    // the dialog (9 / 2) % 3 = 1, Retry, so Retry is expected.
    const int box = actions % 3;
    const int dialog = (actions / 2) % 3;
    if (actions & ehaMessageBox) script.Answer(box_answers[box]);
    if (actions & ehaErrorDialog) script.Press(buttons[dialog]);
    CErrorHandler h(profiles::Download());
    h.ErrorHandlerActions(actions);
    Err().Set(Error(9), 0);
    // The dialog's answer wins over the box's, and with neither of them shown the answer is
    // kAbort.
    const std::int32_t expected = (actions & ehaErrorDialog)  ? dialog
                                  : (actions & ehaMessageBox) ? box
                                                              : kAbort;
    EXPECT_EQ(h.HandleError(""), expected);
    // Nothing left in the queue means that every requested window really came up and took its
    // answer.
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(std::filesystem::exists(Home("Error Log.txt")), (actions & ehaErrorLog) != 0);
    EXPECT_EQ(events_->entries.size(), (actions & ehaEventLog) ? 1u : 0u);
    // The box comes before the dialog.
    std::size_t at = 0;
    if (actions & ehaMessageBox) {
      // Moving the index on here makes the dialog check below look at entry 1 when a box was
      // shown, and at entry 0 otherwise.
      const auto& shown = script.History().at(at++);
      EXPECT_EQ(shown.kind, platform::ui::Shown::Kind::MessageBox);
      EXPECT_EQ(shown.caption, "cvdl");
      EXPECT_EQ(shown.buttons, platform::ui::vbAbortRetryIgnore);  // no icon
    }
    if (actions & ehaErrorDialog) {
      EXPECT_EQ(script.History().at(at).form, "frmErrorMessage");
    }
  }
}

TEST_F(ErrorHandlerTest, EventLogEntryHoldsTheReport) {
  handler_.ErrorHandlerActions(ehaEventLog);
  Err().Set(Error(13), 0);
  EXPECT_EQ(handler_.HandleError(""), kAbort);
  ASSERT_EQ(events_->entries.size(), 1u);
  EXPECT_EQ(events_->entries[0].type, platform::system::EventType::Error);
  // The event log receives the bare report, without the extra CR LF that the error log appends.
  EXPECT_EQ(events_->entries[0].text, kStamp +
                                          "\r\n\tError: 13, (Type mismatch)\r\n\tin Unknown at line 0\r\n\r\n"
                                          "The call stack is:\r\n");
}

TEST_F(ErrorHandlerTest, DialogAnswersAndClosingByTheFrame) {
  const struct {
    const char* what;
    std::function<void(platform::ui::ScriptedDriver&)> act;
    std::int32_t result;
  } cases[] = {
      {"abort", [](auto& s) { s.Press("btnAbort"); }, kAbort},
      {"retry", [](auto& s) { s.Press("btnRetry"); }, kRetry},
      {"ignore", [](auto& s) { s.Press("btnIgnore"); }, kIgnore},
      {"frame", [](auto& s) { s.CloseByFrame(); }, kAbort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ui::ScriptedDriver script;
    // This driver takes the place of the fixture's script_ during the pass, so the history holds
    // exactly one window.
    platform::ui::ScopedModalDriver use(script);
    c.act(script);
    handler_.ErrorHandlerActions(ehaErrorDialog);
    Err().Set(Error(5), 0);
    // Closing by the frame counts as Abort, the answer the dialog was given when it loaded.
    EXPECT_EQ(handler_.HandleError(""), c.result);
    ASSERT_EQ(script.History().size(), 1u);
    EXPECT_EQ(script.History()[0].Text("elaTitleCaption"), "An error occurred in cvdl");
    // The download library brings its dialog to the front.
    EXPECT_FALSE(script.BroughtToFront().empty());
  }
}

TEST_F(ErrorHandlerTest, MessageBoxThenDialogReturnsTheDialogsAnswer) {
  // The answers are queued in the order the windows appear, the box first. They differ so that
  // returning the box's Retry would fail the test.
  script_.Answer(platform::ui::vbRetry).Press("btnIgnore");
  handler_.ErrorHandlerActions(ehaMessageBox | ehaErrorDialog);
  Err().Set(Error(5), 0);
  EXPECT_EQ(handler_.HandleError(""), kIgnore);
}

TEST_F(ErrorHandlerTest, StyledDialogHook) {
  auto profile = profiles::Clustering();
  std::string seen_report;
  std::string seen_mail;
  // The hook must be in the profile before the handler is built from it. It writes to locals by
  // reference, which works because they are declared before the handler and outlive it.
  profile.ShowDialog = [&](const std::string& report, const std::string& mail) {
    seen_report = report;
    seen_mail = mail;
    // The hook answers with a word, as the built-in dialog does through its Tag, and the handler
    // turns it into kRetry.
    return std::string("RETRY");
  };
  CErrorHandler h(profile);
  // StartUp selects the dialog action; a new handler would show a message box instead, and the
  // hook would not be called.
  h.StartUp();
  h.SupportMail("support@example.test");
  Err().Set(Error(5), 0);
  EXPECT_EQ(h.HandleError(""), kRetry);
  EXPECT_EQ(seen_mail, "support@example.test");
  EXPECT_EQ(seen_report.rfind(kStamp, 0), 0u);
  // With a hook in the profile the built-in dialog is not shown at all.
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(ErrorHandlerTest, ClearDeletesChosenLogsAndPassesOverMissingOnes) {
  EXPECT_NO_THROW(handler_.Clear(true, true));
  testing::WriteAll(Home("Error Log.txt"), "e");
  testing::WriteAll(Home("Tracing Log.txt"), "t");
  // The first argument selects the error log and the second the tracing log, each independent of
  // the other.
  handler_.Clear(false, true);
  EXPECT_TRUE(std::filesystem::exists(Home("Error Log.txt")));
  EXPECT_FALSE(std::filesystem::exists(Home("Tracing Log.txt")));
  handler_.Clear(true, false);
  EXPECT_FALSE(std::filesystem::exists(Home("Error Log.txt")));
}

// The libraries' own logs (named without a folder) are per-user files of the data folder, made
// private; the folder the program was started from gets nothing. A name with a folder is the
// caller's own and maps as any path does.
TEST_F(ErrorHandlerTest, LogsWithoutAFolderGoIntoTheDataFolderPrivately) {
  const std::string elsewhere = Home("started here");
  std::filesystem::create_directory(elsewhere);
  // The working directory is moved away from the data folder, so a log resolved against it would
  // turn up in the wrong place and be noticed.
  std::filesystem::current_path(elsewhere);
  handler_.StartUp();
  handler_.ErrorHandlerActions(ehaErrorLog);
  // StartUp sets the tracing flags to 2 but leaves tracing off, so this switch is all that the
  // push and pop below need to write their lines.
  handler_.TracingEnabled(true);
  handler_.CallStackPush("CVDL33.CManager.Start", "");
  Err().Set(Error(11), 7);
  EXPECT_EQ(handler_.HandleError(""), kAbort);
  handler_.CallStackPop();
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  for (const char* name : {"Error Log.txt", "Tracing Log.txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat(Home(name).c_str(), &st), 0) << name;
    // The mask keeps only the permission bits; 0600 means the owner may read and write, and nobody
    // else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_NE(ReadAll(Home("Error Log.txt")).find("CVDL33.CManager.Start"), std::string::npos);
  handler_.Clear(true, true);
  EXPECT_FALSE(std::filesystem::exists(Home("Error Log.txt")));
  EXPECT_FALSE(std::filesystem::exists(Home("Tracing Log.txt")));

  // The folder is created first because the handler does not make it: a missing folder turns the
  // report into a component failure.
  std::filesystem::create_directory(elsewhere + "/logs");
  handler_.ErrorLogFile("logs/mine.txt");
  Err().Set(Error(11), 7);
  handler_.HandleError("");
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/logs/mine.txt"));
}

TEST_F(ErrorHandlerTest, FailureInsideHandleErrorIsAComponentFailure) {
  // Two actions are chosen so that the failure of the first, the log, shows whether the second
  // still runs.
  handler_.ErrorHandlerActions(ehaErrorLog | ehaEventLog);
  handler_.ErrorLogFile(Home("missing folder/Error Log.txt"));
  Err().Set(Error(11), 7);
  const auto e = testing::ErrorRaised([&] { handler_.HandleError(""); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Number(), errnum::ErrorHandlerFailure);
  EXPECT_EQ(e->Description(), "CErrorHandler component failure");
  EXPECT_EQ(e->Source(), "CVDL33.CErrorHandler");
  EXPECT_TRUE(events_->entries.empty());  // the remaining actions were skipped
  EXPECT_EQ(handler_.ErrorNumber(), 11);  // stored first
  EXPECT_EQ(handler_.ErrorLine(), 7);
}

// A full disk under the error log (/dev/full) hides nothing: the dialog shows the error and
// why it is not in the log; with no dialog or message box to show it, the raised failure names
// both.
TEST_F(ErrorHandlerTest, AFullDiskUnderTheLogStillShowsTheError) {
  // Opening this device succeeds and writing to it fails, so the failure comes later than with a
  // missing folder, where no file can be opened.
  handler_.ErrorLogFile("/dev/full");
  // The box follows the log, so its text can include the reason why the log could not be written.
  handler_.ErrorHandlerActions(ehaErrorLog | ehaMessageBox);
  script_.Answer(platform::ui::vbIgnore);
  Err().Set(Error(11, "Division by zero"), 3);
  EXPECT_EQ(handler_.HandleError("cvdl.CSession.Start"), kIgnore);
  ASSERT_FALSE(script_.History().empty());
  const std::string shown = script_.History().back().prompt;
  EXPECT_NE(shown.find("\tError: 11, (Division by zero)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The error log /dev/full could not be written: Disk full."), std::string::npos)
      << shown;

  // With the log as the only action there is no window left to carry the message, so it has to
  // travel in the raised error.
  handler_.ErrorHandlerActions(ehaErrorLog);
  Err().Set(Error(11, "Division by zero"), 3);
  const auto e = testing::ErrorRaised([&] { handler_.HandleError(""); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Number(), errnum::ErrorHandlerFailure);
  EXPECT_EQ(
      e->Description(),
      "CErrorHandler component failure: The error log /dev/full could not be written: Disk full. The error "
      "was 11 (Division by zero).");
}

TEST_F(ErrorHandlerTest, PushPopFailurePolicyPerLibrary) {
  // Only the Download profile swallows a failed trace write; the other five raise it. OptionChain
  // is the only one that starts with actions 10 instead of 8.
  const struct {
    LibraryProfile profile;
    bool raises;
    bool to_front;
    std::int32_t startup_actions;
  } cases[] = {
      {profiles::Download(), false, true, 8},    {profiles::BatchQuotes(), true, true, 8},
      {profiles::OptionChain(), true, true, 10}, {profiles::Portfolio(), true, false, 8},
      {profiles::Clustering(), true, false, 8},  {profiles::Prediction(), true, false, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.FileName);
    EXPECT_EQ(c.profile.BringDialogToFront, c.to_front);
    CErrorHandler h(c.profile);
    h.StartUp();
    EXPECT_EQ(h.ErrorHandlerActions(), c.startup_actions);
    EXPECT_TRUE(h.CallStackEnabled());
    EXPECT_FALSE(h.TracingEnabled());
    EXPECT_EQ(h.TracingFlags(), 2);
    h.TracingEnabled(true);
    // The folder does not exist, so each attempt to write a trace line fails, which puts the
    // failure inside push and pop themselves.
    h.TracingLogFile(Home("no such folder/Tracing Log.txt"));
    const auto push = testing::ErrorRaised([&] { h.CallStackPush(c.profile.ProjectName + ".C.P", ""); });
    // The pop writes its line before it removes the entry. Even under Download, where nothing is
    // raised, the failed write therefore leaves the entry on the stack.
    const auto pop = testing::ErrorRaised([&] { h.CallStackPop(); });
    EXPECT_EQ(push.has_value(), c.raises);
    EXPECT_EQ(pop.has_value(), c.raises);
    if (push) {
      EXPECT_EQ(push->Number(), errnum::ErrorHandlerFailure);
      // The source is built from the profile's FileName, while the traced procedure name uses
      // ProjectName; the two can differ, as with CVDL33 and cvdl.
      EXPECT_EQ(push->Source(), c.profile.FileName + ".CErrorHandler");
    }
    // The entry of the failed push stays; the failed pop did not get to remove it.
    EXPECT_EQ(h.CallStackText(0, false), c.profile.ProjectName + ".C.P");
  }
}

}  // namespace
}  // namespace common
