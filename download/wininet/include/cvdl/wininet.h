// The library's HTTP client: one synchronous request at a time, its reply's body kept as text.
// Web data sources hold one object each, configure it, call `Execute`, and read `SuccessDone`
// and `Response`; the new-version check uses one for its version file.
//
//   WinInet inet;
//   inet.HostName("127.0.0.1:18080");      // a host name may carry a port
//   inet.Resource("/table.csv?s=MSFT");
//   inet.Execute();
//   if (inet.SuccessDone()) Parse(inet.Response());
//
// `Execute` sets the transfer states below in order, raising `OnStateChanged` for each, and
// raises `OnProgress` after every read of the body (4096 bytes at most), including the last
// read that returns nothing. After each event it lets the host's message loop run once, so a
// Cancel button (or a timer) can act; `Cancel` is checked after every state and every read.
//
// A failed step ends `Execute` normally with `SuccessDone` False and the state telling where it
// stopped; a cancel ends it with state 12. `SuccessDone` does not examine the HTTP status: an
// error page is a reply like any other, and `StatusCode` tells what the server answered. A body that breaks
// off (time-out, connection lost, shorter than its Content-Length) is a failure: `SuccessDone` stays False
// and the state stays 9.
//
// Errors: a control character in `Resource`, `Referer` or `AgentName` is refused before
// anything is sent; it and any unexpected failure (a time-out beyond the 32-bit range of
// milliseconds, an error inside an event handler) are raised as `kWinInetComponentFailure`
// with the source "<prefix>.WinInet.<operation>".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/automation/object.h"

namespace platform::net {
class HttpSession;
class HttpConnection;
class HttpRequest;
}  // namespace platform::net

namespace cvdl {

// Transfer states of `Execute`, in the order it sets them (10 is not used).
enum WinInetState : std::int32_t {
  wisSessionOpened = 1,
  wisSessionFailed = 2,
  wisConnected = 3,
  wisConnectFailed = 4,
  wisOpenRequestFailed = 5,
  wisRequestOpened = 6,
  wisRequestSent = 7,
  wisSendFailed = 8,
  wisReading = 9,
  wisCompleted = 11,
  wisCancelled = 12,
};

// vbObjectError + 100.
inline constexpr std::int32_t kWinInetComponentFailure = static_cast<std::int32_t>(0x80040064u);
inline constexpr std::int32_t kWinInetDefaultTimeoutSek = 300;

// The switches by which the library's copies of the client differ. The download library and
// the URL download library use `Download()` (error sources included); the update-check
// library uses `UpdateCheck()`.
struct WinInetProfile {
  std::string ErrorSourcePrefix = "cvdl";
  // `TimeoutSek` exists and the time-outs are set before connecting. Without it the HTTP
  // layer's own defaults apply and `TimeoutSek` raises 438, as a member the class lacks.
  bool HasTimeout = true;
  // A non-empty `PostQuery` is canonicalised like the resource (and replaced by the result)
  // before it is sent.
  bool CanonicalizePostQuery = false;

  static WinInetProfile Download();
  static WinInetProfile UpdateCheck();
};

class WinInet : public platform::automation::Object {
 public:
  // Bytes read so far, the reply's Content-Length (0 without one), seconds since reading began.
  using ProgressHandler =
      std::function<void(std::int32_t BytesDownloaded, std::int32_t BytesTotal, float DownloadTime)>;
  using StateHandler = std::function<void(std::int32_t State)>;

  explicit WinInet(WinInetProfile profile = WinInetProfile::Download());
  ~WinInet() override;

  // Event handlers; an empty function for none.
  void SetOnProgress(ProgressHandler handler) { on_progress_ = std::move(handler); }
  void SetOnStateChanged(StateHandler handler) { on_state_changed_ = std::move(handler); }

  // Seconds for the following requests; below 1 means 300, written back by `Execute`.
  std::int32_t TimeoutSek() const;
  void TimeoutSek(std::int32_t seconds);

