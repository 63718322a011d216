// Network construction, the forward pass, weight access and back-propagation.
#include "ctvnet/network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "kernels.h"

namespace ctvnet {

// Builds a fully connected feed-forward network, runs it forward and trains it one example at a
// time by back-propagation with momentum. CreateFromSizes allocates flat arrays for the whole
// network and gives each Layer pointers into them, so those arrays must keep their size
// afterwards. In a forward pass each layer copies its inputs, forms net inputs and outputs, and
// hands the outputs to the next. LearnBack starts with such a pass, then works out the error terms
// from the last layer backwards, and only then changes weights. Setters that replace weights or
// activations first settle results still pending from the old ones.
RandomSource& SharedRandom() noexcept {
  thread_local RandomSource source;
  return source;
}

// Maps linearly from one range to the other: 5 from 0..10 into -1..1 gives -1 + 0.5 * 2 = 0. A
// value outside the source range comes back unchanged, not clamped.
double Rescale(double value, double min, double max, double newMin, double newMax) noexcept {
  if (value < min || value > max) return value;
  // A source range of zero width would divide by zero below, so it maps to newMin.
  if (newMin == newMax || min == max) return newMin;
  return newMin + (value - min) / (max - min) * (newMax - newMin);
}

// Comparisons with NaN are false, so a NaN after the first element is skipped, while one in first
// place stays as both results.
std::optional<std::pair<double, double>> MinMax(std::span<const double> values) noexcept {
  if (values.empty()) return std::nullopt;
  double lo = values[0], hi = values[0];
  for (double v : values) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return std::pair{lo, hi};
}

// ---- Layer ----

inline double Layer::ValueOf(const Activation& a, double x) noexcept {
  // Kinds listed here use their formula directly; any other goes through the activation object's
  // own Value.
  switch (a.kind_) {
    case Activation::Kind::Step:
      return detail::StepValue(x);
    case Activation::Kind::Tanh:
      return detail::TanhValue(a.alpha, x);
    case Activation::Kind::ShiftedLogistic:
      return detail::ShiftedLogisticValue(a.alpha, x);
    case Activation::Kind::Logistic:
      return detail::LogisticValue(a.alpha, x);
    case Activation::Kind::BipolarLogistic:
      return detail::BipolarLogisticValue(a.alpha, x);
    default:
      return a.Value(x);
  }
}

// Takes the neuron's output y, not its net input; LearnBack passes the outputs left by the forward
// pass.
inline double Layer::DerivativeOf(const Activation& a, double y) noexcept {
  switch (a.kind_) {
    case Activation::Kind::Step:
      return detail::StepDerivative();
    case Activation::Kind::Tanh:
      return detail::TanhDerivative(a.alpha, y);
    case Activation::Kind::ShiftedLogistic:
      return detail::ShiftedLogisticDerivative(a.alpha, y);
    case Activation::Kind::Logistic:
      return detail::LogisticDerivative(a.alpha, y);
    case Activation::Kind::BipolarLogistic:
      return detail::BipolarLogisticDerivative(a.alpha, y);
    default:
      return a.Derivative(y);
  }
}

void Layer::SetInputs(const double* v) noexcept { detail::CopyValues(v, inputCount_, inputs_); }

// Needs the inputs to have been set first. Net inputs are kept in net_ beside the outputs.
void Layer::PropagateBP() noexcept {
  const std::int32_t n = inputCount_;
  for (std::int32_t j = 0; j < neuronCount_; ++j) {
    const double* w = W(j);
    // A neuron's row holds inputCount_ weights followed by the bias weight at index n, whose input
    // is the constant 1.
    net_[j] = detail::Dot(inputs_, w, n) + w[n] * 1.0;
  }
  // MapSharedLogistic returns false before writing any output, so the neuron-by-neuron loop can
  // take over completely.
  if (!MapSharedLogistic())
    for (std::int32_t j = 0; j < neuronCount_; ++j) outputs_[j] = ValueOf(*activations_[j], net_[j]);
  // Both arrays now match the current weights, inputs and activations, so nothing is left to
  // settle.
  outputsPending_ = false;
  netPending_ = false;
}

// Fills outputs_ from net_ in one sweep when every neuron has the same logistic kind and the same
// alpha. Otherwise it returns false and leaves the outputs to the caller.
bool Layer::MapSharedLogistic() const noexcept {
  if (neuronCount_ < 1) return false;
  const Activation& first = *activations_[0];
  const Activation::Kind kind = first.kind_;
  const double alpha = first.alpha;
  if (kind != Activation::Kind::ShiftedLogistic && kind != Activation::Kind::Logistic &&
      kind != Activation::Kind::BipolarLogistic)
    return false;
  for (std::int32_t j = 1; j < neuronCount_; ++j)
    if (activations_[j]->kind_ != kind || !(activations_[j]->alpha == alpha)) return false;
  // The exponentials first, each on its own, then the rest two neurons at a time: every value
  // goes through the operations of its scalar formula in their order, so the bits are the same.
  for (std::int32_t j = 0; j < neuronCount_; ++j) outputs_[j] = std::exp(-alpha * net_[j]);
  // The three kinds share the form top / (1 + e) - shift. For a net input of 0, e is 1, which
  // gives 2/2 - 1 = 0 for BipolarLogistic, 1/2 - 0.5 = 0 for ShiftedLogistic and 0.5 for Logistic,
  // which skips the subtraction.
  const double top = kind == Activation::Kind::BipolarLogistic ? 2.0 : 1.0;
  const double shift = kind == Activation::Kind::ShiftedLogistic ? 0.5 : 1.0;
  const detail::Pair one = {1.0, 1.0}, numerator = {top, top}, offset = {shift, shift};
  std::int32_t j = 0;
  for (; j + 2 <= neuronCount_; j += 2) {
    const detail::Pair e = detail::LoadPair(outputs_ + j);
    detail::Pair y = numerator / (one + e);
    if (kind != Activation::Kind::Logistic) y = y - offset;
    __builtin_memcpy(outputs_ + j, &y, sizeof y);
  }
  // With an odd neuron count one value is left over and takes the same steps as a scalar.
  if (j < neuronCount_) {
    double y = top / (1.0 + outputs_[j]);
    if (kind != Activation::Kind::Logistic) y = y - shift;
    outputs_[j] = y;
  }
  return true;
}

// PropagateBPRows asks this of every layer before it chooses the paired path.
bool Layer::BuiltInActivations() const noexcept {
  for (std::int32_t j = 0; j < neuronCount_; ++j)
    if (activations_[j]->kind_ == Activation::Kind::Other) return false;
  return true;
}

// Runs two input vectors through the layer at once. They are interleaved: x[2i] and x[2i+1] are
// input i of the first and second vector, and y is laid out the same way by neuron. Because x is
// read again for each neuron, y must not overlap it. The layer's own inputs, nets and outputs stay
// untouched.
void Layer::PropagateBPPair(const double* x, double* y) const noexcept {
  using detail::LoadPair;
  using detail::Pair;
  const std::int32_t n = inputCount_;
  const auto at = [&](std::int32_t i) { return LoadPair(x + 2 * static_cast<std::size_t>(i)); };
  for (std::int32_t j = 0; j < neuronCount_; ++j) {
    const double* w = W(j);
    const auto weight = [&](std::int32_t i) { return Pair{w[i], w[i]}; };
    // detail::Dot's four running sums, lane k for vector k.
    Pair s0 = {0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      s0 += at(i) * weight(i);
      s1 += at(i + 1) * weight(i + 1);
      s2 += at(i + 2) * weight(i + 2);
      s3 += at(i + 3) * weight(i + 3);
    }
    for (; i < n; ++i) s0 += at(i) * weight(i);
    // The sums are joined in a fixed order and the bias comes last; regrouping them could change
    // the rounding and make paired rows differ from single ones.
    const Pair net = ((s0 + s1) + (s2 + s3)) + weight(n) * 1.0;
    __builtin_memcpy(y + 2 * static_cast<std::size_t>(j), &net, sizeof net);
  }
  // Then the activations of the net inputs in place: a layer of one logistic function as
  // MapSharedLogistic forms it (its exponentials first, then the rest in vector lanes), any
  // other value by value; either way each value takes the operations of ValueOf.
  const std::size_t values = 2 * static_cast<std::size_t>(neuronCount_);
  // Reading the first activation relies on the layer having at least one neuron, which
  // CreateFromSizes ensures by refusing counts below 1.
  const Activation& first = *activations_[0];
  const Activation::Kind kind = first.kind_;
  bool shared = kind == Activation::Kind::ShiftedLogistic || kind == Activation::Kind::Logistic ||
                kind == Activation::Kind::BipolarLogistic;
  for (std::int32_t j = 1; j < neuronCount_ && shared; ++j)
    shared = activations_[j]->kind_ == kind && activations_[j]->alpha == first.alpha;
  if (!shared) {
    // Values 2j and 2j+1 both belong to neuron j, hence k / 2.
    for (std::size_t k = 0; k < values; ++k) y[k] = ValueOf(*activations_[k / 2], y[k]);
    return;
  }
  const double alpha = first.alpha;
  for (std::size_t k = 0; k < values; ++k) y[k] = std::exp(-alpha * y[k]);
  const double top = kind == Activation::Kind::BipolarLogistic ? 2.0 : 1.0;
  const double shift = kind == Activation::Kind::ShiftedLogistic ? 0.5 : 1.0;
  const Pair one = {1.0, 1.0}, numerator = {top, top}, offset = {shift, shift};
  for (std::size_t k = 0; k < values; k += 2) {
    Pair v = numerator / (one + LoadPair(y + k));
    if (kind != Activation::Kind::Logistic) v = v - offset;
    __builtin_memcpy(y + k, &v, sizeof v);
  }
}

// Overwrites every weight of the layer, bias weights included, drawing neuron by neuron from the
// given source.
void Layer::InitRandomWeights(double bound, RandomSource& random) noexcept {
  // Net inputs still pending depend on the old weights, so this has to come before the first
  // write.
  SettleNets();
  const std::size_t count = Size(neuronCount_) * Size(Stride());
  for (std::size_t k = 0; k < count; ++k) {
    const double r = random.Next();
    // A draw of 0 gives -bound/2 and one of 32767 gives +bound/2.
    double w = (r / 32767.0 - 0.5) * bound;
    // An exact zero is replaced by a tenth of the bound; with a bound of 0 the weight therefore
    // stays 0.
    if (w == 0.0) w = 0.1 * bound;
    weights_[k] = w;
  }
}

// Gives each neuron's input weights the value 1/sqrt(inputCount_), so their squares sum to 1: four
// inputs give 0.5 each. Bias weights keep their values.
void Layer::InitConvexWeights() noexcept {
  SettleNets();
  const double w0 = 1.0 / std::sqrt(static_cast<double>(inputCount_));
  for (std::int32_t j = 0; j < neuronCount_; ++j) std::fill_n(W(j), inputCount_, w0);
}

// ---- Network ----

std::unique_ptr<Network> Network::CreateFromSizes(std::int32_t L, std::int32_t I,
                                                  std::span<const std::int32_t> counts, double m,
                                                  std::int32_t t, RandomSource* random) {
  // L is known to be positive before the cast to an unsigned size. Counts beyond the first L are
  // ignored.
  if (I <= 0 || L <= 0 || counts.size() < static_cast<std::size_t>(L))
    throw EngineError(errcode::InvalidParameter);
  // An infinite bound would draw infinite weights.
  if (m == std::numeric_limits<double>::infinity()) throw EngineError(errcode::BadInputs);
  // For I = 2 and counts 3, 1 these come to 3*3 + 1*4 = 13 synapses, 4 neurons and 2 + 3 = 5 layer
  // inputs. The 64-bit type holds the product of two 32-bit counts.
  std::int64_t synapses = 0, neurons = 0, layerInputs = 0;
  for (std::int32_t k = 0; k < L; ++k) {
    if (counts[k] <= 0) throw EngineError(errcode::InvalidParameter);
    const std::int64_t in = k == 0 ? I : counts[k - 1];
    synapses += std::int64_t{counts[k]} * (in + 1);
    neurons += counts[k];
    layerInputs += in;
    // Refuse before allocating anything: the sums only grow.
    if (synapses > kMaxSynapses) throw EngineError(errcode::MemoryAllocation);
  }

  std::unique_ptr<Network> net;
  try {
    net.reset(new Network());
    // Only the pointer is kept, and InitSynapses draws from it later, so a caller's source must
    // outlive the network.
    net->random_ = random ? random : &SharedRandom();
    const auto n_syn = static_cast<std::size_t>(synapses);
    const auto n_neu = static_cast<std::size_t>(neurons);
    net->weights_.assign(n_syn, 0.0);
    net->lastDeltas_.assign(n_syn, 0.0);
    net->layerInputs_.assign(static_cast<std::size_t>(layerInputs), 0.0);
    // One block holds four arrays in turn: outputs, net inputs, error terms and distances, each
    // with one entry per neuron.
    net->neuronValues_.assign(4 * n_neu, 0.0);
    net->netReady_.assign(n_neu, 0);
    net->activations_.resize(n_neu);
    for (auto& a : net->activations_) a = CreateActivation(t);
    net->inputs_.assign(static_cast<std::size_t>(I), 0.0);
    net->outputs_.assign(static_cast<std::size_t>(counts[L - 1]), 0.0);
    net->layers_.resize(static_cast<std::size_t>(L));
  } catch (const std::bad_alloc&) {
    throw EngineError(errcode::MemoryAllocation);
  }

  std::size_t syn = 0, neu = 0, inp = 0;
  double* values = net->neuronValues_.data();
  const auto n_neu = static_cast<std::size_t>(neurons);
  // Hands each layer its slice of the shared arrays. With counts 3 and 1, the second layer's
  // single neuron has its output at index 3 of the values, its net input at 4 + 3 = 7, its error
  // term at 11 and its distance at 15.
  for (std::int32_t k = 0; k < L; ++k) {
    Layer& layer = net->layers_[static_cast<std::size_t>(k)];
    layer.neuronCount_ = counts[k];
    layer.inputCount_ = k == 0 ? I : counts[k - 1];
    layer.weights_ = net->weights_.data() + syn;
    layer.lastDeltas_ = net->lastDeltas_.data() + syn;
    layer.inputs_ = net->layerInputs_.data() + inp;
    layer.outputs_ = values + neu;
    layer.net_ = values + n_neu + neu;
    layer.delta_ = values + 2 * n_neu + neu;
    layer.distance_ = values + 3 * n_neu + neu;
    layer.netReady_ = net->netReady_.data() + neu;
    layer.activations_ = net->activations_.data() + neu;
    syn += Layer::Size(layer.neuronCount_) * Layer::Size(layer.Stride());
    neu += Layer::Size(layer.neuronCount_);
    inp += Layer::Size(layer.inputCount_);
    // Runs after the pointers are set because it writes through them. A negative or NaN m skips
    // the draw and leaves the weights at zero.
    if (m >= 0.0) layer.InitRandomWeights(m, *net->random_);
  }
  net->inputCount_ = I;
  net->convexPoint_ = 1.0 / std::sqrt(static_cast<double>(I));
  net->outputCount_ = counts[L - 1];
  net->type_ = t;
  net->error_ = errcode::None;
  return net;
}

Network::~Network() = default;

// Does not return, so callers may rely on their checks having passed in the code after it.
void Network::Fail(std::int32_t code) {
  error_ = code;
  throw EngineError(code);
}

// Rejects a wrong length or a non-finite value before copying, so the former inputs survive a
// failure. It only stores the vector; PropagateBP does the pass.
bool Network::SetInputs(std::span<const double> x) {
  if (x.size() != inputs_.size() || !detail::AllFinite(x)) Fail(errcode::BadInputs);
  detail::CopyValues(x.data(), inputCount_, inputs_.data());
  error_ = errcode::None;
  return true;
}

void Network::PropagateBP() {
  const double* v = inputs_.data();
  for (Layer& layer : layers_) {
    // Each layer keeps its own copy of what it was fed, which LearnBack needs for the weight
    // changes.
    layer.SetInputs(v);
    layer.PropagateBP();
    v = layer.outputs_;
  }
  detail::CopyValues(layers_.back().outputs_, outputCount_, outputs_.data());
  outputsPending_ = false;
  error_ = errcode::None;
}

// Reads rows of inputCount_ values from x and writes rows of outputCount_ values to y, taking two
// rows at a time where it can.
void Network::PropagateBPRows(std::size_t rows, const double* x, double* y) {
  const auto n_in = static_cast<std::size_t>(inputCount_), n_out = static_cast<std::size_t>(outputCount_);
  // The last row, and one left over from the pairs, go the single way, which leaves the state.
  std::size_t paired = 0;
  if (rows > 2 &&
      std::all_of(layers_.begin(), layers_.end(), [](const Layer& l) { return l.BuiltInActivations(); })) {
    // Rounds rows - 1 down to an even number: 5 rows give 4 paired and 1 single, 6 rows give 4
    // paired and 2 single.
    paired = (rows - 1) & ~std::size_t{1};
    std::size_t widest = n_in;
    for (const Layer& layer : layers_)
      widest = std::max(widest, static_cast<std::size_t>(layer.neuronCount_));
    // Room for two buffers, each holding two interleaved vectors of the widest layer or of the
    // input.
    pairValues_.resize(4 * widest);
    double* from = pairValues_.data();
    double* to = from + 2 * widest;
    for (std::size_t r = 0; r < paired; r += 2) {
      const double* a = x + r * n_in;
      const double* b = a + n_in;
      for (std::size_t i = 0; i < n_in; ++i) {
        from[2 * i] = a[i];
        from[2 * i + 1] = b[i];
      }
      for (const Layer& layer : layers_) {
        layer.PropagateBPPair(from, to);
        // The outputs just written become the next layer's inputs; after the last layer, from
        // holds the network's outputs.
        std::swap(from, to);
      }
      for (std::size_t k = 0; k < n_out; ++k) {
        y[r * n_out + k] = from[2 * k];
        y[(r + 1) * n_out + k] = from[2 * k + 1];
      }
    }
  }
  for (std::size_t r = paired; r < rows; ++r) {
    SetInputs(std::span<const double>(x + r * n_in, n_in));
    PropagateBP();
    detail::CopyValues(outputs_.data(), outputCount_, y + r * n_out);
  }
}

void Network::SetSigmoidFuncs(std::int32_t t) {
  (void)Outputs();  // pending outputs keep the activations of their pass
  for (Layer& layer : layers_) {
    for (std::int32_t j = 0; j < layer.neuronCount_; ++j) {
      try {
        layer.activations_[j] = CreateActivation(t);
      } catch (const std::bad_alloc&) {
        layer.error_ = errcode::ActivationFunction;
        Fail(errcode::ActivationFunction);
      }
    }
  }
  // Set only once every neuron has its new activation.
  type_ = t;
}

void Network::SetSigmoidFuncsEx(std::int32_t t, std::int32_t k) {
  if (!ValidLayer(k)) return;
  (void)Outputs();
  // One type no longer describes the whole network; ExportText writes this -1 on its funcs line.
  type_ = -1;
  Layer& layer = layers_[static_cast<std::size_t>(k)];
  for (std::int32_t j = 0; j < layer.neuronCount_; ++j) {
    try {
      layer.activations_[j] = CreateActivation(t);
    } catch (const std::bad_alloc&) {
      layer.error_ = errcode::ActivationFunction;
      Fail(errcode::ActivationFunction);
    }
  }
}

void Network::SetSigmoidAlpha(double alpha) {
  if (type_ < functype::Tanh || type_ > functype::Exp11) Fail(errcode::ActivationFunction);
  (void)Outputs();
  // The flat array spans all layers, so every neuron gets the new alpha.
  for (auto& a : activations_) a->alpha = alpha;
}

// Indices out of range return false, while a non-finite value for a valid position throws. An i
// equal to inputCount_ addresses the bias weight.
bool Network::SetSynapse(double value, std::int32_t k, std::int32_t j, std::int32_t i) {
  if (!ValidLayer(k)) return false;
  Layer& layer = layers_[static_cast<std::size_t>(k)];
  if (j < 0 || j >= layer.neuronCount_ || i < 0 || i > layer.inputCount_) return false;
  if (!std::isfinite(value)) Fail(errcode::BadInputs);
  // Only neuron j uses this weight, so only its net input has to be settled before the change.
  layer.SettleNet(j);
  layer.W(j)[i] = value;
  return true;
}

double Network::GetSynapse(std::int32_t k, std::int32_t j, std::int32_t i) {
  if (!ValidLayer(k)) Fail(errcode::InvalidParameter);
  Layer& layer = layers_[static_cast<std::size_t>(k)];
  if (j < 0 || j >= layer.neuronCount_ || i < 0 || i > layer.inputCount_) {
    // Recorded by the layer (or neuron) only; the network keeps its own code.
    layer.error_ = errcode::InvalidParameter;
    throw EngineError(errcode::InvalidParameter);
  }
  return layer.W(j)[i];
}

// The bound is checked before the layer index; an index out of range then changes nothing.
void Network::InitSynapses(double bound, std::int32_t k) {
  if (!std::isfinite(bound)) Fail(errcode::BadInputs);
  if (ValidLayer(k)) layers_[static_cast<std::size_t>(k)].InitRandomWeights(bound, *random_);
}

void Network::InitSynapsesConvex() noexcept {
  for (Layer& layer : layers_) layer.InitConvexWeights();
}

void Network::InitSynapsesConvex(std::int32_t k) noexcept {
  if (ValidLayer(k)) layers_[static_cast<std::size_t>(k)].InitConvexWeights();
}

// ---- Back-propagation ----

bool Network::LearnBack(std::span<const double> x, std::span<const double> t) {
  if (layers_.empty()) return false;
  // Both vectors are checked before anything changes.
  if (x.size() != inputs_.size() || t.size() != outputs_.size() || !detail::AllFinite(x) ||
      !detail::AllFinite(t))
    Fail(errcode::BadInputs);
  detail::CopyValues(x.data(), inputCount_, inputs_.data());
  PropagateBP();

  // Error terms, output layer first; every one before any weight changes.
  Layer& out = layers_.back();
  for (std::int32_t j = 0; j < out.neuronCount_; ++j) {
    const double y = out.outputs_[j];
    // The slope at the output times output minus target: positive when an output on a rising
    // activation is too high, so the subtraction further down lowers it.
    out.delta_[j] = Layer::DerivativeOf(*out.activations_[j], y) * (y - t[static_cast<std::size_t>(j)]);
  }
  // Starts at the layer before the last and ends at layer 0. The test comes before the decrement,
  // so the unsigned index is safe to count down, and a one-layer network skips the loop.
  for (std::size_t k = layers_.size() - 1; k-- > 0;) {
    Layer& layer = layers_[k];
    const Layer& next = layers_[k + 1];
    double* s = layer.delta_;
    std::fill_n(s, layer.neuronCount_, 0.0);
    for (std::int32_t i = 0; i < next.neuronCount_; ++i) {
      const double d = next.delta_[i];
      const double* w = next.W(i);
      // Sums the next layer's error terms through the weights that join the two layers. The bias
      // weight is left out, as no neuron feeds it.
      for (std::int32_t j = 0; j < layer.neuronCount_; ++j) s[j] += d * w[j];
    }
    for (std::int32_t j = 0; j < layer.neuronCount_; ++j)
      s[j] = Layer::DerivativeOf(*layer.activations_[j], layer.outputs_[j]) * s[j];
  }

  // Weight changes with momentum; a layer's inputs are the previous layer's outputs. Every
  // last change is rewritten here, so their largest magnitude is kept as they are written.
  detail::LargestMagnitude seen, seen2;
  double bias_largest = 0.0, bias_sum = 0.0;  // the same for the bias weights, one at a time
  for (std::size_t k = layers_.size(); k-- > 0;) {
    Layer& layer = layers_[k];
    const double mu = layer.mju_, eta = layer.nju_;
    const double* x_in = layer.inputs_;
    const std::int32_t n = layer.inputCount_;
    for (std::int32_t j = 0; j < layer.neuronCount_; ++j) {
      const double od = (1.0 - mu) * layer.delta_[j];
      double* w = layer.W(j);
      double* last = layer.D(j);
      detail::MomentumStep(w, last, x_in, n, od, mu, eta, seen, seen2);
      // The rate eta scales the momentum part too. With mu 0.5, eta 0.2, an error term of 0.4 and
      // a last change of 0.1, od is 0.2 and the change is 0.2 * (0.2 + 0.05) = 0.05.
      const double d = eta * (od * 1.0 + mu * last[n]);  // the bias, input 1
      last[n] = d;
      w[n] -= d;
      const double a = std::fabs(d);
      // A NaN change fails this comparison and would go unnoticed; the running sum carries it
      // instead.
      bias_largest = a > bias_largest ? a : bias_largest;
      bias_sum += d;
    }
  }
  seen.Add(seen2);
  seen.Add(bias_largest, bias_sum);
  // The sums rule NaN out in all but a diverged network; there a scan decides.
  const double largest = seen.Largest();
  // Sums can also turn NaN when infinities of opposite sign meet, so a suspicion is confirmed by
  // looking at the changes themselves.
  const bool nan = seen.MaybeNaN() && std::any_of(lastDeltas_.begin(), lastDeltas_.end(),
                                                  [](double d) { return std::isnan(d); });
  maxDelta_ = nan ? std::numeric_limits<double>::quiet_NaN() : largest;
  return true;
}

void Network::SetMju(double v) noexcept {
  for (Layer& layer : layers_) layer.SetMju(v);
}
// An index out of range is ignored, as in the other setters for a single layer.
void Network::SetMju(double v, std::int32_t k) noexcept {
  if (ValidLayer(k)) layers_[static_cast<std::size_t>(k)].SetMju(v);
}
void Network::SetNju(double v) noexcept {
  for (Layer& layer : layers_) layer.SetNju(v);
}
void Network::SetNju(double v, std::int32_t k) noexcept {
  if (ValidLayer(k)) layers_[static_cast<std::size_t>(k)].SetNju(v);
}

// Every last change within the limit; a NaN change (or limit) never is.
bool Network::DeltasMinimumReached(double limit) const noexcept { return maxDelta_ <= limit; }

// NaN here means the last LearnBack produced at least one NaN weight change.
double Network::MaximumWeightDelta() const noexcept { return maxDelta_; }

}  // namespace ctvnet
