// The hold a library's controllers keep on its one error handler. Each new controller installs
// a fresh handler (set up as the library's profile says); handlers it replaces stay alive, since
// a procedure running at that moment may still hold one, and everything goes only when the last
// controller does. So a controller and its dialogs never trace into a released handler, and a
// count that rises from 0 to 1 again starts with a handler set up anew.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/error_handler.h"

namespace common {

class CountedHandlerHold {
 public:
  using Factory = std::function<std::unique_ptr<CErrorHandler>()>;
  explicit CountedHandlerHold(Factory make) : make_(std::move(make)) {}

  // The installed handler; when none is (no controller made yet) one is made on first use.
  CErrorHandler& Installed();
  // A controller made: installs a new handler, retiring the one before.
  void Attach();
  // A controller gone. When it was the last, `on_last` runs first (while the handler is still
  // there, for what must go with the last controller), then every handler is released.
  void Detach(const std::function<void()>& on_last = {});
  int Live() const { return controllers_; }
  // Back to a freshly loaded library; for tests.
  void Reset();

 private:
  Factory make_;
  std::unique_ptr<CErrorHandler> installed_;
  std::vector<std::unique_ptr<CErrorHandler>> retired_;
  int controllers_ = 0;
};

}  // namespace common
