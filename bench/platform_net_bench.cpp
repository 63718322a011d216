// Throughput of the HTTP layer on large replies from the loopback fixture server, read in the
// client's 4096-byte chunks (what a user waits for on a long price history).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/net/http.h"
#include "platform/net/testing/fixture_server.h"

namespace {

using platform::net::HttpSession;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

void BM_HttpBody(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  FixtureServer server;
  FixtureReply reply;
  reply.body.assign(size, 'q');
  server.Serve("/body", reply);
  HttpSession session("bench");
  for (auto _ : state) {
    auto connection = session.Connect(server.HostWithPort(), 0, "", "");
    auto request = connection->OpenRequest("GET", "/body", "HTTP/1.0", "", true);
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_HttpBody)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
