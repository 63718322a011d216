// The trace and error-trap frame of a traced procedure. Every traced procedure of every
// library is written the same way:
//
//   double CSession::Start() {
//     common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Start");
//     double result = 0;
//     frame.Step([&] { Prepare(); });
//     frame.Step([&] { result = Download(); });
//     frame.Step(120, [&] { Store(result); });   // 120: the line reported for this step
//     return frame.Result(result);
//   }
//
// - Constructing the frame pushes the trace name (and a parameter text, empty in most
//   libraries) on the handler's call stack. A push that fails is trapped like a step.
// - Each step runs under the error trap. A run-time error (platform::automation::Error, or a
//   std::exception mapped to a number by `ErrorFromException`) becomes the current error
//   (platform::automation::Err()) and the handler's `HandleError("")` is asked:
//     abort  (0): CallStackClear; the remaining steps are skipped and the procedure returns
//                 normally with what it had assigned; no pop on this path;
//     retry  (1): the failing step runs again, still trapped;
//     ignore (2): the next step runs; the procedure ends through its normal way out.
//   The current error is cleared after the answer.
// - `Result(value)` or `Exit()` is the normal way out: it pops the trace name (a failing pop is
//   trapped too). Leaving the scope without either (an early return) pops the same way.
// - `Step` returns false once the procedure is aborted, so loops stop with
//   `if (!frame.Step(...)) break;`; `Aborted()` says the same.
// - No error reaches the caller through the frame. Only a failure of the handler itself
//   (`HandleError` raising "CErrorHandler component failure") leaves the procedure as an
//   exception, without a pop, and goes to the caller's own trap. Code outside a step is not
//   trapped: put every statement that can fail in a step.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "common/error_handler.h"
#include "platform/automation/error.h"

namespace common {

// The run-time error for an exception that is not one: std::bad_alloc gives 7, out_of_range 9,
// overflow, underflow and range errors 6, anything else 5 with the exception's text.
platform::automation::Error ErrorFromException(const std::exception& exception);

class TracedProcedure {
 public:
  TracedProcedure(CErrorHandler& handler, std::string trace_name, std::string parameters = {});
  // Pops on a normal way out that did not call `Result` or `Exit`; may raise the handler's own
  // failure, as `Exit` does.
  ~TracedProcedure() noexcept(false);
  TracedProcedure(const TracedProcedure&) = delete;
  TracedProcedure& operator=(const TracedProcedure&) = delete;

  // Runs `step` under the trap; false when the procedure is (or becomes) aborted.
  template <class F>
  bool Step(F&& step) {
    return Step(0, std::forward<F>(step));
  }
  // The same, with the line number the report gives for a failure of this step.
  template <class F>
  bool Step(std::int32_t line, F&& step) {
    using Fn = std::remove_reference_t<F>;
    return Run(
        line, [](void* f) { (*static_cast<Fn*>(f))(); }, const_cast<void*>(static_cast<const void*>(&step)));
  }

  bool Aborted() const noexcept { return aborted_; }

  // The normal way out: pops the trace name (unless aborted) and returns `value`.
  template <class T>
  T Result(T value) {
    Exit();
    return value;
  }
  void Exit();

 private:
  bool Run(std::int32_t line, void (*call)(void*), void* context);

  CErrorHandler& handler_;
  int uncaught_;
  bool aborted_ = false;
  bool finished_ = false;
};

}  // namespace common
