// Taking 100 tranches of one symbol back against a journal of 1,000 and 10,000 rows, their
// opening rows the lowest of the journal: the selection checked, every opening row searched,
// the window confirmed, the journal rows, the cash and the tranche rows gone, the tidy-up and
// the recount. Beside it the plain approach: the same journal rows and tranche rows deleted by
// their known addresses, with no search, no window and no cash. Both should grow linearly in the
// journal's rows: the search reads the journal once and walks it once per tranche in memory.
// Counters: the cell reads and writes of one undo (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/cell_counters.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

constexpr int kTranches = 100;

struct Portfolio : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  pa::Ref<ph::Worksheet> sheet;
  pa::Ref<ph::Worksheet> journal;

  // A group row, a symbol row and 100 tranche rows; a journal of `rows` rows whose last 100
  // opened the tranches.
  explicit Portfolio(int rows) : HoldivoHost("hdvo-undo-bench") {
    book = NewBookWithP1();
    sheet = book->FindSheet("P1");
    journal = book->FindSheet("P1_Transactions");
    const std::string shares = pf->TWP("J2"), long_side = pf->TWP("T2"), buy = pf->TWP("L2");
    const int body = 2 + kTranches;
    sheet->Range(Variant("A6:Q" + std::to_string(5 + body)))->Insert(Variant(ph::xl::ShiftDown));
    pa::SafeArray cells = pa::SafeArray::Matrix(body, 11);
    cells.At(1, 1) = Variant("'G");
    cells.At(1, 2) = Variant("'          ");
    for (int r = 2; r <= body; ++r) {
      cells.At(r, 1) = Variant("'G");
      cells.At(r, 2) = Variant("'S");
      cells.At(r, 6) = Variant("'" + shares);
      if (r == 2) {
        cells.At(r, 3) = Variant(1.0);
        cells.At(r, 11) = Variant(0.0);
        continue;
      }
      cells.At(r, 3) = Variant::Date(45000 + r);
      cells.At(r, 5) = Variant("'" + long_side);
      cells.At(r, 8) = Variant(10.0);
      cells.At(r, 9) = Variant(5.0);
      cells.At(r, 10) = Variant(1.0);
      cells.At(r, 11) = Variant(51.0);
    }
    sheet->Range(Variant("A6:K" + std::to_string(5 + body)))->SetValue(Variant(std::move(cells)));
    pf->CountAll(book->Name(), "P1");
    pa::SafeArray entries = pa::SafeArray::Matrix(rows, 9);
    for (int r = 1; r <= rows; ++r) {
      const bool opening = r > rows - kTranches;
      entries.At(r, 1) = Variant(opening ? "G" : "A");
      entries.At(r, 2) = Variant(opening ? "S" : "OTHER");
      entries.At(r, 3) = Variant::Date(opening ? 45000 + r - (rows - kTranches) + 2 : 40000);
      entries.At(r, 4) = Variant(buy);
      entries.At(r, 5) = Variant(shares);
      entries.At(r, 6) = Variant(10.0);
      entries.At(r, 7) = Variant(5.0);
      entries.At(r, 8) = Variant(50.0);
      entries.At(r, 9) = Variant(1.0);
    }
    const std::string last = std::to_string(2 + rows);
    journal->Range(Variant("A3:I" + last))->SetValue(Variant(std::move(entries)));
    journal->Range(Variant("I2"))->SetFormula(Variant("=SUM(I3:I" + last + ")"));
    sheet->Select();
    sheet->Range(Variant("C8:C" + std::to_string(7 + kTranches)))->Select();
  }
};

void Report(benchmark::State& state, const ph::CellCounts& counts, int rows) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
  state.counters["journal_rows"] = rows;
}

void BM_UndoTranches(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  pu::ScriptedDriver script;
  pu::ScopedModalDriver use(script);
  ph::CellCounts total;
  for (auto _ : state) {
    state.PauseTiming();
    auto p = std::make_unique<Portfolio>(rows);
    script.Press("cmdOK").Answer(pu::vbOK);
    ph::ResetCellCallCounts();
    state.ResumeTiming();
    p->pf->DeleteSymbolTransaction();
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    if (script.Pending() != 0 || !pa::CStr(p->journal->Cells(3 + rows - kTranches, 1)->Value()).empty())
      state.SkipWithError("the tranches did not go");
    p.reset();
    state.ResumeTiming();
  }
  Report(state, total, rows);
}
BENCHMARK(BM_UndoTranches)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain approach: the journal's last 100 rows and the 100 tranche rows deleted by address.
void BM_PlainDeleteRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto p = std::make_unique<Portfolio>(rows);
    state.ResumeTiming();
    p->journal->Range(Variant("A" + std::to_string(3 + rows - kTranches) + ":I" + std::to_string(2 + rows)))
        ->Delete(Variant(ph::xl::ShiftUp));
    p->sheet->Range(Variant("A7:Q" + std::to_string(7 + kTranches)))->Delete(Variant(ph::xl::ShiftUp));
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  Report(state, ph::CellCounts{}, rows);
}
BENCHMARK(BM_PlainDeleteRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
