/*
 * Runs the HTTP downloader against servers on this machine and checks the request it sends, the
 * body it returns, the error it records and the events it raises. RawServer replies with scripted
 * bytes, including broken ones, while FixtureServer forms proper replies from a body. DownloadURL
 * returns an empty string both for a failure and for an empty body, so tests read LastError to
 * tell them apart. Each test has one downloader, whose settings and last status carry over from
 * call to call. The helpers that split URLs, decode chunks and judge whether a body is whole are
 * also tested directly.
 */
#include "cvdl/socket_downloader.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/net/socket.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/net/testing/raw_server.h"
#include "platform/system/message_loop.h"

namespace cvdl {
namespace {

using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;
using platform::net::testing::RawReply;
using platform::net::testing::RawServer;

// The full request, byte for byte: the request line, four headers and the blank line. Tests
// compare it as one string, so the order and spelling of the headers count. The host is given
// without its port, whatever port the server listens on.
std::string Request(const std::string& target, const std::string& host) {
  return "GET " + target +
         " HTTP/1.1\r\nAccept: */*\r\nAccept-Language: en-us\r\n"
         "Connection: close\r\nHost: " +
         host + "\r\n\r\n";
}

// Counts the processor time of the calling thread only. Time spent asleep adds nothing, which lets
// a test tell a blocking wait from a busy loop.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A downloader whose events are written into one log: statuses as they are, progress as "%n".
class SocketDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both handlers write into one list, so a test can check the order of statuses and progress
    // against each other.
    downloader_.Events({[this](const std::string& s) { log_.push_back(s); },
                        [this](std::int32_t p) { log_.push_back("%" + std::to_string(p)); }});
  }
  // The loop outlives a test. The Disconnect test leaves a repeating timer that calls into its
  // fixture, so nothing may be carried over to the next one.
  void TearDown() override { platform::system::ResetMessageLoop(); }

  // Serves one raw reply and downloads `path` from it.
  std::string FromRaw(RawServer& server, const std::string& path = "/") {
    return downloader_.DownloadURL("http://" + server.HostWithPort() + path);
  }

  CHTTPDownloader downloader_;
  std::vector<std::string> log_;
};

TEST_F(SocketDownloaderTest, SendsTheExactSixLinesAndReturnsTheBody) {
  struct Case {
    std::string url_after_host;  // appended to "http://127.0.0.1:<port>"
    std::string target;
  };
  // The path and the query are encoded by different rules. In the path, spaces, quotes, brackets
  // and bytes beyond ASCII become %XX; in the query only the space does, so é, | and ^ go out as
  // they are. Escapes already present, such as %20, are not encoded twice. A fragment is dropped,
  // even when a ? follows the #.
  const Case cases[] = {
      {"/q?s=IBM&f=sl1", "/q?s=IBM&f=sl1"},
      {"", "/"},
      {"/", "/"},
      {"/a/b.csv", "/a/b.csv"},
      // As the HTTP client sends them: a request line of exactly three parts.
      {"/a b?c d", "/a%20b?c%20d"},
      {"/caf\xC3\xA9/\"<>\\^`{|}?q=\xC3\xA9|^\"", "/caf%C3%A9/%22%3C%3E%5C%5E%60%7B%7C%7D?q=\xC3\xA9|^\""},
      {"/p%20q?x=%41&y=a+b#frag ment", "/p%20q?x=%41&y=a+b"},
      {"/p#frag?x", "/p"},
  };
  for (const Case& c : cases) {
    // A fresh server for each case, so that its list of requests holds just the one under test.
    RawServer server(RawReply{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "hello"}});
    log_.clear();
    EXPECT_EQ(downloader_.DownloadURL("http://" + server.HostWithPort() + c.url_after_host), "hello");
    EXPECT_EQ(downloader_.LastError(), 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], Request(c.target, "127.0.0.1")) << c.url_after_host;
    // The header text ends before the blank line, without the last line's CR LF.
    EXPECT_EQ(downloader_.Headers(), "HTTP/1.1 200 OK\r\nContent-Length: 5");
    EXPECT_EQ(downloader_.Status(), cvdlHTTPStatusSuccess);
    // Five of five announced bytes give %100. The %0 comes right after parsing, before the host is
    // looked up.
    EXPECT_EQ(log_, (std::vector<std::string>{"Parsing URL", "%0", "Resolving server address...",
                                              "Connecting to host...", "%100"}));
  }
  // Without a scheme the host starts at the first character.
  RawServer server(RawReply{{"HTTP/1.0 200 OK\r\n\r\nx"}});
  // The reply announces no length, so the body runs until the server closes the connection.
  EXPECT_EQ(downloader_.DownloadURL(server.HostWithPort() + "/p"), "x");
  EXPECT_EQ(server.Requests().at(0), Request("/p", "127.0.0.1"));
}

