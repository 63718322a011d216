/*
 * Runs WinInet requests against local servers and checks the state numbers and progress events
 * raised, the request as sent and the properties left behind. The fixture's handlers store each
 * event in shared vectors and then call an optional hook, through which a test cancels, raises an
 * error or posts a message in mid-request. Execute returns once the request has ended, so results
 * are read straight after it. A failure or cancel cuts the sequence in kCompleted short, often
 * with a closing number of its own. Vectors and hooks last for a whole test, so repeated requests
 * need them cleared or replaced.
 */
#include "cvdl/wininet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/net/testing/raw_server.h"
#include "platform/net/testing/silent_server.h"
#include "platform/system/message_loop.h"

namespace cvdl {
namespace {

namespace pa = platform::automation;
namespace ps = platform::system;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;
using platform::net::testing::SilentServer;

// The other fields of the reply keep their defaults; tests that need a delay, chunks, a status or
// an early close change the copy they get back.
FixtureReply Reply(std::string body) {
  FixtureReply reply;
  reply.body = std::move(body);
  return reply;
}

// One progress event as raised: bytes received so far, the announced length or 0 when the reply
// gives none, and the elapsed seconds, which do not go down during a request.
struct Progress {
  std::int32_t bytes;
  std::int32_t total;
  float seconds;
};

class WinInetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callbacks of windows and timers in these tests capture locals and the fixture, so
    // nothing one test has queued may run in another. That is why the loop is reset at both ends.
    ps::ResetMessageLoop();
    Attach(inet);
    inet.HostName(server.HostWithPort());
  }
  void TearDown() override { ps::ResetMessageLoop(); }

  // Records every event of `client`; the hooks let a test act from inside a handler.
  void Attach(WinInet& client) {
    // The state is stored before the hook runs. The handlers hold references to the fixture and to
    // the client, so both must live as long as events can be raised; several clients attached in
    // one test write to the same vectors.
    client.SetOnStateChanged([this, &client](std::int32_t state) {
      states.push_back(state);
      if (on_state) on_state(client, state);
    });
    client.SetOnProgress([this, &client](std::int32_t bytes, std::int32_t total, float seconds) {
      progress.push_back({bytes, total, seconds});
      // The hook receives the 1-based position of this event since the list was last cleared,
      // because the event has already been added.
      if (on_progress) on_progress(client, progress.size());
    });
  }

  std::vector<std::int32_t> ProgressBytes() const {
    std::vector<std::int32_t> bytes;
    for (const auto& p : progress) bytes.push_back(p.bytes);
    return bytes;
  }

  FixtureServer server;
  WinInet inet;
  std::vector<std::int32_t> states;
  std::vector<Progress> progress;
  // An empty hook is skipped, so a test sets just the ones it needs. Hooks get the client that
  // raised the event and may call back into it.
  std::function<void(WinInet&, std::int32_t)> on_state;
  std::function<void(WinInet&, std::size_t)> on_progress;
};

using States = std::vector<std::int32_t>;
// The states of a request that runs to its end. The tests below show other endings: 4 for a
// malformed host, 5 for an invalid verb, 8 for a refused connection or a time-out, 12 for a
// cancel.
const States kCompleted = {1, 3, 6, 7, 9, 11};

TEST_F(WinInetTest, GetSendsExactRequestAndKeepsTheReply) {
  // The path is registered without a query and still answers a request that carries one.
  server.Serve("/quotes.csv", Reply("a,b\n1,2\n"));
  inet.Resource("/quotes.csv?s=IBM&f=sl1");
  inet.AgentName("Marketbook");
  inet.Referer("http://ref.example/page");
  inet.AcceptTypes("text/csv");
  inet.Execute();

  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response(), "a,b\n1,2\n");
  EXPECT_EQ(inet.ContentType(), "text/plain");
  EXPECT_EQ(inet.Method(), "GET");  // the verb the request went out with
  EXPECT_EQ(states, kCompleted);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.request_line(), "GET /quotes.csv?s=IBM&f=sl1 HTTP/1.0");
  EXPECT_EQ(r.Header("Host"), server.HostWithPort());
  EXPECT_EQ(r.Header("User-Agent"), "Marketbook");
  EXPECT_EQ(r.Header("Referer"), "http://ref.example/page");
  EXPECT_EQ(r.Header("Pragma"), "no-cache");  // always fetched from the server
  EXPECT_FALSE(r.HasHeader("Accept"));        // accept types are never sent
  EXPECT_FALSE(r.HasHeader("Content-Type"));  // no form without a post query
  EXPECT_EQ(r.headers.size(), 4u);
  EXPECT_TRUE(r.body.empty());
}

