/*
 * Checks TCP connections whose events are delivered through the message loop.
 * WaitForSocketActivity reads from the sockets and posts what came, and the sinks are called only
 * when the loop runs, so the tests alternate the two or pump the loop alone. The fixture writes
 * bytes and the end of the connection into one string, which makes their order visible in a single
 * comparison. Servers on the loopback address play the other side.
 */
#include "platform/net/socket.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/net/testing/raw_server.h"
#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"

namespace platform::net {
namespace {

using testing::RawReply;
using testing::RawServer;

// Gives the number of the automation error that `f` raises, or 0 when it raises none, so a missing
// error fails a comparison with the expected number. Other exceptions pass through.
std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

SocketAddress Loopback(int port) {
  SocketAddress address = *SocketAddress::FromText("127.0.0.1");
  address.SetPort(port);
  return address;
}

// Time that the thread spends blocked does not count here, which lets a test tell sleeping from
// spinning.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A connection that records its events in one text: bytes as they are, the end as "|END".
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = std::make_unique<TcpConnection>();
    // The cookie is kept so that a test can detach this sink alone; the sink for the end stays
    // attached.
    bytes_cookie_ = connection_->AdviseBytesReceived(
        [this](std::span<const std::uint8_t> b) { events_.append(b.begin(), b.end()); });
    connection_->AdviseDisconnected([this] { events_ += "|END"; });
  }
  void TearDown() override {
    // The connection goes first, while the loop that holds its window and timer still exists.
    connection_.reset();
    system::ResetMessageLoop();
  }

  // Lets the loop and the sockets run until the connection ends (at most about five seconds).
  void RunUntilClosed() {
    for (int i = 0; i < 500 && connection_->Connected(); ++i) {
      system::DoEvents();
      // Asked again because DoEvents may just have delivered the end; waiting then would only cost
      // time.
      if (connection_->Connected()) WaitForSocketActivity(10);
    }
  }

  std::unique_ptr<TcpConnection> connection_;
  std::uint32_t bytes_cookie_ = 0;
  std::string events_;
};

TEST(SocketAddressTest, NumericTextAndPortRange) {
  EXPECT_EQ(SocketAddress::FromText("10.1.2.3")->Text(), "10.1.2.3");
  for (const char* bad : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4 "})
    EXPECT_FALSE(SocketAddress::FromText(bad).has_value()) << bad;

  SocketAddress address = *SocketAddress::FromText("127.0.0.1");
  address.SetPort(65535);
  for (int bad : {0, -1, 65536}) {
    // A refused port raises error 5 and leaves the earlier value in place, at both ends of the
    // range 1 to 65535.
    EXPECT_EQ(ErrorOf([&] { address.SetPort(bad); }), 5) << bad;
    EXPECT_EQ(address.Port(), 65535);
  }
}

TEST(SocketAddressTest, ResolveNamesAndRefuseImpossibleOnes) {
  const auto numeric = ResolveHost("127.0.0.1");
  ASSERT_EQ(numeric.size(), 1u);
  EXPECT_EQ(numeric[0].Text(), "127.0.0.1");
  const auto local = ResolveHost("localhost");
  ASSERT_FALSE(local.empty());
  // Tests that the text starts with "127.", since any loopback address will do for this name.
  EXPECT_EQ(local[0].Text().rfind("127.", 0), 0u);
  for (const char* bad : {"", "no such host!", "a/b", "host\r\n"})
    EXPECT_TRUE(ResolveHost(bad).empty()) << bad;
}

TEST_F(SocketTest, RefusedConnectionRaisesTheSocketError) {
  EXPECT_EQ(ErrorOf([&] { connection_->Connect(Loopback(testing::FixtureServer::ClosedPort())); }),
            socket_error::ConnectionRefused);
  EXPECT_FALSE(connection_->Connected());
  // The failed attempt leaves the object unconnected but usable: sending raises an error of its
  // own.
  EXPECT_EQ(ErrorOf([&] { connection_->SendText("x"); }), socket_error::NotConnected);
}

TEST_F(SocketTest, BytesArriveInOrderAndTheEndComesLast) {
  RawServer server(RawReply{{"hel", "lo ", std::string(200000, 'w')}, 5});
  connection_->Connect(Loopback(server.Port()));
  EXPECT_TRUE(connection_->Connected());
  // A second Connect on an open connection raises 10056, Winsock's number for "already connected",
  // and does not disturb the first: the data below still arrives.
  EXPECT_EQ(ErrorOf([&] { connection_->Connect(Loopback(server.Port())); }), 10056);
  connection_->SendText("PING\r\n\r\n");
  RunUntilClosed();
  EXPECT_FALSE(connection_->Connected());
  // The pieces are joined without gaps, and the end is held back until the last of the 200000
  // bytes was delivered.
  EXPECT_EQ(events_, "hello " + std::string(200000, 'w') + "|END");
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"PING\r\n\r\n"});
}

