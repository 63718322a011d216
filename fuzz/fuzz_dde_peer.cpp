// A DDE peer in another process, played by a socket: the first byte picks the side.
//  - Against a server of the layer, the input's frames (as fields: kind, id, item, data) or its
//    raw bytes go to the service's socket. Whatever comes, the server answers with whole frames
//    of the server's kinds only, each reply carrying the id of a request; after a new value
//    every linked item is sent once, however often its link was started.
//  - Against a client of the layer, a peer accepts the conversation and then sends the input's
//    raw bytes: the client's request ends with a value or an error, never hangs, and the
//    conversation is gone once the peer has closed.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "platform/net/dde.h"
#include "platform/net/dde_wire.h"
#include "platform/system/message_loop.h"

namespace {

namespace dde = platform::net::dde;

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

dde::DWORD server_instance = 0;
dde::DWORD client_instance = 0;

int ConnectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends all of `bytes` while serving the layer (the server's replies must not fill up).
void SendServing(int fd, const std::string& bytes, std::string& in) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
      sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return;
    dde::WaitForDdeActivity(1);
    char buffer[65536];
    const ssize_t r = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (r > 0) in.append(buffer, static_cast<std::size_t>(r));
  }
}

// Serves the layer and reads what the server sends until it has been quiet a while.
bool Drain(int fd, std::string& in) {
  int quiet = 0;
  while (quiet < 3) {
    const bool active = dde::WaitForDdeActivity(2);
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) in.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) return false;  // the server ended the conversation
    quiet = (n > 0 || active) ? 0 : quiet + 1;
  }
  return true;
}

// The frames of what the server sent; `whole` when the conversation is still open (a server
// that ends one drops what it had not sent yet).
std::vector<dde::Frame> Frames(const std::string& in, bool whole) {
  std::vector<dde::Frame> frames;
  std::size_t at = 0;
  for (;;) {
    dde::Frame frame;
    std::size_t used = 0;
    const auto status = dde::DecodeFrame(Bytes(in).subspan(at), frame, used);
    FUZZ_CHECK(status != dde::DecodeStatus::Bad, "the server sent bytes that are no frame", "bytes",
               in.substr(at));
    if (status != dde::DecodeStatus::Complete) break;
    frames.push_back(std::move(frame));
    at += used;
  }
  if (whole) FUZZ_CHECK(at == in.size(), "the server left half a frame", "bytes", in.substr(at));
  return frames;
}

void AgainstServer(fuzz::Input& input) {
  const int fd = ConnectTo(dde::LocalServicePath("FUZZ"));
  FUZZ_CHECK(fd >= 0, "the service's socket takes no connection", "service", "FUZZ");
  std::string out;
  std::set<std::uint32_t> ids;
  const bool raw = input.Byte() & 1;
  if (raw) {
    out = std::string(input.Rest());
  } else {
    out = dde::EncodeFrame({dde::FrameKind::Connect, 1, 0, 0, "FUZZ", "QUOTES", ""});
    ids.insert(1);
    while (true) {
      const std::uint8_t kind = input.Byte();
      if (kind == 0) break;
      dde::Frame frame;
      frame.Kind = static_cast<dde::FrameKind>(1 + kind % 9);
      frame.Id = input.Byte();
      frame.Format = input.Byte() & 1 ? dde::CF_TEXT : input.Byte();
      frame.Name1 = std::string(input.Until('|')).substr(0, dde::kMaxNameLength);
      frame.Name2 = std::string(input.Until('|')).substr(0, dde::kMaxNameLength);
      frame.Data = std::string(input.Until('|'));
      if (frame.Name1.find('\0') != std::string::npos || frame.Name2.find('\0') != std::string::npos)
        continue;
      ids.insert(frame.Id);
      out += dde::EncodeFrame(frame);
    }
  }
  std::string in;
  SendServing(fd, out, in);
  const bool open = Drain(fd, in);
  std::vector<dde::Frame> replies = Frames(in, open);
  for (const dde::Frame& reply : replies) {
    FUZZ_CHECK(reply.Kind == dde::FrameKind::ConnectReply || reply.Kind == dde::FrameKind::Data ||
                   reply.Kind == dde::FrameKind::Ack || reply.Kind == dde::FrameKind::AdviseData,
               "the server sent a frame of a client's kind", "sent", out);
    if (!raw && reply.Kind != dde::FrameKind::AdviseData)
      FUZZ_CHECK(ids.count(reply.Id) == 1, "a reply carries no request's id", "sent", out);
  }
  // A new value of every item: each item with a link goes out once.
  in.clear();
  const dde::HSZ topic = dde::DdeCreateStringHandle(server_instance, "QUOTES", dde::CP_WINANSI);
  for (const char* item : {"BID", "ASK", "LAST"}) {
    const dde::HSZ h = dde::DdeCreateStringHandle(server_instance, item, dde::CP_WINANSI);
    dde::DdePostAdvise(server_instance, topic, h);
    dde::DdeFreeStringHandle(server_instance, h);
  }
  dde::DdeFreeStringHandle(server_instance, topic);
  const bool still_open = open && Drain(fd, in);
  std::map<std::string, int> sent;
  for (const dde::Frame& value : Frames(in, still_open)) {
    if (value.Kind != dde::FrameKind::AdviseData) continue;
    std::string item = value.Name2;
    for (char& c : item) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FUZZ_CHECK(++sent[item] == 1, "an item's new value went out more than once", "item", item, "sent", out);
  }
  ::close(fd);
  Drain(-1, in);
}

