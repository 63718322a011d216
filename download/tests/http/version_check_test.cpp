/*
 * Checks how version texts compare with the library's own version, first directly and then through
 * a version file fetched over HTTP. The fixture points the MakerWeb host at a local server, so
 * CheckVersionOnServer reads whatever Publish last placed under the version path. The host setting
 * outlives a single test, so SetUp saves it and TearDown puts it back. The failures tried here are
 * expected to read as "no newer version", not as errors.
 */
#include "cvdl/version_check.h"

#include <gtest/gtest.h>

#include <string>

#include "cvdl/source_hosts.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/message_loop.h"

namespace cvdl {
namespace {

using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

TEST(VersionCompare, MajorThenMinorThenRevision) {
  const LibraryVersion own{1, 0, 291};
  struct Case {
    const char* text;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.292", true},
      {"1.0.291", false},
      {"1.0.290", false},
      {"1.1.0", true},
      {"2.0.0", true},
      {"0.9.999", false},  // older, although its revision is greater
      {"0.1.300", false},
      {"1.0.300", true},
      {"1.0.292\r\n", true},  // a line break at the end of the file
      {" 1 . 0 . 292 ", true},
      {"1.0", false},
      {"1.0.292.1", false},
      {"1.0.x", false},
      {"x.0.999", false},
      {"1..292", false},
      {"", false},
      {"-1.0.292", false},
      {"1.0.+292", false},
      {"1.0.99999999999", false},  // beyond 32 bits
      {"<html>404</html>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.text, own), c.newer) << '"' << c.text << '"';
  // Against 2.0.291, equal major and minor parts leave revision 0 below 291; a greater minor or
  // revision cannot make up for the smaller major 1.
  EXPECT_FALSE(IsNewerVersion("2.0.0", LibraryVersion{2, 0, 291}));
  EXPECT_FALSE(IsNewerVersion("1.1.0", LibraryVersion{2, 0, 291}));
  EXPECT_FALSE(IsNewerVersion("1.0.300", LibraryVersion{2, 0, 291}));
}

class VersionCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::system::ResetMessageLoop();
    // The old host must be read before it is overwritten, or TearDown would put back the address
    // of this test's own server.
    saved_host = HostOf(SourceHost::MakerWeb);
    SetHost(SourceHost::MakerWeb, server.HostWithPort());
  }
  void TearDown() override {
    SetHost(SourceHost::MakerWeb, saved_host);
    platform::system::ResetMessageLoop();
  }
  void Publish(const std::string& text) {
    FixtureReply reply;
    reply.body = text;
    server.Serve("/files/CVDL.version", reply);
  }
  static std::string Text(const LibraryVersion& v) {
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Revision);
  }

  FixtureServer server;
  std::string saved_host;
};

TEST_F(VersionCheckTest, FetchesTheVersionFileAndCompares) {
  const LibraryVersion own = OwnVersion();
  Publish(std::to_string(own.Major) + "." + std::to_string(own.Minor) + "." +
          std::to_string(own.Revision + 1) + "\n");
  EXPECT_TRUE(CheckVersionOnServer());
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line(), "GET /files/CVDL.version HTTP/1.0");
  EXPECT_TRUE(requests[0].body.empty());

  // Publishing again replaces the reply at the same path. This time the text equals the library's
  // own version, which is not newer.
  Publish(Text(own));
  EXPECT_FALSE(CheckVersionOnServer());
}

TEST_F(VersionCheckTest, FailuresMeanNoNewVersion) {
  // No version file: the 404 page is judged as a version text.
  EXPECT_FALSE(CheckVersionOnServer());
  SetHost(SourceHost::MakerWeb, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  EXPECT_FALSE(CheckVersionOnServer());
  // A host name the client refuses to use raises nothing either.
  SetHost(SourceHost::MakerWeb, "bad host\r\n");
  EXPECT_FALSE(CheckVersionOnServer());
}

}  // namespace
}  // namespace cvdl
