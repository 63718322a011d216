#include "cvdl/socket_downloader.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>

#include "common/traced_procedure.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/net/socket.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"

namespace cvdl {

namespace pa = platform::automation;
namespace net = platform::net;

namespace {

// Longest single wait on the socket between two passes of the message loop, so timers and
// posted messages still run on time while nothing arrives.
constexpr std::int64_t kWaitSliceMs = 10;
// The largest reply taken (header block and body): an endless one is cut off there.
constexpr std::size_t kMaxReply = 64u << 20;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A byte that would end or split the request line.
bool HasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  });
}

// The request target as the library's HTTP client (WinInet) puts it on the wire: in the path,
// the bytes that may not stand in a URL (space, non-ASCII, " < > \ ^ ` { | }) percent-encoded;
// in the query only the space, as %20; a fragment is not sent. Everything else, "%" included,
// goes out as given.
std::string RequestTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  target = target.substr(0, target.find('#'));
  const std::size_t query = target.find('?');
  std::string out;
  out.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    const auto c = static_cast<unsigned char>(target[i]);
    const bool unsafe = c <= 0x20 || c >= 0x7F || kUnsafe.find(target[i]) != std::string_view::npos;
    const bool encode = i < query ? unsafe : c == ' ';
    if (encode) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += target[i];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hexadecimal number at the start of [from, to); reading stops at the first other
// character (a chunk extension). Saturates far past any text's length.
std::uint64_t ChunkSize(const std::string& text, std::size_t from, std::size_t to) {
  std::uint64_t size = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) break;
    size = std::min<std::uint64_t>(size * 16 + static_cast<std::uint64_t>(digit), std::uint64_t{1} << 62);
  }
  return size;
}

}  // namespace

bool DecodeChunkedBody(const std::string& body, std::string& out) {
  out.clear();
  // A size line must start with a digit: one without is no chunk, not the last one.
  const auto size_line = [&](std::size_t from, std::size_t& end, std::uint64_t& size) {
    end = body.find("\r\n", from);
    if (end == std::string::npos || end == from || HexDigit(body[from]) < 0) return false;
    size = ChunkSize(body, from, end);
    return true;
  };
  std::size_t p = 0;
  std::uint64_t size = 0;
  if (!size_line(0, p, size)) return false;
  while (size != 0) {
    const std::size_t data = p + 2;
    // The chunk and the CR LF after it must both be there.
    if (size > body.size() - data || body.size() - data - size < 2 ||
        body.compare(data + static_cast<std::size_t>(size), 2, "\r\n") != 0) {
      out.clear();
      return false;
    }
    out.append(body, data, static_cast<std::size_t>(size));
    if (!size_line(data + static_cast<std::size_t>(size) + 2, p, size)) {
      out.clear();
      return false;
    }
  }
  return true;
}

RequestUrl SplitRequestUrl(const std::string& url) {
  RequestUrl parts;
  // The host (and port) after "://", the target from the first "/" after it.
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t slash = std::min(url.find('/', start), url.size());
  parts.host = url.substr(start, slash - start);
  // From the slash on; just "/" when the URL ends with the host.
  parts.target =
      slash < url.size() ? RequestTarget(std::string_view(url).substr(slash)) : std::string(1, '/');
  // Through a proxy the whole URL, its path and query sent the same way.
  parts.proxy_target = slash < url.size() ? url.substr(0, slash) + parts.target : url;
  if (const std::size_t colon = parts.host.find(':'); colon != std::string::npos) {
    try {
      parts.port = pa::CLng(pa::Variant(parts.host.substr(colon + 1)));
    } catch (const pa::Error&) {
      parts.port = 0;  // a port that does not convert
    }
    parts.host.resize(colon);
  }
  return parts;
}

std::optional<std::string> WholeBody(ReplySplit split, bool chunked, std::int64_t content_length,
                                     std::string body, std::uint64_t body_bytes) {
  if (split == ReplySplit::AtStart) return body;
  if (split != ReplySplit::Done) return std::nullopt;
  if (chunked) {
    std::string decoded;
    if (!DecodeChunkedBody(body, decoded)) return std::nullopt;
    return decoded;
  }
  if (content_length >= 0 && body_bytes < static_cast<std::uint64_t>(content_length)) return std::nullopt;
  return body;
}

