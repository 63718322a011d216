/*
 * Checks timers, hidden windows, posted messages and the DoEvents hook of a message loop shaped
 * like the Windows one. Under the fixture time comes from a fake clock that starts at 1000 ms, so
 * the expected ticks are exact. DoEvents dispatches what is due now and returns how many it
 * handled itself, while PumpMessagesFor also moves time forward. Callbacks write to logs or
 * counters local to the test, and these show the order and nesting of the calls.
 */
#include "platform/system/message_loop.h"

#include <string>
#include <vector>

#include "test_support.h"

namespace platform::system {
namespace {

using MessageLoopTest = testing::SystemTest;

// The procedure keeps a reference to the log, so the log must outlive the timer. An entry such as
// "A@1100" joins the name and the tick passed to the callback.
TimerProc Record(std::vector<std::string>& log, const std::string& name) {
  return [&log, name](HWND, UINT message, UINT_PTR, DWORD tick) {
    EXPECT_EQ(message, WM_TIMER);
    log.push_back(name + "@" + std::to_string(tick));
  };
}

TEST_F(MessageLoopTest, TimersFireOnTheFakeClockInOrder) {
  std::vector<std::string> log;
  const HWND window = CreateHiddenWindow();
  // With no window the loop picks the identifier, so just non-zero can be checked; the window
  // timer below keeps its own 77.
  ASSERT_NE(SetTimer(0, 0, 100, Record(log, "A")), 0u);
  ASSERT_EQ(SetTimer(window, 77, 150, Record(log, "W")), 77u);
  ASSERT_NE(SetTimer(0, 0, 250, Record(log, "B")), 0u);
  PumpMessagesFor(500);
  // Ties go in the order the timers were set.
  EXPECT_EQ(log, (std::vector<std::string>{"A@1100", "W@1150", "A@1200", "B@1250", "A@1300", "W@1300",
                                           "A@1400", "W@1450", "A@1500", "B@1500"}));
  EXPECT_EQ(GetTickCount(), 1500u);
}

TEST_F(MessageLoopTest, LateTicksCoalesceAndShortIntervalsRunAtTheMinimum) {
  int ticks = 0;
  SetTimer(0, 0, 100, [&](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
  clock_->Advance(1000);  // ten intervals late
  // The ten missed intervals give one tick, and the next is counted from this dispatch: it is due
  // at 2100, so 99 ms later nothing runs.
  EXPECT_EQ(DoEvents(), 1);
  EXPECT_EQ(DoEvents(), 0);
  clock_->Advance(99);
  EXPECT_EQ(DoEvents(), 0);
  clock_->Advance(1);
  EXPECT_EQ(DoEvents(), 1);

  int fast = 0;
  SetTimer(0, 0, 1, [&](HWND, UINT, UINT_PTR, DWORD) { ++fast; });
  PumpMessagesFor(50);
  // Five ticks in 50 ms show that the 1 ms interval was raised to 10 ms.
  EXPECT_EQ(fast, 5);
  // The slower timer is next due at 2200 and the pump ended at 2150.
  EXPECT_EQ(ticks, 2);
}

TEST_F(MessageLoopTest, TimerIdentifiersAndRestarting) {
  std::vector<std::string> log;
  const UINT_PTR thread = SetTimer(0, 0, 100, Record(log, "T"));
  ASSERT_NE(thread, 0u);
  const UINT_PTR other = SetTimer(0, 0, 100, Record(log, "U"));
  EXPECT_NE(other, thread);
  clock_->Advance(60);
  // Setting an existing identifier again replaces the procedure and restarts the interval: at 1060
  // the timer becomes due at 1160 instead of 1100.
  EXPECT_EQ(SetTimer(0, thread, 100, Record(log, "T2")), thread);  // restarts from now
  PumpMessagesFor(100);
  EXPECT_EQ(log, (std::vector<std::string>{"U@1100", "T2@1160"}));
  EXPECT_TRUE(KillTimer(0, thread));
  EXPECT_FALSE(KillTimer(0, thread));

  const HWND window = CreateHiddenWindow();
  const UINT_PTR chosen = SetTimer(window, 0, 100, Record(log, "W"));
  EXPECT_NE(chosen, 0u);  // a window timer without an identifier gets one
  EXPECT_TRUE(KillTimer(window, chosen));
  EXPECT_FALSE(KillTimer(0, chosen));
}

TEST_F(MessageLoopTest, ATimerDiesWithItsWindow) {
  std::vector<UINT> messages;
  std::vector<WPARAM> timerIds;
  const HWND window = CreateHiddenWindow([&](HWND, UINT message, WPARAM w, LPARAM) -> LRESULT {
    messages.push_back(message);
    if (message == WM_TIMER) timerIds.push_back(w);
    return 0;
  });
  EXPECT_TRUE(IsWindow(window));
  SetTimer(window, 5, 100);  // no procedure: WM_TIMER goes to the window
  PumpMessagesFor(200);
  EXPECT_EQ(timerIds, (std::vector<WPARAM>{5, 5}));

  // No pump runs between posting and destroying, so the message is still queued when its window
  // goes.
  ASSERT_TRUE(PostMessage(window, WM_USER + 1, 0, 0));
  ASSERT_TRUE(DestroyWindow(window));
  // WM_DESTROY arrives during DestroyWindow itself, without a pump.
  EXPECT_EQ(messages.back(), WM_DESTROY);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(KillTimer(window, 5));
  PumpMessagesFor(1000);
  EXPECT_EQ(messages.size(), 3u);  // two ticks and WM_DESTROY; the posted message went too
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
  EXPECT_EQ(SetTimer(window, 5, 100), 0u);
}

TEST_F(MessageLoopTest, NestedDoEventsKeepsOrderAndRunsNothingTwice) {
  std::vector<std::string> log;
  const HWND window = CreateHiddenWindow([&](HWND, UINT message, WPARAM w, LPARAM) -> LRESULT {
    if (message != WM_USER) return 0;
    log.push_back("m" + std::to_string(w) + "<");
    // The nested call handles messages 2 and 3, so the outer pass finds the queue empty and counts
    // just its own one.
    if (w == 1) DoEvents();
    log.push_back(">");
    return 0;
  });
  for (WPARAM i = 1; i <= 3; ++i) PostMessage(window, WM_USER, i, 0);
  EXPECT_EQ(DoEvents(), 1);  // the other two ran inside the first
  EXPECT_EQ(log, (std::vector<std::string>{"m1<", "m2<", ">", "m3<", ">", ">"}));

  // A timer callback that lets the loop run: the message and the other due timer run inside
  // it, once each.
  log.clear();
  // A is next due at 1200 when it pumps, so it does not re-enter itself; the posted message runs
  // before the due timer B.
  SetTimer(0, 0, 100, [&](HWND, UINT, UINT_PTR, DWORD) {
    log.push_back("A<");
    PostMessage(window, WM_USER, 9, 0);
    DoEvents();
    log.push_back("A>");
  });
  SetTimer(0, 0, 100, Record(log, "B"));
  clock_->Advance(100);
  DoEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"A<", "m9<", ">", "B@1100", "A>"}));
}

TEST_F(MessageLoopTest, SleepAdvancesTheFakeClockAndTheTickCountWraps) {
  // Starts five milliseconds before the 32-bit tick count wraps to zero.
  clock_ = std::make_shared<runtime::FakeClock>(0.0, (std::int64_t{1} << 32) - 5);
  runtime::SetClock(clock_);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFBu);
  std::vector<std::string> log;
  SetTimer(0, 0, 10, Record(log, "T"));
  Sleep(3);  // no messages run while sleeping
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
  // 3 ms of sleep and 7 ms of pumping make the 10 ms interval, and five below the wrap plus 10 is
  // tick 5.
  PumpMessagesFor(7);
  EXPECT_EQ(log, std::vector<std::string>{"T@5"});  // 10 ms after it was set, past the wrap
  EXPECT_EQ(GetTickCount(), 5u);
}

