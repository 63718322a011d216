/*
 * Tests a DDE layer at two levels: the frame encoder and decoder alone, and whole conversations.
 * The fixture puts a server and a client instance into one process; their callbacks write to its
 * members, and a test has to run the message loop before it looks at advised values. RawPeer and
 * RawClient take the place of one side with a plain socket, to send frames and bytes of the test's
 * choosing. Two tests set a process of another user against the layer, and the last ones check
 * where the socket files are put.
 */
#include "platform/net/dde.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/dde_wire.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/testing/other_user.h"
#include "platform/system/testing/test_home.h"

namespace platform::net::dde {
namespace {

// The span only points into the string. A temporary argument lives until the end of the full
// expression, which is long enough for a DecodeFrame call but not for keeping the span.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(DdeWire, FramesRoundTripAndPartialInputWaits) {
  // The samples sit at the edges: the largest identifier, data that ends in a zero byte, data
  // longer than 65535 bytes and a name of 255 characters, the longest allowed.
  const Frame frames[] = {
      {FrameKind::Connect, 0, 0, 0, "FEED", "QUOTES", ""},
      {FrameKind::AdviseData, 0xFFFFFFFFu, CF_TEXT, 0x8000, "QUOTES", "BID", std::string("12.5\r\n\0", 7)},
      {FrameKind::Data, 7, 1, 0, "", "", std::string(70000, 'x')},
      {FrameKind::AdviseAck, 1, 1, 0x4000, std::string(255, 'n'), "", ""},
  };
  for (const Frame& frame : frames) {
    const std::string bytes = EncodeFrame(frame);
    Frame decoded;
    std::size_t used = 0;
    // The extra "tail" stands for the start of a next frame. The decoder must stop at its own end
    // and report in `used` how much the caller may drop.
    ASSERT_EQ(DecodeFrame(Bytes(bytes + "tail"), decoded, used), DecodeStatus::Complete);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(decoded, frame);
    EXPECT_EQ(EncodeFrame(decoded), bytes);
    // The cuts fall before the first byte, inside the four length bytes, right after the kind byte
    // and one byte short of the end.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{5}, bytes.size() - 1})
      EXPECT_EQ(DecodeFrame(Bytes(bytes.substr(0, cut)), decoded, used), DecodeStatus::NeedMore) << cut;
  }
  // A name of 256 characters is one too long. A zero byte inside a name is refused as well,
  // although data may hold one.
  EXPECT_THROW(EncodeFrame({FrameKind::Request, 0, 0, 0, std::string(256, 'n'), "", ""}), std::length_error);
  EXPECT_THROW(EncodeFrame({FrameKind::Request, 0, 0, 0, std::string("a\0b", 3), "", ""}), std::length_error);
}

TEST(DdeWire, BadInputIsRefused) {
  const std::string good = EncodeFrame({FrameKind::Request, 1, 1, 0, "T", "BID", ""});
  auto with = [&](std::size_t at, char byte) {
    std::string s = good;
    s[at] = byte;
    return s;
  };
  // The cases made by `with` start from a sound frame, so the refusal comes from the changed byte.
  // Where the length is raised by one, an "x" is added to fill it; without that the decoder would
  // just ask for more input.
  const std::string cases[] = {
      with(4, 0),                                     // no such kind
      with(4, 10),                                    // no such kind
      std::string("\xFF\xFF\xFF\x7F\x03", 5),         // a body beyond any frame
      std::string("\x02\x00\x00\x00\x03\x00", 6),     // a body shorter than the fixed part
      with(0, static_cast<char>(good[0] + 1)) + "x",  // parts shorter than the body
      with(13, 'Z'),                                  // a name length running past the body
      with(15, '\0'),                                 // a zero byte in a name
      with(16, '\0'),                                 // a second name shorter than said
  };
  for (const std::string& bad : cases) {
    Frame frame;
    std::size_t used = 0;
    // The answer must be Bad and not NeedMore, or a reader would go on waiting. The oversized case
    // has only five bytes, so the length has to be judged before the body arrives.
    EXPECT_EQ(DecodeFrame(Bytes(bad), frame, used), DecodeStatus::Bad);
  }
}

class DdeLayerTest : public ::testing::Test {
 protected:
  // Both instance identifiers start at 0, which asks DdeInitialize for a new instance. The service
  // is registered last, when both callbacks are in place.
  void SetUp() override {
    platform::system::ResetMessageLoop();
    ASSERT_EQ(DdeInitialize(
                  &server_,
                  [this](UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA, std::uintptr_t,
                         std::uintptr_t) -> HDDEDATA {
                    seen_.push_back(type);
                    // Only a conversation on "Topic" is accepted, and the comparison is exact in
                    // letter case. hsz1 carries the topic here, while hsz2 carries the item in the
                    // data requests below.
                    if (type == XTYP_CONNECT) return DdeQueryString(server_, hsz1) == "Topic" ? 1 : 0;
                    if (type == XTYP_REQUEST || type == XTYP_ADVREQ) {
                      const std::string item = DdeQueryString(server_, hsz2);
                      // The counter goes up with each value made, so the text shows which call
                      // produced it: a first request for Bid gives "Bid=1", and an advised ASK
                      // after it gives "ASK=2".
                      const std::string value = item + "=" + std::to_string(++version_);
                      return DdeCreateDataHandle(server_, reinterpret_cast<const std::uint8_t*>(value.data()),
                                                 static_cast<DWORD>(value.size()), 0, hsz2, CF_TEXT, 0);
                    }
                    // Advise links are accepted for whatever item is asked; the remaining
                    // transaction types get 0.
                    return type == XTYP_ADVSTART ? 1 : 0;
                  },
                  0, 0),
              DMLERR_NO_ERROR);
    ASSERT_EQ(DdeInitialize(
                  &client_,
                  [this](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, std::uintptr_t,
                         std::uintptr_t) -> HDDEDATA {
                    if (type != XTYP_ADVDATA) return 0;
                    // The first call, without a buffer, only returns the size; the second copies.
                    // The 1000 is an upper limit, far above the few bytes the server callback
                    // makes.
                    std::string value(DdeGetData(data, nullptr, 0, 0), '\0');
                    DdeGetData(data, reinterpret_cast<std::uint8_t*>(value.data()), 1000, 0);
                    advised_.push_back(value);
                    // Tells the layer that the value was taken.
                    return DDE_FACK;
                  },
                  APPCMD_CLIENTONLY, 0),
              DMLERR_NO_ERROR);
    const HSZ service = DdeCreateStringHandle(server_, "Svc", CP_WINANSI);
    ASSERT_NE(DdeNameService(server_, service, 0, DNS_REGISTER), 0u);
  }
  // server_ may be 0 here, when a test has already ended the server itself.
  void TearDown() override {
    DdeUninitialize(client_);
    DdeUninitialize(server_);
    platform::system::ResetMessageLoop();
  }
  // Returns 0 when no conversation comes about. The reason can still be read with DdeGetLastError
  // afterwards, as freeing the two string handles leaves it in place.
  HCONV Connect(const std::string& service, const std::string& topic) {
    const HSZ s = DdeCreateStringHandle(client_, service, CP_WINANSI);
    const HSZ t = DdeCreateStringHandle(client_, topic, CP_WINANSI);
    const HCONV conversation = DdeConnect(client_, s, t, nullptr);
    DdeFreeStringHandle(client_, s);
    DdeFreeStringHandle(client_, t);
    return conversation;
  }
  std::string Request(HCONV conversation, const std::string& item) {
    const HSZ h = DdeCreateStringHandle(client_, item, CP_WINANSI);
    const HDDEDATA data =
        DdeClientTransaction(nullptr, 0, conversation, h, CF_TEXT, XTYP_REQUEST, 2000, nullptr);
    DdeFreeStringHandle(client_, h);
    std::string value(DdeGetData(data, nullptr, 0, 0), '\0');
    DdeGetData(data, reinterpret_cast<std::uint8_t*>(value.data()), static_cast<DWORD>(value.size()), 0);
    // The data belongs to the caller and is freed once, after the copy. Freeing handle 0 must
    // report failure, which is what a failed request comes to here.
    EXPECT_EQ(DdeFreeDataHandle(data), data != 0);
    return data ? value : "<none>";
  }