TEST_F(WinInetTest, PostQueryIsSentAsAForm) {
  server.Serve("/form", Reply("ok"));
  inet.Resource("/form");
  inet.Method("POST");
  inet.PostQuery("a=1&b=two words");
  inet.Execute();
  ASSERT_TRUE(inet.SuccessDone());
  const auto r = server.Requests().at(0);
  EXPECT_EQ(r.request_line(), "POST /form HTTP/1.0");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  // Three bytes for "a=1", one for the ampersand and eleven for "b=two words" make 15; the blank
  // is counted as one byte because the body is not encoded.
  EXPECT_EQ(r.Header("Content-Length"), "15");
  EXPECT_EQ(r.Header("Host"), server.HostWithPort());
  EXPECT_EQ(r.Header("Pragma"), "no-cache");
  EXPECT_FALSE(r.HasHeader("User-Agent"));  // no agent name given
  EXPECT_EQ(r.headers.size(), 4u);
  EXPECT_EQ(r.body, "a=1&b=two words");  // the download library sends the body as given
  EXPECT_EQ(inet.PostQuery(), "a=1&b=two words");
  EXPECT_EQ(inet.Response(), "ok");
}

TEST_F(WinInetTest, PostQueryWithoutMethodIsAGetWithABody) {
  server.Serve("/form", Reply("ok"));
  inet.Resource("/form");
  // A post query brings the form headers and a body but leaves the choice of verb alone; an empty
  // method goes out as GET.
  inet.PostQuery("x=1");
  inet.Execute();
  ASSERT_TRUE(inet.SuccessDone());
  const auto r = server.Requests().at(0);
  EXPECT_EQ(r.request_line(), "GET /form HTTP/1.0");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("Content-Length"), "3");  // the server keeps no body of a GET
  EXPECT_EQ(inet.Method(), "GET");
}

TEST_F(WinInetTest, ProgressAfterEveryReadIncludingTheLastEmptyOne) {
  server.Serve("/big", Reply(std::string(10000, 'x')));
  inet.Resource("/big");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response().size(), 10000u);
  // A read returns at most 4096 bytes, so 10000 arrive as 4096, 4096 and 1808. The read that finds
  // nothing more raises a last event with the same 10000.
  EXPECT_EQ(ProgressBytes(), (std::vector<std::int32_t>{4096, 8192, 10000, 10000}));
  float last = 0;
  for (const auto& p : progress) {
    EXPECT_EQ(p.total, 10000);
    EXPECT_GE(p.seconds, last);
    last = p.seconds;
  }
}

TEST_F(WinInetTest, ReplyWithoutContentLengthReportsTotalZero) {
  FixtureReply reply = Reply(std::string(5000, 'c'));
  reply.chunked = true;
  reply.chunk_size = 700;
  server.Serve("/chunked", reply);
  inet.Resource("/chunked");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response(), std::string(5000, 'c'));
  ASSERT_FALSE(progress.empty());
  // A chunked reply announces no length, so a handler that works out a percentage must be ready
  // for a total of 0.
  for (const auto& p : progress) EXPECT_EQ(p.total, 0);
  EXPECT_EQ(progress.back().bytes, 5000);
}