// Through a proxy the request line carries the whole URL, with its port, encoded and without the
// fragment. The Host header still names the target without the port, so 8080 shows up in the first
// line only. The connection goes to the proxy's address, and the named host is not contacted.
TEST_F(SocketDownloaderTest, ProxySendsTheWholeUrlAndTheBareHost) {
  const std::pair<std::string, std::string> urls[] = {
      {"http://quotes.example.com/d?s=A", "http://quotes.example.com/d?s=A"},
      {"http://quotes.example.com:8080/d", "http://quotes.example.com:8080/d"},
      {"http://quotes.example.com/a b?c d#f", "http://quotes.example.com/a%20b?c%20d"},
  };
  for (const auto& [url, sent] : urls) {
    RawServer proxy(RawReply{{"HTTP/1.1 200 OK\r\n\r\nvia proxy"}});
    downloader_.UseProxy(true);
    downloader_.ProxyHost("127.0.0.1");
    downloader_.ProxyPort(proxy.Port());
    EXPECT_EQ(downloader_.DownloadURL(url), "via proxy");
    EXPECT_EQ(proxy.Requests().at(0), Request(sent, "quotes.example.com"));
  }
  // A proxy port of 0 is reported as an invalid URL, although the URL itself is sound.
  downloader_.ProxyPort(0);
  EXPECT_EQ(downloader_.DownloadURL("http://quotes.example.com/d"), "");
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_InvalidURL);
  // No proxy host: the URL itself is sound, so it is the lookup that fails.
  downloader_.ProxyPort(8080);
  downloader_.ProxyHost("");
  log_.clear();
  EXPECT_EQ(downloader_.DownloadURL("http://quotes.example.com/d"), "");
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_UnresolvedHost);
  EXPECT_EQ(log_.back(), "Resolving server address...");
}

// The time-out is given in seconds and turned into milliseconds, so the range ends between these
// two values: 2147483 gives 2147483000, which is below the limit of 2147483647.
TEST_F(SocketDownloaderTest, ATimeOutBeyondTheTimersRangeIsAConnectionFailure) {
  RawServer server(RawReply{{"HTTP/1.1 200 OK\r\n\r\nbody"}});
  downloader_.Timeout(2147484);  // 2147484000 ms: past a Long
  EXPECT_EQ(FromRaw(server), "");
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_ConnectionFailure);
  // The download stops after the lookup and before "Connecting to host...", so the server never
  // sees a request.
  EXPECT_EQ(log_, (std::vector<std::string>{"Parsing URL", "%0", "Resolving server address..."}));
  EXPECT_TRUE(server.Requests().empty());

  downloader_.Timeout(2147483);  // the longest that fits
  EXPECT_EQ(FromRaw(server), "body");
  EXPECT_EQ(downloader_.LastError(), 0);
}

