/*
 * Checks the map behaviour of Network: finding the closest neuron by distance or by cosine
 * similarity, moving it and its neighbours towards the input, and normalising or convexly mixing
 * inputs and weights. Tests that learn call SetInputs, then PropagateSOFM, then LearnSOFM, because
 * learning moves the neurons around the winner that the pass found. Expected values are worked out
 * by hand from small weights. A neuron with n inputs has n + 1 weights, the last being the bias,
 * which the map pass and map learning leave out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "ctvnet/network.h"

namespace ctvnet {
namespace {

// One map layer of `neurons` neurons over `inputs` inputs, every weight 0.
std::unique_ptr<Network> Map(std::int32_t neurons, std::int32_t inputs) {
  const std::int32_t c[] = {neurons};
  return Network::CreateFromSizes(1, inputs, c, -1.0, 0);
}

// Sets the first w.size() weights of neuron j in layer 0. A shorter list leaves the remaining
// weights as they were, and with two inputs index 2 is the bias. A failed ASSERT_TRUE returns from
// this helper only, so the calling test carries on with the failure recorded.
void SetWeights(Network& net, std::int32_t j, std::vector<double> w) {
  for (std::size_t i = 0; i < w.size(); ++i)
    ASSERT_TRUE(net.SetSynapse(w[i], 0, j, static_cast<std::int32_t>(i)));
}

TEST(SofmTest, Winners) {
  struct Row {
    const char* name;
    bool cosine;
    std::vector<std::vector<double>> weights;
    std::vector<double> x;
    std::int32_t winner;
  };
  // The square of 1e200 is 1e400, beyond the largest double of about 1.8e308, so a squared
  // distance built from it is infinite and cannot win.
  const double big = 1e200;
  // A winner of -1 means that no neuron qualified. In the first row the squared distances are 4,
  // 1, 1 and 2.25, and the tie goes to index 1. With cosine, a similarity has to be above 0 to
  // win, and length does not count: {3, 3} and {1, 1} tie against {1, 0} at about 0.707.
  const Row rows[] = {
      {"closest by distance, lower index on a tie", false, {{2, 0}, {1, 0}, {-1, 0}, {1.5, 0}}, {0, 0}, 1},
      {"bias takes no part", false, {{0.5, 100}, {0.6, -100}}, {0.6, 0}, 1},
      {"no distance below the largest double", false, {{big, big}, {-big, big}}, {0, 0}, -1},
      // Among many neurons the first closest wins wherever the equals stand.
      {"equals four apart",
       false,
       {{3, 0}, {2, 0}, {1, 0}, {2, 0}, {3, 0}, {-1, 0}, {1, 0}, {4, 0}, {1, 0}},
       {0, 0},
       2},
      {"equals, the later first in a group",
       false,
       {{4, 0}, {4, 0}, {4, 0}, {1, 0}, {4, 0}, {4, 0}, {-1, 0}, {4, 0}},
       {0, 0},
       3},
      {"closest among the last ones", false, {{3, 0}, {3, 0}, {3, 0}, {3, 0}, {2, 0}, {1, 0}}, {0, 0}, 5},
      {"an equal among the last ones loses", false, {{3, 0}, {1, 0}, {3, 0}, {3, 0}, {-1, 0}}, {0, 0}, 1},
      {"only the last below the largest",
       false,
       {{big, big}, {big, big}, {big, big}, {big, big}, {0, 1}},
       {0, 0},
       4},
      {"largest similarity", true, {{0, 1}, {1, 1}, {1, -1}, {2, 0}}, {1, 0}, 3},
      {"similarity tie", true, {{0, 1}, {3, 3}, {1, 1}}, {1, 0}, 1},
      {"no similarity above 0", true, {{-1, 0}, {0, 1}}, {1, 0}, -1},
      {"all-zero input", true, {{1, 0}, {0, 1}}, {0, 0}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto n = static_cast<std::int32_t>(r.weights.size());
    auto net = Map(n, 2);
    for (std::int32_t j = 0; j < n; ++j) {
      auto w = r.weights[static_cast<std::size_t>(j)];
      // The rows list the two input weights, so the bias is filled in as 0.
      if (w.size() == 2) w.push_back(0.0);
      SetWeights(*net, j, w);
    }
    net->SetUseVectorScalar(r.cosine);
    net->SetInputs(r.x);
    net->PropagateSOFM();
    EXPECT_EQ(net->GetClosestNeuron(), r.winner);
    // Finding no winner is not an error: the rows that expect -1 must leave the code at 0 too.
    EXPECT_EQ(net->Error(), 0);
  }
}

TEST(SofmTest, BiasIsLeftOutOfTheMapPass) {
  auto net = Map(2, 2);
  SetWeights(*net, 0, {1, 2, 50});
  SetWeights(*net, 1, {0, 1, -50});
  const double x[] = {3, 4};
  net->SetInputs(x);
  net->PropagateSOFM();
  // 3 * 1 + 4 * 2 = 11; with the bias of 50 it would be 61.
  EXPECT_EQ(net->GetLayer(0).Net(0), 11.0);
  EXPECT_DOUBLE_EQ(net->Outputs()[0], 1.0 / (1.0 + std::exp(-11.0)) - 0.5);
  // The distance is the squared one, with no root taken: (3 - 1)^2 + (4 - 2)^2 = 8 here, and 9 + 9
  // = 18 for neuron 1.
  EXPECT_EQ(net->GetLayer(0).Distance(0), 4.0 + 4.0);
  EXPECT_EQ(net->GetLayer(0).Distance(1), 9.0 + 9.0);
  net->SetUseVectorScalar(true);
  net->PropagateSOFM();
  // In cosine mode Distance holds the similarity instead: the net input 11 over |x| = 5 times |w|
  // = sqrt(1 + 4). The bias is left out of the weight length as well.
  EXPECT_DOUBLE_EQ(net->GetLayer(0).Distance(0), 11.0 / (5.0 * std::sqrt(5.0)));
}

// A map pass leaves its outputs to be computed when read: they are still those of the pass's
// activations after a change of function or slope, on the network and on its last layer, and a
// back-propagation pass after it replaces them.
TEST(SofmTest, OutputsAreThoseOfTheirPass) {
  const double x[] = {3, 4};
  // The net input is 0.1 * 3 + 0.2 * 4 = 1.1, without the bias of 0.5.
  const double logistic = 1.0 / (1.0 + std::exp(-1.1)) - 0.5;
  struct Case {
    const char* change;
    void (*apply)(Network&);
  };
  const Case cases[] = {
      {"functions", [](Network& n) { n.SetSigmoidFuncs(functype::Tanh); }},
      {"layer functions", [](Network& n) { n.SetSigmoidFuncsEx(functype::Tanh, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto net = Map(2, 2);
    SetWeights(*net, 0, {0.1, 0.2, 0.5});
    net->SetInputs(x);
    net->PropagateSOFM();
    c.apply(*net);
    // The function is already Tanh here, but this is the first read since the pass, so the value
    // must still come from the function in force during the pass.
    EXPECT_DOUBLE_EQ(net->Outputs()[0], logistic);
    EXPECT_DOUBLE_EQ(net->GetLayer(0).Outputs()[0], logistic);
    // A new pass takes up the changed function. The layer is now read before the network, the
    // reverse of the order above, so neither read may depend on the other having come first.
    net->PropagateSOFM();
    EXPECT_DOUBLE_EQ(net->GetLayer(0).Outputs()[0], std::tanh(1.1));
    EXPECT_DOUBLE_EQ(net->Outputs()[0], std::tanh(1.1));
  }
  auto net = Map(2, 2);
  SetWeights(*net, 0, {0.1, 0.2, 0.5});
  net->SetSigmoidFuncs(functype::Tanh);
  net->SetInputs(x);
  net->PropagateSOFM();
  net->SetSigmoidAlpha(2.0);
  EXPECT_DOUBLE_EQ(net->Outputs()[0], std::tanh(1.1));
  net->PropagateBP();
  // Back-propagation's forward pass does add the bias, giving 1.1 + 0.5 = 1.6, and it uses the
  // slope of 2 set after the map pass.
  EXPECT_DOUBLE_EQ(net->Outputs()[0], std::tanh(2.0 * 1.6));
}

// A map pass computes the net inputs it leaves when they are read, or before the weights or the
// layer's inputs change: whatever changes them after the pass, the net inputs and outputs read
// are those of the pass.
TEST(SofmTest, NetInputsAreThoseOfTheirPass) {
  const double x[] = {3, 4};
  const auto logistic = [](double s) { return 1.0 / (1.0 + std::exp(-s)) - 0.5; };
  struct Case {
    const char* change;
    void (*apply)(Network&);
  };
  // Each case changes the weights, or the layer's inputs, between the pass and the first read of
  // its results. Results worked out from the changed values would differ from the expected ones.
  const Case cases[] = {
      {"nothing", [](Network&) {}},
      {"map learning",
       [](Network& n) {
         n.SetLearnRate(1.0);
         // With two neurons a radius of 1 takes in both, whichever one won, so the weights of both
         // move.
         n.SetLearnRadius(1);
         n.LearnSOFM();
       }},
      {"cosine map learning",
       [](Network& n) {
         n.SetUseVectorScalar(true);
         n.SetLearnRate(0.5);
         n.SetLearnRadius(1);
         n.LearnSOFM();
       }},
      {"one weight", [](Network& n) { n.SetSynapse(7.0, 0, 1, 0); }},
      {"convex weights", [](Network& n) { n.InitSynapsesConvex(); }},
      {"layer's convex weights", [](Network& n) { n.InitSynapsesConvex(0); }},
      {"random weights", [](Network& n) { n.InitSynapses(1.0, 0); }},
      {"normalised weights", [](Network& n) { n.NormalizeSynapses(); }},
      {"imported weights",
       [](Network& n) {
         auto other = Map(2, 2);
         SetWeights(*other, 0, {5, 6, 0});
         SetWeights(*other, 1, {7, 8, 0});
         n.ImportText(*other->ExportText());
       }},
      {"normalised layer inputs", [](Network& n) { n.NormalizeInputsEx(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto net = Map(2, 2);
    SetWeights(*net, 0, {0.1, 0.2, 0.5});
    SetWeights(*net, 1, {0.3, 0.4, 0.5});
    net->SetInputs(x);
    net->PropagateSOFM();
    c.apply(*net);
    // Neuron 1 has 0.3 * 3 + 0.4 * 4 = 2.5. Its net input is read before the outputs and that of
    // neuron 0 after them, so both orders of reading are covered.
    EXPECT_DOUBLE_EQ(net->GetLayer(0).Net(1), 2.5);
    EXPECT_DOUBLE_EQ(net->Outputs()[0], logistic(1.1));
    EXPECT_DOUBLE_EQ(net->Outputs()[1], logistic(2.5));
    EXPECT_DOUBLE_EQ(net->GetLayer(0).Net(0), 1.1);
  }
}

TEST(SofmTest, Neighbourhoods) {
  struct Row {
    std::int32_t neurons, width, winner, radius;
    std::set<std::int32_t> updated;
  };
  // Neurons lie in rows of `width`, and the radius spans a square window around the winner. In the
  // 12/4 grid neuron 11 is at row 2, column 3, so radius 1 reaches rows 1 to 2 and columns 2 to 3:
  // 6, 7, 10 and 11. Radius 0 moves the winner alone, and a negative radius moves nothing, not
  // even the winner. With the largest radius, winner + radius does not fit in 32 bits, so the
  // window's edge cannot be a plain 32-bit sum.
  const Row rows[] = {
      {10, 1, 0, 2, {0, 1, 2}},
      {10, 1, 9, 3, {6, 7, 8, 9}},
      {10, 1, 5, 0, {5}},
      {10, 1, 5, -1, {}},
      {9, 3, 4, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {9, 3, 0, 1, {0, 1, 3, 4}},
      {12, 4, 11, 1, {6, 7, 10, 11}},
      {12, 4, 5, 0, {5}},
      // The window is cut at the border whatever the radius: the largest moves every neuron.
      {10, 1, 4, std::numeric_limits<std::int32_t>::max(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {9, 3, 7, std::numeric_limits<std::int32_t>::max(), {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {9, 3, 8, std::numeric_limits<std::int32_t>::max() - 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {10, 1, 4, std::numeric_limits<std::int32_t>::min(), {}},
      {9, 3, 4, std::numeric_limits<std::int32_t>::min(), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << r.neurons << "/" << r.width << " winner " << r.winner << " radius " << r.radius);
    auto net = Map(r.neurons, 1);
    ASSERT_EQ(net->SetRowWidth(r.width), r.width);
    // The squared distance is 0.01 for this neuron and 1 for the others, whose weights are 0, so
    // the winner is unique.
    SetWeights(*net, r.winner, {0.9});  // closest to the input 1.0
    net->SetLearnRate(0.5);
    net->SetLearnRadius(r.radius);
    const double x[] = {1.0};
    net->SetInputs(x);
    net->PropagateSOFM();
    ASSERT_EQ(net->GetClosestNeuron(), r.winner);
    net->LearnSOFM();
    std::set<std::int32_t> moved;
    for (std::int32_t j = 0; j < r.neurons; ++j) {
      const double w = net->GetSynapse(0, j, 0);
      const double start = j == r.winner ? 0.9 : 0.0;
      if (w != start) {
        moved.insert(j);
        // A rate of 0.5 halves the gap to the input: the winner goes from 0.9 to 0.95 and a
        // neighbour from 0 to 0.5. Both differ from their start, so comparing with the start finds
        // every neuron that moved.
        EXPECT_DOUBLE_EQ(w, start + 0.5 * (1.0 - start));
      }
    }
    EXPECT_EQ(moved, r.updated);
  }
}

TEST(SofmTest, RateOneMovesOntoTheInput) {
  auto net = Map(3, 2);
  net->SetLearnRate(1.0);
  net->SetLearnRadius(1);
  const double x[] = {0.25, -3.0};
  net->SetInputs(x);
  net->PropagateSOFM();
  net->LearnSOFM();
  // All weights start at 0, so the three neurons tie and neuron 0 wins. Radius 1 adds neuron 1,
  // while neuron 2 lies outside and keeps its 0.
  for (std::int32_t j = 0; j < 2; ++j) {
    EXPECT_EQ(net->GetSynapse(0, j, 0), 0.25);
    EXPECT_EQ(net->GetSynapse(0, j, 1), -3.0);
  }
  EXPECT_EQ(net->GetSynapse(0, 2, 0), 0.0);
}

TEST(SofmTest, CosineUpdate) {
  auto net = Map(1, 2);
  SetWeights(*net, 0, {3, 4, 7});
  net->SetUseVectorScalar(true);
  net->SetLearnRate(0.5);
  const double x[] = {1, 0};
  net->SetInputs(x);
  net->PropagateSOFM();
  net->LearnSOFM();
  // The expected result starts from weights divided by sqrt(1 + 9 + 16), not by their plain length
  // of 5.
  const double w0 = 3 / std::sqrt(26.0), w1 = 4 / std::sqrt(26.0);
  // S is the squared length of rate * x + w, which is (0.5 + w0, w1). That vector over S is added
  // to w, taking the weights to about 1.193 and 1.220.
  const double S = (0.5 + w0) * (0.5 + w0) + w1 * w1;
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 0, 0), w0 + (0.5 + w0) / S);
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 0, 1), w1 + w1 / S);
  EXPECT_EQ(net->GetSynapse(0, 0, 2), 7.0);
}

// A neighbour with zero weights and a zero rate would divide 0 by 0; it stays where it is.
TEST(SofmTest, CosineNeighbourWithNothingToMoveStaysFinite) {
  auto net = Map(2, 2);
  SetWeights(*net, 0, {1, 0});
  net->SetUseVectorScalar(true);
  net->SetLearnRate(0.0);
  // Radius 1 brings neuron 1, with its zero weights, into the update; at radius 0 the division
  // would not be reached for it.
  net->SetLearnRadius(1);
  const double x[] = {1, 0};
  net->SetInputs(x);
  net->PropagateSOFM();
  net->LearnSOFM();
  EXPECT_EQ(net->GetSynapse(0, 1, 0), 0.0);
  EXPECT_EQ(net->GetSynapse(0, 1, 1), 0.0);
  EXPECT_TRUE(std::isfinite(net->GetSynapse(0, 0, 0)));
}

TEST(SofmTest, AllZeroInputWithCosineLearnsNothing) {
  auto net = Map(2, 2);
  SetWeights(*net, 0, {1, 2});
  SetWeights(*net, 1, {3, 4});
  net->SetUseVectorScalar(true);
  net->SetLearnRate(0.5);
  // The radius would cover both neurons, but a zero input has no cosine winner, so there is no
  // centre to learn around and the weights stay.
  net->SetLearnRadius(5);
  const double x[] = {0, 0};
  net->SetInputs(x);
  net->PropagateSOFM();
  net->LearnSOFM();
  EXPECT_EQ(net->GetSynapse(0, 0, 0), 1.0);
  EXPECT_EQ(net->GetSynapse(0, 1, 1), 4.0);
}

TEST(SofmTest, RowWidths) {
  auto net = Map(12, 1);
  // SetRowWidth returns the width now in force, not the previous one. A width is accepted when it
  // divides the 12 neurons evenly; a refused one returns the 4 that stays set.
  for (std::int32_t w : {2, 3, 4, 6, 12, 1}) EXPECT_EQ(net->SetRowWidth(w), w);
  net->SetRowWidth(4);
  for (std::int32_t w : {0, -2, 5, 7, 13}) EXPECT_EQ(net->SetRowWidth(w), 4) << w;
  EXPECT_EQ(net->RowWidth(), 4);
  EXPECT_EQ(net->RowWidth(0), 4);
  // Layer 1 does not exist here, and a bad layer index gives -1 from the getter and the setter
  // alike.
  EXPECT_EQ(net->RowWidth(1), -1);
  EXPECT_EQ(net->SetRowWidth(3, 0), 3);
  EXPECT_EQ(net->SetRowWidth(3, -1), -1);
}

TEST(SofmTest, PerLayerSettersReturnThePreviousValue) {
  const std::int32_t c[] = {4, 2};
  auto net = Network::CreateFromSizes(2, 3, c, 1.0, 0);
  net->SetLearnRate(0.3);
  // The form without an index had set both layers to 0.3. This one changes layer 1 alone and hands
  // back its old rate.
  EXPECT_EQ(net->SetLearnRate(0.7, 1), 0.3);
  EXPECT_EQ(net->LearnRate(1), 0.7);
  EXPECT_EQ(net->LearnRate(0), 0.3);
  EXPECT_EQ(net->SetLearnRate(0.7, 2), -1.0);
  EXPECT_EQ(net->LearnRate(2), -1.0);
  net->SetLearnRadius(-3);  // stored unchecked
  EXPECT_EQ(net->SetLearnRadius(2, 0), -3);
  EXPECT_EQ(net->LearnRadius(0), 2);
  EXPECT_EQ(net->SetLearnRadius(2, 5), -1);
  EXPECT_EQ(net->LearnRadius(-1), -1);
  EXPECT_FALSE(net->SetUseVectorScalar(true, 1));
  EXPECT_TRUE(net->SetUseVectorScalar(false, 1));
  // For this flag a bad index reads as false, the same as a flag that is off, so the result alone
  // does not tell the two apart.
  EXPECT_FALSE(net->SetUseVectorScalar(true, 2));
  net->SetUseVectorScalar(true);
  EXPECT_TRUE(net->UseVectorScalar(0));
  EXPECT_FALSE(net->UseVectorScalar(7));
}

TEST(SofmTest, ConvexCombination) {
  struct Row {
    double alfa;
    bool normalise;
    std::vector<double> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each input becomes alfa * x + (1 - alfa) / sqrt(n), and with four inputs 1 / sqrt(4) = 0.5. In
  // the last row 3 is first normalised to 0.6, giving 0.5 * 0.6 + 0.5 * 0.5 = 0.55. An alfa
  // outside 0 to 1 is clamped to the nearer end, and NaN acts as 0.
  const Row rows[] = {
      {1.0, false, {3, 4, 0, 0}},         {1.0, true, {0.6, 0.8, 0, 0}},
      {0.0, false, {0.5, 0.5, 0.5, 0.5}}, {0.0, true, {0.5, 0.5, 0.5, 0.5}},
      {1.5, false, {3, 4, 0, 0}},         {-0.2, false, {0.5, 0.5, 0.5, 0.5}},
      {nan, false, {0.5, 0.5, 0.5, 0.5}}, {0.5, true, {0.55, 0.65, 0.25, 0.25}},
  };
  auto net = Map(2, 4);
  const double x[] = {3, 4, 0, 0};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.alfa << (r.normalise ? " normalised" : ""));
    ASSERT_TRUE(net->SetInputsConvex(x, r.alfa, r.normalise));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(net->Inputs()[i], r.expected[i]);
  }
  net->SetInputs(x);
  ASSERT_TRUE(net->ApplyConvexFactor(0.5));
  // The factor works on the inputs already stored, without normalising them: 0.5 * 4 + 0.5 * 0.5 =
  // 2.25.
  EXPECT_DOUBLE_EQ(net->Inputs()[1], 2.25);
  EXPECT_DOUBLE_EQ(net->Inputs()[3], 0.25);
  ASSERT_TRUE(net->ApplyConvexFactor(2.0));  // acts as 1
  EXPECT_DOUBLE_EQ(net->Inputs()[1], 2.25);

  const double short_x[] = {1, 2};
  // Two values for four inputs are refused, both by an exception and by the error code that stays
  // readable afterwards.
  EXPECT_THROW(net->SetInputsConvex(short_x, 0.5, false), EngineError);
  EXPECT_EQ(net->Error(), errcode::BadInputs);
  const double zero[] = {0, 0, 0, 0};
  net->SetInputsConvex(zero, 1.0, true);  // |x| = 0 divides by 1
  EXPECT_EQ(net->Inputs()[0], 0.0);
  EXPECT_EQ(net->Error(), 0);
}

TEST(SofmTest, Normalisation) {
  auto net = Map(2, 2);
  SetWeights(*net, 0, {3, 4, 9});
  net->NormalizeSynapses();
  // Weights are divided by sqrt(1 + sum of squares), so a zero vector needs no special case and
  // the result is always shorter than 1. The bias of 9 is neither counted nor scaled.
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 0, 0), 3 / std::sqrt(26.0));
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 0, 1), 4 / std::sqrt(26.0));
  EXPECT_EQ(net->GetSynapse(0, 0, 2), 9.0);
  EXPECT_EQ(net->GetSynapse(0, 1, 0), 0.0);  // zeros stay zero
  net->NormalizeSynapses(3);                 // bad index: nothing
  net->NormalizeSynapses(0);
  // Normalising again shrinks the weights further, so the call is not idempotent: (3 / sqrt(26)) /
  // sqrt(51 / 26) = 3 / sqrt(51).
  EXPECT_DOUBLE_EQ(net->GetSynapse(0, 0, 0), 3 / std::sqrt(51.0));  // s = 1 + 25/26

  const double x[] = {3, 4};
  net->SetInputs(x);
  net->PropagateSOFM();
  EXPECT_TRUE(net->NormalizeInputsEx(0));
  // Inputs, unlike weights, are divided by their plain length: 3 / 5 = 0.6.
  EXPECT_DOUBLE_EQ(net->GetLayer(0).Inputs()[0], 0.6);
  EXPECT_EQ(net->Inputs()[0], 3.0);  // the network's own inputs are untouched
  EXPECT_FALSE(net->NormalizeInputsEx(1));
  EXPECT_TRUE(net->NormalizeInputs());
  EXPECT_DOUBLE_EQ(net->Inputs()[1], 0.8);
  const double zero[] = {0, 0};
  net->SetInputs(zero);
  EXPECT_TRUE(net->NormalizeInputs());
  EXPECT_EQ(net->Inputs()[0], 0.0);
}

TEST(SofmTest, TwoBlobsEndOnDifferentWinners) {
  RandomSource random(11);
  const std::int32_t c[] = {4};
  auto net = Network::CreateFromSizes(1, 2, c, 1.0, 0, &random);
  net->SetLearnRate(0.3);
  net->SetLearnRadius(0);
  std::vector<std::vector<double>> samples;
  for (int i = 0; i < 10; ++i) {
    // d runs from -0.1 to 0.1 in steps of 0.05, twice over. The samples lie around (2, 2) and,
    // mirrored, around (-2, -2), and the two blobs take turns.
    const double d = 0.05 * (i % 5) - 0.1;
    samples.push_back({2.0 + d, 2.0 - d});
    samples.push_back({-2.0 - d, -2.0 + d});
  }
  for (int epoch = 0; epoch < 20; ++epoch)
    for (const auto& s : samples) {
      net->SetInputs(s);
      net->PropagateSOFM();
      net->LearnSOFM();
    }
  // Runs a pass without learning, so asking for a winner leaves the weights as training left them.
  auto winner = [&](double a, double b) {
    const double x[] = {a, b};
    net->SetInputs(x);
    net->PropagateSOFM();
    return net->GetClosestNeuron();
  };
  const std::int32_t first = winner(2.0, 2.0), second = winner(-2.0, -2.0);
  // Without these two checks a -1 for one blob would still count as a different winner below.
  EXPECT_GE(first, 0);
  EXPECT_GE(second, 0);
  EXPECT_NE(first, second);
  // Every sample of a blob maps to its blob's winner.
  for (const auto& s : samples) EXPECT_EQ(winner(s[0], s[1]), s[0] > 0 ? first : second);
}

}  // namespace
}  // namespace ctvnet
