/*
 * Loads a folder of recorded replies into memory and answers HTTP requests from it. ReadIndex
 * parses and checks every index line and reads the bodies up front, so a bad index fails before a
 * port is taken. The Server constructor files the replies under method and target, and every route
 * ends in Impl::Handle, which looks that key up. Bind must come before Listen, and Listen blocks,
 * so Main runs it on a second thread while its own waits for a stop signal.
 */
#include "replay/replay.h"

#include <httplib.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/system/base64.h"

namespace replay {

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A reply file's path inside the folder, or nothing when it would leave it.
bool InsideFolder(const std::string& file) {
  // Parts are compared whole, so a..b.html passes, while pages/../x.html is refused although it
  // would end up inside the folder.
  const fs::path path(file);
  if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  for (const fs::path& part : path)
    if (part == "..") return false;
  return true;
}

// The map key, such as "GET /options/?s=NYMEX_CL". The constructor and Handle must both build it
// here, or lookups miss.
std::string Key(const std::string& method, const std::string& target) { return method + " " + target; }

}  // namespace

std::string ContentTypeFor(std::string_view file) {
  // Page.HTML gives .html. Only the last extension counts, and a name without one gets the general
  // binary type.
  const std::string extension = Lower(fs::path(file).extension().string());
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"}, {".htm", "text/html"},         {".csv", "text/csv"},
      {".txt", "text/plain"}, {".json", "application/json"}, {".xml", "text/xml"},
  };
  const auto it = types.find(extension);
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::vector<Reply> ReadIndex(const fs::path& folder) {
  const fs::path indexPath = folder / "replies.txt";
  std::ifstream index(indexPath);
  if (!index) throw std::runtime_error("cannot read " + indexPath.string() + ": " + std::strerror(errno));
  std::vector<Reply> replies;
  std::string line;
  for (int number = 1; std::getline(index, line); ++number) {
    // Prefix for this line's errors, such as "replies.txt:2: " after the folder. Skipped lines
    // count too, so the number matches an editor's.
    const std::string where = indexPath.string() + ":" + std::to_string(number) + ": ";
    const std::vector<std::string> w = Words(line);
    // Words never returns an empty word, so w[0][0] exists once w is not empty; the same holds for
    // w[1][0] below.
    if (w.empty() || w[0][0] == '#') continue;
    constexpr const char* kForm = "expected METHOD TARGET FILE [CONTENT-TYPE] [auth=USER:PASSWORD]";
    if (w.size() < 3 || w.size() > 5) throw std::runtime_error(where + kForm);
    if (w[1][0] != '/') throw std::runtime_error(where + "the target must start with /");
    if (!InsideFolder(w[2]))
      throw std::runtime_error(where + "the reply file " + w[2] + " is not inside the folder");
    Reply reply{w[0], w[1], w[2], {}, {}, {}};
    // The content type may stand only in the fourth place, and auth= in the fourth or fifth.
    // "text/html auth=u:p" is accepted; "auth=u:p text/html", a second auth= or one without a
    // colon falls through to the throw.
    for (std::size_t i = 3; i < w.size(); ++i) {
      if (w[i].rfind("auth=", 0) == 0 && reply.basicAuth.empty() && w[i].find(':') != std::string::npos)
        reply.basicAuth = w[i].substr(5);
      else if (i == 3 && w[i].rfind("auth=", 0) != 0)
        reply.contentType = w[i];
      else
        throw std::runtime_error(where + kForm);
    }
    if (reply.contentType.empty()) reply.contentType = ContentTypeFor(w[2]);
    // Requests are looked up by exact method, so "get" in the index has to become "GET" to match.
    for (char& c : reply.method)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::ifstream file(folder / reply.file, std::ios::binary);
    // Opening a directory as a stream can succeed on Linux, so the stream's state alone would let
    // one through.
    if (!file || fs::is_directory(folder / reply.file))
      throw std::runtime_error(where + "cannot read the reply file " + reply.file);
    std::ostringstream body;
    // An empty file sets the fail bit on body, but str() still returns the empty text, so it is
    // served as an empty reply.
    body << file.rdbuf();
    reply.body = body.str();
    replies.push_back(std::move(reply));
  }
  return replies;
}

