// What a user waits for when a long price history arrives: rows / 200 pages fetched from a
// loopback server and read into the seven columns, with the peak memory the download added
// (resident set, from the kernel's high-water mark). Beside it, the row reader alone on the same
// replies, and the plain approach: the replies split into lines and values and converted with
// strtod, nothing else.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_yahoo.h"
#include "history_service.h"
#include "peak_memory.h"
#include "platform/automation/variant.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/dates.h"

namespace {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

std::string Target(double start, double end) {
  auto part = [](const char* a, const char* b, const char* c, double date) {
    return std::string(a) + std::to_string(rt::Month(date) - 1) + b + std::to_string(rt::Day(date)) + c +
           std::to_string(rt::Year(date));
  };
  return "/table.csv?&s=DIA" + part("&a=", "&b=", "&c=", start) + part("&d=", "&e=", "&f=", end) +
         "&g=d&ignore=.csv";
}

// A server with `rows` daily rows in pages of 200, newest first; the replies in order.
struct History {
  FixtureServer server;
  std::vector<std::string> replies;
  double start = 0, end = 0;
  explicit History(int rows) {
    end = rt::DateSerial(2008, 3, 14);
    start = end - rows - 10;
    double page_end = end;
    for (int done = 0; done < rows;) {
      std::string body = "Date,Open,High,Low,Close,Volume,Adj Close\n";
      const int n = rows - done < 200 ? rows - done : 200;
      for (int i = 0; i < n; ++i) {
        const rt::DateParts d = rt::SplitDate(page_end - i);
        char line[96];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%d,%.2f\n", d.year, d.month,
                      d.day, 20.0 + i % 7, 22.0 + i % 5, 19.0 + i % 3, 21.0 + i % 11, 1000 + i,
                      10.5 + i % 13);
        body += line;
      }
      body += "<!-- hist7.example.test uncompressed -->\n";
      FixtureReply reply;
      reply.body = body;
      server.Serve(Target(start, page_end), reply);
      replies.push_back(body);
      done += n;
      page_end -= n;
    }
  }
};

void BM_YahooHistoryDownload(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  History history(rows);
  cvdl::SetHost(cvdl::SourceHost::YahooHistory, history.server.HostWithPort());
  // The source keeps its settings in the library's settings file: one of its own here.
  cvdl::Settings()->FileName(
      (std::filesystem::temp_directory_path() / "cvdl-yahoo-bench.Settings.xml").string());
  cvdl::Settings()->LoadFile();
  auto source = pa::MakeRef<cvdl::CDataSourceYahooHitorical>();
  source->SelectYahooInternalServer();
  PeakMemory peak;
  for (auto _ : state) {
    const pa::Ref<cvdl::CSession> session = source->CreateSession();
    session->Parameters()->Item(pa::Variant("TICKER"))->Value(pa::Variant("DIA"));
    session->Parameters()->Item(pa::Variant("STARTDATE"))->Value(pa::Variant::Date(history.start));
    session->Parameters()->Item(pa::Variant("ENDDATE"))->Value(pa::Variant::Date(history.end));
    session->Start();
    benchmark::DoNotOptimize(session->Data().get());
  }
  state.counters["peak_MB"] = peak.AddedMb();
  state.counters["pages"] = static_cast<double>(history.replies.size());
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_YahooHistoryDownload)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The source's row reader on the same replies: lines, header names, dates and values.
void BM_YahooRowReader(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  History history(rows);
  for (auto _ : state) {
    std::size_t read = 0;
    for (const std::string& reply : history.replies) {
      std::vector<std::string_view> lines = cvdl::yahoo::ReplyLines(reply);
      if (!lines.empty() && lines.back().rfind("<!", 0) == 0) lines.pop_back();
      read += cvdl::yahoo::ReadPricePage(lines, ".").Rows.size();
    }
    if (read != static_cast<std::size_t>(rows)) state.SkipWithError("rows were left out");
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_YahooRowReader)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PlainSplitOfTheSameText(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  History history(rows);
  PeakMemory peak;
  for (auto _ : state) {
    std::vector<std::vector<double>> table;
    for (const std::string& reply : history.replies) {
      std::size_t from = reply.find('\n') + 1;
      while (from < reply.size()) {
        const std::size_t to = reply.find('\n', from);
        const std::string line = reply.substr(from, to - from);
        from = to + 1;
        if (line.rfind("<!", 0) == 0) continue;
        std::vector<double>& row = table.emplace_back();
        std::size_t a = line.find(',') + 1;
        while (a > 0 && a <= line.size()) {
          row.push_back(std::strtod(line.c_str() + a, nullptr));
          a = line.find(',', a) + 1;
        }
      }
    }
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["peak_MB"] = peak.AddedMb();
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PlainSplitOfTheSameText)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
