/*
 * Builds small networks, sets weights and inputs by hand and compares shapes, outputs and error
 * codes with values worked out beside the test. Networks come from CreateFromSizes, directly or
 * through the fixture's Make, and random weights come from seeded generators, so a run repeats.
 * Refused calls show in three ways that the tests keep apart: a thrown EngineError, a false
 * result, or a call that does nothing. The last test covers the free functions Rescale and MinMax,
 * which need no network.
 */
#include "ctvnet/network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ctvnet {
namespace {

// Turns a thrown EngineError into its code and a normal return into 0, so one expectation can
// cover both outcomes. Exceptions of other types pass through and fail the test.
std::int32_t CodeOf(auto&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.Code();
  }
  return 0;
}

// GoogleTest builds a new fixture for each test, so the generator starts from the same seed every
// time and no test depends on the draws of another.
class NetworkTest : public ::testing::Test {
 protected:
  // The layer count is taken from counts, so the two cannot disagree; RefusedSizes calls
  // CreateFromSizes itself to get past that. Later calls in the same test go on drawing from the
  // same generator and so get other weights. A negative bound gives zero weights, which suits
  // tests that set their own.
  std::unique_ptr<Network> Make(std::vector<std::int32_t> counts, std::int32_t inputs, double bound = 1.0,
                                std::int32_t type = 4) {
    return Network::CreateFromSizes(static_cast<std::int32_t>(counts.size()), inputs, counts, bound, type,
                                    &random);
  }
  RandomSource random{12345};
};

TEST_F(NetworkTest, ShapesFollowTheSizes) {
  const auto net = Make({4, 2}, 3);
  EXPECT_EQ(net->LayerCount(), 2);
  EXPECT_EQ(net->InputCount(), 3);
  EXPECT_EQ(net->OutputCount(), 2);
  EXPECT_EQ(net->Inputs().size(), 3u);
  EXPECT_EQ(net->Outputs().size(), 2u);
  EXPECT_EQ(net->GetLayer(0).NeuronCount(), 4);
  EXPECT_EQ(net->GetLayer(0).InputCount(), 3);
  // One weight per input plus the bias: 3 + 1 = 4 here, and 4 + 1 = 5 in the second layer, whose
  // inputs are the 4 neurons of the first.
  EXPECT_EQ(net->GetLayer(0).Weights(3).size(), 4u);
  EXPECT_EQ(net->GetLayer(1).NeuronCount(), 2);
  EXPECT_EQ(net->GetLayer(1).InputCount(), 4);
  EXPECT_EQ(net->GetLayer(1).Weights(1).size(), 5u);
  EXPECT_EQ(net->Type(), 4);
  EXPECT_EQ(net->Error(), 0);
  // Layer defaults.
  EXPECT_EQ(net->GetLayer(1).Mju(), 0.0);
  EXPECT_EQ(net->GetLayer(1).Nju(), 0.2);
  EXPECT_EQ(net->GetLayer(1).RowWidth(), 1);
  EXPECT_EQ(net->GetLayer(1).LearnRadius(), 0);
  EXPECT_FALSE(net->GetLayer(1).UseVectorScalar());
}

TEST_F(NetworkTest, RefusedSizes) {
  const std::int32_t ok[] = {2, 2};
  const std::int32_t zero[] = {2, 0};
  const std::int32_t negative[] = {-1};
  EXPECT_EQ(CodeOf([&] { Network::CreateFromSizes(0, 2, ok, 1, 0); }), errcode::InvalidParameter);
  EXPECT_EQ(CodeOf([&] { Network::CreateFromSizes(2, 0, ok, 1, 0); }), errcode::InvalidParameter);
  EXPECT_EQ(CodeOf([&] { Network::CreateFromSizes(2, 2, zero, 1, 0); }), errcode::InvalidParameter);
  EXPECT_EQ(CodeOf([&] { Network::CreateFromSizes(1, 2, negative, 1, 0); }), errcode::InvalidParameter);
  EXPECT_EQ(CodeOf([&] { Network::CreateFromSizes(3, 2, ok, 1, 0); }),
            errcode::InvalidParameter);  // too few counts
  // Far beyond the storage limit: refused before anything is allocated.
  const std::int32_t huge[] = {100000, 100000, 100000};
  // Each later layer would need 100000 · 100001 weights, about 10^10. The counts are positive and
  // there are enough of them, so the code is MemoryAllocation and not InvalidParameter.
  EXPECT_EQ(CodeOf([&] { Network::CreateFromSizes(3, 100000, huge, 1, 0); }), errcode::MemoryAllocation);
}

