// The batch-quotes data macros over whole projects: "transposedata" for 10, 100 and 500 ticker
// rows of 255 records each, and "createsummary" for 100 and 1,000 rows. One iteration runs the
// macro once for every row, as an update of the project does, into a fresh "Data" or "Summary".
//
// Aligned: every ticker has the same 255 dates, so each record lands under its date.
// Interleaved: odd tickers trade on the days between the even ones' (510 dates, on the host's
// large grid), so the second ticker inserts a column for every record and later ones search for
// their places. The merge and the summary line cost the same for every ticker; each run also
// fits the widths of the sheet's columns to all their cells, which grows with the table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "addins/addins.h"
#include "bench_home.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "massivo/library.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

constexpr int kRecords = 255;

struct Project {
  BenchHome home{"massivo-data-macros-bench"};
  pa::Ref<ph::Application> app;
  pa::Ref<massivo::CMassivo> controller;
  pa::Ref<ph::Worksheet> settings;
  std::vector<std::string> sheets;

  // `tickers` rows from row 3, each with Date, Open, High, Low, Close, Volume from A1; ticker k
  // trades every `step` days from day k % step.
  Project(int tickers, int records, int step, bool large_grid) {
    app = ph::Application::Create();
    if (large_grid) app->SetVersion("12.0");
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    auto addin = addins::OpenAddinFromText(
        *app, *massivon, std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    app->Workbooks()->Add();
    controller = pa::MakeRef<massivo::CMassivo>();
    controller->ExcelApplication(pa::Variant(app));
    controller->ThisWorkbookApplication(pa::Variant(addin));
    controller->CreateNewDownloaderProject();
    settings = app->ActiveWorkbook()->FindSheet(massivo::kSettingsSheet);
    settings->Range(pa::Variant("G2"))->SetValue(pa::Variant("A1"));
    const char* headers[] = {"Date", "Open", "High", "Low", "Close", "Volume"};
    for (int k = 0; k < tickers; ++k) {
      const std::string name = "T" + std::to_string(k);
      settings->Cells(3 + k, 1)->SetValue(pa::Variant(name));
      settings->Cells(3 + k, 6)->SetValue(pa::Variant(name));
      pa::Ref<ph::Worksheet> data = app->ActiveWorkbook()->Worksheets()->Add();
      data->SetName(name);
      for (int c = 1; c <= 6; ++c) data->Cells(1, c)->SetValue(pa::Variant(headers[c - 1]));
      pa::SafeArray block = pa::SafeArray::Matrix(records, 6);
      for (int r = 1; r <= records; ++r) {
        block.Set(r, 1, pa::Variant::Date(40000.0 + (k % step) + step * (r - 1)));
        for (int c = 2; c <= 6; ++c) block.Set(r, c, pa::Variant(100.0 + (r * 7 + c + k) % 13));
      }
      data->Range(pa::Variant("A2"))
          ->Resize(pa::Variant(records), pa::Variant(6))
          ->SetValue(pa::Variant(std::move(block)));
      sheets.push_back(name);
    }
  }
  ~Project() {
    controller = nullptr;
    settings = nullptr;
    app->Quit();
    app = nullptr;
    ph::SetGridForVersion(11);
    massivo::ResetLibraryState();
  }

  void Drop(const char* sheet) {
    if (pa::Ref<ph::Worksheet> old = app->ActiveWorkbook()->FindSheet(sheet)) old->Delete();
  }

  // Runs `list` for every ticker row in table order; false when an item failed.
  bool RunAll(const std::string& list) {
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      settings->Activate();
      settings->Cells(3 + static_cast<std::int32_t>(k), 1)->Select();
      app->ActiveWorkbook()->Worksheets()->Item(pa::Variant(sheets[k]))->Activate();
      auto runner = pa::MakeRef<massivo::Ctavex>();
      runner->ExcelApplication(pa::Variant(app));
      runner->Owner(pa::Variant(controller));
      std::string copy = list;
      if (runner->RunMyMacro(copy) != "Ok") return false;
    }
    return true;
  }
};

void BM_TransposeData(benchmark::State& state) {
  const int tickers = static_cast<int>(state.range(0));
  const bool interleaved = state.range(1) != 0;
  Project project(tickers, kRecords, interleaved ? 2 : 1, interleaved);
  for (auto _ : state) {
    state.PauseTiming();
    project.Drop("Data");
    state.ResumeTiming();
    if (!project.RunAll("transposedata")) state.SkipWithError("an item failed");
  }
  pa::Ref<ph::Worksheet> data = project.app->ActiveWorkbook()->FindSheet("Data");
  if (!data || data->Cells(1 + tickers, 1)->Value().IsEmpty())
    state.SkipWithError("the last ticker is missing");
  state.SetItemsProcessed(state.iterations() * tickers);
  state.SetComplexityN(tickers);
}
BENCHMARK(BM_TransposeData)
    ->ArgNames({"tickers", "interleaved"})
    ->ArgsProduct({{10, 100, 500}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_CreateSummary(benchmark::State& state) {
  const int tickers = static_cast<int>(state.range(0));
  Project project(tickers, 20, 1, false);
  for (auto _ : state) {
    state.PauseTiming();
    project.Drop("Summary");
    state.ResumeTiming();
    if (!project.RunAll("createsummary")) state.SkipWithError("an item failed");
  }
  pa::Ref<ph::Worksheet> summary = project.app->ActiveWorkbook()->FindSheet("Summary");
  if (!summary || summary->Cells(1 + tickers, 1)->Value().IsEmpty())
    state.SkipWithError("the last ticker is missing");
  state.SetItemsProcessed(state.iterations() * tickers);
  state.SetComplexityN(tickers);
}
BENCHMARK(BM_CreateSummary)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
