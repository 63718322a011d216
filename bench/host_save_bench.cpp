// The save a user waits for: a workbook of 50,000 rows x 10 columns (a text, eight numbers and
// a formula with its value per row: 500,000 cells) saved by the host, beside libxlsxwriter
// writing the same cells into a file by itself, in its default mode (what the host uses) and in
// its constant-memory mode (rows streamed in order). The host's save should stay within 1.05x of
// the library's default mode.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>

#include "bench_home.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace {

using namespace platform::automation;
using namespace platform::host;

constexpr std::int32_t kRows = 50000;
constexpr std::int32_t kColumns = 10;
const char* const kTickers[] = {"ABC", "DEF", "GHI", "JKL", "MNO"};

double Number(std::int32_t r, std::int32_t c) { return r * 0.25 + c; }

// The files go into a folder of the benchmark's own, removed at the end.
const std::string& Folder() {
  static const BenchHome home("host-save-bench");
  return home.path;
}

void HostSave(benchmark::State& state) {
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = app->Workbooks()->Add();
  Worksheet& ws = *wb->SheetList().front();
  for (std::int32_t r = 1; r <= kRows; ++r) {
    ws.Store().Touch(r, 1).value = std::string(kTickers[r % 5]);
    for (std::int32_t c = 2; c < kColumns; ++c) ws.Store().Touch(r, c).value = Number(r, c);
  }
  ws.NoteUsed(kRows, kColumns - 1);
  ws.Range(Variant("J1:J" + std::to_string(kRows)))->SetFormula(Variant("=B1*C1"));
  const std::string path = Folder() + "/host.xlsx";
  for (auto _ : state) WriteWorkbookFile(*wb, path);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// The same cells row by row straight into the library: texts, numbers, and the formula with the
// value the host computes for it. Arg: 1 for the constant-memory mode.
void LibraryAlone(benchmark::State& state) {
  const std::string path = Folder() + "/library.xlsx";
  for (auto _ : state) {
    lxw_workbook_options options{};
    options.constant_memory = state.range(0) ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (std::int32_t r = 1; r <= kRows; ++r) {
      const auto row = static_cast<lxw_row_t>(r - 1);
      worksheet_write_string(sheet, row, 0, kTickers[r % 5], nullptr);
      for (std::int32_t c = 2; c < kColumns; ++c)
        worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c - 1), Number(r, c), nullptr);
      const std::string formula = "B" + std::to_string(r) + "*C" + std::to_string(r);
      worksheet_write_formula_num(sheet, row, kColumns - 1, formula.c_str(), nullptr,
                                  Number(r, 2) * Number(r, 3));
    }
    if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("the library's save failed");
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

BENCHMARK(HostSave)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
