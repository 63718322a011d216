// Inner loops and activation formulas shared by the activation objects and the network passes.
// The passes compute the built-in activations inline with these same formulas, so their values
// equal the objects' Value() and Derivative() bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace ctvnet::detail {

// Whether every value is a finite number; NaN and ±infinity are refused as inputs and weights.
inline bool AllFinite(std::span<const double> values) noexcept {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Σ a[i]·b[i] for i < n, in four running sums so the adds overlap.
inline double Dot(const double* a, const double* b, std::int32_t n) noexcept {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

// Σ (w[i] − x[i])² for i < n, in four running sums, two at a time (lane k of a pair holds
// running sum k, so each sum is formed in the scalar order).
inline double SquaredDistance(const double* w, const double* x, std::int32_t n) noexcept;

// Two doubles side by side; lane k of a sum holds running sum k, so each lane does exactly the
// scalar operations in the scalar order.
typedef double Pair __attribute__((vector_size(16)));

inline Pair LoadPair(const double* p) noexcept {
  Pair v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// Copies n doubles that do not overlap, two at a time: the vectors of a small network are a few
// values long, where a library call would cost more than the copy.
inline void CopyValues(const double* from, std::int32_t n, double* to) noexcept {
  std::int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const Pair v = LoadPair(from + i);
    __builtin_memcpy(to + i, &v, sizeof v);
  }
  if (i < n) to[i] = from[i];
}

inline double SquaredDistance(const double* w, const double* x, std::int32_t n) noexcept {
  Pair s01 = {0.0, 0.0}, s23 = {0.0, 0.0};
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Pair d01 = LoadPair(w + i) - LoadPair(x + i), d23 = LoadPair(w + i + 2) - LoadPair(x + i + 2);
    s01 += d01 * d01;
    s23 += d23 * d23;
  }
  // The last 0 to 3 terms go into running sum 0, written out so the compiler keeps them scalar.
  double s0 = s01[0];
  const auto term = [&](std::int32_t k) noexcept { s0 += (w[k] - x[k]) * (w[k] - x[k]); };
  if (i < n) {
    term(i);
    if (i + 1 < n) {
      term(i + 1);
      if (i + 2 < n) term(i + 2);
    }
  }
  return (s0 + s01[1]) + (s23[0] + s23[1]);
}

// SquaredDistance(a, x, n) and SquaredDistance(b, x, n) for n < 4, two neurons side by side:
// lane 0 holds a's running sum 0, lane 1 b's, each formed in the scalar order.
inline void ShortSquaredDistances(const double* a, const double* b, const double* x, std::int32_t n,
                                  double* out) noexcept {
  Pair s0 = {0.0, 0.0};
  for (std::int32_t i = 0; i < n; ++i) {
    const Pair d = Pair{a[i], b[i]} - Pair{x[i], x[i]};
    s0 += d * d;
  }
  const Pair zero = {0.0, 0.0};
  const Pair sum = (s0 + zero) + (zero + zero);
  __builtin_memcpy(out, &sum, sizeof sum);
}

// Dot(x, w, n) and SquaredDistance(w, x, n) in one sweep over the weights; each sum is formed
// in exactly the order of its own function.
inline void DotAndSquaredDistance(const double* x, const double* w, std::int32_t n, double& dot,
                                  double& dist) noexcept {
  Pair p01 = {0.0, 0.0}, p23 = {0.0, 0.0}, s01 = {0.0, 0.0}, s23 = {0.0, 0.0};
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Pair x01 = LoadPair(x + i), x23 = LoadPair(x + i + 2);
    const Pair w01 = LoadPair(w + i), w23 = LoadPair(w + i + 2);
    p01 += x01 * w01;
    p23 += x23 * w23;
    const Pair d01 = w01 - x01, d23 = w23 - x23;
    s01 += d01 * d01;
    s23 += d23 * d23;
  }
  // The last 0 to 3 terms go into running sum 0, written out so the compiler keeps them scalar.
  double p0 = p01[0], s0 = s01[0];
  const auto term = [&](std::int32_t k) noexcept {
    p0 += x[k] * w[k];
    s0 += (w[k] - x[k]) * (w[k] - x[k]);
  };
  if (i < n) {
    term(i);
    if (i + 1 < n) {
      term(i + 1);
      if (i + 2 < n) term(i + 2);
    }
  }
  dot = (p0 + p01[1]) + (p23[0] + p23[1]);
  dist = (s0 + s01[1]) + (s23[0] + s23[1]);
}

// The first index of the smallest of d[0 .. n), taking only values below the largest finite
// double (NaN never); −1 when there is none. Four scans, each over every fourth value, run
// side by side without branches; the tail and the four are joined by value, then by index,
// which finds what one scan in order finds.
inline std::int32_t FirstSmallest(const double* d, std::int32_t n) noexcept {
  typedef long long Lanes __attribute__((vector_size(16)));
  constexpr double kNone = std::numeric_limits<double>::max();
  Pair best01 = {kNone, kNone}, best23 = {kNone, kNone};
  Lanes at01 = {-1, -1}, at23 = {-1, -1}, j01 = {0, 1}, j23 = {2, 3};
  const Lanes four = {4, 4};
  std::int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const Pair v01 = LoadPair(d + j), v23 = LoadPair(d + j + 2);
    const Lanes t01 = (Lanes)(v01 < best01), t23 = (Lanes)(v23 < best23);
    best01 = (Pair)(((Lanes)v01 & t01) | ((Lanes)best01 & ~t01));
    best23 = (Pair)(((Lanes)v23 & t23) | ((Lanes)best23 & ~t23));
    at01 = (j01 & t01) | (at01 & ~t01);
    at23 = (j23 & t23) | (at23 & ~t23);
    j01 += four;
    j23 += four;
  }
  double b = kNone;
  std::int32_t winner = -1;
  const auto join = [&](double value, long long at) {
    if (at < 0) return;
    if (value < b || (value == b && at < winner)) {
      b = value;
      winner = static_cast<std::int32_t>(at);
    }
  };
  join(best01[0], at01[0]);
  join(best01[1], at01[1]);
  join(best23[0], at23[0]);
  join(best23[1], at23[1]);
  for (; j < n; ++j)
    if (d[j] < kNone) join(d[j], j);
  return winner;
}

