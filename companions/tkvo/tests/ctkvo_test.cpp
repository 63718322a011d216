// cTkvo against the loopback fixture server: bodies, the status it keeps, and its members.
#include "tkvo/ctkvo.h"

#include <gtest/gtest.h>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/message_loop.h"

namespace tkvo {
namespace {

namespace pa = platform::automation;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

FixtureReply Reply(int status, std::string body, std::string type = "text/plain") {
  FixtureReply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(type);
  return r;
}

class CTkvoTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::system::ResetMessageLoop(); }
  void TearDown() override { platform::system::ResetMessageLoop(); }
  // Goes through Invoke with however many arguments the test gives, so a short list also tests the
  // defaults: path and host alone mean no credentials and "GET".
  pa::Variant Download(std::vector<pa::Variant> args) {
    return pa::Invoke(*object, "DownloadURL", pa::MemberKind::Method, args);
  }
  std::int16_t Code() {
    return pa::CallByName(*object, "WinInetStatusCode", pa::MemberKind::PropertyGet).AsInteger();
  }
  std::string Description() {
    return pa::CStr(pa::CallByName(*object, "WinInetDescription", pa::MemberKind::PropertyGet));
  }

  FixtureServer server;
  pa::Ref<cTkvo> object = pa::MakeRef<cTkvo>();
};

TEST_F(CTkvoTest, ASuccessfulCallReturnsTheBodyWithStatusDone) {
  server.Serve("/quotes.csv?s=MSFT", Reply(200, "MSFT,27.5\r\n"));
  // A new object already has code 0, so the code alone does not prove a finished download; the
  // description is still empty until a call completes.
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Description(), "");
  const pa::Variant body = Download({"/quotes.csv?s=MSFT", server.HostWithPort()});
  EXPECT_EQ(body.Type(), pa::VarType::String);
  EXPECT_EQ(body.AsString(), "MSFT,27.5\r\n");
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Description(), "Done");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].request_line(), "GET /quotes.csv?s=MSFT HTTP/1.0");
}

TEST_F(CTkvoTest, AnEmptyBodyIsDoneAndOnlyTheStatusTellsItFromAFailure) {
  // The body and the content type are both empty, yet the reply is complete and has to count as a
  // success.
  server.Serve("/empty", Reply(200, "", ""));
  EXPECT_EQ(pa::CStr(Download({"/empty", server.HostWithPort()})), "");
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Description(), "Done");
}

TEST_F(CTkvoTest, FailedStepsLeaveTheirCodeAndDescription) {
  const std::string refused = "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort());
  struct Case {
    const char* name;
    std::string host;
    std::string method;
    std::int16_t code;
    const char* description;
  };
  // Each case gets one step further than the one before: the malformed host stops at connecting
  // (4), the verb with a blank at opening the request (5), and the closed port only at sending
  // (8).
  const Case cases[] = {
      {"malformed host", "no such/host", "GET", 4, "Connect Error"},
      {"invalid verb", server.HostWithPort(), "GE T", 5, "Http Open Error"},
      {"refused connection", refused, "GET", 8, "Http Send Error"},
  };
  // The path exists on the server, so the failures come from the host or the verb and not from a
  // missing page.
  server.Serve("/ok", Reply(200, "ok"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pa::Variant result = Download({"/ok", c.host, "", "", c.method});
    // A failed call still gives a String, not an empty Variant, so callers can use the result as
    // text without testing its type.
    EXPECT_EQ(result.Type(), pa::VarType::String);
    EXPECT_EQ(result.AsString(), "");
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Description(), c.description);
  }
  // The invalid verb was aimed at the live server, so an empty list shows that it was refused
  // before anything was sent.
  EXPECT_TRUE(server.Requests().empty());
  // The caller may set both; the next call replaces them.
  pa::CallByName(*object, "WinInetStatusCode", pa::MemberKind::PropertyLet, std::int16_t{99});
  pa::CallByName(*object, "WinInetDescription", pa::MemberKind::PropertyLet, "mine");
  EXPECT_EQ(Code(), 99);
  EXPECT_EQ(Description(), "mine");
  // The same object works again after three failures and after values set from outside.
  Download({"/ok", server.HostWithPort()});
  EXPECT_EQ(Description(), "Done");
}

