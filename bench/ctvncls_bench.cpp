// Clustering speed: a Classifier3 run of 10,000 samples × 10 columns into 20 clusters over 20
// epochs, beside the same epochs called on the engine object directly (rate, radius, then
// inputs, map pass and learning step per sample). The run should stay within twice the direct
// time: what it adds is reading the matrix, scaling and the trace frames.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ctvncls/classifier3.h"
#include "ctvnet/neural_network.h"
#include "marketbook/built_servers.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"
#include "platform/system/servers.h"

namespace {

namespace pa = platform::automation;

constexpr std::int32_t kSamples = 10000;
constexpr std::int32_t kColumns = 10;
constexpr std::int32_t kClusters = 20;
constexpr std::int32_t kEpochs = 20;

// Registers the engine's server once, in a state folder of the benchmark's own.
void LoadEngine() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  // The registry lives in the state folder: a fresh one under /tmp, so the user's stays as it is.
  std::string folder = "/tmp/ctvncls-bench-XXXXXX";
  if (mkdtemp(folder.data())) setenv("MARKETBOOK_HOME", folder.c_str(), 1);
  platform::system::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
}

// Values in 0..1, already within the scaled range.
const std::vector<double>& Data() {
  static const std::vector<double> data = [] {
    std::vector<double> v(static_cast<std::size_t>(kSamples) * kColumns);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = 0.001 + 0.998 * (0.5 + 0.5 * std::sin(0.37 * i + 0.11 * (i % 7)));
    return v;
  }();
  return data;
}

void ClassifierRun(benchmark::State& state) {
  LoadEngine();
  pa::SafeArray m(pa::VarType::Variant, {{1, kSamples}, {1, kColumns}});
  for (std::int32_t r = 0; r < kSamples; ++r)
    for (std::int32_t c = 0; c < kColumns; ++c) m.Set(r + 1, c + 1, pa::Variant(Data()[r * kColumns + c]));
  ctvncls::Classifier3 classifier;
  classifier.Clusters(kClusters);
  classifier.EpochCount(kEpochs);
  classifier.Inputs(pa::Variant(std::move(m)));
  for (auto _ : state) classifier.Run();
  state.SetItemsProcessed(state.iterations() * kSamples * kEpochs);
}
BENCHMARK(ClassifierRun)->Unit(benchmark::kMillisecond);

void EngineDirect(benchmark::State& state) {
  LoadEngine();
  auto object = pa::CreateObject(ctvnet::CLSID_NeuralNetwork);
  auto* engine = pa::InterfaceOf<ctvnet::INeuralNetwork>(object.get());
  pa::SafeArray sizes(pa::VarType::Long, {{0, 0}});
  sizes.Set(0, pa::Variant(kClusters));
  pa::SafeArray x = pa::SafeArray::Vector(0, kColumns - 1);
  for (auto _ : state) {
    engine->DeleteNetwork();
    engine->CreateNetworkEx(1, kColumns, &sizes, 0.3, 3);
    engine->InitSynapsesConvex();
    for (std::int32_t epoch = 1; epoch <= kEpochs; ++epoch) {
      engine->SetLearnRate((1.0 - static_cast<double>(epoch) / kEpochs) * 0.5);
      engine->SetLearnRadius(
          static_cast<std::int32_t>(std::nearbyint((kEpochs - epoch) * 3.0 / (kEpochs * 1.2))));
      for (std::int32_t r = 0; r < kSamples; ++r) {
        auto elements = x.MutableElements();
        for (std::int32_t c = 0; c < kColumns; ++c) elements[c].SetDouble(Data()[r * kColumns + c]);
        const double alfa = (static_cast<double>(epoch) * kSamples + r) / ((kEpochs / 3.0) * kSamples);
        engine->SetInputValuesConvexEx(&x, alfa, false);
        engine->PropagateSOFM();
        engine->LearnSOFM();
      }
    }
    for (std::int32_t r = 0; r < kSamples; ++r) {
      auto elements = x.MutableElements();
      for (std::int32_t c = 0; c < kColumns; ++c) elements[c].SetDouble(Data()[r * kColumns + c]);
      engine->SetInputValuesConvexEx(&x, 1.0, false);
      engine->PropagateSOFM();
      std::int32_t winner = 0;
      engine->GetClosestNeuron(&winner);
      benchmark::DoNotOptimize(winner);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kEpochs);
}
BENCHMARK(EngineDirect)->Unit(benchmark::kMillisecond);

}  // namespace
