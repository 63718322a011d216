// What a user waits for in a batch run: a project of `rows` ticker rows, each downloading a
// daily history of `records` records of seven fields (in pages of 200 from a loopback server)
// and pasting it into its own sheet; then the update of every row with 5 new records. Time and
// peak memory (the resident set's high-water mark the run added) should both grow linearly in
// rows x records; the refresh gives its peak as bytes a pasted cell as well.
// The refresh saved into a workbook file stands beside its floor: the same pages fetched with
// plain GETs, their numbers read with `from_chars` and written by libxlsxwriter alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "marketbook/built_servers.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "peak_memory.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/dates.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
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

// Daily rows from `newest` back, newest first, as one reply.
std::string Page(double newest, int count) {
  std::string body = "Date,Open,High,Low,Close,Volume,Adj Close\n";
  for (int i = 0; i < count; ++i) {
    const rt::DateParts d = rt::SplitDate(newest - i);
    char line[96];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%d,%.2f\n", d.year, d.month, d.day,
                  20.0 + i % 7, 22.0 + i % 5, 19.0 + i % 3, 21.0 + i % 11, 1000 + i, 10.5 + i % 13);
    body += line;
  }
  return body;
}

// The server: the history in pages of 200, and the update from the newest day on.
struct History {
  FixtureServer server;
  double start = 0, end = 0, later = 0;
  explicit History(int records) {
    end = rt::DateSerial(2008, 3, 14);
    start = end - records + 1;
    later = end + 5;
    double page_end = end;
    for (int done = 0; done < records;) {
      const int n = records - done < 200 ? records - done : 200;
      FixtureReply reply;
      reply.body = Page(page_end, n);
      server.Serve(Target(start, page_end), reply);
      done += n;
      page_end -= n;
    }
    // A history of full pages is asked once more from the day before its start: the service
    // sends its heading alone there.
    if (records % 200 == 0) {
      FixtureReply none;
      none.body = Page(page_end, 0);
      server.Serve(Target(start, page_end), none);
    }
    FixtureReply update;
    update.body = Page(later, 6);
    server.Serve(Target(end, later), update);
  }
};

struct Project {
  std::unique_ptr<BenchHome> home;
  pa::Ref<ph::Application> app;
  pa::Ref<ph::Workbook> addin;
  pa::Ref<massivo::CMassivo> controller;
  pa::Ref<ph::Worksheet> settings;

  Project(int rows, const History& history) {
    home = std::make_unique<BenchHome>("massivo-run-bench");
    std::filesystem::create_directories(ps::DriveRoot('C'));
    ps::RegisterServer(marketbook::BuiltServer("CVDL33"));
    ps::HKEY key = 0;
    ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key);
    ps::RegWriteString(key, "YahooHistoryHost", history.server.HostWithPort(), ps::REG_SZ);
    ps::RegCloseKey(key);
    app = ph::Application::Create();
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    addin = addins::OpenAddinFromText(*app, *massivon,
                                      std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    app->Workbooks()->Add();
    controller = pa::MakeRef<massivo::CMassivo>();
    controller->ExcelApplication(pa::Variant(app));
    controller->ThisWorkbookApplication(pa::Variant(addin));
    controller->CreateNewDownloaderProject();
    settings = app->ActiveWorkbook()->FindSheet(massivo::kSettingsSheet);
    settings->Range(pa::Variant("B2"))->SetValue(pa::Variant::Date(history.start));
    settings->Range(pa::Variant("C2"))->SetValue(pa::Variant::Date(history.end));
    settings->Range(pa::Variant("H2"))->SetValue(pa::Variant("YAHOOHIST(NO ADJUST VALUES)"));
    settings->Range(pa::Variant("I2"))->SetValue(pa::Variant("d;o;h;l;c;v;a"));
    for (int r = 3; r < rows + 3; ++r) {
      settings->Cells(r, 1)->SetValue(pa::Variant("DIA"));
      settings->Cells(r, 6)->SetValue(pa::Variant("S" + std::to_string(r)));
    }
  }
  ~Project() {
    settings = nullptr;
    controller = nullptr;
    app->Quit();
    app = nullptr;
    massivo::ResetLibraryState();
  }
  // True when every row's status is the plain "Ok" of a download.
  bool AllOk(int rows) {
    for (int r = 3; r < rows + 3; ++r)
      if (pa::CStr(settings->Cells(r, 11)->Value()).find("Ok") == std::string::npos) return false;
    return true;
  }
};

// The refresh of every row, and with `save` the save of the project's workbook after it, as a
// user runs them and waits for both.
void Refresh(benchmark::State& state, bool save) {
  const int rows = static_cast<int>(state.range(0));
  const int records = static_cast<int>(state.range(1));
  History history(records);
  double peak_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto project = std::make_unique<Project>(rows, history);
    const std::string path = project->home->path + "/project.xlsx";
    PeakMemory peak;
    state.ResumeTiming();
    project->controller->UpdateMyData("Refresh");
    if (save) ph::WriteWorkbookFile(*project->app->ActiveWorkbook(), path);
    state.PauseTiming();
    peak_mb = peak.AddedMb();
    if (!project->AllOk(rows)) state.SkipWithError("a row did not download");
    project.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak_mb;
  // Each record is a row of seven cells on its ticker's sheet.
  if (!save) state.counters["bytes_per_cell"] = peak_mb * 1024 * 1024 / (double(rows) * records * 7);
  state.SetItemsProcessed(state.iterations() * rows * records);
}

