/*
 * Keeps the state the library shares, separately for each thread: an error handler, the settings
 * object, the decimal separator and an update lock. ErrHandler and State build their thread's copy
 * on first use, so what one thread sets is not seen by another. ResetLibraryState returns the
 * SharedState part to its starting values but leaves the error handler in place.
 */
#include "cvdl/library.h"

#include <memory>

#include "cvdl/cxml_settings.h"
#include "platform/automation/object.h"
#include "platform/runtime/numtext.h"

namespace cvdl {

namespace {

// The library's start-up: the handler with the download library's profile and settings.
std::unique_ptr<common::CErrorHandler> Main() {
  auto handler = std::make_unique<common::CErrorHandler>(common::profiles::Download());
  handler->Init(common::ehaErrorDialog, "Error Log.txt", true, false, common::tfTracingLog,
                "Tracing Log.txt");
  return handler;
}

struct SharedState {
  platform::automation::Ref<CXMLSettings> settings;
  std::string decimal_separator;
  std::int32_t lock_counter = 0;
  bool lock_flag = false;
};

SharedState& State() {
  thread_local SharedState state;
  return state;
}

}  // namespace

common::CErrorHandler& ErrHandler() {
  thread_local std::unique_ptr<common::CErrorHandler> handler = Main();
  return *handler;
}

// The pointer is borrowed: the thread's state holds the reference, and after ResetLibraryState the
// next call makes a new object.
CXMLSettings* Settings() {
  SharedState& state = State();
  if (!state.settings) state.settings = platform::automation::MakeRef<CXMLSettings>();
  return state.settings.get();
}

std::string DecimalSeparator() {
  SharedState& state = State();
  // A source may run before any manager exists; it must not read "20.00" as 2000.
  if (state.decimal_separator.empty()) SetDecimalSeparator();
  return state.decimal_separator;
}

// Takes the second character of 0.1 as text, so "0,1" gives ",". Shorter text leaves the separator
// empty, and DecimalSeparator then tries again at its next call.
void SetDecimalSeparator() {
  const std::string text = platform::runtime::FormatDouble(0.1);
  State().decimal_separator = text.size() > 1 ? text.substr(1, 1) : std::string();
}

void RaiseUpdateLock() {
  SharedState& state = State();
  ++state.lock_counter;
  if (state.lock_counter < 1) state.lock_counter = 1;
  state.lock_flag = true;
}

// The counter may fall below zero here: from 0 it goes to -1, and the next RaiseUpdateLock still
// brings it to 1.
void LowerUpdateLock() {
  SharedState& state = State();
  --state.lock_counter;
  if (state.lock_counter < 1) state.lock_flag = false;
}

bool UpdateLocked() { return State().lock_flag; }

std::int32_t UpdateLockCounter() { return State().lock_counter; }

void ResetLibraryState() {
  SharedState& state = State();
  state.settings = nullptr;  // destroying it saves a changed, loaded document, as at unload
  state.decimal_separator.clear();
  state.lock_counter = 0;
  state.lock_flag = false;
}

}  // namespace cvdl
