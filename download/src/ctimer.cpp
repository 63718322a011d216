/*
 * Runs a system timer that calls its owner's Fire with the milliseconds since Start. The timer
 * procedure shares a small block with the object: alive stops it after Kill, and busy drops ticks
 * that arrive while Fire is still running. TimerWindow supplies one hidden window per thread and
 * replaces it when it is gone.
 */
#include "cvdl/ctimer.h"

#include "platform/system/message_loop.h"

namespace cvdl {

namespace sys = platform::system;

cTimer::~cTimer() { Kill(); }

void cTimer::Kill() noexcept {
  // Needed besides KillTimer, because the procedure holds its own reference to the block.
  if (shared_) shared_->alive = false;
  if (running_ != 0) sys::KillTimer(window_, id_);
  running_ = 0;
  shared_ = nullptr;
}

void cTimer::Start(std::int32_t interval, iTimer* owner, sys::HWND window, sys::UINT_PTR id) {
  Kill();
  shared_ = std::make_shared<Shared>();
  shared_->owner = owner;
  shared_->start_tick = sys::GetTickCount();
  window_ = window;
  interval_ = interval;
  // The procedure holds only the shared part: `Fire` may destroy this object.
  std::shared_ptr<Shared> shared = shared_;
  running_ = sys::SetTimer(window, id, static_cast<sys::UINT>(interval < 0 ? 0 : interval),
                           [shared](sys::HWND, sys::UINT, sys::UINT_PTR, sys::DWORD tick_time) {
                             if (!shared->alive || shared->busy || !shared->owner) return;
                             shared->busy = true;
                             struct Clear {
                               Shared& s;
                               ~Clear() { s.busy = false; }
                             } clear{*shared};
                             // Unsigned subtraction stays right when the tick count wraps past
                             // zero.
                             shared->owner->Fire(static_cast<std::int32_t>(tick_time - shared->start_tick));
                           });
  id_ = id != 0 ? id : running_;
}

sys::HWND TimerWindow() {
  thread_local sys::HWND window = 0;
  if (window == 0 || !sys::IsWindow(window)) window = sys::CreateHiddenWindow();
  return window;
}

}  // namespace cvdl
