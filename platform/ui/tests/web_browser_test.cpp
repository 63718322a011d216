/*
 * Checks that a WebBrowser passes web addresses to the system launcher as xdg-open commands and
 * refuses other strings. The fixture puts a recording launcher in place of the real one, so the
 * tests compare argument vectors and no page opens. One test goes through the automation layer, by
 * class identifier and member name; the others call Navigate directly and look at the error number
 * it raises.
 */
#include "platform/ui/web_browser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/system/shell.h"

namespace platform::ui {
namespace {

namespace pa = platform::automation;
namespace ps = platform::system;

class Recorder : public ps::Launcher {
 public:
  // Records the request before answering, so a launch told to fail still leaves its argv behind.
  ps::LaunchResult Launch(const ps::LaunchRequest& request) override {
    argvs.push_back(request.argv);
    return {error, 0};
  }
  std::vector<std::vector<std::string>> argvs;
  int error = 0;
};

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override { ps::SetLauncher(recorder); }
  // Takes the recorder out again, since the launcher is set outside the fixture and would
  // otherwise outlast the test.
  void TearDown() override { ps::SetLauncher(nullptr); }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Gives 0 when nothing is raised; an exception of another type passes through and fails the test.
std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST_F(WebBrowserTest, CreatedByClassIdentifierAndNavigatedByNameOpensEachPageOnce) {
  pa::Ref<pa::Object> browser = pa::CreateObject(kWebBrowserClsid);
  ASSERT_TRUE(browser);
  EXPECT_FALSE(pa::CallByName(*browser, "Visible", pa::MemberKind::PropertyGet).AsBoolean());
  pa::CallByName(*browser, "Visible", pa::MemberKind::PropertyLet, true);
  EXPECT_TRUE(pa::CallByName(*browser, "Visible", pa::MemberKind::PropertyGet).AsBoolean());
  pa::CallByName(*browser, "Navigate", pa::MemberKind::Method, "http://www.example.test:8080/download.htm");
  // The upper-case scheme must be accepted and passed on unchanged, and the flags and target frame
  // must not show up in the argv.
  pa::CallByName(*browser, "Navigate2", pa::MemberKind::Method, "HTTPS://www.example.test/news.htm?a=1&b=2",
                 pa::Variant(std::int32_t{0}), "_blank");
  const std::vector<std::vector<std::string>> expected = {
      {"xdg-open", "http://www.example.test:8080/download.htm"},
      {"xdg-open", "HTTPS://www.example.test/news.htm?a=1&b=2"}};
  EXPECT_EQ(recorder->argvs, expected);
}

TEST_F(WebBrowserTest, OnlyWebAddressesAreOpened) {
  // Covers other schemes, a missing scheme, a missing host, a blank or line break inside the
  // address, and the empty string.
  const char* refused[] = {
      "file:///etc/passwd", "javascript:alert(1)", "www.example.test/page.htm", "http://",
      "http://host/a b",    "http://host/\r\nX",   "mailto:a@example.test",     ""};
  WebBrowser browser;
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    EXPECT_EQ(ErrorOf([&] { browser.Navigate(url); }), pa::errnum::InvalidProcedureCall);
  }
  // A refusal has to come before the launch, not after it.
  EXPECT_TRUE(recorder->argvs.empty());
}

TEST_F(WebBrowserTest, APageTheShellCannotOpenIsAnError) {
  recorder->error = ENOENT;  // no opener installed
  WebBrowser browser;
  // The raised number is the control's own, not the ENOENT the launcher returned.
  EXPECT_EQ(ErrorOf([&] { browser.Navigate("http://www.example.test/"); }), kWebBrowserNavigateFailed);
}

}  // namespace
}  // namespace platform::ui