  DWORD server_ = 0;
  DWORD client_ = 0;
  int version_ = 0;
  // Transaction types in the order in which the server's callback got them.
  std::vector<UINT> seen_;
  // Values the client's callback received over advise links, oldest first.
  std::vector<std::string> advised_;
};

TEST_F(DdeLayerTest, StringHandlesAndInstances) {
  const HSZ a = DdeCreateStringHandle(client_, "Bid", CP_WINANSI);
  EXPECT_EQ(DdeCreateStringHandle(client_, "BID", CP_WINANSI), a);  // any letter case, one handle
  EXPECT_EQ(DdeQueryString(client_, a), "Bid");
  // Handles are counted: two creations of the same name allow two frees, and the third fails.
  EXPECT_TRUE(DdeFreeStringHandle(client_, a));
  EXPECT_TRUE(DdeFreeStringHandle(client_, a));
  EXPECT_FALSE(DdeFreeStringHandle(client_, a));
  EXPECT_EQ(DdeCreateStringHandle(0, "x", CP_WINANSI), 0u);

  // A nonzero identifier on entry names an existing instance instead of asking for a new one, so
  // an unknown number is refused.
  DWORD unknown = 12345;
  EXPECT_EQ(
      DdeInitialize(
          &unknown, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, std::uintptr_t, std::uintptr_t) { return 0u; },
          0, 0),
      DMLERR_INVALIDPARAMETER);
  EXPECT_EQ(DdeGetLastError(unknown), DMLERR_NOT_INITIALIZED);
  // The client was started with APPCMD_CLIENTONLY and therefore may not register a service.
  const HSZ name = DdeCreateStringHandle(client_, "Other", CP_WINANSI);
  EXPECT_EQ(DdeNameService(client_, name, 0, DNS_REGISTER), 0u);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_USAGE);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_NO_ERROR);  // read once
}

