// The controller's error convention: a member runs its body and turns any run-time error into
// 0x80040064 "<Class> component failure" from "Options.<Class>.<member>", its text followed by
// the cause (": " and the error that stopped the body), so that the caller learns what went
// wrong.
#pragma once

#include <exception>
#include <string>

#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "platform/automation/error.h"

namespace options::detail {

[[noreturn]] inline void Fail(const char* class_name, const char* member, const std::string& cause = {}) {
  const std::string text = std::string(class_name) + " component failure";
  // A failure of another member already says so, with its own cause.
  const bool nested = cause.compare(0, text.size(), text) == 0;
  platform::automation::RaiseError(kComponentFailure,
                                   nested          ? cause
                                   : cause.empty() ? text
                                                   : text + ": " + cause,
                                   std::string("Options.") + class_name + "." + member);
}

template <class F>
auto Guarded(const char* class_name, const char* member, F&& body) -> decltype(body()) {
  std::string cause;
  try {
    return body();
  } catch (const platform::automation::Error& error) {
    cause = error.Description();
    platform::automation::Err().Clear();
  } catch (const std::exception& error) {
    cause = common::ErrorFromException(error).Description();
    platform::automation::Err().Clear();
  }
  Fail(class_name, member, cause);
}

// A member of COptions.
template <class F>
auto Member(const char* member, F&& body) -> decltype(body()) {
  return Guarded("COptions", member, std::forward<F>(body));
}

}  // namespace options::detail