// The message is posted before the download and the test does not pump, so only the downloader can
// dispatch it. A count of 1 shows that it lets messages run even when no connection comes about.
TEST_F(SocketDownloaderTest, MessagesRunOnceAlsoWhenTheConnectFails) {
  int dispatched = 0;
  const auto window =
      platform::system::CreateHiddenWindow([&dispatched](platform::system::HWND, platform::system::UINT,
                                                         platform::system::WPARAM, platform::system::LPARAM) {
        ++dispatched;
        return platform::system::LRESULT{0};
      });
  platform::system::PostMessage(window, platform::system::WM_USER, 0, 0);
  EXPECT_EQ(downloader_.DownloadURL("http://127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()) + "/"),
            "");
  // A refused connection keeps the socket's own error number and is not turned into one of the
  // downloader's.
  EXPECT_EQ(downloader_.LastError(), platform::net::socket_error::ConnectionRefused);
  EXPECT_EQ(dispatched, 1);
}

TEST_F(SocketDownloaderTest, UrlsThatGiveNoRequest) {
  // Must stay without requests: it is there for the URL with control bytes, the one case below
  // that names a port where something listens.
  RawServer server(RawReply{{"HTTP/1.1 200 OK\r\n\r\nnever"}});
  const std::string host = server.HostWithPort();
  struct Case {
    std::string url;
    std::int32_t error;
  };
  // A port must be a number from 1 to 65535, so letters, nothing, 0 and 70000 are all refused
  // before any lookup. The host with spaces passes that check and fails only when it is looked up.
  const Case cases[] = {
      {"http://127.0.0.1:abc/", eErr_HTTPDownloader_InvalidURL},
      {"http://127.0.0.1:/", eErr_HTTPDownloader_InvalidURL},
      {"http://127.0.0.1:0/", eErr_HTTPDownloader_InvalidURL},
      {"http://127.0.0.1:70000/", eErr_HTTPDownloader_InvalidURL},
      {"http:///only/a/path", eErr_HTTPDownloader_InvalidURL},
      // Control bytes would let the URL add lines of its own to the request.
      {"http://" + host + "/q HTTP/1.1\r\nX-Injected: 1\r\n", eErr_HTTPDownloader_InvalidURL},
      {"http://no such host!/", eErr_HTTPDownloader_UnresolvedHost},
      {"http://127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()) + "/",
       platform::net::socket_error::ConnectionRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(downloader_.DownloadURL(c.url), "") << c.url;
    EXPECT_EQ(downloader_.LastError(), c.error) << c.url;
  }
  EXPECT_TRUE(server.Requests().empty());
}

// An error status such as 404 or 500 is not a failed download: LastError stays 0 and only Status
// tells them apart. An empty body is a valid result as well.
TEST_F(SocketDownloaderTest, StatusClassesAndAReplyWithoutABody) {
  struct Case {
    std::string status_line;
    std::int32_t status;
  };
  // The order matters. A line without a space leaves Status as the previous reply set it, so 200
  // is repeated just before GARBAGE; after the 101 it would have to be Other.
  const Case cases[] = {
      {"HTTP/1.1 200 OK", cvdlHTTPStatusSuccess},
      {"HTTP/1.1 302 Found", cvdlHTTPStatusRedirection},
      {"HTTP/1.1 404 Not Found", cvdlHTTPStatusError},
      {"HTTP/1.1 500 Oops", cvdlHTTPStatusError},
      {"HTTP/1.1 101 Switching", cvdlHTTPStatusOther},
      {"HTTP/1.1 200 OK", cvdlHTTPStatusSuccess},
      // No space: the status keeps the last value.
      {"GARBAGE", cvdlHTTPStatusSuccess},
  };
  for (const Case& c : cases) {
    RawServer server(RawReply{{c.status_line + "\r\nServer:raw\r\n\r\n"}});
    EXPECT_EQ(FromRaw(server), "");
    EXPECT_EQ(downloader_.LastError(), 0) << c.status_line;
    EXPECT_EQ(downloader_.Status(), c.status) << c.status_line;
    // Header lines are kept as received: no space is put in after the colon.
    EXPECT_EQ(downloader_.Headers(), c.status_line + "\r\nServer:raw");
    EXPECT_EQ(downloader_.Response(), "");
    EXPECT_TRUE(downloader_.ResponseBytes().empty());
  }
}

TEST_F(SocketDownloaderTest, ChunkedBodiesAreDecodedAndBytesKeptAsReceived) {
  // 65536 bytes, written as 10000 in the size line because chunk sizes are hexadecimal. Read as
  // decimal, the chunk would end far too early.
  const std::string big(0x10000, 'z');
  const std::string body = "5;name=x\r\nhello\r\n10000\r\n" + big + "\r\n0\r\nTrailer: t\r\n\r\n";
  // The coding's name is recognised despite its capital letter and the spaces around it.
  RawServer server(RawReply{{"HTTP/1.1 200 OK\r\nTransfer-Encoding:  Chunked \r\n\r\n", body}});
  EXPECT_EQ(FromRaw(server), "hello" + big);
  EXPECT_EQ(downloader_.LastError(), 0);
  EXPECT_EQ(downloader_.Response(), "hello" + big);
  // Response gives the decoded text, ResponseBytes what came over the wire, with size lines and
  // trailer. A caller that needs the content must not take the bytes of a chunked reply.
  const std::vector<std::uint8_t> bytes = downloader_.ResponseBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), body);

  // A real server's chunked reply.
  FixtureServer fixture;
  FixtureReply reply;
  // 5003 bytes in chunks of 700 make seven full chunks and a last one of 103, so the end of the
  // body lies in a short chunk.
  reply.body = std::string(5000, 'c') + "end";
  reply.chunked = true;
  reply.chunk_size = 700;
  fixture.Serve("/chunks", reply);
  EXPECT_EQ(downloader_.DownloadURL("http://" + fixture.HostWithPort() + "/chunks"), reply.body);
}

