// The cost every traced procedure call pays: the frame's push and pop with tracing off.
#include <benchmark/benchmark.h>

#include "common/error_handler.h"
#include "common/traced_procedure.h"

namespace {

void BM_TracedProcedureCall(benchmark::State& state) {
  common::CErrorHandler handler(common::profiles::Download());
  handler.StartUp();
  int value = 0;
  for (auto _ : state) {
    common::TracedProcedure frame(handler, "cvdl.CSession.Start");
    frame.Step([&] { ++value; });
    benchmark::DoNotOptimize(frame.Result(value));
  }
}
BENCHMARK(BM_TracedProcedureCall);

// Three nested traced calls, as a download under a session under the manager.
void BM_NestedTracedCalls(benchmark::State& state) {
  common::CErrorHandler handler(common::profiles::Download());
  handler.StartUp();
  int value = 0;
  for (auto _ : state) {
    common::TracedProcedure outer(handler, "cvdl.CManager.Run");
    outer.Step([&] {
      common::TracedProcedure middle(handler, "cvdl.CSession.Start");
      middle.Step([&] {
        common::TracedProcedure inner(handler, "cvdl.CDataSourceYahooHitorical.CDataSource_Download");
        inner.Step([&] { ++value; });
      });
    });
    outer.Exit();
  }
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_NestedTracedCalls);

}  // namespace
