// Test forms and helpers shared by the forms-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/automation/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/form.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace platform::ui::testing {

// The error number `f` raised, or 0 when it raised none.
inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// Every test runs under a fresh script and leaves no default instance behind.
class UiTest : public ::testing::Test {
 protected:
  ~UiTest() override { ReleaseDefaultInstances(); }
  ScriptedDriver script;
  ScopedModalDriver use{script};
};

// A dialog that writes its events to `log`: OK hides with Tag "1", Cancel hides with "2",
// Close unloads. `refuse_frame` makes QueryUnload cancel a close by the frame; with
// `hide_on_refuse` it hides the form instead, with Tag "CLOSE".
class frmProbe : public Form {
 public:
  frmProbe() : Form("frmProbe") {
    Caption("Probe");
    lblInfo.Caption("Enter a name");
    txtName.Text("design");
    chkAuto.Caption("Auto fit");
    cmdOK.Caption("&OK");
    cmdOK.Default(true);
    cmdCancel.Caption("Cancel");
    cmdCancel.Cancel(true);
    cmdClose.Caption("Close");

    cmdOK.Click = [this] {
      log += "OK;";
      Tag("1");
      Hide();
    };
    cmdCancel.Click = [this] {
      log += "Cancel;";
      Tag("2");
      Hide();
    };
    cmdClose.Click = [this] {
      log += "Close;";
      Unload(*this);
    };
    txtName.Change = [this] { log += "Change(" + txtName.Text() + ");"; };
    chkAuto.Click = [this] { log += "Click(" + std::to_string(chkAuto.Value()) + ");"; };
    txtName.GotFocus = [this] {
      if (log_focus) log += "GotFocus(txtName);";
    };
    txtName.LostFocus = [this] {
      if (log_focus) log += "LostFocus(txtName);";
    };
  }

  std::string log;
  bool log_focus = false;
  bool refuse_frame = false;
  bool hide_on_refuse = false;
  int loads = 0;

  Label lblInfo{*this, "lblInfo"};
  TextBox txtName{*this, "txtName"};
  CheckBox chkAuto{*this, "chkAuto"};
  CommandButton cmdOK{*this, "cmdOK"};
  CommandButton cmdCancel{*this, "cmdCancel"};
  CommandButton cmdClose{*this, "cmdClose"};

 protected:
  void Form_Load() override {
    ++loads;
    log += "Load;";
  }
  void Form_Activate() override { log += "Activate;"; }
  void Form_QueryUnload(int& Cancel, int UnloadMode) override {
    log += "QueryUnload(" + std::to_string(UnloadMode) + ");";
    if (refuse_frame && UnloadMode == vbFormControlMenu) {
      Cancel = 1;
      if (hide_on_refuse) {
        Tag("CLOSE");
        Hide();
      }
    }
  }
  void Form_Unload(int&) override { log += "Unload;"; }
};

}  // namespace platform::ui::testing
