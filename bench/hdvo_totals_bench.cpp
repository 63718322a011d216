// What a user waits for after a booking and when the other add-ins ask for their lists, on
// portfolio sheets of 10 groups with symbols of one symbol row and three tranche rows each:
// - the recount `CountAll` at 100, 1,000 and 10,000 position rows, beside the plain approach
//   (the body read once and one total written per symbol and group row); it should grow
//   linearly;
// - the tidy-up after a sale `Delete_TikkerDate_Group_CountALL` with 10, 50 and 100 % of the
//   tranches emptied, at 500 and 5,000 rows, beside the plain approach of one deletion per
//   emptied row from the bottom up; the counter `per_removed` is the time per removed row,
//   which should stay within 12 times at the larger sheet;
// - the three request lists (`HistoricalData`, `Add_masOptions`, `CreateMasDividends`) at 50,
//   500 and 5,000 rows, beside one read of the body; they should grow linearly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/testing/fake_download.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo_bench_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace cdt = common::testing;
using pa::Variant;

constexpr int kGroups = 10;
constexpr int kTranches = 3;

struct Portfolio : hdvo_bench::HoldivoHost {
  pa::Ref<ph::Workbook> book;
  pa::Ref<ph::Worksheet> sheet;
  std::string shares, call, long_side;
  int symbols = 0;

  explicit Portfolio(int rows) : HoldivoHost("hdvo-totals-bench") {
    book = NewBookWithP1();
    sheet = book->FindSheet("P1");
    shares = pf->TWP("J2");
    call = pf->TWP("J3");
    long_side = pf->TWP("T2");
    symbols = std::max(1, (rows / kGroups - 1) / (kTranches + 1));
    Lay();
    pf->CountAll(book->Name(), "P1");
  }
  int Body() const { return kGroups * (1 + symbols * (kTranches + 1)); }
  // The rows written as one block above the spacer row; every fifth symbol a call option.
  void Lay() {
    const int body = Body();
    sheet->Range(Variant("A6:Q" + std::to_string(5 + body)))->Insert(Variant(ph::xl::ShiftDown));
    pa::SafeArray block(pa::VarType::Variant, {pa::ArrayBound{1, body}, pa::ArrayBound{1, 17}});
    int row = 1;
    for (int g = 0; g < kGroups; ++g) {
      const std::string group = "G" + std::to_string(g);
      block.Set(row, 1, Variant(group));
      block.Set(row++, 2, Variant(std::string(10, ' ')));
      for (int s = 0; s < symbols; ++s) {
        const std::string symbol = "S" + std::to_string(100 + s);
        const std::string& kind = s % 5 == 4 ? call : shares;
        for (int t = 0; t <= kTranches; ++t, ++row) {
          block.Set(row, 1, Variant(group));
          block.Set(row, 2, Variant(symbol));
          block.Set(row, 6, Variant(kind));
          block.Set(row, 17, Variant(s % 5 == 4 ? "INOOPTIONS(NYMEX)" : "YAHOOREALTIME"));
          if (t == 0) {
            block.Set(row, 3, Variant(1.0));
            block.Set(row, 7, Variant("IDX"));
            continue;
          }
          block.Set(row, 3, Variant::Date(45000 + t));
          block.Set(row, 4, Variant::Date(45000 + t));
          block.Set(row, 5, Variant(long_side));
          for (int c : {8, 9, 10, 11}) block.Set(row, c, Variant(10.0 * c + t));
        }
      }
    }
    sheet->Range(Variant("A6:Q" + std::to_string(5 + body)))->SetValue(Variant(std::move(block)));
  }
  // Empties every n-th tranche's cost (as a sale leaves it); the number emptied.
  int Empty(int percent) {
    const Variant costs = sheet->Range(Variant("C6:C" + std::to_string(5 + Body())))->Value2();
    int emptied = 0, tranche = 0;
    for (int r = 1; r <= Body(); ++r) {
      const Variant& c = costs.Array().Get(r, 1);
      if (c.IsEmpty() || pa::CStr(c) == "1") continue;
      if (tranche++ % 100 < percent) {
        sheet->Cells(5 + r, 11)->SetValue(Variant("sold"));
        ++emptied;
      }
    }
    return emptied;
  }
};