TEST(ChunkedBodyTest, BrokenBodiesDecodeToNothing) {
  struct Case {
    std::string body;
    bool ok;
    std::string decoded;
  };
  // The zero-size chunk is what proves the body complete; the blank line after it may be missing.
  // Sizes are hexadecimal, so A means ten bytes, and twenty F digits are more than 64 bits hold
  // and must be refused, not wrapped round to a small size.
  const Case cases[] = {
      {"0\r\n\r\n", true, ""},
      {"3\r\nabc\r\n0\r\n", true, "abc"},
      {"A\r\n0123456789\r\n0\r\n\r\n", true, "0123456789"},
      {"3\r\nabc\r\n", false, ""},  // no final zero-size chunk
      {"5\r\nabc", false, ""},      // size past the end
      {"3\r\nabc", false, ""},      // no CR LF after the chunk
      {"", false, ""},              // no size line
      {"FFFFFFFFFFFFFFFFFFFF\r\nx\r\n0\r\n", false, ""},
      {"3\r\nabcXY0\r\n\r\n", false, ""},            // other bytes in place of the CR LF
      {"3\r\nabc\r\n\r\n", false, ""},               // an empty size line
      {"zz\r\n\r\n", false, ""},                     // a size line without a digit
      {"3;x=1\r\nabc\r\n0;y\r\n\r\n", true, "abc"},  // extensions
  };
  for (const Case& c : cases) {
    // Starts with other text to show that a failed decode empties the output and does not leave
    // old or partly decoded text in it.
    std::string out = "stale";
    EXPECT_EQ(DecodeChunkedBody(c.body, out), c.ok) << c.body;
    EXPECT_EQ(out, c.decoded) << c.body;
  }
}

// Splitting does not judge: a bad port becomes 0 and a missing host stays empty, and DownloadURL
// then refuses them. Without a port it is 80, and without a path the target is "/", though the
// proxy form keeps the URL as given and adds no slash.
TEST(SocketDownloaderUrl, SplitsHostPortAndTargets) {
  struct Case {
    std::string url, host;
    std::int32_t port;
    std::string target, proxy_target;
  };
  const std::vector<Case> cases = {
      {"http://example.com/a/b?q=1", "example.com", 80, "/a/b?q=1", "http://example.com/a/b?q=1"},
      {"http://example.com", "example.com", 80, "/", "http://example.com"},
      {"example.com:8080/x", "example.com", 8080, "/x", "example.com:8080/x"},
      {"http://h:port/x", "h", 0, "/x", "http://h:port/x"},
      {"http://h/a b?c d#frag", "h", 80, "/a%20b?c%20d", "http://h/a%20b?c%20d"},
      {"http:///x", "", 80, "/x", "http:///x"},
      {"http://", "", 80, "/", "http://"},
  };
  for (const Case& c : cases) {
    const RequestUrl parts = SplitRequestUrl(c.url);
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.target, c.target) << c.url;
    EXPECT_EQ(parts.proxy_target, c.proxy_target) << c.url;
  }
}

