#include "platform/system/message_loop.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/clock.h"

namespace platform::system {
namespace {

struct Window {
  WindowProc proc;
  bool destroying = false;
};

// A timer is never changed once set: restarting one replaces the object, so a callback that
// restarts or kills its own timer does not pull the running procedure from under itself.
struct Timer {
  HWND window;
  UINT_PTR id;
  std::int64_t interval;
  std::int64_t due;
  std::uint64_t order;
  TimerProc proc;
  std::uint64_t lastPass = 0;
};

struct Posted {
  std::uint64_t sequence;
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct Loop {
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::vector<std::shared_ptr<Timer>> timers;
  std::deque<Posted> queue;
  std::uint64_t nextSequence = 1;
  std::uint64_t nextOrder = 1;
  std::uint64_t passes = 0;
  UINT_PTR nextTimerId = 0x7F00;
  DoEventsHook hook;
  bool inHook = false;
};

thread_local Loop loop;
// Window handles are unique in the process, as Windows makes them.
std::atomic<HWND> nextWindow{0x10010};

std::int64_t Ticks() { return runtime::CurrentClock().TickMilliseconds(); }

std::vector<std::shared_ptr<Timer>>::iterator FindTimer(HWND window, UINT_PTR id) {
  return std::find_if(loop.timers.begin(), loop.timers.end(),
                      [&](const auto& t) { return t->window == window && t->id == id; });
}

bool TimerIdInUse(UINT_PTR id) {
  return std::any_of(loop.timers.begin(), loop.timers.end(), [&](const auto& t) { return t->id == id; });
}

UINT_PTR FreshTimerId() {
  do {
    if (++loop.nextTimerId == 0) loop.nextTimerId = 1;
  } while (TimerIdInUse(loop.nextTimerId));
  return loop.nextTimerId;
}

// The due timer to fire next in this pass: earliest due time, then earliest set.
std::shared_ptr<Timer> NextDue(std::uint64_t pass, std::int64_t now) {
  std::shared_ptr<Timer> best;
  for (const auto& t : loop.timers) {
    if (t->due > now || t->lastPass >= pass) continue;
    if (!best || t->due < best->due || (t->due == best->due && t->order < best->order)) best = t;
  }
  return best;
}

}  // namespace

HWND CreateHiddenWindow(WindowProc proc) {
  const HWND handle = nextWindow.fetch_add(2);
  loop.windows[handle] = std::make_shared<Window>(Window{std::move(proc)});
  return handle;
}

bool DestroyWindow(HWND window) {
  const auto found = loop.windows.find(window);
  if (found == loop.windows.end() || found->second->destroying) return false;
  const std::shared_ptr<Window> held = found->second;
  held->destroying = true;
  if (held->proc) held->proc(window, WM_DESTROY, 0, 0);
  std::erase_if(loop.timers, [&](const auto& t) { return t->window == window; });
  std::erase_if(loop.queue, [&](const Posted& m) { return m.window == window; });
  loop.windows.erase(window);
  return true;
}

bool IsWindow(HWND window) {
  const auto found = loop.windows.find(window);
  return found != loop.windows.end() && !found->second->destroying;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMilliseconds, TimerProc proc) {
  if (window != 0 && !IsWindow(window)) return 0;
  const auto existing = (window != 0 || id != 0) ? FindTimer(window, id) : loop.timers.end();
  if (existing != loop.timers.end()) {
    loop.timers.erase(existing);
  } else if (window == 0 || id == 0) {
    // A new thread timer, or a window timer without an identifier: the loop picks one.
    id = FreshTimerId();
  }
  const std::int64_t interval = std::max<UINT>(elapseMilliseconds, USER_TIMER_MINIMUM);
  loop.timers.push_back(std::make_shared<Timer>(
      Timer{window, id, interval, Ticks() + interval, loop.nextOrder++, std::move(proc)}));
  return id;
}

bool KillTimer(HWND window, UINT_PTR id) {
  const auto found = FindTimer(window, id);
  if (found == loop.timers.end()) return false;
  loop.timers.erase(found);
  return true;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return false;
  loop.queue.push_back(Posted{loop.nextSequence++, window, message, wParam, lParam});
  return true;
}

DoEventsHook SetDoEventsHook(DoEventsHook hook) { return std::exchange(loop.hook, std::move(hook)); }

int DoEvents() {
  int dispatched = 0;
  // Messages posted from here on wait for the next pass; a nested pass may take some of ours,
  // always from the front, so the order holds.
  const std::uint64_t limit = loop.nextSequence;
  while (!loop.queue.empty() && loop.queue.front().sequence < limit) {
    const Posted message = loop.queue.front();
    loop.queue.pop_front();
    const auto found = loop.windows.find(message.window);
    if (found == loop.windows.end()) continue;
    const std::shared_ptr<Window> held = found->second;
    if (held->proc) held->proc(message.window, message.message, message.wParam, message.lParam);
    ++dispatched;
  }
  const std::uint64_t pass = ++loop.passes;
  while (const std::shared_ptr<Timer> timer = NextDue(pass, Ticks())) {
    const std::int64_t now = Ticks();
    timer->lastPass = pass;
    timer->due = now + timer->interval;
    const auto tick = static_cast<DWORD>(static_cast<std::uint64_t>(now));
    if (timer->proc) {
      timer->proc(timer->window, WM_TIMER, timer->id, tick);
    } else if (timer->window != 0) {
      const auto found = loop.windows.find(timer->window);
      if (found != loop.windows.end()) {
        const std::shared_ptr<Window> held = found->second;
        if (held->proc) held->proc(timer->window, WM_TIMER, timer->id, 0);
      }
    }
    ++dispatched;
  }
  if (loop.hook && !loop.inHook) {
    loop.inHook = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{loop.inHook};
    // A copy runs, so the hook may replace or remove itself.
    const DoEventsHook hook = loop.hook;
    hook();
  }
  return dispatched;
}

void PumpMessagesFor(std::int64_t milliseconds) {
  const std::int64_t end = Ticks() + std::max<std::int64_t>(milliseconds, 0);
  int busyPasses = 0;
  while (true) {
    DoEvents();
    const std::int64_t now = Ticks();
    if (now >= end) break;
    std::int64_t wake = end;
    for (const auto& t : loop.timers) wake = std::min(wake, t->due);
    std::int64_t wait = wake - now;
    if (!loop.queue.empty()) {
      // Messages keep coming: run them, but let time move now and then so that a message
      // that posts itself again cannot stop the clock.
      wait = ++busyPasses < 1000 ? 0 : 1;
      if (wait) busyPasses = 0;
    }
    if (wait > 0) runtime::CurrentClock().Sleep(wait);
  }
}

void Sleep(DWORD milliseconds) { runtime::CurrentClock().Sleep(milliseconds); }

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<std::uint64_t>(Ticks())); }

void ResetMessageLoop() {
  loop.timers.clear();
  loop.queue.clear();
  loop.windows.clear();
  loop.hook = nullptr;
}

}  // namespace platform::system
