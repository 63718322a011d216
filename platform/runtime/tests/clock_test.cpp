/*
 * Checks the clock classes and the switch that installs one for the whole process. A fake clock is
 * tested for exact values, since only the test moves it; the system and shifted clocks run in real
 * time, so their results are checked against bounds or against readings taken around the call.
 */
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/runtime/dates.h"
#include "test_support.h"

namespace platform::runtime {
namespace {

TEST(Clock, FakeClockMovesOnlyWhenTold) {
  FakeClock clock(39430.5, 100);
  EXPECT_EQ(clock.Now(), 39430.5);
  EXPECT_EQ(clock.TickMilliseconds(), 100);
  // 86400000 ms make a day, so this is a quarter day: 39430.5 becomes 39430.75.
  clock.Advance(86400000 / 4);
  EXPECT_DOUBLE_EQ(clock.Now(), 39430.75);
  EXPECT_EQ(clock.TickMilliseconds(), 100 + 86400000 / 4);
  clock.Sleep(1000);
  EXPECT_DOUBLE_EQ(clock.Now(), 39430.75 + 1.0 / 86400);
  clock.SetNow(1);
  EXPECT_EQ(clock.Now(), 1);
  EXPECT_EQ(clock.TickMilliseconds(), 100 + 86400000 / 4 + 1000);  // ticks are not reset
}

TEST(Clock, SetClockInstallsAndRestores) {
  auto fake = std::make_shared<FakeClock>(42.0);
  SetClock(fake);
  EXPECT_EQ(&CurrentClock(), fake.get());
  EXPECT_EQ(Now(), 42.0);
  // A null pointer brings the system clock back, which also keeps the fake from leaking into later
  // tests.
  SetClock(nullptr);
  EXPECT_NE(dynamic_cast<SystemClock*>(&CurrentClock()), nullptr);
}

TEST(Clock, SystemClockGivesLocalTimeAndSteadyTicks) {
  SystemClock clock;
  const double now = clock.Now();
  EXPECT_GT(now, DateSerial(2020, 1, 1));
  EXPECT_LT(now, DateSerial(2200, 1, 1));
  const auto before = clock.TickMilliseconds();
  clock.Sleep(5);
  EXPECT_GE(clock.TickMilliseconds() - before, 5);
  clock.Sleep(0);
  clock.Sleep(-1);  // nothing to wait for
}

TEST(Clock, ShiftedClockKeepsTheTimeOfDayOnTheGivenDay) {
  SystemClock system;
  const double day = DateSerial(2008, 3, 14);
  ShiftedClock clock(day + 0.75);  // the time of day given is not used
  // The shifted reading is bracketed by two system readings, so its time of day must lie between
  // theirs.
  const double before = system.Now();
  const double shifted = clock.Now();
  const double after = system.Now();
  // The day is the given one unless midnight passed between the readings.
  if (std::floor(before) == std::floor(after)) {
    EXPECT_EQ(std::floor(shifted), day);
    EXPECT_GE(shifted - day, before - std::floor(before) - 1e-9);
    EXPECT_LE(shifted - day, after - std::floor(after) + 1e-9);
  }
  const auto ticks = clock.TickMilliseconds();
  clock.Sleep(5);
  EXPECT_GE(clock.TickMilliseconds() - ticks, 5);
}

}  // namespace
}  // namespace platform::runtime
