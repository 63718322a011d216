// The self-organising map: map pass, winner, neighbourhood learning, convex combination and
// normalisation. Bias weights take no part in any of it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ctvnet/network.h"
#include "kernels.h"

namespace ctvnet {

// ---- Layer ----

std::int32_t Layer::SetRowWidth(std::int32_t w) noexcept {
  if (w > 0 && w <= neuronCount_ && neuronCount_ % w == 0) rowWidth_ = w;
  return rowWidth_;
}

void Layer::PropagateSOFM(bool map_outputs, bool keep_nets) noexcept {
  const std::int32_t n = inputCount_;
  const double* x = inputs_;
  // The winner is found by selection rather than by branches: which neuron leads changes
  // unpredictably from sample to sample. Same comparisons as FindWinner.
  std::int32_t winner = -1;
  if (useVectorScalar_) {
    const double xx = detail::Dot(x, x, n);
    double best = 0.0;
    for (std::int32_t j = 0; j < neuronCount_; ++j) {
      const double* w = W(j);
      // Σ x·w and Σ w·x are the same sum term by term: the numerator reuses the net input.
      const double s = detail::Dot(x, w, n);
      net_[j] = s;
      const double ww = detail::Dot(w, w, n);
      const double d = xx > 0.0 && ww > 0.0 ? s / (std::sqrt(xx) * std::sqrt(ww)) : 0.0;
      distance_[j] = d;
      const bool take = d > best;
      best = take ? d : best;
      winner = take ? j : winner;
    }
  } else {
    // Every distance on its own, then the closest in one search over them, so that no neuron's
    // distance waits on the comparisons before it. Without mapped outputs the net inputs wait
    // until they are read or the weights change.
    if (map_outputs) {
      for (std::int32_t j = 0; j < neuronCount_; ++j)
        detail::DotAndSquaredDistance(x, W(j), n, net_[j], distance_[j]);
    } else {
      std::int32_t j = 0;
      // Few inputs leave SquaredDistance's vector sums empty: two neurons go side by side.
      if (n < 4)
        for (; j + 2 <= neuronCount_; j += 2)
          detail::ShortSquaredDistances(W(j), W(j + 1), x, n, distance_ + j);
      for (; j < neuronCount_; ++j) distance_[j] = detail::SquaredDistance(W(j), x, n);
    }
    winner = detail::FirstSmallest(distance_, neuronCount_);
  }
  passWinner_ = winner;
  passMatching_ = useVectorScalar_ ? 1 : 0;
  netPending_ = !map_outputs && !useVectorScalar_ && keep_nets;
  if (netPending_) std::fill_n(netReady_, neuronCount_, std::uint8_t{0});
  outputsPending_ = !map_outputs;
  if (map_outputs) MapOutputs();
}

// The sum the pass would have formed: Dot gives DotAndSquaredDistance's net input bit for bit.
void Layer::ComputeNet(std::int32_t j) const noexcept {
  net_[j] = detail::Dot(inputs_, W(j), inputCount_);
  netReady_[j] = 1;
}

void Layer::SettleNets() const noexcept {
  if (!netPending_) return;
  for (std::int32_t j = 0; j < neuronCount_; ++j)
    if (!netReady_[j]) {
      net_[j] = detail::Dot(inputs_, W(j), inputCount_);
      netReady_[j] = 1;
    }
  netPending_ = false;
}

// outputs = MapValue(net) for every neuron; the built-in functions without a virtual call.
void Layer::MapOutputs() const noexcept {
  for (std::int32_t j = 0; j < neuronCount_; ++j) {
    const Activation& a = *activations_[j];
    const double s = net_[j];
    double y;
    switch (a.kind_) {
      case Activation::Kind::Step:
        y = detail::StepValue(s);
        break;
      case Activation::Kind::Tanh:
        y = detail::TanhValue(a.alpha, s);
        break;
      case Activation::Kind::ShiftedLogistic:
        y = detail::ShiftedLogisticValue(a.alpha, s);
        break;
      case Activation::Kind::Logistic:
        y = detail::LogisticValue(a.alpha, s);
        break;
      case Activation::Kind::BipolarLogistic:
        y = detail::BipolarLogisticValue(a.alpha, s);
        break;
      default:
        y = a.MapValue(s);
        break;
    }
    outputs_[j] = y;
  }
}

std::int32_t Layer::FindWinner() const noexcept {
  if (passMatching_ == (useVectorScalar_ ? 1 : 0)) return passWinner_;
  std::int32_t winner = -1;
  if (useVectorScalar_) {
    double best = 0.0;
    for (std::int32_t j = 0; j < neuronCount_; ++j)
      if (distance_[j] > best) best = distance_[j], winner = j;
  } else {
    double best = std::numeric_limits<double>::max();
    for (std::int32_t j = 0; j < neuronCount_; ++j)
      if (distance_[j] < best) best = distance_[j], winner = j;
  }
  return winner;
}

void Layer::NormalizeWeights(std::int32_t j) noexcept {
  SettleNet(j);
  double* w = W(j);
  const double r = std::sqrt(1.0 + detail::Dot(w, w, inputCount_));
  for (std::int32_t i = 0; i < inputCount_; ++i) w[i] /= r;
}

void Layer::UpdateNeighbourhood(std::int32_t winner) noexcept {
  const std::int32_t N = neuronCount_, R = learnRadius_;
  // A negative radius leaves an empty window: nothing moves.
  if (winner < 0 || winner >= N || R < 0) return;
  // The window reaches R cells each way, cut at the grid's border. The reach is cut before it
  // is added, so that no radius, however large, overflows.
  const auto span = [R](std::int32_t at, std::int32_t last, std::int32_t& lo, std::int32_t& hi) {
    lo = at - std::min(R, at);
    hi = at + std::min(R, last - at);
  };
  std::int32_t W0 = rowWidth_, r0 = 0, r1 = 0, c0, c1;
  if (W0 < 2) {
    W0 = N;  // one row
    span(winner, N - 1, c0, c1);
  } else {
    span(winner / W0, N / W0 - 1, r0, r1);
    span(winner % W0, W0 - 1, c0, c1);
  }
  const double eta = learnRate_;
  const std::int32_t n = inputCount_;
  for (std::int32_t row = r0; row <= r1; ++row) {
    for (std::int32_t col = c0; col <= c1; ++col) {
      const std::int32_t j = row * W0 + col;
      double* w = W(j);
      if (netPending_ && !netReady_[j]) {  // the pass's net input, before the weights move
        net_[j] = detail::Dot(inputs_, w, n);
        netReady_[j] = 1;
      }
      if (!useVectorScalar_) {
        for (std::int32_t i = 0; i < n; ++i) w[i] += eta * (inputs_[i] - w[i]);
        continue;
      }
      NormalizeWeights(j);
      double S = 0.0;
      for (std::int32_t i = 0; i < n; ++i) {
        const double v = eta * inputs_[i] + w[i];
        S += v * v;
      }
      // S = 0 means every numerator is 0 too: the neuron does not move (0/0 would spoil it).
      if (S == 0.0) continue;
      for (std::int32_t i = 0; i < n; ++i) w[i] += (eta * inputs_[i] + w[i]) / S;
    }
  }
}

void Layer::NormalizeInputs() noexcept {
  if (inputCount_ < 1) return;
  SettleNets();
  const double r = std::sqrt(detail::Dot(inputs_, inputs_, inputCount_));
  if (r > 0.0)
    for (std::int32_t i = 0; i < inputCount_; ++i) inputs_[i] /= r;
}

// ---- Network ----

void Network::PropagateSOFM() { PassSOFM(true); }

void Network::PassSOFM(bool keep_nets) {
  const double* v = inputs_.data();
  // Every layer but the last feeds the next one its outputs; the last one's wait for a reader.
  for (Layer& layer : layers_) {
    layer.SetInputs(v);
    const bool last = &layer == &layers_.back();
    layer.PropagateSOFM(!last, keep_nets || !last);
    v = layer.outputs_;
  }
  outputsPending_ = true;
  error_ = errcode::None;
}

std::int32_t Network::GetClosestNeuron() const noexcept {
  return layers_.empty() ? -1 : layers_.back().FindWinner();
}

void Network::LearnSOFM() {
  for (Layer& layer : layers_) layer.UpdateNeighbourhood(layer.FindWinner());
}

void Network::PropagateAndLearnSOFM() {
  // The next pass replaces the net inputs this one would leave pending before anyone reads them.
  PassSOFM(false);
  LearnSOFM();
}

std::int32_t Network::SetRowWidth(std::int32_t w) noexcept {
  return layers_.empty() ? -1 : layers_.back().SetRowWidth(w);
}
std::int32_t Network::SetRowWidth(std::int32_t w, std::int32_t k) noexcept {
  return ValidLayer(k) ? layers_[static_cast<std::size_t>(k)].SetRowWidth(w) : -1;
}
std::int32_t Network::RowWidth() const noexcept { return layers_.empty() ? -1 : layers_.back().rowWidth_; }
std::int32_t Network::RowWidth(std::int32_t k) const noexcept {
  return ValidLayer(k) ? layers_[static_cast<std::size_t>(k)].rowWidth_ : -1;
}

void Network::SetLearnRate(double rate) noexcept {
  for (Layer& layer : layers_) layer.learnRate_ = rate;
}
double Network::SetLearnRate(double rate, std::int32_t k) noexcept {
  return ValidLayer(k) ? std::exchange(layers_[static_cast<std::size_t>(k)].learnRate_, rate) : -1.0;
}
double Network::LearnRate(std::int32_t k) const noexcept {
  return ValidLayer(k) ? layers_[static_cast<std::size_t>(k)].learnRate_ : -1.0;
}

void Network::SetLearnRadius(std::int32_t radius) noexcept {
  for (Layer& layer : layers_) layer.learnRadius_ = radius;
}
std::int32_t Network::SetLearnRadius(std::int32_t radius, std::int32_t k) noexcept {
  return ValidLayer(k) ? std::exchange(layers_[static_cast<std::size_t>(k)].learnRadius_, radius) : -1;
}
std::int32_t Network::LearnRadius(std::int32_t k) const noexcept {
  return ValidLayer(k) ? layers_[static_cast<std::size_t>(k)].learnRadius_ : -1;
}

void Network::SetUseVectorScalar(bool flag) noexcept {
  for (Layer& layer : layers_) layer.useVectorScalar_ = flag;
}
bool Network::SetUseVectorScalar(bool flag, std::int32_t k) noexcept {
  return ValidLayer(k) ? std::exchange(layers_[static_cast<std::size_t>(k)].useVectorScalar_, flag) : false;
}
bool Network::UseVectorScalar(std::int32_t k) const noexcept {
  return ValidLayer(k) && layers_[static_cast<std::size_t>(k)].useVectorScalar_;
}

namespace {
double ClipAlfa(double alfa) noexcept {
  if (!(alfa >= 0.0)) return 0.0;  // NaN too
  return alfa > 1.0 ? 1.0 : alfa;
}
}  // namespace

bool Network::SetInputsConvex(std::span<const double> x, double alfa, bool normalise) {
  error_ = errcode::BadInputs;
  if (layers_.empty() || inputCount_ < 1 || x.size() != inputs_.size() || !detail::AllFinite(x))
    Fail(errcode::BadInputs);
  alfa = ClipAlfa(alfa);
  const double c = convexPoint_;
  double r = 1.0;
  if (normalise) {
    const double s = detail::Dot(x.data(), x.data(), inputCount_);
    if (s > 0.0) r = std::sqrt(s);
  }
  for (std::size_t i = 0; i < x.size(); ++i)
    inputs_[i] = (normalise ? x[i] / r : x[i]) * alfa + c * (1.0 - alfa);
  error_ = errcode::None;
  return true;
}

bool Network::ApplyConvexFactor(double alfa) {
  error_ = errcode::BadInputs;
  if (layers_.empty() || inputCount_ < 1) Fail(errcode::BadInputs);
  alfa = ClipAlfa(alfa);
  const double c = convexPoint_;
  for (double& v : inputs_) v = alfa * v + (1.0 - alfa) * c;
  error_ = errcode::None;
  return true;
}

bool Network::NormalizeInputs() {
  if (inputCount_ < 1) return true;
  const double r = std::sqrt(detail::Dot(inputs_.data(), inputs_.data(), inputCount_));
  if (r > 0.0)
    for (double& v : inputs_) v /= r;
  error_ = errcode::None;
  return true;
}

bool Network::NormalizeInputsEx(std::int32_t k) noexcept {
  if (!ValidLayer(k)) return false;
  layers_[static_cast<std::size_t>(k)].NormalizeInputs();
  return true;
}

void Network::NormalizeSynapses() noexcept {
  for (Layer& layer : layers_)
    for (std::int32_t j = 0; j < layer.neuronCount_; ++j) layer.NormalizeWeights(j);
}

void Network::NormalizeSynapses(std::int32_t k) noexcept {
  if (!ValidLayer(k)) return;
  Layer& layer = layers_[static_cast<std::size_t>(k)];
  for (std::int32_t j = 0; j < layer.neuronCount_; ++j) layer.NormalizeWeights(j);
}

}  // namespace ctvnet
