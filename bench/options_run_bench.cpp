// What a user waits for in an option-chain run: a chain of `n` calls and `n` puts laid onto its
// sheet (the old block cleared, values written, colours, formats, the conditional format, zebra
// rows and the column fit), beside the plain approach, one `Range.Value` write of the same
// (n + 1) x 18 values; the time should grow linearly in n. And a run that waits two seconds on
// a DDE hot link that is never fed, until Cancel: the CPU it takes meanwhile (cpu_percent). And a
// whole run over a project of `n` CBOE underlyings, each on a sheet of its own, served by a
// loopback server, beside the bare downloads of the same replies through the same source's
// sessions: the run should cost a constant multiple of the downloads at every size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "common/late_bound.h"
#include "common/session_calls.h"
#include "marketbook/built_servers.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/windows.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/net/testing/dde_server.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/dates.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
using pa::Variant;

// A running application with the add-in open and an empty option project. `script` stands before
// `use_script`, which is built on it, so the driver in use is taken down before the script it
// refers to.
struct Session {
  std::unique_ptr<BenchHome> home;
  platform::ui::ScriptedDriver script;
  std::unique_ptr<platform::ui::ScopedModalDriver> use_script;
  pa::Ref<ph::Application> app;
  pa::Ref<ph::Workbook> addin;
  pa::Ref<ph::Workbook> book;
  pa::Ref<options::COptions> controller;

  Session() {
    home = std::make_unique<BenchHome>("options-run-bench");
    std::filesystem::create_directories(ps::DriveRoot('C'));
    // Registered before any benchmark creates a `cvdl` object, so `Side`, `Chain` and the source
    // manager are used only while a `Session` exists.
    ps::RegisterServer(marketbook::BuiltServer("CVDL33"));
    use_script = std::make_unique<platform::ui::ScopedModalDriver>(script);
    app = ph::Application::Create();
    const addins::Addin* strikivo = addins::FindAddin("Strikivo.xla");
    addin = addins::OpenAddinFromText(*app, *strikivo,
                                      std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + strikivo->textFile);
    app->SetThisWorkbook(addin);
    // The project is made in this new workbook: the benchmarks look for the settings sheet in
    // `book` after `CreateNewDownloaderProject` returns.
    book = app->Workbooks()->Add();
    controller = pa::MakeRef<options::COptions>();
    controller->ExcelApplication(Variant(app));
    controller->ThisWorkbookApplication(Variant(addin));
    controller->CreateNewDownloaderProject();
  }
  ~Session() {
    // References go from the inside out, controller and workbook before the application quits, and
    // the library's state is reset last. Anything else that points at the controller, such as the
    // progress window's owner, has to be cleared before this runs.
    controller = nullptr;
    book = nullptr;
    app->Quit();
    app = nullptr;
    options::ResetLibraryState();
  }
};

// Builds a 0-based vector by calling `value` with 0 to n - 1. `n` must be at least 1, since 0
// would ask for the bounds 0 to -1.
Variant Column(std::int32_t n, const std::function<Variant(std::int32_t)>& value) {
  auto a = pa::SafeArray::Vector(0, n - 1);
  for (std::int32_t k = 0; k < n; ++k) a.Set(k, value(k));
  return Variant(std::move(a));
}

// One side of a chain as the CBOE source gives it: nine columns of n options.
pa::Ref<pa::Object> Side(std::int32_t n, const char* letter) {
  pa::Ref<pa::Object> fields = pa::CreateObject("cvdl.CDataFields");
  const double expiry = platform::runtime::DateSerial(2008, 2, 15);
  // Wraps one column as a named field and files it in the collection under that same name, which
  // serves as its key. The objects are driven by member name, so a misspelt name shows up only at
  // run time.
  auto add = [&](const char* name, const Variant& data) {
    pa::Ref<pa::Object> field = pa::CreateObject("cvdl.CDataField");
    pa::CallByName(*field, "Name", pa::MemberKind::PropertyLet, Variant(name));
    pa::CallByName(*field, "Data", pa::MemberKind::PropertyLet, data);
    pa::CallByName(*fields, "Add", pa::MemberKind::Method, Variant(field), Variant(name));
  };
  add("TICKER",
      Column(n, [&](std::int32_t k) { return Variant("IBM " + std::string(letter) + std::to_string(k)); }));
  // Six expirations 28 days apart, taken in turn: option 0 expires on 15 February 2008, option 5
  // on 4 July, and option 6 is back in February. Neighbouring options therefore differ in
  // expiration.
  add("EXPIRATION", Column(n, [&](std::int32_t k) { return Variant::Date(expiry + 28 * (k % 6)); }));
  // Strikes rise by 2.5 from 50 and never repeat, so no two options of a side share one.
  add("STRIKE", Column(n, [](std::int32_t k) { return Variant(50.0 + 2.5 * k); }));
  // Values run from -4.25 to 11.75 and are never zero, so both signs appear in every 17 options:
  // option 4 has -0.25 and option 5 has 0.75.
  for (const char* name : {"LAST", "NET", "BID", "ASK"})
    add(name, Column(n, [](std::int32_t k) { return Variant((k % 17) - 4.25); }));
  for (const char* name : {"VOLUME", "OPENINT"})
    add(name, Column(n, [](std::int32_t k) { return Variant(static_cast<double>(k * 10)); }));
  return fields;
}

