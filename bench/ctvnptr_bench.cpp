// Prediction speed. Training: epochs over 5,000 patterns of a 10-22-1 network through
// Predictor3, beside a plain loop of the engine's LearnBack and GetMaximumWeightDelta on the
// same patterns scaled beforehand; what the class adds (reading and converting the stored
// cells, scaling, the events and one message pump per epoch) should stay within 1.5x. Epochs
// of 5-12-1 (1,000 and 5,000 patterns) and 10-22-1 networks trained with the dialog listening
// (its training chart runs every pattern through the network after each epoch, and once more
// when the network is ready) beside FANN's epochs in double on the same scaled patterns and
// topology, pattern by pattern, kEpochs an iteration on both sides: within 1.5x. Files: saving
// and loading networks of about 10^5 and 10^6 weights, which should grow linearly.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "ctvnptr/predictor3.h"
#include "marketbook/built_servers.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"
#include "platform/system/servers.h"

#ifdef CTVNPTR_BENCH_FANN
#include <doublefann.h>
#endif

namespace {

namespace pa = platform::automation;

constexpr std::int32_t kPatterns = 5000;
constexpr std::int32_t kInputs = 10;
constexpr std::int32_t kHidden = 22;
constexpr std::int32_t kEpochs = 5;

// Registers the engine's server once, in a state folder of the benchmark's own.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = "/tmp/ctvnptr-bench-XXXXXX";
    if (mkdtemp(f.data())) setenv("MARKETBOOK_HOME", f.c_str(), 1);
    platform::system::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    return f;
  }();
  return folder;
}

double Value(std::int32_t r, std::int32_t c) { return 10 * std::sin(0.37 * r + 0.11 * c) + c; }
double Target(std::int32_t r) { return std::cos(0.05 * r); }

// Patterns as worksheet values, indexed from 1.
void Patterns(ctvnptr::Predictor3& p, std::int32_t inputs, std::int32_t rows) {
  pa::SafeArray x(pa::VarType::Variant, {{1, rows}, {1, inputs}});
  pa::SafeArray y(pa::VarType::Variant, {{1, rows}, {1, 1}});
  for (std::int32_t r = 1; r <= rows; ++r) {
    for (std::int32_t c = 1; c <= inputs; ++c) x.Set(r, c, pa::Variant(Value(r, c)));
    y.Set(r, 1, pa::Variant(Target(r)));
  }
  p.inputs(pa::Variant(std::move(x)));
  p.outputs(pa::Variant(std::move(y)));
}

void TrainPredictor(benchmark::State& state) {
  Folder();
  ctvnptr::Predictor3 p;
  p.Dialog()->suiNN.Item("NEURONSCOUNT").Value = kHidden;
  Patterns(p, kInputs, kPatterns);
  p.CreateNetwork();
  p.MaxEpochCount(kEpochs);
  p.Error(0);
  for (auto _ : state) p.TrainNetwork();
  state.SetItemsProcessed(state.iterations() * kPatterns * kEpochs);
  p.UnloadfrmMain();
}
BENCHMARK(TrainPredictor)->Unit(benchmark::kMillisecond);

