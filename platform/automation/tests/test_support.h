// Small helpers shared by the automation tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace platform::automation::testing {

// "Type:text" of a value, "Null" for Null, or "#n" when computing it raised error n.
inline std::string Describe(const std::function<Variant()>& compute) {
  try {
    const Variant v = compute();
    if (v.IsNull()) return "Null";
    return TypeName(v) + ":" + CStr(v);
  } catch (const Error& e) {
    return "#" + std::to_string(e.Number());
  }
}

// The error number `f` raised, or 0 when it raised none.
inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace platform::automation::testing
