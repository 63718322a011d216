// What a user waits for in a price update: a portfolio of `positions` share positions of
// distinct symbols, each quoted by YAHOOREALTIME from a loopback server, updated by
// UpdateAllPortfolio (one session a symbol, the price and note written, the totals rewritten,
// the columns fitted). Beside it the bare downloads: a session of the same source for each
// symbol, started and read, nothing written. Both should grow linearly in positions.
// Then the option pass: `contracts` call positions on one underlying priced from an INO chain of
// `rows` rows, beside the bare download of that chain; linear in contracts plus rows.
#include <benchmark/benchmark.h>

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
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
using hdvo_bench::Symbol;
using pa::Variant;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

// Fixture of the share runs and base of Chain. The constructor points the quote host at its own
// server, stores one canned reply per symbol and lays the positions that ask for those symbols, so
// none of this setup falls inside a timed loop.
struct Update {
  hdvo_bench::HoldivoHost host{"hdvo-update-bench"};
  // A reference into host, which must therefore stay declared above it: members are initialised in
  // declaration order.
  pa::Ref<hdvo::CPortfolio>& pf = host.pf;
  FixtureServer server;
  pa::Ref<ph::Workbook> book;

  explicit Update(int positions) {
    std::filesystem::create_directories(ps::DriveRoot('C'));
    ps::RegisterServer(marketbook::BuiltServer("CVDL33"));
    ps::HKEY key = 0;
    ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key);
    // Sends the quote requests to the loopback server. The value holds this server's port, so it
    // has to be written again for each new fixture.
    ps::RegWriteString(key, "YahooQuoteHost", server.HostWithPort(), ps::REG_SZ);
    ps::RegCloseKey(key);
    for (int i = 0; i < positions; ++i) {
      FixtureReply reply;
      reply.content_type = "text/csv";
      // The second field is the price, 20 + i % 50 with .25 appended: symbol 0 gets 20.25, symbol
      // 49 gets 69.25 and symbol 50 starts again at 20.25. The check in BM_UpdateAllPortfolio
      // relies on the value for symbol 0.
      reply.body =
          "\"" + Symbol(i) + "\"," + std::to_string(20 + i % 50) +
          ".25,\"3/14/2008\",\"4:01pm\",+0.57,\"+0.59%\",97.25,97.25,97.25,4123456,97.25,97.25,17.5,"
          "130.00,\"98.55 - 121.46\",\"158.2B\",\"114.50 - 116.00\",6.60,97.25,\"NAME\",\"NYSE\"\r\n";
      // One address per symbol, so no two positions can share a reply.
      server.Serve("/d/quotes.csv?f=sl1d1t1c1p2ohgvb3b2rt8wj1mepnx&e=.csv&s=" + Symbol(i), reply);
    }
    book = host.app->Workbooks()->Add();
    // Must precede the insertion below, which dereferences the sheet P1 without testing that it
    // was found.
    pf->CreatePortfolio(*book, "P1", "10", "100000", "$", "$", "$", "1", "1");
    hdvo_bench::InsertSharePositions(*book->FindSheet("P1"), positions, pf->TWP("J2"), "YAHOOREALTIME",
                                     39000);
  }
};

