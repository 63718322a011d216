// Clustering speed: a Classifier3 run as the add-in calls it (the matrix in, read and scaled,
// the map trained, every sample's cluster out) beside a plain self-organising-map loop written
// for it over the same doubles, with the same map (20 neurons in a row), the same 20 epochs,
// the same rate, radius and convex-blend schedule and the same final pass; and beside the same
// epochs called on the engine object directly. Shapes: 1,000 × 2, 10,000 × 8 and 100,000 × 8.
// The run should stay within twice the plain loop.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

constexpr std::int32_t kClusters = 20;
constexpr std::int32_t kEpochs = 20;
constexpr double kRate = 0.5;    // the add-in's default learning rate
constexpr double kRadius = 3.0;  // and its default start radius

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

// samples × columns values, row by row: two overlapping waves, so the map has clusters to find.
std::vector<double> Data(std::int32_t samples, std::int32_t columns) {
  std::vector<double> v(static_cast<std::size_t>(samples) * columns);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 10.0 * std::sin(0.37 * i + 0.11 * (i % 7)) + (i % 5);
  return v;
}

std::int32_t Samples(const benchmark::State& state) { return static_cast<std::int32_t>(state.range(0)); }
std::int32_t Columns(const benchmark::State& state) { return static_cast<std::int32_t>(state.range(1)); }

double EpochRate(std::int32_t epoch) { return (1.0 - static_cast<double>(epoch) / kEpochs) * kRate; }
std::int32_t EpochRadius(std::int32_t epoch) {
  return static_cast<std::int32_t>(std::nearbyint((kEpochs - epoch) * kRadius / (kEpochs * 1.2)));
}

void ClassifierRun(benchmark::State& state) {
  LoadEngine();
  const std::int32_t samples = Samples(state), columns = Columns(state);
  const std::vector<double> data = Data(samples, columns);
  pa::SafeArray m(pa::VarType::Variant, {{1, samples}, {1, columns}});
  for (std::int32_t r = 0; r < samples; ++r)
    for (std::int32_t c = 0; c < columns; ++c) m.Set(r + 1, c + 1, pa::Variant(data[r * columns + c]));
  const pa::Variant matrix(std::move(m));
  ctvncls::Classifier3 classifier;
  classifier.Clusters(kClusters);
  classifier.EpochCount(kEpochs);
  // The add-in's calls: the matrix in, the run, the clusters out.
  for (auto _ : state) {
    classifier.Inputs(matrix);
    classifier.Run();
    benchmark::DoNotOptimize(classifier.Outputs());
  }
  state.SetItemsProcessed(state.iterations() * samples * kEpochs);
}

