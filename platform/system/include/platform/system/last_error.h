// The calling thread's last-error code, as the Windows-style calls of this layer leave it when
// they fail (one of the ERROR_ codes of win32_types.h). A call that succeeds leaves it as it was.
#pragma once

#include "platform/system/win32_types.h"

namespace platform::system {

DWORD GetLastError() noexcept;
void SetLastError(DWORD code) noexcept;

}  // namespace platform::system
