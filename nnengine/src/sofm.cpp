// The self-organising map: map pass, winner, neighbourhood learning, convex combination and
// normalisation. Bias weights take no part in any of it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ctvnet/network.h"
#include "kernels.h"

namespace ctvnet {
namespace {

// Σ (w[i] − x[i])² for i < n, in four running sums.
double SquaredDistance(const double* w, const double* x, std::int32_t n) noexcept {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double d0 = w[i] - x[i], d1 = w[i + 1] - x[i + 1], d2 = w[i + 2] - x[i + 2], d3 = w[i + 3] - x[i + 3];
    s0 += d0 * d0;
    s1 += d1 * d1;
    s2 += d2 * d2;
    s3 += d3 * d3;
  }
  for (; i < n; ++i) s0 += (w[i] - x[i]) * (w[i] - x[i]);
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

// ---- Layer ----

std::int32_t Layer::SetRowWidth(std::int32_t w) noexcept {
  if (w > 0 && w <= neuronCount_ && neuronCount_ % w == 0) rowWidth_ = w;
  return rowWidth_;
}

void Layer::PropagateSOFM() noexcept {
  const std::int32_t n = inputCount_;
  if (useVectorScalar_) {
    const double xx = detail::Dot(inputs_, inputs_, n);
    for (std::int32_t j = 0; j < neuronCount_; ++j) {
      const double* w = W(j);
      const double s = detail::Dot(inputs_, w, n);
      net_[j] = s;
      outputs_[j] = activations_[j]->MapValue(s);
      const double ww = detail::Dot(w, w, n);
      distance_[j] = xx > 0.0 && ww > 0.0 ? detail::Dot(w, inputs_, n) / (std::sqrt(xx) * std::sqrt(ww)) : 0.0;
    }
  } else {
    for (std::int32_t j = 0; j < neuronCount_; ++j) {
      const double* w = W(j);
      const double s = detail::Dot(inputs_, w, n);
      net_[j] = s;
      outputs_[j] = activations_[j]->MapValue(s);
      distance_[j] = SquaredDistance(w, inputs_, n);
    }
  }
}

std::int32_t Layer::FindWinner() const noexcept {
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
  double* w = W(j);
  const double r = std::sqrt(1.0 + detail::Dot(w, w, inputCount_));
  for (std::int32_t i = 0; i < inputCount_; ++i) w[i] /= r;
}

void Layer::UpdateNeighbourhood(std::int32_t winner) noexcept {
  const std::int32_t N = neuronCount_, R = learnRadius_;
  if (winner < 0 || winner >= N) return;
  std::int32_t W0 = rowWidth_, r0 = 0, r1 = 0, c0, c1;
  if (W0 < 2) {
    W0 = N;  // one row
    c0 = std::max(winner - R, 0);
    c1 = std::min(winner + R, N - 1);
  } else {
    const std::int32_t r = winner / W0, c = winner % W0;
    r0 = std::max(r - R, 0);
    r1 = std::min(r + R, N / W0 - 1);
    c0 = std::max(c - R, 0);
    c1 = std::min(c + R, W0 - 1);
  }
  const double eta = learnRate_;
  const std::int32_t n = inputCount_;
  for (std::int32_t row = r0; row <= r1; ++row) {
    for (std::int32_t col = c0; col <= c1; ++col) {
      const std::int32_t j = row * W0 + col;
      double* w = W(j);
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
  const double r = std::sqrt(detail::Dot(inputs_, inputs_, inputCount_));
  if (r > 0.0)
    for (std::int32_t i = 0; i < inputCount_; ++i) inputs_[i] /= r;
}

// ---- Network ----

void Network::PropagateSOFM() {
  const double* v = inputs_.data();
  for (Layer& layer : layers_) {
    layer.SetInputs(v);
    layer.PropagateSOFM();
    v = layer.outputs_;
  }
  std::copy_n(layers_.back().outputs_, outputCount_, outputs_.begin());
  error_ = errcode::None;
}

std::int32_t Network::GetClosestNeuron() const noexcept {
  return layers_.empty() ? -1 : layers_.back().FindWinner();
}

void Network::LearnSOFM() {
  for (Layer& layer : layers_) layer.UpdateNeighbourhood(layer.FindWinner());
}

std::int32_t Network::SetRowWidth(std::int32_t w) noexcept {
  return layers_.empty() ? -1 : layers_.back().SetRowWidth(w);
}
std::int32_t Network::SetRowWidth(std::int32_t w, std::int32_t k) noexcept {
  return ValidLayer(k) ? layers_[static_cast<std::size_t>(k)].SetRowWidth(w) : -1;
}
std::int32_t Network::RowWidth() const noexcept {
  return layers_.empty() ? -1 : layers_.back().rowWidth_;
}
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
  if (layers_.empty() || inputCount_ < 1 || x.size() != inputs_.size()) Fail(errcode::BadInputs);
  alfa = ClipAlfa(alfa);
  const double c = 1.0 / std::sqrt(static_cast<double>(inputCount_));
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
  const double c = 1.0 / std::sqrt(static_cast<double>(inputCount_));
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
