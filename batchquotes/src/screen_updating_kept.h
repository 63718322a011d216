// Puts the host's screen-updating state (and alerts) back however a command ends.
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

// Switches the host's screen updating and alerts off, and puts both back as they were however
// the scope ends (an aborted procedure included).
class ScreenAndAlertsOff {
 public:
  explicit ScreenAndAlertsOff(platform::host::Application& app)
      : app_(&app), screen_updating_(app.ScreenUpdating), display_alerts_(app.DisplayAlerts) {
    app.ScreenUpdating = false;
    app.DisplayAlerts = false;
  }
  ~ScreenAndAlertsOff() {
    app_->ScreenUpdating = screen_updating_;
    app_->DisplayAlerts = display_alerts_;
  }
  ScreenAndAlertsOff(const ScreenAndAlertsOff&) = delete;
  ScreenAndAlertsOff& operator=(const ScreenAndAlertsOff&) = delete;

 private:
  platform::automation::Ref<platform::host::Application> app_;
  bool screen_updating_;
  bool display_alerts_;
};

}  // namespace massivo::detail
