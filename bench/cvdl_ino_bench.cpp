// Parse time of the INO sources' pages: a page of about 1 MB against the same page with half
// its rows. The readers search the page front to back, so the full page should take about
// twice the half page (well within 2.5 times); a reader that rescans the page per row or per
// link would take about four times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/sources_ino.h"
#include "platform/automation/object.h"
#include "platform/system/paths.h"

namespace {

using platform::automation::MakeRef;

std::string Filler(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "<TABLE><TR><TD>filler</TD></TR></TABLE>\n";
  return text;
}

// A link to a contract page, as the quote tables carry them.
std::string Link(int row, int n, const std::string& text) {
  return "<A HREF=\"/chart/?s=NYMEX_CL" + std::to_string(row) + "_" + std::to_string(n) + "\">" + text +
         "</A>";
}

// A chain of `rows` rows of 12 cells, each symbol cell holding `links` links.
std::string OptionsPage(int rows, int links) {
  std::string page = "<HTML><BODY>Last Update: 12/15/2006 14:30<BR>\n" + Filler(31);
  for (const char* label : {"High", "Low", "Change", "Open Int.", "Last", "Volume"})
    page += std::string("<TABLE><TR><TD>") + label + "</TD><TD>1.5</TD></TR></TABLE>\n";
  page += "<TABLE>\r\n<TR><TD>Options</TD></TR>\r\n<TR>";
  for (const char* label :
       {"Last", "Change", "Symbol", "Vol", "OpenInt", "OpenInt", "Vol", "Change", "Symbol", "Last"})
    page += std::string("<TD CLASS=\"optioncell\" ALIGN=CENTER>") + label + "</TD>";
  page += "</TR>\r\n";
  for (int r = 0; r < rows; ++r) {
    std::string symbol;
    for (int n = 0; n < links; ++n) symbol += Link(r, n, n == 0 ? "CLZ6C" + std::to_string(r) : "");
    page += "<TR BGCOLOR=\"#F0F0F0\" CLASS=\"optiontrow\">";
    const std::string cells[] = {
        "Dec 06", std::to_string(50 + r), "1.25", "+0.10", symbol, "12", "100", "200", "13", "-0.05", symbol,
        "0.20"};
    for (const std::string& cell : cells) page += "<TD ALIGN=RIGHT CLASS=\"optioncell\">" + cell + "</TD>";
    page += "</TR>\r\n";
  }
  return page + "</TABLE></BODY></HTML>";
}

// A table of `rows` quote rows of nine cells after `fillers` tables, each market cell holding
// `links` links.
std::string QuotePage(int fillers, int rows, int links) {
  std::string page = "<HTML><BODY>\n" + Filler(fillers) + "<TABLE>\n";
  page +=
      "<TR><TD>Market</TD><TD>Contract</TD><TD>Open</TD><TD>High</TD><TD>Low</TD><TD>Last</TD>"
      "<TD>Change</TD><TD>Pct</TD><TD>Time</TD></TR>\n";
  for (int r = 0; r < rows; ++r) {
    std::string market;
    for (int n = 0; n < links; ++n) market += Link(r, n, n == 0 ? "Crude " + std::to_string(r) : "");
    page += "<TR><TD>" + market +
            "</TD><TD>Dec 06</TD><TD>&nbsp;1.25</TD><TD>62.10</TD><TD>60.90</TD><TD>61.05</TD>"
            "<TD><FONT COLOR=\"#339933\">+0.52</FONT></TD><TD>-0.45%</TD><TD>14:30</TD></TR>\n";
  }
  return page + "</TABLE></BODY></HTML>";
}

// The sources keep their settings in the library's settings file: one in the data folder.
void LoadSettings() {
  static const bool loaded = [] {
    cvdl::Settings()->FileName(platform::system::DataFolder() + "/cvdl_ino_bench.Settings.xml");
    cvdl::Settings()->LoadFile();
    return true;
  }();
  (void)loaded;
}

template <class Parse>
void Run(benchmark::State& state, const std::string& page, Parse parse) {
  for (auto _ : state) {
    const auto data = parse(page);
    if (!data || data->Values()->Count() == 0) {
      state.SkipWithError("nothing read");
      break;
    }
    benchmark::DoNotOptimize(data.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.counters["page_kB"] = static_cast<double>(page.size()) / 1024.0;
}

// Arguments: rows (the full page, then the half).
void BM_InoOptionsPage(benchmark::State& state) {
  LoadSettings();
  auto source = MakeRef<cvdl::CDataSourceINOOptions>();
  Run(state, OptionsPage(static_cast<int>(state.range(0)), 1),
      [&](const std::string& page) { return source->ParsePage(page, "NYMEX", "CL"); });
}
BENCHMARK(BM_InoOptionsPage)->Arg(2000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_InoFuturesListPage(benchmark::State& state) {
  LoadSettings();
  auto source = MakeRef<cvdl::CDataSourceINOFuturesList>();
  Run(state, QuotePage(28, static_cast<int>(state.range(0)), 40),
      [&](const std::string& page) { return source->ParsePage(page); });
}
BENCHMARK(BM_InoFuturesListPage)->Arg(500)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_InoExchangesPage(benchmark::State& state) {
  LoadSettings();
  auto source = MakeRef<cvdl::CDataSourceINOExchanges>();
  Run(state, QuotePage(28, static_cast<int>(state.range(0)), 18),
      [&](const std::string& page) { return source->ParsePage(page, "GRAINS"); });
}
BENCHMARK(BM_InoExchangesPage)->Arg(1000)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
