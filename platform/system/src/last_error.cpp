/*
 * Keeps one error code per thread, zero until that thread first sets it.
 */
#include "platform/system/last_error.h"

namespace platform::system {

namespace {
thread_local DWORD last_error = 0;
}  // namespace

DWORD GetLastError() noexcept { return last_error; }
void SetLastError(DWORD code) noexcept { last_error = code; }

}  // namespace platform::system