TEST_F(WinInetTest, MessageLoopRunsAfterEveryEvent) {
  server.Serve("/big", Reply(std::string(5000, 'x')));
  // Each handler posts a message; it must be dispatched before the next event is raised.
  std::string log;
  const ps::HWND window = ps::CreateHiddenWindow([&log](ps::HWND, ps::UINT, ps::WPARAM, ps::LPARAM) {
    log += "m ";
    return ps::LRESULT{0};
  });
  on_state = [&](WinInet&, std::int32_t state) {
    log += "s" + std::to_string(state) + " ";
    ps::PostMessage(window, ps::WM_USER, 0, 0);
  };
  on_progress = [&](WinInet&, std::size_t) {
    log += "p ";
    ps::PostMessage(window, ps::WM_USER, 0, 0);
  };
  inet.Resource("/big");
  inet.Execute();
  // 5000 bytes take reads of 4096, 904 and 0, hence three "p" entries. Each event is followed by
  // its own "m"; two events in a row without one would mean that a posted message had been left
  // waiting.
  EXPECT_EQ(log, "s1 m s3 m s6 m s7 m s9 m p m p m p m s11 m ");
}

TEST_F(WinInetTest, NotFoundPageIsACompletedReply) {
  inet.Resource("/missing");
  inet.Execute();
  // Success means that a reply arrived in full, whatever its status, so a caller that cares about
  // a missing page has to look at StatusCode.
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(states, kCompleted);
  EXPECT_NE(inet.Response().find("404 Not Found"), std::string::npos);
  EXPECT_EQ(inet.ContentType(), "text/html");
  EXPECT_EQ(inet.StatusCode(), 404);  // told for the callers that judge it
}

TEST_F(WinInetTest, FailedStepsEndWithTheirState) {
  struct Case {
    const char* name;
    std::string host;
    std::string method;
    States states;
  };
  const std::string refused = "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort());
  // Each case gets one step further than the one before: state 3 follows an accepted host, state 6
  // an accepted verb, and only then is a connection tried. The empty method stands for GET and
  // cannot fail.
  const std::vector<Case> cases = {
      {"malformed host", "no such/host", "", {1, 4}},
      {"invalid verb", server.HostWithPort(), "GE T", {1, 3, 5}},
      {"refused connection", refused, "", {1, 3, 6, 8}},
  };
  // The same object runs all three cases, so this also shows that a failed request does not spoil
  // the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    states.clear();
    server.Serve("/ok", Reply("ok"));
    inet.HostName(c.host);
    inet.Method(c.method);
    inet.Resource("/ok");
    inet.Execute();
    EXPECT_EQ(states, c.states);
    EXPECT_FALSE(inet.SuccessDone());
    EXPECT_EQ(inet.Response(), "");
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WinInetTest, CancelFromEachStateEndsWithState12) {
  server.Serve("/data", Reply(std::string(6000, 'd')));
  struct Case {
    std::int32_t at;
    States states;
    bool sent;
  };
  // The flag tells whether the server has seen the request by then: cancels at 1, 3 and 6 come
  // before the send, those at 7 and 9 after it. The number of requests therefore goes 0, 0, 0, 1,
  // 2 over the cases.
  const std::vector<Case> cases = {
      {1, {1, 12}, false},         {3, {1, 3, 12}, false},         {6, {1, 3, 6, 12}, false},
      {7, {1, 3, 6, 7, 12}, true}, {9, {1, 3, 6, 7, 9, 12}, true},  // one read still happens, with no
                                                                    // progress event
  };
  std::size_t sent_so_far = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    states.clear();
    progress.clear();
    on_state = [&c](WinInet& client, std::int32_t state) {
      if (state == c.at) client.Cancel();
    };
    inet.Resource("/data");
    inet.Execute();
    EXPECT_EQ(states, c.states);
    EXPECT_TRUE(progress.empty());
    EXPECT_FALSE(inet.SuccessDone());
    EXPECT_EQ(inet.Response(), "");
    if (c.sent) ++sent_so_far;
    EXPECT_EQ(server.Requests().size(), sent_so_far);  // nothing goes out before the send
  }
}

