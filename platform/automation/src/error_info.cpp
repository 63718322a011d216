#include "platform/automation/error_info.h"

#include <utility>

#include "platform/automation/error.h"

namespace platform::automation {
namespace {

// Automation objects live on their creating thread, so each thread keeps its own record.
thread_local std::optional<ErrorInfo> current_info;

}  // namespace

void SetErrorInfo(ErrorInfo info) { current_info = std::move(info); }

void ClearErrorInfo() noexcept { current_info.reset(); }

std::optional<ErrorInfo> GetErrorInfo() {
  std::optional<ErrorInfo> taken = std::move(current_info);
  current_info.reset();
  return taken;
}

void RaiseIfFailed(HRESULT hr) {
  if (Succeeded(hr)) return;
  std::optional<ErrorInfo> info = GetErrorInfo();
  if (!info) RaiseError(hr);
  RaiseError(hr, std::move(info->description), std::move(info->source));
}

}  // namespace platform::automation