// No value means that the reply broke off, which differs from a whole body that is empty.
TEST(SocketDownloaderReply, WholeBodyOnlyForRepliesThatCameWhole) {
  struct Case {
    ReplySplit split;
    bool chunked;
    std::int64_t content_length;
    std::string body;
    std::optional<std::string> whole;
  };
  // A length of -1 stands for none announced. Three bytes against an announced 4 are a broken
  // reply, against 2 they are kept in full. With chunks only the last chunk decides, so 99 is
  // ignored. A reply that starts with the separator is returned whole, and its 8 bytes pass
  // although 10 were announced.
  const std::vector<Case> cases = {
      {ReplySplit::Done, false, -1, "abc", "abc"},
      {ReplySplit::Done, false, 3, "abc", "abc"},
      {ReplySplit::Done, false, 4, "abc", std::nullopt},
      {ReplySplit::Done, false, 2, "abc", "abc"},                    // more than announced is kept
      {ReplySplit::Done, true, 99, "3\r\nabc\r\n0\r\n\r\n", "abc"},  // the length does not count
      {ReplySplit::Done, true, -1, "3\r\nabc\r\n", std::nullopt},
      {ReplySplit::AtStart, false, 10, "\r\n\r\nbody", "\r\n\r\nbody"},
      {ReplySplit::NoSeparator, false, -1, "HTTP/1.1 200", std::nullopt},
      {ReplySplit::None, false, -1, "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WholeBody(c.split, c.chunked, c.content_length, c.body, c.body.size()), c.whole) << c.body;
}

TEST_F(SocketDownloaderTest, RepliesThatBreakOffAreFailures) {
  const std::vector<std::string> replies = {
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",                   // shorter than announced
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",  // no last chunk
      "HTTP/1.1 200 OK\r\nContent-",                                        // inside the header block
      "",                                                                   // nothing at all
  };
  // Four ways to break off lead to the same error, and the part that did arrive is not offered
  // through Response or ResponseBytes either.
  for (const std::string& reply : replies) {
    RawServer server(RawReply{{reply}});
    EXPECT_EQ(FromRaw(server), "") << reply;
    EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_BrokenTransfer) << reply;
    EXPECT_EQ(downloader_.Response(), "");
    EXPECT_TRUE(downloader_.ResponseBytes().empty());
  }

  FixtureServer fixture;
  FixtureReply reply;
  reply.body = std::string(100000, 'b');
  // The connection closes long before the 100000 bytes are through, this time with a reply formed
  // by a real server.
  reply.close_after = 4000;
  fixture.Serve("/short", reply);
  EXPECT_EQ(downloader_.DownloadURL("http://" + fixture.HostWithPort() + "/short"), "");
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_BrokenTransfer);
}

TEST_F(SocketDownloaderTest, ALargeBodyArrivesIntact) {
  FixtureServer fixture;
  FixtureReply reply;
  reply.body.reserve(3 << 20);
  // Running numbers make each stretch of the 3 MiB different, so a block that is lost, doubled or
  // out of place changes the text; a body of one repeated letter would hide a swap.
  for (int i = 0; reply.body.size() < (3u << 20); ++i) reply.body += std::to_string(i) + ",";
  fixture.Serve("/big", reply);
  const std::string got = downloader_.DownloadURL("http://" + fixture.HostWithPort() + "/big");
  EXPECT_EQ(downloader_.LastError(), 0);
  // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not megabytes of text.
  EXPECT_TRUE(got == reply.body) << got.size() << " of " << reply.body.size();
}

// A reply that passes 64 MiB is cut off there and gives nothing.
TEST_F(SocketDownloaderTest, AReplyBeyond64MiBIsCutOff) {
  FixtureServer fixture;
  FixtureReply reply;
  // The body alone is exactly 64 MiB, 67108864 bytes; the header block in front of it takes the
  // whole reply past the limit.
  reply.body.assign(64u << 20, 'z');
  fixture.Serve("/endless", reply);
  downloader_.Timeout(300);  // the time-out is not what this is about, however busy the machine
  EXPECT_EQ(downloader_.DownloadURL("http://" + fixture.HostWithPort() + "/endless"), "");
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_ReplyTooLarge);
  EXPECT_EQ(downloader_.Response(), "");
  // Looked for anywhere in the log, since the test does not require it to be the last event.
  EXPECT_NE(std::find(log_.begin(), log_.end(), "Reply too large."), log_.end());
}