// Assembles what a finished download would hand over: the quote's two fields and the two sides,
// placed in the `Values` of a data object. It is built outside the timed loop and reused for every
// pass.
pa::Ref<pa::Object> Chain(std::int32_t n) {
  pa::Ref<pa::Object> data = pa::CreateObject("cvdl.CData");
  // A bare reference that keeps nothing alive by itself; `data` is held throughout the function.
  pa::Object& values = common::ObjectIn(common::Get(*data, "Values"));
  pa::Ref<pa::Object> quote = pa::CreateObject("cvdl.CDataFields");
  for (const char* name : {"TICKER", "PRICE"}) {
    pa::Ref<pa::Object> field = pa::CreateObject("cvdl.CDataField");
    pa::CallByName(*field, "Name", pa::MemberKind::PropertyLet, Variant(name));
    // The first letter tells the two fields apart: TICKER gets the text and PRICE the number.
    pa::CallByName(*field, "Data", pa::MemberKind::PropertyLet,
                   Variant(name[0] == 'T' ? Variant("IBM") : Variant(107.11)));
    pa::CallByName(*quote, "Add", pa::MemberKind::Method, Variant(field), Variant(name));
  }
  for (auto [key, fields] :
       {std::pair{"TICKER", quote}, std::pair{"CALLS", Side(n, "C")}, std::pair{"PUTS", Side(n, "P")}}) {
    // The entries are fetched by key, not added, so the data object must already offer TICKER,
    // CALLS and PUTS. Their value is an object, hence `PropertySet` where the plain values above
    // use `PropertyLet`.
    const Variant item = pa::CallByName(values, "Item", pa::MemberKind::Method, Variant(key));
    pa::CallByName(*item.AsObject(), "Value", pa::MemberKind::PropertySet, Variant(fields));
  }
  return data;
}

