/*
 * Checks how shell requests become launches and how error events reach a sink, mostly without
 * starting anything. ShellTest installs a Recorder as the launcher and maps drive C to the test's
 * home folder, so a test can compare the argument vector, folder and flags that ShellExecute or
 * CreateProcessAndWait hand over. Setting the Recorder's error or exitCode plays the outcome of a
 * start. ProcessLauncher is run for real in one test, and EventRecorder does for events what
 * Recorder does for launches.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/system/event_log.h"
#include "platform/system/shell.h"
#include "test_support.h"

namespace platform::system {
namespace {

// Keeps a copy of each request and answers with the preset error and exit code. A launch that is
// told to fail is recorded too.
class Recorder : public Launcher {
 public:
  LaunchResult Launch(const LaunchRequest& request) override {
    requests.push_back(request);
    return {error, exitCode};
  }
  std::vector<LaunchRequest> requests;
  int error = 0;
  int exitCode = 0;
};

class ShellTest : public testing::SystemTest {
 protected:
  // The base set-up runs first because home_ is used here. A new Recorder per test keeps requests
  // and preset errors from carrying over.
  void SetUp() override {
    SystemTest::SetUp();
    recorder_ = std::make_shared<Recorder>();
    SetLauncher(recorder_);
    SetDriveRoot('C', home_);
  }
  std::shared_ptr<Recorder> recorder_;
};

TEST_F(ShellTest, UrlsGoToTheOpenerAsOneArgument) {
  // Blanks, quotes, a semicolon and $(x) would split or run if the text passed through a shell. It
  // has to stay one element of argv.
  const std::string url =
      "mailto:support@example.test?subject=An%20error&body=a; rm -rf ~ \"quoted\" 'single' $(x)";
  // Results above 32 mean success, as in the Windows call; the SE_ERR codes lie below that.
  EXPECT_GT(ShellExecute(0, "open", url, "", "", SW_SHOWNORMAL), 32);
  ASSERT_EQ(recorder_->requests.size(), 1u);
  // Refers into the vector, so it is used only before the next launch adds an entry and may move
  // the elements.
  const LaunchRequest& request = recorder_->requests[0];
  EXPECT_EQ(request.argv, (std::vector<std::string>{"xdg-open", url}));
  EXPECT_TRUE(request.searchPath);
  EXPECT_FALSE(request.wait);

  EXPECT_GT(ShellExecute(0, "", "https://example.test/a b;c", "", "", SW_SHOWNORMAL), 32);
  EXPECT_EQ(recorder_->requests[1].argv[1], "https://example.test/a b;c");
  EXPECT_EQ(ShellExecute(0, "print", "https://example.test/", "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);

  // For a URL a missing opener counts as no association, while the same ENOENT from a program
  // started directly gives SE_ERR_FNF in the next test.
  recorder_->error = ENOENT;  // no opener installed
  EXPECT_EQ(ShellExecute(0, "open", "https://example.test/", "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

TEST_F(ShellTest, DocumentsFoldersAndPrograms) {
  testing::WriteAll(home_ + "/docs/report.txt", "x");
  const std::string tool = home_ + "/bin/tool";
  testing::WriteAll(tool, "#!/bin/sh\n");
  chmod(tool.c_str(), 0755);

  EXPECT_GT(ShellExecute(0, "open", "C:\\docs\\report.txt", "", "", SW_SHOWNORMAL), 32);
  EXPECT_GT(ShellExecute(0, "explore", "C:\\docs", "", "", SW_SHOWNORMAL), 32);
  // Only the quotes group words, so the semicolon stays inside its argument. The tool is started
  // by its own path, not through xdg-open.
  EXPECT_GT(ShellExecute(0, "open", "C:\\bin\\tool", "-a \"two words\" x;y", "C:\\docs", SW_SHOWNORMAL), 32);
  ASSERT_EQ(recorder_->requests.size(), 3u);
  EXPECT_EQ(recorder_->requests[0].argv, (std::vector<std::string>{"xdg-open", home_ + "/docs/report.txt"}));
  EXPECT_EQ(recorder_->requests[1].argv, (std::vector<std::string>{"xdg-open", home_ + "/docs"}));
  EXPECT_EQ(recorder_->requests[2].argv, (std::vector<std::string>{tool, "-a", "two words", "x;y"}));
  EXPECT_EQ(recorder_->requests[2].workingFolder, home_ + "/docs");
  EXPECT_FALSE(recorder_->requests[2].searchPath);

  // A missing file in an existing folder differs from a missing folder, and a bad working folder
  // is refused even when the document exists.
  const struct {
    const char* verb;
    const char* file;
    const char* folder;
    std::intptr_t result;
  } failures[] = {
      {"open", "C:\\docs\\missing.txt", "", SE_ERR_FNF},
      {"open", "C:\\nowhere\\missing.txt", "", SE_ERR_PNF},
      {"open", "C:\\docs\\report.txt", "C:\\nowhere", SE_ERR_PNF},
      {"properties", "C:\\docs\\report.txt", "", SE_ERR_NOASSOC},
      {"open", "", "", SE_ERR_FNF},
  };
  for (const auto& f : failures)
    EXPECT_EQ(ShellExecute(0, f.verb, f.file, "", f.folder, SW_SHOWNORMAL), f.result) << f.file;
  EXPECT_EQ(recorder_->requests.size(), 3u);  // nothing more was started

  const struct {
    int error;
    std::intptr_t result;
  } startFailures[] = {{EACCES, SE_ERR_ACCESSDENIED},
                       {ENOEXEC, SE_ERR_BADFORMAT},
                       {ENOMEM, SE_ERR_OOM},
                       {ETXTBSY, SE_ERR_SHARE},
                       {ENOENT, SE_ERR_FNF}};
  for (const auto& f : startFailures) {
    // The file exists in all these cases, so each result comes from the launcher's errno alone.
    recorder_->error = f.error;
    EXPECT_EQ(ShellExecute(0, "open", "C:\\bin\\tool", "", "", SW_SHOWNORMAL), f.result);
  }
}

TEST_F(ShellTest, CommandLinesSplitByTheWindowsRules) {
  // Backslashes count only before a quote: a\\b keeps both, \" gives a plain quote, and the two in
  // "a\\" become one while the quote closes. A doubled quote inside quotes stands for one, "" is
  // an empty argument, and a blank line gives none.
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"a b\tc", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\\\\b \\\"q\\\"", {"a\\\\b", "\"q\""}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\" x", {"", "x"}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST_F(ShellTest, CreateProcessFindsAProgramWhosePathHoldsSpaces) {
  const std::string tool = home_ + "/Program Files/tool";
  testing::WriteAll(tool, "#!/bin/sh\n");
  recorder_->exitCode = 3;
  DWORD exitCode = 0;
  // The path is not quoted, so the program must be found as C:\Program Files\tool and not cut at
  // the first blank. The rest splits into -x and "a b".
  ASSERT_TRUE(CreateProcessAndWait("C:\\Program Files\\tool -x \"a b\"", "C:\\", &exitCode));
  EXPECT_EQ(exitCode, 3u);
  ASSERT_EQ(recorder_->requests.size(), 1u);
  EXPECT_EQ(recorder_->requests[0].argv, (std::vector<std::string>{tool, "-x", "a b"}));
  EXPECT_TRUE(recorder_->requests[0].wait);
  EXPECT_EQ(recorder_->requests[0].workingFolder, home_);
  EXPECT_FALSE(CreateProcessAndWait("C:\\tool", "C:\\nowhere", nullptr));
  recorder_->error = ENOENT;
  EXPECT_FALSE(CreateProcessAndWait("C:\\missing", "", nullptr));
}

TEST(ProcessLauncherTest, StartsWithAnArgumentVectorAndReportsFailures) {
  ProcessLauncher launcher;
  LaunchRequest request;
  // The shell takes the text after the command as $0 and does not run it. Joined into one command
  // line, the part after the semicolon would end with 1 instead of 7.
  request.argv = {"/bin/sh", "-c", "exit 7", "ignored; exit 1"};
  request.wait = true;
  const LaunchResult result = launcher.Launch(request);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.exitCode, 7);
  request.argv = {"/nonexistent/program"};
  EXPECT_EQ(launcher.Launch(request).error, ENOENT);
}

// Copies source and text into strings, since the views it receives need not outlive the call.
class EventRecorder : public EventLogSink {
 public:
  void Write(EventType type, std::string_view source, std::string_view text) override {
    entries.push_back({type, std::string(source), std::string(text)});
  }
  struct Entry {
    EventType type;
    std::string source;
    std::string text;
  };
  std::vector<Entry> entries;
};

TEST_F(ShellTest, ErrorEventsCarryTheLibrarysName) {
  auto recorder = std::make_shared<EventRecorder>();
  SetEventLogSink(recorder);
  // The line break, the tab and the format characters must all arrive unchanged, with the
  // library's name as the source.
  ReportErrorEvent("CVDL33", "12/14/2007 - 3:05:09 PM\r\n\tError: 5, (%s %n)");
  ASSERT_EQ(recorder->entries.size(), 1u);
  EXPECT_EQ(recorder->entries[0].type, EventType::Error);
  EXPECT_EQ(recorder->entries[0].source, "CVDL33");
  EXPECT_EQ(recorder->entries[0].text, "12/14/2007 - 3:05:09 PM\r\n\tError: 5, (%s %n)");
  // The real sink takes format characters as text.
  SyslogSink().Write(EventType::Error, "marketbook-test", "%s %n %x");
}

}  // namespace
}  // namespace platform::system
