#include "cvdl/library.h"

#include <memory>

namespace cvdl {

namespace {

// The library's start-up: the handler with the download library's profile and settings.
std::unique_ptr<common::CErrorHandler> Main() {
  auto handler = std::make_unique<common::CErrorHandler>(common::profiles::Download());
  handler->Init(common::ehaErrorDialog, "Error Log.txt", true, false, common::tfTracingLog,
                "Tracing Log.txt");
  return handler;
}

}  // namespace

common::CErrorHandler& ErrHandler() {
  thread_local std::unique_ptr<common::CErrorHandler> handler = Main();
  return *handler;
}

}  // namespace cvdl