TEST_F(DdeLayerTest, ConversationRequestsAndAdviseLinks) {
  // The service exists, but the server's callback turns this topic down.
  EXPECT_EQ(Connect("Svc", "Other"), 0u);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_NO_CONV_ESTABLISHED);
  // An empty service name does not serve as a wildcard.
  EXPECT_EQ(Connect("", "Topic"), 0u);
  const HCONV conversation = Connect("SVC", "Topic");
  ASSERT_NE(conversation, 0u);
  EXPECT_EQ(Request(conversation, "Bid"), "Bid=1");

  const HSZ item = DdeCreateStringHandle(client_, "Ask", CP_WINANSI);
  DWORD flags = 0;
  EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTART, 2000, &flags), 0u);
  EXPECT_EQ(flags, DDE_FACK);
  const HSZ topic = DdeCreateStringHandle(server_, "Topic", CP_WINANSI);
  const HSZ server_item = DdeCreateStringHandle(server_, "ASK", CP_WINANSI);
  // The post makes the server's callback produce the new value, its second after the request
  // above.
  EXPECT_TRUE(DdePostAdvise(server_, topic, server_item));
  EXPECT_TRUE(advised_.empty());  // values come through the message loop
  platform::system::DoEvents();
  // The server's handle for the item keeps the spelling it was first made with.
  EXPECT_EQ(advised_, std::vector<std::string>{"ASK=2"});

  EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTOP, 2000, nullptr), 0u);
  // With the link gone, this post must add nothing to the one value already received.
  DdePostAdvise(server_, topic, server_item);
  platform::system::DoEvents();
  EXPECT_EQ(advised_.size(), 1u);
  // A second stop finds no link and fails.
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTOP, 2000, nullptr), 0u);
  EXPECT_EQ(DdeGetLastError(client_), DMLERR_NOTPROCESSED);

  // Ending the server's instance ends the conversation; the client's transactions then fail.
  DdeUninitialize(server_);
  // Keeps TearDown from ending the same instance again.
  server_ = 0;
  EXPECT_EQ(Request(conversation, "Bid"), "<none>");
  EXPECT_FALSE(DdeDisconnect(conversation));
}

TEST_F(DdeLayerTest, ClientDisconnectTellsTheServer) {
  const HCONV conversation = Connect("Svc", "Topic");
  ASSERT_NE(conversation, 0u);
  EXPECT_TRUE(DdeDisconnect(conversation));
  // The server hears of the disconnect through the message loop, so its callback has not
  // necessarily run before this.
  platform::system::DoEvents();
  EXPECT_EQ(seen_.back(), XTYP_DISCONNECT);
}