// The largest magnitude among some values, gathered two lanes at a time, and a sum that tells
// when one may have been NaN. A maximum does not depend on the order it is taken in, so it is
// exact.
struct LargestMagnitude {
  Pair largest = {0.0, 0.0};  // NaN lanes compare false and leave it as it is
  Pair sum = {0.0, 0.0};      // stays finite unless a value was NaN or infinite, or it overflowed

  void Add(Pair d) noexcept {
    const Pair a = Magnitude(d);
    largest = a > largest ? a : largest;
    sum += d;
  }
  void Add(const LargestMagnitude& other) noexcept {
    largest = other.largest > largest ? other.largest : largest;
    sum += other.sum;
  }
  // A largest magnitude and a sum gathered one value at a time.
  void Add(double other_largest, double other_sum) noexcept {
    if (other_largest > largest[0]) largest[0] = other_largest;
    sum[0] += other_sum;
  }
  double Largest() const noexcept { return largest[0] > largest[1] ? largest[0] : largest[1]; }
  // False when no value added was NaN; true when one may have been.
  bool MaybeNaN() const noexcept { return !(sum[0] - sum[0] == 0.0 && sum[1] - sum[1] == 0.0); }

  static Pair Magnitude(Pair d) noexcept {
    typedef long long Bits __attribute__((vector_size(16)));
    const Bits magnitude_bits = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
    return (Pair)((Bits)d & magnitude_bits);
  }
};

// One neuron's weight step with momentum over its n input weights: d = eta·(od·x[i] +
// mu·last[i]), then last[i] = d and w[i] −= d, each lane exactly the scalar operations. Every
// d goes into `seen` or `seen2`, two chains so that consecutive maxima do not wait on each other.
inline void MomentumStep(double* w, double* last, const double* x, std::int32_t n, double od, double mu,
                         double eta, LargestMagnitude& seen, LargestMagnitude& seen2) noexcept {
  const Pair vod = {od, od}, vmu = {mu, mu}, veta = {eta, eta};
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Pair d01 = veta * (vod * LoadPair(x + i) + vmu * LoadPair(last + i));
    const Pair d23 = veta * (vod * LoadPair(x + i + 2) + vmu * LoadPair(last + i + 2));
    const Pair w01 = LoadPair(w + i) - d01, w23 = LoadPair(w + i + 2) - d23;
    __builtin_memcpy(last + i, &d01, sizeof d01);
    __builtin_memcpy(last + i + 2, &d23, sizeof d23);
    __builtin_memcpy(w + i, &w01, sizeof w01);
    __builtin_memcpy(w + i + 2, &w23, sizeof w23);
    seen.Add(d01);
    seen2.Add(d23);
  }
  if (i + 2 <= n) {
    const Pair d01 = veta * (vod * LoadPair(x + i) + vmu * LoadPair(last + i));
    const Pair w01 = LoadPair(w + i) - d01;
    __builtin_memcpy(last + i, &d01, sizeof d01);
    __builtin_memcpy(w + i, &w01, sizeof w01);
    seen.Add(d01);
    i += 2;
  }
  if (i < n) {
    const double d = eta * (od * x[i] + mu * last[i]);
    last[i] = d;
    w[i] -= d;
    seen2.Add(Pair{d, 0.0});
  }
}

inline double StepValue(double x) noexcept { return x > 0.0 ? 1.0 : 0.0; }
inline double TanhValue(double alpha, double x) noexcept { return std::tanh(alpha * x); }
inline double ShiftedLogisticValue(double alpha, double x) noexcept {
  return 1.0 / (1.0 + std::exp(-alpha * x)) - 0.5;
}
inline double LogisticValue(double alpha, double x) noexcept { return 1.0 / (1.0 + std::exp(-alpha * x)); }
inline double BipolarLogisticValue(double alpha, double x) noexcept {
  return 2.0 / (1.0 + std::exp(-alpha * x)) - 1.0;
}

// The derivatives, in terms of the output y.
inline double StepDerivative() noexcept { return 1.0; }
inline double TanhDerivative(double alpha, double y) noexcept { return alpha * (1.0 - y * y); }
inline double ShiftedLogisticDerivative(double alpha, double y) noexcept {
  return alpha * (y + 0.5) * (0.5 - y);
}
inline double LogisticDerivative(double alpha, double y) noexcept { return alpha * y * (1.0 - y); }
inline double BipolarLogisticDerivative(double alpha, double y) noexcept {
  return alpha / 2.0 * (1.0 + y) * (1.0 - y);
}

}  // namespace ctvnet::detail
