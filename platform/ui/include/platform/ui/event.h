// Event slots of controls. The form's code assigns a handler that takes the event's arguments,
// or the control's index followed by them (the handler of a control array). Raising an event
// without a handler does nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform::ui {

// The index of a control that is not an element of a control array.
inline constexpr int kNoIndex = -1;

template <class... Args>
class Event {
 public:
  Event() = default;

  template <class F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, Event>, int> = 0>
  Event& operator=(F handler) {
    if constexpr (std::is_invocable_v<F&, int, Args...>) {
      handler_ = std::move(handler);
    } else {
      static_assert(std::is_invocable_v<F&, Args...>, "the handler does not take this event's arguments");
      handler_ = [h = std::move(handler)](int, Args... args) mutable { h(std::forward<Args>(args)...); };
    }
    return *this;
  }
  Event& operator=(std::nullptr_t) noexcept {
    handler_ = nullptr;
    return *this;
  }

  explicit operator bool() const noexcept { return static_cast<bool>(handler_); }

  // Calls the handler with the raising control's index. A copy runs, so a handler may replace
  // itself while it runs.
  void Raise(int index, Args... args) const {
    if (!handler_) return;
    auto handler = handler_;
    handler(index, std::forward<Args>(args)...);
  }

 private:
  std::function<void(int, Args...)> handler_;
};

}  // namespace platform::ui
