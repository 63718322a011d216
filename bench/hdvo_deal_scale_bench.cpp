// A portfolio that grows deal by deal: 2,000 purchases (10 groups, 100 symbols, days spread over
// four years) booked one by one through the deal dialog, as a user enters them. A deal should cost
// the same whatever the book already holds: the counters give the CPU time of the deals around
// the 100th and around the 2,000th (the median of 20 each) and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "hdvo/cportfolio.h"
#include "hdvo_bench_support.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
namespace pr = platform::runtime;
using pa::Variant;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median of the deals `from` to `from + 19` (from 0), in milliseconds.
double MedianMs(std::vector<double> times, std::size_t from) {
  std::vector<double> part(times.begin() + static_cast<std::ptrdiff_t>(from),
                           times.begin() + static_cast<std::ptrdiff_t>(from + 20));
  std::nth_element(part.begin(), part.begin() + 10, part.end());
  return part[10] * 1e3;
}

void BM_DealsOneByOne(benchmark::State& state) {
  const auto deals = static_cast<std::size_t>(state.range(0));
  std::vector<double> times(deals);
  for (auto _ : state) {
    hdvo_bench::HoldivoHost host("hdvo-deal-scale-bench");
    pu::ScriptedDriver script;
    pu::ScopedModalDriver use_script(script);
    pa::Ref<ph::Workbook> book = host.app->Workbooks()->Add();
    host.pf->FirstPortfolio(host.pf->GetProperty(book->Name(), "kolPortfolio"));
    host.pf->CreatePortfolio(*book, "P1", "1", "100000000", "$", "$", "$", "1", "1");
    book->FindSheet("P1")->Activate();
    const double first_day = pr::DateSerial(2020, 1, 1);
    for (std::size_t i = 0; i < deals; ++i) {
      const double day = first_day + static_cast<double>((i * 37) % 1460);
      const std::string date = std::to_string(pr::Month(day)) + "/" + std::to_string(pr::Day(day)) + "/" +
                               std::to_string(pr::Year(day));
      script.SetText("cmbGroupName", "G" + std::to_string(i % 10))
          .SetText("cmbTikker", "S" + std::to_string(100 + (i * 7) % 100))
          .SetText("DTPDate", date)
          .SetText("txtNumber", "10")
          .SetText("txtPrice", std::to_string(20 + i % 30))
          .SetText("txtCommission", "1")
          .Press("cmdBuy");
      const double start = CpuSeconds();
      host.pf->Buy();
      times[i] = CpuSeconds() - start;
    }
    if (script.Pending() != 0) state.SkipWithError("a deal was not booked");
    const Variant last =
        book->FindSheet("P1_Transactions")->Cells(static_cast<std::int32_t>(deals) + 2, 1)->Value2();
    if (last.IsEmpty()) state.SkipWithError("the journal misses deals");
  }
  if (deals >= 2000) {
    const double at_100 = MedianMs(times, 90), at_2000 = MedianMs(times, 1980);
    state.counters["deal_100_ms"] = at_100;
    state.counters["deal_2000_ms"] = at_2000;
    state.counters["ratio"] = at_2000 / at_100;
  }
}
BENCHMARK(BM_DealsOneByOne)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
