// TCP client sockets for the host thread: address resolution, connections, sending, and events
// for received bytes and for the end of a connection.
//
// Events are raised through the thread's message loop (platform/system/message_loop.h): data
// that arrives is read off the socket and posted to the connection's hidden window, and the
// handlers run when the loop dispatches those messages (`DoEvents`, `PumpMessagesFor`). Reads
// happen in two places: a short thread timer of each open connection (so any pumping of the
// loop sees data), and `WaitForSocketActivity`, which blocks in the system's wait until a
// socket has something or the time is up, so a caller that waits for a reply does not spin.
//
//   TcpConnection connection;
//   connection.AdviseBytesReceived([&](std::span<const std::uint8_t> bytes) { ... });
//   connection.AdviseDisconnected([&] { ... });
//   connection.Connect(*address);
//   connection.SendText("GET / HTTP/1.1\r\n...");
//   while (connection.Connected()) {
//     platform::system::DoEvents();
//     platform::net::WaitForSocketActivity(10);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// Error numbers the socket layer raises (as platform::automation::Error), in the numbering of
// the Windows socket errors; a failure without one of these is 10000 + the system's errno.
namespace socket_error {
inline constexpr std::int32_t AddressNotAvailable = 10049;
inline constexpr std::int32_t NetworkUnreachable = 10051;
inline constexpr std::int32_t ConnectionAborted = 10053;
inline constexpr std::int32_t ConnectionReset = 10054;
inline constexpr std::int32_t NotConnected = 10057;
inline constexpr std::int32_t TimedOut = 10060;
inline constexpr std::int32_t ConnectionRefused = 10061;
inline constexpr std::int32_t HostUnreachable = 10065;
}  // namespace socket_error

// An IPv4 address with a port.
class SocketAddress {
 public:
  SocketAddress() = default;
  // A numeric address ("127.0.0.1"); empty for anything else.
  static std::optional<SocketAddress> FromText(std::string_view text);
  static SocketAddress FromRaw(std::uint32_t network_order);

  std::string Text() const;  // dotted form
  int Port() const { return port_; }
  // 1 to 65535; anything else raises run-time error 5 and keeps the port.
  void SetPort(int port);
  // Network byte order.
  std::uint32_t Raw() const { return address_; }

 private:
  std::uint32_t address_ = 0;
  int port_ = 0;
};

// The IPv4 addresses of a host name or numeric address, in the resolver's order; empty when it
// does not resolve. A name holding characters no host name has is not looked up.
std::vector<SocketAddress> ResolveHost(std::string_view host_name);

class TcpConnection {
 public:
  using BytesReceivedHandler = std::function<void(std::span<const std::uint8_t> bytes)>;
  using DisconnectedHandler = std::function<void()>;

  TcpConnection();
  // Closes the connection without raising events; undelivered data is dropped.
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Attach a handler; the cookie detaches it. Handlers run in the order attached, and one may
  // detach handlers, disconnect or pump the loop.
  std::uint32_t AdviseBytesReceived(BytesReceivedHandler handler);
  std::uint32_t AdviseDisconnected(DisconnectedHandler handler);
  // An unknown cookie is ignored.
  void Unadvise(std::uint32_t cookie);

  // Connects, waiting at most `timeout_ms` (no messages run meanwhile). A failure raises a
  // run-time error with one of `socket_error`'s numbers; so does a connection already open.
  void Connect(const SocketAddress& address, std::int64_t timeout_ms = 30000);
  // True from a successful `Connect` until `Disconnect`, or until the loop has delivered the
  // end of the connection (after all data received before it).
  bool Connected() const;
  // Sends every byte; raises `NotConnected` when closed, another socket error when the send
  // fails.
  void SendText(std::string_view text);
  // Closes at once. Raises no event; data not yet delivered is dropped. Nothing when closed.
  void Disconnect();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Waits up to `milliseconds` until an open connection of this thread has data or has been
// closed by its peer, reads what is there and posts it to the loop; the events come with the
// next `DoEvents`. Returns at once when something is already waiting to be delivered. True when
// anything was read. On a fake clock an idle wait also advances the clock by the time waited.
bool WaitForSocketActivity(std::int64_t milliseconds);

}  // namespace platform::net