void BM_ChainOntoSheet(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  Session session;
  pa::Ref<pa::Object> data = Chain(n);
  // The window is shared by the whole process and is given a raw pointer to this session's
  // controller. That is why the owner is set to null again before the session ends.
  options::ProgressBarWindow& window = options::TheProgressWindow();
  window.Owner(session.controller.get());
  for (auto _ : state) {
    state.PauseTiming();
    std::string name = "IBM";
    // The previous pass's sheet has to go before a new one can take its name. This and the handing
    // over of the data are left out of the timing, which covers `UpdateSheet` alone.
    if (auto old = session.book->FindSheet(name)) old->Delete();
    session.book->Worksheets()->Add()->SetName(name);
    window.Data(data);
    std::string beginning = "A1";
    state.ResumeTiming();
    window.UpdateSheet(name, beginning, options::kSourceKindTicker, "IBM", "");
  }
  // The puts start in column 10, after the nine call columns, and the last option is expected on
  // row n + 3: for n = 2,500, cell J2503 must read "IBM P2499".
  if (pa::CStr(session.book->FindSheet("IBM")->Cells(n + 3, 10)->Value()) != "IBM P" + std::to_string(n - 1))
    state.SkipWithError("the chain was not written");
  window.Owner(nullptr);
  // Calls and puts both count, so a chain of n is 2n items, here and in the plain write.
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_PlainValueWrite(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  Session session;
  pa::SafeArray block = pa::SafeArray::Matrix(n + 1, 18);
  // Columns 1 and 10 get text, where a chain has its tickers, and the other sixteen get numbers,
  // so the mix of types resembles the chain's.
  for (std::int32_t r = 1; r <= n + 1; ++r)
    for (std::int32_t c = 1; c <= 18; ++c)
      block.Set(r, c, c % 9 == 1 ? Variant("IBM C" + std::to_string(r)) : Variant(r * 0.5 + c));
  const Variant values(std::move(block));
  for (auto _ : state) {
    state.PauseTiming();
    if (auto old = session.book->FindSheet("IBM")) old->Delete();
    pa::Ref<ph::Worksheet> sheet = session.book->Worksheets()->Add();
    sheet->SetName("IBM");
    // The range is resolved before timing resumes, leaving the single `SetValue` as the only timed
    // work.
    pa::Ref<ph::Range> target =
        sheet->Range(Variant("A3"))->Resize(Variant(n + 1), Variant(static_cast<std::int32_t>(18)));
    state.ResumeTiming();
    target->SetValue(values);
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_HotLinkNeverFed(benchmark::State& state) {
  Session session;
  platform::net::testing::DdeTestServer server("MBFEED", "QUOTES");
  // The item is set once, before the run, and not touched again. Service, topic and item match
  // those named in the link in E3, so the link can connect and then has nothing to report.
  server.Set("CL", "101.5\r\n");
  ph::FillSheet(*session.book->FindSheet(options::kSettingsSheet),
                "A3 = CL\nC3 = CL\nE3 = DDE(MBFEED;QUOTES;CL;0;HOTADVISE)\n");
  double cpu_percent = 0;
  for (auto _ : state) {
    // Cancel after two seconds.
    ps::SetTimer(0, 0, 2000, [](ps::HWND, ps::UINT, ps::UINT_PTR id, ps::DWORD) {
      ps::KillTimer(0, id);
      options::TheProgressWindow().cmdCancel_Click();
    });
    // `clock` counts the processor time of the whole process. Dividing by wall time makes 100 one
    // fully busy core: 0.02 s of processor time over a two-second wait gives 1 percent.
    const std::clock_t cpu = std::clock();
    const auto wall = std::chrono::steady_clock::now();
    session.controller->UpdateAllStrikivo();
    const double cpu_s = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    cpu_percent = 100.0 * cpu_s / wall_s;
  }
  state.counters["cpu_percent"] = cpu_percent;
}

// The CBOE source pointed at a loopback server that serves the recorded IBM chain to every request.
struct CboeServer {
  // The member must live as long as the downloads do, because the registry value written below
  // points the source at its port. Both users build the `Session` first and this after it.
  platform::net::testing::FixtureServer server;
  CboeServer() {
    std::ifstream in(std::string(OPTIONS_RUN_FIXTURES) + "/cboe_IBM.dat", std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    platform::net::testing::FixtureReply reply;
    reply.body = body.str();
    reply.content_type = "application/x-unknown";
    server.Serve("/DelayedQuote/QuoteTableDownload.aspx", reply);
    ps::HKEY key = 0;
    ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key);
    ps::RegWriteString(key, "CboeHost", server.HostWithPort(), ps::REG_SZ);
    ps::RegCloseKey(key);
  }
};

// Settings text for `FillSheet`, one pair of lines an underlying from row 3 on. For n = 2 it fills
// A3 and C3, then A4 and C4.
std::string Project(std::int32_t n) {
  std::string cells;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::string row = std::to_string(3 + k);
    cells += "A" + row + " = IBM\nC" + row + " = AUTO\n";
  }
  return cells;
}

void BM_RunOfUnderlyings(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  Session session;
  CboeServer cboe;
  for (auto _ : state) {
    state.PauseTiming();
    // Closed without saving and replaced on each pass, so the sheets of the last run neither pile
    // up nor take the names this run needs.
    session.book->Close(false);
    session.book = session.app->Workbooks()->Add();
    session.controller->CreateNewDownloaderProject();
    ph::FillSheet(*session.book->FindSheet(options::kSettingsSheet), Project(n));
    state.ResumeTiming();
    session.controller->UpdateAllStrikivo();
  }
  // All rows ask for the same ticker, so the sheets after the first get a number: with n = 10 the
  // last is "IBM(9)". A single underlying has no numbered sheet, so the check is skipped for n =
  // 1.
  const std::string last = "IBM(" + std::to_string(n - 1) + ")";
  if (n > 1 && (!session.book->FindSheet(last) ||
                pa::CStr(session.book->FindSheet(last)->Range(Variant("A3"))->Value()) != "Calls"))
    state.SkipWithError("the last underlying's chain was not written");
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_BareDownloads(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  Session session;
  CboeServer cboe;
  pa::Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
  // Found once outside the loop, so only the sessions themselves are timed.
  const Variant source = common::FindSourceByName(*manager, "CBOE");
  for (auto _ : state) {
    for (std::int32_t k = 0; k < n; ++k) {
      // A new session for each of the n downloads, matching the run's one chain an underlying.
      // Nothing is written to a sheet, which leaves the cost of the source alone.
      const Variant run = pa::CallByName(*source.AsObject(), "CreateSession", pa::MemberKind::Method);
      common::SetParameter(common::ObjectIn(common::Get(*run.AsObject(), "Parameters")), "TICKER",
                           Variant("IBM"));
      pa::CallByName(*run.AsObject(), "Start", pa::MemberKind::Method);
      benchmark::DoNotOptimize(common::Get(*run.AsObject(), "Data"));
    }
  }
  // The same item count as `BM_RunOfUnderlyings`, so the two rates can be divided to get the run's
  // multiple of the bare downloads.
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// The sizes match those of `BM_BareDownloads` so that each run has its counterpart. Processor time
// is taken over all threads of the process, not just the one running the loop.
BENCHMARK(BM_RunOfUnderlyings)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BareDownloads)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ChainOntoSheet)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainValueWrite)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
// One pass is enough, as it lasts two seconds by design. Wall time is reported because a wait
// hardly shows in processor time.
BENCHMARK(BM_HotLinkNeverFed)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