TEST_F(NetworkTest, OneLayerTakesTheNetworkInputs) {
  auto net = Make({1}, 2, -1.0, 4);
  // Synapses 0 and 1 weigh the inputs and synapse 2 is the bias: 1·3 − 2·1 + 0.5 = 1.5, the net
  // value in the expected logistic output.
  ASSERT_TRUE(net->SetSynapse(1.0, 0, 0, 0));
  ASSERT_TRUE(net->SetSynapse(-2.0, 0, 0, 1));
  ASSERT_TRUE(net->SetSynapse(0.5, 0, 0, 2));
  const double x[] = {3.0, 1.0};
  net->SetInputs(x);
  net->PropagateBP();
  EXPECT_DOUBLE_EQ(net->Outputs()[0], 1.0 / (1.0 + std::exp(-1.5)));
}

TEST_F(NetworkTest, BoundsOfInitialWeights) {
  // Bound 0: all 0 (0.1·0 = 0). Bound −1 and NaN: all 0 and no number drawn.
  for (double bound : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    // Keeps the generator's state from before Make. If Make draws nothing, the copy and the
    // original give the same next number.
    RandomSource before = random;
    const auto net = Make({3, 2}, 4, bound);
    for (std::int32_t k = 0; k < 2; ++k)
      for (std::int32_t j = 0; j < net->GetLayer(k).NeuronCount(); ++j)
        for (double w : net->GetLayer(k).Weights(j)) EXPECT_EQ(w, 0.0);
    // NaN enters this branch too, because NaN != 0.0 is true.
    if (bound != 0.0) {
      EXPECT_EQ(before.Next(), random.Next()) << "drew numbers for bound " << bound;
    }
  }
  // Bound 3: every weight in −1.5..1.5, none exactly 0, not all equal.
  const auto net = Make({20, 5}, 10, 3.0);
  // The limits start inverted so that the first weight replaces both. The loop sees 20·11 + 5·21 =
  // 325 weights, and the fixed seed makes the spread checks below repeat.
  double lo = 1e9, hi = -1e9;
  for (std::int32_t k = 0; k < 2; ++k)
    for (std::int32_t j = 0; j < net->GetLayer(k).NeuronCount(); ++j)
      for (double w : net->GetLayer(k).Weights(j)) {
        EXPECT_GE(w, -1.5);
        EXPECT_LE(w, 1.5);
        EXPECT_NE(w, 0.0);
        lo = std::min(lo, w);
        hi = std::max(hi, w);
      }
  EXPECT_LT(lo, -1.0);
  EXPECT_GT(hi, 1.0);
  for (std::int32_t j = 0; j < 20; ++j)
    for (double d : net->GetLayer(0).LastDeltas(j)) EXPECT_EQ(d, 0.0);
}

TEST_F(NetworkTest, SeededWeightsRepeat) {
  // Two generators with one seed must lead to equal weights, which holds only if construction
  // draws in a fixed order.
  RandomSource a(7), b(7);
  const std::int32_t c[] = {3};
  const auto n1 = Network::CreateFromSizes(1, 2, c, 1.0, 0, &a);
  const auto n2 = Network::CreateFromSizes(1, 2, c, 1.0, 0, &b);
  for (std::int32_t j = 0; j < 3; ++j)
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(n1->GetSynapse(0, j, i), n2->GetSynapse(0, j, i));
  // InitSynapses draws from the same generator.
  n1->InitSynapses(2.0, 0);
  n2->InitSynapses(2.0, 0);
  EXPECT_EQ(n1->GetSynapse(0, 2, 2), n2->GetSynapse(0, 2, 2));
  const double before = n1->GetSynapse(0, 0, 0);
  n1->InitSynapses(2.0, 5);  // bad index: nothing
  EXPECT_EQ(n1->GetSynapse(0, 0, 0), before);
}

