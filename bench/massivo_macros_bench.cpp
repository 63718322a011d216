// A ticker row's macro list of 30 indicator items over data blocks of 250, 5,000 and 65,000
// records, with the add-in's formula macros only noting their calls: the time per item should
// grow no more than linearly with the records (each item finds its columns afresh).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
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

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

// Must stay a multiple of five: `MacroList` adds five items a round, so 30 gives six rounds, and
// the item rate is computed from this number.
constexpr int kItems = 30;

// Each round names the same target cells again, so later rounds work on a sheet the earlier ones
// have already been through.
std::string MacroList() {
  std::string list;
  for (int k = 0; k < kItems / 5; ++k)
    list +=
        "wilderrsi(H1,close,14);mvavgsimple(I1,close,20);stochasticoscillator(J1,14,3);pivotpointsfloor(K1);"
        "cci(M1,20);";
  return list;
}

// The registered macros keep a pointer to this object to count into `calls`, so it must not be
// copied or moved while the application lives.
struct Project {
  BenchHome home{"massivo-macros-bench"};
  pa::Ref<ph::Application> app;
  pa::Ref<massivo::CMassivo> controller;
  long calls = 0;

  explicit Project(std::int32_t rows) {
    app = ph::Application::Create();
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    auto addin = addins::OpenAddinFromText(
        *app, *massivon, std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    app->AddAddin("Chartivo.xla");
    const pa::Variant levels(pa::SafeArray::Vector(1, 7));
    for (const char* macro : {"MyFormula", "MyFormula4", "UslFormat", "MyOutPut"})
      app->RegisterMacro(std::string("Chartivo.xla!") + macro, [this, levels](std::vector<pa::Variant>&) {
        // The count is all the work done here, which keeps the add-in's own calculation out of the
        // timing. The benchmark reads it afterwards to prove that items got this far.
        ++calls;
        return levels;
      });
    app->Workbooks()->Add();
    controller = pa::MakeRef<massivo::CMassivo>();
    controller->ExcelApplication(pa::Variant(app));
    controller->ThisWorkbookApplication(pa::Variant(addin));
    controller->CreateNewDownloaderProject();
    pa::Ref<ph::Worksheet> settings = app->ActiveWorkbook()->FindSheet(massivo::kSettingsSheet);
    settings->Range(pa::Variant("A3"))->SetValue(pa::Variant("IBM"));
    settings->Range(pa::Variant("F3"))->SetValue(pa::Variant("IBM"));
    pa::Ref<ph::Worksheet> data = app->ActiveWorkbook()->Worksheets()->Add();
    data->SetName("IBM");
    const char* headers[] = {"Date", "Open", "High", "Low", "Close", "Volume"};
    for (int c = 1; c <= 6; ++c) data->Cells(1, c)->SetValue(pa::Variant(headers[c - 1]));
    pa::SafeArray block = pa::SafeArray::Matrix(rows, 6);
    for (int r = 1; r <= rows; ++r) {
      block.Set(r, 1, pa::Variant::Date(30000.0 + r));
      // Whole numbers from 100 to 112, the volume included; the first record's open is 100 + 9 %
      // 13 = 109.
      for (int c = 2; c <= 6; ++c) block.Set(r, c, pa::Variant(100.0 + (r * 7 + c) % 13));
    }
    data->Range(pa::Variant("A2"))
        ->Resize(pa::Variant(rows), pa::Variant(6))
        ->SetValue(pa::Variant(std::move(block)));
    // Done once for all iterations: row 3 stays selected on the settings sheet while the data
    // sheet is the active one.
    settings->Activate();
    settings->Cells(3, 1)->Select();
    data->Activate();
  }
  ~Project() {
    // The application, which holds the counting macros, is quit and dropped while `calls` still
    // exists.
    controller = nullptr;
    app->Quit();
    app = nullptr;
    massivo::ResetLibraryState();
  }
};

void BM_MacroListPerItem(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  Project project(rows);
  const std::string list = MacroList();
  for (auto _ : state) {
    // A new runner for each pass, with its own copy of the list, so no pass starts from what the
    // last one left in either.
    auto runner = pa::MakeRef<massivo::Ctavex>();
    runner->ExcelApplication(pa::Variant(project.app));
    runner->Owner(pa::Variant(project.controller));
    std::string copy = list;
    if (runner->RunMyMacro(copy) != "Ok") state.SkipWithError("the list failed");
  }
  // A list can return "Ok" without any formula macro being called; such a run would time nothing
  // of interest, so it is reported as an error.
  if (project.calls == 0) state.SkipWithError("no item reached the add-in");
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetComplexityN(rows);
}
// With no curve named, the library fits its standard ones to the three sizes and reports the best
// match.
BENCHMARK(BM_MacroListPerItem)->Arg(250)->Arg(5000)->Arg(65000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
