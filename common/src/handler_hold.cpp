/*
 * Shares one error handler among counted controllers: each Attach installs a new one and retires
 * the old, which lives on until the last Detach, so references handed out earlier stay valid.
 */
#include "common/handler_hold.h"

namespace common {

CErrorHandler& CountedHandlerHold::Installed() {
  if (!installed_) installed_ = make_();
  return *installed_;
}

void CountedHandlerHold::Attach() {
  if (installed_) retired_.push_back(std::move(installed_));
  installed_ = make_();
  ++controllers_;
}

void CountedHandlerHold::Detach(const std::function<void()>& on_last) {
  if (controllers_ > 0) --controllers_;
  if (controllers_ != 0) return;
  if (on_last) on_last();
  installed_.reset();
  retired_.clear();
}

void CountedHandlerHold::Reset() {
  installed_.reset();
  retired_.clear();
  controllers_ = 0;
}

}  // namespace common
