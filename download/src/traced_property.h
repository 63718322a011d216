// The traced property procedures of the library's plain classes: a Get that returns a copy of
// one field and a Let that runs one assignment, each under its trace name and the library's
// error trap. On abort a Get returns the type's default (empty, 0, False, no object).
#pragma once

#include <utility>

#include "common/traced_procedure.h"
#include "cvdl/library.h"

namespace cvdl {

template <class T>
T TracedGet(const char* trace_name, const T& field) {
  common::TracedProcedure frame(ErrHandler(), trace_name);
  T result{};
  frame.Step([&] { result = field; });
  return frame.Result(result);
}

template <class F>
void TracedLet(const char* trace_name, F&& assign) {
  common::TracedProcedure frame(ErrHandler(), trace_name);
  frame.Step(std::forward<F>(assign));
  frame.Exit();
}

}  // namespace cvdl