// The peer a client of the layer talks to: it accepts each conversation with the id of the
// client's hello, then sends the bytes of the input and closes.
class Peer {
 public:
  explicit Peer(const std::string& path) {
    ::unlink(path.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0)
      std::abort();
    std::thread([this] { Serve(); }).detach();
  }
  void SetBytes(std::string bytes) {
    std::lock_guard lock(mutex_);
    bytes_ = std::move(bytes);
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string in;
      char buffer[4096];
      dde::Frame hello;
      std::size_t used = 0;
      while (dde::DecodeFrame(Bytes(in), hello, used) == dde::DecodeStatus::NeedMore) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, static_cast<std::size_t>(n));
      }
      std::string reply = dde::EncodeFrame({dde::FrameKind::ConnectReply, hello.Id, 0, 0, "", "", ""});
      {
        std::lock_guard lock(mutex_);
        reply += bytes_;
      }
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  }

  int listener_ = -1;
  std::mutex mutex_;
  std::string bytes_;
};

void AgainstClient(fuzz::Input& input) {
  static Peer* peer = new Peer(dde::LocalServicePath("PEER"));
  peer->SetBytes(std::string(input.Rest()));
  const dde::HSZ service = dde::DdeCreateStringHandle(client_instance, "PEER", dde::CP_WINANSI);
  const dde::HSZ topic = dde::DdeCreateStringHandle(client_instance, "QUOTES", dde::CP_WINANSI);
  const dde::HCONV conversation = dde::DdeConnect(client_instance, service, topic, nullptr);
  if (conversation) {
    const dde::HSZ item = dde::DdeCreateStringHandle(client_instance, "BID", dde::CP_WINANSI);
    const dde::HDDEDATA data = dde::DdeClientTransaction(nullptr, 0, conversation, item, dde::CF_TEXT,
                                                         dde::XTYP_REQUEST, 50, nullptr);
    if (data) dde::DdeFreeDataHandle(data);
    dde::DdeClientTransaction(nullptr, 0, conversation, item, dde::CF_TEXT, dde::XTYP_ADVSTART, 50, nullptr);
    platform::system::DoEvents();
    dde::WaitForDdeActivity(5);
    platform::system::DoEvents();
    dde::DdeFreeStringHandle(client_instance, item);
    dde::DdeDisconnect(conversation);
  }
  dde::DdeFreeStringHandle(client_instance, service);
  dde::DdeFreeStringHandle(client_instance, topic);
  platform::system::DoEvents();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateHome();
  dde::DdeInitialize(
      &server_instance,
      [](dde::UINT type, dde::UINT format, dde::HCONV, dde::HSZ hsz1, dde::HSZ hsz2, dde::HDDEDATA,
         std::uintptr_t, std::uintptr_t) -> dde::HDDEDATA {
        const std::string topic = dde::DdeQueryString(server_instance, hsz1);
        const std::string item = dde::DdeQueryString(server_instance, hsz2);
        if (type == dde::XTYP_CONNECT) return topic == "QUOTES" ? 1 : 0;
        if (type == dde::XTYP_ADVSTART) return item.size() < 8 ? 1 : 0;
        if ((type == dde::XTYP_REQUEST || type == dde::XTYP_ADVREQ) && format == dde::CF_TEXT) {
          const std::string value = item + "=1.5\r\n";
          return dde::DdeCreateDataHandle(server_instance,
                                          reinterpret_cast<const std::uint8_t*>(value.data()),
                                          static_cast<dde::DWORD>(value.size()), 0, hsz2, format, 0);
        }
        return 0;
      },
      0, 0);
  const dde::HSZ service = dde::DdeCreateStringHandle(server_instance, "FUZZ", dde::CP_WINANSI);
  if (!dde::DdeNameService(server_instance, service, 0, dde::DNS_REGISTER)) std::abort();
  dde::DdeInitialize(
      &client_instance,
      [](dde::UINT type, dde::UINT, dde::HCONV, dde::HSZ, dde::HSZ, dde::HDDEDATA, std::uintptr_t,
         std::uintptr_t) -> dde::HDDEDATA { return type == dde::XTYP_ADVDATA ? dde::DDE_FACK : 0; },
      dde::APPCMD_CLIENTONLY, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  if (input.Byte() & 1)
    AgainstClient(input);
  else
    AgainstServer(input);
  return 0;
}
