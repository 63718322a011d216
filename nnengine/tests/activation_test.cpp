/*
 * Checks the activation functions that CreateActivation makes: which class a type number selects,
 * and what values, derivatives and net inputs it gives. Value and its Map counterpart are compared
 * directly, as are the two derivatives. The net inputs differ on purpose, since the Map form
 * leaves out the bias.
 */
#include "ctvnet/activation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

namespace ctvnet {
namespace {

double Logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

TEST(ActivationTest, TypeNumbersPickTheirFunction) {
  struct Row {
    std::int32_t type;
    const std::type_info& kind;
  };
  // Numbers outside 1 to 5, negative ones included, fall back to the shifted logistic, as 0 and 3
  // do.
  const Row rows[] = {
      {0, typeid(ShiftedLogisticActivation)},
      {1, typeid(StepActivation)},
      {2, typeid(TanhActivation)},
      {3, typeid(ShiftedLogisticActivation)},
      {4, typeid(LogisticActivation)},
      {5, typeid(BipolarLogisticActivation)},
      {6, typeid(ShiftedLogisticActivation)},
      {-1, typeid(ShiftedLogisticActivation)},
      {1000, typeid(ShiftedLogisticActivation)},
  };
  for (const Row& r : rows) {
    const auto a = CreateActivation(r.type);
    // typeid on a reference to a polymorphic object gives the class actually created, not the
    // declared base.
    const auto& made = *a;
    EXPECT_EQ(typeid(made), r.kind) << "type " << r.type;
  }
  EXPECT_EQ(CreateActivation(4)->alpha, 1.0);
  EXPECT_EQ(CreateActivation(2)->alpha, 1.0);
}

TEST(ActivationTest, ValuesAndDerivatives) {
  struct Row {
    std::int32_t type;
    double alpha;
    double x;
    double value;
    double derivative;  // d Value / dx at x
  };
  // About 0.7408, from 0.7 · 1.5 = 1.05; type 3 then expects 0.2408 and type 5 0.4815.
  const double s = Logistic(0.7 * 1.5);
  const Row rows[] = {
      {1, 1.0, 0.0, 0.0, 1.0},
      {1, 1.0, 1e-12, 1.0, 1.0},
      {1, 1.0, -3.0, 0.0, 1.0},
      {2, 1.0, 0.0, 0.0, 1.0},
      {2, 1.5, 0.7, std::tanh(1.05), 1.5 * (1.0 - std::tanh(1.05) * std::tanh(1.05))},
      {0, 1.0, 0.0, 0.0, 0.25},
      {3, 1.5, 0.7, s - 0.5, 1.5 * s * (1.0 - s)},
      {4, 1.0, 0.0, 0.5, 0.25},
      {4, 1.5, 0.7, s, 1.5 * s * (1.0 - s)},
      {5, 1.0, 0.0, 0.0, 0.5},
      {5, 1.5, 0.7, 2.0 * s - 1.0, 2.0 * 1.5 * s * (1.0 - s)},
  };
  for (const Row& r : rows) {
    auto a = CreateActivation(r.type);
    a->alpha = r.alpha;
    const double y = a->Value(r.x);
    EXPECT_NEAR(y, r.value, 1e-15) << "type " << r.type << " x " << r.x;
    // Derivative takes the output y, not x: for type 4 at x = 0, y is 0.5 and the slope 0.5 · 0.5
    // = 0.25.
    EXPECT_NEAR(a->Derivative(y), r.derivative, 1e-15) << "type " << r.type << " x " << r.x;
    EXPECT_EQ(a->MapValue(r.x), y);
    EXPECT_EQ(a->MapDerivative(y), a->Derivative(y));
  }
}

TEST(ActivationTest, StepIgnoresAlpha) {
  auto a = CreateActivation(1);
  a->alpha = -5.0;
  EXPECT_EQ(a->Value(0.5), 1.0);
  EXPECT_EQ(a->Derivative(0.0), 1.0);
}

TEST(ActivationTest, NetInputsWithAndWithoutBias) {
  const double in[5] = {1, 2, 3, 4, 5};
  const double w[6] = {0.5, -1, 0.25, 2, -0.5, 10};
  // This is 4.75. The bias weight follows the input weights, so with five inputs it is w[5] and
  // NetInput gives 14.75.
  const double dot = 0.5 - 2 + 0.75 + 8 - 2.5;
  for (std::int32_t type : {0, 1, 2, 4, 5}) {
    const auto a = CreateActivation(type);
    EXPECT_DOUBLE_EQ(a->NetInput(in, w, 5), dot + 10);
    EXPECT_DOUBLE_EQ(a->MapNetInput(in, w, 5), dot);
    EXPECT_DOUBLE_EQ(a->NetInput(in, w, 0), w[0]);  // only the bias
  }
}

TEST(ActivationTest, BaseAnswersZero) {
  // A non-zero alpha shows that the zeros do not come from the slope.
  const Activation base(3.0);
  const double v[2] = {1, 1};
  EXPECT_EQ(base.Value(2.0), 0.0);
  EXPECT_EQ(base.Derivative(2.0), 0.0);
  EXPECT_EQ(base.NetInput(v, v, 1), 0.0);
  EXPECT_EQ(base.MapValue(2.0), 0.0);
  EXPECT_EQ(base.MapDerivative(2.0), 0.0);
  EXPECT_EQ(base.MapNetInput(v, v, 1), 0.0);
}

}  // namespace
}  // namespace ctvnet
