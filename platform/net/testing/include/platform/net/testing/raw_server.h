// Loopback TCP server for tests that need the exact bytes on the wire: each connection's
// request is recorded as received (up to the empty line that ends its header block), then the
// scripted reply goes out byte for byte, in pieces, with optional pauses, and the server closes
// or holds the connection. It serves one connection at a time on its own thread, on an
// ephemeral port of 127.0.0.1, until it is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform::net::testing {

struct RawReply {
  std::vector<std::string> pieces;  // sent in order once the request has arrived
  int pause_ms = 0;                 // wait before each piece
  // After the pieces, keep the connection open until the client closes it or the server stops.
  bool hold_open = false;
};

class RawServer {
 public:
  explicit RawServer(RawReply reply) : reply_(std::move(reply)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(stop_) != 0)
      throw std::runtime_error("raw server: cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~RawServer() {
    const char c = 0;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // The reply for the connections that follow (one server can serve many replies).
  void SetReply(RawReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(reply);
  }

  int Port() const { return port_; }
  std::string HostWithPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // The request bytes of each connection so far, in order of arrival.
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  void ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }

 private:
  // A wait or transfer a signal cut short (a fuzzer's or profiler's timer lands on any thread)
  // is taken up again: it is no reason to stop serving.
  template <class Call>
  static auto Retried(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
  }
  // Waits for `fd` to be readable; false when the server stops first or the time is up.
  bool WaitReadable(int fd, int timeout_ms) const {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    return Retried([&] { return ::poll(p, 2, timeout_ms); }) > 0 && !(p[1].revents & POLLIN) &&
           (p[0].revents != 0);
  }
  bool Stopping() const {
    pollfd p{stop_[0], POLLIN, 0};
    return Retried([&] { return ::poll(&p, 1, 0); }) > 0;
  }

  void Run() {
    while (WaitReadable(listener_, -1)) {
      const int client = Retried([this] { return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); });
      if (client < 0) continue;
      Serve(client);
      ::close(client);
    }
  }

  void Serve(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client, -1)) {
      const ssize_t n = Retried([&] { return ::recv(client, buffer, sizeof buffer, 0); });
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    RawReply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      reply = reply_;
    }
    for (const std::string& piece : reply.pieces) {
      if (reply.pause_ms > 0) {
        pollfd p{stop_[0], POLLIN, 0};
        if (Retried([&] { return ::poll(&p, 1, reply.pause_ms); }) > 0) return;
      }
      if (Stopping()) return;
      std::size_t sent = 0;
      while (sent < piece.size()) {
        const ssize_t n =
            Retried([&] { return ::send(client, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL); });
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    }
    // Hold: until the client hangs up (a read of 0 or an error) or the server stops.
    while (reply.hold_open && WaitReadable(client, -1)) {
      if (Retried([&] { return ::recv(client, buffer, sizeof buffer, 0); }) <= 0) break;
    }
  }

  RawReply reply_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace platform::net::testing
