// Activation functions of the engine's neurons. A neuron owns one object; the forward pass
// uses Value/Derivative/NetInput, the map pass their Map counterparts.
#pragma once

#include <cstdint>
#include <memory>

namespace ctvnet {

class Layer;

// Activation type numbers as callers pass them (`enuActivationFunction`).
namespace functype {
inline constexpr std::int32_t Default = 0;  // shifted logistic
inline constexpr std::int32_t ZeroThreshold = 1;
inline constexpr std::int32_t Tanh = 2;
inline constexpr std::int32_t Exp05 = 3;  // shifted logistic, like Default
inline constexpr std::int32_t Exp = 4;
inline constexpr std::int32_t Exp11 = 5;
}  // namespace functype

// The base answers 0 to everything; subclasses give the real functions.
class Activation {
 public:
  Activation() = default;
  explicit Activation(double a) : alpha(a) {}
  Activation(const Activation&) = delete;
  Activation& operator=(const Activation&) = delete;
  virtual ~Activation() = default;

  virtual double Value(double x) const;
  // The derivative, written in terms of the output y = Value(x).
  virtual double Derivative(double y) const;
  // Σ inputs[i]·weights[i] for i < n, plus the bias weights[n].
  virtual double NetInput(const double* inputs, const double* weights, std::int32_t n) const;
  virtual double MapValue(double x) const;
  virtual double MapDerivative(double y) const;
  // Σ inputs[i]·weights[i] for i < n, without the bias.
  virtual double MapNetInput(const double* inputs, const double* weights, std::int32_t n) const;

  double alpha = 0.0;  // steepness

 protected:
  // The built-in functions name themselves so that a layer's map pass can compute them inline,
  // without a virtual call per neuron. Only the final classes below pass a kind other than Other.
  enum class Kind : std::uint8_t { Other, Step, Tanh, ShiftedLogistic, Logistic, BipolarLogistic };
  Activation(Kind kind, double a) noexcept : alpha(a), kind_(kind) {}

 private:
  friend class Layer;
  Kind kind_ = Kind::Other;
};

// The common part of every real function: the sums and the map forms equal the plain ones.
class NeuronActivation : public Activation {
 public:
  using Activation::Activation;
  double NetInput(const double* inputs, const double* weights, std::int32_t n) const override;
  double MapValue(double x) const override { return Value(x); }
  double MapDerivative(double y) const override { return Derivative(y); }
  double MapNetInput(const double* inputs, const double* weights, std::int32_t n) const override;
};

// 1 when x > 0, else 0; derivative 1.
class StepActivation final : public NeuronActivation {
 public:
  StepActivation() : NeuronActivation(Kind::Step, 0.0) {}
  double Value(double x) const override;
  double Derivative(double y) const override;
};

// tanh(alpha·x).
class TanhActivation final : public NeuronActivation {
 public:
  TanhActivation() : NeuronActivation(Kind::Tanh, 1.0) {}
  double Value(double x) const override;
  double Derivative(double y) const override;
};

// 1 / (1 + exp(−alpha·x)) − 0.5, range −0.5..0.5.
class ShiftedLogisticActivation final : public NeuronActivation {
 public:
  ShiftedLogisticActivation() : NeuronActivation(Kind::ShiftedLogistic, 1.0) {}
  double Value(double x) const override;
  double Derivative(double y) const override;
};

// 1 / (1 + exp(−alpha·x)), range 0..1.
class LogisticActivation final : public NeuronActivation {
 public:
  LogisticActivation() : NeuronActivation(Kind::Logistic, 1.0) {}
  double Value(double x) const override;
  double Derivative(double y) const override;
};

// 2 / (1 + exp(−alpha·x)) − 1, range −1..1.
class BipolarLogisticActivation final : public NeuronActivation {
 public:
  BipolarLogisticActivation() : NeuronActivation(Kind::BipolarLogistic, 1.0) {}
  double Value(double x) const override;
  double Derivative(double y) const override;
};

// A new object for a type number: 1 step, 2 tanh, 4 logistic, 5 bipolar logistic; 0, 3 and
// every other number the shifted logistic.
std::unique_ptr<Activation> CreateActivation(std::int32_t type);

}  // namespace ctvnet