void BM_CountAll(benchmark::State& state) {
  Portfolio p(static_cast<int>(state.range(0)));
  for (auto _ : state) p.pf->CountAll(p.book->Name(), "P1");
  state.counters["rows"] = p.Body();
}
BENCHMARK(BM_CountAll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainRecount(benchmark::State& state) {
  Portfolio p(static_cast<int>(state.range(0)));
  const std::string body = "A6:Q" + std::to_string(5 + p.Body());
  for (auto _ : state) {
    const Variant values = p.sheet->Range(Variant(body))->Value2();
    double group = 0;
    for (int r = p.Body(); r >= 1; --r) {
      const Variant& h = values.Array().Get(r, 8);
      if (pa::CStr(values.Array().Get(r, 3)) == "1" || pa::CStr(values.Array().Get(r, 2)).starts_with(' '))
        p.sheet->Cells(5 + r, 8)->SetValue(Variant(group));
      else if (!h.IsEmpty())
        group += pa::CDbl(h);
    }
  }
  state.counters["rows"] = p.Body();
}
BENCHMARK(BM_PlainRecount)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

template <bool kPlain>
void Removal(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int percent = static_cast<int>(state.range(1));
  Portfolio p(rows);
  int removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Back to the laid rows: whatever the last run left above the spacer row goes first.
    const int left = p.sheet->Range(Variant("P1Total"))->Row() - 2;
    if (left >= 6) p.sheet->Range(Variant("A6:Q" + std::to_string(left)))->Delete(Variant(ph::xl::ShiftUp));
    p.Lay();
    p.pf->CountAll(p.book->Name(), "P1");
    removed += p.Empty(percent);
    state.ResumeTiming();
    if (kPlain) {
      // One deletion per row whose cost reads as no number, from the bottom up.
      const int bottom = p.sheet->Range(Variant("P1Total"))->Row() - 1;
      for (int r = bottom; r >= 6; --r)
        if (!pa::IsNumeric(p.sheet->Cells(r, 11)->Value2()))
          p.sheet->Range(Variant("A" + std::to_string(r) + ":Q" + std::to_string(r)))
              ->Delete(Variant(ph::xl::ShiftUp));
    } else {
      p.pf->Delete_TikkerDate_Group_CountALL(p.book->Name(), "P1");
    }
  }
  state.counters["rows"] = p.Body();
  state.counters["per_removed"] = benchmark::Counter(
      static_cast<double>(removed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_TidyUp(benchmark::State& state) { Removal<false>(state); }
void BM_PlainRowByRowRemoval(benchmark::State& state) { Removal<true>(state); }
BENCHMARK(BM_TidyUp)->ArgsProduct({{500, 5000}, {10, 50, 100}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainRowByRowRemoval)
    ->ArgsProduct({{500, 5000}, {10, 50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

struct Sources {
  cdt::FakeManagerRegistration registration{[] {
    auto source = [](const char* name, std::int32_t flags, const char* server) {
      auto s = pa::MakeRef<cdt::FakeSource>(name, flags, std::vector<cdt::FakeParameterDef>{});
      s->Setting("DATASERVER", server);
      return s;
    };
    return std::vector<pa::Ref<cdt::FakeSource>>{source("YAHOOREALTIME", 512 | 1, "YAHOO"),
                                                 source("YAHOOHIST", 256 | 1 | 32, "YAHOO"),
                                                 source("INOOPTIONS", 4 | 512, "INO")};
  }()};
};

void BM_RequestLists(benchmark::State& state) {
  Sources sources;
  Portfolio p(static_cast<int>(state.range(0)));
  p.sheet->Select();
  p.sheet->Range(Variant("A6"))->Select();
  std::int64_t listed = 0;
  for (auto _ : state) {
    Variant options, quotes;
    p.pf->HistoricalData(options, quotes);
    const Variant deals = p.pf->Add_masOptions(p.book->Name(), "P1");
    const Variant dividends = p.pf->CreateMasDividends(p.book->Name(), "P1");
    listed += quotes.IsArray() + dividends.IsArray() + (deals.IsArray() || p.symbols < 5);
  }
  // Every fifth symbol is an option: a sheet of fewer symbols lists none.
  if (listed != 3 * state.iterations()) state.SkipWithError("a list came back empty");
  state.counters["rows"] = p.Body();
}
BENCHMARK(BM_RequestLists)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PlainBodyRead(benchmark::State& state) {
  Portfolio p(static_cast<int>(state.range(0)));
  const std::string body = "A6:Q" + std::to_string(5 + p.Body());
  for (auto _ : state) benchmark::DoNotOptimize(p.sheet->Range(Variant(body))->Value());
  state.counters["rows"] = p.Body();
}
BENCHMARK(BM_PlainBodyRead)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