// The same map written out over plain arrays: scale each column into 0.001 .. 0.999 once, then
// per sample blend with the common point, find the nearest neuron and pull it and its
// neighbours towards the sample; a last pass gives each sample its neuron.
void PlainSom(benchmark::State& state) {
  const std::int32_t samples = Samples(state), columns = Columns(state);
  const std::vector<double> data = Data(samples, columns);
  std::vector<double> scaled(data.size()), weights(static_cast<std::size_t>(kClusters) * columns), x(columns);
  std::vector<std::int32_t> clusters(samples);
  const double common = 1.0 / std::sqrt(static_cast<double>(columns));
  const auto nearest = [&] {
    std::int32_t winner = -1;
    double best = std::numeric_limits<double>::max();
    for (std::int32_t j = 0; j < kClusters; ++j) {
      const double* w = &weights[static_cast<std::size_t>(j) * columns];
      double d = 0;
      for (std::int32_t i = 0; i < columns; ++i) d += (w[i] - x[i]) * (w[i] - x[i]);
      if (d < best) best = d, winner = j;
    }
    return winner;
  };
  for (auto _ : state) {
    for (std::int32_t c = 0; c < columns; ++c) {
      double lo = data[c], hi = data[c];
      for (std::int32_t r = 0; r < samples; ++r)
        lo = std::min(lo, data[r * columns + c]), hi = std::max(hi, data[r * columns + c]);
      for (std::int32_t r = 0; r < samples; ++r)
        scaled[r * columns + c] = hi > lo ? (data[r * columns + c] - lo) / (hi - lo) * 0.998 + 0.001 : 0.001;
    }
    std::fill(weights.begin(), weights.end(), common);
    for (std::int32_t epoch = 1; epoch <= kEpochs; ++epoch) {
      const double eta = EpochRate(epoch);
      const std::int32_t radius = EpochRadius(epoch);
      for (std::int32_t r = 0; r < samples; ++r) {
        const double alfa =
            std::min(1.0, (static_cast<double>(epoch) * samples + r) / ((kEpochs / 3.0) * samples));
        for (std::int32_t i = 0; i < columns; ++i)
          x[i] = scaled[r * columns + i] * alfa + common * (1.0 - alfa);
        const std::int32_t winner = nearest();
        for (std::int32_t j = std::max(winner - radius, 0); j <= std::min(winner + radius, kClusters - 1);
             ++j) {
          double* w = &weights[static_cast<std::size_t>(j) * columns];
          for (std::int32_t i = 0; i < columns; ++i) w[i] += eta * (x[i] - w[i]);
        }
      }
    }
    for (std::int32_t r = 0; r < samples; ++r) {
      std::copy_n(&scaled[r * columns], columns, x.begin());
      clusters[r] = nearest() + 1;
    }
    benchmark::DoNotOptimize(clusters.data());
  }
  state.SetItemsProcessed(state.iterations() * samples * kEpochs);
}

// The same epochs as engine calls from an already scaled matrix: rate, radius, then inputs, map
// pass and learning step per sample, and the final pass.
void EngineDirect(benchmark::State& state) {
  LoadEngine();
  const std::int32_t samples = Samples(state), columns = Columns(state);
  const std::vector<double> data = Data(samples, columns);
  auto object = pa::CreateObject(ctvnet::CLSID_NeuralNetwork);
  auto* engine = pa::InterfaceOf<ctvnet::INeuralNetwork>(object.get());
  pa::SafeArray sizes(pa::VarType::Long, {{0, 0}});
  sizes.Set(0, pa::Variant(kClusters));
  pa::SafeArray x = pa::SafeArray::Vector(0, columns - 1);
  for (auto _ : state) {
    engine->DeleteNetwork();
    engine->CreateNetworkEx(1, columns, &sizes, 0.3, 3);
    engine->InitSynapsesConvex();
    for (std::int32_t epoch = 1; epoch <= kEpochs; ++epoch) {
      engine->SetLearnRate(EpochRate(epoch));
      engine->SetLearnRadius(EpochRadius(epoch));
      for (std::int32_t r = 0; r < samples; ++r) {
        auto elements = x.MutableElements();
        for (std::int32_t c = 0; c < columns; ++c) elements[c].SetDouble(data[r * columns + c]);
        const double alfa = (static_cast<double>(epoch) * samples + r) / ((kEpochs / 3.0) * samples);
        engine->SetInputValuesConvexEx(&x, alfa, false);
        engine->PropagateSOFM();
        engine->LearnSOFM();
      }
    }
    for (std::int32_t r = 0; r < samples; ++r) {
      auto elements = x.MutableElements();
      for (std::int32_t c = 0; c < columns; ++c) elements[c].SetDouble(data[r * columns + c]);
      engine->SetInputValuesConvexEx(&x, 1.0, false);
      engine->PropagateSOFM();
      std::int32_t winner = 0;
      engine->GetClosestNeuron(&winner);
      benchmark::DoNotOptimize(winner);
    }
  }
  state.SetItemsProcessed(state.iterations() * samples * kEpochs);
}

#define CTVNCLS_SHAPES ->Args({1000, 2})->Args({10000, 8})->Args({100000, 8})->Unit(benchmark::kMillisecond)
BENCHMARK(ClassifierRun) CTVNCLS_SHAPES;
BENCHMARK(PlainSom) CTVNCLS_SHAPES;
BENCHMARK(EngineDirect) CTVNCLS_SHAPES;

}  // namespace
