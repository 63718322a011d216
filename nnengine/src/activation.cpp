/*
 * Turns a neuron's inputs and weights into a net input, that sum into an output, and the output
 * into the slope used for learning. CreateActivation picks the object by type code. The formulas
 * are the shared ones in kernels.h, so change them there, or these objects and the network passes
 * drift apart.
 */
#include "ctvnet/activation.h"

#include "kernels.h"

namespace ctvnet {

double Activation::Value(double) const { return 0.0; }
double Activation::Derivative(double) const { return 0.0; }
double Activation::NetInput(const double*, const double*, std::int32_t) const { return 0.0; }
double Activation::MapValue(double) const { return 0.0; }
double Activation::MapDerivative(double) const { return 0.0; }
double Activation::MapNetInput(const double*, const double*, std::int32_t) const { return 0.0; }

// The weight at index n is the bias, so weights needs n + 1 entries: inputs {1, 2} with weights
// {0.5, 0.25, 0.1} give 0.5 + 0.5 + 0.1 = 1.1.
double NeuronActivation::NetInput(const double* inputs, const double* weights, std::int32_t n) const {
  return detail::Dot(inputs, weights, n) + weights[n] * 1.0;
}

// Leaves the bias out, so weights[n] is not read.
double NeuronActivation::MapNetInput(const double* inputs, const double* weights, std::int32_t n) const {
  return detail::Dot(inputs, weights, n);
}

// Exactly 0 gives 0, since the comparison is strict.
double StepActivation::Value(double x) const { return detail::StepValue(x); }
double StepActivation::Derivative(double) const { return detail::StepDerivative(); }

double TanhActivation::Value(double x) const { return detail::TanhValue(alpha, x); }
double TanhActivation::Derivative(double y) const { return detail::TanhDerivative(alpha, y); }

double ShiftedLogisticActivation::Value(double x) const { return detail::ShiftedLogisticValue(alpha, x); }
double ShiftedLogisticActivation::Derivative(double y) const {
  return detail::ShiftedLogisticDerivative(alpha, y);
}

double LogisticActivation::Value(double x) const { return detail::LogisticValue(alpha, x); }
// Takes the output y, not the net input: alpha 1 and y 0.5 give 0.25.
double LogisticActivation::Derivative(double y) const { return detail::LogisticDerivative(alpha, y); }

double BipolarLogisticActivation::Value(double x) const { return detail::BipolarLogisticValue(alpha, x); }
double BipolarLogisticActivation::Derivative(double y) const {
  return detail::BipolarLogisticDerivative(alpha, y);
}

std::unique_ptr<Activation> CreateActivation(std::int32_t type) {
  switch (type) {
    case functype::ZeroThreshold:
      return std::make_unique<StepActivation>();
    case functype::Tanh:
      return std::make_unique<TanhActivation>();
    case functype::Exp:
      return std::make_unique<LogisticActivation>();
    case functype::Exp11:
      return std::make_unique<BipolarLogisticActivation>();
    // An unknown code gets this kind too, so the result is never null.
    default:
      return std::make_unique<ShiftedLogisticActivation>();
  }
}

}  // namespace ctvnet
