// The message loop of the host thread: hidden windows, posted messages, window and thread
// timers, `DoEvents`, `Sleep` and the tick count. All of it reads the replaceable clock of
// platform/runtime (`CurrentClock()`), so on a `FakeClock` timed work runs without waiting.
//
// Each thread has its own loop, as Windows gives each thread its own queue; the suite uses the
// host thread only. Nothing here holds a lock while a callback runs: a callback may create or
// destroy windows, set or kill timers, post messages and call `DoEvents` again.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/system/win32_types.h"

namespace platform::system {

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
// Intervals below this many milliseconds run at it, as on Windows.
inline constexpr UINT USER_TIMER_MINIMUM = 10;

// Receives the messages of a window: posted ones, WM_TIMER of timers without a procedure
// (wParam the timer's identifier, lParam 0) and WM_DESTROY.
using WindowProc = std::function<LRESULT(HWND, UINT message, WPARAM, LPARAM)>;
// Called for each tick of a timer: the window (0 for a thread timer), WM_TIMER, the timer's
// identifier and the tick count (`GetTickCount`) when the tick was generated.
using TimerProc = std::function<void(HWND, UINT message, UINT_PTR id, DWORD tickTime)>;

// A hidden window; `proc` may be empty. Returns its handle (never 0).
HWND CreateHiddenWindow(WindowProc proc = {});
// Destroys the window: sends it WM_DESTROY, kills its timers and drops its posted messages.
// False for a handle that is not a window.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// Window timer (`window` not 0): starts or restarts the timer `id` of the window and returns
// `id` (0 when the window does not exist). Thread timer (`window` 0): restarts the thread timer
// `id` when one exists, else starts a new one with an identifier of the loop's choosing, which
// it returns. The first tick comes one interval after the call; a tick is generated at most
// once per pass of the loop, however late it is.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMilliseconds, TimerProc proc = {});
// False when no such timer runs.
bool KillTimer(HWND window, UINT_PTR id);

// Queues a message for the window's procedure. False when the window does not exist.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs what is pending once: the messages posted before the call, in order, then each timer
// that is due, in order of due time (ties in the order the timers were set). Returns the
// number of messages and ticks dispatched.
int DoEvents();

// Lets the loop run for `milliseconds`, as an idle message loop would: dispatches, then waits
// until the next timer is due or the time is up. On a fake clock the waits advance the clock,
// so every tick comes at its exact time without waiting.
void PumpMessagesFor(std::int64_t milliseconds);

// Blocks the thread (no messages are dispatched); on a fake clock it advances the clock.
void Sleep(DWORD milliseconds);

// Milliseconds of the clock's tick count, wrapping after 2^32 (about 49.7 days).
DWORD GetTickCount();

// Destroys every window and timer of the calling thread and drops its messages (tests).
void ResetMessageLoop();

// Called at the end of every `DoEvents` of the thread, after what it dispatched: a scripted user
// acts through it while a window runs its own loop (pressing a progress window's Cancel, say). A
// `DoEvents` that the hook itself calls does not call the hook again. Returns the hook it
// replaces; an empty hook removes it.
using DoEventsHook = std::function<void()>;
DoEventsHook SetDoEventsHook(DoEventsHook hook);

}  // namespace platform::system
