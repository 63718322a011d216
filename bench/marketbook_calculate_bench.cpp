// What a user waits for at `calculate`: a running balance B1 = A1, Bi = B(i-1) + Ai of 2,000 to
// 8,000 rows recalculated, beside the plain approach, a loop computing the same balances over
// doubles. Each formula is computed once, so both grow with the rows alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_home.h"
#include "console.h"
#include "session.h"

namespace {

void Step(marketbook::Session& session, const std::string& line) {
  session.Run(marketbook::SplitWords(line));
}

void BM_CalculateRunningBalance(benchmark::State& state) {
  BenchHome home("marketbook-calculate-bench");
  const int rows = static_cast<int>(state.range(0));
  std::FILE* out = std::fopen("/dev/null", "w");
  {
    marketbook::Options options;
    marketbook::Console console(out, out, false, true);
    marketbook::Session session(options, console);
    const std::string last = std::to_string(rows);
    Step(session, "new");
    Step(session, "formula A1:A" + last + " =ROW()");
    Step(session, "formula B1 =A1");
    Step(session, "formula B2:B" + last + " =B1+A2");
    for (auto _ : state) Step(session, "calculate");
  }
  std::fclose(out);
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CalculateRunningBalance)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The peer: the same balances over doubles, A read as the row number, as =ROW() gives it.
void BM_PlainRunningBalance(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<double> a(static_cast<std::size_t>(rows)), b(a.size());
  for (auto _ : state) {
    for (int i = 0; i < rows; ++i) a[static_cast<std::size_t>(i)] = i + 1;
    double balance = 0;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = balance += a[i];
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PlainRunningBalance)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
