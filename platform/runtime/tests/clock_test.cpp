#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/dates.h"
#include "test_support.h"

namespace platform::runtime {
namespace {

TEST(Clock, FakeClockMovesOnlyWhenTold) {
  FakeClock clock(39430.5, 100);
  EXPECT_EQ(clock.Now(), 39430.5);
  EXPECT_EQ(clock.TickMilliseconds(), 100);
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

}  // namespace
}  // namespace platform::runtime
