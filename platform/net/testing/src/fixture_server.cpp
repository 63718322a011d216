/*
 * Runs a real HTTP server on a free loopback port inside the test process, logs what it is asked
 * and answers from a table of prepared replies. The constructor routes the registered methods into
 * Impl::Handle, which runs on the server library's threads, while the test's own thread calls
 * Serve and Requests. The reply table, the request log and the stopping flag are shared between
 * them under one mutex. Handle logs a request before it looks for a reply, so requests answered
 * with 404 or 401 are logged too.
 */
#include "platform/net/testing/fixture_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/system/base64.h"

namespace platform::net::testing {

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  // The size test comes first because this form of std::equal reads as many characters of b as a
  // has. The casts keep bytes above 127 from reaching tolower as negative values, which is
  // undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The first match wins when a header was sent twice. An absent header and one with an empty value
// both give an empty string; HasHeader tells them apart.
std::string FixtureRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (SameNoCase(key, name)) return value;
  return {};
}

bool FixtureRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers)
    if (SameNoCase(header.first, name)) return true;
  return false;
}

struct FixtureServer::Impl {
  httplib::Server server;
  std::thread thread;
  // Written once, before the server thread starts, so it is read without the mutex.
  int port = 0;
  mutable std::mutex mutex;
  // Keyed by the request target as sent, query included, or by the path alone; see the two lookups
  // in Handle.
  std::map<std::string, FixtureReply> replies;
  std::vector<FixtureRequest> requests;
  // A delayed reply waits on this, so that stopping the server ends the wait at once instead of
  // holding the test until the delay is over.
  std::condition_variable stopped;
  bool stopping = false;

  // `body`: the request body when the handler read it itself, else the server library's.
  void Handle(const httplib::Request& req, httplib::Response& res, const std::string* body_read = nullptr) {
    FixtureRequest record;
    record.method = req.method;
    record.target = req.target;
    record.version = req.version;
    for (const auto& [name, value] : req.headers) {
      // The server adds these itself; they were not sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
        continue;
      record.headers.emplace_back(name, value);
    }
    record.body = body_read ? *body_read : req.body;
    FixtureReply reply;
    bool found = false;
    {
      // The lock covers only the log and the lookup. The reply is copied out, so Serve may replace
      // the entry while this one is still being sent.
      std::lock_guard lock(mutex);
      requests.push_back(record);
      auto it = replies.find(req.target);
      if (it == replies.end()) it = replies.find(req.path);
      if (it != replies.end()) {
        reply = it->second;
        found = true;
      }
    }
    if (!found) {
      res.status = 404;
      res.set_content("<html><body>404 Not Found</body></html>", "text/html");
      return;
    }
    // An empty basic_auth means that no login is asked for; otherwise it holds the plain text that
    // is encoded and compared with what the client sent.
    if (!reply.basic_auth.empty() &&
        record.Header("Authorization") != "Basic " + platform::system::Base64Encode(reply.basic_auth)) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"fixture\"");
      res.set_content("<html><body>401 Authorization Required</body></html>", "text/html");
      return;
    }
    if (reply.delay_ms > 0) {
      std::unique_lock lock(mutex);
      // The wait gives up the mutex while it sleeps. It returns true only when the server is
      // stopping, even if that began before the wait, and the prepared reply is then dropped.
      if (stopped.wait_for(lock, std::chrono::milliseconds(reply.delay_ms), [this] { return stopping; }))
        return;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // The providers below are called after Handle has returned, so they share ownership of the
    // body instead of pointing at a local.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    if (reply.chunked) {
      // A chunk size of 0 is raised to 1, since empty pieces would never move the offset forward.
      // A body of 2500 bytes in pieces of 1000 goes out as 1000, 1000 and 500.
      const std::size_t piece = std::max<std::size_t>(1, reply.chunk_size);
      res.set_chunked_content_provider(reply.content_type,
                                       [body, piece](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body->size()) {
                                           sink.done();
                                           return true;
                                         }
                                         const std::size_t n = std::min(piece, body->size() - offset);
                                         return sink.write(body->data() + offset, n);
                                       });
    } else if (reply.close_after >= 0) {
      const auto limit = static_cast<std::size_t>(reply.close_after);
      // The full body size is announced but at most `limit` bytes are sent. With 100 bytes and a
      // limit of 10, the client is promised 100, gets 10 and then loses the connection.
      res.set_content_provider(body->size(), reply.content_type,
                               [body, limit](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset >= limit) return false;  // drops the connection
                                 const std::size_t n = std::min(limit, body->size()) - offset;
                                 return sink.write(body->data() + offset, n);
                               });
    } else {
      // The body is set directly, not with set_content, so that an empty content type leaves the
      // header out altogether.
      res.body = std::move(*body);
      if (!reply.content_type.empty()) res.set_header("Content-Type", reply.content_type);
    }
  }
};

FixtureServer::FixtureServer() : impl_(std::make_unique<Impl>()) {
  // One request per connection: the server closes it after the reply.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.set_read_timeout(5, 0);
  impl_->server.set_write_timeout(5, 0);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->Handle(req, res); };
  impl_->server.Get(".*", handler);
  // POST bodies are read here rather than by the server library, which answers 413 to a form
  // body above 8192 bytes (a web page's form state alone may be longer).
  impl_->server.Post(
      ".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        std::string body;
        read([&](const char* data, std::size_t length) {
          body.append(data, length);
          return true;
        });
        impl_->Handle(req, res, &body);
      });
  impl_->server.Put(".*", handler);
  impl_->server.Delete(".*", handler);
  impl_->server.Options(".*", handler);
  // Binding happens before the thread starts, so the port is known, and a failure can throw while
  // there is no thread to join.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("fixture server: cannot bind 127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Stopping only works once the accept loop runs.
  while (!impl_->server.is_running()) std::this_thread::yield();
}

FixtureServer::~FixtureServer() {
  {
    // The flag changes under the mutex so that a handler about to sleep cannot miss the wake-up.
    // This comes before the join, which would otherwise last until delayed replies had run out.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FixtureServer::Port() const { return impl_->port; }

std::string FixtureServer::HostWithPort() const { return "127.0.0.1:" + std::to_string(impl_->port); }

// May be called while the server runs; a second call for the same target replaces the reply for
// later requests.
void FixtureServer::Serve(const std::string& target, FixtureReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->replies[target] = std::move(reply);
}

std::vector<FixtureRequest> FixtureServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

int FixtureServer::ClosedPort() {
  // Bound but never listening, then closed: the kernel refuses connections to it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("fixture server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  // Tested after the close, so the descriptor is released on the failing path too.
  if (port == 0) throw std::runtime_error("fixture server: cannot bind 127.0.0.1");
  return port;
}

}  // namespace platform::net::testing
