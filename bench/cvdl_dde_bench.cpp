// DDE quotes from a feed in another process: 50 hot-advise sessions of the DDE source take the
// values a feed pushes, at 1,000 values a second (what a busy quote program sends) and at ten
// and fifty times that; beside them, the same advise frames read raw off a socket, the most
// any conversation could deliver. Counters: values delivered a second, and for the paced run
// the share of the values pushed that arrived.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/source_dde.h"
#include "platform/automation/object.h"
#include "platform/net/dde.h"
#include "platform/net/dde_wire.h"
#include "platform/system/message_loop.h"

namespace {

namespace dde = platform::net::dde;
namespace sys = platform::system;
using Clock = std::chrono::steady_clock;

// The feed, the sessions and the raw frames all count items from 0 to kItems - 1, so the names on
// both sides of a conversation match. It also sets how often the feed polls for messages.
constexpr int kItems = 50;

std::string ItemName(int i) { return "Q" + std::to_string(i); }

// The feed: serves BENCH|QUOTES and pushes one value after another, round the items, at
// `per_second` values a second, until it is terminated.
[[noreturn]] void RunFeed(int per_second) {
  dde::DWORD instance = 0;
  long counter = 0;
  // The call-back captures `instance` and `counter` by reference, so it sees the handle filled in
  // by this call and the count the push loop has reached.
  dde::DdeInitialize(
      &instance,
      [&](dde::UINT type, dde::UINT, dde::HCONV, dde::HSZ, dde::HSZ hsz2, dde::HDDEDATA, std::uintptr_t,
          std::uintptr_t) -> dde::HDDEDATA {
        // A non-zero answer accepts the conversation or the advise loop, whatever topic or item
        // was asked for.
        if (type == dde::XTYP_CONNECT || type == dde::XTYP_ADVSTART) return 1;
        if (type != dde::XTYP_ADVREQ) return 0;
        // The value cycles from 100.00 to 109.99: counter 1234 leaves 234, adds 2.34 and gives
        // "102.340000" with a line end. CF_TEXT data ends in a null, which is pushed on explicitly
        // so that size() counts it.
        std::string value = std::to_string(100.0 + static_cast<double>(counter % 1000) / 100) + "\r\n";
        value.push_back('\0');
        return dde::DdeCreateDataHandle(instance, reinterpret_cast<const std::uint8_t*>(value.data()),
                                        static_cast<dde::DWORD>(value.size()), 0, hsz2, dde::CF_TEXT, 0);
      },
      0, 0);
  dde::DdeNameService(instance, dde::DdeCreateStringHandle(instance, "BENCH", dde::CP_WINANSI), 0,
                      dde::DNS_REGISTER);
  const dde::HSZ topic = dde::DdeCreateStringHandle(instance, "QUOTES", dde::CP_WINANSI);
  std::vector<dde::HSZ> items;
  for (int i = 0; i < kItems; ++i)
    items.push_back(dde::DdeCreateStringHandle(instance, ItemName(i), dde::CP_WINANSI));
  const auto start = Clock::now();
  for (;;) {
    // Due times are measured from the start, not from the previous push, so delays do not add up:
    // at 1,000 a second, value 500 is due at 500,000 microseconds. A feed that falls behind pushes
    // without waiting until it catches up.
    const auto due = start + std::chrono::microseconds(counter * 1000000 / per_second);
    while (Clock::now() < due) {
      dde::WaitForDdeActivity(1);
      sys::DoEvents();
    }
    // When the feed is behind, the wait loop above is skipped. This poll once a round still lets
    // it answer connections and advise requests.
    if (counter % kItems == 0) {
      dde::WaitForDdeActivity(0);
      sys::DoEvents();
    }
    // Counter 123 pushes Q23. The counter moves on only after the post, so a value requested
    // during the post is built from the same count.
    dde::DdePostAdvise(instance, topic, items[static_cast<std::size_t>(counter % kItems)]);
    ++counter;
  }
}

// One instance serves all the sessions, so `values` is their combined total. It is never reset;
// readers take differences.
class Counter : public cvdl::IProgressCallBack {
 public:
  void Start(platform::automation::Object*) override {}
  void Progress(platform::automation::Object*, std::int32_t, const std::string&) override {}
  void DataReady(platform::automation::Object*) override { ++values; }
  void Done(platform::automation::Object*, std::int32_t) override {}
  long values = 0;
};

struct Feed {
  explicit Feed(int per_second) {
    // A path left by an earlier feed would end the wait below at once, so it goes before the fork.
    std::filesystem::remove(dde::LocalServicePath("BENCH"));
    pid = ::fork();
    // RunFeed never returns, which keeps the child from running on into the benchmark code.
    if (pid == 0) RunFeed(per_second);
    // Waits at most 500 × 10 ms, or 5 seconds, for the child to register its service.
    for (int i = 0; i < 500 && !std::filesystem::exists(dde::LocalServicePath("BENCH")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Feed() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

void Prepare() {
  // Runs once per process. DeliveredBySessions calls it before creating the feed, so the forked
  // child inherits the same MARKETBOOK_HOME.
  static bool done = false;
  if (done) return;
  done = true;
  const auto home = std::filesystem::temp_directory_path() / ("cvdl_dde_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  ::setenv("MARKETBOOK_HOME", home.c_str(), 1);
  cvdl::Settings()->FileName((home / "CVDL.Settings.xml").string());
  cvdl::Settings()->LoadFile();
}

void DeliveredBySessions(benchmark::State& state, int per_second) {
  Prepare();
  // Locals are destroyed in reverse order: the sessions go before the counter they report to, and
  // the feed process ends last.
  Feed feed(per_second);
  auto source = platform::automation::MakeRef<cvdl::CDataSourceDDE>();
  auto counter = platform::automation::MakeRef<Counter>();
  std::vector<platform::automation::Ref<cvdl::CSession>> sessions;
  for (int i = 0; i < kItems; ++i) {
    auto session = source->CreateSession();
    auto set = [&](const char* name, const std::string& value) {
      session->Parameters()
          ->Item(platform::automation::Variant(name))
          ->Value(platform::automation::Variant(value));
    };
    set("SERVICE", "BENCH");
    set("TOPIC", "QUOTES");
    set("ITEM", ItemName(i));
    // Attached before Start, so that values arriving from the first moment of the link are
    // counted.
    session->Progressor(counter.get());
    session->Start();
    if (session->Status() != cvdl::cvdlSessionStatusIdle) state.SkipWithError("no link to the feed");
    sessions.push_back(session);
  }
  long delivered = 0;
  double seconds = 0;
  for (auto _ : state) {
    // Only the increase within the window counts, which leaves out values taken while the sessions
    // were being set up.
    const long before = counter->values;
    const auto start = Clock::now();
    const auto until = start + std::chrono::milliseconds(500);
    while (Clock::now() < until) {
      dde::WaitForDdeActivity(5);
      sys::DoEvents();
    }
    delivered += counter->values - before;
    // The last pass can overrun the 500 ms, so the rate divides by the time really spent.
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["values_per_s"] = static_cast<double>(delivered) / seconds;
  // Measured against the requested rate, not a count kept by the feed: 1,900 values in 2 seconds
  // at 1,000 a second give 0.95.
  state.counters["delivered_share"] = static_cast<double>(delivered) / seconds / per_second;
  for (auto& session : sessions) session->Done();
}

// The argument: values the feed pushes a second, over all 50 items.
void BM_DdeHotAdvise(benchmark::State& state) {
  DeliveredBySessions(state, static_cast<int>(state.range(0)));
}
// Each iteration is a fixed half-second window, so the reported time says little and the counters
// hold the result.
BENCHMARK(BM_DdeHotAdvise)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

// The plain approach: the same advise frames written raw into a socket by another process and
// decoded on arrival, with no conversation, call-back or session behind them.
void BM_RawSocketSameFrames(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return state.SkipWithError("no socket pair");
  // Each process closes the end it does not use, so that either side notices when the other has
  // gone.
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(pair[0]);
    // Encoded once, so the writer's loop only sends. The explicit length 9 keeps the closing null,
    // which a plain literal would lose.
    std::string batch;
    for (int i = 0; i < kItems; ++i)
      batch += dde::EncodeFrame({dde::FrameKind::AdviseData, static_cast<std::uint32_t>(i), dde::CF_TEXT, 0,
                                 "QUOTES", ItemName(i), std::string("101.25\r\n\0", 9)});
    // A full socket blocks the send, so the reader sets the pace. MSG_NOSIGNAL turns a closed peer
    // into an error that ends the loop.
    while (::send(pair[1], batch.data(), batch.size(), MSG_NOSIGNAL) > 0) {
    }
    ::_exit(0);
  }
  ::close(pair[1]);
  // Lives outside the timed loop because a frame cut off at the end of one read is completed by
  // the next, even across iterations.
  std::string in;
  char buffer[65536];
  long frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto until = start + std::chrono::milliseconds(500);
    while (Clock::now() < until) {
      const ssize_t n = ::recv(pair[0], buffer, sizeof buffer, 0);
      if (n <= 0) break;
      in.append(buffer, static_cast<std::size_t>(n));
      std::size_t at = 0;
      for (;;) {
        dde::Frame frame;
        std::size_t used = 0;
        if (dde::DecodeFrame({reinterpret_cast<const std::uint8_t*>(in.data()) + at, in.size() - at}, frame,
                             used) != dde::DecodeStatus::Complete)
          break;
        at += used;
        ++frames;
      }
      // Drops the decoded frames in one move per read, keeping the incomplete tail: with 130 bytes
      // held and 120 decoded, 10 remain.
      in.erase(0, at);
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["values_per_s"] = static_cast<double>(frames) / seconds;
  ::close(pair[0]);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
}
BENCHMARK(BM_RawSocketSameFrames)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace
