// libcurl behind the step-by-step HTTP layer: one easy handle per request, driven through a
// multi handle so that sending waits only for the reply's headers and each read pulls only as
// many bytes as it returns.
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform::net {

namespace {

// Global set-up runs once per process, whichever thread comes first, and its outcome is kept:
// after a failure each later session also finds libcurl not ready, with no second try.
bool CurlReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// Takes unsigned char so that bytes from 0x80 up compare as large values and are refused, rather
// than as negative ones.
bool IsTokenChar(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

// Compares byte by byte after folding case. The casts matter: std::tolower on a negative char is
// undefined.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// Line ends are cut only at the back, so a header line "\r\n" trims to nothing, which is how
// OnHeader recognises the end of a header block.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Browser-mode path: the bytes a browser would encode before sending.
bool NeedsEncoding(unsigned char c) {
  return c <= 0x20 || c >= 0x7F ||
         std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

// Resolves "." and ".." segments of a path, as URL canonicalisation does.
std::string RemoveDotSegments(std::string_view path) {
  // Kept segments form a stack: "." adds nothing and ".." pops one, or does nothing at the root.
  // "/a/./b/../c" pushes a and b, pops b, pushes c and gives "/a/c".
  std::vector<std::string_view> out;
  const bool absolute = !path.empty() && path.front() == '/';
  std::string_view rest = absolute ? path.substr(1) : path;
  bool trailing_slash = false;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == ".") {
      // A path that ends in a dot segment names a directory, so it keeps a final slash: "/a/b/.."
      // becomes "/a/". A dot segment further in leaves the flag false.
      trailing_slash = last;
    } else if (segment == "..") {
      if (!out.empty()) out.pop_back();
      trailing_slash = last;
    } else {
      out.push_back(segment);
      trailing_slash = false;
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  if (trailing_slash && !out.empty()) result += '/';
  return result;
}

}  // namespace

// Tab, CR, LF and DEL count as control characters; bytes from 0x80 up do not. Text that passes
// cannot begin a new header line.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// Only the part before the first "?" or "#" is changed: dot segments go first, then bytes are
// escaped. "%" is not among the escaped bytes, so existing escapes survive: "/a/../b c?x y"
// becomes "/b%20c?x y". A result of kReadChunk bytes or more gives nullopt.
std::optional<std::string> CanonicalizeResource(std::string_view resource) {
  const auto split = resource.find_first_of("?#");
  const std::string_view path = resource.substr(0, split);
  std::string result;
  result.reserve(resource.size());
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : RemoveDotSegments(path)) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEncoding(c)) {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 0xF];
    } else {
      result += ch;
    }
  }
  if (split != std::string_view::npos) result.append(resource.substr(split));
  if (result.size() >= kReadChunk) return std::nullopt;
  return result;
}

// Splits "host", "host:port" or "[address]:port". A port in the text overrides the argument, and 0
// from either source becomes 80. "[::1]:8080" gives host "[::1]" with its brackets, ready to be
// put in a URL, and port 8080. A colon with nothing after it is refused.
std::optional<Endpoint> ParseEndpoint(std::string_view host_name, int port) {
  std::string_view host = host_name;
  std::string_view port_text;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view inner = host.substr(1, close - 1);
    if (inner.empty() || inner.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return std::nullopt;
    const std::string_view after = host.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port_text = after.substr(1);
      if (port_text.empty()) return std::nullopt;
    }
    host = host.substr(0, close + 1);
  } else {
    const auto colon = host.find(':');
    if (colon != std::string_view::npos) {
      port_text = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (port_text.empty()) return std::nullopt;
    }
    // Only what a host name or address may hold: nothing that would change the URL around it.
    if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                               "0123456789-._") != std::string_view::npos)
      return std::nullopt;
  }
  Endpoint endpoint;
  endpoint.host = std::string(host);
  if (!port_text.empty()) {
    // At most five digits reach std::stoi, so it can neither throw nor overflow; 99999 gets
    // through here and fails the range check below.
    if (port_text.size() > 5 || port_text.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    port = std::stoi(std::string(port_text));
  }
  if (port < 0 || port > 65535) return std::nullopt;
  endpoint.port = port == 0 ? 80 : port;
  return endpoint;
}

