// Workbook files users wait for: writing and reading rows x 10 columns (a text, eight numbers
// and a formula per row, the numbers short or of full precision; sheets of at most 50,000 rows, since a sheet
// holds 65,536), and, on the same file, liborcus loading it into its own document model for comparison; and
// saving a workbook with charts over its columns beside the same workbook without them, and saving a workbook
// opened from a file beside one built in memory; reading on the large grid as well. Each run reports the peak
// memory it added (resident set, from the kernel's high-water mark).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <string>

#include "peak_memory.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace {

using namespace platform::automation;
using namespace platform::host;

constexpr std::int32_t kColumns = 10;
constexpr std::int32_t kRowsPerSheet = 50000;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "host-files-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return pattern;
  }();
  return folder;
}

// Numbers of a quarter (short texts), or of full precision (a third: 17 digits each, as
// computed series hold), which the writer writes as their shortest exact texts.
Ref<Workbook> Build(Application& app, std::int32_t rows, bool fullDigits = false) {
  Ref<Workbook> wb = app.Workbooks()->Add();
  const std::int32_t sheets = (rows + kRowsPerSheet - 1) / kRowsPerSheet;
  while (static_cast<std::int32_t>(wb->SheetList().size()) < sheets)
    wb->Sheets()->Add(Variant(), wb->SheetList().back());
  static const char* tickers[] = {"ABC", "DEF", "GHI", "JKL", "MNO"};
  for (std::int32_t s = 0; s < sheets; ++s) {
    Worksheet& ws = *wb->SheetList()[static_cast<std::size_t>(s)];
    const std::int32_t n = std::min(kRowsPerSheet, rows - s * kRowsPerSheet);
    for (std::int32_t r = 1; r <= n; ++r) {
      ws.Store().Touch(r, 1).value = std::string(tickers[r % 5]);
      for (std::int32_t c = 2; c < kColumns; ++c)
        ws.Store().Touch(r, c).value = fullDigits ? r / 3.0 + c : r * 0.25 + c;
    }
    ws.NoteUsed(n, kColumns - 1);
    ws.Range(Variant("J1:J" + std::to_string(n)))->SetFormula(Variant("=B1*C1"));
  }
  return wb;
}

// The file of a size, written once.
const std::string& FileOf(std::int32_t rows, bool fullDigits = false) {
  static std::map<std::pair<std::int32_t, bool>, std::string> files;
  auto& path = files[{rows, fullDigits}];
  if (path.empty()) {
    Ref<Application> app = Application::Create();
    Ref<Workbook> wb = Build(*app, rows, fullDigits);
    path = Folder() + "/rows" + std::to_string(rows) + (fullDigits ? "full" : "") + ".xlsx";
    WriteWorkbookFile(*wb, path);
  }
  return path;
}

void WriteNumbers(benchmark::State& state, bool fullDigits) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = Build(*app, rows, fullDigits);
  const std::string path = Folder() + "/write.xlsx";
  PeakMemory peak;
  for (auto _ : state) WriteWorkbookFile(*wb, path);
  state.counters["peak_MB"] = peak.AddedMb();
  state.counters["file_MB"] = std::filesystem::file_size(path) / 1048576.0;
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

void BM_Write(benchmark::State& state) { WriteNumbers(state, false); }
void BM_WriteFullDigits(benchmark::State& state) { WriteNumbers(state, true); }

void ReadNumbers(benchmark::State& state, bool fullDigits) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const std::string& path = FileOf(rows, fullDigits);
  PeakMemory peak;
  for (auto _ : state) {
    Ref<Application> app = Application::Create();
    Ref<Workbook> wb = ReadWorkbookFile(*app, path);
    benchmark::DoNotOptimize(wb->SheetList().size());
  }
  state.counters["peak_MB"] = peak.AddedMb();
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

void BM_Read(benchmark::State& state) { ReadNumbers(state, false); }
void BM_ReadFullDigits(benchmark::State& state) { ReadNumbers(state, true); }

