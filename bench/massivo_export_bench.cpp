// The export macro on the largest table it takes (heading in row 1, 64,999 records down to row
// 65,000) in each of the twelve formats, beside a plain writer that formats the same block of
// values straight into a file; and the CSV export at growing row counts, which should grow
// linearly.
#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "massivo/library.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/system/paths.h"
#include "writers.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

constexpr std::int32_t kMostRecords = 64999;
// Has to match the seven entries of `headings` below, which the heading loop indexes up to this
// count, and the column numbers 1 to 7 that the fill loop writes.
constexpr int kColumns = 7;

// A project with one ticker row and its filled data sheet. `home` is declared first, so it is
// built before the constructor body asks for the C: root and is destroyed after every reference
// below it.
struct Project {
  BenchHome home{"massivo-export-bench"};
  pa::Ref<ph::Application> app;
  pa::Ref<massivo::CMassivo> controller;
  pa::Ref<ph::Worksheet> data;
  pa::Ref<ph::Worksheet> settings;

  explicit Project(std::int32_t records) {
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
    app = ph::Application::Create();
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    auto addin = addins::OpenAddinFromText(
        *app, *massivon, std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    app->Workbooks()->Add();
    controller = pa::MakeRef<massivo::CMassivo>();
    controller->ExcelApplication(pa::Variant(app));
    controller->ThisWorkbookApplication(pa::Variant(addin));
    controller->CreateNewDownloaderProject();
    // Looked up only after `CreateNewDownloaderProject` has run on the new workbook, since the
    // writes below need the settings sheet to be there.
    settings = app->ActiveWorkbook()->FindSheet(massivo::kSettingsSheet);
    // Row 3 is the ticker row that `Run` selects. The name in F3 is also the name given to the
    // data sheet, and I3 lists seven fields for the seven columns.
    settings->Range(pa::Variant("A3"))->SetValue(pa::Variant("IBM"));
    settings->Range(pa::Variant("F3"))->SetValue(pa::Variant("IBM"));
    settings->Range(pa::Variant("I3"))->SetValue(pa::Variant("d;o;h;l;c;v;oi"));
    data = app->ActiveWorkbook()->Worksheets()->Add();
    data->SetName("IBM");
    const char* headings[] = {"Date", "Open", "High", "Low", "Close", "Volume", "Open Interest"};
    for (int c = 1; c <= kColumns; ++c) data->Cells(1, c)->SetValue(pa::Variant(headings[c - 1]));
    // The block is 1-based like the sheet's cells. It is filled in memory and set in one write
    // from A2, so 64,999 records end on row 65,000.
    pa::SafeArray block = pa::SafeArray::Matrix(records, kColumns);
    for (int r = 1; r <= records; ++r) {
      // One day a record, rising without gaps: record 1 is serial 30001, 19 February 1982, and
      // record 64,999 still falls in a four-digit year.
      block.Set(r, 1, pa::Variant::Date(30000.0 + r));
      // Prices step in eighths from 100 to 262.375, which a double holds exactly, so their
      // shortest text has at most three decimals. Record 1 opens at 100 + 9 / 8 = 101.125.
      for (int c = 2; c <= 5; ++c) block.Set(r, c, pa::Variant(100.0 + ((r * 7 + c) % 1300) / 8.0));
      block.Set(r, 6, pa::Variant(1000.0 * (r % 97 + 1)));
      block.Set(r, 7, pa::Variant(static_cast<double>(r % 500)));
    }
    data->Range(pa::Variant("A2"))
        ->Resize(pa::Variant(records), pa::Variant(kColumns))
        ->SetValue(pa::Variant(std::move(block)));
  }
  ~Project() {
    // The controller goes before the application quits, and the library's state is reset once both
    // references are dropped. `settings` and `data` are released only after this body.
    controller = nullptr;
    app->Quit();
    app = nullptr;
    massivo::ResetLibraryState();
  }

  // One run of the list on the ticker row, as the batch run enters it.
  bool Run(const std::string& list) {
    // A3 is selected while the settings sheet is active, then the data sheet is brought forward,
    // so the list starts with IBM active and the ticker row still selected behind it.
    settings->Activate();
    settings->Cells(3, 1)->Select();
    data->Activate();
    auto runner = pa::MakeRef<massivo::Ctavex>();
    runner->ExcelApplication(pa::Variant(app));
    runner->Owner(pa::Variant(controller));
    // The macro gets a string of its own, so whatever it does to its argument, the caller's list
    // is the same on the next iteration.
    std::string copy = list;
    return runner->RunMyMacro(copy) == "Ok";
  }
};

Project& Largest() {
  // Built on first use, ahead of the caller's timed loop, and then shared by the format runs and
  // the plain writer, so the costly fill happens once. It lives until the process exits.
  static Project project(kMostRecords);
  return project;
}

void BM_ExportFormat(benchmark::State& state) {
  Project& project = Largest();
  const std::string key(massivo::kExportKeys[static_cast<std::size_t>(state.range(0))]);
  state.SetLabel(key);
  // For the key csv the list reads `exportdata(csv, C:\Export)`.
  const std::string list = "exportdata(" + key + ", C:\\Export)";
  for (auto _ : state)
    if (!project.Run(list)) state.SkipWithError("the list failed");
  if (!std::filesystem::is_directory(platform::system::DriveRoot('C') + "/Export"))
    state.SkipWithError("no file");
  // Counts records, so the reported item rate is records a second and compares directly with the
  // plain writer's.
  state.SetItemsProcessed(state.iterations() * kMostRecords);
}
// Both ends are included, giving indexes 0 to 11 into `kExportKeys`.
BENCHMARK(BM_ExportFormat)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

// The peer: the same block read from the sheet at once and written as the csv format's lines
// (YYYYMMDD and six numbers) with the shortest number text, through a buffered file stream.
void AppendNumber(std::string& line, const pa::Variant& value) {
  // The shortest text of a double takes at most 24 characters, so the conversion cannot run out of
  // room. `to_chars` writes no terminator, hence the append by end pointer.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value.AsDouble()).ptr;
  line.append(text, end);
}

void BM_PlainCsvWriter(benchmark::State& state) {
  Project& project = Largest();
  const std::string path = platform::system::DriveRoot('C') + "/plain.csv";
  for (auto _ : state) {
    // The read from the sheet is inside the timed loop, because the export has to get its values
    // from the sheet too. `values` refers into `block`, which must outlive it.
    const pa::Variant block = project.data->Range(pa::Variant("A2"))
                                  ->Resize(pa::Variant(kMostRecords), pa::Variant(kColumns))
                                  ->Value();
    const pa::SafeArray& values = block.Array();
    // Binary mode leaves the explicit CR LF below untouched. The stream closes at the end of each
    // iteration, so the final flush is timed as well.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string line;
    for (std::int32_t r = 1; r <= kMostRecords; ++r) {
      const auto parts = platform::runtime::SplitDate(values.Get(r, 1).AsDate());
      // Record 1 becomes `19820219,101.125,101.25,101.375,101.5,2000,1`.
      line = std::to_string(parts.year * 10000 + parts.month * 100 + parts.day);
      for (int c = 2; c <= kColumns; ++c) {
        line.push_back(',');
        AppendNumber(line, values.Get(r, c));
      }
      line.append("\r\n");
      out << line;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMostRecords);
}
BENCHMARK(BM_PlainCsvWriter)->Unit(benchmark::kMillisecond);

void BM_ExportCsvByRecords(benchmark::State& state) {
  const auto records = static_cast<std::int32_t>(state.range(0));
  // Each size gets its own project, built before the loop so that filling the sheet is not timed.
  Project project(records);
  for (auto _ : state)
    if (!project.Run("exportdata(csv, C:\\Export)")) state.SkipWithError("the list failed");
  state.SetItemsProcessed(state.iterations() * records);
  state.SetComplexityN(records);
}
BENCHMARK(BM_ExportCsvByRecords)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(64999)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
