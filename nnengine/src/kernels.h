// Inner loops shared by the activation objects and the network passes.
#pragma once

#include <cstdint>

namespace ctvnet::detail {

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

}  // namespace ctvnet::detail