  // Stops a running `Execute` at its next check; the flag is cleared when `Execute` starts.
  void Cancel() { cancel_ = true; }
  void Execute();

  bool SuccessDone() const { return success_; }
  // True when the last `Execute` failed because the server kept silent past the time-out.
  bool TimedOut() const { return timed_out_; }
  // The HTTP status of the last reply (after redirects); 0 when no reply came.
  std::int32_t StatusCode() const { return status_code_; }
  void SuccessDone(bool value) { success_ = value; }
  // The body of the last reply while `SuccessDone` is True, otherwise "".
  const std::string& Response() const;
  void Response(std::string text) { response_ = std::move(text); }
  // Content type of the last reply that had one.
  const std::string& ContentType() const { return content_type_; }
  void ContentType(std::string text) { content_type_ = std::move(text); }
  // Request body; when not empty it is sent as "application/x-www-form-urlencoded".
  const std::string& PostQuery() const { return post_query_; }
  void PostQuery(std::string text) { post_query_ = std::move(text); }
  // Stored only; never sent.
  const std::string& AcceptTypes() const { return accept_types_; }
  void AcceptTypes(std::string text) { accept_types_ = std::move(text); }
  const std::string& Referer() const { return referer_; }
  void Referer(std::string text) { referer_ = std::move(text); }
  // Path and query; `Execute` replaces it by its canonical form (only the part before "?" or
  // "#" changes).
  const std::string& Resource() const { return resource_; }
  void Resource(std::string text) { resource_ = std::move(text); }
  // The verb ("GET" when empty); `Execute` replaces it by the verb the request went out with.
  const std::string& Method() const { return method_; }
  void Method(std::string text) { method_ = std::move(text); }
  // Held in memory only; given to the connection to answer a server's challenge.
  const std::string& Password() const { return password_; }
  void Password(std::string text) { password_ = std::move(text); }
  const std::string& UserName() const { return user_name_; }
  void UserName(std::string text) { user_name_ = std::move(text); }
  // 0 means 80; a port in `HostName` wins. Read as unsigned: 40000 is written as -25536.
  std::int16_t Port() const { return port_; }
  void Port(std::int16_t port) { port_ = port; }
  const std::string& HostName() const { return host_name_; }
  void HostName(std::string text) { host_name_ = std::move(text); }
  const std::string& AgentName() const { return agent_name_; }
  void AgentName(std::string text) { agent_name_ = std::move(text); }

  const WinInetProfile& Profile() const { return profile_; }

 private:
  void Run();
  void CloseHandles();
  // Stores the state, raises `OnStateChanged` and lets the message loop run once.
  void ChangeStatus(std::int32_t state);
  // State 12 and the handles closed when a cancel is pending; true then.
  bool CancelledHere();
  [[noreturn]] void Fail(const char* operation, std::string description = {}) const;

  WinInetProfile profile_;
  ProgressHandler on_progress_;
  StateHandler on_state_changed_;

  std::string agent_name_;
  std::string host_name_;
  std::int16_t port_ = 0;
  std::string user_name_;
  std::string password_;
  std::string method_;
  std::string resource_;
  std::string referer_;
  std::string accept_types_;
  std::string post_query_;
  std::string content_type_;
  std::string response_;
  std::int32_t state_ = 0;
  bool success_ = false;
  std::unique_ptr<platform::net::HttpSession> session_;
  std::unique_ptr<platform::net::HttpConnection> connection_;
  std::unique_ptr<platform::net::HttpRequest> request_;
  std::int32_t content_length_ = 0;
  std::int32_t bytes_read_ = 0;
  bool cancel_ = false;
  bool timed_out_ = false;
  std::int32_t status_code_ = 0;
  bool running_ = false;
  std::int32_t timeout_ms_ = 0;
  std::int32_t timeout_sek_ = 0;
};

}  // namespace cvdl
