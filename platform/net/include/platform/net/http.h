// HTTP layer over libcurl for the library's HTTP client: an internet session, a connection to
// one host and one request at a time, each step a separate call so the caller can report a
// state after each and cancel between them. Requests run synchronously on the calling thread.
//
//   HttpSession session("agent");              // open the internet session
//   auto connection = session.Connect("127.0.0.1:18080", 0, "", "");
//   auto request = connection->OpenRequest("GET", "/quote?s=X", "HTTP/1.0", "", true);
//   request->Send({}, "");                     // request line, headers and body; waits for
//                                              // the reply's headers
//   request->Read(chunk, 4096);                // body, at most 4096 bytes a call; 0 at the end
//
// Nothing here examines the HTTP status: an error page is a reply like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// Size of the reads the client makes and of its canonicalisation buffer.
inline constexpr std::size_t kReadChunk = 4096;

// Steps after which the session's hook runs (so the host's message loop can run).
enum class Step { Connected, RequestOpened, Sent, Read };
using StepHook = std::function<void(Step)>;

// Time-outs in milliseconds; 0 means none. `receive` and `send` end a transfer that moves no
// byte in either direction for that long.
struct Timeouts {
  std::int64_t connect = 0;
  std::int64_t receive = 0;
  std::int64_t send = 0;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Canonical form of a resource in browser mode: before the first "?" or "#", unsafe bytes
// (controls, space, non-ASCII, `"<>\^`{|}`) are percent-encoded and "." and ".." segments
// resolved; the rest is kept byte for byte. Empty result when the canonical text does not fit
// in a buffer of kReadChunk characters (terminator included).
std::optional<std::string> CanonicalizeResource(std::string_view resource);

// True when `text` holds a byte below 0x20 or DEL, which would split a request line or header.
bool HasControlCharacter(std::string_view text);

// Host and port from a host name that may carry a port ("127.0.0.1:18080", "[::1]:8080").
// The port in the name wins over `port`; 0 stands for 80. Empty for a malformed name.
struct Endpoint {
  std::string host;  // as written in a URL (IPv6 in brackets)
  int port = 80;
};
std::optional<Endpoint> ParseEndpoint(std::string_view host_name, int port);

// The host map, for tests and demonstrations: requests to a mapped host name, on any port,
// connect to the target ("127.0.0.1:18080") instead, while the request still names the host
// (its Host header and URL are unchanged). Redirects are mapped as well. Names compare without
// regard to case. Empty by default. False, and nothing changed, for a key that is not a bare
// host name or IPv4 address (no port) or a malformed target; an empty target removes the
// host's entry.
bool MapHost(std::string_view host_name, std::string_view target);
void ClearHostMap();

// What a program tells of its downloads: every request sent, by its URL without the query (a
// query may hold an account), with the reply's status code, or 0 and the reason when no reply
// came, and what the request was for (the innermost `ScopedRequestSubject` of its thread, ""
// outside one). Called on the request's thread; none by default, an empty function removes it.
using ReplyObserver = std::function<void(const std::string& url, int status, const std::string& error,
                                         const std::string& subject)>;
void SetReplyObserver(ReplyObserver observer);

// Every redirect a request follows, from the URL it left to the one it goes to (both without
// their queries); for the log. Called on the request's thread; an empty function removes it.
using RedirectObserver = std::function<void(const std::string& from, const std::string& to)>;
void SetRedirectObserver(RedirectObserver observer);

// Every request as it is sent, by its URL without the query, before its reply is waited for: a
// run held by a silent server has the request it waits for named last. Called on the request's
// thread; an empty function removes it.
using RequestObserver = std::function<void(const std::string& url)>;
void SetRequestObserver(RequestObserver observer);

// Why a redirect from the URL `from` to a Location header's `location` (resolved against it) is
// not followed, or "" when it is: a redirect from https to http would send the request in the
// clear, and one to a scheme other than HTTP's leaves the protocol. `target` gets the resolved
// URL when it parses.
std::string RedirectRefusal(const std::string& from, const std::string& location,
                            std::string* target = nullptr);

// Names what the requests of this thread are for while it lives (a download's ticker), so that
// a failure can be told by what it was for rather than by its query. Scopes nest.
class ScopedRequestSubject {
 public:
  explicit ScopedRequestSubject(std::string subject);
  ~ScopedRequestSubject();
  ScopedRequestSubject(const ScopedRequestSubject&) = delete;
  ScopedRequestSubject& operator=(const ScopedRequestSubject&) = delete;

