// Internal helpers shared by Class1's sources: packed codes, the method frames, checked element
// access and the element arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "core/error_codes.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"
#include "tavex/class1.h"

namespace tavex::detail {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::VarType;

// KodErr x 1,000,000 + Kol + Lag / 100,000, in that order.
inline double Pack(std::int32_t kodErr, std::int32_t kol, std::int32_t lag) {
  return static_cast<double>(kodErr) * 1000000.0 + static_cast<double>(kol) +
         static_cast<double>(lag) / 100000.0;
}

[[noreturn]] inline void Raise(std::int32_t number) { pa::RaiseError(number); }

// A 64-bit count or index back in the 32-bit range of the interface's Long integers (overflow 6).
inline std::int32_t Narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    Raise(pa::errnum::Overflow);
  return static_cast<std::int32_t>(v);
}

// The bounds of a one-dimensional array argument.
struct Bounds {
  std::int32_t lower;
  std::int32_t upper;
  std::int64_t Count() const { return std::int64_t{upper} - lower + 1; }
};

inline Bounds BoundsOf(const Variant& v) {
  const std::int32_t upper = pa::UBound(v);
  const std::int32_t lower = pa::LBound(v);
  return {lower, upper};
}

// Checked element access with 64-bit index arithmetic; error 9 outside the bounds.
inline const Variant& RawEl(const SafeArray& a, std::int64_t i) {
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
    Raise(pa::errnum::SubscriptOutOfRange);
  return a.Get(static_cast<std::int32_t>(i));
}

// A value read as an indicator's number: a NaN or an infinity is an overflow (6), whatever the
// method would do with it next.
inline const Variant& Checked(const Variant& v) {
  if (v.Type() == VarType::Double) [[likely]] {
    if (!std::isfinite(v.AsDouble())) [[unlikely]]
      Raise(pa::errnum::Overflow);
  } else if (v.Type() == VarType::Single && !std::isfinite(v.AsSingle())) {
    Raise(pa::errnum::Overflow);
  }
  return v;
}

// An element as the indicators read it: bounds checked, NaN and infinities refused.
inline const Variant& El(const SafeArray& a, std::int64_t i) { return Checked(RawEl(a, i)); }

inline void Put(SafeArray& a, std::int64_t i, const Variant& v) {
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
    Raise(pa::errnum::SubscriptOutOfRange);
  a.Set(static_cast<std::int32_t>(i), v);
}

inline void PutDouble(SafeArray& a, std::int64_t i, double v) {
  if (a.ElementType() == VarType::Variant) {
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
      Raise(pa::errnum::SubscriptOutOfRange);
    a.At(static_cast<std::int32_t>(i)).SetDouble(v);
  } else {
    Put(a, i, Variant(v));
  }
}

// A work array of `count` Empty elements numbered from 1.
inline Variant WorkArray(std::int64_t count) { return Variant(SafeArray::Vector(1, Narrow(count))); }

// Elements from..from + count - 1 of a work array (numbered from 1), copied into a new one.
inline Variant Slice(const Variant& w, std::int64_t from, std::int64_t count) {
  const SafeArray& a = w.Array();
  SafeArray r = SafeArray::Vector(1, Narrow(count));
  for (std::int64_t j = 1; j <= count; ++j) r.At(static_cast<std::int32_t>(j)) = RawEl(a, from + j - 1);
  return Variant(std::move(r));
}

// A price argument of a window method: the element at an array's lower bound, or the value
// itself, as a Double.
double PriceOf(const Variant& v);

// The whole number 1 .. last that a selector equals numerically (0: none; Null selects none;
// a text that reads as no number is a type mismatch).
int WholeSelector(const Variant& pr, int last);

// The first value of elements lower .. upper that is not Null, as a Double (Empty counts as 0);
// `fallback` when every one is Null. Running extremes start from it.
double StartOfExtreme(const SafeArray& a, std::int64_t lower, std::int64_t upper, double fallback);

// A value stored as a Double when it is not 0 and as the Integer 0 when it is.
inline Variant DoubleOrInteger0(double v) { return v != 0.0 ? Variant(v) : Variant(std::int16_t{0}); }

// sum + x for a sum kept as a Double: the Variant addition, converted back to a Double.
inline double AddToDouble(double sum, const Variant& x) {
  if (x.Type() == VarType::Double) {
    const double r = sum + x.AsDouble();
    if (!std::isinf(r)) [[likely]]
      return r;
  }
  return pa::CDbl(pa::Add(Variant(sum), x));
}

// Checked Double arithmetic for values held in Double variables: overflow 6, x / 0 11, 0 / 0 6.
inline double Finite(double r) {
  if (std::isinf(r) || std::isnan(r)) Raise(pa::errnum::Overflow);
  return r;
}
inline double DivD(double a, double b) {
  if (b == 0.0) Raise(a == 0.0 ? pa::errnum::Overflow : pa::errnum::DivisionByZero);
  return Finite(a / b);
}

// Whether a Variant comparison holds (Null does not).
inline bool Holds(const Variant& condition) { return pa::IsTrue(condition); }

inline Variant I2(std::int16_t v) { return Variant(v); }
inline Variant I4(std::int64_t v) { return Variant(Narrow(v)); }

// The number a caught exception stands for.
inline std::int32_t NumberOf(const pa::Error& e) { return e.Number(); }

}  // namespace tavex::detail

namespace tavex {

template <class F>
double Class1::WindowFrame(double& Out, F&& body) {
  try {
    return body();
  } catch (const platform::automation::Error& e) {
    Out = 0;
    return Fail(e.Number());
  } catch (const std::bad_alloc&) {
    Out = 0;
    return Fail(platform::automation::errnum::OutOfMemory);
  }
}

template <class F>
double Class1::SeriesFrame(Variant& OutMas, F&& body) {
  std::int32_t number = 0;
  try {
    return body();
  } catch (const platform::automation::Error& e) {
    number = e.Number();
  } catch (const std::bad_alloc&) {
    number = platform::automation::errnum::OutOfMemory;
  }
  const double code = Fail(number);
  NullMas_(OutMas);  // an error here is not caught again: the call fails with it
  return code;
}

}  // namespace tavex
