/*
 * Checks that host names can be mapped to local fixture servers, so that a request for an invented
 * name is answered by one of them. The map belongs to the process, not to a session: Get opens a
 * fresh session for each call and still sees the entries made through MapHost. The fixture
 * therefore clears it after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/net/http.h"
#include "platform/net/testing/fixture_server.h"

namespace platform::net {
namespace {

using testing::FixtureReply;
using testing::FixtureServer;

// The body of one GET, or "<failed>" when no reply came.
std::string Get(const std::string& host, const std::string& resource) {
  HttpSession session("Marketbook test");
  auto connection = session.Connect(host, 0, "", "");
  if (!connection) return "<no connection>";
  auto request = connection->OpenRequest("GET", resource, "HTTP/1.0", "", false);
  if (!request || !request->Send({}, "")) return "<failed>";
  std::string body;
  // Read appends to the body, so the loop needs no statement of its own.
  while (request->Read(body) > 0) {
  }
  // A reply cut short also counts as failed, even when part of its body arrived.
  return request->Failed() ? "<failed>" : body;
}

class HostMapTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearHostMap(); }
  // Two servers give different bodies for the same path, so the body tells which one answered.
  FixtureServer a, b;
};

TEST_F(HostMapTest, AMappedNameReachesItsTargetAndStillNamesItself) {
  FixtureReply one;
  one.body = "from a";
  a.Serve("/x", one);
  FixtureReply two;
  two.body = "from b";
  b.Serve("/x", two);
  ASSERT_TRUE(MapHost("hist3.example.test", a.HostWithPort()));
  ASSERT_TRUE(MapHost("HIST4.Example.Test", b.HostWithPort()));
  EXPECT_EQ(Get("hist3.example.test", "/x"), "from a");
  EXPECT_EQ(Get("Hist4.example.test:8080", "/x"), "from b");  // any port, any letter case
  ASSERT_EQ(b.Requests().size(), 1u);
  // Mapping changes only where the connection goes; the Host header keeps the caller's spelling
  // and port.
  EXPECT_EQ(b.Requests()[0].Header("Host"), "Hist4.example.test:8080");
  // Removing one entry leaves the others; an unmapped unknown name does not resolve.
  ASSERT_TRUE(MapHost("hist4.example.test", ""));
  EXPECT_EQ(Get("hist3.example.test", "/x"), "from a");
  EXPECT_EQ(Get("hist4.example.test", "/x"), "<failed>");
  ClearHostMap();
  EXPECT_EQ(Get("hist3.example.test", "/x"), "<failed>");
}

TEST_F(HostMapTest, MalformedEntriesAreRefused) {
  EXPECT_FALSE(MapHost("", a.HostWithPort()));
  EXPECT_FALSE(MapHost("host:80", a.HostWithPort()));
  EXPECT_FALSE(MapHost("a/b", a.HostWithPort()));
  EXPECT_FALSE(MapHost("good.test", "bad host:1"));
  EXPECT_FALSE(MapHost("good.test", "127.0.0.1:99999"));
  // The two refused entries for this name left nothing behind, so it stays unresolvable.
  EXPECT_EQ(Get("good.test", "/x"), "<failed>");
}

}  // namespace
}  // namespace platform::net
