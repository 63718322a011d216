// The portfolio library's workbook operations that a user waits for, beside the plain host work
// they stand on:
// - the k-th portfolio of a workbook (k = 1, 10, 30): its sheets, names, state and Total block,
//   beside inserting the same template blocks alone; the time should grow at most linearly in k
//   (the Total sheet and the name list grow by one portfolio each);
// - one journal row appended to journals of 1,000 and 10,000 rows (the row, the sort and the
//   sum), beside inserting the template row and sorting the block once; no faster growth than
//   J log J.
// Counters: the cell reads and writes one operation makes (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/host/application.h"
#include "platform/host/cell_counters.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/ui/modal_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

struct Host : hdvo_bench::HoldivoHost {
  Host() : HoldivoHost("hdvo-bench") {}
};

void Report(benchmark::State& state, const ph::CellCounts& counts) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
}

void BM_CreateKthPortfolio(benchmark::State& state) {
  const auto k = static_cast<int>(state.range(0));
  Host host;
  ph::CellCounts total;
  for (auto _ : state) {
    state.PauseTiming();
    pa::Ref<ph::Workbook> book = host.app->Workbooks()->Add();
    for (int i = 1; i < k; ++i) host.Create(*book, "P" + std::to_string(i));
    ph::ResetCellCallCounts();
    state.ResumeTiming();
    host.Create(*book, "P" + std::to_string(k));
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    if (!book->FindSheet("P" + std::to_string(k))) state.SkipWithError("no portfolio made");
    book->Close(Variant(false));
    state.ResumeTiming();
  }
  Report(state, total);
}
BENCHMARK(BM_CreateKthPortfolio)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// The plain approach: the same four template blocks inserted into a new workbook's sheets.
void BM_PlainTemplateBlocks(benchmark::State& state) {
  Host host;
  ph::Worksheet& templates = *host.addin->FindSheet("Portfolio");
  for (auto _ : state) {
    state.PauseTiming();
    pa::Ref<ph::Workbook> book = host.app->Workbooks()->Add();
    state.ResumeTiming();
    for (const auto& [from, to] : {std::pair{"A11:I12", "A1:I2"},
                                   {"A1:Q5", "A1:Q5"},
                                   {"A7:Q8", "A6:Q7"},
                                   {"A30:M32", "A1:M3"},
                                   {"A33:M35", "A3:M5"}}) {
      templates.Range(Variant(from))->Copy();
      book->Worksheets()->Item(Variant(1))->Range(Variant(to))->Insert(Variant(ph::xl::ShiftDown));
    }
    host.app->SetCutCopyMode(false);
    state.PauseTiming();
    book->Close(Variant(false));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainTemplateBlocks)->Unit(benchmark::kMillisecond);

struct Journal {
  Host host;
  pa::Ref<ph::Workbook> book = host.app->Workbooks()->Add();
  pa::Ref<ph::Worksheet> sheet;

  explicit Journal(int rows) {
    host.Create(*book, "P1");
    sheet = book->FindSheet("P1_Transactions");
    const double day = platform::runtime::DateSerial(2024, 1, 1);
    for (int r = 0; r < rows; ++r) {
      const int row = r + 3;
      sheet->Cells(row, 1)->SetValue(Variant("'G" + std::to_string(r % 7)));
      sheet->Cells(row, 2)->SetValue(Variant("'S" + std::to_string(r % 101)));
      sheet->Cells(row, 3)->SetValue(Variant::Date(day + r));
      for (int c = 6; c <= 9; ++c) sheet->Cells(row, c)->SetValue(Variant(r + c));
    }
    // Sorted as the journal keeps it, so every run appends to a sorted journal.
    pa::Ref<ph::Range> block = sheet->Range(Variant("A3:I" + std::to_string(rows + 2)));
    ph::SortOptions sort;
    sort.key1 = block->Columns()->Item(1);
    sort.key2 = block->Columns()->Item(2);
    sort.key3 = block->Columns()->Item(3);
    block->Sort(sort);
  }
};

void BM_JournalAppend(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  Journal journal(rows);
  ph::CellCounts total;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    journal.host.pf->AddTranzTable(journal.book->Name(), "P1", Variant("S50"), Variant::Date(45400),
                                   Variant(""), Variant(10), Variant(2.5), Variant(1), Variant("G3"),
                                   Variant("Stocks(Securities)"), "Buy");
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    // Back to J rows: the appended row goes.
    journal.sheet->Rows()->Item(rows + 3)->Delete();
    state.ResumeTiming();
  }
  Report(state, total);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_JournalAppend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The plain approach: the template row inserted below the journal and the block sorted once.
void BM_PlainInsertAndSort(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  Journal journal(rows);
  ph::Worksheet& templates = *journal.host.addin->FindSheet("Portfolio");
  for (auto _ : state) {
    templates.Range(Variant("A13:I13"))->Copy();
    journal.sheet->Range(Variant("A" + std::to_string(rows + 3) + ":I" + std::to_string(rows + 3)))
        ->Insert(Variant(ph::xl::ShiftDown));
    journal.host.app->SetCutCopyMode(false);
    pa::Ref<ph::Range> block = journal.sheet->Range(Variant("A3:I" + std::to_string(rows + 3)));
    ph::SortOptions sort;
    sort.key1 = block->Columns()->Item(1);
    sort.key2 = block->Columns()->Item(2);
    sort.key3 = block->Columns()->Item(3);
    block->Sort(sort);
    state.PauseTiming();
    journal.sheet->Rows()->Item(rows + 3)->Delete();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainInsertAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
