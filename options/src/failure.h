// The controller's error convention: a member runs its body and turns any run-time error into
// 0x80040064 "<Class> component failure" from "Options.<Class>.<member>".
#pragma once

#include <exception>
#include <string>

#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "platform/automation/error.h"

namespace options::detail {

[[noreturn]] inline void Fail(const char* class_name, const char* member) {
  platform::automation::RaiseError(kComponentFailure, std::string(class_name) + " component failure",
                                   std::string("Options.") + class_name + "." + member);
}

template <class F>
auto Guarded(const char* class_name, const char* member, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const platform::automation::Error&) {
    platform::automation::Err().Clear();
  } catch (const std::exception&) {
    platform::automation::Err().Clear();
  }
  Fail(class_name, member);
}

// A member of COptions.
template <class F>
auto Member(const char* member, F&& body) -> decltype(body()) {
  return Guarded("COptions", member, std::forward<F>(body));
}

}  // namespace options::detail
