// The deal dialog's look-ups on a portfolio of 500 and 5,000 position rows (10 groups, symbols of
// one symbol row and three tranche rows, the calls among them with expiry, strike and
// underlying): choosing a symbol in a sale (derivative fields, data source, quantity held and
// the proposed quantity) and changing the asset kind (layout, the group's symbol list refilled,
// the first symbol looked up, the cost line). Each walks the rows a fixed number of times, so the
// time should grow linearly with them. Beside it the plain approach: the body read once as one
// block of values and the symbol's rows summed in memory.
// Counters: the cell reads and writes of one action (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

constexpr int kGroups = 10;

struct Book : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  pa::Ref<ph::Worksheet> sheet;
  int rows = 0;

  // Every fourth row a symbol row, every other symbol a call; the body written as one block.
  explicit Book(int wanted) : HoldivoHost("hdvo-deal-dialog-bench") {
    book = NewBookWithP1();
    sheet = book->FindSheet("P1");
    const int symbols = (wanted / kGroups - 1) / 4;
    rows = kGroups * (1 + symbols * 4);
    pa::SafeArray body(pa::VarType::Variant, {{1, rows}, {1, 17}});
    int r = 1;
    for (int g = 0; g < kGroups; ++g) {
      const std::string group = "G" + std::to_string(g);
      body.Set(r, 1, Variant(group));
      body.Set(r++, 2, Variant(std::string(10, ' ')));
      for (int s = 0; s < symbols; ++s) {
        const std::string symbol = "S" + std::to_string(100 + s);
        const std::string kind = pf->TWP(s % 2 == 0 ? "J2" : "J3");
        for (int t = 0; t < 4; ++t, ++r) {
          body.Set(r, 1, Variant(group));
          body.Set(r, 2, Variant(symbol));
          body.Set(r, 6, Variant(kind));
          body.Set(r, 17, Variant("YAHOO"));
          if (t == 0) {
            body.Set(r, 3, Variant(1.0));
            if (s % 2 == 1) {
              body.Set(r, 4, Variant::Date(45100));
              body.Set(r, 7, Variant("UND"));
            }
            continue;
          }
          body.Set(r, 3, Variant::Date(45000 + t));
          body.Set(r, 5, Variant(pf->TWP("T2")));
          if (s % 2 == 1) body.Set(r, 7, Variant(50.0));
          body.Set(r, 8, Variant(10.0));
          body.Set(r, 9, Variant(12.5));
        }
      }
    }
    sheet->Range(Variant("A6:Q" + std::to_string(5 + rows)))->Insert(Variant(ph::xl::ShiftDown));
    sheet->Range(Variant("A6:Q" + std::to_string(5 + rows)))->SetValue(Variant(std::move(body)));
    sheet->Activate();
  }
  ~Book() {
    if (hdvo::State().BuyDialog) hdvo::State().BuyDialog->Owner(nullptr);
  }
  // The dialog of a sale, as the deal entry leaves it before showing it: group G5 chosen, its
  // symbols listed, both kinds offered.
  hdvo::frmBuy& Sale() {
    hdvo::frmBuy& d = hdvo::TheBuyDialog();
    pf->PrimaryPut(3);
    pf->ActiveNameWoorkbook(book->Name());
    pf->ActiveNameSheet("P1");
    pf->Operation_LongShort(pf->TWP("T2"));
    d.Caption(pf->TWP("L3"));
    d.cmdBuy.Caption(pf->TWP("L3"));
    d.cmbActive.Clear();
    d.cmbActive.AddItem(pf->TWP("J2"));
    d.cmbActive.AddItem(pf->TWP("J3"));
    d.cmbGroupNameL.Clear();
    d.cmbGroupNameL.AddItem("G5");
    d.Owner(pf.get());
    d.cmbActive.ListIndex(1);
    d.cmbGroupNameL.ListIndex(0);
    return d;
  }
};

void Report(benchmark::State& state, const ph::CellCounts& counts, int rows) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
  state.counters["rows"] = rows;
}

// Choosing a call of the held list: its holding looked up.
void BM_ChooseSymbol(benchmark::State& state) {
  Book b(static_cast<int>(state.range(0)));
  hdvo::frmBuy& d = b.Sale();
  if (d.cmbTikkerL.ListCount() < 2) state.SkipWithError("no symbols listed");
  ph::CellCounts total;
  int k = 0;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    d.cmbTikkerL.ListIndex(k++ % 2);
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
  }
  if (d.txtAvailable.Caption() != "30") state.SkipWithError("the quantity held was not found");
  Report(state, total, b.rows);
}
BENCHMARK(BM_ChooseSymbol)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Changing the asset kind: the whole cascade.
void BM_ChangeKind(benchmark::State& state) {
  Book b(static_cast<int>(state.range(0)));
  hdvo::frmBuy& d = b.Sale();
  ph::CellCounts total;
  int k = 0;
  for (auto _ : state) {
    ph::ResetCellCallCounts();
    d.cmbActive.ListIndex(k++ % 2);
    const ph::CellCounts counts = ph::CellCallCounts();
    total.reads += counts.reads;
    total.writes += counts.writes;
  }
  if (d.cmbTikkerL.ListCount() == 0) state.SkipWithError("no symbols listed");
  Report(state, total, b.rows);
}
BENCHMARK(BM_ChangeKind)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The plain approach to a symbol's look-up: the body's values read once, the symbol's tranche
// quantities summed.
void BM_PlainLookUp(benchmark::State& state) {
  Book b(static_cast<int>(state.range(0)));
  const std::string address = "A6:Q" + std::to_string(5 + b.rows);
  double held = 0;
  for (auto _ : state) {
    const Variant values = b.sheet->Range(Variant(address))->Value2();
    const pa::SafeArray& a = values.Array();
    held = 0;
    for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r)
      if (pa::CStr(a.Get(r, 1)) == "G5" && pa::CStr(a.Get(r, 2)) == "S101" && pa::CStr(a.Get(r, 3)) != "1")
        held += pa::CDbl(a.Get(r, 8));
    benchmark::DoNotOptimize(held);
  }
  if (held != 30) state.SkipWithError("the quantity held was not found");
  Report(state, ph::CellCounts{}, b.rows);
}
BENCHMARK(BM_PlainLookUp)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
