// Library-wide state of the download library, one set per host thread: the error handler, the
// settings object, the user's decimal separator and the update lock.
#pragma once

#include <cstdint>
#include <string>

#include "common/error_handler.h"

namespace cvdl {

class CXMLSettings;

// The library's error handler; created and set up (`Main`) on first use on the thread.
common::CErrorHandler& ErrHandler();

// The one settings object all managers and sources share; created on first use, never
// released while the library is loaded.
CXMLSettings* Settings();

// The user's decimal separator ("." or ","): the character after the leading digit of 0.1 as
// regional text. Determined on first use when no manager has set it yet.
std::string DecimalSeparator();
// Determines it again from the current regional settings (each new manager does).
void SetDecimalSeparator();

// The update lock: while set, every session on the thread skips its downloads. Nested raises
// need as many lowers; the counter may go below 0, and the next raise brings it back to 1.
void RaiseUpdateLock();
void LowerUpdateLock();
bool UpdateLocked();
std::int32_t UpdateLockCounter();

// Back to a freshly loaded library (settings object, separator, lock); for tests.
void ResetLibraryState();

}  // namespace cvdl
