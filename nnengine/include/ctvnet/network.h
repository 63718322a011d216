// The engine's layered network: construction, the forward pass, back-propagation, the
// self-organising map and the network text.
//
// Storage: every vector of every layer (weights, last weight changes, inputs, outputs, net
// inputs, error terms, map distances) lies in a few contiguous arrays of the network, allocated
// once at construction. Passes and learning steps only overwrite them. A map pass with
// distance matching leaves the last layer's net inputs and outputs to be computed when they are
// first read: a clustering run asks only for winners, and the activations would be most of its
// work. Until then a neuron's net input is computed just before anything changes its weights or
// the layer's inputs, and the outputs just before the activations change, so what is read is
// what the pass would have given. Neuron j of a layer keeps its weights at row j of the layer's
// weight block, the bias weight last.
//
// Failures are raised as EngineError carrying an engine error code; the code is also left in
// the failing object's `Error()`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ctvnet/activation.h"

namespace ctvnet {

// Engine error codes.
namespace errcode {
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t MemoryAllocation = 1;
inline constexpr std::int32_t ActivationFunction = 2;
inline constexpr std::int32_t BadInputs = 3;
inline constexpr std::int32_t Overflow = 4;
inline constexpr std::int32_t InvalidParameter = 5;
inline constexpr std::int32_t UnexpectedFailure = 100;
}  // namespace errcode

// Size limits. A network text may declare at most kMaxTextLayers layers, kMaxTextUnits inputs
// and kMaxTextUnits neurons per layer. No network, from a text or from sizes, holds more than
// kMaxSynapses weights in all (about 100 MB of storage): larger requests are refused before
// anything is allocated.
inline constexpr std::int32_t kMaxTextLayers = 1000;
inline constexpr std::int32_t kMaxTextUnits = 100000;
inline constexpr std::int64_t kMaxSynapses = std::int64_t{1} << 22;

class EngineError : public std::exception {
 public:
  explicit EngineError(std::int32_t code) noexcept : code_(code) {}
  std::int32_t Code() const noexcept { return code_; }
  const char* what() const noexcept override { return "neural network engine error"; }

 private:
  std::int32_t code_;
};

// Pseudo-random integers uniform over 0..32767 for initial weights; seedable so that a
// training run repeats.
class RandomSource {
 public:
  explicit RandomSource(std::uint32_t seed = 1) noexcept : state_(seed) {}
  void Seed(std::uint32_t seed) noexcept { state_ = seed; }
  std::int32_t Next() noexcept {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state_ >> 16) & 0x7FFFu);
  }

 private:
  std::uint32_t state_;
};

// The generator networks use when none is given: one per thread, seed 1 until reseeded.
RandomSource& SharedRandom() noexcept;

// value unchanged outside min..max; newMin when newMin = newMax or min = max; else the value
// mapped linearly onto newMin..newMax.
double Rescale(double value, double min, double max, double newMin, double newMax) noexcept;
// The smallest and largest element; nullopt when the vector is empty.
std::optional<std::pair<double, double>> MinMax(std::span<const double> values) noexcept;

class Network;

// One layer of a network. Its vectors are views into the network's storage.
class Layer {
 public:
  std::int32_t NeuronCount() const noexcept { return neuronCount_; }
  std::int32_t InputCount() const noexcept { return inputCount_; }
  std::int32_t Error() const noexcept { return error_; }

  double Mju() const noexcept { return mju_; }
  double Nju() const noexcept { return nju_; }
  // Return the value replaced.
  double SetMju(double v) noexcept { return std::exchange(mju_, v); }
  double SetNju(double v) noexcept { return std::exchange(nju_, v); }

  std::int32_t RowWidth() const noexcept { return rowWidth_; }
  // Accepts w when 0 < w ≤ neurons and the neurons fill whole rows; returns the width in force.
  std::int32_t SetRowWidth(std::int32_t w) noexcept;
  std::int32_t LearnRadius() const noexcept { return learnRadius_; }
  double LearnRate() const noexcept { return learnRate_; }
  bool UseVectorScalar() const noexcept { return useVectorScalar_; }

