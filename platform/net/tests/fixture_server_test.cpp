/*
 * Checks the fixture server through the project's own HTTP client. Each test registers replies,
 * fetches them with Get and compares what came back, and in two of them also what the server
 * logged.
 */
#include "platform/net/testing/fixture_server.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/net/http.h"

namespace platform::net::testing {
namespace {

// Body and headers of one GET through the HTTP layer.
struct Got {
  // Stays 0 when the request could not be sent, which no real reply gives.
  int status = 0;
  std::string body;
  // Kept after the transfer so that a test can still ask for headers and the final method.
  std::unique_ptr<HttpRequest> request;
};

Got Get(HttpSession& session, const FixtureServer& server, const std::string& target,
        const std::string& method = "GET", const std::string& body = {}) {
  Got g;
  auto connection = session.Connect(server.HostWithPort(), 0, "", "");
  g.request = connection->OpenRequest(method, target, "HTTP/1.0", "", false);
  if (!g.request->Send({}, body)) return g;
  g.status = g.request->StatusCode();
  // Reads until nothing more comes, so the body is complete when it is compared.
  while (g.request->Read(g.body) > 0) {
  }
  return g;
}

TEST(FixtureServer, ExactQueryWinsOverPath) {
  FixtureServer server;
  FixtureReply by_path;
  by_path.body = "path";
  FixtureReply by_query;
  by_query.body = "query";
  by_query.content_type = "text/csv";
  by_query.headers = {{"X-Fixture", "1"}};
  server.Serve("/d", by_path);
  server.Serve("/d?s=A", by_query);
  HttpSession session;
  const Got a = Get(session, server, "/d?s=A");
  EXPECT_EQ(a.body, "query");
  EXPECT_EQ(a.request->ContentType(), "text/csv");
  EXPECT_EQ(a.request->QueryHeader("x-fixture"), "1");
  // No reply is registered for this query, so the one for "/d" alone serves it.
  EXPECT_EQ(Get(session, server, "/d?s=B").body, "path");
  EXPECT_EQ(Get(session, server, "/other").status, 404);
  // The request answered with 404 is logged as well.
  EXPECT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(server.Requests().at(1).request_line(), "GET /d?s=B HTTP/1.0");
}

TEST(FixtureServer, EmptyReplyWithoutContentTypeAndChunkedHeader) {
  FixtureServer server;
  FixtureReply plain;
  plain.status = 500;
  // With an empty type the server sends no Content-Type header, and the client reports none
  // instead of an empty one.
  plain.content_type.clear();
  server.Serve("/err", plain);
  FixtureReply chunked;
  chunked.body = std::string(3000, 'c');
  chunked.chunked = true;
  server.Serve("/chunk", chunked);
  HttpSession session;
  const Got e = Get(session, server, "/err");
  EXPECT_EQ(e.status, 500);
  EXPECT_EQ(e.body, "");
  EXPECT_FALSE(e.request->ContentType().has_value());
  const Got c = Get(session, server, "/chunk");
  EXPECT_EQ(c.request->QueryHeader("Transfer-Encoding"), "chunked");
  EXPECT_EQ(c.body.size(), 3000u);
}

TEST(FixtureServer, RedirectIsFollowedAndPostBecomesGet) {
  FixtureServer server;
  FixtureReply moved;
  moved.status = 302;
  moved.headers = {{"Location", "/new"}};
  server.Serve("/old", moved);
  FixtureReply target;
  target.body = "here";
  server.Serve("/new", target);
  HttpSession session;
  const Got g = Get(session, server, "/old", "POST", "a=1");
  EXPECT_EQ(g.status, 200);
  EXPECT_EQ(g.body, "here");
  // After the redirect the request reports the method last used, not the POST it was opened with.
  EXPECT_EQ(g.request->Method(), "GET");
  // The log holds both steps: the POST to /old at index 0 and the GET to /new at index 1.
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests().at(1).request_line(), "GET /new HTTP/1.0");
}

}  // namespace
}  // namespace platform::net::testing
