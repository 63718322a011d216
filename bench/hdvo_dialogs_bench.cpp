// What the user waits for in the transfer and split dialogs on a portfolio of 1,000 and 5,000
// position rows (two symbols of one group, each with half the rows as tranches): a keystroke in
// a ratio box of the split dialog (the grid rebuilt from tblForSplit, then checked against the
// ratio) and a change of the transfer's source symbol (the source's holding looked up, the
// destination's rows and price refreshed). Beside them the plain approach: the position rows
// read in one call and walked once for the symbol. All should grow linearly in the rows.
// Counters: the cell reads and writes of one action (platform/host/cell_counters.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/frm_split.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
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
namespace pu = platform::ui;
using pa::Variant;

struct Portfolio : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  pa::Ref<ph::Worksheet> sheet;
  int rows;

  // A group row, then for each of the symbols S0 and S1 a symbol row and its tranches.
  explicit Portfolio(int body) : HoldivoHost("hdvo-dialogs-bench"), rows(body) {
    book = NewBookWithP1();
    sheet = book->FindSheet("P1");
    const std::string shares = pf->TWP("J2"), long_side = pf->TWP("T2");
    sheet->Range(Variant("A6:Q" + std::to_string(5 + body)))->Insert(Variant(ph::xl::ShiftDown));
    pa::SafeArray cells = pa::SafeArray::Matrix(body, 11);
    cells.At(1, 1) = Variant("'G");
    cells.At(1, 2) = Variant("'          ");
    const int half = (body - 1) / 2;
    for (int r = 2; r <= body; ++r) {
      const bool first = r - 2 < half;
      const bool symbol_row = r == 2 || r == 2 + half;
      cells.At(r, 1) = Variant("'G");
      cells.At(r, 2) = Variant(first ? "'S0" : "'S1");
      cells.At(r, 6) = Variant("'" + shares);
      if (symbol_row) {
        cells.At(r, 3) = Variant(1.0);
        cells.At(r, 11) = Variant(0.0);
        continue;
      }
      cells.At(r, 3) = Variant::Date(40000 + r);
      cells.At(r, 5) = Variant("'" + long_side);
      cells.At(r, 8) = Variant(10.0);
      cells.At(r, 9) = Variant(5.0);
      cells.At(r, 10) = Variant(1.0);
      cells.At(r, 11) = Variant(51.0);
    }
    sheet->Range(Variant("A6:K" + std::to_string(5 + body)))->SetValue(Variant(std::move(cells)));
    pf->CountAll(book->Name(), "P1");
    sheet->Select();
    pf->ActiveNameWoorkbook(book->Name());
    pf->ActiveNameSheet("P1");
  }
};

void Report(benchmark::State& state, const ph::CellCounts& counts, int rows) {
  const double n = static_cast<double>(state.iterations());
  state.counters["cell_reads"] = static_cast<double>(counts.reads) / n;
  state.counters["cell_writes"] = static_cast<double>(counts.writes) / n;
  state.counters["rows"] = rows;
}

// A keystroke in txtSplit2: the ratio 1 : 2 or 1 : 3 by turns.
void BM_SplitRatioKeystroke(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Portfolio p(rows);
  hdvo::frmSplit& dialog = hdvo::TheSplitDialog();
  dialog.Owner(p.pf.get());
  hdvo::Add_Combobox(dialog.cmbActive, Variant(p.pf->TWP("J2")));
  dialog.txtSplit1.Text("1");
  ph::ResetCellCallCounts();
  int turn = 0;
  for (auto _ : state) dialog.txtSplit2.Text(++turn % 2 ? "2" : "3");
  Report(state, ph::CellCallCounts(), rows);
  if (dialog.LastRow() < 0) state.SkipWithError("no tranche in the grid");
  dialog.Owner(nullptr);
  pu::Unload(dialog);
}
BENCHMARK(BM_SplitRatioKeystroke)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A change of the transfer's source symbol: S0 and S1 by turns.
void BM_TransferSourceSymbol(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Portfolio p(rows);
  hdvo::frmTransfer& dialog = hdvo::TheTransferDialog();
  dialog.Owner(p.pf.get());
  p.pf->ListPortfolioTransfer(p.pf->ReturnMasNamePortfolio("\t"));
  const Variant entries = p.pf->ReturnMasNamePortfolio(" - ");
  hdvo::Add_Combobox(dialog.cmbPortfolioIn, entries);
  hdvo::Add_Combobox(dialog.cmbPortfolioOut, entries);
  hdvo::Add_Combobox(dialog.cmbActiveIn,
                     p.pf->GetArrayMas(*p.addin->FindSheet("Parameters")->Range(Variant("J2:J8"))));
  hdvo::Add_Combobox(dialog.cmbActiveOut,
                     p.pf->GetArrayMas(*p.addin->FindSheet("Parameters")->Range(Variant("J6:J7"))));
  hdvo::Add_Combobox(dialog.cmbLongShortIn,
                     p.pf->GetArrayMas(*p.addin->FindSheet("Parameters")->Range(Variant("T2:T3"))));
  ph::ResetCellCallCounts();
  int turn = 0;
  for (auto _ : state) dialog.cmbTikkerIn.ListIndex(++turn % 2);
  Report(state, ph::CellCallCounts(), rows);
  if (dialog.txtNumberIn.Caption() == "0") state.SkipWithError("no holding found");
  dialog.Owner(nullptr);
  pu::Unload(dialog);
}
BENCHMARK(BM_TransferSourceSymbol)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The plain approach: the position rows read in one call, the symbol's tranches added up.
void BM_PlainReadAndWalk(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Portfolio p(rows);
  ph::ResetCellCallCounts();
  int turn = 0;
  double held = 0;
  for (auto _ : state) {
    const std::string symbol = ++turn % 2 ? "S1" : "S0";
    const Variant block = p.sheet->Range(Variant("A6:Q" + std::to_string(5 + rows)))->Value2();
    const pa::SafeArray& cells = block.Array();
    held = 0;
    for (int r = 1; r <= rows; ++r)
      if (pa::CStr(cells.Get(r, 2)) == symbol && pa::CStr(cells.Get(r, 3)) != "1")
        held += pa::CDbl(cells.Get(r, 8));
    benchmark::DoNotOptimize(held);
  }
  Report(state, ph::CellCallCounts(), rows);
}
BENCHMARK(BM_PlainReadAndWalk)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