TEST_F(NetworkTest, HandComputedForwardPass) {
  // 2-2-1, logistic.
  auto net = Make({2, 1}, 2, -1.0, 4);
  // The indices share a double array with the values, so they are cast back to int when used.
  // Synapse 2 is the bias in both layers, as each has two inputs.
  const double w[][4] = {
      // layer, neuron, synapse, value
      {0, 0, 0, 0.5}, {0, 0, 1, -0.25}, {0, 0, 2, 0.1},  {0, 1, 0, -1.0}, {0, 1, 1, 2.0},
      {0, 1, 2, 0.0}, {1, 0, 0, 1.5},   {1, 0, 1, -0.5}, {1, 0, 2, 0.2},
  };
  for (const auto& r : w)
    ASSERT_TRUE(
        net->SetSynapse(r[3], static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2])));
  const double x[] = {1.0, 2.0};
  ASSERT_TRUE(net->SetInputs(x));
  net->PropagateBP();
  const double h0 = 1.0 / (1.0 + std::exp(-(0.5 - 0.5 + 0.1)));  // net 0.1
  const double h1 = 1.0 / (1.0 + std::exp(-(-1.0 + 4.0)));       // net 3
  // Roughly 1.5·0.525 − 0.5·0.953 + 0.2 = 0.511, which gives an output near 0.625.
  const double o = 1.0 / (1.0 + std::exp(-(1.5 * h0 - 0.5 * h1 + 0.2)));
  EXPECT_NEAR(net->GetLayer(0).Outputs()[0], h0, 1e-15);
  EXPECT_NEAR(net->GetLayer(0).Outputs()[1], h1, 1e-15);
  EXPECT_NEAR(net->GetLayer(0).Net(1), 3.0, 1e-15);
  EXPECT_NEAR(net->Outputs()[0], o, 1e-15);
  EXPECT_EQ(net->GetLayer(1).Inputs()[1], net->GetLayer(0).Outputs()[1]);
  EXPECT_EQ(net->Error(), 0);

  // Three values for two inputs. The call throws, and the same code stays readable through Error()
  // afterwards.
  const double wrong[] = {1.0, 2.0, 3.0};
  EXPECT_EQ(CodeOf([&] { net->SetInputs(wrong); }), errcode::BadInputs);
  EXPECT_EQ(net->Error(), errcode::BadInputs);
}

TEST_F(NetworkTest, SetSigmoidAlphaRules) {
  struct Row {
    std::int32_t type;
    bool accepted;
  };
  // Only types 2 to 5 take a steepness. Types 7 and −3 are still accepted at creation and reported
  // unchanged by Type().
  const Row rows[] = {{0, false}, {1, false}, {2, true},  {3, true},
                      {4, true},  {5, true},  {7, false}, {-3, false}};
  for (const Row& r : rows) {
    auto net = Make({2}, 1, 1.0, r.type);
    EXPECT_EQ(net->Type(), r.type);
    const double alpha_before = net->GetLayer(0).ActivationOf(1).alpha;
    const std::int32_t code = CodeOf([&] { net->SetSigmoidAlpha(-0.5); });
    EXPECT_EQ(code, r.accepted ? 0 : errcode::ActivationFunction) << "type " << r.type;
    EXPECT_EQ(net->Error(), code);
    EXPECT_EQ(net->GetLayer(0).ActivationOf(1).alpha, r.accepted ? -0.5 : alpha_before);
  }
}

TEST_F(NetworkTest, ChangingFunctions) {
  auto net = Make({2, 1}, 1, 1.0, 4);
  // Setting the functions anew resets the steepness to 1, so a caller must set it again after
  // SetSigmoidFuncs.
  net->SetSigmoidAlpha(2.0);
  net->SetSigmoidFuncs(2);
  EXPECT_EQ(net->Type(), 2);
  EXPECT_NE(dynamic_cast<const TanhActivation*>(&net->GetLayer(1).ActivationOf(0)), nullptr);
  EXPECT_EQ(net->GetLayer(0).ActivationOf(0).alpha, 1.0);  // earlier steepness lost

  net->SetSigmoidFuncsEx(5, 9);  // bad index: nothing
  EXPECT_EQ(net->Type(), 2);
  // Changing one layer makes the network's type −1. SetSigmoidAlpha is then refused, although
  // types 2 and 5 each accept it when the whole network has them.
  net->SetSigmoidFuncsEx(5, 1);
  EXPECT_EQ(net->Type(), -1);
  EXPECT_NE(dynamic_cast<const BipolarLogisticActivation*>(&net->GetLayer(1).ActivationOf(0)), nullptr);
  EXPECT_NE(dynamic_cast<const TanhActivation*>(&net->GetLayer(0).ActivationOf(1)), nullptr);
  EXPECT_EQ(CodeOf([&] { net->SetSigmoidAlpha(1.0); }), errcode::ActivationFunction);
}