void BM_BatchRefresh(benchmark::State& state) { Refresh(state, false); }
void BM_BatchRefreshSaved(benchmark::State& state) { Refresh(state, true); }

// The floor under that run: every page the project asks for fetched by one plain GET on a
// kept connection, its records read with `from_chars`, and each ticker's records written as a
// sheet of dates and six numbers under a heading, formatted as the project formats them, by
// libxlsxwriter alone.
void BM_BatchFloor(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int records = static_cast<int>(state.range(1));
  History history(records);
  const BenchHome home("massivo-run-floor");
  const std::string path = home.path + "/floor.xlsx";
  std::vector<std::string> urls;
  for (double page_end = history.end; page_end >= history.start; page_end -= 200)
    urls.push_back("http://" + history.server.HostWithPort() + Target(history.start, page_end));
  const char* const heading[] = {"Date", "Open", "High", "Low", "Close", "Volume", "Adj Close"};
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t, size_t n, void* out) -> size_t {
        static_cast<std::string*>(out)->append(p, n);
        return n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  std::size_t cells = 0;
  double peak_mb = 0;
  for (auto _ : state) {
    // From the same start as the project's run: freed memory given back first.
    state.PauseTiming();
    PeakMemory peak;
    state.ResumeTiming();
    cells = 0;
    lxw_workbook* book = workbook_new(path.c_str());
    // The formats the project gives its columns: dates, prices and the volume.
    lxw_format* date_format = workbook_add_format(book);
    format_set_num_format(date_format, "mm/dd/yyyy");
    lxw_format* price_format = workbook_add_format(book);
    format_set_num_format(price_format, "0.00");
    lxw_format* volume_format = workbook_add_format(book);
    format_set_num_format(volume_format, "#,##0");
    for (int r = 0; r < rows; ++r) {
      lxw_worksheet* sheet = workbook_add_worksheet(book, ("S" + std::to_string(r + 3)).c_str());
      for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(sheet, 0, c, heading[c], nullptr);
      lxw_row_t row = 1;
      for (const std::string& url : urls) {
        body.clear();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("a page did not download");
        const char* p = body.data();
        const char* const end = p + body.size();
        p = static_cast<const char*>(std::memchr(p, '\n', end - p)) + 1;  // the heading
        while (p < end) {
          int y = 0, m = 0, d = 0;
          p = std::from_chars(p, end, y).ptr + 1;
          p = std::from_chars(p, end, m).ptr + 1;
          p = std::from_chars(p, end, d).ptr + 1;
          worksheet_write_number(sheet, row, 0, rt::DateSerial(y, m, d), date_format);
          for (lxw_col_t c = 1; c < 7; ++c) {
            double x = 0;
            p = std::from_chars(p, end, x).ptr + 1;
            worksheet_write_number(sheet, row, c, x, c == 5 ? volume_format : price_format);
          }
          ++row;
        }
      }
      cells += static_cast<std::size_t>(row) * 7;
    }
    if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("the library's save failed");
    state.PauseTiming();
    peak_mb = peak.AddedMb();
    state.ResumeTiming();
  }
  curl_easy_cleanup(curl);
  state.counters["peak_MB"] = peak_mb;
  if (cells != static_cast<std::size_t>(rows) * (records + 1) * 7) state.SkipWithError("records missing");
  state.SetItemsProcessed(state.iterations() * rows * records);
}

void BM_BatchUpdate(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int records = static_cast<int>(state.range(1));
  History history(records);
  double peak_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto project = std::make_unique<Project>(rows, history);
    project->controller->UpdateMyData("Refresh");
    project->settings->Range(pa::Variant("C2"))->SetValue(pa::Variant::Date(history.later));
    PeakMemory peak;
    state.ResumeTiming();
    project->controller->UpdateMyData("Update");
    state.PauseTiming();
    peak_mb = peak.AddedMb();
    if (!project->AllOk(rows)) state.SkipWithError("a row did not update");
    project.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak_mb;
  state.SetItemsProcessed(state.iterations() * rows * records);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [rows, records] : {std::pair{10, 500}, {10, 5000}, {50, 5000}, {200, 500}, {200, 5000}})
    b->Args({rows, records});
}

BENCHMARK(BM_BatchRefresh)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchUpdate)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

void SavedSizes(benchmark::internal::Benchmark* b) {
  for (const auto& [rows, records] : {std::pair{10, 5000}, {50, 5000}, {200, 5000}}) b->Args({rows, records});
}
BENCHMARK(BM_BatchRefreshSaved)->Apply(SavedSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchFloor)->Apply(SavedSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
