// CHTTPDownloader: the library's second HTTP client, written on a TCP socket. `DownloadURL`
// sends one HTTP/1.1 GET that asks the server to close, collects every byte until the
// connection ends, splits the reply into header block and body, decodes a chunked body,
// classifies the status line and returns the body. A time-out guards the whole exchange.
// Private to the library.
//
// The request is exactly these six lines, each ended by CR LF:
//   GET <target> HTTP/1.1 | Accept: */* | Accept-Language: en-us | Connection: close |
//   Host: <host> | (empty)
// The target is the URL's path and query ("/" when it has none), or the whole URL through a
// proxy, sent as the library's HTTP client sends them: in the path, space, non-ASCII bytes and
// " < > \ ^ ` { | } percent-encoded (%20), in the query the space only; the fragment is left
// out. The host is the URL's host name without its port, also through a proxy.
//
// While it waits, `DownloadURL` lets the host's messages run and blocks in the socket wait
// between passes (it never spins); received bytes, the end of the connection, the time-out
// and a `Disconnect` from the owner all happen then. It returns the body text, or the empty
// text after any failure, with `LastError` telling which (ERRHTTPDownloader, or the number of
// the error the connect attempt raised).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cvdl/ctimer.h"
#include "platform/automation/object.h"

namespace platform::net {
class TcpConnection;
}

namespace cvdl {

// How far a reply splits into header block and body: not yet, no CR LF CR LF in it, an empty
// header block (the separator opens the reply), or both parts.
enum class ReplySplit { None, NoSeparator, AtStart, Done };

enum ERRHTTPDownloader : std::int32_t {
  eErr_HTTPDownloader_None = 0,
  eErr_HTTPDownloader_InvalidURL = 1,         // URL without host or target, bad port, control bytes
  eErr_HTTPDownloader_UnresolvedHost = 2,     // the host (or proxy host) name gave no address
  eErr_HTTPDownloader_Timeout = 3,            // the time-out expired while connected
  eErr_HTTPDownloader_Cancelled = 4,          // `Disconnect` while connected
  eErr_HTTPDownloader_ConnectionFailure = 5,  // making the connection or starting the timer
  // The reply broke off: the connection ended before the announced Content-Length, inside a
  // chunked body, or before the header block was complete.
  eErr_HTTPDownloader_BrokenTransfer = 6,
  eErr_HTTPDownloader_ReplyTooLarge = 7,  // the reply passed 64 MiB; the connection was ended
};

// `Status` values: the class of the reply's status code.
enum cvdlHTTPStatus : std::int32_t {
  cvdlHTTPStatusSuccess = 0,      // 2xx
  cvdlHTTPStatusError = 1,        // 4xx, 5xx
  cvdlHTTPStatusRedirection = 2,  // 3xx
  cvdlHTTPStatusOther = 3,        // anything else
};

// The owner's handlers of the downloader's events.
struct CHTTPDownloaderEvents {
  // "Parsing URL", "Resolving server address...", "Connecting to host...", "Timeout expired.",
  // "Cancelled.", "Reply too large."
  std::function<void(const std::string& Status)> OnStatus;
  // 0 when a download starts, 100 when the server has closed the connection.
  std::function<void(std::int32_t Percent)> OnProgress;
};

class CHTTPDownloader : public platform::automation::Object, public iTimer {
 public:
  CHTTPDownloader();
  ~CHTTPDownloader() override;

  void Events(CHTTPDownloaderEvents events) { events_ = std::move(events); }

  std::int32_t LastError() const noexcept { return last_error_; }
  // The body of the last split reply, as text and as received (chunk size lines included).
  std::string Response() const { return response_; }
  std::string Headers() const { return headers_; }
  std::vector<std::uint8_t> ResponseBytes() const { return response_bytes_; }
  // The status class (cvdlHTTPStatus) of the last reply that had one; kept between downloads.
  std::int32_t Status();

  // Seconds; no check.
  std::int32_t Timeout() const noexcept { return timeout_; }
  void Timeout(std::int32_t seconds) noexcept { timeout_ = seconds; }
  std::int32_t ProxyPort() const noexcept { return proxy_port_; }
  void ProxyPort(std::int32_t port) noexcept { proxy_port_ = port; }
  std::string ProxyHost() const { return proxy_host_; }
  void ProxyHost(std::string host) { proxy_host_ = std::move(host); }
  bool UseProxy() const noexcept { return use_proxy_; }
  void UseProxy(bool use) noexcept { use_proxy_ = use; }

  // Runs one download; see above. An error that the owner's handlers raise for "Parsing URL",
  // progress 0 or "Resolving server address...", or that sending the request raises, reaches
  // the caller; one raised for "Connecting to host..." ends the download with error 5.
  std::string DownloadURL(const std::string& sURL);
  // Cancels a download in progress (last error 4, "Cancelled."); nothing otherwise.
  void Disconnect();

  // The time-out: while connected, last error 3, "Timeout expired." and disconnect. Fires at
  // most once per download.
  void Fire(std::int32_t lElapsedMS) override;

 private:
  void RaiseStatus(const std::string& text);
  // While connected: records `error`, reports `status` (an error its handler raises is
  // dropped) and disconnects. Never raises.
  void EndConnection(std::int32_t error, const char* status) noexcept;
  void RaiseProgress(std::int32_t percent);
  void OnBytesReceived(std::span<const std::uint8_t> bytes);
  void OnDisconnected();
  void ParseData();
  void ParseHeaders();

  CHTTPDownloaderEvents events_;
  std::shared_ptr<platform::net::TcpConnection> connection_;
  std::uint32_t bytes_cookie_ = 0;
  std::uint32_t connection_cookie_ = 0;
  std::unique_ptr<cTimer> timer_;
  bool use_proxy_ = false;
  std::string proxy_host_;
  std::int32_t proxy_port_ = 0;
  std::int32_t timeout_ = 15;
  std::string response_;
  std::string headers_;
  std::vector<std::uint8_t> received_;
  std::vector<std::uint8_t> response_bytes_;
  bool chunked_ = false;
  std::int64_t content_length_ = -1;  // announced by the reply; -1 when not
  ReplySplit split_ = ReplySplit::None;
  std::int32_t last_error_ = 0;
  std::int32_t status_ = 0;
};

// A download's URL as the request uses it: the host without its port; the port (80 when the URL
// gives none, 0 when the one it gives does not convert); the target, encoded ("/" when the URL
// ends with its host); and the target through a proxy, the whole URL with its target encoded.
struct RequestUrl {
  std::string host;
  std::int32_t port = 80;
  std::string target;
  std::string proxy_target;
};
RequestUrl SplitRequestUrl(const std::string& url);

// The body of a reply that came whole, decoded when it is chunked; nothing when it broke off:
// the header block never ended, fewer body bytes came than the Content-Length announced (-1:
// none), or a chunked body is cut. A reply without header block is its own body.
std::optional<std::string> WholeBody(ReplySplit split, bool chunked, std::int64_t content_length,
                                     std::string body, std::uint64_t body_bytes);

// The chunks of a chunked body joined; false (and `out` empty) when the body breaks off (a
// missing CR LF, a size past the end, no final zero-size chunk). Trailer lines are ignored.
bool DecodeChunkedBody(const std::string& body, std::string& out);

}  // namespace cvdl
