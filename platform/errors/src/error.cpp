/*
 * Maps error numbers to standard texts, throws them as Error objects, and keeps a per-thread
 * record of an error. RaiseError only throws, while ErrObject::Raise also fills its own record
 * before throwing, so the two paths differ in what Err() shows afterwards. An error thrown through
 * RaiseError reaches the record only when some code calls Set with it. The texts come from
 * StandardErrorText, which the Error constructors use whenever no description is given.
 */
#include "platform/automation/error.h"

#include <utility>

namespace platform::automation {

// The returned view points at a string literal, so it stays valid for the whole run and callers
// may keep it without copying.
std::string_view StandardErrorText(std::int32_t number) {
  switch (number) {
    case 3:
      return "Return without GoSub";
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "This array is fixed or temporarily locked";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 14:
      return "Out of string space";
    case 20:
      return "Resume without error";
    case 28:
      return "Out of stack space";
    case 35:
      return "Sub or Function not defined";
    case 51:
      return "Internal error";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 58:
      return "File already exists";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    case 91:
      return "Object variable or With block variable not set";
    case 92:
      return "For loop not initialized";
    case 93:
      return "Invalid pattern string";
    case 94:
      return "Invalid use of Null";
    case 424:
      return "Object required";
    case 429:
      return "ActiveX component can't create object";
    case 438:
      return "Object doesn't support this property or method";
    case 440:
      return "Automation error";
    case 449:
      return "Argument not optional";
    case 450:
      return "Wrong number of arguments or invalid property assignment";
    case 451:
      return "Property let procedure not defined and property get procedure did not return an object";
    case 457:
      return "This key is already associated with an element of this collection";
    // The labels must have the signed type of the switch value. Codes with the top bit set become
    // negative: 0x80004005 is -2147467259.
    case static_cast<std::int32_t>(0x80004001u):
      return "Not implemented";
    case static_cast<std::int32_t>(0x80004005u):
      return "Unspecified error";
    case static_cast<std::int32_t>(0x80070057u):
      return "The parameter is incorrect.";
    default:
      return "Application-defined or object-defined error";
  }
}

Error::Error(std::int32_t number) : Error(number, std::string(StandardErrorText(number))) {}

Error::Error(std::int32_t number, std::string description, std::string source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
  // Tests the member, because the parameter has already been moved from. Error(11, "") thus ends
  // up with "Division by zero".
  if (description_.empty()) description_ = std::string(StandardErrorText(number));
}

void RaiseError(std::int32_t number) { throw Error(number); }

void RaiseError(std::int32_t number, std::string description, std::string source) {
  throw Error(number, std::move(description), std::move(source));
}

void ErrObject::Set(const Error& error, std::int32_t line) {
  number_ = error.Number();
  description_ = error.Description();
  source_ = error.Source();
  line_ = line;
}

void ErrObject::Clear() noexcept {
  number_ = 0;
  line_ = 0;
  description_.clear();
  source_.clear();
}

// Takes source before description, the reverse of Error and RaiseError. Both are strings, so
// swapped arguments compile without complaint.
void ErrObject::Raise(std::int32_t number, std::string source, std::string description) {
  Error error(number, std::move(description), std::move(source));
  // Recorded before the throw, so a handler that reads this object finds the number, source and
  // filled-in description.
  Set(error);
  throw error;
}

ErrObject& Err() {
  // One object per thread, built on that thread's first call; the reference must not outlive the
  // thread.
  thread_local ErrObject err;
  return err;
}

}  // namespace platform::automation
