// A user points the CBOE, Google and Pifin sources elsewhere through the registry; each new
// manager applies the values, and without them (or with them empty) the services' own hosts.
#include <gtest/gtest.h>

#include "cvdl/cdata_sources.h"
#include "cvdl/cmanager.h"
#include "cvdl/source_hosts.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "web_test_support.h"

namespace cvdl::web_test {
namespace {

namespace ps = platform::system;

// The hosts and the registry values outlive a single test, so both are put back around each one.
class WebHostsTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Cleared here as well as at the end, so values left by a run that was cut short cannot reach
    // the first manager.
    ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
    root_ = test_support::FreshTestFolder("web-hosts-");
    ps::SetDriveRoot('C', root_.string());
  }
  void TearDown() override {
    LibraryTest::TearDown();
    ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
    ps::SetDriveRoot('C', "");
    // The hosts a manager applies stay set after it is gone. Without these resets, later tests in
    // the process would ask the example hosts.
    SetHost(SourceHost::Cboe, DefaultHost(SourceHost::Cboe));
    SetHost(SourceHost::GoogleHistory, DefaultHost(SourceHost::GoogleHistory));
    SetHost(SourceHost::Pifin, DefaultHost(SourceHost::Pifin));
    ps::ResetMessageLoop();
    std::filesystem::remove_all(root_);
  }
  // A failed ASSERT returns only from this helper, and Google Test allows it only in functions
  // that return void.
  static void SetValue(const char* name, const std::string& host) {
    ps::HKEY key = 0;
    ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
              ps::ERROR_SUCCESS);
    ASSERT_EQ(ps::RegWriteString(key, name, host, ps::REG_SZ), ps::ERROR_SUCCESS);
    ps::RegCloseKey(key);
  }

  std::filesystem::path root_;
};

TEST_F(WebHostsTest, EachNewManagerAppliesTheHostValues) {
  FixtureServer server;
  // A header without rows is enough: the session then ends with error number 0.
  server.Serve("/cgi-bin/pifin/q.php", Reply("Date\tOpen\tHigh\tLow\tClose\tVolume\tOpenInt\n"));
  SetValue("CboeHost", "cboe.example.test:8080");
  SetValue("GoogleHistoryHost", "google.example.test");
  // Pifin alone gets a host that answers, so the download below shows that the value is used and
  // not merely stored.
  SetValue("PifinHost", server.HostWithPort());
  {
    auto manager = MakeRef<CManager>();
    EXPECT_EQ(HostOf(SourceHost::Cboe), "cboe.example.test:8080");
    EXPECT_EQ(HostOf(SourceHost::GoogleHistory), "google.example.test");
    EXPECT_EQ(HostOf(SourceHost::Pifin), server.HostWithPort());
    const Ref<CSession> session = manager->DataSources()->Item(Variant("Pifin"))->CreateSession();
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant("CL"));
    session->Start();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(session->Error().ErrorNumber, 0);
  }
  SetValue("CboeHost", "");
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo");
  // The temporary manager is built and released at once. The hosts still hold the first manager's
  // values at this point, so building one has to put the defaults back actively.
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::Cboe), DefaultHost(SourceHost::Cboe));
  EXPECT_EQ(HostOf(SourceHost::GoogleHistory), DefaultHost(SourceHost::GoogleHistory));
  EXPECT_EQ(HostOf(SourceHost::Pifin), DefaultHost(SourceHost::Pifin));
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl::web_test
