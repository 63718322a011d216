// The new-version check against the fixture server, and its window under a scripted driver.
#include "qvorau/auto_update.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/message_loop.h"
#include "platform/system/settings.h"
#include "platform/system/shell.h"
#include "platform/system/testing/test_home.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace qvorau {
namespace {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

constexpr const char* kProduct = "Chartivo";

// Stands in for the system launcher and keeps the last argument of each request, which is the
// address to open. A request with an empty argument list would break `back()`.
class Recorder : public ps::Launcher {
 public:
  ps::LaunchResult Launch(const ps::LaunchRequest& request) override {
    urls.push_back(request.argv.back());
    return {};
  }
  std::vector<std::string> urls;
};

FixtureReply Reply(std::string body) {
  FixtureReply r;
  r.body = std::move(body);
  return r;
}

class AutoUpdateTest : public ::testing::Test {
 protected:
  // The members already exist when this body runs, so `recorder` can be handed over here.
  AutoUpdateTest() {
    ps::ResetMessageLoop();
    ps::SetLauncher(recorder);
  }
  ~AutoUpdateTest() override {
    // The update object and the shared windows go first, while the scripted driver, the server and
    // the test home are still alive; members are destroyed only after this body.
    update = nullptr;
    pu::ReleaseDefaultInstances();
    ps::SetLauncher(nullptr);
    ps::ResetMessageLoop();
  }
  void Product(const std::string& home) {
    // Set through the dispatch layer, as a late-bound caller would do it, so these tests cover the
    // member table as well.
    pa::CallByName(*update, "ProductName", pa::MemberKind::PropertyLet, kProduct);
    pa::CallByName(*update, "ProductHome", pa::MemberKind::PropertyLet, home);
  }
  void Store(const char* key, const char* value) { ps::SaveSetting(kProduct, kSection, key, value); }
  // The marker default tells a key that was never written from one holding an empty text.
  std::string Stored(const char* key) { return ps::GetSetting(kProduct, kSection, key, "<absent>"); }
  bool Call(const char* member) {
    return pa::CallByName(*update, member, pa::MemberKind::Method).AsBoolean();
  }
  // The same shared instance that ShowInfo displays, so a test can prepare it beforehand or look
  // at it afterwards.
  frmInfo& Window() { return pu::DefaultInstance<frmInfo>(); }

  // Declaration order matters: `home` is built first and destroyed last, and `script` must outlive
  // `use`, which refers to it.
  ps::testing::ScopedTestHome home{"qvorau"};
  pu::ScriptedDriver script;
  pu::ScopedModalDriver use{script};
  FixtureServer server;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  pa::Ref<AutoUpdate> update = pa::MakeRef<AutoUpdate>();
};

TEST(VersionCheck, VersionsCompareInOrder) {
  struct Case {
    const char* installed;
    const char* published;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.3", "1.2.3", false},    {"1.2.3", "1.3.0", true},  {"1.2.3", "2.0.0", true},
      {"2.0.0", "1.5.0", false},  // a downgrade is not new
      {"1.0.9", "1.0.10", true},    {"1.5.0", "1.4.9", false}, {"0.0.0", "0.0.1", true},
      {"1.2.0", "1.2", false},      {"1.1.9", "1.2", true},    {"1.2.3", "garbage", false},
      {"1.2.3", "1.2.4\r\n", true}, {"", "0.1.0", true},       {"1.2.3.4", "1.2.4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " -> " + c.published);
    // The published version is the first argument: the question is whether it is later than the
    // installed one. Swapping them would turn downgrades into updates.
    EXPECT_EQ(IsLater(ParseVersion(c.published), ParseVersion(c.installed)), c.newer);
  }
  EXPECT_EQ(ParseVersion("1.2"), (Version{1, 2, 0}));
  // Blanks around a part are dropped, while a part that is not a number or is too large becomes 0
  // without spoiling the others.
  EXPECT_EQ(ParseVersion(" 3 . x .99999999999"), (Version{3, 0, 0}));
}

TEST(VersionCheck, OnlyHostNamesWithAnOptionalPortAreProductHomes) {
  // The accepted ports include both ends of the range, 1 and 65535; the refused list below holds
  // their neighbours 0 and 65536.
  for (const char* ok : {"www.example.test", "127.0.0.1:8080", "localhost", "a-b.example:1", "host:65535"})
    EXPECT_TRUE(IsHostName(ok)) << ok;
  for (const char* bad :
       {"", "http://www.example.test", "www.example.test/files", "host:0", "host:65536", "host:", "a b",
        "host?x=1", "-host", "host-.test", "a..b", "host:80:81", "user@host", "[::1]:80"})
    EXPECT_FALSE(IsHostName(bad)) << bad;
  EXPECT_EQ(VersionResource("Chartivo"), "/files/Chartivo.version");
  // The slash, the blank and the question mark are escaped, so a product name stays a single path
  // segment and cannot start a query. Dots stay as they are.
  EXPECT_EQ(VersionResource("../a b?c"), "/files/..%2Fa%20b%3Fc.version");
}

TEST_F(AutoUpdateTest, TheCheckFetchesTheVersionFileAndComparesItWithTheInstalledOne) {
  Product(server.HostWithPort());
  server.Serve("/files/Chartivo.version", Reply("1.3.0"));
  EXPECT_TRUE(Call("IsNewVersionAvailable"));  // nothing installed: 0.0.0
  Store("CurrentVersion", "1.3.0");
  EXPECT_FALSE(Call("IsNewVersionAvailable"));
  Store("CurrentVersion", "2.0.0");
  EXPECT_FALSE(Call("IsNewVersionAvailable"));
  Store("CurrentVersion", "1.2.9");
  EXPECT_TRUE(Call("IsNewVersionAvailable"));
  // Four calls gave four requests: the answer is fetched anew each time, not remembered from an
  // earlier call.
  ASSERT_EQ(server.Requests().size(), 4u);
  EXPECT_EQ(server.Requests()[0].request_line(), "GET /files/Chartivo.version HTTP/1.0");
  // The check by itself shows neither a window nor a message box.
  EXPECT_TRUE(script.History().empty());
}

TEST_F(AutoUpdateTest, AutoCheckAsksOnlyWhenSwitchedOn) {
  Product(server.HostWithPort());
  server.Serve("/files/Chartivo.version", Reply("9.0.0"));
  EXPECT_FALSE(Call("AutoCheck"));  // never chosen
  Store("AutoCheck", "0");
  EXPECT_FALSE(Call("AutoCheck"));
  // Neither the absent setting nor "0" caused a request, so the choice is tested before the
  // network is touched. The served 9.0.0 would otherwise have given true.
  EXPECT_TRUE(server.Requests().empty());
  Store("AutoCheck", "1");
  EXPECT_TRUE(Call("AutoCheck"));
  EXPECT_EQ(server.Requests().size(), 1u);
  // A text that is not a number raises an error to the caller here, unlike the window, which
  // treats the same text as no choice made.
  Store("AutoCheck", "yes");
  try {
    Call("AutoCheck");
    ADD_FAILURE() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), pa::errnum::TypeMismatch);
  }
}

