#include "cvdl/iprogress_callback.h"

#include "platform/automation/error.h"

namespace cvdl {

namespace {

[[noreturn]] void Fail(const char* member) {
  platform::automation::RaiseError(kProgressCallBackFailure, "IProgressCallBack component failure",
                                   std::string("cvdl.IProgressCallBack.") + member);
}

}  // namespace

void IProgressCallBack::Start(platform::automation::Object*) { Fail("Start"); }

void IProgressCallBack::Progress(platform::automation::Object*, std::int32_t, const std::string&) {
  Fail("Progress");
}

void IProgressCallBack::DataReady(platform::automation::Object*) { Fail("DataReady"); }

void IProgressCallBack::Done(platform::automation::Object*, std::int32_t) { Fail("Done"); }

}  // namespace cvdl