// The HTTP library may call Handle from several worker threads at once. The constructor fills
// replies and log, and nothing changes them afterwards, so lookups take no lock; a change made
// while serving would need one.
struct Server::Impl {
  httplib::Server server;
  std::map<std::string, Reply> replies;
  std::function<void(const std::string&)> log;

  void Handle(const httplib::Request& req, httplib::Response& res) {
    const auto it = replies.find(Key(req.method, req.target));
    if (it == replies.end()) {
      // An empty log is allowed and means no logging; calling an empty std::function would throw.
      if (log) log("404 " + req.method + " " + req.target);
      res.status = 404;
      res.set_content("not recorded: " + req.method + " " + req.target + "\n", "text/plain");
      return;
    }
    // The whole header value is compared, so for a:b it must be exactly "Basic YTpi". A missing
    // header reads as empty text and gets the challenge too.
    if (!it->second.basicAuth.empty() &&
        req.get_header_value("Authorization") !=
            "Basic " + platform::system::Base64Encode(it->second.basicAuth)) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"replay\"");
      res.set_content("401 Authorization Required\n", "text/plain");
      return;
    }
    res.status = 200;
    res.set_content(it->second.body, it->second.contentType);
  }
};

Server::Server(std::vector<Reply> replies, std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>()) {
  for (Reply& reply : replies) {
    const std::string key = Key(reply.method, reply.target);
    // When the index names the same method and target twice, the later line wins.
    impl_->replies.insert_or_assign(key, std::move(reply));
  }
  impl_->log = std::move(log);
  // The handlers keep this pointer, which stays valid because Server can be neither copied nor
  // moved.
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->Handle(req, res); };
  impl_->server.Get(".*", handler);
  // POST bodies are read (and dropped) here rather than by the server library, which answers
  // 413 to a form body above 8192 bytes (a web page's form state alone may be longer).
  impl_->server.Post(
      ".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        // Returning true asks for the next piece until the body is used up; false would cancel the
        // read.
        read([](const char*, std::size_t) { return true; });
        impl_->Handle(req, res);
      });
  impl_->server.Put(".*", handler);
  impl_->server.Delete(".*", handler);
}

// A thread still inside Listen uses impl_, so the caller must join it before the server is
// destroyed.
Server::~Server() { Stop(); }

int Server::Bind(int port) {
  // For port 0 the result replaces port, and a failure leaves it at zero or below. The message
  // then names no port, while a failed fixed port is named.
  const bool bound = port == 0 ? (port = impl_->server.bind_to_any_port("127.0.0.1")) > 0
                               : impl_->server.bind_to_port("127.0.0.1", port);
  if (!bound)
    throw std::runtime_error("cannot listen on 127.0.0.1" +
                             (port > 0 ? ":" + std::to_string(port) : std::string()));
  return port;
}

void Server::Listen() { impl_->server.listen_after_bind(); }

void Server::Stop() { impl_->server.stop(); }

bool Server::IsRunning() const { return impl_->server.is_running(); }

namespace {

const char kUsage[] =
    "usage: marketbook-replay [--port N] [--port-file FILE] FOLDER\n"
    "Serves the replies recorded in FOLDER on 127.0.0.1 until SIGTERM or SIGINT.\n"
    "FOLDER/replies.txt maps requests to reply files, one a line:\n"
    "  METHOD TARGET FILE [CONTENT-TYPE] [auth=USER:PASSWORD]\n"
    "                                        e.g. GET /options/?s=NYMEX_CL options.html\n"
    "With auth=, other requests get the Basic challenge 401.\n"
    "TARGET is the path with its query, matched exactly; FILE is relative to FOLDER.\n"
    "Requests not in the index get 404 and are logged on stderr, or into the --log file.\n"
    "  --port N          the port (default: a free one)\n"
    "  --port-file FILE  write the port taken to FILE (it is also printed)\n"
    "  --log FILE        log the requests not in the index into FILE (appended)\n";

// Written whole or not at all: a script polling for it never reads half a number.
void WritePortFile(const std::string& path, int port) {
  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces the target in one step.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::trunc);
    file << port << "\n";
    // The stream keeps earlier errors, so this one check covers a failed open, a failed write and
    // a failed flush.
    if (!file.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) throw std::runtime_error("cannot write " + path + ": " + error.message());
}

}  // namespace

