// The progress receiver: only data reports count.
#include "common/progress_receiver.h"

#include <utility>

#include "common/traced_procedure.h"

namespace common {

namespace pa = platform::automation;

// Counts data reports and ignores the start, progress and done reports; with a handler given, each
// count runs inside a traced procedure.
ProgressReceiver::ProgressReceiver(std::function<CErrorHandler&()> handler, std::string trace_name)
    : handler_(std::move(handler)), trace_name_(std::move(trace_name)) {}

void ProgressReceiver::Start(pa::Object*) {}

void ProgressReceiver::Progress(pa::Object*, std::int32_t, const std::string&) {}

void ProgressReceiver::DataReady(pa::Object*) {
  // A default-constructed receiver has an empty handler_, and calling an empty std::function
  // throws, so the count goes up here without a trace.
  if (!handler_) {
    ++data_ready_;
    return;
  }
  TracedProcedure frame(handler_(), trace_name_);
  ++data_ready_;
  frame.Exit();
}

void ProgressReceiver::Done(pa::Object*, std::int32_t) {}

}  // namespace common
