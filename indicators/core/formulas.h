// The formulas of the series methods, each written once over the number type: Doubles on the
// plain-number path, Variants (the Variant arithmetic, with its conversions and errors) on the
// element-by-element path. Both paths perform the same operations in the same order, so they
// give the same bits; the paths differ only in how they read elements and store results.
//
// An operand may be given as a value or as a function that reads it: the element path passes
// its checked element reads that way, so that a read fails exactly where the method reads.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/frame.h"

namespace tavex::detail {

template <class N>
struct Arith;

template <>
struct Arith<double> {
  static double Num(std::int16_t v) { return v; }
  static double Whole(std::int32_t v) { return v; }
  static double Add(double a, double b) { return a + b; }
  static double Sub(double a, double b) { return a - b; }
  static double Mul(double a, double b) { return a * b; }
  static double Div(double a, double b) { return a / b; }
  static double Abs(double a) { return std::fabs(a); }
  static bool Gt(double a, double b) { return a > b; }
  static bool Lt(double a, double b) { return a < b; }
  static bool Ne(double a, double b) { return a != b; }
  static double Dbl(double a) { return a; }
};

template <>
struct Arith<Variant> {
  static Variant Num(std::int16_t v) { return Variant(v); }
  static Variant Whole(std::int32_t v) { return Variant(v); }
  static Variant Add(const Variant& a, const Variant& b) { return pa::Add(a, b); }
  static Variant Sub(const Variant& a, const Variant& b) { return pa::Sub(a, b); }
  static Variant Mul(const Variant& a, const Variant& b) { return pa::Mul(a, b); }
  static Variant Div(const Variant& a, const Variant& b) { return pa::Div(a, b); }
  static Variant Abs(const Variant& a) { return pa::Abs(a); }
  // A comparison with Null holds neither way.
  static bool Gt(const Variant& a, const Variant& b) { return Holds(pa::Gt(a, b)); }
  static bool Lt(const Variant& a, const Variant& b) { return Holds(pa::Lt(a, b)); }
  static bool Ne(const Variant& a, const Variant& b) { return Holds(pa::Ne(a, b)); }
  static double Dbl(const Variant& a) { return pa::CDbl(a); }
};

// An operand, read now when it is given as a reading function; the element is not copied.
template <class X>
inline decltype(auto) Operand(X&& x) {
  if constexpr (std::is_invocable_v<X>)
    return x();
  else
    return std::forward<X>(x);
}

// One step of an exponential average: keep x ema + factor x x, x read after the first product.
template <class N, class X>
inline N EmaStep(const N& keep, const N& ema, const N& factor, X&& x) {
  using A = Arith<N>;
  const N a = A::Mul(keep, ema);
  const N b = A::Mul(factor, Operand(x));
  return A::Add(a, b);
}

// One step of the exponential average with its fraction kept in single precision:
// s + alpha x (x - s), x read first.
template <class N, class X>
inline N EmaPrStep(const N& s, const N& alpha, X&& x) {
  using A = Arith<N>;
  const N d = A::Sub(Operand(x), s);
  return A::Add(s, A::Mul(alpha, d));
}

// The double and the triple exponential averages from their stages: 2 x S1 - S2, and
// 3 x S1 - 3 x S2 + S3.
template <class N>
inline N DemaOf(const N& s1, const N& s2) {
  using A = Arith<N>;
  return A::Sub(A::Mul(A::Num(2), s1), s2);
}
template <class N>
inline N TemaOf(const N& s1, const N& s2, const N& s3) {
  using A = Arith<N>;
  const N a = A::Mul(A::Num(3), s1);
  const N b = A::Mul(A::Num(3), s2);
  return A::Add(A::Sub(a, b), s3);
}

// TRIX from two successive values of the third stage: 100 x (t - u) / u.
template <class N>
inline N TrixOf(const N& t, const N& u) {
  using A = Arith<N>;
  return A::Div(A::Mul(A::Num(100), A::Sub(t, u)), u);
}

// The gain and the loss of the change from a to b (0 for none), as Doubles.
template <class N>
inline double Gain(const N& a, const N& b) {
  using A = Arith<N>;
  return A::Gt(b, a) ? A::Dbl(A::Sub(b, a)) : 0.0;
}
template <class N>
inline double Loss(const N& a, const N& b) {
  using A = Arith<N>;
  return A::Lt(b, a) ? A::Dbl(A::Sub(a, b)) : 0.0;
}

// One step of Wilder's smoothing of a total: (lag - 1) x total / lag + the new change.
inline double WilderStep(double keep, double total, std::int32_t lag, double change) {
  return (keep * total) / lag + change;
}

// The true range of a bar after the close before it: the greatest of high - low and the
// distances of the close before from the high and from the low (the first that is not
// exceeded wins).
// The close before is read after high - low is formed, and again for the second distance.
template <class N, class H, class L, class C>
inline N TrueRange(H&& high, L&& low, C&& closeBefore) {
  using A = Arith<N>;
  const auto& h = Operand(high);
  N t = A::Sub(h, Operand(low));
  const N a = A::Abs(A::Sub(Operand(closeBefore), h));
  if (!A::Gt(t, a)) t = a;
  const N b = A::Abs(A::Sub(Operand(closeBefore), Operand(low)));
  if (!A::Gt(t, b)) t = b;
  return t;
}

// One step of the average true range: (range + before x 13) / 14.
template <class N>
inline N AtrStep(const N& range, const N& before) {
  using A = Arith<N>;
  return A::Div(A::Add(range, A::Mul(before, A::Num(13))), A::Num(14));
}

// Over a window from f to l: the change l - f, the velocity (l - f) / lag and the percentage
// change l x 100 / f - 100.
template <class N>
inline N ChangeOf(const N& f, const N& l) {
  return Arith<N>::Sub(l, f);
}
template <class N>
inline N VelocityOf(const N& f, const N& l, const N& lag) {
  using A = Arith<N>;
  return A::Div(A::Sub(l, f), lag);
}
template <class N>
inline N PercentOf(const N& f, const N& l) {
  using A = Arith<N>;
  return A::Sub(A::Div(A::Mul(l, A::Num(100)), f), A::Num(100));
}

// The acceleration over two windows from f through m to e: ((e - m) - (m - f)) / divisor, the
// divisor formed after the numerator.
template <class N, class D>
inline N AccelerationOf(const N& f, const N& m, const N& e, D&& divisor) {
  using A = Arith<N>;
  const N numerator = A::Sub(A::Sub(e, m), A::Sub(m, f));
  return A::Div(numerator, Operand(divisor));
}

// The weighted average of a window of lag elements, at(0) the oldest: weights 1 to lag. The
// Variant arithmetic sums the weights beside the numerator, element by element (so an overflow
// of that sum comes where it happens); Doubles take the same total at once.
template <class N, class At>
inline N WeightedAverageOf(std::int32_t lag, At&& at) {
  using A = Arith<N>;
  constexpr bool kDouble = std::is_same_v<N, double>;
  N numerator = A::Num(0), denominator = A::Num(0);
  for (std::int32_t w = 1; w <= lag; ++w) {
    const N weight = A::Whole(w);
    numerator = A::Add(numerator, A::Mul(weight, at(w - 1)));
    if constexpr (!kDouble) denominator = A::Add(denominator, weight);
  }
  // lag (lag + 1) is even: the division is exact.
  if constexpr (kDouble)
    // NOLINTNEXTLINE(bugprone-integer-division): exact, as above
    denominator = static_cast<double>(std::int64_t{lag} * (std::int64_t{lag} + 1) / 2);
  return A::Div(numerator, denominator);
}

// The median price of a bar, (high + low) / 2, and its weighted close, (close x 2 + high + low)
// / 4, the prices read in that order.
template <class N>
inline N MedianPriceOf(const N& high, const N& low) {
  using A = Arith<N>;
  return A::Div(A::Add(high, low), A::Num(2));
}
template <class N, class C, class H, class L>
inline N WeightedCloseOf(C&& close, H&& high, L&& low) {
  using A = Arith<N>;
  const N twice = A::Mul(Operand(close), A::Num(2));
  const N withHigh = A::Add(twice, Operand(high));
  return A::Div(A::Add(withHigh, Operand(low)), A::Num(4));
}

// The change from a base to a later value in percent of the base: 100 x ((later - base) / base).
template <class N, class X>
inline N PercentOfBase(X&& later, const N& base) {
  using A = Arith<N>;
  return A::Mul(A::Num(100), A::Div(A::Sub(Operand(later), base), base));
}

// The ease of movement of a bar after the one before: the move of the midpoint over the box
// ratio (volume / 10000) / (high - low), as a Double; 0 where the range or the box is 0.
template <class N, class HB, class LB, class V>
inline double EaseOf(const N& high, const N& low, HB&& highBefore, LB&& lowBefore, V&& volume) {
  using A = Arith<N>;
  const N two = A::Num(2);
  const N move =
      A::Sub(A::Div(A::Add(high, low), two), A::Div(A::Add(Operand(highBefore), Operand(lowBefore)), two));
  const N range = A::Sub(high, low);
  const N box = A::Ne(range, A::Num(0)) ? A::Div(A::Div(Operand(volume), A::Num(10000)), range) : A::Num(0);
  return A::Ne(box, A::Num(0)) ? A::Dbl(A::Div(move, box)) : 0.0;
}

}  // namespace tavex::detail