  std::span<const double> Inputs() const noexcept { return {inputs_, Size(inputCount_)}; }
  std::span<const double> Outputs() const noexcept {
    MapPendingOutputs();
    return {outputs_, Size(neuronCount_)};
  }
  // Neuron j's weights, the bias weight last.
  std::span<const double> Weights(std::int32_t j) const noexcept {
    return {weights_ + Size(j) * Size(Stride()), Size(Stride())};
  }
  std::span<const double> LastDeltas(std::int32_t j) const noexcept {
    return {lastDeltas_ + Size(j) * Size(Stride()), Size(Stride())};
  }
  double Net(std::int32_t j) const noexcept {
    SettleNet(j);
    return net_[j];
  }
  double Delta(std::int32_t j) const noexcept { return delta_[j]; }
  // Squared distance, or cosine similarity with vector-scalar matching, of the last map pass.
  double Distance(std::int32_t j) const noexcept { return distance_[j]; }
  const Activation& ActivationOf(std::int32_t j) const noexcept { return *activations_[j]; }

  // The closest neuron of the last map pass; −1 when there is none.
  std::int32_t FindWinner() const noexcept;

 private:
  friend class Network;
  static std::size_t Size(std::int32_t n) noexcept { return static_cast<std::size_t>(n); }
  std::int32_t Stride() const noexcept { return inputCount_ + 1; }
  double* W(std::int32_t j) const noexcept { return weights_ + Size(j) * Size(Stride()); }
  double* D(std::int32_t j) const noexcept { return lastDeltas_ + Size(j) * Size(Stride()); }

  // A neuron's Value and Derivative; the built-in functions without a virtual call.
  static double ValueOf(const Activation& a, double x) noexcept;
  static double DerivativeOf(const Activation& a, double y) noexcept;

  void SetInputs(const double* v) noexcept;
  void PropagateBP() noexcept;
  // outputs = the activation of each net input, where every neuron has the same logistic
  // function and steepness; false, changing nothing, for any other layer.
  bool MapSharedLogistic() const noexcept;
  // The forward pass of two input vectors side by side, leaving the layer as it is: x holds
  // input i of both at x[2i] and x[2i + 1], y gets neuron j's outputs at y[2j] and y[2j + 1],
  // each what SetInputs and PropagateBP give it, bit for bit.
  void PropagateBPPair(const double* x, double* y) const noexcept;
  // Whether every neuron has a built-in activation (whose value depends on its net input only).
  bool BuiltInActivations() const noexcept;
  // The map pass; the outputs are mapped now, or left pending until they are read. Without
  // keep_nets the pending net inputs are not kept at all: for a pass that only its learning
  // step reads before the next pass.
  void PropagateSOFM(bool map_outputs, bool keep_nets = true) noexcept;
  void MapOutputs() const noexcept;
  void MapPendingOutputs() const noexcept {
    if (outputsPending_) {
      SettleNets();
      MapOutputs();
      outputsPending_ = false;
    }
  }
  // Neuron j's net input of the last map pass, computed now if the pass left it (before its
  // weights or the layer's inputs change); SettleNets does it for every neuron.
  void SettleNet(std::int32_t j) const noexcept {
    if (netPending_ && !netReady_[j]) ComputeNet(j);
  }
  void SettleNets() const noexcept;
  void ComputeNet(std::int32_t j) const noexcept;
  void UpdateNeighbourhood(std::int32_t winner) noexcept;
  void NormalizeInputs() noexcept;
  void InitRandomWeights(double bound, RandomSource& random) noexcept;
  void InitConvexWeights() noexcept;
  void NormalizeWeights(std::int32_t j) noexcept;

  std::int32_t neuronCount_ = 0;
  std::int32_t inputCount_ = 0;
  double mju_ = 0.0;
  double nju_ = 0.2;
  std::int32_t rowWidth_ = 1;
  std::int32_t learnRadius_ = 0;
  double learnRate_ = 0.0;  // callers set it before map learning
  bool useVectorScalar_ = false;
  std::int32_t error_ = 0;
  // The winner the last map pass found while it wrote the distances, and the matching it used
  // (0 distance, 1 cosine, −1 none yet); FindWinner scans again when the matching has changed.
  std::int32_t passWinner_ = -1;
  std::int8_t passMatching_ = -1;
  // Whether the outputs still have to be mapped from the net inputs of the last map pass.
  mutable bool outputsPending_ = false;
  // Whether the last map pass left net inputs to be computed; then netReady_[j] tells which
  // are done.
  mutable bool netPending_ = false;