TEST(MessageLoopSystemClock, PumpWaitsForRealTime) {
  // A null clock selects real time, where delays vary, so the checks below are lower bounds.
  runtime::SetClock(nullptr);
  int ticks = 0;
  const UINT_PTR id = SetTimer(0, 0, 10, [&](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
  const DWORD before = GetTickCount();
  PumpMessagesFor(35);
  // Unsigned subtraction gives the right span even if the tick count wraps in between.
  EXPECT_GE(GetTickCount() - before, 35u);
  EXPECT_GE(ticks, 1);
  // The callback refers to the local counter, so the timer must be gone before the test returns.
  KillTimer(0, id);
}

TEST_F(MessageLoopTest, TheDoEventsHookRunsAfterEachPassAndNotInsideItself) {
  std::vector<std::string> log;
  const HWND window = CreateHiddenWindow([&](HWND, UINT message, WPARAM, LPARAM) {
    log.push_back("message " + std::to_string(message));
    return LRESULT{0};
  });
  int calls = 0;
  const DoEventsHook previous = SetDoEventsHook([&] {
    log.push_back("hook " + std::to_string(++calls));
    // A pump from inside the hook dispatches but does not call the hook again.
    PostMessage(window, WM_USER + 2, 0, 0);
    DoEvents();
  });
  EXPECT_FALSE(previous);
  PostMessage(window, WM_USER + 1, 0, 0);
  // The count covers the first message alone; WM_USER is 1024, so 1026 is the one dispatched by
  // the hook's own pump.
  EXPECT_EQ(DoEvents(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"message 1025", "hook 1", "message 1026"}));

  // Pumps without anything to dispatch call it too; removing it stops the calls.
  PumpMessagesFor(0);
  EXPECT_EQ(calls, 2);
  // Setting a hook returns the one it replaces, which is why this result is not empty.
  EXPECT_TRUE(SetDoEventsHook({}));
  DoEvents();
  EXPECT_EQ(calls, 2);
}

TEST_F(MessageLoopTest, TheDoEventsHookMayRemoveItself) {
  int calls = 0;
  // The hook is replaced while it is still running, so the loop must keep the function alive until
  // it returns.
  SetDoEventsHook([&] {
    ++calls;
    SetDoEventsHook({});
  });
  DoEvents();
  DoEvents();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace platform::system
