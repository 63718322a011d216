#include "cvdl/wininet.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/automation/error.h"
#include "platform/net/http.h"
#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"

namespace cvdl {

namespace pa = platform::automation;
namespace net = platform::net;

namespace {

constexpr std::int64_t kLongMax = std::numeric_limits<std::int32_t>::max();
// A Content-Length up to this size is reserved for at once; a larger one grows as it arrives,
// so a server that announces more than it sends cannot make the client take it all up front.
constexpr std::int64_t kMaxReserve = 64 << 20;
// The largest reply taken: no reply of a data service comes near it, and the sources run over
// plain HTTP, where anyone on the path could send an endless one.
constexpr std::int64_t kMaxReply = kMaxReserve;
constexpr const char* kReplyTooLarge = "WinInet component failure: the reply is larger than 64 MiB";

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

WinInetProfile WinInetProfile::Download() { return WinInetProfile{}; }

WinInetProfile WinInetProfile::UpdateCheck() {
  WinInetProfile profile;
  profile.ErrorSourcePrefix = "qvorAU";
  profile.HasTimeout = false;
  profile.CanonicalizePostQuery = true;
  return profile;
}

WinInet::WinInet(WinInetProfile profile) : profile_(std::move(profile)) {}

WinInet::~WinInet() = default;

void WinInet::Fail(const char* operation, std::string description) const {
  throw pa::Error(kWinInetComponentFailure,
                  description.empty() ? std::string("WinInet component failure") : std::move(description),
                  profile_.ErrorSourcePrefix + ".WinInet." + operation);
}

std::int32_t WinInet::TimeoutSek() const {
  if (!profile_.HasTimeout) pa::RaiseError(pa::errnum::NotSupported);
  return timeout_sek_;
}

void WinInet::TimeoutSek(std::int32_t seconds) {
  if (!profile_.HasTimeout) pa::RaiseError(pa::errnum::NotSupported);
  timeout_sek_ = seconds;
}

const std::string& WinInet::Response() const { return success_ ? response_ : EmptyText(); }

void WinInet::CloseHandles() {
  request_.reset();
  connection_.reset();
  session_.reset();
}

void WinInet::ChangeStatus(std::int32_t state) {
  state_ = state;
  if (on_state_changed_) on_state_changed_(state);
  platform::system::DoEvents();
}

bool WinInet::CancelledHere() {
  if (!cancel_) return false;
  ChangeStatus(wisCancelled);
  CloseHandles();
  return true;
}

void WinInet::Execute() {
  if (running_) Fail("Execute", "WinInet component failure: a request is already running");
  running_ = true;
  try {
    Run();
  } catch (const pa::Error& e) {
    running_ = false;
    CloseHandles();
    // The client's own errors keep their text; anything else is a component failure.
    if (e.Number() == kWinInetComponentFailure &&
        e.Source().rfind(profile_.ErrorSourcePrefix + ".WinInet.", 0) == 0)
      throw;
    Fail("Execute");
  } catch (...) {
    running_ = false;
    CloseHandles();
    Fail("Execute");
  }
  running_ = false;
}

void WinInet::Run() {
  success_ = false;
  content_length_ = 0;
  bytes_read_ = 0;
  cancel_ = false;
  timed_out_ = false;
  status_code_ = 0;

  // A line break in any of these would split the request line or a header: refused before
  // any traffic.
  const std::pair<const char*, const std::string*> checked[] = {
      {"Resource", &resource_}, {"Referer", &referer_}, {"AgentName", &agent_name_}};
  for (const auto& [name, text] : checked)
    if (net::HasControlCharacter(*text))
      Fail("Execute", std::string("WinInet component failure: control character in ") + name);

  session_ = std::make_unique<net::HttpSession>(agent_name_);
  if (!session_->IsOpen()) {
    session_.reset();
    ChangeStatus(wisSessionFailed);
    return;
  }
  ChangeStatus(wisSessionOpened);
  if (CancelledHere()) return;
  // While the server is waited for, messages run: a Cancel click ends the wait at once.
  session_->SetWaitHook([this] {
    platform::system::DoEvents();
    return cancel_;
  });

  if (profile_.HasTimeout) {
    if (timeout_sek_ < 1) timeout_sek_ = kWinInetDefaultTimeoutSek;
    const std::int64_t ms = static_cast<std::int64_t>(timeout_sek_) * 1000;
    if (ms > kLongMax) Fail("Execute");  // overflow of the millisecond value
    timeout_ms_ = static_cast<std::int32_t>(ms);
    net::Timeouts timeouts;
    timeouts.connect = timeouts.receive = timeouts.send = timeout_ms_;
    session_->SetTimeouts(timeouts);
  }

  // The 16-bit port goes to the connection as an unsigned number, so ports above 32767 are
  // written as negative Integers.
  connection_ = session_->Connect(host_name_, static_cast<std::uint16_t>(port_), user_name_, password_);
  if (!connection_) {
    ChangeStatus(wisConnectFailed);
    CloseHandles();
    return;
  }
  ChangeStatus(wisConnected);
  if (CancelledHere()) return;

  if (auto canonical = net::CanonicalizeResource(resource_)) resource_ = std::move(*canonical);

  request_ = connection_->OpenRequest(method_, resource_, "HTTP/1.0", referer_, true);
  if (!request_) {
    ChangeStatus(wisOpenRequestFailed);
    CloseHandles();
    return;
  }
  ChangeStatus(wisRequestOpened);
  if (CancelledHere()) return;

  if (profile_.CanonicalizePostQuery && !post_query_.empty())
    if (auto canonical = net::CanonicalizeResource(post_query_)) post_query_ = std::move(*canonical);
  net::HeaderList headers;
  if (!post_query_.empty()) headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  if (!request_->Send(headers, post_query_)) {
    timed_out_ = request_->TimedOut();
    if (CancelledHere()) return;
    ChangeStatus(wisSendFailed);
    CloseHandles();
    return;
  }
  status_code_ = request_->StatusCode();
  ChangeStatus(wisRequestSent);
  if (CancelledHere()) return;

  if (auto type = request_->ContentType()) content_type_ = std::move(*type);
  if (CancelledHere()) return;
  if (auto length = request_->ContentLength()) {
    // Beyond a Long is beyond the bound too, and said as that.
    if (*length > kMaxReply) Fail("Execute", kReplyTooLarge);
    content_length_ = static_cast<std::int32_t>(*length);
  }
  if (CancelledHere()) return;
  if (std::string verb = request_->Method(); !verb.empty()) method_ = std::move(verb);
  if (CancelledHere()) return;

  ChangeStatus(wisReading);
  response_.clear();
  if (content_length_ > 0 && content_length_ <= kMaxReserve) response_.reserve(content_length_);
  const auto& clock = platform::runtime::CurrentClock();
  const std::int64_t started = clock.TickMilliseconds();
  std::size_t n = 0;
  do {
    // Appended in place: the body grows in amortised linear time.
    n = request_->Read(response_, net::kReadChunk);
    if (CancelledHere()) return;
    const std::int64_t total = static_cast<std::int64_t>(bytes_read_) + static_cast<std::int64_t>(n);
    if (total > kMaxReply) Fail("Execute", kReplyTooLarge);
    bytes_read_ = static_cast<std::int32_t>(total);
    const float seconds =
        static_cast<float>(static_cast<double>(clock.TickMilliseconds() - started) / 1000.0);
    if (on_progress_) on_progress_(bytes_read_, content_length_, seconds);
    platform::system::DoEvents();
  } while (n > 0);

  // A body that broke off is not a reply read to the end.
  const bool broken = request_->Failed();
  timed_out_ = request_->TimedOut();
  CloseHandles();
  if (broken) return;
  success_ = true;
  ChangeStatus(wisCompleted);
}

}  // namespace cvdl