// ---- host map ----

namespace {

// Shared by all threads; hold mutex around each use of entries. Keys must go through Lower, or an
// entry could not be replaced or erased under another spelling of its name.
struct HostMap {
  std::mutex mutex;
  std::map<std::string, Endpoint> entries;  // lower-case host name -> where to connect
};

HostMap& TheHostMap() {
  static HostMap map;
  return map;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The connect-to list of the map ("host::target:port" per entry); nullptr when it is empty.
curl_slist* ConnectToList() {
  // The caller owns the list. libcurl does not copy it, so OpenRequest keeps it in the Transfer,
  // whose destructor frees it after the easy handle. The empty field between the two colons
  // matches any port. Requests opened earlier keep the list they were given.
  HostMap& map = TheHostMap();
  const std::lock_guard<std::mutex> lock(map.mutex);
  curl_slist* list = nullptr;
  for (const auto& [host, target] : map.entries) {
    const std::string line = host + "::" + target.host + ":" + std::to_string(target.port);
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) break;
    list = grown;
  }
  return list;
}

}  // namespace

// Adds, replaces or, with an empty target, removes an entry; removing an unknown name also returns
// true. A target without a port gets 80 from ParseEndpoint, so mapping "a" to "b" sends
// connections for any port of a to b:80.
bool MapHost(std::string_view host_name, std::string_view target) {
  const auto host = ParseEndpoint(host_name, 0);
  // Only a bare name or address is a key: a port in it would be ignored by the mapping.
  if (!host || host_name.find(':') != std::string_view::npos) return false;
  HostMap& map = TheHostMap();
  // Parsing is done before the lock is taken, so the mutex covers only the change to the map.
  if (target.empty()) {
    const std::lock_guard<std::mutex> lock(map.mutex);
    map.entries.erase(Lower(host->host));
    return true;
  }
  const auto endpoint = ParseEndpoint(target, 0);
  if (!endpoint) return false;
  const std::lock_guard<std::mutex> lock(map.mutex);
  map.entries[Lower(host->host)] = *endpoint;
  return true;
}

void ClearHostMap() {
  HostMap& map = TheHostMap();
  const std::lock_guard<std::mutex> lock(map.mutex);
  map.entries.clear();
}

namespace {

// The mutex guards the three callbacks. Code that calls one copies it out under the lock and calls
// the copy after release, so an observer may itself set an observer without deadlock. A call
// already under way can therefore still reach an observer that has just been replaced.
struct Observers {
  std::mutex mutex;
  ReplyObserver reply;
  RedirectObserver redirect;
  RequestObserver request;
};
Observers& TheObservers() {
  static Observers observers;
  return observers;
}

// The request's URL without its query, user or password.
std::string ShownUrl(CURLU* url) {
  if (!url) return {};
  // Works on a copy, because the original handle is the one the transfer sends from and must keep
  // its query.
  CURLU* copy = curl_url_dup(url);
  if (!copy) return {};
  curl_url_set(copy, CURLUPART_QUERY, nullptr, 0);
  curl_url_set(copy, CURLUPART_USER, nullptr, 0);
  curl_url_set(copy, CURLUPART_PASSWORD, nullptr, 0);
  char* text = nullptr;
  std::string out;
  // The text belongs to libcurl, so it is copied into out before being released; curl_free accepts
  // null when the call failed.
  if (curl_url_get(copy, CURLUPART_URL, &text, 0) == CURLUE_OK && text) out = text;
  curl_free(text);
  curl_url_cleanup(copy);
  return out;
}

void TellRedirect(const std::string& from, const std::string& to) {
  Observers& o = TheObservers();
  RedirectObserver observer;
  {
    const std::lock_guard<std::mutex> lock(o.mutex);
    observer = o.redirect;
  }
  if (observer) observer(from, to);
}

// A URL's text as ShownUrl gives it.
std::string ShownText(const std::string& text) {
  CURLU* u = curl_url();
  if (!u) return {};
  std::string out = curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
                        ? ShownUrl(u)
                        : text;
  curl_url_cleanup(u);
  return out;
}

// Handed to the reply observer with each report. It is per thread, so a ScopedRequestSubject
// affects only requests sent on the thread that made it.
thread_local std::string current_subject;

// Must run on the thread that called Send, since it reads that thread's current_subject. Status 0
// together with an error text reports that no reply came.
void TellReply(CURLU* url, int status, const std::string& error) {
  Observers& o = TheObservers();
  ReplyObserver observer;
  {
    const std::lock_guard<std::mutex> lock(o.mutex);
    observer = o.reply;
  }
  if (observer) observer(ShownUrl(url), status, error, current_subject);
}

}  // namespace

