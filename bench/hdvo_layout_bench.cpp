// The portfolio library's layout as the settings command lays it again: the last conditional
// format of each table cell, the row colours by kind, the value cells, the journal and the Total
// lines, and the number formats, over 10 and 30 portfolios of 250 and 1,000 position rows. The
// time should grow linearly in the rows (and in the portfolios). Beside it the plain approach:
// one colour for the whole table and one format call per formatted column, with no row tests,
// no conditional formats and no journal, the floor of what the row-by-row layout costs.
// Counters: the cell reads and writes one re-application makes (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/cell_counters.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

// A workbook of `portfolios` portfolios, each with `rows` position rows: a group row every 20,
// then a symbol row and its holding rows.
struct Portfolios : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  int portfolios, rows;

  Portfolios(int portfolios_, int rows_)
      : HoldivoHost("hdvo-layout-bench"), portfolios(portfolios_), rows(rows_) {
    book = app->Workbooks()->Add();
    for (int p = 1; p <= portfolios; ++p) {
      const std::string name = "P" + std::to_string(p);
      Create(*book, name);
      ph::Worksheet& sheet = *book->FindSheet(name);
      sheet.Range(Variant("7:" + std::to_string(6 + rows)))->Insert(Variant(ph::xl::ShiftDown));
      pa::SafeArray cells = pa::SafeArray::Matrix(rows, 3);
      for (int r = 1; r <= rows; ++r) {
        const int k = (r - 1) % 20;
        cells.At(r, 1) = Variant("Common");
        cells.At(r, 2) = k == 0 ? Variant(std::string(10, ' ')) : Variant("S" + std::to_string(r / 20));
        if (k == 1) cells.At(r, 3) = Variant(1.0);
        if (k > 1) cells.At(r, 3) = Variant(1.5 + k);
      }
      sheet.Range(Variant("A7:C" + std::to_string(6 + rows)))->SetValue(Variant(std::move(cells)));
    }
    app->ScreenUpdating = false;
  }
};

void Report(benchmark::State& state, const ph::CellCounts& counts, int portfolios, int rows) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
  state.counters["rows"] = static_cast<double>(portfolios) * rows;
}

void BM_ReapplyColoursAndFormats(benchmark::State& state) {
  const auto portfolios = static_cast<int>(state.range(0));
  const auto rows = static_cast<int>(state.range(1));
  Portfolios work(portfolios, rows);
  ph::CellCounts total;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    work.pf->AllPortfolio_FormatConditions(*work.book);
    work.pf->AllPortfolio_color_Table(*work.book);
    work.pf->AllPortfolio_NumberFormat(*work.book);
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    state.ResumeTiming();
  }
  Report(state, total, portfolios, rows);
}
BENCHMARK(BM_ReapplyColoursAndFormats)
    ->Args({10, 250})
    ->Args({10, 1000})
    ->Args({30, 1000})
    ->Unit(benchmark::kMillisecond);

// The plain approach: per portfolio the table's fill and font, the value cells' and the Total
// lines', each written as one range, and the eight formatted columns of the rows one call each.
void BM_PlainRangeWideLayout(benchmark::State& state) {
  const auto portfolios = static_cast<int>(state.range(0));
  const auto rows = static_cast<int>(state.range(1));
  Portfolios work(portfolios, rows);
  ph::CellCounts total;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    for (int p = 1; p <= portfolios; ++p) {
      ph::Worksheet& sheet = *work.book->FindSheet("P" + std::to_string(p));
      const std::string last = std::to_string(6 + rows);
      pa::Ref<ph::Range> table = sheet.Range(Variant("A6:Q" + last));
      table->Interior()->SetColor(Variant(work.pf->GroupBackColor()));
      table->Font()->SetColor(Variant(work.pf->TickerForeColorP()));
      pa::Ref<ph::Range> values = sheet.Range(Variant("F3:O3"));
      values->Interior()->SetColor(Variant(work.pf->GroupBackColor()));
      values->Font()->SetColor(Variant(work.pf->TickerForeColorP()));
      values->SetNumberFormat(Variant("0.00"));
      for (const char* column : {"B", "G", "I", "K", "L", "M", "N"})
        sheet.Range(Variant(std::string(column) + "6:" + column + last))->SetNumberFormat(Variant("0.00"));
      sheet.Range(Variant("O6:O" + last))->SetNumberFormat(Variant("0.00%"));
      ph::Worksheet& totals = *work.book->FindSheet("Total");
      pa::Ref<ph::Range> lines = totals.Range(Variant("A3:M" + std::to_string(2 + 3 * portfolios)));
      lines->Interior()->SetColor(Variant(work.pf->GroupBackColor()));
      lines->Font()->SetColor(Variant(work.pf->TickerForeColorP()));
    }
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    state.ResumeTiming();
  }
  Report(state, total, portfolios, rows);
}
BENCHMARK(BM_PlainRangeWideLayout)
    ->Args({10, 250})
    ->Args({10, 1000})
    ->Args({30, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
