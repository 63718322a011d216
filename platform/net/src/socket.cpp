/*
 * Delivers the incoming bytes and the end of a TCP connection to its owner through messages posted
 * to a hidden window, so handlers run from the message loop and not from inside a read. A timer or
 * WaitForSocketActivity finds a readable socket, ReadAvailable queues what it receives and posts
 * one message per piece, and Deliver hands each piece to the handlers. Connections open on a
 * thread sit in a thread-local list that the wait polls together. A generation number, stepped on
 * connect and on close, separates messages of the current connection from stale ones. Host lookup
 * and IPv4 address conversion are here too.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/automation/error.h"
#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"

namespace platform::net {

namespace sys = platform::system;
using sys::DWORD;
using sys::HWND;
using sys::LPARAM;
using sys::LRESULT;
using sys::UINT;
using sys::UINT_PTR;
using sys::WPARAM;

namespace {

// Each queued piece has its own message, and Deliver takes one piece from the queue per message;
// the two counts must stay in step.
constexpr UINT kDataMessage = sys::WM_USER + 0x51;
constexpr UINT kClosedMessage = sys::WM_USER + 0x52;
// How often an open connection looks for data while the loop is pumped by someone else.
constexpr UINT kPollIntervalMs = 10;
// With 16 reads per pass, one connection takes at most 16 * 65536 = 1048576 bytes before others
// get a turn.
constexpr std::size_t kReadSize = std::size_t{64} * 1024;
// Reads per pass, so one busy connection cannot hold the loop.
constexpr int kReadsPerPass = 16;
constexpr std::int32_t kIsConnected = 10056;

// The named cases need a table because their Linux values do not follow the 10000 + errno pattern:
// EISCONN is 106 but must give 10056. The default suits the low numbers, so EINVAL (22) becomes
// 10022.
std::int32_t SocketErrorNumber(int error) {
  switch (error) {
    case EADDRNOTAVAIL:
      return socket_error::AddressNotAvailable;
    case ENETUNREACH:
      return socket_error::NetworkUnreachable;
    case ECONNABORTED:
      return socket_error::ConnectionAborted;
    case ECONNRESET:
    case EPIPE:
      return socket_error::ConnectionReset;
    case ENOTCONN:
      return socket_error::NotConnected;
    case ETIMEDOUT:
      return socket_error::TimedOut;
    case ECONNREFUSED:
      return socket_error::ConnectionRefused;
    case EHOSTUNREACH:
      return socket_error::HostUnreachable;
    case EISCONN:
      return kIsConnected;
    default:
      return 10000 + error;
  }
}

[[noreturn]] void RaiseSocketError(int error) {
  automation::RaiseError(SocketErrorNumber(error), std::strerror(error));
}

// poll takes a negative timeout as "wait forever", so negative values become 0; 3000000000 is cut
// to 2147483647 instead of wrapping in the cast.
int ClampTimeout(std::int64_t ms) { return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX)); }

// Explicit ASCII ranges keep the test independent of the locale. A zero byte fails too, so the C
// string given to the resolver is the whole name.
bool IsHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

}  // namespace

struct TcpConnection::Impl {
  // An entry has either bytes or closed set; Deliver skips the empty one.
  struct Handler {
    std::uint32_t cookie;
    BytesReceivedHandler bytes;
    DisconnectedHandler closed;
  };

  int fd = -1;
  bool open = false;
  // The peer closed (or the socket failed): nothing more is read, the end is on its way.
  bool ended = false;
  // Messages of an earlier connection carry an older generation and are ignored.
  WPARAM generation = 0;
  HWND window = 0;
  // Zero when no timer runs. Both places that stop it swap in 0, so it is not killed twice.
  UINT_PTR timer = 0;
  std::deque<std::vector<std::uint8_t>> pending;
  std::vector<Handler> handlers;
  std::uint32_t next_cookie = 1;

  // True while a posted message still has work to do: a piece to hand out, or an end not yet
  // reported.
  bool Waiting() const { return !pending.empty() || (open && ended); }
  void CreateWindow();
  void Post(UINT message);
  void Repair();
  void ReadAvailable();
  void Deliver(UINT message, WPARAM generation);
  void Close();
};

namespace {

// The open connections of this thread.
thread_local std::vector<TcpConnection::Impl*> open_connections;

void Unregister(TcpConnection::Impl* impl) { std::erase(open_connections, impl); }

}  // namespace

void TcpConnection::Impl::CreateWindow() {
  // The callback holds a raw pointer to this Impl, so the window has to be destroyed before the
  // Impl goes.
  window = sys::CreateHiddenWindow([this](HWND, UINT message, WPARAM w, LPARAM) -> LRESULT {
    if (message == kDataMessage || message == kClosedMessage) Deliver(message, w);
    return 0;
  });
}

// The state that the message announces must be set before this call, since Repair rebuilds
// messages from pending and ended alone.
void TcpConnection::Impl::Post(UINT message) {
  if (!sys::PostMessage(window, message, generation, 0)) Repair();
}

// A window destroyed behind our back (a reset of the loop) took its messages with it: a new
// one gets a message for everything still waiting, so no event is lost.
void TcpConnection::Impl::Repair() {
  // A window that still exists keeps its queued messages; posting them again would give
  // duplicates.
  if (sys::IsWindow(window)) return;
  CreateWindow();
  for (std::size_t i = 0; i < pending.size(); ++i) sys::PostMessage(window, kDataMessage, generation, 0);
  // The end goes last: handling it calls Close, which drops every piece still queued.
  if (open && ended) sys::PostMessage(window, kClosedMessage, generation, 0);
}

void TcpConnection::Impl::ReadAvailable() {
  if (!open || ended) return;
  std::vector<std::uint8_t> buffer;
  for (int i = 0; i < kReadsPerPass; ++i) {
    buffer.resize(kReadSize);
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) {
      const auto got = static_cast<std::size_t>(n);
      if (got < kReadSize / 4) {
        // A small piece gets a buffer of its own size; the big one is used again.
        pending.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
      } else {
        // Pieces of 16384 bytes or more are moved out without a copy, and the next round allocates
        // a new buffer. A 100-byte piece is copied instead, so it does not hold 64 KB while it
        // waits.
        buffer.resize(got);
        pending.push_back(std::move(buffer));
        buffer = {};
      }
      Post(kDataMessage);
      continue;
    }
    // An interrupted read is retried but uses up one of the rounds.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of stream or a broken connection: both end it for the owner.
    ended = true;
    // With the end seen there is nothing left to poll for, though the connection stays open until
    // Deliver handles the close message.
    if (timer) sys::KillTimer(0, std::exchange(timer, 0));
    Post(kClosedMessage);
    return;
  }
}

void TcpConnection::Impl::Deliver(UINT message, WPARAM message_generation) {
  // Connecting for the first time makes the generation 1, closing makes it 2 and reconnecting 3,
  // so a message posted under 1 is dropped here.
  if (message_generation != generation || !open) return;
  // Copies, so handlers may detach themselves or others while they run.
  const std::vector<Handler> current = handlers;
  if (message == kDataMessage) {
    if (pending.empty()) return;
    // The piece leaves the queue before any handler runs, so a handler that disconnects, and so
    // clears pending, does not touch the bytes being delivered.
    const std::vector<std::uint8_t> bytes = std::move(pending.front());
    pending.pop_front();
    for (const Handler& h : current) {
      // The cookie is looked up in the live list because an earlier handler may have removed this
      // one.
      if (h.bytes && std::any_of(handlers.begin(), handlers.end(),
                                 [&](const Handler& x) { return x.cookie == h.cookie; }))
        h.bytes(bytes);
    }
  } else if (message == kClosedMessage) {
    // Closing first means handlers see Connected() as false and may connect again at once.
    Close();
    for (const Handler& h : current) {
      if (h.closed && std::any_of(handlers.begin(), handlers.end(),
                                  [&](const Handler& x) { return x.cookie == h.cookie; }))
        h.closed();
    }
  }
}

void TcpConnection::Impl::Close() {
  if (!open) return;
  open = false;
  ended = false;
  // Makes messages still in the loop stale, so they cannot reach a later connection on the same
  // object.
  ++generation;
  pending.clear();
  if (timer) sys::KillTimer(0, std::exchange(timer, 0));
  ::close(std::exchange(fd, -1));
  // The list belongs to the calling thread, so a connection must be closed on the thread that
  // connected it.
  Unregister(this);
}

std::optional<SocketAddress> SocketAddress::FromText(std::string_view text) {
  const std::string copy(text);
  in_addr parsed{};
  // Only four-part dotted decimal is accepted; "127.1" gives nullopt.
  if (::inet_pton(AF_INET, copy.c_str(), &parsed) != 1) return std::nullopt;
  SocketAddress address;
  address.address_ = parsed.s_addr;
  return address;
}

SocketAddress SocketAddress::FromRaw(std::uint32_t network_order) {
  SocketAddress address;
  address.address_ = network_order;
  return address;
}

std::string SocketAddress::Text() const {
  char buffer[INET_ADDRSTRLEN] = {};
  in_addr raw{};
  raw.s_addr = address_;
  ::inet_ntop(AF_INET, &raw, buffer, sizeof buffer);
  return buffer;
}

void SocketAddress::SetPort(int port) {
  // 0 and 65536 both raise, and the port set before is kept.
  if (port < 1 || port > 65535) automation::RaiseError(automation::errnum::InvalidProcedureCall);
  port_ = port;
}

// Blocks during the lookup. An unacceptable name and a failed lookup both give an empty list;
// otherwise addresses keep the resolver's order without repeats.
std::vector<SocketAddress> ResolveHost(std::string_view host_name) {
  std::vector<SocketAddress> result;
  if (host_name.empty() || host_name.size() > 253 ||
      !std::all_of(host_name.begin(), host_name.end(), IsHostNameCharacter))
    return result;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type the resolver may list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name(host_name);
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return result;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    const SocketAddress address =
        SocketAddress::FromRaw(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    if (std::none_of(result.begin(), result.end(),
                     [&](const SocketAddress& r) { return r.Raw() == address.Raw(); }))
      result.push_back(address);
  }
  ::freeaddrinfo(found);
  return result;
}

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) { impl_->CreateWindow(); }

TcpConnection::~TcpConnection() {
  // Closing stops the timer and removes the raw pointer from the thread's list before the Impl is
  // freed.
  impl_->Close();
  sys::DestroyWindow(impl_->window);
}

std::uint32_t TcpConnection::AdviseBytesReceived(BytesReceivedHandler handler) {
  // Both kinds of handler draw cookies from one counter, so Unadvise needs no kind. Handlers stay
  // registered across Close.
  const std::uint32_t cookie = impl_->next_cookie++;
  impl_->handlers.push_back({cookie, std::move(handler), {}});
  return cookie;
}

std::uint32_t TcpConnection::AdviseDisconnected(DisconnectedHandler handler) {
  const std::uint32_t cookie = impl_->next_cookie++;
  impl_->handlers.push_back({cookie, {}, std::move(handler)});
  return cookie;
}

void TcpConnection::Unadvise(std::uint32_t cookie) {
  std::erase_if(impl_->handlers, [&](const Impl::Handler& h) { return h.cookie == cookie; });
}

void TcpConnection::Connect(const SocketAddress& address, std::int64_t timeout_ms) {
  if (impl_->open) RaiseSocketError(EISCONN);
  // The non-blocking mode lets the connect attempt be bounded by poll.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) RaiseSocketError(errno);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(address.Port()));
  target.sin_addr.s_addr = address.Raw();
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, ClampTimeout(timeout_ms));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        error = ETIMEDOUT;
      } else {
        socklen_t length = sizeof error;
        // Writable only means the attempt is over; SO_ERROR tells how, with 0 for success.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
  }
  if (error != 0) {
    ::close(fd);
    RaiseSocketError(error);
  }
  // State changes only after success, so a failed attempt leaves the object closed and ready for
  // another try.
  impl_->fd = fd;
  impl_->open = true;
  impl_->ended = false;
  ++impl_->generation;
  open_connections.push_back(impl_.get());
  Impl* impl = impl_.get();
  // The callback keeps a raw pointer, which is why Close must kill the timer. The zero-timeout
  // poll spares idle ticks the 64 KB read buffer.
  impl_->timer = sys::SetTimer(0, 0, kPollIntervalMs, [impl](HWND, UINT, UINT_PTR, DWORD) {
    pollfd p{impl->fd, POLLIN, 0};
    if (impl->open && !impl->ended && ::poll(&p, 1, 0) > 0) impl->ReadAvailable();
  });
}

bool TcpConnection::Connected() const { return impl_->open; }

void TcpConnection::SendText(std::string_view text) {
  if (!impl_->open) RaiseSocketError(ENOTCONN);
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a write to a broken connection into EPIPE, reported as a reset, instead
    // of a signal that would end the process.
    const ssize_t n = ::send(impl_->fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) RaiseSocketError(errno);
    pollfd p{impl_->fd, POLLOUT, 0};
    // The 30 seconds limit each stall, not the whole text.
    if (::poll(&p, 1, 30000) == 0) RaiseSocketError(ETIMEDOUT);
  }
}

// Drops undelivered pieces and does not call the disconnect handlers.
void TcpConnection::Disconnect() { impl_->Close(); }

// Returns true only if a socket was read in this call; messages already waiting just cut the
// timeout to 0 so the caller can dispatch them.
bool WaitForSocketActivity(std::int64_t milliseconds) {
  bool waiting = false;
  std::vector<pollfd> fds;
  std::vector<TcpConnection::Impl*> owners;
  for (TcpConnection::Impl* c : open_connections) {
    if (c->Waiting()) c->Repair();
    waiting = waiting || c->Waiting();
    if (c->open && !c->ended) {
      fds.push_back(pollfd{c->fd, POLLIN, 0});
      // Kept parallel to fds: owners[i] is the connection polled in fds[i].
      owners.push_back(c);
    }
  }
  const int timeout = waiting ? 0 : ClampTimeout(milliseconds);
  if (fds.empty()) {
    if (timeout > 0) runtime::CurrentClock().Sleep(timeout);
    return false;
  }
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  bool read = false;
  if (ready > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      // A handler run earlier in this pass cannot have closed it: nothing is dispatched here.
      owners[i]->ReadAvailable();
      read = true;
    }
  } else if (timeout > 0) {
    // The wait really happened; a fake clock learns of it.
    if (auto* fake = dynamic_cast<runtime::FakeClock*>(&runtime::CurrentClock())) fake->Advance(timeout);
  }
  return read;
}

}  // namespace platform::net
