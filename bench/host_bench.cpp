// Workbook operations users wait for: writing and reading a block of rows x 10 columns cell
// by cell and as one array.
#include <benchmark/benchmark.h>

#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

using namespace platform::automation;
using namespace platform::host;

constexpr std::int32_t kColumns = 10;

void BM_CellByCell(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    Ref<Application> app = Application::Create();
    Ref<Worksheet> ws = app->Workbooks()->Add()->ActiveSheet();
    for (std::int32_t r = 1; r <= rows; ++r)
      for (std::int32_t c = 1; c <= kColumns; ++c) ws->Cells(r, c)->SetValue(double(r * c));
    double sum = 0;
    for (std::int32_t r = 1; r <= rows; ++r)
      for (std::int32_t c = 1; c <= kColumns; ++c) sum += ws->Cells(r, c)->Value2().AsDouble();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_CellByCell)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AsOneArray(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  SafeArray data = SafeArray::Matrix(rows, kColumns);
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c) data.Set(r, c, double(r * c));
  const Variant block(data);
  for (auto _ : state) {
    Ref<Application> app = Application::Create();
    Ref<Worksheet> ws = app->Workbooks()->Add()->ActiveSheet();
    Ref<Range> target = ws->Cells(1, 1)->Resize(rows, kColumns);
    target->SetValue(block);
    Variant back = target->Value2();
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_AsOneArray)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