  double* weights_ = nullptr;     // neuronCount × (inputCount + 1)
  double* lastDeltas_ = nullptr;  // likewise
  double* inputs_ = nullptr;      // inputCount
  double* outputs_ = nullptr;     // neuronCount, and the same for the three below
  double* net_ = nullptr;
  double* delta_ = nullptr;
  double* distance_ = nullptr;
  std::uint8_t* netReady_ = nullptr;  // neuronCount
  std::unique_ptr<Activation>* activations_ = nullptr;
};

class Network {
 public:
  // L layers over I inputs, layer k with counts[k] neurons of activation type t. A bound m ≥ 0
  // draws random weights in −m/2..m/2; a smaller bound (or NaN) leaves every weight 0. Raises
  // 5 for a size below 1, 3 for an infinite bound, and 1 when the storage is refused (above
  // kMaxSynapses) or cannot be had. `random` defaults to SharedRandom() and stays in use for InitSynapses.
  static std::unique_ptr<Network> CreateFromSizes(std::int32_t L, std::int32_t I,
                                                  std::span<const std::int32_t> counts, double m,
                                                  std::int32_t t, RandomSource* random = nullptr);
  // A network from its text: sizes and type from the first two lines, random weights (bound
  // 1.0), then the weights the text supplies. Raises 5 for a text that is too short, declares
  // sizes out of range or beyond kMaxSynapses, or ends before the line feed after its first
  // line; raises 3 for a weight that is not a finite number (see ImportText); passes on the
  // failures of CreateFromSizes.
  static std::unique_ptr<Network> CreateFromDefinition(std::string_view text, RandomSource* random = nullptr);

  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;
  ~Network();

  std::int32_t LayerCount() const noexcept { return static_cast<std::int32_t>(layers_.size()); }
  std::int32_t InputCount() const noexcept { return inputCount_; }
  std::int32_t OutputCount() const noexcept { return outputCount_; }
  std::int32_t Error() const noexcept { return error_; }
  // The activation type of the whole network; −1 after a change to one layer.
  std::int32_t Type() const noexcept { return type_; }
  std::span<const double> Inputs() const noexcept { return inputs_; }
  std::span<const double> Outputs() const noexcept {
    if (outputsPending_) {
      const std::span<const double> last = layers_.back().Outputs();
      std::copy(last.begin(), last.end(), outputs_.begin());
      outputsPending_ = false;
    }
    return outputs_;
  }
  const Layer& GetLayer(std::int32_t k) const { return layers_.at(static_cast<std::size_t>(k)); }

  // Forward pass. SetInputs raises 3 unless x has InputCount() values, all finite.
  bool SetInputs(std::span<const double> x);
  void PropagateBP();
  // The forward passes of `rows` input vectors, row r at x + r·InputCount() (every value
  // finite), the outputs of row r to y + r·OutputCount(): what SetInputs and PropagateBP give
  // each row in turn, bit for bit, and the network left as the last row's pass leaves it. Rows
  // go through the layers two at a time where every activation is built in.
  void PropagateBPRows(std::size_t rows, const double* x, double* y);

  void SetSigmoidFuncs(std::int32_t t);
  void SetSigmoidFuncsEx(std::int32_t t, std::int32_t k);
  // Only for types 2 to 5; otherwise raises 2.
  void SetSigmoidAlpha(double alpha);

  // Index checks: layer k 0..LayerCount−1, neuron j of that layer, synapse i 0..inputCount (bias).
  // SetSynapse is false for a bad index and raises 3 for a value that is not finite.
  bool SetSynapse(double value, std::int32_t k, std::int32_t j, std::int32_t i);
  double GetSynapse(std::int32_t k, std::int32_t j, std::int32_t i);
  // Raises 3 for a bound that is not finite; a bad layer index changes nothing.
  void InitSynapses(double bound, std::int32_t k);
  void InitSynapsesConvex() noexcept;
  void InitSynapsesConvex(std::int32_t k) noexcept;

