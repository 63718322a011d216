/*
 * Tests back-propagation from the outside: a small network is built from a fixed seed, LearnBack
 * runs, and the recorded last changes and the weights are compared with values worked out
 * independently. The references are finite differences, hand-computed steps, the update formula
 * itself and a full scan for the largest change. The recorded change D is subtracted from the
 * weight, so a positive D lowers it. Several tests carry one network through successive steps, so
 * the order of those steps matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ctvnet/network.h"

namespace ctvnet {
namespace {

// The layer count comes from counts, whose last entry is the number of outputs. Callers declare
// random before the network, so it outlives it.
std::unique_ptr<Network> Make(RandomSource& random, std::vector<std::int32_t> counts, std::int32_t inputs,
                              std::int32_t type, double bound = 1.0) {
  return Network::CreateFromSizes(static_cast<std::int32_t>(counts.size()), inputs, counts, bound, type,
                                  &random);
}

// Runs a forward pass without learning, but leaves x as the network's inputs and replaces its
// outputs. The network needs at least as many outputs as t has values.
double HalfSquaredError(Network& net, std::span<const double> x, std::span<const double> t) {
  net.SetInputs(x);
  net.PropagateBP();
  double e = 0.0;
  for (std::size_t j = 0; j < t.size(); ++j) e += 0.5 * (net.Outputs()[j] - t[j]) * (net.Outputs()[j] - t[j]);
  return e;
}

// With μ = 0 and η = 1 a step's change of each weight is the gradient of ½Σ(y − t)².
TEST(BackPropagationTest, GradientMatchesFiniteDifferences) {
  // Type 1 is left out: the step function's derivative is taken as 1, which is not its slope, so
  // finite differences would not agree.
  for (std::int32_t type : {0, 2, 3, 4, 5}) {
    SCOPED_TRACE(type);
    RandomSource random(99);
    auto net = Make(random, {4, 3, 2}, 3, type, 2.0);
    // Types 0 and 3 select the same function, so leaving 0 alone covers it with its initial slope
    // as well as with 1.3.
    if (type != 0) net->SetSigmoidAlpha(1.3);
    net->SetNju(1.0);
    const double x[] = {0.3, -0.8, 0.5};
    const double t[] = {0.2, -0.1};

    std::vector<double> numeric;
    // For a central difference the truncation error is of the order h² = 1e-12 and the rounding
    // error about 1e-16 / 1e-6 = 1e-10, both well below the 1e-7 allowed further down.
    const double h = 1e-6;
    for (std::int32_t k = 0; k < net->LayerCount(); ++k)
      for (std::int32_t j = 0; j < net->GetLayer(k).NeuronCount(); ++j)
        for (std::int32_t i = 0; i <= net->GetLayer(k).InputCount(); ++i) {
          const double w = net->GetSynapse(k, j, i);
          net->SetSynapse(w + h, k, j, i);
          const double up = HalfSquaredError(*net, x, t);
          net->SetSynapse(w - h, k, j, i);
          const double down = HalfSquaredError(*net, x, t);
          // Puts back the saved value instead of adding h again, so no rounding builds up and
          // LearnBack later starts from the weights the differences were taken at.
          net->SetSynapse(w, k, j, i);
          numeric.push_back((up - down) / (2 * h));
        }

    // Has to come after the whole numeric gradient, because it moves the weights.
    ASSERT_TRUE(net->LearnBack(x, t));
    std::size_t n = 0;
    for (std::int32_t k = 0; k < net->LayerCount(); ++k)
      for (std::int32_t j = 0; j < net->GetLayer(k).NeuronCount(); ++j)
        for (double d : net->GetLayer(k).LastDeltas(j)) {
          // n relies on both loops visiting layer, neuron and weight in the same order, bias last.
          // For this network that is 4·4 + 3·5 + 2·4 = 39 weights.
          EXPECT_NEAR(d, numeric[n], 1e-7 + 1e-5 * std::fabs(numeric[n])) << "weight " << n;
          ++n;
        }
    EXPECT_EQ(n, numeric.size());
  }
}

// The step function learns with its derivative taken as 1: D = η·(y − t)·x.
TEST(BackPropagationTest, StepUsesDerivativeOne) {
  RandomSource random(3);
  auto net = Make(random, {1}, 2, 1, -1.0);
  // The net input of 1.0 is 0.5 · 2.0, so the test relies on the bound of -1.0 leaving the other
  // weight and the bias at 0.
  net->SetSynapse(0.5, 0, 0, 0);
  const double x[] = {2.0, -1.0};
  const double t[] = {0.25};
  net->LearnBack(x, t);  // net 1.0, y 1
  const auto d = net->GetLayer(0).LastDeltas(0);
  // The factors are the initial rate 0.2, the error 1 - 0.25 = 0.75 and the input 2.0, which makes
  // 0.3.
  EXPECT_DOUBLE_EQ(d[0], 0.2 * 0.75 * 2.0);
  EXPECT_DOUBLE_EQ(d[1], 0.2 * 0.75 * -1.0);
  EXPECT_DOUBLE_EQ(d[2], 0.2 * 0.75);
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 0, 0), 0.5 - 0.3);
}

TEST(BackPropagationTest, MomentumAndRateCases) {
  RandomSource random(5);
  auto net = Make(random, {3, 2}, 2, 4);
  const double x[] = {0.4, 0.9};
  const double t[] = {1.0, 0.0};
  EXPECT_EQ(net->MaximumWeightDelta(), 0.0);
  EXPECT_TRUE(net->DeltasMinimumReached(0.0));

  // μ = 0: D = η·δ·x.
  net->SetNju(0.5);
  net->LearnBack(x, t);
  const Layer& out = net->GetLayer(1);
  const double y0 = net->GetLayer(0).Outputs()[1];
  EXPECT_DOUBLE_EQ(out.LastDeltas(0)[1], 0.5 * out.Delta(0) * y0);
  EXPECT_DOUBLE_EQ(out.LastDeltas(0)[3], 0.5 * out.Delta(0));  // bias input 1.0
  const double maximum = net->MaximumWeightDelta();
  EXPECT_GT(maximum, 0.0);
  // The limit is inclusive: a largest change equal to it counts as reached, and one slightly above
  // it does not.
  EXPECT_TRUE(net->DeltasMinimumReached(maximum));
  EXPECT_FALSE(net->DeltasMinimumReached(maximum * 0.999));
  EXPECT_FALSE(net->DeltasMinimumReached(-1.0));

  // μ = 1: D = η·(previous D), whatever the error.
  std::vector<double> previous(out.LastDeltas(1).begin(), out.LastDeltas(1).end());
  const double w_before = net->GetSynapse(1, 1, 2);
  net->SetMju(1.0);
  net->SetNju(0.25);
  net->LearnBack(x, t);
  // The earlier changes were copied because LastDeltas is a view into the layer, which this
  // LearnBack has overwritten. With μ = 1 the factor 1 - μ removes the error term.
  for (std::size_t i = 0; i < previous.size(); ++i)
    EXPECT_DOUBLE_EQ(out.LastDeltas(1)[i], 0.25 * previous[i]);
  EXPECT_DOUBLE_EQ(net->GetSynapse(1, 1, 2), w_before - 0.25 * previous[2]);

  // η = 0: no weight moves and every last change becomes 0.
  net->SetMju(0.3);
  net->SetNju(0.0);
  const double w = net->GetSynapse(0, 2, 1);
  net->LearnBack(x, t);
  // The rate multiplies the momentum term too, so μ = 0.3 with earlier changes on record still
  // moves nothing.
  EXPECT_EQ(net->GetSynapse(0, 2, 1), w);
  EXPECT_EQ(net->MaximumWeightDelta(), 0.0);
  EXPECT_TRUE(net->DeltasMinimumReached(0.0));
}

TEST(BackPropagationTest, PerLayerSettings) {
  RandomSource random(5);
  auto net = Make(random, {3, 2}, 2, 4);
  net->SetMju(0.4, 1);
  net->SetNju(0.9, 0);
  net->SetMju(0.7, 2);  // bad index: nothing
  EXPECT_EQ(net->GetLayer(0).Mju(), 0.0);
  EXPECT_EQ(net->GetLayer(1).Mju(), 0.4);
  EXPECT_EQ(net->GetLayer(0).Nju(), 0.9);
  EXPECT_EQ(net->GetLayer(1).Nju(), 0.2);
  const double x[] = {0.4};
  const double t[] = {1.0, 0.0};
  EXPECT_THROW(net->LearnBack(x, t), EngineError);  // input vector too short
  EXPECT_EQ(net->Error(), errcode::BadInputs);
  // The refused call left no recorded change behind.
  EXPECT_EQ(net->MaximumWeightDelta(), 0.0);
}

TEST(BackPropagationTest, SaturatedDefaultOutputDoesNotLearn) {
  RandomSource random(1);
  auto net = Make(random, {1}, 1, 0, -1.0);
  net->SetSynapse(1000.0, 0, 0, 0);
  const double x[] = {1.0};
  const double t[] = {-0.5};
  net->LearnBack(x, t);
  EXPECT_EQ(net->Outputs()[0], 0.5);
  // The error is 0.5 - (-0.5) = 1, yet the delta is 0: exp(-1000) underflows to 0, the logistic is
  // exactly 1, and its slope s(1 - s) vanishes.
  EXPECT_EQ(net->GetLayer(0).Delta(0), 0.0);
  EXPECT_EQ(net->GetSynapse(0, 0, 0), 1000.0);
}

// Each weight's step is D = η·((1 − μ)·δ·x + μ·D_previous), exactly, whatever the row length.
TEST(BackPropagationTest, EveryWeightStepsByTheFormula) {
  // Counting the bias, the first layer's rows have 2 to 10 weights and the second layer's 4 to 12,
  // so short rows and odd lengths are both met.
  for (std::int32_t inputs = 1; inputs <= 9; ++inputs) {
    SCOPED_TRACE(inputs);
    RandomSource random(static_cast<std::uint32_t>(inputs));
    auto net = Make(random, {inputs + 2, 3}, inputs, 5, 2.0);
    net->SetMju(0.35);
    // Only the second layer gets 0.6, so a step that used one layer's rate for the other would
    // show.
    net->SetNju(0.6, 1);
    std::vector<double> x(static_cast<std::size_t>(inputs));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3 * static_cast<double>(i) - 0.7;
    const double t[] = {0.5, -0.25, 0.1};
    // The previous changes are 0 in the first step, so the momentum term starts to count in the
    // second.
    for (int step = 0; step < 3; ++step) {
      std::vector<std::vector<double>> w, d;
      for (std::int32_t k = 0; k < 2; ++k)
        for (std::int32_t j = 0; j < net->GetLayer(k).NeuronCount(); ++j) {
          // Copies, since LearnBack writes over both. Rows are stored by layer, then neuron, and
          // row below walks them in that order.
          w.emplace_back(net->GetLayer(k).Weights(j).begin(), net->GetLayer(k).Weights(j).end());
          d.emplace_back(net->GetLayer(k).LastDeltas(j).begin(), net->GetLayer(k).LastDeltas(j).end());
        }
      net->LearnBack(x, t);
      std::size_t row = 0;
      for (std::int32_t k = 0; k < 2; ++k) {
        const Layer& layer = net->GetLayer(k);
        for (std::int32_t j = 0; j < layer.NeuronCount(); ++j, ++row)
          for (std::int32_t i = 0; i <= layer.InputCount(); ++i) {
            const double in = i < layer.InputCount() ? layer.Inputs()[static_cast<std::size_t>(i)] : 1.0;
            // (1 - μ)·δ is formed first and then multiplied by the input. The comparison below is
            // exact and floating-point products depend on their grouping, so rearranging this
            // could change the last bit and fail the test.
            const double od = (1.0 - layer.Mju()) * layer.Delta(j);
            const double expected =
                layer.Nju() * (od * in + layer.Mju() * d[row][static_cast<std::size_t>(i)]);
            ASSERT_EQ(layer.LastDeltas(j)[static_cast<std::size_t>(i)], expected)
                << k << " " << j << " " << i;
            ASSERT_EQ(layer.Weights(j)[static_cast<std::size_t>(i)],
                      w[row][static_cast<std::size_t>(i)] - expected);
          }
      }
    }
  }
}

// The largest last change and the limit test, by a scan over every last change.
struct Scanned {
  double largest = 0.0;
  bool any_nan = false;
  // A single NaN among the changes means no limit is met, and a NaN limit is not met either
  // because the comparison is false.
  bool Within(double limit) const { return !any_nan && largest <= limit; }
};
Scanned Scan(const Network& net) {
  Scanned s;
  for (std::int32_t k = 0; k < net.LayerCount(); ++k)
    for (std::int32_t j = 0; j < net.GetLayer(k).NeuronCount(); ++j)
      for (double d : net.GetLayer(k).LastDeltas(j)) {
        s.any_nan = s.any_nan || std::isnan(d);
        // std::max keeps its first argument when the second is NaN, so a NaN would slip by
        // unnoticed here; the flag above records it.
        s.largest = std::max(s.largest, std::fabs(d));
      }
  return s;
}

// The kept maximum answers what a scan of the last changes answers, bit for bit, after every
// kind of operation that writes weights or changes.
TEST(BackPropagationTest, KeptMaximumEqualsAScan) {
  RandomSource random(8);
  auto net = Make(random, {5, 4, 2}, 3, 4);
  const double x[] = {0.9, -0.4, 0.7}, t[] = {0.1, 0.8};
  const double short_x[] = {0.9}, nan_t[] = {0.1, std::nan("")};
  const std::string text = *net->ExportText();
  // The steps share one network and run in this order, several of them building on the state left
  // before, so they cannot be shuffled freely. The text was exported before any learning.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"created", [] {}},
      {"learn", [&] { net->LearnBack(x, t); }},
      {"learn with momentum",
       [&] {
         net->SetMju(0.6);
         net->SetNju(0.3, 1);
         net->LearnBack(x, t);
       }},
      {"refused learn", [&] { EXPECT_THROW(net->LearnBack(short_x, t), EngineError); }},
      {"refused NaN target", [&] { EXPECT_THROW(net->LearnBack(x, nan_t), EngineError); }},
      {"set synapse", [&] { net->SetSynapse(3.0, 2, 1, 4); }},
      {"init synapses", [&] { net->InitSynapses(4.0, 1); }},
      {"init convex", [&] { net->InitSynapsesConvex(); }},
      {"normalise", [&] { net->NormalizeSynapses(); }},
      {"import", [&] { ASSERT_TRUE(net->ImportText(text)); }},
      {"map learning",
       [&] {
         net->SetLearnRate(0.5);
         net->SetInputs(x);
         net->PropagateSOFM();
         net->LearnSOFM();
       }},
      {"new functions",
       [&] {
         net->SetSigmoidFuncs(2);
         net->LearnBack(x, t);
       }},
      {"rate 0",
       [&] {
         net->SetNju(0.0);
         net->LearnBack(x, t);
       }},
      {"overflow to infinity",
       [&] {
         net->SetMju(0.0);
         net->SetNju(1e300);
         net->SetSigmoidFuncs(1);
         // Stops as soon as the largest change is no longer finite, which leaves infinity in place
         // for the check and for the next step.
         for (int i = 0; i < 10 && std::isfinite(net->MaximumWeightDelta()); ++i) net->LearnBack(x, t);
       }},
      {"NaN",
       [&] {
         net->SetMju(0.5);
         // Starts from the infinite changes and weights of the step before, where operations such
         // as ∞ - ∞ or 0 · ∞ give NaN.
         net->LearnBack(x, t);
       }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    const Scanned s = Scan(*net);
    const double kept = net->MaximumWeightDelta();
    if (s.any_nan) {
      EXPECT_TRUE(std::isnan(kept));
    } else {
      // Compares the bytes, so a kept -0.0 would fail against 0.0 although == calls them equal.
      // NaN is handled apart because its bit pattern may vary.
      EXPECT_EQ(std::memcmp(&kept, &s.largest, sizeof kept), 0) << kept << " " << s.largest;
    }
    // The largest change itself must pass and the next double below it must fail, unless the
    // largest is already 0, where nextafter stays at 0. Infinity passes only without a NaN.
    for (double limit : {s.largest, std::nextafter(s.largest, 0.0), 0.0, -1.0, 1e-3,
                         std::numeric_limits<double>::infinity(), std::nan("")})
      EXPECT_EQ(net->DeltasMinimumReached(limit), s.Within(limit)) << limit;
  }
  EXPECT_TRUE(Scan(*net).any_nan);  // the last steps did reach the cases they name
}

TEST(BackPropagationTest, LearnsXor) {
  // The fixed seed makes the starting weights, and with them the 24000 single-pattern steps,
  // repeatable.
  RandomSource random(2024);
  auto net = Make(random, {3, 1}, 2, 4, 2.0);
  net->SetNju(0.7);
  net->SetMju(0.5);
  const double x[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const double t[4][1] = {{0}, {1}, {1}, {0}};
  for (int epoch = 0; epoch < 6000; ++epoch)
    for (int p = 0; p < 4; ++p) net->LearnBack(x[p], t[p]);
  for (int p = 0; p < 4; ++p) {
    net->SetInputs(x[p]);
    // A fresh pass per pattern is needed, since the outputs left by training belong to the last
    // pattern learned.
    net->PropagateBP();
    EXPECT_NEAR(net->Outputs()[0], t[p][0], 0.1) << "pattern " << p;
  }
}

}  // namespace
}  // namespace ctvnet