// Returns 0 after help or a stop signal, 1 when starting up or serving throws, and 2 for a command
// line it cannot use.
int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  int port = 0;
  std::string portFile, logFile, folder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (a == "--port" || a == "--port-file" || a == "--log") {
      if (i + 1 >= args.size()) {
        std::fprintf(err, "marketbook-replay: %s needs a value\n", a.c_str());
        return 2;
      }
      // The next argument is the value whatever it looks like: "--port --log" tries "--log" as a
      // port and is refused.
      const std::string& value = args[++i];
      if (a == "--port-file" || a == "--log") {
        (a == "--log" ? logFile : portFile) = value;
        continue;
      }
      char* end = nullptr;
      const long number = std::strtol(value.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "80x" leaves end at "x". Empty text
      // would otherwise pass as 0, and a number too large for long comes back as the largest long,
      // which the range check refuses.
      if (value.empty() || *end != '\0' || number < 0 || number > 65535) {
        std::fprintf(err, "marketbook-replay: bad port %s\n", value.c_str());
        return 2;
      }
      port = static_cast<int>(number);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(err, "marketbook-replay: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else if (folder.empty()) {
      // A lone "-" also lands here and is taken as a folder name.
      folder = a;
    } else {
      std::fprintf(err, "marketbook-replay: one folder only\n%s", kUsage);
      return 2;
    }
  }
  if (folder.empty()) {
    std::fputs(kUsage, err);
    return 2;
  }
  try {
    // The signals that stop the server are taken by this thread alone, the serving thread
    // inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // This must precede the serving thread, which copies the mask when it is created. A signal
    // that arrives before sigwait stays pending, so a stop sent during startup is not lost.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::FILE* log = err;
    if (!logFile.empty()) {
      log = std::fopen(logFile.c_str(), "a");
      if (!log) throw std::runtime_error("cannot open " + logFile + ": " + std::strerror(errno));
    }
    // Declared before the server and so destroyed after it: the log stays open as long as a
    // handler could write to it, and is closed on exceptions too. The caller's err is left open.
    struct CloseLog {
      std::FILE* file;
      std::FILE* err;
      ~CloseLog() {
        if (file != err) std::fclose(file);
      }
    } closeLog{log, err};
    Server server(ReadIndex(folder), [log](const std::string& line) {
      std::fprintf(log, "marketbook-replay: %s\n", line.c_str());
      // Flushed line by line, so a miss can be read while the server still runs.
      std::fflush(log);
    });
    // Binding first gives the real port to print, and a failure throws before there is a thread to
    // clean up.
    port = server.Bind(port);
    std::thread serving([&server] { server.Listen(); });
    std::fprintf(out, "listening on 127.0.0.1:%d\n", port);
    std::fflush(out);
    try {
      if (!portFile.empty()) WritePortFile(portFile, port);
    } catch (...) {
      server.Stop();
      // Destroying a thread that is still joinable ends the process through std::terminate, so it
      // is joined before the exception goes on.
      serving.join();
      throw;
    }
    int signal = 0;
    // Blocks until SIGTERM or SIGINT; which one it was makes no difference.
    sigwait(&stopSignals, &signal);
    server.Stop();
    serving.join();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(err, "marketbook-replay: %s\n", e.what());
    return 1;
  }
}

}  // namespace replay
