// The chart macros of a ticker row over 10,000 and 60,000 records: a line chart of eight columns
// and an open-high-low-close chart with its volume chart below. Each run replaces the charts of
// the one before. The time should grow linearly with the records (the scales read every value).
#include <benchmark/benchmark.h>

#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "massivo/library.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

// One ticker row, IBM, with its data sheet of `rows` records, ready for chart macros. The
// constructor leaves the sheets and selection as Run expects them, and Run may then be repeated on
// the same project because it activates the data sheet again after each macro.
struct Project {
  BenchHome home{"massivo-charts-bench"};
  pa::Ref<ph::Application> app;
  pa::Ref<massivo::CMassivo> controller;
  pa::Ref<ph::Worksheet> data;

  // Date, Open, High, Low, Close, Volume and three more columns from A1.
  explicit Project(std::int32_t rows) {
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
    // The ticker in A3 and the name in F3 match the data sheet named IBM below; the three must
    // stay in step for the settings row to point at that sheet.
    settings->Range(pa::Variant("A3"))->SetValue(pa::Variant("IBM"));
    settings->Range(pa::Variant("F3"))->SetValue(pa::Variant("IBM"));
    data = app->ActiveWorkbook()->Worksheets()->Add();
    data->SetName("IBM");
    const char* headers[] = {"Date", "Open", "High", "Low", "Close", "Volume", "SMA", "EMA", "RSI"};
    for (int c = 1; c <= 9; ++c) data->Cells(1, c)->SetValue(pa::Variant(headers[c - 1]));
    pa::SafeArray block = pa::SafeArray::Matrix(rows, 9);
    for (int r = 1; r <= rows; ++r) {
      // Opens cycle through the whole numbers 100 to 112: record 1 gives 107, record 2 gives 101.
      // High is open + 2, low open - 2 and close open + 1, so every record keeps low < open <
      // close < high.
      const double open = 100.0 + (r * 7) % 13;
      block.Set(r, 1, pa::Variant::Date(20000.0 + r));
      block.Set(r, 2, pa::Variant(open));
      block.Set(r, 3, pa::Variant(open + 2));
      block.Set(r, 4, pa::Variant(open - 2));
      block.Set(r, 5, pa::Variant(open + 1));
      block.Set(r, 6, pa::Variant(1000000.0 + r));
      // Column 7 repeats the open, and columns 8 and 9 scale it by 8/7 and 9/7, so the three extra
      // lines differ from one another.
      for (int c = 7; c <= 9; ++c) block.Set(r, c, pa::Variant(open * c / 7));
    }
    // The block goes in with a single assignment under the header row: 10,000 records fill
    // A2:I10001.
    data->Range(pa::Variant("A2"))
        ->Resize(pa::Variant(rows), pa::Variant(9))
        ->SetValue(pa::Variant(std::move(block)));
    // Selecting a cell needs its sheet to be active, so the settings sheet comes to the front
    // first. The data sheet is activated last and is the active one when the first macro runs,
    // while A3 stays selected on the settings sheet.
    settings->Activate();
    settings->Cells(3, 1)->Select();
    data->Activate();
  }
  ~Project() {
    controller = nullptr;
    data = nullptr;
    app->Quit();
    app = nullptr;
    massivo::ResetLibraryState();
  }

  void Run(benchmark::State& state, const std::string& list, std::size_t charts) {
    for (auto _ : state) {
      auto runner = pa::MakeRef<massivo::Ctavex>();
      runner->ExcelApplication(pa::Variant(app));
      runner->Owner(pa::Variant(controller));
      // RunMyMacro gets a fresh copy each time, so whatever it does to its argument cannot change
      // the list for the next iteration.
      std::string copy = list;
      if (runner->RunMyMacro(copy) != "Ok") state.SkipWithError("the list failed");
      data->Activate();
    }
    // The count is exact because charts that piled up would also slow later runs: three runs of
    // the line chart must leave 1 chart, not 3.
    if (ph::ChartsOf(*data).size() != charts) state.SkipWithError("the charts were not replaced");
  }
};

void BM_LineChartOfEightColumns(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Project project(rows);
  project.Run(state, "linechart(A1,B1,C1,D1,E1,F1,G1,H1,I1)", 1);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_LineChartOfEightColumns)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_StockChartWithVolume(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Project project(rows);
  // Two charts are expected: the prices and the volume below them.
  project.Run(state, "stockchart(OHLC,G1)", 2);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_StockChartWithVolume)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