void TrainPlainLoop(benchmark::State& state) {
  Folder();
  auto object = pa::CreateObject(ctvnet::CLSID_NeuralNetwork);
  auto* engine = pa::InterfaceOf<ctvnet::INeuralNetwork>(object.get());
  pa::SafeArray sizes(pa::VarType::Long, {{0, 1}});
  sizes.Set(0, pa::Variant(kHidden));
  sizes.Set(1, pa::Variant(std::int32_t{1}));
  engine->CreateNetworkEx(2, kInputs, &sizes, 0.3, 3);
  engine->SetNju(0.3);
  engine->SetMju(0.6);
  // The same patterns, scaled once into -0.4 .. 0.4 by each column's range.
  std::vector<double> low(kInputs, 1e300), high(kInputs, -1e300);
  double y_low = 1e300, y_high = -1e300;
  for (std::int32_t r = 1; r <= kPatterns; ++r) {
    for (std::int32_t c = 0; c < kInputs; ++c) {
      low[c] = std::min(low[c], Value(r, c + 1));
      high[c] = std::max(high[c], Value(r, c + 1));
    }
    y_low = std::min(y_low, Target(r));
    y_high = std::max(y_high, Target(r));
  }
  std::vector<pa::SafeArray> xs, ys;
  for (std::int32_t r = 1; r <= kPatterns; ++r) {
    pa::SafeArray x = pa::SafeArray::Vector(0, kInputs - 1);
    for (std::int32_t c = 0; c < kInputs; ++c)
      x.At(c).SetDouble(ctvnptr::Predictor3::ScaleValue(Value(r, c + 1), low[c], high[c], -0.4, 0.4));
    pa::SafeArray y = pa::SafeArray::Vector(0, 0);
    y.At(0).SetDouble(ctvnptr::Predictor3::ScaleValue(Target(r), y_low, y_high, -0.4, 0.4));
    xs.push_back(std::move(x));
    ys.push_back(std::move(y));
  }
  for (auto _ : state) {
    for (std::int32_t epoch = 0; epoch < kEpochs; ++epoch) {
      double delta = 0;
      for (std::int32_t r = 0; r < kPatterns; ++r) {
        engine->LearnBack(&xs[r], &ys[r]);
        engine->GetMaximumWeightDelta(&delta);
      }
      benchmark::DoNotOptimize(delta);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPatterns * kEpochs);
}
BENCHMARK(TrainPlainLoop)->Unit(benchmark::kMillisecond);

// A training of kEpochs epochs with the dialog's chart drawn after each one and once more when
// the network is ready. Args: inputs, hidden neurons, patterns.
void PredictorEpoch(benchmark::State& state) {
  Folder();
  const auto inputs = static_cast<std::int32_t>(state.range(0));
  const auto patterns = static_cast<std::int32_t>(state.range(2));
  ctvnptr::Predictor3 p;
  p.Dialog()->suiNN.Item("NEURONSCOUNT").Value = static_cast<std::int32_t>(state.range(1));
  Patterns(p, inputs, patterns);
  p.CreateNetwork();
  p.MaxEpochCount(kEpochs);
  p.Error(0);
  for (auto _ : state) p.TrainNetwork();
  state.SetItemsProcessed(state.iterations() * patterns * kEpochs);
  if (p.Dialog()->Chart.ChartGroups(1).PointsCount() != patterns) state.SkipWithError("chart not drawn");
  p.UnloadfrmMain();
}
BENCHMARK(PredictorEpoch)
    ->Args({5, 12, 1000})
    ->Args({5, 12, kPatterns})
    ->Args({10, 22, kPatterns})
    ->Unit(benchmark::kMillisecond);

#ifdef CTVNPTR_BENCH_FANN
// FANN's incremental epoch (each pattern's forward pass, error terms and weight step with
// momentum) on the same patterns scaled into -0.4 .. 0.4; tanh(x / 2) hidden and output units,
// the shape of the add-in's default unit.
void FannEpoch(benchmark::State& state) {
  const auto inputs = static_cast<unsigned>(state.range(0));
  const auto hidden = static_cast<unsigned>(state.range(1));
  const auto patterns = static_cast<std::int32_t>(state.range(2));
  std::vector<double> low(inputs, 1e300), high(inputs, -1e300);
  double y_low = 1e300, y_high = -1e300;
  for (std::int32_t r = 1; r <= patterns; ++r) {
    for (unsigned c = 0; c < inputs; ++c) {
      low[c] = std::min(low[c], Value(r, static_cast<std::int32_t>(c) + 1));
      high[c] = std::max(high[c], Value(r, static_cast<std::int32_t>(c) + 1));
    }
    y_low = std::min(y_low, Target(r));
    y_high = std::max(y_high, Target(r));
  }
  struct fann_train_data* data = fann_create_train(static_cast<unsigned>(patterns), inputs, 1);
  for (std::int32_t r = 1; r <= patterns; ++r) {
    for (unsigned c = 0; c < inputs; ++c)
      data->input[r - 1][c] = ctvnptr::Predictor3::ScaleValue(Value(r, static_cast<std::int32_t>(c) + 1),
                                                              low[c], high[c], -0.4, 0.4);
    data->output[r - 1][0] = ctvnptr::Predictor3::ScaleValue(Target(r), y_low, y_high, -0.4, 0.4);
  }
  fann_seed_rand();
  struct fann* ann = fann_create_standard(3, inputs, hidden, 1u);
  fann_set_activation_function_hidden(ann, FANN_SIGMOID_SYMMETRIC);
  fann_set_activation_function_output(ann, FANN_SIGMOID_SYMMETRIC);
  fann_set_activation_steepness_hidden(ann, 0.5);
  fann_set_activation_steepness_output(ann, 0.5);
  fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
  fann_set_learning_rate(ann, 0.3f);
  fann_set_learning_momentum(ann, 0.6f);
  for (auto _ : state)
    for (std::int32_t epoch = 0; epoch < kEpochs; ++epoch)
      benchmark::DoNotOptimize(fann_train_epoch(ann, data));
  state.SetItemsProcessed(state.iterations() * patterns * kEpochs);
  fann_destroy(ann);
  fann_destroy_train(data);
}
BENCHMARK(FannEpoch)
    ->Args({5, 12, 1000})
    ->Args({5, 12, kPatterns})
    ->Args({10, 22, kPatterns})
    ->Unit(benchmark::kMillisecond);
#endif

// A network of inputs × 1000 hidden neurons and one output: about 1000 × (inputs + 1) weights.
struct FileCase {
  ctvnptr::Predictor3 p;
  std::string file;
  explicit FileCase(std::int32_t inputs) {
    file = Folder() + "/bench-" + std::to_string(inputs) + ".Ctvn";
    p.Dialog()->suiNN.Item("NEURONSCOUNT").Value = std::int32_t{1000};
    Patterns(p, inputs, 2);
    p.CreateNetwork();
  }
  ~FileCase() { p.UnloadfrmMain(); }
};

void SaveNetwork(benchmark::State& state) {
  FileCase c(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) c.p.SaveNetwork(c.file);
  state.counters["weights"] = static_cast<double>(1000 * (state.range(0) + 1) + 1001);
}
// Long enough runs that the first, cold pass over tens of megabytes does not decide the figure.
BENCHMARK(SaveNetwork)->Arg(99)->Arg(999)->MinTime(3)->Unit(benchmark::kMillisecond);

void LoadNetwork(benchmark::State& state) {
  FileCase c(static_cast<std::int32_t>(state.range(0)));
  c.p.SaveNetwork(c.file);
  for (auto _ : state) c.p.LoadNetwork(c.file);
  state.counters["weights"] = static_cast<double>(1000 * (state.range(0) + 1) + 1001);
}
BENCHMARK(LoadNetwork)->Arg(99)->Arg(999)->MinTime(3)->Unit(benchmark::kMillisecond);

}  // namespace