TEST_F(CTkvoTest, EachCallSendsItsOwnMethodResourceAndCredentials) {
  FixtureReply challenge = Reply(401, "denied");
  // The challenge makes the client answer with the user name and password; without it the
  // credentials would have no occasion to be sent.
  challenge.headers = {{"WWW-Authenticate", "Basic realm=\"files\""}};
  server.Serve("/private", challenge);
  server.Serve("/a", Reply(200, "A"));
  server.Serve("/b", Reply(200, "B"));
  Download({"/private", server.HostWithPort(), "user", "secret"});
  // The server has "A" for this path, but a reply to HEAD carries no body, so the result is empty
  // although the call succeeded.
  EXPECT_EQ(pa::CStr(Download({"/a", server.HostWithPort(), "", "", "HEAD"})), "");
  EXPECT_EQ(pa::CStr(Download({"/b", server.HostWithPort()})), "B");
  const auto requests = server.Requests();
  // Only a lower limit is checked, because answering the challenge may take more than one request.
  // For the same reason the later two requests are counted from the end of the list.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_TRUE(requests[requests.size() - 2].request_line() == "HEAD /a HTTP/1.0");
  EXPECT_EQ(requests.back().request_line(), "GET /b HTTP/1.0");
  // Credentials of the first call were not sent again.
  EXPECT_FALSE(requests.back().HasHeader("Authorization"));
  EXPECT_FALSE(requests[requests.size() - 2].HasHeader("Authorization"));
  // The whole list is searched, since the position of the request with the credentials is not
  // fixed.
  bool authorised = false;
  for (const auto& r : requests)
    authorised = authorised || (r.target == "/private" && r.HasHeader("Authorization"));
  EXPECT_TRUE(authorised);
}

TEST_F(CTkvoTest, AnEmptyHostKeepsTheResourceOfTheEarlierCallAndReachesNoServer) {
  server.Serve("/a", Reply(200, "A"));
  Download({"/a", server.HostWithPort()});
  // The new path is not taken over when the host is empty, and the host of the first call is not
  // reused either: the request count below stays at 1.
  EXPECT_EQ(pa::CStr(Download({"/other"})), "");
  // Any code but 0 will do here; the test does not tie itself to the step at which the client
  // gives up.
  EXPECT_NE(Code(), 0);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CTkvoMembers, ResolveByNameAndDispIdInInterfaceOrder) {
  cTkvo o;
  const pa::ClassInfo& info = *o.GetClassInfo();
  EXPECT_EQ(info.ProgId(), "Tkvo.cTkvo");
  EXPECT_EQ(info.Clsid(), "{CAB2F314-49A6-42D7-AA0A-E50F93214F09}");
  EXPECT_EQ(info.Iid(), "{828F8721-5565-48E3-8148-A3560E6FB576}");
  const char* order[] = {"WinInetDescription", "WinInetStatusCode", "DownloadURL"};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    SCOPED_TRACE(order[i]);
    const pa::DispId id = pa::GetIdOfName(info, order[i]);
    // The ids run on from the first one in list order, so DownloadURL, at index 2, has 0x60030002.
    EXPECT_EQ(id, 0x60030000 + static_cast<pa::DispId>(i));
    const pa::MemberKind kind = i < 2 ? pa::MemberKind::PropertyGet : pa::MemberKind::Method;
    ASSERT_NE(info.Find(id, kind), nullptr);
    EXPECT_EQ(info.Find(id, kind)->name, order[i]);
    if (i < 2) {
      // Both properties can also be written, under the same id as their getter; DownloadURL has no
      // such second entry to look for.
      EXPECT_NE(info.Find(id, pa::MemberKind::PropertyLet), nullptr);
    }
  }
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  EXPECT_TRUE(registry.CreateObject("Tkvo.cTkvo"));
  // The class can be created by its class id as well as by its program name, and registration has
  // to provide both.
  EXPECT_TRUE(registry.CreateObject("{CAB2F314-49A6-42D7-AA0A-E50F93214F09}"));
}

}  // namespace
}  // namespace tkvo