TEST_F(SocketDownloaderTest, TimeOutEndsASilentServerAfterTheTimeWithoutSpinning) {
  // Sends nothing and holds the connection open. If it closed, the download would end as a broken
  // transfer before the time-out.
  RawServer server(RawReply{{}, 0, true});
  downloader_.Timeout(1);
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuSeconds();
  EXPECT_EQ(FromRaw(server), "");
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_Timeout);
  // The lower bound leaves a little room for the timer's precision, the upper one for a busy
  // machine.
  EXPECT_GE(waited, 0.9);
  EXPECT_LT(waited, 5.0);
  // Waiting sleeps in the socket wait: the thread uses a small part of the time it waits.
  EXPECT_LT(ThreadCpuSeconds() - cpu, 0.25 * waited);
  EXPECT_EQ(log_.back(), "Timeout expired.");
}

// Disconnect on an idle downloader must leave no trace: a recorded error or a status event here
// could be taken for the result of a download.
TEST_F(SocketDownloaderTest, DisconnectCancelsOnlyARunningDownload) {
  downloader_.Disconnect();  // nothing runs: nothing happens
  EXPECT_EQ(downloader_.LastError(), 0);
  EXPECT_TRUE(log_.empty());

  // Part of a body without a length, on a connection that stays open: the download has to go on
  // waiting, so only the cancel can end it at this point.
  RawServer server(RawReply{{"HTTP/1.1 200 OK\r\n\r\npartial"}, 0, true});
  // The call comes from a timer, so it arrives only because the downloader runs the message loop
  // while it waits. The timer repeats; later ticks find nothing running and do nothing.
  platform::system::SetTimer(0, 0, 50, [this](auto...) { downloader_.Disconnect(); });
  // The bytes already received are thrown away, as with the other failures.
  EXPECT_EQ(FromRaw(server), "");
  EXPECT_EQ(downloader_.LastError(), eErr_HTTPDownloader_Cancelled);
  EXPECT_EQ(log_.back(), "Cancelled.");
}

TEST_F(SocketDownloaderTest, OwnerErrorsByStep) {
  // Errors of the owner's status handler: outside the traps they reach the caller; while the
  // connection is made they end the download with the connection failure.
  struct Case {
    std::string step;
    std::int32_t error;  // -1: raised to the caller
  };
  const Case cases[] = {
      {"Parsing URL", -1},
      {"Resolving server address...", -1},
      {"Connecting to host...", eErr_HTTPDownloader_ConnectionFailure},
  };
  for (const Case& c : cases) {
    RawServer server(RawReply{{"HTTP/1.1 200 OK\r\n\r\nbody"}});
    // Replaces the fixture's handlers, so log_ stays empty here, and leaves the progress handler
    // unset, which the downloader has to accept. The handler refers to the current case, so each
    // round sets a new one before it downloads.
    downloader_.Events({[&](const std::string& s) {
                          if (s == c.step) platform::automation::RaiseError(1004);
                        },
                        {}});
    std::int32_t raised = 0;
    // A value that DownloadURL does not return here, so the later check against an empty string
    // proves that the call came back normally.
    std::string got = "unset";
    try {
      got = FromRaw(server);
    } catch (const platform::automation::Error& e) {
      raised = e.Number();
    }
    // For the first two steps the owner gets its own error, 1004, back unchanged. In the
    // connecting step it is swallowed, and the caller sees only an empty result and the connection
    // failure.
    if (c.error < 0) {
      EXPECT_EQ(raised, 1004);
    } else {
      EXPECT_EQ(got, "") << c.step;
      EXPECT_EQ(downloader_.LastError(), c.error) << c.step;
    }
  }
}

}  // namespace
}  // namespace cvdl
