// What `marketbook -e "open FILE"` costs as a whole process (start, open, end) beside the
// in-process read of the same file, a workbook of rows x 10 cells (a text, eight numbers and a
// formula a row, sheets of at most 50,000 rows). Both give the CPU time they took (the
// program's as its process used it, user and system) as their time, the wall time as a
// counter.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_home.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

// POSIX leaves this declaration to the program; BM_ProgramOpen hands it to posix_spawn so the
// child runs with this process's environment.
extern char** environ;

namespace {

using namespace platform::automation;
using namespace platform::host;

constexpr std::int32_t kColumns = 10;
constexpr std::int32_t kRowsPerSheet = 50000;

// The folder is made at the first call and shared by every later one, so all files of a run land
// in one place.
BenchHome& Home() {
  static BenchHome home("host-open-program-bench");
  return home;
}

// The file of a size, written once into the bench's folder.
const std::string& FileOf(std::int32_t rows) {
  static std::map<std::int32_t, std::string> files;
  // An empty path marks a size not written yet. The returned reference stays valid when other
  // sizes are added, since a std::map does not move its elements.
  auto& path = files[rows];
  if (!path.empty()) return path;
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = app->Workbooks()->Add();
  // Rounds up: 50,000 rows need one sheet, 50,001 need two.
  const std::int32_t sheets = (rows + kRowsPerSheet - 1) / kRowsPerSheet;
  while (static_cast<std::int32_t>(wb->SheetList().size()) < sheets)
    wb->Sheets()->Add(Variant(), wb->SheetList().back());
  static const char* tickers[] = {"ABC", "DEF", "GHI", "JKL", "MNO"};
  for (std::int32_t s = 0; s < sheets; ++s) {
    Worksheet& ws = *wb->SheetList()[static_cast<std::size_t>(s)];
    // The last sheet takes the remainder: 120,000 rows split into 50,000, 50,000 and 20,000.
    const std::int32_t n = std::min(kRowsPerSheet, rows - s * kRowsPerSheet);
    for (std::int32_t r = 1; r <= n; ++r) {
      ws.Store().Touch(r, 1).value = std::string(tickers[r % 5]);
      for (std::int32_t c = 2; c < kColumns; ++c) ws.Store().Touch(r, c).value = r * 0.25 + c;
    }
    // The loop fills columns 1 to 9 directly in the store, so their extent is reported here;
    // column J gets its formulas through the range below.
    ws.NoteUsed(n, kColumns - 1);
    ws.Range(Variant("J1:J" + std::to_string(n)))->SetFormula(Variant("=B1*C1"));
  }
  path = Home().path + "/rows" + std::to_string(rows) + ".xlsx";
  WriteWorkbookFile(*wb, path);
  return path;
}

// With RUSAGE_CHILDREN the kernel adds up all children that have ended and been waited for, so a
// caller takes the difference of two readings, the second after waitpid.
double CpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  // Microseconds may add up to more than a second without harm: 0.7 s user and 0.6 s system give
  // 1,300,000 / 1e6 = 1.3.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_ProgramOpen(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const std::string file = FileOf(rows);
  const std::string step = "open " + file;
  std::vector<std::string> args = {MARKETBOOK_PROGRAM, "--quiet", "-e", step};
  // The pointers lead into the strings of `args`, which must stay unchanged while they are in use;
  // the closing null ends the list for posix_spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double wall = 0;
  for (auto _ : state) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is discarded; standard error stays that of the bench.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    // posix_spawn does not search PATH, and it returns the error number itself, so zero means
    // started.
    const int spawned = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      state.SkipWithError("marketbook cannot be started");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal has no exit code, hence WIFEXITED is asked first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("marketbook failed to open the file");
      return;
    }
    state.SetIterationTime(CpuSeconds(RUSAGE_CHILDREN) - before);
  }
  state.counters["wall_ms"] = wall * 1000 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

void BM_InProcessRead(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const std::string& file = FileOf(rows);
  double wall = 0;
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
      // The inner block releases workbook and application before the clocks are read, so their
      // teardown counts, as the program's end does in BM_ProgramOpen.
      Ref<Application> app = Application::Create();
      Ref<Workbook> wb = ReadWorkbookFile(*app, file);
      benchmark::DoNotOptimize(wb->SheetList().size());
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(ProcessCpuSeconds() - before);
  }
  state.counters["wall_ms"] = wall * 1000 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

// UseManualTime reports what SetIterationTime was given; the library's own CPU clock would miss
// the child's work.
BENCHMARK(BM_ProgramOpen)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InProcessRead)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
