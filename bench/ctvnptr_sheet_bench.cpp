// Prediction on the worksheet. Predict: a 3-input, 2-output network writes its outputs for
// 1,000, 5,000 and 10,000 rows; the time per row should stay flat (the cells are read once,
// not per row). Chart: one training epoch over 5,000 patterns with the dialog redrawing its
// chart (targets beside the network's answers) should stay within 2x of the same epoch with
// no dialog listening.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ctvnptr/frm_main.h"
#include "ctvnptr/predictor3.h"
#include "marketbook/built_servers.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/servers.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = "/tmp/ctvnptr-sheet-bench-XXXXXX";
    if (mkdtemp(f.data())) setenv("MARKETBOOK_HOME", f.c_str(), 1);
    platform::system::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    return f;
  }();
  return folder;
}

// rows × columns of values from `first` on the sheet, as one block write.
void Fill(ph::Worksheet& sheet, const std::string& first, std::int32_t rows, std::int32_t columns,
          double seed) {
  pa::SafeArray values = pa::SafeArray::Matrix(rows, columns);
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= columns; ++c) values.Set(r, c, pa::Variant(std::sin(seed * r + c)));
  sheet.Range(pa::Variant(first))
      ->Resize(pa::Variant(rows), pa::Variant(columns))
      ->SetValue(pa::Variant(std::move(values)));
}

void Predict(benchmark::State& state) {
  Folder();
  const auto rows = static_cast<std::int32_t>(state.range(0));
  auto app = ph::Application::Create();
  auto book = app->Workbooks()->Add();
  ph::Worksheet& sheet = *book->ActiveSheet();
  sheet.SetName("Data");
  Fill(sheet, "A2", rows, 3, 0.37);
  Fill(sheet, "E2", rows, 2, 0.11);
  ctvnptr::Predictor3 p;
  p.ExcelApplication(pa::Variant(pa::Ref<pa::Object>(app)));
  const std::string last = std::to_string(rows + 1);
  p.CellInputs("Data!A2:C" + last);
  p.CellOutputs("Data!E2:F" + last);
  p.CellPredictInputs("Data!A2:C" + last);
  p.CellPredictOutputs("Data!H2:I" + last);
  if (p.PrepareData() != 0) state.SkipWithError("training data");
  p.CreateNetwork();
  for (auto _ : state) p.Predict();
  state.SetItemsProcessed(state.iterations() * rows);
  p.UnloadfrmMain();
}
BENCHMARK(Predict)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Epoch(benchmark::State& state, bool chart) {
  Folder();
  constexpr std::int32_t kPatterns = 5000;
  ctvnptr::Predictor3 p;
  pa::SafeArray x(pa::VarType::Variant, {{1, kPatterns}, {1, 3}});
  pa::SafeArray y(pa::VarType::Variant, {{1, kPatterns}, {1, 1}});
  for (std::int32_t r = 1; r <= kPatterns; ++r) {
    for (std::int32_t c = 1; c <= 3; ++c) x.Set(r, c, pa::Variant(std::sin(0.37 * r + c)));
    y.Set(r, 1, pa::Variant(std::cos(0.05 * r)));
  }
  p.inputs(pa::Variant(std::move(x)));
  p.outputs(pa::Variant(std::move(y)));
  p.CreateNetwork();
  p.MaxEpochCount(1);
  p.Error(0);
  if (!chart) p.Dialog()->Owner(nullptr);
  for (auto _ : state) p.TrainNetwork();
  if (chart && p.Dialog()->Chart.ChartGroups(1).PointsCount() != kPatterns)
    state.SkipWithError("chart not drawn");
  state.SetItemsProcessed(state.iterations() * kPatterns);
  p.Dialog()->Owner(&p);
  p.UnloadfrmMain();
}
void EpochWithChart(benchmark::State& state) { Epoch(state, true); }
void EpochWithoutChart(benchmark::State& state) { Epoch(state, false); }
BENCHMARK(EpochWithChart)->Unit(benchmark::kMillisecond);
BENCHMARK(EpochWithoutChart)->Unit(benchmark::kMillisecond);

}  // namespace
