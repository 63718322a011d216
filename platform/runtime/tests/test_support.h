// Helpers shared by the runtime tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/automation/error.h"
#include "platform/runtime/clock.h"

// Expects the statement to raise the run-time error `number`.
#define EXPECT_RUNTIME_ERROR(number, ...)                      \
  EXPECT_THROW(                                                \
      {                                                        \
        try {                                                  \
          __VA_ARGS__;                                         \
        } catch (const ::platform::automation::Error& error) { \
          EXPECT_EQ(error.Number(), (number)) << #__VA_ARGS__; \
          throw;                                               \
        }                                                      \
      },                                                       \
      ::platform::automation::Error)

namespace platform::runtime::testing {

// Installs a fake clock for the lifetime of the object.
class ScopedFakeClock {
 public:
  // Keeps one reference and hands the same clock to SetClock, so changes made through this object
  // reach the installed clock.
  explicit ScopedFakeClock(double now, std::int64_t ticks = 0)
      : clock_(std::make_shared<FakeClock>(now, ticks)) {
    SetClock(clock_);
  }
  // Passes nullptr, not a clock remembered from before, so these scopes do not nest: the end of an
  // inner one also removes the outer fake.
  ~ScopedFakeClock() { SetClock(nullptr); }
  // A copy would call SetClock(nullptr) at its own end and take the clock away while the first
  // object is still in use.
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

  // Gives access to the clock itself even through a const object, since only the pointer is const.
  FakeClock& operator*() const { return *clock_; }
  FakeClock* operator->() const { return clock_.get(); }

 private:
  std::shared_ptr<FakeClock> clock_;
};

}  // namespace platform::runtime::testing
