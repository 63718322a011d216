// Placing a deal into a portfolio sheet of 300 and 3,000 position rows (10 groups, 3 tranches a
// symbol): the tranche row, both sorts, the recount of every symbol and group row, the defaults
// and the journal row. Beside it the plain approach: the template row inserted above the spacer
// row and the body sorted once. A deal should grow no faster than R log R in the rows R: every
// look-up and every recount pass walks the rows once.
// Counters: the cell reads and writes one deal makes (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/cell_counters.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

constexpr int kGroups = 10;
constexpr int kTranches = 3;

struct Portfolio : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  pa::Ref<ph::Worksheet> sheet;
  std::string shares, long_side, buy;

  // About `rows` position rows: per group a group row and symbols of one symbol row and three
  // tranche rows each, recounted once.
  explicit Portfolio(int rows) : HoldivoHost("hdvo-positions-bench") {
    book = NewBookWithP1();
    sheet = book->FindSheet("P1");
    shares = pf->TWP("J2");
    long_side = pf->TWP("T2");
    buy = pf->TWP("L2");
    const int symbols = (rows / kGroups - 1) / (kTranches + 1);
    const int body = kGroups * (1 + symbols * (kTranches + 1));
    sheet->Range(Variant("A6:Q" + std::to_string(5 + body)))->Insert(Variant(ph::xl::ShiftDown));
    int row = 6;
    for (int g = 0; g < kGroups; ++g) {
      const std::string group = "G" + std::to_string(g);
      sheet->Cells(row, 1)->SetValue(Variant("'" + group));
      sheet->Cells(row++, 2)->SetValue(Variant("'          "));
      for (int s = 0; s < symbols; ++s) {
        const std::string symbol = "S" + std::to_string(100 + s);
        for (int t = 0; t <= kTranches; ++t, ++row) {
          sheet->Cells(row, 1)->SetValue(Variant("'" + group));
          sheet->Cells(row, 2)->SetValue(Variant("'" + symbol));
          sheet->Cells(row, 6)->SetValue(Variant("'" + shares));
          if (t == 0) {
            sheet->Cells(row, 3)->SetValue(Variant(1.0));
            continue;
          }
          sheet->Cells(row, 3)->SetValue(Variant::Date(45000 + t));
          sheet->Cells(row, 5)->SetValue(Variant("'" + long_side));
          for (int c : {8, 9, 10, 11}) sheet->Cells(row, c)->SetValue(Variant(10.0 * c + t));
        }
      }
    }
    pf->CountAll(book->Name(), "P1");
  }
  std::int32_t BodyRows() {
    return sheet->Range(Variant("P1Total"))->Row() - sheet->Range(Variant("P1LineTitle"))->Row() - 2;
  }
};

void Report(benchmark::State& state, const ph::CellCounts& counts, int rows) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
  state.counters["rows"] = rows;
}

void BM_AddLine(benchmark::State& state) {
  Portfolio p(static_cast<int>(state.range(0)));
  const int rows = p.BodyRows();
  ph::CellCounts total;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    // A later tranche of a symbol in the middle of the sheet.
    p.pf->AddLine(p.book->Name(), "P1", p.long_side, "S101", Variant::Date(45100), Variant(5.0),
                  Variant(12.5), Variant(1.0), Variant(""), "G5", p.shares, Variant::Date(45100), "",
                  Variant(""), "", p.buy, "YAHOO");
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    // Back to R rows: the new tranche, the last of its block, goes.
    const std::string last =
        pa::CStr(p.pf->AddressGroupSymbol(p.book->Name(), "P1", Variant("G5"), Variant("S101"), p.shares));
    const std::string line = last.substr(1);
    p.sheet->Range(Variant("A" + line + ":Q" + line))->Delete(Variant(ph::xl::ShiftUp));
    if (p.BodyRows() != rows) state.SkipWithError("the rows did not come back");
    state.ResumeTiming();
  }
  Report(state, total, rows);
}
BENCHMARK(BM_AddLine)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// The plain approach: the template row inserted above the spacer row and the body sorted once
// by group, symbol and date.
void BM_PlainInsertAndSort(benchmark::State& state) {
  Portfolio p(static_cast<int>(state.range(0)));
  const int rows = p.BodyRows();
  ph::Worksheet& templates = *p.addin->FindSheet("Portfolio");
  for (auto _ : state) {
    const std::string line = std::to_string(6 + rows);
    templates.Range(Variant("A6:Q6"))->Copy();
    p.sheet->Range(Variant("A" + line + ":Q" + line))->Insert(Variant(ph::xl::ShiftDown));
    p.app->SetCutCopyMode(false);
    p.sheet->Cells(6 + rows, 1)->SetValue(Variant("'G5"));
    p.sheet->Cells(6 + rows, 2)->SetValue(Variant("'S101"));
    p.sheet->Cells(6 + rows, 3)->SetValue(Variant::Date(45100));
    pa::Ref<ph::Range> block = p.sheet->Range(Variant("A6:Q" + line));
    ph::SortOptions sort;
    sort.key1 = block->Columns()->Item(1);
    sort.key2 = block->Columns()->Item(2);
    sort.key3 = block->Columns()->Item(3);
    block->Sort(sort);
    state.PauseTiming();
    // The sorted row sits at the end of its block: the row below G5's S101 tranches.
    for (int r = 6; r <= 6 + rows; ++r)
      if (pa::CStr(p.sheet->Cells(r, 3)->Value2()) == "45100") {
        p.sheet->Range(Variant("A" + std::to_string(r) + ":Q" + std::to_string(r)))
            ->Delete(Variant(ph::xl::ShiftUp));
        break;
      }
    state.ResumeTiming();
  }
  Report(state, ph::CellCounts{}, rows);
}
BENCHMARK(BM_PlainInsertAndSort)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
