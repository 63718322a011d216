// The converter on version-1 projects of growing ticker tables (every row with a Yahoo source,
// six field letters and a qualified macro list), beside what the conversion cannot do without:
// opening the same file and saving it under the output name.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "addins/addins.h"
#include "bench_home.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/paths.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

constexpr const char* kInput = "C:\\Old.xls";
constexpr const char* kOutput = "C:\\New.xls";

// Writes the version-1 project to kInput once and closes it, so both benchmarks start from the
// same file on disk and differ only in what they do with it. The application and controller stay
// alive across all iterations.
struct Setup {
  BenchHome home{"massivo-convert-bench"};
  pa::Ref<ph::Application> app;
  pa::Ref<massivo::CMassivo> controller;

  explicit Setup(std::int64_t rows) {
    // The folder behind the C drive must exist before the SaveAs below, since both file names lie
    // directly in its root.
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
    app = ph::Application::Create();
    ph::InstallWorkbookFiles(*app);
    const addins::Addin* massivon = addins::FindAddin("Massivon.xla");
    auto addin = addins::OpenAddinFromText(
        *app, *massivon, std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + massivon->textFile);
    controller = pa::MakeRef<massivo::CMassivo>();
    controller->ExcelApplication(pa::Variant(app));
    controller->ThisWorkbookApplication(pa::Variant(addin));

    std::string cells =
        "A1 = Ticker\nB1 = Start Date\nC1 = End Date\nJ1 = Autorun Macro\nA2 = Defaults\nH2 = Yahoo\n"
        "I2 = dohlcv\n";
    // Odd rows name the source Yahoo and even ones YAHOOHIST, so both spellings are met. Row 3
    // becomes A3 = T3, F3 = T3, H3 = Yahoo, I3 = dohlcv and J3 = Old.xls!Indicators;old!Charts,
    // whose two items qualify the macro with the input's name, once with its extension and once
    // without.
    for (std::int64_t r = 3; r < rows + 3; ++r) {
      const std::string n = std::to_string(r);
      cells += "A" + n + " = T" + n + "\nF" + n + " = T" + n + "\nH" + n + " = " +
               (r % 2 ? "Yahoo" : "YAHOOHIST") + "\nI" + n + " = dohlcv\nJ" + n +
               " = Old.xls!Indicators;old!Charts\n";
    }
    pa::Ref<ph::Workbook> old = app->Workbooks()->Add();
    pa::Ref<ph::Worksheet> sheet = old->Worksheets()->Item(pa::Variant(1));
    sheet->SetName(massivo::kSettingsSheet);
    ph::FillSheet(*sheet, cells);
    old->SaveAs(pa::Variant(kInput), pa::Variant(-4143));
    // Closed here so that the project has to be read back from the file rather than found already
    // open.
    old->Close();
  }
  ~Setup() {
    controller = nullptr;
    app->Quit();
    app = nullptr;
    massivo::ResetLibraryState();
  }
};

void BM_Convert(benchmark::State& state) {
  Setup setup(state.range(0));
  for (auto _ : state) {
    // The script is declared before the scope that installs it and so outlives it. All its steps
    // are queued before the converter is shown, because that call returns only once the dialog has
    // been answered: two file names, the button, then OK for the message box.
    pu::ScriptedDriver script;
    pu::ScopedModalDriver use(script);
    script.SetText("txtFileNameInput", kInput).SetText("txtFileNameOutput", kOutput).Press("cmdCreate");
    script.Answer(pu::vbOK);
    setup.controller->ShowConverterFromMassivo1IntoMassivo2();
    // Steps left in the script mean the converter stopped before asking for them, so its time
    // would not be that of a full conversion.
    if (script.Pending() != 0) state.SkipWithError("the converter did not run to its end");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline for BM_Convert: the same input opened and saved under the same output name, with no
// conversion between. The time BM_Convert takes beyond this is the cost of converting.
void BM_OpenAndSave(benchmark::State& state) {
  Setup setup(state.range(0));
  for (auto _ : state) {
    pa::Ref<ph::Workbook> book = setup.app->Workbooks()->Open(kInput);
    book->SaveAs(pa::Variant(kOutput), pa::Variant(-4143));
    // Without the close, every iteration would leave one more workbook open in the shared
    // application.
    book->Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Convert)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSave)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
