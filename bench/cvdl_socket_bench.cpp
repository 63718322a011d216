// Throughput of the socket downloader on large bodies from the loopback fixture server: what a
// user waits for when a source fetches a big page over a raw connection.
#include <benchmark/benchmark.h>

#include <string>

#include "cvdl/socket_downloader.h"
#include "platform/net/testing/fixture_server.h"

namespace {

void BM_SocketDownload(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  platform::net::testing::FixtureServer server;
  platform::net::testing::FixtureReply reply;
  reply.body.assign(size, 'x');
  server.Serve("/body", reply);
  const std::string url = "http://" + server.HostWithPort() + "/body";
  cvdl::CHTTPDownloader downloader;
  for (auto _ : state) {
    const std::string body = downloader.DownloadURL(url);
    if (body.size() != size) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SocketDownload)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
