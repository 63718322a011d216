// Parse time of the Yahoo quote sources' replies beside a plain scan of the same text (one
// search without regard to case, for a word the text does not hold): a snapshot page of about
// 300 kB and an option chain of twelve monthly pages of 300 rows each. The readers search
// front to back, so they should stay within a small multiple of the plain scan whatever the
// size; a reader that rescans the page per row would fall far behind it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../download/sources/yahoo/quote_text.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/sources_yahoo.h"
#include "platform/automation/object.h"
#include "platform/system/paths.h"

namespace {

using platform::automation::MakeRef;

// Runs its body once per process, on the first call, and names a file of this benchmark's own, so
// the settings are not mixed with those of other programs that use the data folder.
void LoadSettings() {
  static const bool loaded = [] {
    cvdl::Settings()->FileName(platform::system::DataFolder() + "/cvdl_yahoo_quotes_bench.Settings.xml");
    cvdl::Settings()->LoadFile();
    return true;
  }();
  (void)loaded;
}

// A quote page of `kb` kilobytes: page furniture around a summary table of 40 rows.
std::string SnapshotPage(std::size_t kb) {
  std::string table = "<table id=\"table1\">";
  for (int r = 0; r < 40; ++r)
    table += "<tr><th scope=\"row\" width=\"48%\">Label " + std::to_string(r) +
             ":</th><td class=\"yfnc_tabledata1\"><span><b>1,234." + std::to_string(r) +
             "</b></span></td></tr>\n";
  // The direction stands only in the image's alt text; the figure itself has no sign, so a reader
  // has to take the fall from "Down".
  table += "<tr><th>Change:</th><td><img src=\"d.gif\" alt=\"Down\"> <b>0.52 (1.23%)</b></td></tr></table>\n";
  std::string page = "<html><head><title>Summary</title></head><body>\n";
  // Fills the first half of the page, so the price and the table lie near its middle: at 300 kB
  // they start just after byte 153,600. The size is tested before each append, so the text can run
  // over by part of one line.
  while (page.size() < kb * 1024 / 2)
    page += "<div class=\"nav\"><a href=\"/q?s=IBM\">Quotes</a> <span>News</span></div>\n";
  page += "<span class=\"time_rtq_ticker\"><span>115.50</span></span>" + table;
  while (page.size() < kb * 1024)
    page += "<div class=\"ad\"><script>var x = 1;</script><p>Markets</p></div>\n";
  return page + "</body></html>";
}

// One month of `rows` option rows; the first page lists twelve months.
std::string OptionPage(int month, int rows) {
  // The first month is bold and has no link, and the loop adds links for months 1 to 11, which
  // makes twelve. The same strip stands on every page, whichever month it is for.
  std::string page = "<html><body>\n<p>View By Expiration: <b>M0</b>";
  // The ampersand is escaped here as it would be in HTML, but OptionChain keys its pages with a
  // plain one. A link has to be decoded before it is looked up, or no page is found for it.
  for (int m = 1; m < 12; ++m)
    page += " | <a href=\"/q/os?s=IBM&amp;m=2008-" + std::to_string(m) + "\">M" + std::to_string(m) + "</a>";
  page += "</p>\n<table><tr><td><b>Options Expiring Friday, Month " + std::to_string(month) +
          "</b></td></tr></table>\n";
  // Ten small tables come before the one with the quotes, so a reader has to pass over them to
  // reach the rows.
  for (int t = 0; t < 10; ++t) page += "<table><tr><td>filler</td></tr></table>\n";
  page += "<table><tr><td colspan=\"15\">Calls / Puts</td></tr><tr><th>Symbol</th><th>Last</th></tr>\n";
  for (int r = 0; r < rows; ++r) {
    // Strikes go up by one per row, from 50.00 to 349.00 for 300 rows, so each symbol is found
    // once as a call and once as a put on a page.
    const std::string strike = std::to_string(50 + r) + ".00";
    page += "<tr>";
    // Fifteen cells, as the heading's colspan says: seven for the call, the strike in the eighth,
    // then seven for the put. They mix the forms a reader must cope with: links, bold text,
    // thousands commas, "N/A", and a change whose direction is only in an image's alt text.
    const std::string cells[] = {"<a href=\"/q?s=IBM" + strike + "C\">IBM" + strike + "C</a>",
                                 "<b>12.50</b>",
                                 "<img src=\"d.gif\" alt=\"Down\"><span>0.25</span>",
                                 "12.40",
                                 "12.60",
                                 "1,234",
                                 "500",
                                 "<a href=\"/q/op?s=IBM&k=" + strike + "\"><b>" + strike + "</b></a>",
                                 "<a href=\"/q?s=IBM" + strike + "P\">IBM" + strike + "P</a>",
                                 "0.75",
                                 "0.05",
                                 "N/A",
                                 "0.80",
                                 "1,200",
                                 "N/A"};
    for (const std::string& cell : cells)
      page += "<td class=\"yfnc_tabledata1\" align=\"right\">" + cell + "</td>";
    page += "</tr>\n";
  }
  return page + "</table>\n</body></html>";
}

// The first page is kept apart because it is handed to the parser directly; the other eleven are
// keyed by the resource they are asked for under. The byte count covers all twelve and is the base
// for the throughput of both chain benchmarks.
struct Chain {
  std::string first;
  std::map<std::string, std::string> pages;
  std::size_t bytes = 0;
};

Chain OptionChain(int rows) {
  Chain chain;
  chain.first = OptionPage(0, rows);
  chain.bytes = chain.first.size();
  for (int m = 1; m < 12; ++m) {
    // Adds an empty entry and fills it through the reference, so the page is stored without a
    // second lookup.
    std::string& page = chain.pages["/q/os?s=IBM&m=2008-" + std::to_string(m)];
    page = OptionPage(m, rows);
    chain.bytes += page.size();
  }
  return chain;
}

void BM_YahooSnapshotPage(benchmark::State& state) {
  LoadSettings();
  const std::string page = SnapshotPage(300);
  auto source = MakeRef<cvdl::CDataSourceYahooSnapShot>();
  // The page and the source are made once, outside the loop, so a pass costs one parse and the
  // release of its result.
  for (auto _ : state) benchmark::DoNotOptimize(source->ParsePage(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_YahooSnapshotPage)->Unit(benchmark::kMicrosecond);

void BM_PlainScanSnapshotPage(benchmark::State& state) {
  const std::string page = SnapshotPage(300);
  for (auto _ : state) benchmark::DoNotOptimize(cvdl::yahoo::FindNoCase(page, "no such words here"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PlainScanSnapshotPage)->Unit(benchmark::kMicrosecond);

void BM_YahooOptionChain(benchmark::State& state) {
  LoadSettings();
  const Chain chain = OptionChain(static_cast<int>(state.range(0)));
  auto source = MakeRef<cvdl::CDataSourceYahooOptions>();
  for (auto _ : state) {
    // Stands in for the download: it returns the page from memory, so no network time is measured,
    // though the copy of each page is. A resource that is not in the map gives an empty string.
    benchmark::DoNotOptimize(source->ParseChain(chain.first, "IBM", [&](const std::string& resource) {
      const auto it = chain.pages.find(resource);
      return it == chain.pages.end() ? std::string() : it->second;
    }));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain.bytes));
  state.counters["chain_kB"] = static_cast<double>(chain.bytes) / 1024.0;
}
// The second run has half the rows, so a time that grows with the size alone should be about half
// the first.
BENCHMARK(BM_YahooOptionChain)->Arg(300)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_PlainScanOptionChain(benchmark::State& state) {
  const Chain chain = OptionChain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(cvdl::yahoo::FindNoCase(chain.first, "no such words here"));
    // Together with the first page this covers the same twelve texts that BM_YahooOptionChain
    // reads, so dividing by the chain's bytes gives comparable rates.
    for (const auto& [resource, page] : chain.pages)
      benchmark::DoNotOptimize(cvdl::yahoo::FindNoCase(page, "no such words here"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain.bytes));
}
BENCHMARK(BM_PlainScanOptionChain)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
