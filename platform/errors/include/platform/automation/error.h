// Run-time errors of the automation layer: numbered errors with a description and a source,
// thrown as exceptions, and the thread's current error object that error traps read.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace platform::automation {

// The run-time error numbers the suite raises and tests for.
namespace errnum {
inline constexpr std::int32_t InvalidProcedureCall = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t ArrayFixedOrLocked = 10;
inline constexpr std::int32_t DivisionByZero = 11;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t BadFileNameOrNumber = 52;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t BadFileMode = 54;
inline constexpr std::int32_t FileAlreadyOpen = 55;
inline constexpr std::int32_t DeviceIOError = 57;
inline constexpr std::int32_t FileAlreadyExists = 58;
inline constexpr std::int32_t DiskFull = 61;
inline constexpr std::int32_t InputPastEndOfFile = 62;
inline constexpr std::int32_t PermissionDenied = 70;
inline constexpr std::int32_t PathFileAccessError = 75;
inline constexpr std::int32_t PathNotFound = 76;
inline constexpr std::int32_t ObjectNotSet = 91;
inline constexpr std::int32_t InvalidUseOfNull = 94;
inline constexpr std::int32_t ObjectRequired = 424;
inline constexpr std::int32_t CannotCreateObject = 429;
inline constexpr std::int32_t NotSupported = 438;
inline constexpr std::int32_t ArgumentNotOptional = 449;
inline constexpr std::int32_t WrongArguments = 450;
inline constexpr std::int32_t DuplicateKey = 457;
inline constexpr std::int32_t ApplicationDefined = 1004;
// Automation HRESULTs that cross class boundaries as error numbers.
inline constexpr std::int32_t NotImplemented = static_cast<std::int32_t>(0x80004001u);
inline constexpr std::int32_t InvalidArgument = static_cast<std::int32_t>(0x80070057u);
// The number a class adds to its own error codes (vbObjectError).
inline constexpr std::int32_t ObjectError = static_cast<std::int32_t>(0x80040000u);
}  // namespace errnum

// The standard text of a run-time error number; "Application-defined or object-defined error"
// for numbers that have none.
std::string_view StandardErrorText(std::int32_t number);

// A run-time error. A missing description takes the number's standard text.
class Error : public std::exception {
 public:
  explicit Error(std::int32_t number);
  Error(std::int32_t number, std::string description, std::string source = {});

  std::int32_t Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }
  const std::string& Source() const noexcept { return source_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::int32_t number_;
  std::string description_;
  std::string source_;
};

[[noreturn]] void RaiseError(std::int32_t number);
[[noreturn]] void RaiseError(std::int32_t number, std::string description, std::string source = {});

// The current error of the thread (the `Err` object). Error traps store the error they caught
// with `Set`; `Raise` throws a new one and records it.
class ErrObject {
 public:
  std::int32_t Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }
  const std::string& Source() const noexcept { return source_; }
  // The line of the failing statement, 0 when the procedure has none.
  std::int32_t Erl() const noexcept { return line_; }

  void Set(const Error& error, std::int32_t line = 0);
  void Clear() noexcept;
  // Raises `number`; an empty description takes the standard text.
  [[noreturn]] void Raise(std::int32_t number, std::string source = {}, std::string description = {});

 private:
  std::int32_t number_ = 0;
  std::int32_t line_ = 0;
  std::string description_;
  std::string source_;
};

ErrObject& Err();

}  // namespace platform::automation