TEST_F(WinInetTest, CancelFromProgress) {
  server.Serve("/data", Reply(std::string(10000, 'd')));
  inet.Resource("/data");

  // From the first progress event: the next read still happens, then state 12.
  on_progress = [](WinInet& client, std::size_t count) {
    if (count == 1) client.Cancel();
  };
  inet.Execute();
  EXPECT_EQ(states, (States{1, 3, 6, 7, 9, 12}));
  EXPECT_EQ(ProgressBytes(), (std::vector<std::int32_t>{4096}));
  EXPECT_FALSE(inet.SuccessDone());
  // The blocks read before the cancel are dropped, so a caller does not get half a body.
  EXPECT_EQ(inet.Response(), "");

  // From the last one, after the empty read: too late, the request completes.
  states.clear();
  // The hook counts by the size of this list, so it must be empty again for the fourth event to be
  // number 4. With 10000 bytes the fourth event is the one after the empty read, when there is
  // nothing left to stop.
  progress.clear();
  on_progress = [](WinInet& client, std::size_t count) {
    if (count == 4) client.Cancel();
  };
  inet.Execute();
  EXPECT_EQ(states, kCompleted);
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response().size(), 10000u);
}

TEST_F(WinInetTest, PortPropertyTakesAnyUnsigned16BitPort) {
  server.Serve("/ok", Reply("ok"));
  inet.HostName("127.0.0.1");
  // Port 50000, for instance, does not fit a signed 16-bit value and becomes 50000 - 65536 =
  // -15536. The Host header below shows that the property is read back as the unsigned port.
  inet.Port(static_cast<std::int16_t>(server.Port()));  // ports above 32767 come in negative
  inet.Resource("/ok");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(server.Requests().at(0).Header("Host"), server.HostWithPort());
}

TEST_F(WinInetTest, CancelFromCodeTheMessageLoopRuns) {
  // A Cancel button: its click is a message waiting in the queue when the request starts.
  server.Serve("/ok", Reply("ok"));
  const ps::HWND button = ps::CreateHiddenWindow([this](ps::HWND, ps::UINT, ps::WPARAM, ps::LPARAM) {
    inet.Cancel();
    return ps::LRESULT{0};
  });
  // Posted before Execute, the message stays queued until the loop runs after the first event. The
  // cancel therefore lands right after state 1, before anything is sent.
  ps::PostMessage(button, ps::WM_USER, 0, 0);
  inet.Resource("/ok");
  inet.Execute();
  EXPECT_EQ(states, (States{1, 12}));
  EXPECT_FALSE(inet.SuccessDone());
  EXPECT_TRUE(server.Requests().empty());
}

// While a silent server is waited for, messages run: a Cancel click (here a timer set once the
// request is opened) ends the wait at once, long before the time-out.
TEST_F(WinInetTest, CancelEndsTheWaitForASilentServer) {
  SilentServer silent;
  inet.HostName(silent.HostWithPort());
  inet.Resource("/never");
  inet.TimeoutSek(30);
  on_state = [](WinInet& client, std::int32_t state) {
    if (state == wisRequestOpened)
      ps::SetTimer(0, 0, 30, [&client](ps::HWND, ps::UINT, ps::UINT_PTR, ps::DWORD) { client.Cancel(); });
  };
  // The sequence ends with 12 and not 8, since the 30 ms timer ended the wait and not the limit of
  // 30 seconds; TimedOut stays false for the same reason.
  inet.Execute();
  EXPECT_EQ(states, (States{1, 3, 6, 12}));
  EXPECT_FALSE(inet.SuccessDone());
  EXPECT_FALSE(inet.TimedOut());
}

// A server that stays silent past the time-out fails the request, which says it timed out.
TEST_F(WinInetTest, ASilentServerTimesOutAndSaysSo) {
  SilentServer silent;
  inet.HostName(silent.HostWithPort());
  inet.Resource("/never");
  inet.TimeoutSek(1);
  inet.Execute();
  EXPECT_EQ(states, (States{1, 3, 6, 8}));
  EXPECT_FALSE(inet.SuccessDone());
  EXPECT_TRUE(inet.TimedOut());
  // A second request on the same object shows that the time-out mark belongs to the latest Execute
  // and is not carried over.
  server.Serve("/ok", Reply("ok"));
  inet.HostName(server.HostWithPort());
  inet.Resource("/ok");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_FALSE(inet.TimedOut());
}

TEST_F(WinInetTest, CancelBeforeExecuteHasNoEffect) {
  server.Serve("/ok", Reply("ok"));
  inet.Resource("/ok");
  // With no request running there is nothing to cancel, and the call must not be kept in store for
  // the Execute that follows.
  inet.Cancel();
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(states, kCompleted);
}

