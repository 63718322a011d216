// ProgressBarWindow: the modal window the option-chain download run happens in. Until the run
// is built it closes as soon as it is activated.
#pragma once

#include "platform/automation/object.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace options {

class COptions;

class ProgressBarWindow : public platform::ui::Form {
 public:
  ProgressBarWindow();
  ~ProgressBarWindow() override;

  void Owner(COptions* owner);
  COptions* Owner() const { return owner_.get(); }
  // How often the window was activated (a run begun).
  int Activations() const { return activations_; }

  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::ProgressBar C1ElaProgressBar{*this, "C1ElaProgressBar"};
  platform::ui::CommandButton CancelButton{*this, "CancelButton"};

 protected:
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  platform::automation::Ref<COptions> owner_;
  int activations_ = 0;
};

}  // namespace options
