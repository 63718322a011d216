// The cluster report as a user waits for it after a run: every option on (cluster numbers, the
// five tables, colours, filter, sort by cluster, both charts), 10 input columns, 10 clusters, at
// 1,000, 10,000 and 50,000 rows. Time and the host's cell calls (reads and writes through
// ranges) should grow linearly with the rows: the counters give both per row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench_home.h"
#include "ctvncls/classifier3.h"
#include "ctvncls/output_formatting.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/cell_counters.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

constexpr std::int32_t kColumns = 10;
constexpr std::int32_t kClusters = 10;

// A workbook whose sheet holds captions in row 1 and `rows` rows of values in B2:K(rows + 1).
pa::Ref<ph::Workbook> Book(ph::Application& app, std::int32_t rows) {
  auto book = app.Workbooks()->Add();
  auto sheet = book->ActiveSheet();
  pa::SafeArray values(pa::VarType::Variant, {{1, rows + 1}, {1, kColumns}});
  for (std::int32_t c = 1; c <= kColumns; ++c) values.Set(1, c, pa::Variant("Col" + std::to_string(c)));
  for (std::int32_t r = 2; r <= rows + 1; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c)
      values.Set(r, c, pa::Variant(std::sin(0.37 * r + c) * 100 + c));
  sheet->Range(pa::Variant("B1"))
      ->Resize(pa::Variant(rows + 1), pa::Variant(kColumns))
      ->SetValue(pa::Variant(std::move(values)));
  return book;
}

pa::Variant Clusters(std::int32_t rows) {
  pa::SafeArray numbers(pa::VarType::Long, {{1, rows}});
  for (std::int32_t i = 1; i <= rows; ++i) numbers.Set(i, pa::Variant(std::int32_t{(i * 7) % kClusters + 1}));
  return pa::Variant(std::move(numbers));
}

void FullReport(benchmark::State& state) {
  static BenchHome home("ctvncls-report-bench");
  ctvncls::ErrHandler().StartUp();
  const auto rows = static_cast<std::int32_t>(state.range(0));
  auto app = ph::Application::Create();
  const std::string input = "Sheet1!B2:K" + std::to_string(rows + 1);
  const pa::Variant numbers = Clusters(rows);
  ph::CellCounts counted{};
  for (auto _ : state) {
    state.PauseTiming();
    auto book = Book(*app, rows);
    ph::ResetCellCallCounts();
    state.ResumeTiming();
    {
      ctvncls::COutputFormatting report;
      report.ExcelApplication(app);
      report.Clusters(kClusters);
      report.result(numbers);
      report.OutputCells("Sheet1!M2");
      report.ToOneColumn(true);
      std::string address = input;
      report.TotalRange(address);
      report.InputRange(input);
      report.CalculateWeightedAverages(true);
      report.SetAutofilter(true);
      report.SortData(true);
      report.PrintData();
    }
    state.PauseTiming();
    counted = ph::CellCallCounts();
    book->Close(pa::Variant(false));
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["reads_per_row"] = static_cast<double>(counted.reads) / rows;
  state.counters["writes_per_row"] = static_cast<double>(counted.writes) / rows;
  state.counters["row_rate"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FullReport)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