// A peer in another thread that speaks the frames by hand: it accepts the conversation and then
// answers requests with `reply` (nothing when empty).
class RawPeer {
 public:
  // The socket is listening before the constructor returns, so a client may connect at once; the
  // kernel queues it until the thread accepts.
  RawPeer(const std::string& service, std::string reply) : reply_(std::move(reply)) {
    const std::string path = LocalServicePath(service);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // bind fails when the path already exists, so a socket file left from an earlier run has to go
    // first.
    std::filesystem::remove(path);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was filled with zeros and the copy stops one byte short, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0)
      ADD_FAILURE() << "the peer cannot listen at " << path;
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (peer_ >= 0) ::shutdown(peer_, SHUT_RDWR);
    // The shutdowns above make a blocked accept or recv return, which ends the thread. The
    // descriptors are closed only after the join, as the kernel could give their numbers out again
    // while the thread still used them.
    thread_.join();
    ::close(listener_);
    if (peer_ >= 0) ::close(peer_);
  }

 private:
  // Serves a single connection, until the other side closes it or the destructor shuts it down.
  void Serve() {
    peer_ = ::accept(listener_, nullptr, nullptr);
    if (peer_ < 0) return;
    // Keeps bytes between reads, since one recv may bring part of a frame or several at once.
    std::string in;
    char buffer[4096];
    for (;;) {
      Frame frame;
      std::size_t used = 0;
      while (DecodeFrame(Bytes(in), frame, used) != DecodeStatus::Complete) {
        const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        in.append(buffer, static_cast<std::size_t>(n));
      }
      in.erase(0, used);
      std::string answer;
      // The connect reply must carry the identifier of the frame it answers; `reply_` is sent as
      // it stands.
      if (frame.Kind == FrameKind::Connect)
        answer = EncodeFrame({FrameKind::ConnectReply, frame.Id, 0, 0, "", "", ""});
      else
        answer = reply_;
      // MSG_NOSIGNAL makes a send to a closed connection fail, where SIGPIPE would end the whole
      // test process.
      if (!answer.empty()) ::send(peer_, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }

  std::string reply_;
  int listener_ = -1;
  int peer_ = -1;
  std::thread thread_;
};

TEST_F(DdeLayerTest, PeerInAnotherProcessThatFailsToAnswer) {
  {
    RawPeer silent("Silent", "");
    const HCONV conversation = Connect("Silent", "Topic");
    ASSERT_NE(conversation, 0u);
    const HSZ item = DdeCreateStringHandle(client_, "Bid", CP_WINANSI);
    // The peer accepted the conversation but says nothing more, so the wait ends after 50 ms with
    // a time-out and the conversation itself stays open.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_REQUEST, 50, nullptr), 0u);
    EXPECT_EQ(DdeGetLastError(client_), DMLERR_DATAACKTIMEOUT);
    DdeDisconnect(conversation);
  }
  {
    // Bytes that can never be a frame end the conversation instead of being read as one.
    RawPeer garbage("Garbage", std::string("\xFF\xFF\xFF\xFF\x01\x02", 6));
    const HCONV conversation = Connect("Garbage", "Topic");
    ASSERT_NE(conversation, 0u);
    const HSZ item = DdeCreateStringHandle(client_, "Bid", CP_WINANSI);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_REQUEST, 2000, nullptr), 0u);
    // This is not a time-out: the bad bytes closed the conversation, so there is nothing left to
    // disconnect.
    EXPECT_EQ(DdeGetLastError(client_), DMLERR_SERVER_DIED);
    EXPECT_FALSE(DdeDisconnect(conversation));
  }
}

