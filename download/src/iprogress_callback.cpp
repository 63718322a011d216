/*
 * None of the four event methods here does any work: each ignores its arguments and raises
 * kProgressCallBackFailure through Fail.
 */
#include "platform/automation/error.h"
#include "progress_callback_class.h"

namespace cvdl {

namespace {

// The error's source names the method, as in "cvdl.IProgressCallBack.Start".
[[noreturn]] void Fail(const char* member) {
  platform::automation::RaiseError(kProgressCallBackFailure, "IProgressCallBack component failure",
                                   std::string("cvdl.IProgressCallBack.") + member);
}

}  // namespace

void ProgressCallBackClass::Start(platform::automation::Object*) { Fail("Start"); }

void ProgressCallBackClass::Progress(platform::automation::Object*, std::int32_t, const std::string&) {
  Fail("Progress");
}

void ProgressCallBackClass::DataReady(platform::automation::Object*) { Fail("DataReady"); }

void ProgressCallBackClass::Done(platform::automation::Object*, std::int32_t) { Fail("Done"); }

}  // namespace cvdl
