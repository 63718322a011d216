// Loopback HTTP fixture server for tests: serves recorded replies by path and query on an
// ephemeral port of 127.0.0.1 and records every request it receives. It runs on its own thread
// from construction and stops when destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::net::testing {

struct FixtureReply {
  int status = 200;
  std::string body;
  // Empty: no Content-Type header. The server library labels a non-empty body "text/plain"
  // anyway, so a reply without the header must have an empty body.
  std::string content_type = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  int delay_ms = 0;      // wait before answering (a slow server)
  bool chunked = false;  // Transfer-Encoding: chunked, in pieces of chunk_size
  std::size_t chunk_size = 1024;
  // Announce the whole body but close the connection after this many bytes (-1: never).
  long close_after = -1;
  // "user:password": a request without these Basic credentials gets a 401 challenge instead.
  std::string basic_auth;
};

struct FixtureRequest {
  std::string method;
  std::string target;   // path and query as received
  std::string version;  // "HTTP/1.0"
  std::string request_line() const { return method + " " + target + " " + version; }
  std::vector<std::pair<std::string, std::string>> headers;  // sorted by name
  std::string body;
  std::string Header(const std::string& name) const;  // "" when absent
  bool HasHeader(const std::string& name) const;
};

class FixtureServer {
 public:
  FixtureServer();
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  int Port() const;
  std::string HostWithPort() const;  // "127.0.0.1:<port>"

  // Reply for a target: the exact path and query ("/q?s=X") wins over the path alone
  // ("/q"). Anything else is a 404 page.
  void Serve(const std::string& target, FixtureReply reply);
  std::vector<FixtureRequest> Requests() const;

  // A loopback port where nothing listens: connections are refused.
  static int ClosedPort();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net::testing
