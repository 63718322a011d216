// The cell store as a user meets it: a block of 50,000 rows x 20 columns of numbers (1 M cells)
// written through `Range.Value =` on a fresh sheet, beside liborcus writing the same numbers
// cell by cell into its own document (`sheet::set_value`), each from a cold start; with the
// resident memory each run added, and what that comes to a cell. Then the same block read back
// whole through `Range.Value2` into a fresh array of values, beside liborcus reading each number
// of its document (`model_context::get_numeric_value`) into a fresh array of doubles: the block
// is written once and every round reads it again, from the same start (freed memory given back).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ixion/address.hpp>
#include <ixion/model_context.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <string>
#include <vector>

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
    if (ws->Cells(rows, kColumns)->Value2().AsDouble() != Number(rows, kColumns))
      state.SkipWithError("wrong cell");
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

void BM_RangeValue2Numbers(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  SafeArray data = SafeArray::Matrix(rows, kColumns);
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c) data.Set(r, c, Number(r, c));
  Ref<Application> app = Application::Create();
  Ref<Worksheet> ws = app->Workbooks()->Add()->ActiveSheet();
  Ref<Range> source = ws->Cells(1, 1)->Resize(rows, kColumns);
  source->SetValue(Variant(std::move(data)));
  double last = 0, added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PeakMemory peak;
    state.ResumeTiming();
    Variant back = source->Value2();
    state.PauseTiming();
    added = peak.AddedBytes();
    last = back.Array().Get(rows, kColumns).AsDouble();
    back = Variant();
    state.ResumeTiming();
  }
  if (last != Number(rows, kColumns)) state.SkipWithError("wrong cell");
  source = nullptr;
  ws = nullptr;
  app->Quit();
  state.counters["bytes_per_cell"] = added / (double(rows) * kColumns);
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_RangeValue2Numbers)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LiborcusGetNumericValue(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  orcus::spreadsheet::document doc{{1048576, 16384}};
  orcus::spreadsheet::sheet* sheet = doc.append_sheet("Sheet1");
  for (std::int32_t c = 0; c < kColumns; ++c)
    for (std::int32_t r = 0; r < rows; ++r) sheet->set_value(r, c, Number(r + 1, c + 1));
  const ixion::model_context& cxt = doc.get_model_context();
  const ixion::sheet_t index = sheet->get_index();
  double last = 0, added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PeakMemory peak;
    state.ResumeTiming();
    std::vector<double> back(static_cast<std::size_t>(rows) * kColumns);
    for (std::int32_t c = 0; c < kColumns; ++c)
      for (std::int32_t r = 0; r < rows; ++r)
        back[static_cast<std::size_t>(r) * kColumns + static_cast<std::size_t>(c)] =
            cxt.get_numeric_value(ixion::abs_address_t(index, r, c));
    benchmark::DoNotOptimize(back.data());
    state.PauseTiming();
    added = peak.AddedBytes();
    last = back.back();
    back = {};
    state.ResumeTiming();
  }
  if (last != Number(rows, kColumns)) state.SkipWithError("wrong cell");
  state.counters["bytes_per_cell"] = added / (double(rows) * kColumns);
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_LiborcusGetNumericValue)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
