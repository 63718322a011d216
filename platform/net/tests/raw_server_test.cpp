#include "platform/net/testing/raw_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace platform::net::testing {
namespace {

// Sends a request to the server and returns what comes back before the server closes (at most
// two seconds of waiting).
std::string Exchange(const RawServer& server) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[256];
      pollfd p{fd, POLLIN, 0};
      while (::poll(&p, 1, 2000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  return reply;
}

void Ignore(int) {}

// A signal that interrupts the server's waits (a fuzzer's or profiler's timer) neither stops
// the server nor cuts a request or reply short.
TEST(RawServerTest, SignalsDoNotStopTheServer) {
  RawServer server(RawReply{{"HTTP/1.0 200 OK\r\n\r\n", "ok"}, 20});
  struct sigaction handler {
  }, old{};
  handler.sa_handler = &Ignore;
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &old), 0);
  // Blocked here, the signals go to the server's thread.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  for (int i = 0; i < 5; ++i) {
    ::kill(::getpid(), SIGUSR1);
    ::usleep(5000);
  }
  EXPECT_EQ(Exchange(server), "HTTP/1.0 200 OK\r\n\r\nok");
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace platform::net::testing
