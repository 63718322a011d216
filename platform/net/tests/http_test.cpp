/*
 * Runs the HTTP client against servers on the local machine and checks both sides: what the server
 * received and what the caller is told. Most tests go through Fetch, which connects, opens a
 * request, sends it and reads until an empty read. Tests that need a step to fail, or that look
 * between steps, make the calls themselves. The tests at the end check the handling of resources
 * and endpoints as plain functions, with no server.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/testing/fixture_server.h"
#include "platform/net/testing/raw_server.h"

namespace platform::net {
namespace {

using testing::FixtureReply;
using testing::FixtureServer;

// Leaves the other fields at their defaults, which the first GET test sees as status 200 and type
// text/plain.
FixtureReply Reply(std::string body) {
  FixtureReply reply;
  reply.body = std::move(body);
  return reply;
}

// The defaults are what a test sees when Fetch gives up early. `failed` is filled in only after
// the body was read, so false means a complete reply only together with `sent`.
struct Fetched {
  bool sent = false;
  int status = 0;
  std::string body;
  bool failed = false;
  // The size of each read in order, with the closing 0 included.
  std::vector<std::size_t> reads;
  std::unique_ptr<HttpRequest> request;
};

class HttpTest : public ::testing::Test {
 protected:
  // One request with the layer's steps; `body` non-empty sends a form.
  Fetched Fetch(const std::string& method, const std::string& resource, const std::string& body = {},
                const std::string& referer = {}) {
    Fetched f;
    // The port argument stays 0 because the host text already carries the server's port.
    auto connection = session.Connect(server.HostWithPort(), 0, "", "");
    EXPECT_NE(connection, nullptr);
    if (!connection) return f;
    f.request = connection->OpenRequest(method, resource, "HTTP/1.0", referer, true);
    EXPECT_NE(f.request, nullptr) << connection->LastError();
    if (!f.request) return f;
    HeaderList headers;
    // Only the type is set here; the tests expect Send to add Content-Length by itself.
    if (!body.empty()) headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    f.sent = f.request->Send(headers, body);
    if (!f.sent) return f;
    f.status = f.request->StatusCode();
    while (true) {
      const std::size_t n = f.request->Read(f.body);
      // The size is recorded before the check for 0, so the closing empty read is in the list as
      // well.
      f.reads.push_back(n);
      if (n == 0) break;
    }
    // Asked only after the loop, because an empty read ends a complete body and a broken one
    // alike; Failed tells them apart.
    f.failed = f.request->Failed();
    // Keeps the connection until the fixture goes, since the caller goes on using `f.request`
    // after this method returns.
    connections.push_back(std::move(connection));
    return f;
  }

  // Members are destroyed in reverse order: the connections go before their session, and the
  // session before the server.
  FixtureServer server;
  HttpSession session{"Marketbook test"};
  std::vector<std::unique_ptr<HttpConnection>> connections;
};

TEST_F(HttpTest, GetSendsExactRequestLineAndHeaders) {
  server.Serve("/quotes.csv", Reply("a,b\n1,2\n"));
  const Fetched f = Fetch("", "/quotes.csv?s=IBM&f=sl1", "", "http://ref.example/");
  ASSERT_TRUE(f.sent);
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "a,b\n1,2\n");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.request_line(), "GET /quotes.csv?s=IBM&f=sl1 HTTP/1.0");
  EXPECT_EQ(r.Header("Host"), server.HostWithPort());
  EXPECT_EQ(r.Header("User-Agent"), "Marketbook test");
  EXPECT_EQ(r.Header("Referer"), "http://ref.example/");
  EXPECT_EQ(r.Header("Pragma"), "no-cache");
  EXPECT_FALSE(r.HasHeader("Accept"));
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  EXPECT_FALSE(r.HasHeader("Authorization"));
  EXPECT_EQ(r.headers.size(), 4u);
  EXPECT_EQ(f.request->Method(), "GET");
  EXPECT_EQ(f.request->ContentType(), "text/plain");
  EXPECT_EQ(f.request->ContentLength(), 8);
}

TEST_F(HttpTest, PostSendsFormBody) {
  server.Serve("/form", Reply("ok"));
  const Fetched f = Fetch("POST", "/form", "a=1&b=two");
  ASSERT_TRUE(f.sent);
  const auto r = server.Requests().at(0);
  EXPECT_EQ(r.request_line(), "POST /form HTTP/1.0");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  // "a=1" is 3 bytes, "&" is 1 and "b=two" is 5, which makes 9.
  EXPECT_EQ(r.Header("Content-Length"), "9");
  EXPECT_EQ(r.body, "a=1&b=two");
  EXPECT_FALSE(r.HasHeader("Expect"));
  EXPECT_EQ(f.body, "ok");
}

// A body does not turn an empty method into POST; the form is still sent, with its length of 3.
TEST_F(HttpTest, BodyWithEmptyMethodIsAGetWithABody) {
  server.Serve("/form", Reply("ok"));
  ASSERT_TRUE(Fetch("", "/form", "x=1").sent);
  const auto r = server.Requests().at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.Header("Content-Length"), "3");
}

// An escape such as "%5E" must not be encoded a second time, and "+", "|" and bytes above 127 go
// out as they are. Only the space changes. CanonicalizeResource leaves a space in the query alone,
// as its own test shows, so the "%20" comes from another step.
TEST_F(HttpTest, QueryIsSentByteForByte) {
  server.Serve("/q", Reply("ok"));
  ASSERT_TRUE(Fetch("GET", "/q?s=%5EDJI&f=a+b&x=|~^\xC3\xA9").sent);
  ASSERT_TRUE(Fetch("GET", "/q?name=a b").sent);
  const auto requests = server.Requests();
  EXPECT_EQ(requests.at(0).target, "/q?s=%5EDJI&f=a+b&x=|~^\xC3\xA9");
  // A bare space would split the request line.
  EXPECT_EQ(requests.at(1).target, "/q?name=a%20b");
}

// An HTTP error status is not a transport failure: Send succeeds, the page can be read and Failed
// stays false.
TEST_F(HttpTest, NotFoundPageIsAReply) {
  const Fetched f = Fetch("GET", "/missing");
  ASSERT_TRUE(f.sent);
  EXPECT_EQ(f.status, 404);
  EXPECT_FALSE(f.failed);
  EXPECT_NE(f.body.find("404"), std::string::npos);
}

// 10000 bytes come as 4096 + 4096 + 1808, then 0. Callers stop on the 0, not on a short read.
TEST_F(HttpTest, ReadsAtMost4096BytesAndEndsWithAnEmptyRead) {
  server.Serve("/big", Reply(std::string(10000, 'x')));
  const Fetched f = Fetch("GET", "/big");
  EXPECT_EQ(f.reads, (std::vector<std::size_t>{4096, 4096, 1808, 0}));
  EXPECT_EQ(f.body.size(), 10000u);
}

TEST_F(HttpTest, ChunkedBodyWithoutContentLength) {
  std::string body;
  // The numbers and commas make 13890 bytes: 17 chunks of 777 and a last one of 681. Chunk ends
  // thus fall inside numbers and do not line up with the 4096-byte reads.
  for (int i = 0; i < 3000; ++i) body += std::to_string(i) + ",";
  FixtureReply reply = Reply(body);
  reply.chunked = true;
  reply.chunk_size = 777;
  server.Serve("/chunked", reply);
  const Fetched f = Fetch("GET", "/chunked");
  EXPECT_EQ(f.body, body);
  // An unknown length is reported as no value, which differs from a length of 0.
  EXPECT_FALSE(f.request->ContentLength().has_value());
  EXPECT_FALSE(f.failed);
}

TEST_F(HttpTest, TenMegabyteBodyArrivesIntact) {
  std::string body(std::size_t{10} * 1024 * 1024, '\0');
  // 7919 leaves 15 when divided by 26, so the text steps through the alphabet by 15 (a, p, e, ...)
  // and repeats only after 26 bytes. A lost or doubled block of 4096 bytes would shift the rest by
  // 14 letters of that cycle and be noticed.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7919) % 26);
  server.Serve("/huge", Reply(body));
  const Fetched f = Fetch("GET", "/huge");
  EXPECT_EQ(f.body.size(), body.size());
  // Compared as a bool so that a failure does not print two texts of ten megabytes.
  EXPECT_TRUE(f.body == body);
}

// The server promises 5000 bytes and closes after 1000. The headers arrived, so Send succeeds and
// the 1000 bytes are handed over; only Failed shows that the rest is lacking.
TEST_F(HttpTest, EarlyCloseIsReportedAsFailed) {
  FixtureReply reply = Reply(std::string(5000, 'y'));
  reply.close_after = 1000;
  server.Serve("/cut", reply);
  const Fetched f = Fetch("GET", "/cut");
  ASSERT_TRUE(f.sent);
  EXPECT_EQ(f.body.size(), 1000u);
  EXPECT_TRUE(f.failed);
}

// Connect and OpenRequest both succeed against a closed port: the refusal shows up only in Send.
// Callers must check Send even when they hold a valid request.
TEST_F(HttpTest, RefusedConnectionFailsTheSend) {
  auto connection = session.Connect("127.0.0.1", FixtureServer::ClosedPort(), "", "");
  ASSERT_NE(connection, nullptr);
  auto request = connection->OpenRequest("GET", "/", "HTTP/1.0", "", true);
  ASSERT_NE(request, nullptr);
  EXPECT_FALSE(request->Send({}, ""));
  EXPECT_TRUE(request->Failed());
  EXPECT_FALSE(request->LastError().empty());
}

TEST_F(HttpTest, SlowServerHitsTheReceiveTimeout) {
  FixtureReply reply = Reply("late");
  reply.delay_ms = 500;
  server.Serve("/slow", reply);
  Timeouts timeouts;
  // The server waits 500 ms before it answers, well past the 150 ms allowed for receiving but
  // within the 1000 ms for connecting, so it is the reply that times out.
  timeouts.connect = 1000;
  timeouts.receive = 150;
  timeouts.send = 150;
  session.SetTimeouts(timeouts);
  // The request that waits is told before the wait.
  std::vector<std::string> told;
  SetRequestObserver([&](const std::string& url) { told.push_back(url); });
  const Fetched f = Fetch("GET", "/slow");
  // The observer is shared by the whole process and holds a reference to the local `told`, so it
  // is removed before that list goes out of scope.
  SetRequestObserver({});
  // The time-out strikes before any header came, so it is Send that fails and no body is read.
  EXPECT_FALSE(f.sent);
  EXPECT_TRUE(f.request->Failed());
  EXPECT_EQ(f.request->LastError(), "Operation timed out");
  EXPECT_EQ(told, std::vector<std::string>{"http://" + server.HostWithPort() + "/slow"});
}

// A reply trickled a byte at a time, each within the time-out, is held to the time-out in all,
// as a silence is.
TEST_F(HttpTest, ATrickledReplyHitsTheTimeoutInAll) {
  platform::net::testing::RawReply trickle;
  trickle.pieces.push_back("HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n");
  for (int i = 0; i < 40; ++i) trickle.pieces.push_back("z");
  // Forty pieces 100 ms apart take about four seconds. Each pause is far below the limit of 700
  // ms, so only a limit on the whole exchange can end it.
  trickle.pause_ms = 100;
  platform::net::testing::RawServer raw(trickle);
  Timeouts timeouts;
  timeouts.connect = 1000;
  timeouts.receive = timeouts.send = 700;
  session.SetTimeouts(timeouts);
  auto connection = session.Connect(raw.HostWithPort(), 0, "", "");
  ASSERT_NE(connection, nullptr);
  auto request = connection->OpenRequest("GET", "/", "HTTP/1.0", "", true);
  ASSERT_NE(request, nullptr);
  std::string body;
  // The time-out may strike in Send or in a later Read; either is fine, since only the final state
  // is checked.
  if (request->Send({}, ""))
    while (request->Read(body) > 0) {
    }
  EXPECT_TRUE(request->Failed());
  EXPECT_TRUE(request->TimedOut());
  EXPECT_EQ(request->LastError(), "Operation timed out");
  EXPECT_LT(body.size(), 40u);
}

TEST_F(HttpTest, StepHookRunsAfterEveryStepAndMayCancel) {
  server.Serve("/big", Reply(std::string(9000, 'z')));
  std::vector<Step> steps;
  // Stays null until Send has returned; the hook runs during the earlier steps too and must not
  // touch a request it does not have yet.
  HttpRequest* current = nullptr;
  session.SetStepHook([&](Step s) {
    steps.push_back(s);
    if (s == Step::Read && current) current->Cancel();
  });
  auto connection = session.Connect(server.HostWithPort(), 0, "", "");
  auto request = connection->OpenRequest("GET", "/big", "HTTP/1.0", "", true);
  ASSERT_TRUE(request->Send({}, ""));
  current = request.get();
  std::string body;
  // The hook cancels during this read, yet the bytes already read are still returned. The cancel
  // shows in the next read, which gives 0 and adds no second Read step to the list.
  EXPECT_EQ(request->Read(body), 4096u);
  EXPECT_EQ(request->Read(body), 0u);  // cancelled by the hook
  EXPECT_TRUE(request->Cancelled());
  EXPECT_EQ(steps, (std::vector<Step>{Step::Connected, Step::RequestOpened, Step::Sent, Step::Read}));
}

// A line break in a resource, referrer or header value would end its line and start another
// header, so such text must be refused rather than sent. OpenRequest returns null and leaves the
// reason on the connection; header values come later and are refused by Send. The length of 4 in
// the second resource keeps the zero byte and the "b" after it, which a plain literal would lose.
TEST_F(HttpTest, ControlCharactersAreRefusedBeforeAnythingIsSent) {
  auto connection = session.Connect(server.HostWithPort(), 0, "", "");
  for (const std::string& resource :
       std::vector<std::string>{"/a\r\nX-Evil: 1", std::string("/a\0b", 4), "/a?b=\tc"}) {
    EXPECT_EQ(connection->OpenRequest("GET", resource, "HTTP/1.0", "", true), nullptr) << resource;
    EXPECT_FALSE(connection->LastError().empty());
  }
  EXPECT_EQ(connection->OpenRequest("GET", "/", "HTTP/1.0", "r\n", true), nullptr);
  EXPECT_EQ(connection->OpenRequest("GE T", "/", "HTTP/1.0", "", true), nullptr);
  // The refusals above do not spoil the connection: it still opens a valid request.
  auto request = connection->OpenRequest("POST", "/", "HTTP/1.0", "", true);
  ASSERT_NE(request, nullptr);
  EXPECT_FALSE(request->Send({{"Content-Type", "text/plain\r\nX-Evil: 1"}}, "a=1"));
  // Checked last, so it covers each refusal above.
  EXPECT_TRUE(server.Requests().empty());
}

// The user and password given to Connect are held back while the server answers without asking for
// them.
TEST_F(HttpTest, CredentialsAreNotSentUnasked) {
  server.Serve("/", Reply("ok"));
  auto connection = session.Connect(server.HostWithPort(), 0, "user", "secret");
  auto request = connection->OpenRequest("GET", "/", "HTTP/1.0", "", true);
  ASSERT_TRUE(request->Send({}, ""));
  EXPECT_FALSE(server.Requests().at(0).HasHeader("Authorization"));
}

// Redirects are followed and told, to another host or port too; one from https to http or to a
// scheme other than HTTP's is refused with the reason, and nothing is fetched from there.
TEST_F(HttpTest, RedirectsAreToldAndDowngradesOrOtherSchemesRefused) {
  std::vector<std::pair<std::string, std::string>> told;
  SetRedirectObserver([&](const std::string& from, const std::string& to) { told.emplace_back(from, to); });
  FixtureReply hop;
  hop.status = 302;
  hop.headers = {{"Location", "/final?account=1"}};
  server.Serve("/hop", hop);
  server.Serve("/final", Reply("arrived"));
  FixtureReply ftp = hop;
  ftp.headers = {{"Location", "ftp://127.0.0.1/file"}};
  server.Serve("/ftp", ftp);

  const Fetched f = Fetch("GET", "/hop");
  ASSERT_TRUE(f.sent);
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "arrived");
  const std::string base = "http://" + server.HostWithPort();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, base + "/hop");
  // The query may hold private values such as the account here, so the observer is given the
  // address without it.
  EXPECT_EQ(told[0].second, base + "/final");  // without the query

  // A refused redirect makes Send itself fail, so the caller never sees the 302 as a reply.
  const Fetched refused = Fetch("GET", "/ftp");
  EXPECT_FALSE(refused.sent);
  EXPECT_NE(refused.request->LastError().find("The redirect from " + base +
                                              "/ftp was refused: it leads to a ftp address"),
            std::string::npos)
      << refused.request->LastError();
  SetRedirectObserver({});

  // RedirectRefusal is given both addresses directly, which lets the https cases be checked
  // without a server for them. A relative target keeps the scheme of its origin, and "HTTP:"
  // counts as "http:".
  const struct {
    const char* from;
    const char* location;
    const char* refusal;  // "" when followed
  } cases[] = {
      {"http://a.example/x", "https://a.example/y", ""},
      {"http://a.example/x", "http://b.example:81/y", ""},
      {"https://a.example/x", "/relative", ""},
      {"https://a.example/x", "https://b.example/y", ""},
      {"https://a.example/x", "http://a.example/y", "from https to http"},
      {"https://a.example/x", "HTTP://a.example/y", "from https to http"},
      {"http://a.example/x", "file:///etc/passwd", "a file address"},
      {"http://a.example/x", "javascript:alert(1)", "does not parse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.location);
    const std::string why = RedirectRefusal(c.from, c.location);
    // An empty `refusal` means the redirect is allowed, and then the reason must be empty too.
    if (*c.refusal)
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    else
      EXPECT_EQ(why, "");
  }
}

// In the path, spaces, quotes, angle brackets and bytes above 127 are escaped and "." and ".."
// segments are resolved, so "/a/./b/../c" becomes "/a/c". A "%" stays as it is, even in "%zz",
// which keeps existing escapes from being encoded twice. From the first "?" or "#" on, nothing
// changes.
TEST(Canonicalize, EncodesOnlyBeforeTheQuery) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/table.csv?s=IBM&a=00", "/table.csv?s=IBM&a=00"},
      {"/my file.csv?q=a b|c", "/my%20file.csv?q=a b|c"},
      {"/a/./b/../c", "/a/c"},
      {"/x<y>\"z\"", "/x%3Cy%3E%22z%22"},
      {"/%41?%zz", "/%41?%zz"},
      {"/p#frag ment", "/p#frag ment"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
  };
  for (const auto& c : cases) EXPECT_EQ(CanonicalizeResource(c.in), c.out) << c.in;
  // The limit counts the leading slash: 4096 bytes in all are refused, 4095 are accepted.
  EXPECT_FALSE(CanonicalizeResource("/" + std::string(4095, 'a')).has_value());
  EXPECT_TRUE(CanonicalizeResource("/" + std::string(4094, 'a')).has_value());
}

TEST(Endpoint, HostMayCarryAPort) {
  struct Case {
    std::string host;
    int port;
    std::string want_host;
    int want_port;
  } cases[] = {
      {"example.com", 0, "example.com", 80},      {"example.com", 8080, "example.com", 8080},
      {"127.0.0.1:18080", 0, "127.0.0.1", 18080}, {"127.0.0.1:18080", 81, "127.0.0.1", 18080},
      {"[::1]:9000", 0, "[::1]", 9000},           {"[::1]", 0, "[::1]", 80},
  };
  for (const auto& c : cases) {
    const auto e = ParseEndpoint(c.host, c.port);
    ASSERT_TRUE(e.has_value()) << c.host;
    EXPECT_EQ(e->host, c.want_host);
    EXPECT_EQ(e->port, c.want_port);
  }
  for (const char* bad : {"", "a:", "a:99999", "a:1x", "user@host", "host/path", "a b", "[::1", "[zz]"})
    EXPECT_FALSE(ParseEndpoint(bad, 0).has_value()) << bad;
  // The range is checked for the port argument as well, not only for a port in the text.
  EXPECT_FALSE(ParseEndpoint("host", 70000).has_value());
}

}  // namespace
}  // namespace platform::net
