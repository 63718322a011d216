// Class1's frame: packed codes, the argument checks and the array utilities.
#include "core/frame.h"

#include <cmath>
#include <vector>

namespace tavex {

using namespace detail;

// The code is both stored and returned, so a caller can end with this call and leave ResultCode
// matching its own result.
double Class1::Fail(std::int32_t number) {
  state_.ResultCode = Pack(number, 0, 0);
  return state_.ResultCode;
}

double Class1::PreobrError(std::int32_t& KodErr, std::int32_t& Kol, std::int32_t& Lag) {
  return Pack(KodErr, Kol, Lag);
}

Variant Class1::DecoderError(double& MyInput, std::int32_t& KodErr, std::int32_t& Kol, std::int32_t& Lag) {
  const auto fits = [](double v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
  };
  // Floor, not truncation, keeps the remainder from going negative: -1 gives code -1 and Kol
  // 999999.
  const double code = std::floor(MyInput / 1000000.0);
  // Raised before any output is assigned, so the caller's three variables keep their old values.
  // NaN also fails the range test and ends here.
  if (!fits(code)) Raise(pa::errnum::Overflow);
  const double kol = std::floor(MyInput - code * 1000000.0);
  // The added 0.5 rounds to nearest, because a fraction such as 0.00014 has no exact binary form
  // and could otherwise come out one too low.
  const double lag = std::floor((MyInput - (code * 1000000.0 + kol)) * 100000.0 + 0.5);
  KodErr = static_cast<std::int32_t>(code);
  if (fits(kol) && fits(lag)) {
    Kol = static_cast<std::int32_t>(kol);
    Lag = static_cast<std::int32_t>(lag);
  } else {
    Kol = 0;
    Lag = 0;
  }
  return Variant();
}

// Returns 0 when the period fits the series. The bounds and count go into state_ before the period
// is tested, so they are filled in even when a period code comes back.
double Class1::MyProvErrorF_(Variant& InpArray, std::int32_t& Lag) {
  try {
    state_.InpUBound = pa::UBound(InpArray);
    state_.InpLBound = pa::LBound(InpArray);
    // Widened first, since the count can exceed 32 bits: bounds -1 to 2147483647 hold 2147483649
    // elements.
    state_.InpKol = Narrow(std::int64_t{state_.InpUBound} - state_.InpLBound + 1);
    if (Lag < 2) return Pack(codes::PeriodBelow2, 2, Lag);
    if (state_.InpKol < Lag) return Pack(codes::FewerPointsThanPeriod, state_.InpKol, Lag);
    return 0;
  } catch (const pa::Error& e) {
    return Pack(e.Number(), 0, 0);
  }
}

// Differs from MyProvErrorF_ in accepting a period of 1.
double Class1::MyProvErrorF1_(Variant& InpArray, std::int32_t& Lag) {
  try {
    state_.InpUBound = pa::UBound(InpArray);
    state_.InpLBound = pa::LBound(InpArray);
    state_.InpKol = Narrow(std::int64_t{state_.InpUBound} - state_.InpLBound + 1);
    if (Lag < 1) return Pack(codes::PeriodBelow1, 1, Lag);
    if (state_.InpKol < Lag) return Pack(codes::FewerPointsThanPeriod, state_.InpKol, Lag);
    return 0;
  } catch (const pa::Error& e) {
    return Pack(e.Number(), 0, 0);
  }
}

// Only a raised error, such as one from reading the bounds, clears OutMas; a rejected period
// returns with the output untouched.
double Class1::MyProvError_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  std::int32_t number;
  try {
    state_.InpUBound = pa::UBound(InpArray);
    state_.InpLBound = pa::LBound(InpArray);
    state_.OutUBound = pa::UBound(OutMas);
    state_.OutLBound = pa::LBound(OutMas);
    state_.InpKol = Narrow(std::int64_t{state_.InpUBound} - state_.InpLBound + 1);
    state_.OutKol = static_cast<double>(state_.OutUBound) - state_.OutLBound + 1;
    if (Lag < 2) return Pack(codes::PeriodBelow2, 2, Lag);
    if (state_.InpKol < Lag) return Pack(codes::FewerPointsThanPeriod, state_.InpKol, Lag);
    return 0;
  } catch (const pa::Error& e) {
    number = e.Number();
  }
  NullMas_(OutMas);
  return Pack(number, 0, 0);
}

Variant Class1::NullMas_(Variant& OutMas) {
  if (!OutMas.IsArray()) return Variant();
  const std::int32_t upper = pa::UBound(OutMas);
  const std::int32_t lower = pa::LBound(OutMas);
  // An array whose bounds are 0 to 0 keeps its single element.
  if (upper == 0 && lower == 0) return Variant();
  SafeArray& a = OutMas.Array();
  // The 64-bit counter lets the loop end even when upper is the largest 32-bit value.
  for (std::int64_t i = lower; i <= upper; ++i) Put(a, i, Variant::Null());
  return Variant();
}

double Class1::InverstMas_(Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds b = BoundsOf(OutMas);
    SafeArray& a = OutMas.Array();
    // Every element is copied before the first write, because writing in place would overwrite
    // values still to be read.
    std::vector<Variant> reversed;
    // The clamp matters because a negative count would convert to an enormous size.
    reversed.reserve(static_cast<std::size_t>(std::max<std::int64_t>(b.Count(), 0)));
    for (std::int64_t i = b.upper; i >= b.lower; --i) reversed.push_back(RawEl(a, i));
    std::int64_t i = b.lower;
    for (const Variant& v : reversed) Put(a, i++, v);
    state_.ResultCode = 0;
    return 0.0;
  });
}

// Shifts the series forward by Lag into a 1-based Double array of the input's length. With five
// elements from index 0 and Lag 2, results 1 to 3 take elements 2 to 4, and 4 and 5 are never
// assigned.
Variant Class1::LagPlus_(Variant& InpArray, std::int32_t& Lag) {
  const Bounds b = BoundsOf(InpArray);
  const SafeArray& in = InpArray.Array();
  const std::int32_t n = Narrow(b.Count());
  SafeArray result = SafeArray::Vector(1, n, VarType::Double);
  for (std::int64_t j = 1;; ++j) {
    const std::int64_t index = std::int64_t{b.lower} + Lag + j - 1;
    if (index > b.upper) break;
    result.Set(static_cast<std::int32_t>(j), Variant(pa::CDbl(El(in, index))));
  }
  return Variant(std::move(result));
}

Variant Class1::SummaIndex_(Variant& InpArray) {
  // The sums are formed on a copy and stored only when every one of them succeeded.
  try {
    const Bounds b = BoundsOf(InpArray);
    SafeArray& a = InpArray.Array();
    std::vector<Variant> sums;
    sums.reserve(static_cast<std::size_t>(std::max<std::int64_t>(b.Count(), 0)));
    for (std::int64_t i = b.lower; i <= b.upper; ++i) sums.push_back(El(a, i));
    // A Null total is not carried on, so summing restarts after it: 1, 2, Null, 4, 5 becomes 1, 3,
    // Null, 4, 9.
    for (std::size_t k = 1; k < sums.size(); ++k)
      if (!sums[k - 1].IsNull()) sums[k] = pa::Add(sums[k], sums[k - 1]);
    std::int64_t i = b.lower;
    for (const Variant& v : sums) Put(a, i++, v);
    state_.ResultCode = 0;
  } catch (const pa::Error& e) {
    Fail(e.Number());
  } catch (const std::bad_alloc&) {
    Fail(pa::errnum::OutOfMemory);
  }
  return Variant(state_.ResultCode);
}

}  // namespace tavex