// A client in this thread that speaks the frames by hand; the layer is served while it waits.
class RawClient {
 public:
  // A failed connect is kept for Connected() to report, as a constructor cannot use the fatal
  // assertions.
  explicit RawClient(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const std::vector<Frame>& frames) {
    // The frames are joined into one send, so the layer finds many of them waiting at once. The
    // send does not serve the layer, so a batch has to fit into the socket's buffer.
    std::string bytes;
    for (const Frame& f : frames) bytes += EncodeFrame(f);
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // The frames that came within `ms` milliseconds, stopping at `count`.
  std::vector<Frame> Receive(std::size_t count, int ms) {
    std::vector<Frame> frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
      // Lets the layer work in this thread for up to 5 ms. The recv below must not block, because
      // the answer it waits for is produced by this same thread.
      WaitForDdeActivity(5);
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      // Zero means that the layer closed the connection. A negative result mostly means nothing
      // has come yet, and the loop tries again until the deadline.
      if (n == 0) break;
      if (n > 0) in_.append(buffer, static_cast<std::size_t>(n));
      Frame frame;
      std::size_t used = 0;
      // One read may hold more frames than asked for; those beyond `count` stay in in_ for the
      // next call.
      while (frames.size() < count && DecodeFrame(Bytes(in_), frame, used) == DecodeStatus::Complete) {
        frames.push_back(frame);
        in_.erase(0, used);
      }
    }
    return frames;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string in_;
};

// A link per item and conversation: repeated advise starts, in the process or as 1,000 frames
// of another process, leave one link, and a new value goes out once.
TEST_F(DdeLayerTest, RepeatedAdviseStartKeepsOneLink) {
  const HCONV conversation = Connect("Svc", "Topic");
  ASSERT_NE(conversation, 0u);
  const HSZ item = DdeCreateStringHandle(client_, "Ask", CP_WINANSI);
  // Each repeated start must succeed, although the link exists after the first.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTART, 2000, nullptr),
              0u);
  const HSZ topic = DdeCreateStringHandle(server_, "Topic", CP_WINANSI);
  EXPECT_TRUE(DdePostAdvise(server_, topic, DdeCreateStringHandle(server_, "Ask", CP_WINANSI)));
  platform::system::DoEvents();
  EXPECT_EQ(advised_.size(), 1u);
  // One stop ends the link.
  EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTOP, 2000, nullptr), 0u);
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_ADVSTOP, 2000, nullptr), 0u);

  RawClient peer(LocalServicePath("Svc"));
  ASSERT_TRUE(peer.Connected());
  std::vector<Frame> frames{{FrameKind::Connect, 1, 0, 0, "Svc", "Topic", ""}};
  // Identifiers 2 to 1001 make 1000 advise starts, which with the connect frame gives the 1001
  // replies awaited below.
  for (std::uint32_t id = 2; id <= 1001; ++id)
    frames.push_back({FrameKind::AdviseStart, id, CF_TEXT, 0, "", "bid", ""});
  peer.Send(frames);
  const std::vector<Frame> replies = peer.Receive(1001, 10000);
  ASSERT_EQ(replies.size(), 1001u);
  EXPECT_EQ(replies.back().Kind, FrameKind::Ack);
  EXPECT_EQ(replies.back().Status, DDE_FACK);
  // Posted as "BID" for a link started as "bid": items match in any letter case.
  EXPECT_TRUE(DdePostAdvise(server_, topic, DdeCreateStringHandle(server_, "BID", CP_WINANSI)));
  // Asks for far more frames than should come, so that it listens for the full 300 ms and a
  // duplicate value would be counted.
  const std::vector<Frame> values = peer.Receive(1000, 300);
  EXPECT_EQ(std::count_if(values.begin(), values.end(),
                          [](const Frame& f) { return f.Kind == FrameKind::AdviseData; }),
            1);
}

// A process of another user gets no conversation: the socket's folder and mode keep it out,
// and one that passes file permissions anyway is refused on its user.
TEST_F(DdeLayerTest, PeerOfAnotherUserIsRefused) {
  const std::string path = LocalServicePath("Svc");
  const std::string hello = EncodeFrame({FrameKind::Connect, 1, 0, 0, "Svc", "Topic", ""});
  // The child's exit value tells how far it got: 20 for no connection, 11 for silence, 12 for an
  // answer, 0 for a connection closed without one. The last function serves the layer in this
  // process meanwhile.
  auto attempt = [&](bool pass_file_permissions) {
    return platform::system::testing::RunAsOtherUser(
        platform::system::testing::kNobody, pass_file_permissions,
        [&]() -> int {
          const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
          if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 20;
          ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 5000) <= 0) return 11;  // neither an answer nor the end
          char buffer[256];
          return ::recv(fd, buffer, sizeof buffer, 0) > 0 ? 12 : 0;
        },
        [] { WaitForDdeActivity(10); });
  };
  const int blocked = attempt(false);
  if (blocked == platform::system::testing::kNoOtherUser) GTEST_SKIP() << "no second user can be made here";
  // Without the right to pass file permissions, the attempt already fails at connect.
  EXPECT_EQ(blocked, 20);
  // Past the permissions, the connection is made but dropped without a reply to the hello frame.
  EXPECT_EQ(attempt(true), 0);
  // The refusal comes before the server's callback is asked, so the application never sees these
  // attempts.
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), XTYP_CONNECT), 0);
}

