// The cell store as a user meets it: a block of 50,000 rows x 20 columns of numbers (1 M cells)
// written through `Range.Value =` on a fresh sheet, beside liborcus writing the same numbers
// cell by cell into its own document (`sheet::set_value`), each from a cold start; with the
// resident memory each run added, and what that comes to a cell.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <string>

#include "peak_memory.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

using namespace platform::automation;
using namespace platform::host;

constexpr std::int32_t kColumns = 20;

double Number(std::int32_t r, std::int32_t c) { return r * 0.25 + c; }

void BM_RangeValueNumbers(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  SafeArray data = SafeArray::Matrix(rows, kColumns);
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c) data.Set(r, c, Number(r, c));
  const Variant block(std::move(data));
  double added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Application> app = Application::Create();
    Ref<Worksheet> ws = app->Workbooks()->Add()->ActiveSheet();
    Ref<Range> target = ws->Cells(1, 1)->Resize(rows, kColumns);
    PeakMemory peak;
    state.ResumeTiming();
    target->SetValue(block);
    state.PauseTiming();
    added = peak.AddedBytes();
    if (ws->Cells(rows, kColumns)->Value2().AsDouble() != Number(rows, kColumns)) state.SkipWithError("wrong cell");
    target = nullptr;
    ws = nullptr;
    app->Quit();
    app = nullptr;
    state.ResumeTiming();
  }
  state.counters["bytes_per_cell"] = added / (double(rows) * kColumns);
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_RangeValueNumbers)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LiborcusSetValue(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  double added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      orcus::spreadsheet::document doc{{1048576, 16384}};
      orcus::spreadsheet::sheet* sheet = doc.append_sheet("Sheet1");
      PeakMemory peak;
      state.ResumeTiming();
      for (std::int32_t c = 0; c < kColumns; ++c)
        for (std::int32_t r = 0; r < rows; ++r) sheet->set_value(r, c, Number(r + 1, c + 1));
      state.PauseTiming();
      added = peak.AddedBytes();
      benchmark::DoNotOptimize(sheet);
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_cell"] = added / (double(rows) * kColumns);
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_LiborcusSetValue)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