TEST_F(AutoUpdateTest, UnreachableHostsAndRefusedHomesGiveFalseSilently) {
  Store("AutoCheck", "1");
  // A known text is planted in the shared window, so that a failed check overwriting it would show
  // up at the end of the test.
  Window().NewVersion("kept");
  const std::string refused = "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort());
  // Only the first home is well formed, and its port is closed. Two of the others contain the live
  // server's address with a path or a scheme added, so accepting them could leave a request in the
  // server's list, which is checked after the loop.
  for (const std::string& home : {refused, std::string("evil.test/x?"), server.HostWithPort() + "/files",
                                  std::string("http://") + server.HostWithPort(), std::string()}) {
    SCOPED_TRACE(home);
    Product(home);
    EXPECT_FALSE(Call("IsNewVersionAvailable"));
    EXPECT_FALSE(Call("AutoCheck"));
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(script.History().empty());
  // The window's version text is left alone: the first show after a choice tells it.
  Store("AutoCheck", "0");
  // The flag is set by hand because no check succeeded. Together with the stored "0" it leads
  // Form_Activate to the new-version sentence, where the planted text can be read.
  Window().IsNewVersion(true);
  script.Press("cmdClose");
  update->ShowInfo();
  EXPECT_NE(script.History().at(0).Text("lblInfo").find("The new version kept is"), std::string::npos);
}

TEST_F(AutoUpdateTest, FirstShowTicksTheBoxAndCloseSwitchesTheCheckOn) {
  Product(server.HostWithPort());
  int box = -1;
  // The steps are queued before ShowInfo, since the window is modal and the driver plays them
  // while it is open. The box is read in the first step, before the close button saves it.
  script.Do("read the box", [&](pu::Form& f) { box = static_cast<frmInfo&>(f).chkAutoCheck.Value(); })
      .Press("cmdClose");
  pa::CallByName(*update, "ShowInfo", pa::MemberKind::Method);
  ASSERT_EQ(script.History().size(), 1u);
  EXPECT_EQ(script.History()[0].caption, "Chartivo autoupdate");
  EXPECT_EQ(script.History()[0].Text("lblInfo"),
            "\r\n    Click the News button to open the product news page.");
  EXPECT_EQ(box, pu::vbChecked);
  // Nobody touched the box: closing saved the tick that the first show had put there, and that
  // switches the check on.
  EXPECT_EQ(Stored("AutoCheck"), "1");
  EXPECT_FALSE(Window().IsShown());
}

TEST_F(AutoUpdateTest, TheWindowTellsTheVersionOnceTheUserHasChosen) {
  Store("AutoCheck", "0");
  Store("CurrentVersion", "1.0.0");
  Product(server.HostWithPort());
  int box = -1;
  script.Do("read the box", [&](pu::Form& f) { box = static_cast<frmInfo&>(f).chkAutoCheck.Value(); })
      .Press("cmdClose");
  update->ShowInfo();
  EXPECT_EQ(box, pu::vbUnchecked);
  EXPECT_EQ(script.History().at(0).Text("lblInfo"),
            "\r\n    Your version 1.0.0 is up to date.\r\n\r\n    Click the Download button to open\r\n"
            "    the product download page in Internet Explorer.\r\n\r\n"
            "    Click the News button to open the product news page.");
  // An unticked box is saved as "0", so the choice survives and the next show still tells the
  // version.
  EXPECT_EQ(Stored("AutoCheck"), "0");

  server.Serve("/files/Chartivo.version", Reply("2.1.0"));
  // A successful check passes its result on to the window: 2.1.0 is later than the stored 1.0.0,
  // and the next show names it.
  EXPECT_TRUE(update->IsNewVersionAvailable());
  script.Tick("chkAutoCheck").Press("cmdClose");
  update->ShowInfo();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(script.History().at(1).Text("lblInfo").rfind(
                "\r\n    The new version 2.1.0 is available for download.\r\n", 0),
            0u);
  EXPECT_EQ(Stored("AutoCheck"), "1");
}

TEST_F(AutoUpdateTest, ClosingByTheTitleBarWritesNothing) {
  Store("AutoCheck", "0");
  Product(server.HostWithPort());
  // The box is changed but the close button is never pressed, so its handler, which does the
  // saving, does not run and the "0" stays.
  script.Tick("chkAutoCheck").CloseByFrame();
  update->ShowInfo();
  EXPECT_EQ(Stored("AutoCheck"), "0");
  // The next show has the product's texts again.
  script.Press("cmdClose");
  update->ShowInfo();
  EXPECT_EQ(script.History().at(1).caption, "Chartivo autoupdate");
}

TEST_F(AutoUpdateTest, DownloadAndNewsOpenTheProductPagesEachTime) {
  Store("AutoCheck", "0");
  Product("www.example.test:8080");
  // The page buttons leave the window open, so all four presses belong to one show and the history
  // ends with a single entry.
  script.Press("cmdDownload").Press("cmdDownload").Press("cmdNews").Press("cmdClose");
  update->ShowInfo();
  EXPECT_EQ(recorder->urls, (std::vector<std::string>{"http://www.example.test:8080/download.htm",
                                                      "http://www.example.test:8080/download.htm",
                                                      "http://www.example.test:8080/news.htm"}));
  EXPECT_TRUE(script.History().size() == 1u);
}

TEST_F(AutoUpdateTest, AHomeThatIsNoHostNameIsRefusedInTheWindowsErrorBox) {
  Store("AutoCheck", "0");
  Product("evil.test/x?y=");
  // The answer is for the error box that opens while cmdNews is being handled. The window is still
  // there afterwards and needs its own close.
  script.Press("cmdNews").Answer(pu::vbOK).Press("cmdClose");
  update->ShowInfo();
  EXPECT_TRUE(recorder->urls.empty());
  ASSERT_EQ(script.History().size(), 2u);
  // The 104 is the number OpenPage passes to Trap for its navigation step. The host test comes
  // before the Navigate call there, which is why no address was launched.
  EXPECT_EQ(
      script.History()[1].prompt,
      "The product home is not a host name: evil.test/x?y=\r\nin qvorAU.frmInfo.cmdNews_Click at line 104");
  EXPECT_EQ(script.History()[1].buttons, pu::vbOKOnly);
}

TEST(AutoUpdateMembers, ResolveByNameAndDispIdInInterfaceOrder) {
  ps::testing::ScopedTestHome home{"qvorau"};
  {
    // The object lives in an inner block, so it is gone before the default instances are released
    // at the end.
    AutoUpdate o;
    const pa::ClassInfo& info = *o.GetClassInfo();
    EXPECT_EQ(info.ProgId(), "qvorAU.AutoUpdate");
    EXPECT_EQ(info.Clsid(), "{F91BB836-642D-4F63-9BF0-15AE4A2F768F}");
    EXPECT_EQ(info.Iid(), "{058DED3D-A4BB-4300-B042-AD6D9D105E36}");
    const char* order[] = {"ProductName", "ProductHome", "ShowInfo", "IsNewVersionAvailable", "AutoCheck"};
    // Ids follow the order of the list without gaps: ShowInfo, at index 2, has 0x60030002. Moving
    // a member would change the ids that callers may have bound to.
    for (std::size_t i = 0; i < std::size(order); ++i) {
      SCOPED_TRACE(order[i]);
      const pa::DispId id = pa::GetIdOfName(info, order[i]);
      EXPECT_EQ(id, 0x60030000 + static_cast<pa::DispId>(i));
      const pa::MemberKind kind = i < 2 ? pa::MemberKind::PropertyGet : pa::MemberKind::Method;
      ASSERT_NE(info.Find(id, kind), nullptr);
      EXPECT_EQ(info.Find(id, kind)->name, order[i]);
    }
    pa::ClassRegistry registry;
    RegisterClasses(registry);
    EXPECT_TRUE(registry.CreateObject("qvorAU.AutoUpdate"));
  }
  pu::ReleaseDefaultInstances();
}

}  // namespace
}  // namespace qvorau