// A client does not talk to a service another user's process serves.
TEST_F(DdeLayerTest, ServiceOfAnotherUserIsRefused) {
  const std::string path = LocalServicePath("Planted");
  // A well-formed acceptance, so that a client that did not look at the peer's user would take it
  // and the test would fail.
  std::string reply = EncodeFrame({FrameKind::ConnectReply, 0, 0, 0, "", "", ""});
  // The child writes one byte once it is listening, so the client does not try before the socket
  // exists.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  HCONV planted = 0;
  bool tried = false;
  const int status = platform::system::testing::RunAsOtherUser(
      platform::system::testing::kNobody, true,
      [&]() -> int {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0)
          return 10;
        ::write(ready[1], "x", 1);
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return 11;
        const int peer = ::accept(listener, nullptr, nullptr);
        char hello[512];
        p = pollfd{peer, POLLIN, 0};
        // The answer carries the identifier of the client's frame.
        if (::poll(&p, 1, 2000) > 0 && ::recv(peer, hello, sizeof hello, 0) >= 9) {
          std::memcpy(reply.data() + 5, hello + 5, 4);
          ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
          ::poll(&p, 1, 2000);
        }
        return 0;
      },
      [&] {
        pollfd p{ready[0], POLLIN, 0};
        // This function runs again and again while the child lives; `tried` limits it to one
        // connect, and the short poll returns control when the child is not ready.
        if (tried || ::poll(&p, 1, 10) <= 0) return;
        tried = true;
        planted = Connect("Planted", "Topic");
      });
  ::close(ready[0]);
  ::close(ready[1]);
  // The child leaves its socket file behind; closing a listener does not remove it.
  std::filesystem::remove(path);
  if (status == platform::system::testing::kNoOtherUser) GTEST_SKIP() << "no second user can be made here";
  // Zero shows that a connection did reach the listener, so the missing conversation below is a
  // refusal and not a service that was never found.
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(tried);
  EXPECT_EQ(planted, 0u);
}

// The sockets live in a short private folder, so a data folder of any depth serves.
TEST(DdeSockets, DeepDataFolderServes) {
  platform::system::testing::ScopedTestHome scoped;  // removed, and the variable restored, at the end
  std::string deep = scoped.Path() + "/";
  // Pads the path to at least 200 characters, more than the 108 bytes Linux gives a socket
  // address, and adds at least one "d" if it is that long already.
  deep.resize(std::max<std::size_t>(deep.size() + 1, 200), 'd');
  setenv("MARKETBOOK_HOME", deep.c_str(), 1);
  std::filesystem::create_directories(deep);
  DWORD server = 0;
  ASSERT_EQ(DdeInitialize(
                &server,
                [](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, std::uintptr_t, std::uintptr_t) -> HDDEDATA {
                  return type == XTYP_CONNECT ? 1 : 0;
                },
                0, 0),
            DMLERR_NO_ERROR);
  EXPECT_NE(DdeNameService(server, DdeCreateStringHandle(server, "Deep", CP_WINANSI), 0, DNS_REGISTER), 0u);
  RawClient peer(LocalServicePath("Deep"));
  EXPECT_TRUE(peer.Connected());
  if (peer.Connected()) {
    peer.Send({{FrameKind::Connect, 1, 0, 0, "Deep", "Topic", ""}});
    const std::vector<Frame> replies = peer.Receive(1, 3000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].Kind, FrameKind::ConnectReply);
    EXPECT_EQ(replies[0].Status, 0);
  }
  DdeUninitialize(server);
}

TEST(DdePaths, ServiceNamesBecomeSafeFileNames) {
  const std::string path = LocalServicePath("../My Feed/x");
  // Slashes, dots and spaces are escaped and letters lowered, so the name stays one file name and
  // its ".." cannot lead out of the folder.
  EXPECT_EQ(std::filesystem::path(path).filename().string(), "%2E%2E%2Fmy%20feed%2Fx.sock");
  // In the private runtime folder, in a folder of the data folder's own.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  EXPECT_EQ(folder.parent_path().string(), platform::system::UserRuntimeFolder());
  EXPECT_EQ(folder.filename().string().substr(0, 4), "dde-");
  EXPECT_EQ(LocalServicePath("FEED"), LocalServicePath("feed"));
  const std::string here = LocalServicePath("feed");
  // Another spelling of the same data folder is the same folder.
  ASSERT_NE(std::getenv("MARKETBOOK_HOME"), nullptr);
  // Copied into a string, because the pointer from getenv may no longer hold after setenv.
  const std::string home = std::getenv("MARKETBOOK_HOME");
  setenv("MARKETBOOK_HOME", (home + "/./").c_str(), 1);
  EXPECT_EQ(LocalServicePath("feed"), here);
  setenv("MARKETBOOK_HOME", home.c_str(), 1);
  platform::system::testing::ScopedTestHome other;
  // A different data folder gives a different socket path for the same service name, so programs
  // on separate data do not meet.
  EXPECT_NE(LocalServicePath("feed"), here);
}

}  // namespace
}  // namespace platform::net::dde
