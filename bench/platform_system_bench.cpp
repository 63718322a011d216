// What the suite waits for in the system services: registry reads and writes (every dialog
// reads its settings), INI reads, and timer dispatch of the message loop.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/clock.h"
#include "platform/system/ini.h"
#include "platform/system/message_loop.h"
#include "platform/system/registry.h"
#include "platform/system/settings.h"

namespace {

using namespace platform::system;

// A private data folder for the run.
const std::string& BenchHome() {
  // The static is initialised once, so the benchmarks that call BenchHome share one folder;
  // mkdtemp overwrites the X's in place, which is why the pattern is a mutable string.
  static const std::string home = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/mbbench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("MARKETBOOK_HOME", pattern.c_str(), 1);
    return pattern;
  }();
  return home;
}

void BM_RegistryReadValue(benchmark::State& state) {
  BenchHome();
  // Stored before timing so that the timed read has a value to find, 120, distinct from the
  // default 0.
  SaveSetting("Bench", "window", "left", "120");
  for (auto _ : state) benchmark::DoNotOptimize(GetSetting("Bench", "window", "left", "0"));
}
BENCHMARK(BM_RegistryReadValue);

void BM_RegistryWriteValue(benchmark::State& state) {
  BenchHome();
  int i = 0;
  // The counter changes the text on each pass, so no write repeats the value before it.
  for (auto _ : state) SaveSetting("Bench", "window", "top", std::to_string(i++));
}
BENCHMARK(BM_RegistryWriteValue);

void BM_IniReadValue(benchmark::State& state) {
  BenchHome();
  // Writes F0 to F49; the timed read then asks for F49, the last key written.
  for (int i = 0; i < 50; ++i)
    WritePrivateProfileString("Function", ("F" + std::to_string(i)).c_str(), "1.5;abc;7", "bench.ini");
  char buffer[1024];
  for (auto _ : state)
    benchmark::DoNotOptimize(
        GetPrivateProfileString("Function", "F49", "", buffer, sizeof buffer, "bench.ini"));
}
BENCHMARK(BM_IniReadValue);

void BM_TimerTicksOnFakeClock(benchmark::State& state) {
  auto clock = std::make_shared<platform::runtime::FakeClock>();
  platform::runtime::SetClock(clock);
  std::int64_t ticks = 0;
  // The intervals run from 100 upwards, to 115 for 16 timers, so the timers do not all share one
  // period.
  for (int i = 0; i < state.range(0); ++i)
    SetTimer(0, 0, 100 + i, [&](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
  for (auto _ : state) PumpMessagesFor(1000);
  state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  // The callbacks hold a reference to the local ticks, so the loop is reset before that variable
  // goes out of scope.
  ResetMessageLoop();
  platform::runtime::SetClock(nullptr);
}
BENCHMARK(BM_TimerTicksOnFakeClock)->Arg(1)->Arg(16);

}  // namespace
