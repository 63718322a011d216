// cTimer: the library's window timer. It turns a message-loop timer into calls of `Fire` on an
// owner, with the milliseconds since `Start`. A tick that comes while the previous `Fire` still
// runs is dropped, so the owner never sees nested calls even when `Fire` lets messages run.
// There is no stop: destroying the object kills the timer. The owner is not kept alive and
// must destroy its timer before it goes away. Untraced.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/system/win32_types.h"

namespace cvdl {

// The timer call-back interface of the timer's owners.
class iTimer {
 public:
  virtual void Fire(std::int32_t lElapsedMS) = 0;

 protected:
  ~iTimer() = default;
};

class cTimer {
 public:
  cTimer() = default;
  ~cTimer();
  cTimer(const cTimer&) = delete;
  cTimer& operator=(const cTimer&) = delete;

  // Starts a timer of `interval` milliseconds on `window` under `id`; with window 0 and id 0
  // a thread timer whose identifier the loop chooses. A second call replaces the first timer.
  void Start(std::int32_t interval, iTimer* owner, platform::system::HWND window,
             platform::system::UINT_PTR id);
  // Whether a timer was created.
  bool Running() const noexcept { return running_ != 0; }

 private:
  struct Shared {
    iTimer* owner = nullptr;
    platform::system::DWORD start_tick = 0;
    bool busy = false;
    bool alive = true;
  };
  void Kill() noexcept;

  std::shared_ptr<Shared> shared_;
  platform::system::UINT_PTR running_ = 0;
  platform::system::HWND window_ = 0;
  platform::system::UINT_PTR id_ = 0;
  std::int32_t interval_ = 0;
};

// The hidden window of the library that hosts the session timers. No dialog owns it, so
// closing an error dialog never ends a timer. Created on first use (again when it was
// destroyed).
platform::system::HWND TimerWindow();

}  // namespace cvdl
