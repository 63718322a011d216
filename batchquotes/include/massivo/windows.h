// The batch-quotes library's windows as far as the controller needs them now.
//
// ProgressBarWindow: the modal window a run happens in. It creates a download manager
// (`cvdl.CManager`) and a session collection when it loads, with its caption from "Parameters"
// G2 and its Cancel button's from G3. Activated, it runs: it reads the action back from H2
// through its owner, proves the active workbook a project with ticker rows (messages 2, 3, 4)
// and checks the whole table (`FetchivoSettingsAreOk`); then it closes. Its sessions report to it through the download library's pure
// progress interface, implemented here.
//
// frmMaster, the ticker record editor, has its own header (frm_master.h).
#pragma once

#include <cstdint>
#include <string>

#include "cvdl/iprogress_callback.h"
#include "massivo/frm_master.h"
#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace massivo {

class CMassivo;

// The progress window as a session's progress receiver: the run waits by polling the session, so
// the reports are taken and left alone.
class ProgressBarWindowCallBack final : public cvdl::IProgressCallBack {
 public:
  void Start(platform::automation::Object* Caller) override;
  void Progress(platform::automation::Object* Caller, std::int32_t lPercent, const std::string& sStatusText) override;
  void DataReady(platform::automation::Object* Caller) override;
  void Done(platform::automation::Object* Caller, std::int32_t ErrNumber) override;
};

class ProgressBarWindow : public platform::ui::Form {
 public:
  ProgressBarWindow();
  ~ProgressBarWindow() override;

  void Owner(CMassivo* owner);
  CMassivo* Owner() const { return owner_.get(); }
  // The action the last run read from "Parameters" H2.
  const std::string& RunAction() const { return run_action_; }
  // What the window hands a session as its progress receiver.
  cvdl::IProgressCallBack& CallBack() { return *call_back_; }

  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::CommandButton CancelButton{*this, "CancelButton"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void RefreshMyData2();
  void RefreshMyData(std::string& myAction);

  platform::automation::Ref<CMassivo> owner_;
  platform::automation::Ref<platform::automation::Object> m_Manager;
  platform::automation::Ref<platform::automation::Object> m_Sessions;
  std::string run_action_;
  platform::automation::Ref<ProgressBarWindowCallBack> call_back_ =
      platform::automation::MakeRef<ProgressBarWindowCallBack>();
};

}  // namespace massivo