TEST_F(SocketTest, EventsAreRaisedByTheLoopNotByTheWait) {
  RawServer server(RawReply{{"x"}, 0, true});
  connection_->Connect(Loopback(server.Port()));
  connection_->SendText("\r\n\r\n");
  bool read = false;
  // A true result means data was read, not that a sink was called; that takes the DoEvents below.
  for (int i = 0; i < 100 && !read; ++i) read = WaitForSocketActivity(50);
  ASSERT_TRUE(read);
  EXPECT_EQ(events_, "");
  system::DoEvents();
  EXPECT_EQ(events_, "x");
}

TEST_F(SocketTest, PumpingTheLoopAloneDeliversData) {
  RawServer server(RawReply{{"abc"}});
  connection_->Connect(Loopback(server.Port()));
  connection_->SendText("\r\n\r\n");
  // No call to WaitForSocketActivity is needed: pumping the loop is enough to read the socket.
  for (int i = 0; i < 500 && connection_->Connected(); ++i) system::PumpMessagesFor(10);
  EXPECT_EQ(events_, "abc|END");
}

TEST_F(SocketTest, AResetOfTheLoopLosesNoEvent) {
  RawServer server(RawReply{{"abc"}});
  connection_->Connect(Loopback(server.Port()));
  connection_->SendText("\r\n\r\n");
  system::ResetMessageLoop();  // the connection's window and timer are gone
  RunUntilClosed();
  EXPECT_EQ(events_, "abc|END");

  // Read and posted, then the messages are dropped: they are posted again.
  RawServer again(RawReply{{"xyz"}});
  events_.clear();
  // The same object connects a second time after its first connection ended, and its sinks are
  // still attached.
  connection_->Connect(Loopback(again.Port()));
  connection_->SendText("\r\n\r\n");
  // Stops as soon as data was read, so that the reset below finds its messages posted but not yet
  // delivered.
  for (int i = 0; i < 100 && !WaitForSocketActivity(50); ++i) {
  }
  system::ResetMessageLoop();
  RunUntilClosed();
  EXPECT_EQ(events_, "xyz|END");
}

TEST_F(SocketTest, LocalDisconnectAndDetachedSinksRaiseNothing) {
  RawServer server(RawReply{{"late"}, 0, true});
  connection_->Connect(Loopback(server.Port()));
  connection_->Unadvise(bytes_cookie_);
  connection_->SendText("\r\n\r\n");
  for (int i = 0; i < 100 && !WaitForSocketActivity(50); ++i) {
  }
  system::DoEvents();
  EXPECT_EQ(events_, "");  // the bytes sink was detached

  connection_->Disconnect();
  EXPECT_FALSE(connection_->Connected());
  // Gives a wrongly posted end event time to show up before the check.
  system::PumpMessagesFor(30);
  EXPECT_EQ(events_, "");     // no end event for a local close
  connection_->Disconnect();  // closed already: nothing
}

TEST_F(SocketTest, WaitingBlocksWithoutSpinning) {
  RawServer server(RawReply{{}, 0, true});
  connection_->Connect(Loopback(server.Port()));
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuSeconds();
  // False means that nothing came within the time. The wait must last nearly all of the 150 ms,
  // with 10 ms of tolerance, and use less than 50 ms of processor time.
  EXPECT_FALSE(WaitForSocketActivity(150));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(140));
  EXPECT_LT(ThreadCpuSeconds() - cpu, 0.05);
}

TEST_F(SocketTest, AnIdleWaitAdvancesAFakeClock) {
  RawServer server(RawReply{{}, 0, true});
  connection_->Connect(Loopback(server.Port()));
  // The tick count starts at 1000, so an idle wait of 20 ms must bring it to exactly 1020.
  auto clock = std::make_shared<runtime::FakeClock>(0.0, 1000);
  runtime::SetClock(clock);
  WaitForSocketActivity(20);
  EXPECT_EQ(clock->TickMilliseconds(), 1020);
  // The clock is set for the whole process, so the fake one is taken out before other tests run.
  runtime::SetClock(nullptr);
}

}  // namespace
}  // namespace platform::net