 private:
  std::string outer_;
};

class HttpConnection;
class HttpRequest;

class HttpSession {
 public:
  explicit HttpSession(std::string agent = {});
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // False when the session could not be opened (the HTTP library failed to start).
  bool IsOpen() const { return open_; }

  void SetTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
  const Timeouts& GetTimeouts() const { return timeouts_; }
  void SetStepHook(StepHook hook) { hook_ = std::move(hook); }
  // Called about every 20 ms while a request waits for the server (its connection, reply or
  // body), so that the program's messages run there and a Cancel button is seen while a silent
  // server is waited for; true cancels the request. None by default.
  void SetWaitHook(std::function<bool()> hook) { wait_hook_ = std::move(hook); }

  // Empty, with LastError set, when the host name is malformed. No traffic yet: the server is
  // first reached when a request is sent.
  std::unique_ptr<HttpConnection> Connect(std::string_view host_name, int port, std::string user,
                                          std::string password);
  const std::string& LastError() const { return error_; }

 private:
  friend class HttpConnection;
  friend class HttpRequest;
  void RunHook(Step step) const {
    if (hook_) hook_(step);
  }

  std::string agent_;
  bool open_ = false;
  Timeouts timeouts_;
  StepHook hook_;
  std::function<bool()> wait_hook_;
  std::string error_;
};

class HttpConnection {
 public:
  HttpConnection(HttpSession& session, Endpoint endpoint, std::string user, std::string password);
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  const Endpoint& Target() const { return endpoint_; }

  // `method` empty means GET. `no_cache` asks every cache on the way for a fresh reply.
  // Empty, with LastError set, for a method, resource or referer that holds a control
  // character or a resource that does not form a URL.
  std::unique_ptr<HttpRequest> OpenRequest(std::string_view method, std::string_view resource,
                                           std::string_view version, std::string_view referer, bool no_cache);
  const std::string& LastError() const { return error_; }

 private:
  friend class HttpRequest;
  HttpSession& session_;
  Endpoint endpoint_;
  std::string user_;
  std::string password_;
  std::string error_;
};

class HttpRequest {
 public:
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Sends the request with the extra headers and the body (no body when empty) and waits for
  // the reply's headers. False, with LastError set, when a header holds a control character
  // (nothing is sent), the server cannot be reached, or no reply came. Once only.
  bool Send(const HeaderList& headers, std::string_view body);

  // The final reply (after redirects): status code (0 before a reply), status line, headers.
  int StatusCode() const { return status_; }
  // First value of the header, names without regard to case; empty when absent.
  std::optional<std::string> QueryHeader(std::string_view name) const;
  std::optional<std::string> ContentType() const { return QueryHeader("Content-Type"); }
  // Leading number of Content-Length; empty when absent.
  std::optional<std::int64_t> ContentLength() const;
  // The verb the last request went out with (a redirect may have turned POST into GET).
  std::string Method() const;
  const HeaderList& ReplyHeaders() const { return reply_headers_; }

  // Appends up to `max` body bytes to `out` and returns how many; 0 when the body has ended,
  // failed (Failed() then tells) or the request was cancelled.
  std::size_t Read(std::string& out, std::size_t max = kReadChunk);

  // Stops the transfer at the next step; later reads return 0. Callable from the step hook.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // True when the transfer broke off (time-out, connection lost, body shorter than announced).
  bool Failed() const { return failed_; }
  // True when it broke off because the server kept silent past the session's time-outs.
  bool TimedOut() const { return timed_out_; }
  const std::string& LastError() const { return error_; }

 private:
  friend class HttpConnection;
  struct Transfer;
  HttpRequest(HttpSession& session, HttpConnection& connection);
  // Runs the transfer until `ready` holds or it ends; false when it ended.
  bool Drive(const std::function<bool()>& ready);
  void Fail(std::string message);

  HttpSession& session_;
  HttpConnection& connection_;
  std::unique_ptr<Transfer> transfer_;
  bool sent_ = false;
  bool cancelled_ = false;
  bool failed_ = false;
  bool timed_out_ = false;
  int status_ = 0;
  HeaderList reply_headers_;
  std::string error_;
};

}  // namespace platform::net
