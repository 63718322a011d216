// Training speed of the neural-network engine: back-propagation patterns per second (alone, and
// with the convergence test after each pattern) and map epochs per second, beside FANN on the
// same topology and data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "ctvnet/network.h"
#include "ctvnet/neural_network.h"
#include "platform/automation/safearray.h"

#ifdef CTVNET_BENCH_FANN
#include <doublefann.h>
#endif

namespace {

using ctvnet::Network;
using ctvnet::RandomSource;

// Uniform values in −1..1 from a fixed seed.
std::vector<double> Data(std::size_t n, std::uint32_t seed) {
  RandomSource r(seed);
  std::vector<double> v(n);
  for (double& x : v) x = r.Next() / 16383.5 - 1.0;
  return v;
}

constexpr int kPatterns = 256;

// Args: inputs, hidden, outputs. With `maximum`, each step also asks for the largest weight
// change, as a training loop that stops on convergence does.
void EngineLearnBack(benchmark::State& state, bool maximum) {
  const auto I = static_cast<std::int32_t>(state.range(0));
  const std::int32_t c[] = {static_cast<std::int32_t>(state.range(1)),
                            static_cast<std::int32_t>(state.range(2))};
  RandomSource random(1);
  auto net = Network::CreateFromSizes(2, I, c, 1.0, 4, &random);
  net->SetNju(0.2);
  net->SetMju(0.5);
  const auto x = Data(kPatterns * static_cast<std::size_t>(I), 2);
  auto t = Data(kPatterns * static_cast<std::size_t>(c[1]), 3);
  for (double& v : t) v = (v + 1.0) / 2.0;
  int p = 0;
  for (auto _ : state) {
    net->LearnBack(std::span(x).subspan(static_cast<std::size_t>(p * I), static_cast<std::size_t>(I)),
                   std::span(t).subspan(static_cast<std::size_t>(p * c[1]), static_cast<std::size_t>(c[1])));
    if (maximum) benchmark::DoNotOptimize(net->MaximumWeightDelta());
    p = (p + 1) % kPatterns;
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_EngineLearnBack(benchmark::State& state) { EngineLearnBack(state, false); }
void BM_EngineLearnBackAndMaximum(benchmark::State& state) { EngineLearnBack(state, true); }
BENCHMARK(BM_EngineLearnBack)->Args({10, 22, 1})->Args({50, 102, 5})->Args({200, 400, 10});
BENCHMARK(BM_EngineLearnBackAndMaximum)->Args({10, 22, 1})->Args({50, 102, 5})->Args({200, 400, 10});

// The same step through the automation object, with its array arguments.
void BM_ObjectLearnBack(benchmark::State& state) {
  namespace pa = platform::automation;
  const auto I = static_cast<std::int32_t>(state.range(0));
  const auto O = static_cast<std::int32_t>(state.range(2));
  ctvnet::NeuralNetwork nn;
  RandomSource random(1);
  nn.SetRandomSource(&random);
  pa::SafeArray sizes = pa::SafeArray::Vector(0, 1, pa::VarType::Long);
  sizes.Set(0, static_cast<std::int32_t>(state.range(1)));
  sizes.Set(1, O);
  nn.CreateNetworkEx(2, I, &sizes, 1.0, 4);
  nn.SetNju(0.2);
  nn.SetMju(0.5);
  const auto xs = Data(static_cast<std::size_t>(I), 2);
  pa::SafeArray x = pa::SafeArray::Vector(0, I - 1, pa::VarType::Double);
  pa::SafeArray t = pa::SafeArray::Vector(0, O - 1, pa::VarType::Double);
  for (std::int32_t i = 0; i < I; ++i) x.Set(i, xs[static_cast<std::size_t>(i)]);
  for (std::int32_t i = 0; i < O; ++i) t.Set(i, 0.5);
  for (auto _ : state) benchmark::DoNotOptimize(nn.LearnBack(&x, &t));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectLearnBack)->Args({10, 22, 1})->Args({50, 102, 5});

// The prediction add-in's training step: the object's LearnBack on the next pattern, then the
// largest weight change that tells it whether training has converged.
void BM_ObjectLearnBackAndMaximum(benchmark::State& state) {
  namespace pa = platform::automation;
  const auto I = static_cast<std::int32_t>(state.range(0));
  const auto O = static_cast<std::int32_t>(state.range(2));
  ctvnet::NeuralNetwork nn;
  RandomSource random(1);
  nn.SetRandomSource(&random);
  pa::SafeArray sizes = pa::SafeArray::Vector(0, 1, pa::VarType::Long);
  sizes.Set(0, static_cast<std::int32_t>(state.range(1)));
  sizes.Set(1, O);
  nn.CreateNetworkEx(2, I, &sizes, 1.0, 4);
  nn.SetNju(0.2);
  nn.SetMju(0.5);
  const auto xs = Data(kPatterns * static_cast<std::size_t>(I), 2);
  const auto ts = Data(kPatterns * static_cast<std::size_t>(O), 3);
  std::vector<pa::SafeArray> x, t;
  for (int p = 0; p < kPatterns; ++p) {
    x.push_back(pa::SafeArray::Vector(0, I - 1, pa::VarType::Double));
    t.push_back(pa::SafeArray::Vector(0, O - 1, pa::VarType::Double));
    for (std::int32_t i = 0; i < I; ++i) x.back().Set(i, xs[static_cast<std::size_t>(p * I + i)]);
    for (std::int32_t i = 0; i < O; ++i)
      t.back().Set(i, (ts[static_cast<std::size_t>(p * O + i)] + 1.0) / 2.0);
  }
  std::size_t p = 0;
  double maximum = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nn.LearnBack(&x[p], &t[p]));
    benchmark::DoNotOptimize(nn.GetMaximumWeightDelta(&maximum));
    p = (p + 1) % kPatterns;
  }
  benchmark::DoNotOptimize(maximum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectLearnBackAndMaximum)->Args({10, 22, 1})->Args({50, 102, 5})->Args({200, 400, 10});

constexpr int kSamples = 10000, kColumns = 10, kClusters = 20, kRadius = 1;
constexpr double kRate = 0.1;

// One epoch: map pass and learning step for every sample.
void BM_EngineSofmEpoch(benchmark::State& state) {
  const std::int32_t c[] = {kClusters};
  RandomSource random(1);
  auto net = Network::CreateFromSizes(1, kColumns, c, 1.0, 0, &random);
  net->SetLearnRate(kRate);
  net->SetLearnRadius(kRadius);
  const auto data = Data(kSamples * kColumns, 5);
  for (auto _ : state) {
    for (int s = 0; s < kSamples; ++s) {
      net->SetInputs(std::span(data).subspan(static_cast<std::size_t>(s * kColumns), kColumns));
      net->PropagateSOFM();
      net->LearnSOFM();
    }
    benchmark::DoNotOptimize(net->GetClosestNeuron());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineSofmEpoch)->Unit(benchmark::kMillisecond);

#ifdef CTVNET_BENCH_FANN

void BM_FannTrain(benchmark::State& state) {
  const auto I = static_cast<unsigned>(state.range(0));
  const auto H = static_cast<unsigned>(state.range(1));
  const auto O = static_cast<unsigned>(state.range(2));
  fann_seed_rand();
  struct fann* ann = fann_create_standard(3, I, H, O);
  fann_set_activation_function_hidden(ann, FANN_SIGMOID);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_set_activation_steepness_hidden(ann, 1.0);
  fann_set_activation_steepness_output(ann, 1.0);
  fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
  fann_set_learning_rate(ann, 0.2f);
  fann_set_learning_momentum(ann, 0.5f);
  auto x = Data(kPatterns * I, 2);
  auto t = Data(kPatterns * O, 3);
  for (double& v : t) v = (v + 1.0) / 2.0;
  int p = 0;
  for (auto _ : state) {
    fann_train(ann, x.data() + p * I, t.data() + p * O);
    p = (p + 1) % kPatterns;
  }
  state.SetItemsProcessed(state.iterations());
  fann_destroy(ann);
}
BENCHMARK(BM_FannTrain)->Args({10, 22, 1})->Args({50, 102, 5})->Args({200, 400, 10});

// FANN has no self-organising map. The baseline is FANN's own forward pass over a 10-20 sigmoid
// network for every sample (the map pass computes each neuron's activation too), followed by the
// same winner search and neighbourhood update written against FANN's weight array.
void BM_FannSofmEpoch(benchmark::State& state) {
  fann_seed_rand();
  struct fann* ann = fann_create_standard(2, kColumns, kClusters);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_randomize_weights(ann, -0.5, 0.5);
  const auto data = Data(kSamples * kColumns, 5);
  fann_type* weights = ann->weights;
  const unsigned stride = kColumns + 1;  // each output neuron: its inputs, then the bias
  double dist[kClusters];
  for (auto _ : state) {
    for (int s = 0; s < kSamples; ++s) {
      const double* x = data.data() + s * kColumns;
      benchmark::DoNotOptimize(fann_run(ann, const_cast<double*>(x)));
      int winner = -1;
      double best = std::numeric_limits<double>::max();
      for (int j = 0; j < kClusters; ++j) {
        const fann_type* w = weights + j * stride;
        double d = 0;
        for (int i = 0; i < kColumns; ++i) d += (w[i] - x[i]) * (w[i] - x[i]);
        dist[j] = d;
        if (d < best) best = d, winner = j;
      }
      for (int j = std::max(winner - kRadius, 0); j <= std::min(winner + kRadius, kClusters - 1); ++j) {
        fann_type* w = weights + j * stride;
        for (int i = 0; i < kColumns; ++i) w[i] += kRate * (x[i] - w[i]);
      }
    }
    benchmark::DoNotOptimize(dist);
  }
  state.SetItemsProcessed(state.iterations());
  fann_destroy(ann);
}
BENCHMARK(BM_FannSofmEpoch)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