TEST_F(NetworkTest, SynapseIndexing) {
  auto net = Make({4, 2}, 3);
  struct Row {
    std::int32_t layer, neuron, synapse;
    bool valid;
  };
  // With sizes 3-4-2 the highest valid indices are neuron 3, synapse 3 in layer 0 and neuron 1,
  // synapse 4 in layer 1. A bad index makes SetSynapse return false, while GetSynapse below
  // throws.
  const Row rows[] = {
      {0, 0, 0, true},   {0, 3, 3, true},   {1, 1, 4, true},  // the bias weight
      {0, 0, 4, false},  {1, 1, 5, false},  {1, 2, 0, false},  {2, 0, 0, false},
      {-1, 0, 0, false}, {0, -1, 0, false}, {0, 0, -1, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(net->SetSynapse(0.75, r.layer, r.neuron, r.synapse), r.valid)
        << r.layer << "," << r.neuron << "," << r.synapse;
    if (r.valid) {
      EXPECT_EQ(net->GetSynapse(r.layer, r.neuron, r.synapse), 0.75);
    }
  }
  EXPECT_EQ(net->GetLayer(1).Weights(1)[4], 0.75);

  // A bad layer is the network's error; a bad neuron or synapse only the layer's.
  net->PropagateBP();
  // The pass just before leaves the network's code at 0, so the 0 expected next is not hidden by
  // the refused calls of the loop.
  EXPECT_EQ(CodeOf([&] { net->GetSynapse(1, 0, 5); }), errcode::InvalidParameter);
  EXPECT_EQ(net->Error(), 0);
  EXPECT_EQ(net->GetLayer(1).Error(), errcode::InvalidParameter);
  EXPECT_EQ(CodeOf([&] { net->GetSynapse(2, 0, 0); }), errcode::InvalidParameter);
  EXPECT_EQ(net->Error(), errcode::InvalidParameter);
}

TEST_F(NetworkTest, ConvexInitialWeights) {
  auto net = Make({2, 3}, 4);
  // Convex weights are 1/√(input count), so 1/√4 = 0.5 in layer 0. The bias is saved here because
  // the call must leave it alone.
  const double bias = net->GetSynapse(0, 1, 4);
  net->InitSynapsesConvex(0);
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 1, 0), 0.5);
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 1, 3), 0.5);
  EXPECT_EQ(net->GetSynapse(0, 1, 4), bias);
  // Layer 1 still has its random weights, since only layer 0 was named. The call without an index
  // reaches it and gives 1/√2 for its two inputs.
  EXPECT_NE(net->GetSynapse(1, 0, 0), 1.0 / std::sqrt(2.0));
  net->InitSynapsesConvex();
  EXPECT_DOUBLE_EQ(net->GetSynapse(1, 2, 1), 1.0 / std::sqrt(2.0));
}

TEST(NumericHelpersTest, RescaleAndMinMax) {
  EXPECT_EQ(Rescale(5, 0, 10, 0, 1), 0.5);
  EXPECT_EQ(Rescale(11, 0, 10, 0, 1), 11);  // outside: unchanged
  EXPECT_EQ(Rescale(-1, 0, 10, 0, 1), -1);
  EXPECT_EQ(Rescale(3, 3, 3, 2, 9), 2);   // min = max
  EXPECT_EQ(Rescale(4, 0, 10, 7, 7), 7);  // newMin = newMax
  // 2.5 lies a quarter of the way from 0 to 10, and −1 + 0.25·2 = −0.5.
  EXPECT_EQ(Rescale(2.5, 0, 10, -1, 1), -0.5);
  const double v[] = {3, -2, 8, 0};
  const auto mm = MinMax(v);
  ASSERT_TRUE(mm.has_value());
  EXPECT_EQ(mm->first, -2);
  EXPECT_EQ(mm->second, 8);
  EXPECT_FALSE(MinMax({}).has_value());
}

}  // namespace
}  // namespace ctvnet
