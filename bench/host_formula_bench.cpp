// Deleting rows one at a time from a sheet of 10,000 rows that holds formulas and defined
// names: every deletion adjusts each formula's reference list and each name, so the time per
// deletion grows with the number of formulas (the argument) and never reparses a text.
// Recalculating 10,000 formulas: a column of built-in functions over the data and a running
// total that chains them, read as one block.
// A row inserted into a running balance of N rows and deleted again, the balances read whole
// after each: the kept results move with their cells, beside the same edits with every kept
// result dropped before the read (a host that computes every formula again).
// Looking up 1,000 values in a sorted table of 20,000 rows: the approximate VLOOKUP halves the
// keys, beside the exact one, which reads them in order (the plain approach).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/detail/formula.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

using platform::automation::Variant;
using namespace platform::host;

void BM_DeleteRowsWithFormulas(benchmark::State& state) {
  const int formulas = static_cast<int>(state.range(0));
  constexpr int kRows = 10000, kNames = 100, kDeletes = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = Application::Create();
    auto wb = app->Workbooks()->Add();
    auto ws = wb->ActiveSheet();
    for (int r = 1; r <= kRows; ++r) ws->Cells(r, 1)->SetValue(static_cast<double>(r));
    const int step = kRows / formulas;
    for (int i = 0; i < formulas; ++i) {
      const int r = 1 + i * step;
      ws->Cells(r, 2)->SetFormula("=SUM(A" + std::to_string(r) + ":A" + std::to_string(r + step - 1) +
                                  ")*$A$1");
    }
    for (int i = 0; i < kNames; ++i) {
      const int r = 1 + i * (kRows / kNames);
      wb->Names()->Add(Variant("Block_" + std::to_string(i)),
                       Variant("=Sheet1!$A$" + std::to_string(r) + ":$Q$" + std::to_string(r)));
    }
    state.ResumeTiming();
    // Deletes every fifth row of the upper part, one row at a time.
    for (int k = 0; k < kDeletes; ++k)
      ws->Range(Variant("A" + std::to_string(2 + k * 4) + ":Q" + std::to_string(2 + k * 4)))
          ->Delete(xl::ShiftUp);
    benchmark::DoNotOptimize(ws->Cells(1, 2)->Value());
  }
  state.counters["deletions"] = kDeletes;
  state.counters["per_deletion_us"] = benchmark::Counter(
      kDeletes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteRowsWithFormulas)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void InsertsInARunningBalance(benchmark::State& state, bool keep) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  auto app = Application::Create();
  auto wb = app->Workbooks()->Add();
  auto ws = wb->ActiveSheet();
  for (std::int32_t r = 1; r <= rows; ++r) ws->Cells(r, 1)->SetValue(static_cast<double>(r % 13));
  ws->Cells(1, 2)->SetFormula("=A1");
  ws->Range(Variant("B2:B" + std::to_string(rows)))->SetFormula("=B1+A2");
  auto read = [&] {
    if (!keep) detail::DropKeptResults();
    Variant values = ws->Range(Variant("B1:B" + std::to_string(rows + 1)))->Value2();
    benchmark::DoNotOptimize(values);
  };
  read();
  for (auto _ : state) {
    ws->Cells(rows / 2, 1)->EntireRow()->Insert();
    read();
    ws->Cells(rows / 2, 1)->EntireRow()->Delete();
    read();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
void BM_InsertKeepingResults(benchmark::State& state) { InsertsInARunningBalance(state, true); }
void BM_InsertComputingAgain(benchmark::State& state) { InsertsInARunningBalance(state, false); }
BENCHMARK(BM_InsertKeepingResults)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertComputingAgain)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_Recalculate10000(benchmark::State& state) {
  constexpr int kRows = 5000;  // two formulas a row
  auto app = Application::Create();
  auto wb = app->Workbooks()->Add();
  auto ws = wb->ActiveSheet();
  for (int r = 1; r <= kRows + 9; ++r) ws->Cells(r, 1)->SetValue(static_cast<double>(r % 97) - 40.5);
  ws->Range(Variant("B1:B" + std::to_string(kRows)))
      ->SetFormula("=IF(A1>0,ROUND(A1*1.5,1),ABS(A1))+SUM(A1:A10)/MAX(A1:A10)");
  ws->Cells(1, 3)->SetFormula("=B1");
  ws->Range(Variant("C2:C" + std::to_string(kRows)))->SetFormula("=C1+B2-MIN(A2,0)");
  auto block = ws->Range(Variant("B1:C" + std::to_string(kRows)));
  for (auto _ : state) {
    ws->Cells(1, 1)->SetValue(1.5);  // a change: every formula is computed again
    Variant values = block->Value2();
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(BM_Recalculate10000)->Unit(benchmark::kMillisecond);

void Lookups(benchmark::State& state, const char* how) {
  constexpr int kRows = 20000, kLookups = 1000;
  auto app = Application::Create();
  auto wb = app->Workbooks()->Add();
  auto ws = wb->ActiveSheet();
  for (int r = 1; r <= kRows; ++r) {
    ws->Cells(r, 1)->SetValue(static_cast<double>(r * 2));
    ws->Cells(r, 2)->SetValue(static_cast<double>(r));
  }
  // Keys spread over the table, each one present, so both searches find the same row.
  for (int i = 1; i <= kLookups; ++i)
    ws->Cells(i, 4)->SetValue(static_cast<double>((i * 7919 % kRows + 1) * 2));
  ws->Range(Variant("E1:E" + std::to_string(kLookups)))
      ->SetFormula(std::string("=VLOOKUP(D1,$A$1:$B$") + std::to_string(kRows) + ",2," + how + ")");
  auto block = ws->Range(Variant("E1:E" + std::to_string(kLookups)));
  for (auto _ : state) {
    ws->Cells(1, 2)->SetValue(1.0);  // a change in the table: every lookup is computed again
    Variant values = block->Value2();
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
void BM_LookupByHalving(benchmark::State& state) { Lookups(state, "TRUE"); }
void BM_LookupInOrder(benchmark::State& state) { Lookups(state, "FALSE"); }
BENCHMARK(BM_LookupByHalving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupInOrder)->Unit(benchmark::kMillisecond);

}  // namespace
