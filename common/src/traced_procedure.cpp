/*
 * Keeps an error handler's call stack in step with a procedure's lifetime: the constructor pushes
 * an entry, and Exit, called directly or by the destructor, pops it. Run calls one step, puts a
 * caught exception into the shared error state and lets the handler's answer decide whether to
 * retry, go on or abort. An abort clears the call stack, so later steps and the pop are skipped.
 */
#include "common/traced_procedure.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace common {

namespace automation = platform::automation;

automation::Error ErrorFromException(const std::exception& exception) {
  if (dynamic_cast<const std::bad_alloc*>(&exception))
    return automation::Error(automation::errnum::OutOfMemory);
  if (dynamic_cast<const std::out_of_range*>(&exception))
    return automation::Error(automation::errnum::SubscriptOutOfRange);
  if (dynamic_cast<const std::overflow_error*>(&exception) ||
      dynamic_cast<const std::underflow_error*>(&exception) ||
      dynamic_cast<const std::range_error*>(&exception)) {
    return automation::Error(automation::errnum::Overflow);
  }
  const std::string text = exception.what();
  if (text.empty()) return automation::Error(automation::errnum::InvalidProcedureCall);
  return automation::Error(automation::errnum::InvalidProcedureCall, text);
}

TracedProcedure::TracedProcedure(CErrorHandler& handler, std::string trace_name, std::string parameters)
    : handler_(handler), uncaught_(std::uncaught_exceptions()) {
  Step([&] { handler_.CallStackPush(trace_name, parameters); });
}

TracedProcedure::~TracedProcedure() noexcept(false) {
  // A count above the one taken at construction means an exception is unwinding this scope; the
  // entry then stays on the handler's stack.
  if (std::uncaught_exceptions() == uncaught_) Exit();
}

void TracedProcedure::Exit() {
  if (finished_ || aborted_) return;
  // Set before the pop, so an explicit Exit followed by the destructor pops only once.
  finished_ = true;
  Step([&] { handler_.CallStackPop(); });
}

bool TracedProcedure::Run(std::int32_t line, void (*call)(void*), void* context) {
  if (aborted_) return false;
  while (true) {
    try {
      call(context);
      return true;
    } catch (const automation::Error& error) {
      automation::Err().Set(error, line);
    } catch (const std::exception& exception) {
      automation::Err().Set(ErrorFromException(exception), line);
    }
    // A failure of the handler itself leaves the procedure from here.
    const std::int32_t answer = handler_.HandleError("");
    automation::Err().Clear();
    if (answer == kRetry) continue;
    // True here means "carry on", not that the step completed.
    if (answer == kIgnore) return true;
    handler_.CallStackClear();
    aborted_ = true;
    return false;
  }
}

}  // namespace common
