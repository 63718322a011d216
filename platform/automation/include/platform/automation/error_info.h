// The thread's error-information object: what a method that returns a failure HRESULT leaves
// for its caller to read (description, source, interface identifier, help), and the generic
// HRESULT values of the automation layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::automation {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

constexpr bool Succeeded(HRESULT hr) noexcept { return hr >= 0; }
constexpr bool Failed(HRESULT hr) noexcept { return hr < 0; }

// The null interface identifier.
inline constexpr const char* kNullGuid = "{00000000-0000-0000-0000-000000000000}";

struct ErrorInfo {
  std::string description;
  std::string source;
  std::string guid = kNullGuid;  // the interface that reported the error
  std::string helpFile;          // empty: no help
  std::uint32_t helpContext = 0;
};

// Replaces the thread's error information.
void SetErrorInfo(ErrorInfo info);
// Leaves the thread without error information.
void ClearErrorInfo() noexcept;
// Takes the thread's error information: the caller gets it and the thread has none after.
// nullopt when none was set.
std::optional<ErrorInfo> GetErrorInfo();

// What a caller of a method that returned `hr` raises: a run-time error numbered `hr` with
// the thread's error information (taken) as description and source, or the number's standard
// text when there is none. Does nothing for a success code.
void RaiseIfFailed(HRESULT hr);

}  // namespace platform::automation