// All iterations update the same book, so from the second one on the sheet already holds the
// prices of the run before.
void BM_UpdateAllPortfolio(benchmark::State& state) {
  const int positions = static_cast<int>(state.range(0));
  Update update(positions);
  for (auto _ : state) update.pf->UpdateAllPortfolio();
  // Read once after the loop, outside the timing. Position 0 is quoted at 20.25, so any other text
  // in L7 means that the update did not write its price, and the run is reported as an error
  // instead of as a fast time.
  const std::string price = pa::CStr(update.book->FindSheet("P1")->Range(Variant("L7"))->Value2());
  if (price != "20.25") state.SkipWithError(("no price written: " + price).c_str());
  // The invariant rate multiplies positions by the iterations and divides by the time; the
  // inversion turns that into seconds per position. With 50 positions and 100 ms an iteration it
  // shows 2 ms. Linear growth keeps it level across the arguments.
  state.counters["per_position"] =
      benchmark::Counter(static_cast<double>(positions),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Builds the same fixture as the full update for its server and registry values, but leaves the
// workbook alone in the loop, so the difference between the two times is the add-in's own work.
void BM_BareDownloads(benchmark::State& state) {
  const int positions = static_cast<int>(state.range(0));
  Update update(positions);
  pa::Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
  // Looked up once before the loop, so that only the sessions are timed.
  const Variant source =
      pa::CallByName(*pa::CallByName(*manager, "DataSources", pa::MemberKind::PropertyGet).AsObject(), "Item",
                     pa::MemberKind::Method, Variant("YAHOOREALTIME"));
  for (auto _ : state)
    for (int i = 0; i < positions; ++i) {
      // A new session for each symbol, as in the update. The Variant has to outlive the reference
      // s taken from it.
      const Variant session = pa::CallByName(*source.AsObject(), "CreateSession", pa::MemberKind::Method);
      pa::Object& s = *session.AsObject();
      const Variant parameters = pa::CallByName(s, "Parameters", pa::MemberKind::PropertyGet);
      const Variant ticker =
          pa::CallByName(*parameters.AsObject(), "Item", pa::MemberKind::Method, Variant("TICKER"));
      // The ticker must be set before Start, and Symbol(i) must match the addresses the fixture
      // serves.
      pa::CallByName(*ticker.AsObject(), "Value", pa::MemberKind::PropertyLet, Variant(Symbol(i)));
      pa::CallByName(s, "Start", pa::MemberKind::Method);
      benchmark::DoNotOptimize(pa::CallByName(s, "Data", pa::MemberKind::PropertyGet));
    }
  state.counters["per_position"] =
      benchmark::Counter(static_cast<double>(positions),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An INO options page of `rows` chain rows: the 37 tables before the chain, then its header and
// rows whose call symbols are C0, C1, ...
std::string ChainPage(int rows) {
  std::string page = "<HTML><BODY>\n";
  // These 31 fillers and the six labelled tables below make up the 37, which puts the chain in
  // table 38.
  for (int i = 1; i <= 31; ++i) page += "<TABLE><TR><TD>filler " + std::to_string(i) + "</TD></TR></TABLE>\n";
  for (const char* label : {"High", "Low", "Change", "Open Int.", "Last", "Volume"})
    page += std::string("<TABLE><TR><TD>") + label + "</TD><TD>1.00</TD></TR></TABLE>\n";
  page +=
      "<TABLE><TR><TD COLSPAN=12>Options</TD></TR>\n<TR><TD>Last</TD><TD>Change</TD><TD>Symbol</TD>"
      "<TD>Vol</TD><TD>OpenInt</TD><TD>OpenInt</TD><TD>Vol</TD><TD>Change</TD><TD>Symbol</TD><TD>Last</TD></"
      "TR>\n";
  // Each row has two cells, "Jan 07" and a number from 50 to 89, ahead of the ten that the header
  // labels. The call's Last is therefore the third cell, 1 + r % 9 with .25 appended: C0 has 1.25,
  // C8 has 9.25 and C9 has 1.25 again.
  for (int r = 0; r < rows; ++r)
    page += "<TR><TD>Jan 07</TD><TD>" + std::to_string(50 + r % 40) + ".00</TD><TD>" +
            std::to_string(1 + r % 9) + ".25</TD><TD>+0.10</TD><TD>C" + std::to_string(r) +
            "</TD><TD>12</TD><TD>100</TD><TD>200</TD><TD>13</TD>"
            "<TD>-0.05</TD><TD>P" +
            std::to_string(r) + "</TD><TD>0.20</TD></TR>\n";
  return page + "</TABLE></BODY></HTML>\n";
}

// Adds the option chain to a fixture without share positions, so that an update has only the
// contracts to price. The base must be complete first, because its server, book and pf are used
// here.
struct Chain : Update {
  Chain(int contracts, int rows) : Update(0) {
    ps::HKEY key = 0;
    ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key);
    ps::RegWriteString(key, "InoQuoteHost", server.HostWithPort(), ps::REG_SZ);
    ps::RegCloseKey(key);
    FixtureReply reply;
    reply.content_type = "text/html";
    reply.body = ChainPage(rows);
    // The address joins the exchange and the underlying. The positions below name them as NYMEX in
    // column 17 and CL in column 7, and BM_BareChainDownload passes the same two as parameters.
    server.Serve("/options/?s=NYMEX_CL", reply);
    const std::string calls = pf->TWP("J3");
    // The contracts spread over the chain, so that each search reaches far into it.
    hdvo_bench::InsertPositions(
        *book->FindSheet("P1"), "Oil", contracts, [&](pa::SafeArray& block, int r, int i, int k) {
          block.At(r, 2) = Variant("C" + std::to_string(static_cast<long long>(i) * rows / contracts));
          // Multiplying before dividing keeps the spread even when rows is no multiple of
          // contracts: 200 contracts over 2,500 rows give C0, C12, C25 and so on up to C2487. The
          // symbols stay distinct as long as contracts does not exceed rows.
          block.At(r, 3) = k == 0 ? Variant(1.0) : Variant::Date(39000);
          block.At(r, 6) = Variant(calls);
          // The first row of a position (k == 0) carries the underlying here and 1.0 in column 3;
          // its other rows carry a number here and a date there.
          block.At(r, 7) = k == 0 ? Variant("CL") : Variant(60.0);
          block.At(r, 8) = Variant(1.0);
          block.At(r, 9) = Variant(2.0);
          block.At(r, 17) = Variant("INOOPTIONS(NYMEX)");
        });
  }
};

void BM_OptionChainUpdate(benchmark::State& state) {
  const int contracts = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  Chain chain(contracts, rows);
  for (auto _ : state) chain.pf->UpdateAllPortfolio();
  // The first contract is C0, whose Last in ChainPage is 1.25.
  const std::string price = pa::CStr(chain.book->FindSheet("P1")->Range(Variant("L8"))->Value2());
  if (price != "1.25") state.SkipWithError(("no price written: " + price).c_str());
}

void BM_BareChainDownload(benchmark::State& state) {
  // The rows are the second argument, as in BM_OptionChainUpdate; the first is not read here and
  // is registered as 0.
  const int rows = static_cast<int>(state.range(1));
  Chain chain(0, rows);
  pa::Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
  const Variant source =
      pa::CallByName(*pa::CallByName(*manager, "DataSources", pa::MemberKind::PropertyGet).AsObject(), "Item",
                     pa::MemberKind::Method, Variant("INOOPTIONS"));
  for (auto _ : state) {
    // One session fetches the whole chain, so an iteration makes a single download however many
    // rows the page has.
    const Variant session = pa::CallByName(*source.AsObject(), "CreateSession", pa::MemberKind::Method);
    pa::Object& s = *session.AsObject();
    const Variant parameters = pa::CallByName(s, "Parameters", pa::MemberKind::PropertyGet);
    for (const char* name : {"TICKER", "EXCHANGE"}) {
      const Variant p = pa::CallByName(*parameters.AsObject(), "Item", pa::MemberKind::Method, Variant(name));
      pa::CallByName(*p.AsObject(), "Value", pa::MemberKind::PropertyLet,
                     Variant(name[0] == 'T' ? "CL" : "NYMEX"));
    }
    pa::CallByName(s, "Start", pa::MemberKind::Method);
    benchmark::DoNotOptimize(pa::CallByName(s, "Data", pa::MemberKind::PropertyGet));
  }
}

}  // namespace

// Each size doubles the one before, so linear growth shows as a doubling of the time.
BENCHMARK(BM_UpdateAllPortfolio)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDownloads)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
// The first step doubles only the contracts and the second only the rows. A cost of contracts
// times rows would double at both steps; one linear in their sum would not.
BENCHMARK(BM_OptionChainUpdate)
    ->Args({100, 2500})
    ->Args({200, 2500})
    ->Args({200, 5000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareChainDownload)->Args({0, 2500})->Args({0, 5000})->Unit(benchmark::kMillisecond);
