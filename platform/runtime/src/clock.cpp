/*
 * Supplies wall time, ticks and sleeping from the system, from a hand-moved fake, or from the
 * system shifted by whole days. Callers reach a clock through CurrentClock, which prefers the one
 * SetClock stored and otherwise falls back to a static system clock.
 */
#include "platform/runtime/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "platform/runtime/dates.h"

namespace platform::runtime {

double SystemClock::Now() const {
  using namespace std::chrono;
  // Seconds and milliseconds both come from this one reading, so they belong to the same instant.
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  const double day = DateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // tm_sec may be 60 on a leap second; the fraction then just reaches the next minute.
  const double secondOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                             static_cast<double>(millis < 0 ? millis + 1000 : millis) / 1000.0;
  return day + secondOfDay / 86400.0;
}

std::int64_t SystemClock::TickMilliseconds() const {
  using namespace std::chrono;
  // The steady clock is unaffected when the system time is set.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::Sleep(std::int64_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void FakeClock::Advance(std::int64_t milliseconds) {
  now_ += static_cast<double>(milliseconds) / 86400000.0;
  ticks_ += milliseconds;
}

ShiftedClock::ShiftedClock(double today) {
  // With today = 39430.7 and now = 45000.25 the shift is 39430 - 45000 = -5570, and Now gives
  // 39430.25.
  const double now = system_.Now();
  // Whole days only, so the time of day is the system's.
  shift_days_ = std::floor(today) - std::floor(now);
}

double ShiftedClock::Now() const { return system_.Now() + shift_days_; }

namespace {

// Built on first call, so it is ready even during static initialization.
std::shared_ptr<Clock>& Installed() {
  static std::shared_ptr<Clock> installed;
  return installed;
}

}  // namespace

Clock& CurrentClock() {
  static SystemClock system;
  const auto& installed = Installed();
  return installed ? *installed : system;
}

void SetClock(std::shared_ptr<Clock> clock) { Installed() = std::move(clock); }

}  // namespace platform::runtime
