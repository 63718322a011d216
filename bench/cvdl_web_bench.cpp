// What a user waits for once a long reply has arrived: a CBOE quote table, a Google or a Pifin
// price history read into the items a download hands over, at two lengths (the full reply and
// its half: the time should double, not more). Beside each, the plain approach: the same text
// split into lines and fields and converted with strtod, nothing else.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "cvdl/cdata.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/sources_web.h"

namespace {

namespace pa = platform::automation;

// The static is initialised by the first call only, so the file is loaded once per process however
// often the benchmark library calls the functions below.
void LoadSettings() {
  static const bool loaded = [] {
    cvdl::Settings()->FileName(
        (std::filesystem::temp_directory_path() / "cvdl-web-bench.Settings.xml").string());
    cvdl::Settings()->LoadFile();
    return true;
  }();
  (void)loaded;
}

// After three heading lines, each row holds 14 fields, seven for a call and seven for the put
// beside it. Strikes run from 10 to 509 and then start again, while the series number keeps
// counting: row 500 is back at strike 10 but carries A500 and M500.
std::string CboeReply(int lines) {
  std::string out =
      "ABC,60.25,-0.50\r\nJan 18 2008 @ 15:59 ET,Bid,60.20,Ask,60.30,Size,5x10,Vol,123456\r\n"
      "Calls,Last Sale,Net,Bid,Ask,Vol,Open Int,Puts,Last Sale,Net,Bid,Ask,Vol,Open Int\r\n";
  for (int i = 0; i < lines; ++i) {
    char line[200];
    std::snprintf(
        line, sizeof line,
        "08 Jan %d.00 (ABC A%d-E),1.25,0.05,1.20,1.30,100,2000,08 Feb %d.00 (ABC M%d-E),0.95,-0.10,0.90,"
        "1.00,50,1500\r\n",
        10 + i % 500, i, 10 + i % 500, i);
    out += line;
  }
  return out;
}

std::string GoogleReply(int lines) {
  // The byte order mark stands in a literal of its own because a hex escape takes every hex digit
  // that follows: joined to "Date", the last escape would swallow the D.
  std::string out =
      "\xEF\xBB\xBF"
      "Date,Open,High,Low,Close,Volume\n";
  for (int i = 0; i < lines; ++i) {
    char line[120];
    // Days stay within 1 to 28, so they are valid in February too. The month switches every 28
    // rows, starting with Feb, and the year cycles through 00 to 39: row 30 is 3-Jan-30. The dates
    // are therefore not in order, and they repeat after 280 rows.
    std::snprintf(line, sizeof line, "%d-%s-%02d,107.00,109.00,105.50,107.11,%d\n", 1 + i % 28,
                  (i / 28) % 2 ? "Jan" : "Feb", i % 40, 1000 + i);
    out += line;
  }
  return out;
}

std::string PifinReply(int lines) {
  std::string out = "Date\tOpen\tHigh\tLow\tClose\tVolume\tOpenInt\n";
  for (int i = 0; i < lines; ++i) {
    char line[120];
    // A year takes 336 rows, 12 months of 28 days, so the dates rise without repeating: row 30 is
    // 1990-02-03 and row 336 is 1991-01-01.
    std::snprintf(line, sizeof line, "%04d-%02d-%02d\t10.5\t11\t10\t10.75\t%d\t42\n", 1990 + i / 336,
                  1 + (i / 28) % 12, 1 + i % 28, 15000 + i);
    out += line;
  }
  out += "\n";
  return out;
}

// The plain approach: lines at LF, fields at `separator`, every field through strtod.
double PlainSplit(const std::string& text, char separator) {
  double sum = 0;
  std::string field;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    // A last line without a line feed ends at the end of the text.
    if (e == std::string::npos) e = text.size();
    std::size_t f = p;
    // The test includes e so that an empty field at the end of a line still counts: "a," gives "a"
    // and then an empty field, which adds 0.
    while (f <= e) {
      std::size_t g = text.find(separator, f);
      // The search may run past this line and find a separator in a later one; the field is then
      // cut at the line's end.
      if (g == std::string::npos || g > e) g = e;
      field.assign(text, f, g - f);
      // strtod stops at the first character it can't use, so "1990-01-02" adds 1990 and a heading
      // such as "Date" adds 0. The sum gives the caller a result to keep, so the conversions can't
      // be dropped as unused.
      sum += std::strtod(field.c_str(), nullptr);
      f = g + 1;
    }
    p = e + 1;
  }
  return sum;
}

// Builds the reply and the source once, then times ParseReply on the same text, along with the
// release of the data it returns. The settings are loaded before the source is made. Items are the
// rows asked for, without the heading lines.
template <class Source>
void Parse(benchmark::State& state, std::string (*make)(int)) {
  LoadSettings();
  const std::string reply = make(static_cast<int>(state.range(0)));
  auto source = pa::MakeRef<Source>();
  for (auto _ : state) {
    const pa::Ref<cvdl::CData> data = source->ParseReply(reply);
    if (!data) state.SkipWithError("the reply was not read");
    benchmark::DoNotOptimize(data.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

// Takes the same maker and row count as Parse and reports the same two rates, so the paired
// results can be compared directly. The separator must match the one the maker writes: a comma for
// CBOE and Google, a tab for Pifin.
void Plain(benchmark::State& state, std::string (*make)(int), char separator) {
  const std::string reply = make(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(PlainSplit(reply, separator));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

void BM_CboeParse(benchmark::State& state) { Parse<cvdl::CDataSourceCBOE>(state, &CboeReply); }
void BM_CboePlainSplit(benchmark::State& state) { Plain(state, &CboeReply, ','); }
void BM_GoogleParse(benchmark::State& state) { Parse<cvdl::CDataSourceGoogleHitorical>(state, &GoogleReply); }
void BM_GooglePlainSplit(benchmark::State& state) { Plain(state, &GoogleReply, ','); }
void BM_PifinParse(benchmark::State& state) { Parse<cvdl::CDataSourcePifin>(state, &PifinReply); }
void BM_PifinPlainSplit(benchmark::State& state) { Plain(state, &PifinReply, '\t'); }

BENCHMARK(BM_CboeParse)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CboePlainSplit)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoogleParse)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GooglePlainSplit)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PifinParse)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PifinPlainSplit)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