void SetRequestObserver(RequestObserver observer) {
  Observers& o = TheObservers();
  const std::lock_guard<std::mutex> lock(o.mutex);
  o.request = std::move(observer);
}

void SetRedirectObserver(RedirectObserver observer) {
  Observers& o = TheObservers();
  const std::lock_guard<std::mutex> lock(o.mutex);
  o.redirect = std::move(observer);
}

std::string RedirectRefusal(const std::string& from, const std::string& location, std::string* target) {
  CURLU* u = curl_url();
  if (!u) return "out of memory";
  // Releases the handle on each of the early returns below.
  struct Free {
    CURLU* u;
    ~Free() { curl_url_cleanup(u); }
  } free_url{u};
  // Reads whatever URL u holds at the moment of the call, which is why it is called once before
  // and once after the location is set. CURLU_NON_SUPPORT_SCHEME lets schemes libcurl cannot fetch
  // parse too, so the refusal can name them.
  auto scheme = [&]() {
    char* text = nullptr;
    std::string out;
    if (curl_url_get(u, CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text) out = text;
    curl_free(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  if (curl_url_set(u, CURLUPART_URL, from.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return "the address it left does not parse";
  const std::string left = scheme();
  // Set over the URL it left, a relative location is resolved against it.
  if (curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return "its address (" + location + ") does not parse";
  const std::string to = scheme();
  if (target) {
    char* text = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text) *target = text;
    curl_free(text);
  }
  if (to != "http" && to != "https") return "it leads to a " + to + " address, which is no web address";
  if (left == "https" && to == "http")
    return "it leads from https to http, which would send the request in the clear";
  return {};
}

// Scopes nest: the previous subject is parked in outer_ and comes back on destruction, so with "B"
// opened inside "A" the thread is at "A" again once B ends. Destroy them in reverse order, on the
// thread that made them.
ScopedRequestSubject::ScopedRequestSubject(std::string subject) : outer_(std::move(current_subject)) {
  current_subject = std::move(subject);
}

ScopedRequestSubject::~ScopedRequestSubject() { current_subject = std::move(outer_); }

void SetReplyObserver(ReplyObserver observer) {
  Observers& o = TheObservers();
  const std::lock_guard<std::mutex> lock(o.mutex);
  o.reply = std::move(observer);
}

// ---- session and connection ----

HttpSession::HttpSession(std::string agent) : agent_(std::move(agent)), open_(CurlReady()) {}
HttpSession::~HttpSession() = default;

// Checks its input and builds the object without any network traffic; the connection itself is
// made when a request is sent. On failure the result is null and error_ says why.
std::unique_ptr<HttpConnection> HttpSession::Connect(std::string_view host_name, int port, std::string user,
                                                     std::string password) {
  error_.clear();
  if (!open_) {
    error_ = "The internet session is not open";
    return nullptr;
  }
  auto endpoint = ParseEndpoint(host_name, port);
  if (!endpoint) {
    error_ = "Invalid host name: " + std::string(host_name);
    return nullptr;
  }
  if (HasControlCharacter(user) || HasControlCharacter(password)) {
    error_ = "Control character in the user name or password";
    return nullptr;
  }
  auto connection =
      std::make_unique<HttpConnection>(*this, std::move(*endpoint), std::move(user), std::move(password));
  RunHook(Step::Connected);
  return connection;
}

HttpConnection::HttpConnection(HttpSession& session, Endpoint endpoint, std::string user,
                               std::string password)
    : session_(session),
      endpoint_(std::move(endpoint)),
      user_(std::move(user)),
      password_(std::move(password)) {}

// ---- request ----

struct HttpRequest::Transfer {
  // The destructor releases these handles and lists, so an early return from OpenRequest or Send
  // needs no clean-up of its own.
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  CURLU* url = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connect_to = nullptr;
  bool attached = false;
  std::string method;  // as asked, upper-case form not forced
  std::string body;
  bool has_body = false;
  bool has_credentials = false;
  // Unread bytes are those from pending_offset to the end. OnBody appends, Read moves the offset
  // forward, and neither lets it pass the size.
  std::string pending;  // body bytes received and not yet read
  std::size_t pending_offset = 0;
  bool headers_done = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  int block_status = 0;
  // Refilled for each header block, interim replies and redirects included; TakeBlock copies the
  // one that counts into final_headers.
  HeaderList block;  // headers of the reply being received
  HeaderList final_headers;
  int final_status = 0;
  bool block_has_location = false;
  bool block_has_challenge = false;
  curl_off_t last_moved = -1;
  bool connected = false;
  std::string refusal;  // why the transfer was stopped (a redirect not followed)
  std::chrono::steady_clock::time_point last_activity;
  std::chrono::steady_clock::time_point started;  // when the request was sent
  char error_buffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // The order matters: libcurl wants the easy handle out of the multi handle before either is
    // cleaned up, and the URL and lists must outlive the easy handle that points at them.
    if (attached) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (url) curl_url_cleanup(url);
    if (headers) curl_slist_free_all(headers);
    if (connect_to) curl_slist_free_all(connect_to);
  }

  // False when the transfer is to stop: a redirect it must not follow.
  bool FinishBlock() {
    // Three kinds of block are not the reply to report: a 1xx, a redirect about to be followed,
    // and a challenge that the credentials may answer. For the rest, TakeBlock lets Send return
    // before any body has come.
    const bool interim = block_status >= 100 && block_status < 200;
    const bool redirected = block_status >= 300 && block_status < 400 && block_has_location;
    const bool challenged =
        (block_status == 401 || block_status == 407) && block_has_challenge && has_credentials;
    if (redirected) {
      char* current = nullptr;
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
      const std::string from = current ? current : "";
      std::string location, target;
      for (const auto& [name, value] : block)
        if (EqualsNoCase(name, "Location")) location = value;
      const std::string why = RedirectRefusal(from, location, &target);
      if (!why.empty()) {
        refusal = "The redirect from " + ShownText(from) + " was refused: " + why;
        return false;
      }
      TellRedirect(ShownText(from), ShownText(target));
    }
    if (!interim && !redirected && !challenged) TakeBlock();
    return true;
  }
  void TakeBlock() {
    // The first block taken stays the reply. A later call, such as the one OnBody makes for each
    // piece of data, changes nothing.
    if (headers_done) return;
    headers_done = true;
    final_status = block_status;
    final_headers = block;
  }

  // libcurl calls this once per header line. A status line starts a new block, a blank line
  // finishes it, and other lines with a colon become name and value pairs. Returning anything but
  // n makes libcurl abort the transfer.
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    const std::string_view trimmed = TrimSpace(line);
    if (line.rfind("HTTP/", 0) == 0) {
      t.block.clear();
      t.block_has_location = t.block_has_challenge = false;
      const auto space = line.find(' ');
      // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404.
      t.block_status =
          space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (trimmed.empty()) {
      if (!t.FinishBlock()) return 0;  // ends the transfer; the refusal is its error
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      const std::string_view name = TrimSpace(line.substr(0, colon));
      const std::string_view value = TrimSpace(line.substr(colon + 1));
      if (EqualsNoCase(name, "Location")) t.block_has_location = true;
      if (EqualsNoCase(name, "WWW-Authenticate") || EqualsNoCase(name, "Proxy-Authenticate"))
        t.block_has_challenge = true;
      t.block.emplace_back(name, value);
    }
    return n;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    // Body data proves that the current block is the reply after all, for instance a 401 that
    // FinishBlock passed over but the credentials did not settle.
    t.TakeBlock();
    // Drop what was read once it is at least half the buffer: copying stays linear.
    if (t.pending_offset > 0 && t.pending_offset * 2 >= t.pending.size()) {
      t.pending.erase(0, t.pending_offset);
      t.pending_offset = 0;
    }
    t.pending.append(data, size * count);
    return size * count;
  }

  // Runs once the connection stands: idle time-outs count from here.
  static int OnConnected(void* self, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(self);
    // Drive applies its own time limits only from here on; until then libcurl's connect time-out
    // governs.
    t.connected = true;
    t.last_activity = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto& t = *static_cast<Transfer*>(self);
    // The sum of the two running totals changes exactly when bytes moved in this callback's view.
    // It starts at -1, so the first call counts as activity even at 0 bytes.
    if (dlnow + ulnow != t.last_moved) {
      t.last_moved = dlnow + ulnow;
      t.last_activity = std::chrono::steady_clock::now();
    }
    return 0;
  }
};

HttpRequest::HttpRequest(HttpSession& session, HttpConnection& connection)
    : session_(session), connection_(connection), transfer_(std::make_unique<Transfer>()) {}

HttpRequest::~HttpRequest() = default;

// Validates the arguments, then builds and configures the handles without sending anything; Send
// starts the transfer. An empty method means GET and an empty version means HTTP/1.0. On failure
// the result is null, with the reason in error_.
std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(std::string_view method, std::string_view resource,
                                                         std::string_view version, std::string_view referer,
                                                         bool no_cache) {
  error_.clear();
  const std::string verb = method.empty() ? "GET" : std::string(method);
  if (!IsToken(verb)) {
    error_ = "Invalid request method";
    return nullptr;
  }
  if (HasControlCharacter(resource)) {
    error_ = "Control character in the resource";
    return nullptr;
  }
  if (HasControlCharacter(referer)) {
    error_ = "Control character in the referer";
    return nullptr;
  }
  long http_version = 0;
  if (version.empty() || version == "HTTP/1.0") {
    http_version = CURL_HTTP_VERSION_1_0;
  } else if (version == "HTTP/1.1") {
    http_version = CURL_HTTP_VERSION_1_1;
  } else {
    error_ = "Unsupported HTTP version";
    return nullptr;
  }

  std::unique_ptr<HttpRequest> request(new HttpRequest(session_, *this));
  // The Transfer lives on the heap behind a unique_ptr, so the address given to the callbacks
  // below stays valid when the request's owner moves its pointer.
  HttpRequest::Transfer& t = *request->transfer_;
  t.method = verb;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  t.url = curl_url();
  if (!t.easy || !t.multi || !t.url) {
    error_ = "Out of memory";
    return nullptr;
  }
  std::string path(resource);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  // A bare space would end the request target early; it goes out as %20, all else as given.
  std::string text = "http://" + endpoint_.host + ":" + std::to_string(endpoint_.port);
  text.reserve(text.size() + path.size());
  for (const char c : path) {
    if (c == ' ')
      text += "%20";
    else
      text += c;
  }
  if (curl_url_set(t.url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    error_ = "Invalid resource";
    return nullptr;
  }
  CURL* e = t.easy;
  // libcurl keeps using this URL handle rather than copying it, so it has to live as long as the
  // easy handle.
  curl_easy_setopt(e, CURLOPT_CURLU, t.url);
  t.connect_to = ConnectToList();
  if (t.connect_to) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t.connect_to);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // libcurl follows redirects by itself, up to ten. FinishBlock sees each redirect's headers first
  // and can stop the transfer there.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, http_version);
  // Keeps libcurl from using signals for time-outs, which matters in a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpRequest::Transfer::OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
  // Progress reporting is off by default; without this OnProgress would not be called and
  // last_activity would not follow the data.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpRequest::Transfer::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  if (!session_.agent_.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, session_.agent_.c_str());
  // libcurl copies string options, so this temporary need not outlive the statement.
  if (!referer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, std::string(referer).c_str());
  if (!user_.empty() || !password_.empty()) {
    // Credentials answer a server's challenge; they are not sent unasked.
    curl_easy_setopt(e, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    // Makes FinishBlock hold back a 401 or 407 that carries a challenge, since libcurl may still
    // answer it.
    t.has_credentials = true;
  }
  const Timeouts& timeouts = session_.timeouts_;
  // Zero or less leaves libcurl's own default connect time-out in place.
  if (timeouts.connect > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect));
  // No accept types and no expectation handshake; the cache is bypassed when asked.
  t.headers = curl_slist_append(t.headers, "Accept:");
  // A name with nothing after the colon makes libcurl leave out the header it would add itself;
  // with Expect, a large body then goes out without waiting for a 100 reply.
  t.headers = curl_slist_append(t.headers, "Expect:");
  if (no_cache) t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
  session_.RunHook(Step::RequestOpened);
  return request;
}

void HttpRequest::Fail(std::string message) {
  failed_ = true;
  error_ = std::move(message);
}

// Sends the request and waits until the reply's headers are in; the body is left to Read. True
// means that a reply came, whatever its status, so a 404 is also true.
bool HttpRequest::Send(const HeaderList& headers, std::string_view body) {
  error_.clear();
  Transfer& t = *transfer_;
  if (sent_) {
    error_ = "The request was already sent";
    return false;
  }
  // Set before the headers are checked, so a request refused for a bad header is used up too; open
  // a new one to try again.
  sent_ = true;
  bool has_content_type = false;
  for (const auto& [name, value] : headers) {
    if (!IsToken(name) || HasControlCharacter(value)) {
      // The name is shown only if it is a valid token, which keeps arbitrary bytes out of the
      // message.
      error_ = "Invalid header: " + (IsToken(name) ? name : std::string("(name)"));
      return false;
    }
    if (EqualsNoCase(name, "Content-Type")) has_content_type = true;
    std::string line = name + ": ";
    line += value;
    t.headers = curl_slist_append(t.headers, line.c_str());
  }
  CURL* e = t.easy;
  const std::string& verb = t.method;
  if (!body.empty()) {
    // CURLOPT_POSTFIELDS does not copy, so the body is kept in the Transfer. The explicit size
    // lets it hold zero bytes, which would otherwise end it.
    t.body.assign(body);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
    // Without this, libcurl would label the body as form data.
    if (!has_content_type) t.headers = curl_slist_append(t.headers, "Content-Type:");
    // POSTFIELDS has turned the request into a POST; another verb only replaces the method's name
    // and still sends the body.
    if (verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
  } else if (verb == "HEAD") {
    // HEAD needs NOBODY rather than just a changed name, or libcurl would wait for a body that
    // never comes.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (verb != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  if (curl_multi_add_handle(t.multi, e) != CURLM_OK) {
    error_ = "Could not start the request";
    return false;
  }
  t.attached = true;
  {
    // The observer hears of the request before any of it goes out, as the first curl_multi_perform
    // is in Drive. The clocks are set afterwards, so time spent in the observer does not count
    // against the time-outs.
    Observers& o = TheObservers();
    RequestObserver observer;
    {
      const std::lock_guard<std::mutex> lock(o.mutex);
      observer = o.request;
    }
    if (observer) observer(ShownUrl(t.url));
  }
  t.last_activity = t.started = std::chrono::steady_clock::now();
  // A transfer that breaks off after the headers still has a reply; its reads tell the rest.
  const bool replied = Drive([&t] { return t.headers_done; }) || t.headers_done;
  // A cancelled request is not reported to the reply observer.
  if (cancelled_) return false;
  if (!replied) {
    if (!failed_) Fail("No reply");
    TellReply(t.url, 0, error_);
    return false;
  }
  status_ = t.final_status;
  reply_headers_ = t.final_headers;
  TellReply(t.url, status_, {});
  session_.RunHook(Step::Sent);
  return true;
}

// Pumps the transfer until ready() holds. It returns false when the transfer has ended, failed or
// been cancelled first. As ready() is tested before anything else, a Read that the buffer can
// satisfy touches no network, even after the end.
bool HttpRequest::Drive(const std::function<bool()>& ready) {
  Transfer& t = *transfer_;
  while (true) {
    if (ready()) return true;
    if (t.done || cancelled_ || failed_) return false;
    int running = 0;
    curl_multi_perform(t.multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(t.multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        t.done = true;
        t.result = msg->data.result;
        if (t.result == CURLE_OK) {
          // A transfer can finish without body data while its last block was held back, such as a
          // 401 with an empty body; that block becomes the reply here.
          t.TakeBlock();
        } else {
          timed_out_ = t.result == CURLE_OPERATION_TIMEDOUT;
          // The most telling text wins: the redirect refusal, for which libcurl would report only
          // a failed callback, then libcurl's detailed message, then the general one for the code.
          Fail(!t.refusal.empty()  ? t.refusal
               : t.error_buffer[0] ? t.error_buffer
                                   : curl_easy_strerror(t.result));
        }
      }
    }
    // Asked again because one curl_multi_perform can deliver the awaited data and also end the
    // transfer.
    if (ready()) return true;
    if (t.done) return false;
    const Timeouts& timeouts = session_.timeouts_;
    // The larger of the two limits serves both directions: receive 30000 and send 5000 give 30
    // seconds. If neither is above zero, this check is off.
    const std::int64_t idle_limit = std::max(timeouts.receive, timeouts.send);
    if (idle_limit > 0) {
      const auto now = std::chrono::steady_clock::now();
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.last_activity).count();
      // A reply trickled a byte at a time is held to the same time-out in all as a silence.
      const auto all = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.started).count();
      if (t.connected && (idle >= idle_limit || all >= idle_limit)) {
        timed_out_ = true;
        Fail("Operation timed out");
        return false;
      }
    }
    // Sleeps until there is activity, for at most 20 ms, so the wait hook is asked regularly even
    // when the server is silent. A true answer from the hook cancels the request.
    curl_multi_poll(t.multi, nullptr, 0, 20, nullptr);
    if (session_.wait_hook_ && session_.wait_hook_()) {
      cancelled_ = true;
      return false;
    }
  }
}

// Ignores case and gives the first match when a name is repeated. Redirects and interim replies
// are not searched, only the reply that Send stored.
std::optional<std::string> HttpRequest::QueryHeader(std::string_view name) const {
  for (const auto& [key, value] : reply_headers_)
    if (EqualsNoCase(key, name)) return value;
  return std::nullopt;
}

// Reads the leading digits, so "120 bytes" gives 120; a value that starts with anything else gives
// 0, while a missing header gives nullopt.
std::optional<std::int64_t> HttpRequest::ContentLength() const {
  const auto text = QueryHeader("Content-Length");
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') break;
    // With value at most this bound, value * 10 + 9 still fits in 64 bits, so the next step cannot
    // overflow.
    if (value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Following a redirect can change the method, for example from POST to GET after a 303, so once
// sent libcurl is asked for the one last used. Before that it is the method as requested.
std::string HttpRequest::Method() const {
  char* effective = nullptr;
  if (sent_ && curl_easy_getinfo(transfer_->easy, CURLINFO_EFFECTIVE_METHOD, &effective) == CURLE_OK &&
      effective != nullptr)
    return effective;
  return transfer_->method;
}

// Appends to out and waits until max bytes are there or the transfer ends. With 6 unread bytes,
// max 20 and no more data to come, it returns 6, and the next call returns 0. Bytes that arrived
// before a failure are still handed over; after a cancellation nothing is.
std::size_t HttpRequest::Read(std::string& out, std::size_t max) {
  Transfer& t = *transfer_;
  if (!sent_ || cancelled_ || max == 0) return 0;
  const auto available = [&t] { return t.pending.size() - t.pending_offset; };
  Drive([&] { return available() >= max; });
  if (cancelled_) return 0;
  const std::size_t n = std::min(max, available());
  out.append(t.pending, t.pending_offset, n);
  t.pending_offset += n;
  // Resets an emptied buffer, so the next OnBody appends from the start with nothing to shift.
  if (t.pending_offset == t.pending.size()) {
    t.pending.clear();
    t.pending_offset = 0;
  }
  session_.RunHook(Step::Read);
  return n;
}

}  // namespace platform::net
