// The dividend update of a portfolio of 200, 800 and 1,600 share positions of distinct symbols,
// each paid two dividends since its due date, from YAHOODIVIDENDS on a loopback server: the
// dialog answered, one session a position, each dividend booked as a journal row, the due dates
// moved to today and the cash booked. Beside it the bare downloads of the same replies: a session
// of the same source for each symbol, started and read, nothing written. The update should cost
// at most 1.5 times the downloads at every size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "hdvo_bench_support.h"
#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/dates.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using hdvo_bench::Symbol;
using pa::Variant;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

// The service's address of a symbol's dividends from `start` to `end`.
std::string Resource(const std::string& symbol, double start, double end) {
  auto part = [](const char* a, const char* b, const char* c, double date) {
    return std::string(a) + std::to_string(pr::Month(date) - 1) + b + std::to_string(pr::Day(date)) + c +
           std::to_string(pr::Year(date));
  };
  return "/table.csv?&s=" + symbol + part("&a=", "&b=", "&c=", start) + part("&d=", "&e=", "&f=", end) +
         "&g=v&ignore=.csv";
}

// A day as the service writes it.
std::string Iso(double day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", pr::Year(day), pr::Month(day), pr::Day(day));
  return text;
}

struct Dividends {
  const double today = pr::Today();
  const double due = today - 300;
  hdvo_bench::HoldivoHost host{"hdvo-dividends-bench"};
  pa::Ref<hdvo::CPortfolio>& pf = host.pf;
  FixtureServer server;
  pa::Ref<ph::Workbook> book;
  int positions = 0;

  explicit Dividends(int positions_) : positions(positions_) {
    std::filesystem::create_directories(ps::DriveRoot('C'));
    ps::RegisterServer(marketbook::BuiltServer("CVDL33"));
    ps::HKEY key = 0;
    ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key);
    ps::RegWriteString(key, "YahooHistoryHost", server.HostWithPort(), ps::REG_SZ);
    ps::RegCloseKey(key);
    // The probe of the server choice, then two dividends of each symbol.
    FixtureReply probe;
    probe.content_type = "text/csv";
    probe.body = "Date,Open,High,Low,Close,Volume,Adj Close\n" + Iso(today - 1) + ",1,2,3,4,5,6\n";
    server.Serve("/table.csv", probe);
    for (int i = 0; i < positions; ++i) {
      FixtureReply reply;
      reply.content_type = "text/csv";
      reply.body = "Date,Dividends\n" + Iso(today - 100) + ",0." + std::to_string(10 + i % 50) + "\n" +
                   Iso(today - 200) + ",0." + std::to_string(10 + i % 40) + "\n";
      server.Serve(Resource(Symbol(i), due, today), reply);
    }
  }
  ~Dividends() {
    if (book) book->Close(Variant(false));
  }
  // A new workbook whose portfolio holds a group row, then a symbol row and a tranche row due
  // for dividends for each position.
  void NewBook() {
    if (book) book->Close(Variant(false));
    book = host.app->Workbooks()->Add();
    pf->FirstPortfolio(pf->GetProperty(book->Name(), "kolPortfolio"));
    pf->CreatePortfolio(*book, "P1", "10", "100000", "$", "$", "$", "1", "1");
    ph::Worksheet& ws = *book->FindSheet("P1");
    hdvo_bench::InsertSharePositions(ws, positions, pf->TWP("J2"), "YAHOO", due - 30, due);
    ws.Activate();
  }
  std::int32_t Booked() {
    ph::Worksheet& journal = *book->FindSheet("P1_Transactions");
    std::int32_t n = 0;
    while (!journal.Cells(3 + n, 1)->Value2().IsEmpty()) ++n;
    return n;
  }
};

void BM_DividendUpdate(benchmark::State& state) {
  Dividends d(static_cast<int>(state.range(0)));
  pu::ScriptedDriver script;
  pu::ScopedModalDriver use_script(script);
  for (auto _ : state) {
    state.PauseTiming();
    d.NewBook();
    script.Choose("cmbDivedend", "YAHOODIVIDENDS").Press("cmdOK").Answer(pu::vbOK);
    state.ResumeTiming();
    d.pf->UpdateAllDividends();
  }
  if (d.Booked() != 2 * d.positions) state.SkipWithError(("booked " + std::to_string(d.Booked())).c_str());
  state.counters["per_position"] =
      benchmark::Counter(static_cast<double>(d.positions),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareDividendDownloads(benchmark::State& state) {
  Dividends d(static_cast<int>(state.range(0)));
  pa::Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
  const Variant source =
      pa::CallByName(*pa::CallByName(*manager, "DataSources", pa::MemberKind::PropertyGet).AsObject(), "Item",
                     pa::MemberKind::Method, Variant("YAHOODIVIDENDS"));
  for (auto _ : state)
    for (int i = 0; i < d.positions; ++i) {
      const Variant session = pa::CallByName(*source.AsObject(), "CreateSession", pa::MemberKind::Method);
      pa::Object& s = *session.AsObject();
      const Variant parameters = pa::CallByName(s, "Parameters", pa::MemberKind::PropertyGet);
      const std::pair<const char*, Variant> values[] = {{"TICKER", Variant(Symbol(i))},
                                                        {"STARTDATE", Variant::Date(d.due)},
                                                        {"ENDDATE", Variant::Date(d.today)}};
      for (const auto& [name, value] : values) {
        const Variant p =
            pa::CallByName(*parameters.AsObject(), "Item", pa::MemberKind::Method, Variant(name));
        pa::CallByName(*p.AsObject(), "Value", pa::MemberKind::PropertyLet, value);
      }
      pa::CallByName(s, "Start", pa::MemberKind::Method);
      benchmark::DoNotOptimize(pa::CallByName(s, "Data", pa::MemberKind::PropertyGet));
    }
  state.counters["per_position"] =
      benchmark::Counter(static_cast<double>(d.positions),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_DividendUpdate)->Arg(200)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDividendDownloads)->Arg(200)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);
