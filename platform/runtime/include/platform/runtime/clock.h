// The clock every time-dependent part of the platform reads. Tests replace it with a fake
// clock so timed work runs without waiting.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::runtime {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall time as a date (days from 30 December 1899).
  virtual double Now() const = 0;
  // Milliseconds from an arbitrary start; never goes backwards.
  virtual std::int64_t TickMilliseconds() const = 0;
  virtual void Sleep(std::int64_t milliseconds) = 0;
};

class SystemClock : public Clock {
 public:
  double Now() const override;
  std::int64_t TickMilliseconds() const override;
  void Sleep(std::int64_t milliseconds) override;
};

// A clock that moves only when told: `Sleep` and `Advance` move wall time and ticks together.
class FakeClock : public Clock {
 public:
  explicit FakeClock(double now = 0.0, std::int64_t ticks = 0) : now_(now), ticks_(ticks) {}
  double Now() const override { return now_; }
  std::int64_t TickMilliseconds() const override { return ticks_; }
  void Sleep(std::int64_t milliseconds) override { Advance(milliseconds); }
  void Advance(std::int64_t milliseconds);
  void SetNow(double now) { now_ = now; }

 private:
  double now_;
  std::int64_t ticks_;
};

// The system clock moved by whole days so that it starts on `today` (a date; its time of day is
// ignored): the time of day, ticks and sleeps stay real, and the date turns at midnight as the
// system's does. For runs that must see a given day, such as downloads up to "today" replayed
// from recorded replies.
class ShiftedClock : public Clock {
 public:
  explicit ShiftedClock(double today);
  double Now() const override;
  std::int64_t TickMilliseconds() const override { return system_.TickMilliseconds(); }
  void Sleep(std::int64_t milliseconds) override { system_.Sleep(milliseconds); }

 private:
  SystemClock system_;
  double shift_days_;
};

Clock& CurrentClock();
// Installs a clock; nullptr restores the system clock.
void SetClock(std::shared_ptr<Clock> clock);

}  // namespace platform::runtime