TEST_F(WinInetTest, TimeoutDefaultsTo300Seconds) {
  server.Serve("/ok", Reply("ok"));
  inet.Resource("/ok");
  // Execute fills in the default, not the property: 0 is read back before the first request and
  // 300 after it. Zero and negative values both count as not given, while a positive value such as
  // 7 is left alone.
  EXPECT_EQ(inet.TimeoutSek(), 0);
  for (const std::int32_t given : {0, -5}) {
    inet.TimeoutSek(given);
    inet.Execute();
    EXPECT_TRUE(inet.SuccessDone());
    EXPECT_EQ(inet.TimeoutSek(), 300);
  }
  inet.TimeoutSek(7);
  inet.Execute();
  EXPECT_EQ(inet.TimeoutSek(), 7);
}

TEST_F(WinInetTest, TimeoutBeyondLongRangeIsAComponentFailure) {
  server.Serve("/ok", Reply("ok"));
  inet.Resource("/ok");
  // The limit is handed on in milliseconds as a signed 32-bit value of at most 2147483647, which
  // this exceeds by 353. The failure comes after state 1 has been raised, unlike a refused control
  // character, which comes before any event.
  inet.TimeoutSek(2147484);  // 2147484000 ms
  try {
    inet.Execute();
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), kWinInetComponentFailure);
    // The same value as 0x80040064 read as a signed number, written out so that a change to the
    // constant is noticed.
    EXPECT_EQ(e.Number(), -2147221404);
    EXPECT_EQ(e.Description(), "WinInet component failure");
    EXPECT_EQ(e.Source(), "cvdl.WinInet.Execute");
  }
  EXPECT_EQ(states, (States{1}));
  EXPECT_FALSE(inet.SuccessDone());
  EXPECT_TRUE(server.Requests().empty());
  // The object stays usable.
  inet.TimeoutSek(30);
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
}

TEST_F(WinInetTest, SlowServerFailsAfterTheTimeout) {
  FixtureReply reply = Reply("late");
  // The reply comes 500 ms after the limit of one second. A late answer ends in state 8, just like
  // one that never comes.
  reply.delay_ms = 1500;
  server.Serve("/slow", reply);
  inet.Resource("/slow");
  inet.TimeoutSek(1);
  inet.Execute();
  EXPECT_EQ(states, (States{1, 3, 6, 8}));
  EXPECT_FALSE(inet.SuccessDone());
}

TEST_F(WinInetTest, CanonicalisationTouchesOnlyThePartBeforeTheQuery) {
  server.Serve("/my%20path/q", Reply("ok"));
  server.Serve("/a/c", Reply("ok"));
  inet.Resource("/my path/q?x=a|b~c^d&y=%41");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Resource(), "/my%20path/q?x=a|b~c^d&y=%41");
  // Dot segments are resolved in the path: /a/./b/../c becomes /a/b/../c and then /a/c. The same
  // dots after the question mark are data and stay. Execute writes the result back, so the
  // property no longer holds the text that was set.
  inet.Resource("/a/./b/../c?p=./../d");
  inet.Execute();
  EXPECT_EQ(inet.Resource(), "/a/c?p=./../d");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/my%20path/q?x=a|b~c^d&y=%41");
  EXPECT_EQ(requests[1].target, "/a/c?p=./../d");
}

