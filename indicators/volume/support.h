// Helpers shared by the volume, money-flow and breadth indicators.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/frame.h"

namespace tavex::detail {

// Whether all the arrays have the same number of elements.
inline bool SameCounts(std::initializer_list<Bounds> arrays) {
  const std::int64_t n = arrays.begin()->Count();
  for (const Bounds& b : arrays)
    if (b.Count() != n) return false;
  return true;
}

// The averaging letter of a method, upper case, when it is one of `letters` in either case as a
// one-letter text; 0 otherwise (Empty, Null, numbers and other texts are refused).
inline char AveragingLetter(const Variant& v, const char* letters) {
  if (!v.IsString() || v.AsString().size() != 1) return 0;
  const char c = v.AsString()[0];
  for (const char* l = letters; *l; ++l)
    if (c == *l || c == *l - 'A' + 'a') return *l;
  return 0;
}

// The money-flow term of a bar, V x ((C - L) - (H - C)) / (H - L), in Variant arithmetic.
inline Variant MoneyFlowTerm(const Variant& c, const Variant& v, const Variant& h, const Variant& l) {
  return pa::Div(pa::Mul(v, pa::Sub(pa::Sub(c, l), pa::Sub(h, c))), pa::Sub(h, l));
}

// The same on Doubles.
inline double MoneyFlowTerm(double c, double v, double h, double l) {
  return v * ((c - l) - (h - c)) / (h - l);
}

inline bool Differ(const Variant& a, const Variant& b) { return Holds(pa::Ne(a, b)); }
inline bool Greater(const Variant& a, const Variant& b) { return Holds(pa::Gt(a, b)); }
inline bool Less(const Variant& a, const Variant& b) { return Holds(pa::Lt(a, b)); }

}  // namespace tavex::detail

namespace tavex::detail {

// Whether all the arrays start at the same lower bound (`lower` when it is given).
inline bool SameLower(std::initializer_list<Bounds> arrays, std::int64_t lower) {
  for (const Bounds& b : arrays)
    if (b.lower != lower) return false;
  return true;
}

}  // namespace tavex::detail

#include <cmath>
#include <vector>

#include "core/formulas.h"
#include "core/plain.h"

namespace tavex::detail {

// LinWgtMvAvgSingle_ on Doubles: out[w + lag - 1] = the weighted average of x[w .. w + lag), the
// oldest weight 1, for every window of `count` values; false when a value is not finite.
inline bool WeightedSlots(const double* x, std::size_t count, std::int32_t lag, double* out) {
  const auto l = static_cast<std::size_t>(lag);
  std::uint64_t bad = 0;
  for (std::size_t w = 0; w + l <= count; ++w) {
    out[w + l - 1] =
        WeightedAverageOf<double>(lag, [&](std::int32_t k) { return x[w + static_cast<std::size_t>(k)]; });
    TrackFinite(bad, out[w + l - 1]);
  }
  return bad == 0;
}

}  // namespace tavex::detail
