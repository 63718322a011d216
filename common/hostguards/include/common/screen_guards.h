// Guards that put the host's screen-updating state (and alerts) back however a command ends,
// an aborted procedure included. Shared by the add-in libraries that work on the host.
#pragma once

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/host/application.h"

namespace common {

// Keeps `ScreenUpdating` as it was when the scope began and restores it at the end. Built from
// an object whose `App()` gives the host application; when that raises (no host set yet)
// nothing is kept and the error is cleared.
class ScreenUpdatingKept {
 public:
  explicit ScreenUpdatingKept(platform::host::Application& app) { Keep(app); }
  template <class Owner>
  requires requires(Owner& o) { o.App(); }
  explicit ScreenUpdatingKept(Owner& owner) {
    try {
      Keep(owner.App());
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
  void Keep(platform::host::Application& app) {
    app_ = platform::automation::Ref<platform::host::Application>(&app);
    saved_ = app.ScreenUpdating;
  }
  platform::automation::Ref<platform::host::Application> app_;
  bool saved_ = true;
};

// Switches the host's screen updating and alerts off, and puts both back as they were however
// the scope ends.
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

}  // namespace common
