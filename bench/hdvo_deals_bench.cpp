// A sale that closes 499.5 of 500 one-unit tranches of a symbol (first in, first out) on a
// portfolio whose journal holds 1,000 or 10,000 rows: the tranches taken off, the cash, the
// tidy-up and recount, the defaults and the journal row (appended and the journal sorted). It
// should grow linearly in the journal's rows. Beside it the consumption alone against the plain
// approach, which deletes the used-up tranche rows one by one as they are walked.
// Counters: the cell reads and writes one run makes (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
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

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

constexpr int kTranches = 500;

struct Portfolio : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  pa::Ref<ph::Worksheet> sheet;
  pa::Ref<ph::Worksheet> journal;
  std::string shares, long_side, sell;
  int journal_rows = 0;

  explicit Portfolio(int journal_rows_) : HoldivoHost("hdvo-deals-bench"), journal_rows(journal_rows_) {
    book = NewBookWithP1();
    sheet = book->FindSheet("P1");
    journal = book->FindSheet("P1_Transactions");
    shares = pf->TWP("J2");
    long_side = pf->TWP("T2");
    sell = pf->TWP("L3");
    sheet->Range(Variant("A6:Q" + std::to_string(5 + 2 + kTranches)))->Insert(Variant(ph::xl::ShiftDown));
    Fill();
    // The journal as the bookings keep it: in order of group, symbol and date.
    std::vector<std::pair<std::string, int>> deals;
    for (int r = 1; r <= journal_rows; ++r)
      deals.emplace_back("J" + std::to_string(r % 97), 44000 + r % 1000);
    std::sort(deals.begin(), deals.end());
    pa::SafeArray rows = pa::SafeArray::Matrix(journal_rows, 9);
    for (int r = 1; r <= journal_rows; ++r) {
      const auto& [symbol, day] = deals[static_cast<std::size_t>(r - 1)];
      const Variant values[] = {Variant("G"),           Variant(symbol), Variant::Date(day),
                                Variant(pf->TWP("L2")), Variant(shares), Variant(1.0),
                                Variant(10.0),          Variant(10.0),   Variant(1.0)};
      for (int c = 1; c <= 9; ++c) rows.Set(r, c, values[c - 1]);
    }
    journal->Range(Variant("A3:I" + std::to_string(2 + journal_rows)))->SetValue(Variant(std::move(rows)));
  }
  // The group row, the symbol row and 500 tranches of one unit, a day apart; then the recount.
  void Fill() {
    pa::SafeArray rows = pa::SafeArray::Matrix(2 + kTranches, 11);
    rows.Set(1, 1, Variant("Tech"));
    rows.Set(1, 2, Variant("          "));
    for (int r = 2; r <= 2 + kTranches; ++r) {
      rows.Set(r, 1, Variant("Tech"));
      rows.Set(r, 2, Variant("ABC"));
      rows.Set(r, 6, Variant(shares));
      if (r == 2) {
        rows.Set(r, 3, Variant(1.0));
        continue;
      }
      rows.Set(r, 3, Variant::Date(45000 + r));
      rows.Set(r, 5, Variant(long_side));
      rows.Set(r, 8, Variant(1.0));
      rows.Set(r, 9, Variant(12.5));
      rows.Set(r, 10, Variant(1.0));
      rows.Set(r, 11, Variant(13.5));
    }
    sheet->Range(Variant("A6:K" + std::to_string(7 + kTranches)))->SetValue(Variant(std::move(rows)));
    pf->CountAll(book->Name(), "P1");
  }
  // Back to the 500 tranches and the journal's rows.
  void Restore() {
    const std::int32_t body = sheet->Range(Variant("P1Total"))->Row() - 7;
    if (body > 0) sheet->Range(Variant("A6:Q" + std::to_string(5 + body)))->Delete(Variant(ph::xl::ShiftUp));
    sheet->Range(Variant("A6:Q" + std::to_string(7 + kTranches)))->Insert(Variant(ph::xl::ShiftDown));
    Fill();
    for (std::int32_t r = 3; r <= 3 + journal_rows; ++r)
      if (pa::CStr(journal->Cells(r, 4)->Value2()) == sell) {
        journal->Range(Variant("A" + std::to_string(r) + ":I" + std::to_string(r)))
            ->Delete(Variant(ph::xl::ShiftUp));
        break;
      }
  }
};

void Report(benchmark::State& state, const ph::CellCounts& counts, int rows) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
  state.counters["journal_rows"] = rows;
}

void BM_FifoSale(benchmark::State& state) {
  Portfolio p(static_cast<int>(state.range(0)));
  hdvo::frmBuy& d = hdvo::TheBuyDialog();
  ph::CellCounts total;
  for (auto _ : state) {
    state.PauseTiming();
    d.cmbActive.AddItem(p.shares);
    d.cmbActive.ListIndex(0);
    d.txtNumber.Text("499.5");
    d.txtPrice.Text("15");
    d.txtCommission.Text("4.95");
    d.DTPDate.Value(Variant::Date(46000));
    ph::ResetCellCallCounts();
    state.ResumeTiming();
    p.pf->PrimaryPut(3);
    p.pf->Sell_BuyToCover(p.long_side, 3, p.book->Name(), "P1", p.sell, "Tech", "ABC");
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    if (pa::CStr(p.sheet->Range(Variant("H8"))->Value2()) != "0.5")
      state.SkipWithError("the sale did not book");
    d.cmbActive.Clear();
    p.Restore();
    state.ResumeTiming();
  }
  Report(state, total, p.journal_rows);
}
BENCHMARK(BM_FifoSale)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Runs `take` (which should leave 0.5 in the first tranche row) once an iteration from the 500
// tranches, counting its cell calls.
template <class Take>
void Consumption(benchmark::State& state, Take take) {
  Portfolio p(0);
  ph::CellCounts total;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    take(p);
    state.PauseTiming();
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
    if (pa::CStr(p.sheet->Range(Variant("H8"))->Value2()) != "0.5") state.SkipWithError("nothing was taken");
    p.Restore();
    state.ResumeTiming();
  }
  Report(state, total, 0);
}

// The consumption alone: the used-up rows go in one deletion.
void BM_TakeTranches(benchmark::State& state) {
  Consumption(state, [](Portfolio& p) {
    p.pf->SellToStockTable(p.book->Name(), "P1", "Tech", p.shares, "ABC", p.long_side, "500", "499.5", "0",
                           "0");
  });
}
BENCHMARK(BM_TakeTranches)->Unit(benchmark::kMillisecond);

// The plain approach: the tranches walked oldest first, each used-up row deleted on its own.
void BM_PlainRowByRow(benchmark::State& state) {
  Consumption(state, [](Portfolio& p) {
    double left = 499.5;
    while (left > 0) {
      const double held = pa::CDbl(p.sheet->Range(Variant("H8"))->Value2());
      if (held > left) {
        p.sheet->Range(Variant("H8"))->SetValue(Variant(held - left));
        break;
      }
      left -= held;
      p.sheet->Range(Variant("A8:Q8"))->Delete(Variant(ph::xl::ShiftUp));
    }
  });
}
BENCHMARK(BM_PlainRowByRow)->Unit(benchmark::kMillisecond);

}  // namespace
