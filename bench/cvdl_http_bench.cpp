// Throughput of the download library's HTTP client on large replies from the loopback fixture
// server (a long price history), beside the bare HTTP layer it runs on: the difference is the
// cost of its states, events and the message loop after every 4096-byte read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "cvdl/wininet.h"
#include "platform/net/http.h"
#include "platform/net/testing/fixture_server.h"

namespace {

using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

std::string Body(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('0' + i % 10);
  return body;
}

void BM_WinInetBody(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  FixtureServer server;
  FixtureReply reply;
  reply.body = Body(size);
  server.Serve("/table.csv", reply);
  cvdl::WinInet inet;
  std::int64_t events = 0;
  inet.SetOnProgress([&events](std::int32_t, std::int32_t, float) { ++events; });
  inet.HostName(server.HostWithPort());
  for (auto _ : state) {
    inet.Resource("/table.csv?s=IBM");
    inet.Execute();
    if (!inet.SuccessDone() || inet.Response().size() != size) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(inet.Response().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  state.counters["progress_events"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WinInetBody)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The same transfer over the HTTP layer alone, read in the same chunks.
void BM_HttpLayerBody(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  FixtureServer server;
  FixtureReply reply;
  reply.body = Body(size);
  server.Serve("/table.csv", reply);
  platform::net::HttpSession session;
  for (auto _ : state) {
    auto connection = session.Connect(server.HostWithPort(), 0, "", "");
    auto request = connection->OpenRequest("GET", "/table.csv?s=IBM", "HTTP/1.0", "", true);
    if (!request || !request->Send({}, "")) {
      state.SkipWithError("request failed");
      break;
    }
    std::string body;
    while (request->Read(body) > 0) {
    }
    if (body.size() != size) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_HttpLayerBody)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