CHTTPDownloader::CHTTPDownloader() = default;

CHTTPDownloader::~CHTTPDownloader() {
  timer_.reset();
  try {
    if (connection_ && connection_->Connected()) connection_->Disconnect();
  } catch (...) {
  }
  connection_.reset();
}

void CHTTPDownloader::RaiseStatus(const std::string& text) {
  if (events_.OnStatus) events_.OnStatus(text);
}

void CHTTPDownloader::RaiseProgress(std::int32_t percent) {
  if (events_.OnProgress) events_.OnProgress(percent);
}

std::int32_t CHTTPDownloader::Status() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CHTTPDownloader.Status");
  return frame.Result(status_);
}

std::string CHTTPDownloader::DownloadURL(const std::string& sURL) {
  last_error_ = eErr_HTTPDownloader_None;
  const auto fail = [this](std::int32_t code) {
    if (last_error_ == 0) last_error_ = code;
    return std::string();
  };
  RaiseStatus("Parsing URL");
  RaiseProgress(0);

  RequestUrl url;
  try {
    url = SplitRequestUrl(sURL);
  } catch (const std::exception&) {
    return fail(eErr_HTTPDownloader_InvalidURL);
  }
  const std::string& host = url.host;
  const std::string& target = use_proxy_ ? url.proxy_target : url.target;
  const std::int32_t port = use_proxy_ ? proxy_port_ : url.port;
  const std::string& connect_host = use_proxy_ ? proxy_host_ : url.host;
  // An empty or impossible proxy host is left to the address lookup, which reports it.
  if (host.empty() || target.empty() || port < 1 || port > 65535 || HasControlByte(sURL))
    return fail(eErr_HTTPDownloader_InvalidURL);

  RaiseStatus("Resolving server address...");
  std::optional<net::SocketAddress> address;
  try {
    const std::vector<net::SocketAddress> found = net::ResolveHost(connect_host);
    address = found.empty() ? net::SocketAddress::FromText(connect_host)
                            : std::optional<net::SocketAddress>(found.front());
  } catch (const std::exception&) {
    return fail(eErr_HTTPDownloader_UnresolvedHost);
  }
  if (!address) return fail(eErr_HTTPDownloader_UnresolvedHost);
  address->SetPort(port);
  response_.clear();
  headers_.clear();

  const std::int64_t timeout_ms = static_cast<std::int64_t>(timeout_) * 1000;
  std::shared_ptr<net::TcpConnection> connection;
  try {
    connection = std::make_shared<net::TcpConnection>();
    connection_ = connection;
    bytes_cookie_ = connection->AdviseBytesReceived(
        [this](std::span<const std::uint8_t> bytes) { OnBytesReceived(bytes); });
    connection_cookie_ = connection->AdviseDisconnected([this] { OnDisconnected(); });
    received_.clear();
    timer_ = std::make_unique<cTimer>();
    // The interval is a Long of milliseconds: a time-out beyond it cannot be started.
    if (timeout_ms > INT_MAX || timeout_ms < INT_MIN) pa::RaiseError(pa::errnum::Overflow);
    timer_->Start(static_cast<std::int32_t>(timeout_ms), this, 0, 0);
    RaiseStatus("Connecting to host...");
  } catch (const std::exception&) {
    return fail(eErr_HTTPDownloader_ConnectionFailure);
  }
  try {
    connection->Connect(*address, timeout_ms > 0 ? timeout_ms : 30000);
  } catch (const pa::Error& e) {
    last_error_ = e.Number();
  }

  const std::string request = "GET " + target + " HTTP/1.1\r\n" + "Accept: */*\r\n" +
                              "Accept-Language: en-us\r\n" + "Connection: close\r\n" + "Host: " + host +
                              "\r\n" + "\r\n";
  if (connection->Connected()) connection->SendText(request);

  // Until the connection ends: messages run (at least once), then the thread waits for the
  // socket.
  do {
    platform::system::DoEvents();
    if (!connection->Connected()) break;
    net::WaitForSocketActivity(kWaitSliceMs);
  } while (connection->Connected());

  std::string result;
  if (last_error_ == 0) {
    ParseData();
    if (std::optional<std::string> body =
            WholeBody(split_, chunked_, content_length_, std::move(response_), response_bytes_.size())) {
      response_ = std::move(*body);
      result = response_;
    } else {
      response_.clear();
      response_bytes_.clear();
      last_error_ = eErr_HTTPDownloader_BrokenTransfer;
    }
  }
  // The reply now lives in the properties.
  received_.clear();
  received_.shrink_to_fit();
  return result;
}

void CHTTPDownloader::EndConnection(std::int32_t error, const char* status) noexcept {
  try {
    if (connection_ && connection_->Connected()) {
      last_error_ = error;
      try {
        RaiseStatus(status);
      } catch (...) {
      }
      connection_->Disconnect();
    }
  } catch (...) {
  }
}

void CHTTPDownloader::Disconnect() { EndConnection(eErr_HTTPDownloader_Cancelled, "Cancelled."); }

void CHTTPDownloader::Fire(std::int32_t) {
  EndConnection(eErr_HTTPDownloader_Timeout, "Timeout expired.");
  timer_.reset();  // safe from inside the tick: the time-out fires once
}

void CHTTPDownloader::OnBytesReceived(std::span<const std::uint8_t> bytes) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CHTTPDownloader.m_oBytesTransferEvents_OnBytesReceived");
  frame.Step([&] {
    // An endless reply is cut off instead of growing the process without bound.
    if (received_.size() + bytes.size() > kMaxReply)
      return EndConnection(eErr_HTTPDownloader_ReplyTooLarge, "Reply too large.");
    received_.insert(received_.end(), bytes.begin(), bytes.end());
  });
  frame.Exit();
}

void CHTTPDownloader::OnDisconnected() {
  try {
    RaiseProgress(100);
  } catch (...) {
  }
  timer_.reset();
  if (connection_) {
    connection_->Unadvise(connection_cookie_);
    connection_->Unadvise(bytes_cookie_);
  }
}

void CHTTPDownloader::ParseData() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CHTTPDownloader.ParseData");
  split_ = ReplySplit::NoSeparator;
  frame.Step([&] {
    static const std::uint8_t kSeparator[] = {13, 10, 13, 10};
    const auto at =
        std::search(received_.begin(), received_.end(), std::begin(kSeparator), std::end(kSeparator));
    if (at == received_.end()) return;
    if (at == received_.begin()) {
      split_ = ReplySplit::AtStart;
      return;
    }
    headers_.assign(received_.begin(), at);
    response_bytes_.assign(at + 4, received_.end());
    response_.assign(response_bytes_.begin(), response_bytes_.end());
    if (const std::size_t space = headers_.find(' '); space != std::string::npos) {
      const char c = space + 1 < headers_.size() ? headers_[space + 1] : '\0';
      status_ = c == '2'                 ? cvdlHTTPStatusSuccess
                : c == '3'               ? cvdlHTTPStatusRedirection
                : (c == '4' || c == '5') ? cvdlHTTPStatusError
                                         : cvdlHTTPStatusOther;
    }
    split_ = ReplySplit::Done;
  });
  frame.Step([&] {
    if (split_ == ReplySplit::Done) ParseHeaders();
  });
  frame.Exit();
}

void CHTTPDownloader::ParseHeaders() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CHTTPDownloader.ParseHeaders");
  chunked_ = false;
  content_length_ = -1;
  frame.Step([&] {
    std::size_t from = 0;
    while (from <= headers_.size()) {
      std::size_t end = headers_.find("\r\n", from);
      if (end == std::string::npos) end = headers_.size();
      const std::string_view line(headers_.data() + from, end - from);
      if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        const std::string name = Lower(platform::runtime::Trim(line.substr(0, colon)));
        const std::string value = Lower(platform::runtime::Trim(line.substr(colon + 1)));
        if (name == "transfer-encoding" && value == "chunked") chunked_ = true;
        if (name == "content-length" && !value.empty() && value.size() < 19 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
          content_length_ = std::stoll(value);
      }
      from = end + 2;
    }
  });
  frame.Exit();
}

}  // namespace cvdl
