// Puts the host's screen-updating state back however a command ends.
#pragma once

#include "massivo/cmassivo.h"
#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/host/application.h"

namespace massivo::detail {

class ScreenUpdatingKept {
 public:
  explicit ScreenUpdatingKept(CMassivo& owner) {
    try {
      app_ = platform::automation::Ref<platform::host::Application>(&owner.App());
      saved_ = app_->ScreenUpdating;
    } catch (const platform::automation::Error&) {
      platform::automation::Err().Clear();
    }
  }
  ~ScreenUpdatingKept() {
    if (app_) app_->ScreenUpdating = saved_;
  }
  ScreenUpdatingKept(const ScreenUpdatingKept&) = delete;
  ScreenUpdatingKept& operator=(const ScreenUpdatingKept&) = delete;
  platform::host::Application* App() const { return app_.get(); }

 private:
  platform::automation::Ref<platform::host::Application> app_;
  bool saved_ = true;
};

}  // namespace massivo::detail
