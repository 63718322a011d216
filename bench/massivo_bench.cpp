// The table check a batch-quotes run begins with, over ticker tables of 100 and 1,000 rows: the
// time per row should stay flat. Rows naming a data source look it up in a fresh download
// manager's lists (one manager per checked row); rows with a DDE link pass on their prefix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "addins/addins.h"
#include "bench_home.h"
#include "marketbook/built_servers.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/paths.h"
#include "platform/system/servers.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

// Holds everything one table check needs: the home folder, the host application with the add-in
// open, and a controller whose new project has one settings row per ticker. Check builds it before
// its loop, so setup and teardown stay out of the measured time. `home` is the first member and so
// is destroyed last, after the application has quit.
struct Project {
  std::unique_ptr<BenchHome> home;
  pa::Ref<ph::Application> app;
  pa::Ref<massivo::CMassivo> controller;

  Project(std::int32_t rows, const char* source) {
    home = std::make_unique<BenchHome>("massivo-bench");
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
    platform::system::RegisterServer(marketbook::BuiltServer("CVDL33"));
    app = ph::Application::Create();
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    auto addin = addins::OpenAddinFromText(
        *app, *massivon, std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    app->Workbooks()->Add();
    controller = pa::MakeRef<massivo::CMassivo>();
    controller->ExcelApplication(pa::Variant(app));
    controller->ThisWorkbookApplication(pa::Variant(addin));
    controller->CreateNewDownloaderProject();
    pa::Ref<ph::Worksheet> settings = app->ActiveWorkbook()->FindSheet(massivo::kSettingsSheet);
    // Tickers start at row 3 of the settings sheet. For 100 rows the loop fills rows 3 to 102 with
    // T3 and Sheet3 up to T102 and Sheet102, so no ticker or sheet name repeats, while column 8
    // holds the same source in each.
    for (std::int32_t r = 3; r < rows + 3; ++r) {
      settings->Cells(r, 1)->SetValue(pa::Variant("T" + std::to_string(r)));
      settings->Cells(r, 6)->SetValue(pa::Variant("Sheet" + std::to_string(r)));
      settings->Cells(r, 8)->SetValue(pa::Variant(source));
    }
  }
  ~Project() {
    // The controller holds a reference to the application, so it is let go before Quit. The
    // library's state lives outside this object and has to be reset explicitly, or it would carry
    // over into the next Project.
    controller = nullptr;
    app->Quit();
    app = nullptr;
    massivo::ResetLibraryState();
  }
};

void Check(benchmark::State& state, const char* source) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Project project(rows, source);
  for (auto _ : state) {
    const bool ok = project.controller->FetchivoSettingsAreOk();
    if (!ok) state.SkipWithError("the table did not pass");
    benchmark::DoNotOptimize(ok);
  }
  // Counting rows rather than checks makes the rates for 100 and 1,000 rows directly comparable: a
  // flat cost per row shows as an equal rate.
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_TableCheckSourceRows(benchmark::State& state) { Check(state, "YAHOOHIST(ADJUST VALUES)"); }
BENCHMARK(BM_TableCheckSourceRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TableCheckDdeRows(benchmark::State& state) { Check(state, "DDE(MBFEED;QUOTES;CL;0;REQUEST)"); }
BENCHMARK(BM_TableCheckDdeRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
