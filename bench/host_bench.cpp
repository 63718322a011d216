// Workbook operations users wait for: writing and reading a block of rows x 10 columns cell
// by cell and as one array; deleting and inserting a row or a column of a full sheet of rows
// x 10 columns with 1,000 formulas and 100 names, beside the plain copy of the cells it moves;
// the first structural edit of a fresh sheet on the large grid beside the same edit on the
// small one (time, and the memory the edit leaves allocated); 1,000 rows inserted one by one
// into a sheet of 10,000 rows of formulas near its top and near its bottom.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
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

// A sheet of `rows` x 10 numbers, 1,000 formulas in column L over blocks of the data and 100
// names spread down the rows.
Ref<Worksheet> FullSheet(const Ref<Application>& app, std::int32_t rows) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  Ref<Worksheet> ws = wb->ActiveSheet();
  SafeArray data = SafeArray::Matrix(rows, kColumns);
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c) data.Set(r, c, double(r * c));
  ws->Cells(1, 1)->Resize(rows, kColumns)->SetValue(Variant(std::move(data)));
  constexpr std::int32_t kFormulas = 1000, kNames = 100;
  const std::int32_t step = std::max(1, rows / kFormulas);
  for (std::int32_t i = 0; i < kFormulas; ++i) {
    const std::int32_t r = 1 + (i * step) % rows;
    ws->Cells(r, 12)->SetFormula("=SUM(A" + std::to_string(r) + ":J" +
                                 std::to_string(std::min(rows, r + step - 1)) + ")*$A$1");
  }
  for (std::int32_t i = 0; i < kNames; ++i) {
    const std::int32_t r = 1 + i * (rows / kNames);
    wb->Names()->Add(Variant("Block_" + std::to_string(i)),
                     Variant("=Sheet1!$A$" + std::to_string(r) + ":$J$" + std::to_string(r)));
  }
  return ws;
}

// Deletes row 2 (timed) and inserts it again (not timed), so every round moves the same cells.
// On the grid of version 12.0, which holds the 100,000 rows.
void BM_DeleteRow(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Ref<Application> app = Application::Create();
  app->SetVersion("12.0");
  Ref<Worksheet> ws = FullSheet(app, rows);
  for (auto _ : state) {
    ws->Rows()->Item(2)->Delete();
    state.PauseTiming();
    ws->Rows()->Item(2)->Insert();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_DeleteRow)->Arg(2000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsertRow(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Ref<Application> app = Application::Create();
  Ref<Worksheet> ws = FullSheet(app, rows);
  for (auto _ : state) {
    ws->Rows()->Item(2)->Insert();
    state.PauseTiming();
    ws->Rows()->Item(2)->Delete();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_InsertRow)->Arg(2000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Deletes column B: the cells of nine columns move one column to the left.
void BM_DeleteColumn(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Ref<Application> app = Application::Create();
  Ref<Worksheet> ws = FullSheet(app, rows);
  for (auto _ : state) {
    ws->Columns()->Item(2)->Delete();
    state.PauseTiming();
    ws->Columns()->Item(2)->Insert();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_DeleteColumn)->Arg(2000)->Arg(40000)->Unit(benchmark::kMillisecond);

// 1,000 single rows inserted one after another at one place of a sheet whose 10,000 rows each
// hold a number and a formula reading it (B = A * 2): at row 10 (argument 0) nearly every
// formula's reference moves with each insert, at row 9,990 (argument 1) about ten do. The
// insert near the bottom should cost a small part of the one near the top.
void BM_InsertRowsAmongFormulas(benchmark::State& state) {
  constexpr std::int32_t kRows = 10000, kInserts = 1000;
  const std::int32_t at = state.range(0) ? kRows - 10 : 10;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Application> app = Application::Create();
    Ref<Worksheet> ws = app->Workbooks()->Add()->ActiveSheet();
    SafeArray data = SafeArray::Matrix(kRows, 1);
    for (std::int32_t r = 1; r <= kRows; ++r) data.Set(r, 1, double(r));
    ws->Cells(1, 1)->Resize(kRows, 1)->SetValue(Variant(std::move(data)));
    ws->Cells(1, 2)->Resize(kRows, 1)->SetFormula(Variant("=A1*2"));
    Ref<Range> line = ws->Rows()->Item(at);
    state.ResumeTiming();
    for (std::int32_t i = 0; i < kInserts; ++i) line->Insert();
    state.PauseTiming();
    if (ws->Cells(kRows + kInserts, 2)->Value2().AsDouble() != 2.0 * kRows)
      state.SkipWithError("wrong result");
    line = nullptr;
    ws = nullptr;
    app->Quit();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_InsertRowsAmongFormulas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain approach beside them: copying the numbers a row deletion moves into fresh
// ordered columns, the least an edit of ordered columns can cost.
void BM_PlainCopyOfMovedCells(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  std::vector<std::map<std::int32_t, double>> columns(kColumns);
  for (auto& col : columns)
    for (std::int32_t r = 1; r <= rows; ++r) col.emplace_hint(col.end(), r, double(r));
  for (auto _ : state) {
    std::vector<std::map<std::int32_t, double>> moved(kColumns);
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (auto it = columns[c].upper_bound(2); it != columns[c].end(); ++it)
        moved[c].emplace_hint(moved[c].end(), it->first - 1, it->second);
    benchmark::DoNotOptimize(moved);
  }
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
BENCHMARK(BM_PlainCopyOfMovedCells)->Arg(2000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The first whole-row or whole-column edit of a fresh sheet holding three cells, on the grid
// of version 12.0 (1,048,576 x 16,384, first argument 12) beside version 11.0's 65,536 x 256
// (11). Second argument: 0 deletes row 2, 1 inserts it, 2 inserts column B, 3 deletes it.
// `bytes` is what the edit leaves allocated.
void BM_FirstEdit(benchmark::State& state) {
  const auto version = state.range(0);
  const auto kind = state.range(1);
  Ref<Application> app = Application::Create();
  app->SetVersion(version >= 12 ? "12.0" : "11.0");
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Workbook> wb = app->Workbooks()->Add();
    Ref<Worksheet> ws = wb->ActiveSheet();
    ws->Cells(1, 1)->SetValue(1.0);
    ws->Cells(3, 2)->SetValue(2.0);
    ws->Cells(5, 3)->SetFormula("=A1+B3");
    const auto before = mallinfo2().uordblks;
    state.ResumeTiming();
    switch (kind) {
      case 0:
        ws->Rows()->Item(2)->Delete();
        break;
      case 1:
        ws->Rows()->Item(2)->Insert();
        break;
      case 2:
        ws->Columns()->Item(2)->Insert();
        break;
      default:
        ws->Columns()->Item(2)->Delete();
        break;
    }
    state.PauseTiming();
    bytes += double(mallinfo2().uordblks) - double(before);
    wb->Close(Variant(false));
    state.ResumeTiming();
  }
  state.counters["bytes"] = benchmark::Counter(bytes / double(state.iterations()));
}
BENCHMARK(BM_FirstEdit)->ArgsProduct({{11, 12}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

}  // namespace