TEST_F(WinInetTest, ControlCharactersAreRefusedBeforeAnythingIsSent) {
  server.Serve("/q", Reply("ok"));
  struct Case {
    const char* property;
    // The pointer type picks the setter among the overloads of the same name, so one loop can
    // drive three properties.
    void (WinInet::*set)(std::string);
    std::string value;
  };
  // The explicit length of 8 keeps the zero byte inside the third value; built from the literal
  // alone, the string would end after "X".
  const std::vector<Case> cases = {
      {"Resource", &WinInet::Resource, "/q?s=X\r\nX-Injected: 1"},
      {"Resource", &WinInet::Resource, "/q?s=X\nY"},
      {"Resource", &WinInet::Resource, std::string("/q?s=X\0Y", 8)},
      {"Resource", &WinInet::Resource, "/q?s=\tX"},
      {"Referer", &WinInet::Referer, "http://r/\r\nCookie: a=b"},
      {"AgentName", &WinInet::AgentName, "agent\nX-Injected: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case gets a fresh client, because a refused value stays in its property and would stop
    // the following case as well.
    WinInet client;
    Attach(client);
    states.clear();
    client.HostName(server.HostWithPort());
    client.Resource("/q");
    (client.*c.set)(c.value);
    try {
      client.Execute();
      ADD_FAILURE() << "no error";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), kWinInetComponentFailure);
      EXPECT_EQ(e.Source(), "cvdl.WinInet.Execute");
      EXPECT_NE(e.Description().find(c.property), std::string::npos) << e.Description();
    }
    // All the values are checked ahead of state 1, so a refusal raises no event, and handlers see
    // nothing of the attempt.
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(client.SuccessDone());
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WinInetTest, ContentTypeKeepsTheValueOfAnEarlierReply) {
  server.Serve("/typed", Reply("x"));
  FixtureReply untyped;
  untyped.content_type.clear();
  server.Serve("/untyped", untyped);
  inet.Resource("/typed");
  inet.Execute();
  EXPECT_EQ(inet.ContentType(), "text/plain");
  inet.Resource("/untyped");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response(), "");
  // The type of the first reply now stands beside the empty body of the second, so a filled
  // ContentType does not prove that the latest reply named one.
  EXPECT_EQ(inet.ContentType(), "text/plain");
}

TEST_F(WinInetTest, TenMegabyteBodyArrivesIntact) {
  std::string body(std::size_t{10} * 1024 * 1024, '\0');
  // Since 7919 is odd, the low byte runs through all 256 values before it repeats. Without i /
  // 4096 every block of 4096 bytes would be identical; the term shifts each block by one, so
  // neighbouring blocks that were swapped, lost or doubled show up.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919 + i / 4096) & 0xFF);
  server.Serve("/huge", Reply(body));
  inet.Resource("/huge");
  inet.Execute();
  ASSERT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response().size(), body.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of ten megabytes.
  EXPECT_TRUE(inet.Response() == body);
  EXPECT_EQ(progress.back().bytes, static_cast<std::int32_t>(body.size()));
  EXPECT_EQ(progress.back().total, static_cast<std::int32_t>(body.size()));
}

TEST_F(WinInetTest, BodyCutShortIsAFailure) {
  FixtureReply reply = Reply(std::string(10000, 'y'));
  reply.close_after = 5000;
  server.Serve("/cut", reply);
  inet.Resource("/cut");
  inet.Execute();
  EXPECT_FALSE(inet.SuccessDone());
  EXPECT_EQ(inet.Response(), "");
  // Nothing follows 9, neither 11 nor an error number, so a handler waiting for a closing state
  // would wait in vain; SuccessDone is what tells. The last progress event shows 5000 of the 10000
  // bytes announced.
  EXPECT_EQ(states, (States{1, 3, 6, 7, 9}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().bytes, 5000);
  EXPECT_EQ(progress.back().total, 10000);
}

// A reply beyond 64 MiB is a component failure that says so: announced, or sent without a
// length (as an endless reply is), it stops there.
TEST_F(WinInetTest, ReplyBeyond64MiBIsRefused) {
  // This is 67108865 bytes, one above the limit. Sent in chunks of 1 MiB without a length, it can
  // be refused only by counting what has arrived.
  FixtureReply endless = Reply(std::string((64u << 20) + 1, 'z'));
  endless.chunked = true;
  endless.chunk_size = 1 << 20;
  server.Serve("/endless", endless);
  // The announced length is also one byte above the limit, but only three bytes follow, so the
  // refusal has to come from the header and not from the amount received.
  platform::net::testing::RawServer announced(
      platform::net::testing::RawReply{{"HTTP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\nabc"}});
  // 2 GiB: beyond a Long as well.
  platform::net::testing::RawServer beyond(
      platform::net::testing::RawReply{{"HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\nabc"}});
  const struct {
    std::string host;
    std::string resource;
  } cases[] = {
      {server.HostWithPort(), "/endless"}, {announced.HostWithPort(), "/"}, {beyond.HostWithPort(), "/"}};
  for (const auto& c : cases) {
    WinInet client;
    client.HostName(c.host);
    client.Resource(c.resource);
    try {
      client.Execute();
      ADD_FAILURE() << c.resource << ": no error, " << client.Response().size() << " bytes";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), kWinInetComponentFailure);
      EXPECT_EQ(e.Description(), "WinInet component failure: the reply is larger than 64 MiB");
      EXPECT_EQ(e.Source(), "cvdl.WinInet.Execute");
    }
    EXPECT_FALSE(client.SuccessDone());
    EXPECT_EQ(client.Response(), "");
  }
}

