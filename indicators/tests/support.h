// Helpers of the indicator tests: arrays from values, element descriptions, packed codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/frame.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "tavex/class1.h"

namespace tavex::testing {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::Variant;

// A Variant array of Doubles from `lower` on.
inline Variant Doubles(std::initializer_list<double> values, std::int32_t lower = 1) {
  SafeArray a = SafeArray::Vector(lower, lower + static_cast<std::int32_t>(values.size()) - 1);
  std::int32_t i = lower;
  for (double v : values) a.At(i++) = Variant(v);
  return Variant(std::move(a));
}

inline Variant Doubles(const std::vector<double>& values, std::int32_t lower = 1) {
  SafeArray a = SafeArray::Vector(lower, lower + static_cast<std::int32_t>(values.size()) - 1);
  std::int32_t i = lower;
  for (double v : values) a.At(i++) = Variant(v);
  return Variant(std::move(a));
}

// A Variant array of any values from `lower` on.
inline Variant Values(std::initializer_list<Variant> values, std::int32_t lower = 1) {
  return Variant(SafeArray::FromValues(values, lower));
}

// 1, 2, ..., n.
inline Variant Ramp(int n, std::int32_t lower = 1) {
  std::vector<double> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return Doubles(v, lower);
}

// An output array of `count` Empty elements.
inline Variant Blank(std::int32_t count, std::int32_t lower = 1) {
  return Variant(SafeArray::Vector(lower, lower + count - 1));
}

// An element as "Type:text", "Null" or "Empty".
inline std::string Show(const Variant& v) {
  if (v.IsNull()) return "Null";
  if (v.IsEmpty()) return "Empty";
  return pa::TypeName(v) + ":" + pa::CStr(v);
}

// Every element of an array, shown.
inline std::vector<std::string> Elements(const Variant& array) {
  std::vector<std::string> out;
  for (const Variant& v : array.Array().Elements()) out.push_back(Show(v));
  return out;
}

// The element at index i.
inline const Variant& At(const Variant& array, std::int32_t i) { return array.Array().Get(i); }

inline double Code(std::int32_t kodErr, std::int32_t kol = 0, std::int32_t lag = 0) {
  return detail::Pack(kodErr, kol, lag);
}
inline double RunTime(std::int32_t number) { return Code(number); }

// Whether every element is Null.
inline bool AllNull(const Variant& array) {
  for (const Variant& v : array.Array().Elements())
    if (!v.IsNull()) return false;
  return true;
}

}  // namespace tavex::testing
