// The error trap of Ctavex's raising procedures: any run-time error inside becomes the class's
// component failure, with the procedure's trace name as its source.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "common/traced_procedure.h"
#include "massivo/ctavex.h"
#include "platform/automation/error.h"

namespace massivo::detail {

[[noreturn]] inline void RaiseCtavexFailure(const char* procedure) {
  platform::automation::Err().Clear();
  platform::automation::RaiseError(kCtavexFailure, kCtavexFailureText,
                                   std::string("Massivo.Ctavex.") + procedure);
}

template <class F>
decltype(auto) Raising(const char* procedure, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (const platform::automation::Error&) {
    RaiseCtavexFailure(procedure);
  } catch (const std::exception&) {
    RaiseCtavexFailure(procedure);
  }
}

// The numeric test of the data procedures: a number, or a text that reads as one; dates and
// Booleans are not numbers here.
bool HoldsNumber(const platform::automation::Variant& value);

// The items of a "|"-separated list of the add-in's parameters, as a text array from 0.
platform::automation::Variant SplitList(const std::string& text);

}  // namespace massivo::detail