  // Back-propagation. LearnBack raises 3, changing nothing, unless x has InputCount() and t
  // OutputCount() values, all finite.
  bool LearnBack(std::span<const double> x, std::span<const double> t);
  void SetMju(double v) noexcept;
  void SetMju(double v, std::int32_t k) noexcept;
  void SetNju(double v) noexcept;
  void SetNju(double v, std::int32_t k) noexcept;
  // The last changes of all weights: whether every one is within ±limit, and the largest
  // magnitude (NaN when one is NaN, which is never within a limit). LearnBack is their only
  // writer and keeps the largest as it writes them; both answer without a scan.
  bool DeltasMinimumReached(double limit) const noexcept;
  double MaximumWeightDelta() const noexcept;

  // Self-organising map.
  void PropagateSOFM();
  std::int32_t GetClosestNeuron() const noexcept;
  void LearnSOFM();
  // PropagateSOFM and LearnSOFM for a pass that nothing but its learning step reads, because
  // another pass follows before anything else: the net inputs such a pass leaves to be worked
  // out when read are not worked out at all. Weights, winner and distances are those of the
  // two calls.
  void PropagateAndLearnSOFM();
  std::int32_t SetRowWidth(std::int32_t w) noexcept;
  std::int32_t SetRowWidth(std::int32_t w, std::int32_t k) noexcept;
  std::int32_t RowWidth() const noexcept;
  std::int32_t RowWidth(std::int32_t k) const noexcept;
  void SetLearnRate(double rate) noexcept;
  double SetLearnRate(double rate, std::int32_t k) noexcept;
  double LearnRate(std::int32_t k) const noexcept;
  void SetLearnRadius(std::int32_t radius) noexcept;
  std::int32_t SetLearnRadius(std::int32_t radius, std::int32_t k) noexcept;
  std::int32_t LearnRadius(std::int32_t k) const noexcept;
  void SetUseVectorScalar(bool flag) noexcept;
  bool SetUseVectorScalar(bool flag, std::int32_t k) noexcept;
  bool UseVectorScalar(std::int32_t k) const noexcept;
  // Inputs blended with the common point 1/√I by alfa (clipped to 0..1); raise 3 unless x
  // has InputCount() values, all finite.
  bool SetInputsConvex(std::span<const double> x, double alfa, bool normalise);
  bool ApplyConvexFactor(double alfa);
  bool NormalizeInputs();
  bool NormalizeInputsEx(std::int32_t k) noexcept;
  void NormalizeSynapses() noexcept;
  void NormalizeSynapses(std::int32_t k) noexcept;

  // Network text. ExportText keeps the text until the next export; nullptr when it could not
  // be built. ImportText stores the weights the text supplies, in order, and is false when a
  // line does not match; it raises 3, before any weight changes, when a weight the text
  // supplies is not a finite number.
  const std::string* ExportText() noexcept;
  bool ImportText(std::string_view text);

 private:
  Network() = default;
  // The map pass; keep_nets as for Layer::PropagateSOFM, for the last layer.
  void PassSOFM(bool keep_nets);
  bool ValidLayer(std::int32_t k) const noexcept { return k >= 0 && k < LayerCount(); }
  [[noreturn]] void Fail(std::int32_t code);

  std::vector<Layer> layers_;
  std::vector<double> inputs_;
  // The last layer's outputs; pending after a map pass until read (see Outputs).
  mutable std::vector<double> outputs_;
  mutable bool outputsPending_ = false;
  // Two rows' values between the layers of PropagateBPRows.
  std::vector<double> pairValues_;
  std::int32_t inputCount_ = 0;
  double convexPoint_ = 0.0;  // 1/√I, each coordinate of the common point of convex blends
  std::int32_t outputCount_ = 0;
  std::int32_t error_ = 0;
  std::int32_t type_ = 0;
  double maxDelta_ = 0.0;  // the largest last change's magnitude, kept by LearnBack
  std::optional<std::string> exportText_;
  RandomSource* random_ = nullptr;

  // Storage behind the layers' views.
  std::vector<double> weights_;
  std::vector<double> lastDeltas_;
  std::vector<double> layerInputs_;
  std::vector<double> neuronValues_;    // outputs, net, delta, distance: four blocks
  std::vector<std::uint8_t> netReady_;  // one flag a neuron
  std::vector<std::unique_ptr<Activation>> activations_;
};

}  // namespace ctvnet
