// Library-wide state of the download library, one set per host thread.
#pragma once

#include "common/error_handler.h"

namespace cvdl {

// The library's error handler; created and set up (`Main`) on first use on the thread.
common::CErrorHandler& ErrHandler();

}  // namespace cvdl