TEST_F(WinInetTest, ErrorInAnEventHandlerIsAComponentFailure) {
  server.Serve("/ok", Reply("ok"));
  inet.Resource("/ok");
  on_state = [](WinInet&, std::int32_t state) {
    // The number raised here does not reach the caller; Execute replaces it with its own component
    // failure. A handler that wants its error known has to record it itself.
    if (state == 7) pa::RaiseError(pa::errnum::DivisionByZero);
  };
  try {
    inet.Execute();
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), kWinInetComponentFailure);
    EXPECT_EQ(e.Description(), "WinInet component failure");
    EXPECT_EQ(e.Source(), "cvdl.WinInet.Execute");
  }
  EXPECT_FALSE(inet.SuccessDone());
}

TEST_F(WinInetTest, ExecuteFromInsideARunningExecuteIsRefused) {
  server.Serve("/ok", Reply("ok"));
  inet.Resource("/ok");
  std::int32_t nested = 0;
  on_state = [&nested](WinInet& client, std::int32_t state) {
    if (state != 3) return;
    // The error must be caught here: if it left the handler, it would fail the outer request too,
    // as in the test before this one.
    try {
      client.Execute();
    } catch (const pa::Error& e) {
      nested = e.Number();
    }
  };
  inet.Execute();
  EXPECT_EQ(nested, kWinInetComponentFailure);
  EXPECT_TRUE(inet.SuccessDone());
  EXPECT_EQ(inet.Response(), "ok");
}

TEST_F(WinInetTest, CredentialsAnswerTheServersChallenge) {
  FixtureReply challenge = Reply("denied");
  challenge.status = 401;
  challenge.headers = {{"WWW-Authenticate", "Basic realm=\"files\""}};
  // The same 401 page answers both requests, so the reply that is kept is still the refusal, and
  // it counts as completed.
  server.Serve("/private", challenge);
  inet.Resource("/private");
  inet.UserName("user");
  inet.Password("secret");
  inet.Execute();
  EXPECT_TRUE(inet.SuccessDone());  // the status is not examined
  EXPECT_EQ(inet.Response(), "denied");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Credentials are not offered unasked: the first request goes without them, and only the
  // challenge brings a second one that carries them.
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(WinInetTest, UpdateCheckCopy) {
  // This profile differs in what the object offers and does: it has no time-out property, it
  // rewrites the post query, and it puts another name in the source of its errors.
  WinInet client(WinInetProfile::UpdateCheck());
  Attach(client);
  server.Serve("/form", Reply("ok"));
  client.HostName(server.HostWithPort());
  client.Resource("/form");
  client.Method("POST");
  client.PostQuery("a=1 b");

  // No time-out property: a late-bound call to it fails as for a missing member.
  EXPECT_THROW(client.TimeoutSek(5), pa::Error);
  EXPECT_THROW((void)client.TimeoutSek(), pa::Error);

  client.Execute();
  ASSERT_TRUE(client.SuccessDone());
  EXPECT_EQ(states, kCompleted);
  // The body is canonicalised like a resource and replaced by the result.
  EXPECT_EQ(client.PostQuery(), "a=1%20b");
  EXPECT_EQ(server.Requests().at(0).body, "a=1%20b");

  // The line break is just a sure way to make Execute raise, so that the source name of this
  // profile can be seen.
  client.Referer("x\ny");
  try {
    client.Execute();
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Source(), "qvorAU.WinInet.Execute");
  }
}

}  // namespace
}  // namespace cvdl
