// Importing an exchange sheet of 100 and 1,000 holdings (10 groups, a call every fifth row), and of
// 100 to 2,000 holdings in 50 groups, into an empty portfolio: the title and row checks and the replay, one
// booking a row. Beside it the same holdings booked through AddLine and EditMoneyPortfolio directly, which is
// what the checks and the replay add to. Each booking sorts and recounts the rows held, so a row should cost
// no more than R log R in the rows R already held: "per_row" is the time of one row, in seconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

struct Holding {
  std::string group, symbol, kind, underlying;
  double day, quantity, price, strike;
};

struct Exchange : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> sheet_book;  // the exchange sheet
  pa::Ref<ph::Workbook> book;        // the target portfolio P1
  std::vector<Holding> holdings;
  std::string long_held, buy, call;

  explicit Exchange(int rows, int groups = 10) : HoldivoHost("hdvo-exchange-bench") {
    long_held = pf->TWP("U2");
    buy = pf->TWP("L2");
    call = pf->TWP("J3");
    const std::string shares = pf->TWP("J2");
    for (int i = 0; i < rows; ++i) {
      const bool option = i % 5 == 4;
      holdings.push_back({"G" + std::to_string(i % groups), "S" + std::to_string(100 + (i / groups) % 40),
                          option ? call : shares, option ? "U" + std::to_string(i % 7) : "", 45000.0 + i,
                          10.0 + i % 9, 20.0 + (i % 13) * 0.5, option ? 25.0 : 0.0});
    }
    sheet_book = app->Workbooks()->Add();
    ph::Worksheet& sheet = *sheet_book->Worksheets()->Item(Variant(1));
    sheet.Range(Variant("A1:L1"))
        ->SetValue(addin->FindSheet("Portfolio")->Range(Variant("A19:L19"))->Value());
    pa::SafeArray block = pa::SafeArray::Matrix(rows, 12);
    for (int r = 0; r < rows; ++r) {
      const Holding& h = holdings[static_cast<std::size_t>(r)];
      const bool option = h.kind == call;
      block.At(r + 1, 1) = Variant("'" + h.group);
      block.At(r + 1, 2) = Variant("'" + h.symbol);
      block.At(r + 1, 3) = Variant::Date(h.day);
      block.At(r + 1, 5) = Variant("'" + long_held);
      block.At(r + 1, 6) = Variant("'" + h.kind);
      block.At(r + 1, 7) = Variant(h.quantity);
      block.At(r + 1, 8) = Variant(h.price);
      if (option) {
        block.At(r + 1, 9) = Variant("'" + h.underlying);
        block.At(r + 1, 10) = Variant(h.strike);
        block.At(r + 1, 11) = Variant::Date(46000);
      }
      block.At(r + 1, 12) = Variant("'YAHOO");
    }
    sheet.Range(Variant("A2:L" + std::to_string(rows + 1)))->SetValue(Variant(std::move(block)));
  }
  // An empty portfolio P1 in a workbook of its own, the one before closed.
  void NewTarget() {
    if (book) book->Close(false);
    book = NewBookWithP1();
  }
  std::int32_t Booked() {
    ph::Worksheet& journal = *book->FindSheet("P1_Transactions");
    std::int32_t n = 0;
    while (!journal.Cells(3 + n, 1)->Value().IsEmpty()) ++n;
    return n;
  }
};

void Finish(benchmark::State& state, Exchange& x, int rows) {
  if (x.Booked() != rows) state.SkipWithError("not every row was booked");
  state.counters["rows"] = rows;
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ImportSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Exchange x(rows, static_cast<int>(state.range(1)));
  const std::string book = x.sheet_book->Name();
  const std::string sheet = x.sheet_book->Worksheets()->Item(Variant(1))->Name();
  for (auto _ : state) {
    state.PauseTiming();
    x.NewTarget();
    x.sheet_book->Activate();
    state.ResumeTiming();
    const bool passed = x.pf->VerifyImportSheet(book, sheet) && x.pf->VerifyImportSheetData(book, sheet);
    x.pf->PrimaryPut(1);
    if (!passed || !x.pf->ImportData(book, sheet, x.book->Name(), "P1"))
      state.SkipWithError("the import failed");
  }
  Finish(state, x, rows);
}
BENCHMARK(BM_ImportSheet)
    ->ArgNames({"rows", "groups"})
    ->Args({100, 10})
    ->Args({1000, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// A book of 50 groups growing from 100 to 2,000 holdings: a row should cost about the same at
// every size, so 2,000 rows take at most 25 times the 100.
BENCHMARK(BM_ImportSheet)
    ->ArgNames({"rows", "groups"})
    ->ArgsProduct({{100, 500, 1000, 2000}, {50}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The plain approach: the same holdings booked straight through the deal-entry code.
void BM_AddLineDirect(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Exchange x(rows);
  for (auto _ : state) {
    state.PauseTiming();
    x.NewTarget();
    x.pf->PrimaryPut(1);
    state.ResumeTiming();
    const std::string target = x.book->Name();
    for (const Holding& h : x.holdings) {
      const bool option = h.kind == x.call;
      x.pf->AddLine(target, "P1", x.long_held, h.symbol, Variant::Date(h.day), Variant(h.quantity),
                    Variant(h.price), Variant("0"), Variant::Date(0), h.group, h.kind, Variant(""),
                    h.underlying, option ? Variant(h.strike) : Variant(""), option ? "12/8/2025" : "", x.buy,
                    "YAHOO");
      x.pf->EditMoneyPortfolio(target, "P1", x.long_held, Variant(h.quantity), Variant(h.price), Variant("0"),
                               h.kind, x.buy, "", "");
    }
  }
  Finish(state, x, rows);
}
BENCHMARK(BM_AddLineDirect)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
