// The replay server `marketbook-replay`: it answers HTTP requests on the loopback interface
// with replies recorded in a folder, so the libraries' downloads run without the Internet.
//
// The folder's index, `replies.txt`, maps requests to reply files, one a line:
//
//   METHOD TARGET FILE [CONTENT-TYPE] [auth=USER:PASSWORD]
//   GET /options/?s=NYMEX_CL options_NYMEX_CL.html text/html
//
// With auth=, the reply goes only to a request with those Basic credentials; any other gets
// the challenge 401 with "WWW-Authenticate: Basic", as a service behind an account answers.
//
// TARGET is the request's path with its query, matched exactly. FILE is a path relative to the
// folder; absolute paths and ".." are refused. Without a content type one follows from the
// file's extension. Blank lines and lines starting with # are skipped. Requests the index does
// not name are answered 404.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

struct Reply {
  std::string method;
  std::string target;
  std::string file;  // as the index names it
  std::string contentType;
  std::string body;
  std::string basicAuth;  // "USER:PASSWORD", or empty for none
};

// Reads `<folder>/replies.txt` and the files it names. A bad line, a path leaving the folder
// or a file that cannot be read throws std::runtime_error naming the line.
std::vector<Reply> ReadIndex(const std::filesystem::path& folder);

// The content type a reply file gets from its extension.
std::string ContentTypeFor(std::string_view file);

class Server {
 public:
  // `log` receives one line for each request the index does not name.
  Server(std::vector<Reply> replies, std::function<void(const std::string&)> log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:`port` (0: a free port) and returns the port taken; throws when it cannot.
  int Bind(int port);
  // Serves until Stop; call after Bind.
  void Listen();
  // Ends Listen; safe from another thread.
  void Stop();
  bool IsRunning() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The program: marketbook-replay [--port N] [--port-file FILE] FOLDER. Returns the exit status.
int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace replay