// The same on the grid of version 12.0 (1,048,576 x 16,384), as a current host opens files.
void BM_ReadLargeGrid(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const std::string& path = FileOf(rows);
  PeakMemory peak;
  for (auto _ : state) {
    Ref<Application> app = Application::Create();
    app->SetVersion("12.0");
    Ref<Workbook> wb = ReadWorkbookFile(*app, path);
    benchmark::DoNotOptimize(wb->SheetList().size());
  }
  state.counters["peak_MB"] = peak.AddedMb();
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

void BM_LiborcusDocument(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const std::string& path = FileOf(rows);
  PeakMemory peak;
  for (auto _ : state) {
    orcus::spreadsheet::document doc{{1048576, 16384}};
    orcus::spreadsheet::import_factory factory(doc);
    orcus::orcus_xlsx loader(&factory);
    loader.read_file(path);
    benchmark::DoNotOptimize(doc.get_sheet_count());
  }
  state.counters["peak_MB"] = peak.AddedMb();
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

// Four charts over the first sheet's rows: a line of one column, a four-series stock chart and a
// column chart embedded in the sheet, and a line chart on a chart sheet of its own.
void AddCharts(Workbook& wb, std::int32_t rows) {
  Worksheet& ws = *wb.SheetList().front();
  const std::string last = std::to_string(std::min(rows, kRowsPerSheet));
  auto series = [&](Chart& chart, std::int32_t column) {
    Ref<Series> s = chart.NewSeries();
    s->SetXValues(Variant("=" + ws.Name() + "!R1C2:R" + last + "C2"));
    s->SetValues(Variant("=" + ws.Name() + "!R1C" + std::to_string(column) + ":R" + last + "C" +
                         std::to_string(column)));
  };
  auto embedded = [&](std::int32_t type, std::initializer_list<std::int32_t> columns) {
    Ref<Chart> chart = ws.ChartObjects()->AddChart(600, 20, 360, 216)->Chart();
    for (std::int32_t c : columns) series(*chart, c);
    chart->SetChartType(type);
    chart->SetHasTitle(true);
  };
  embedded(xlchart::Line, {3});
  embedded(xlchart::StockOHLC, {3, 4, 5, 6});
  embedded(xlchart::ColumnClustered, {7});
  Ref<Chart> sheet = wb.Charts()->Add();
  series(*sheet, 8);
  sheet->SetChartType(xlchart::Line);
}

void WriteBench(benchmark::State& state, bool charts) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = Build(*app, rows);
  if (charts) AddCharts(*wb, rows);
  const std::string path = Folder() + (charts ? "/with-charts.xlsx" : "/without-charts.xlsx");
  PeakMemory peak;
  for (auto _ : state) WriteWorkbookFile(*wb, path);
  state.counters["peak_MB"] = peak.AddedMb();
  state.counters["file_MB"] = std::filesystem::file_size(path) / 1048576.0;
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}
void BM_WriteWithoutCharts(benchmark::State& state) { WriteBench(state, false); }
void BM_WriteWithCharts(benchmark::State& state) { WriteBench(state, true); }

// Saving a workbook opened from a file, which carries what the file held into the saved one
// (the written package is read back and its parts completed), beside BM_Write's workbook of the
// same cells built in memory.
void BM_WriteOpened(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = ReadWorkbookFile(*app, FileOf(rows));
  const std::string path = Folder() + "/write-opened.xlsx";
  PeakMemory peak;
  for (auto _ : state) WriteWorkbookFile(*wb, path);
  state.counters["peak_MB"] = peak.AddedMb();
  state.counters["file_MB"] = std::filesystem::file_size(path) / 1048576.0;
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
}

BENCHMARK(BM_WriteOpened)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWithoutCharts)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWithCharts)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFullDigits)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFullDigits)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLargeGrid)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiborcusDocument)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
