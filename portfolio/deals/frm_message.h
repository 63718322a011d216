// frmMessage: the confirmation window of the undo of tranches. The opener fills the library's
// message array (`GridArray`), sets the prompt `lblMessage` and the captions of the grid's
// columns, shows the window modally and reads `Tag`: "1" after OK, "2" after Cancel and as set
// when the window loads, so a close by the frame means Cancel too. Loading binds the grid to the
// message array and takes the window's size from the settings ("frmMessage_Width",
// "frmMessage_Height" under "Holdivo"/"Setting"); unloading stores it.
#pragma once

#include "platform/automation/object.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_array.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"

namespace hdvo {

class CPortfolio;

class frmMessage : public platform::ui::Form {
 public:
  frmMessage();
  ~frmMessage() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  // Holds every control and keeps them in proportion when the window is resized.
  platform::ui::Elastic elaAll{*this, "elaAll"};
  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::Grid TDBGridMessage{*this, "TDBGridMessage"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

 protected:
  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();

  platform::automation::Ref<CPortfolio> owner_;
};

// The library's one message array, made on first use; it outlives the window.
platform::ui::DataArray& GridArray();
// The window, made on first use.
frmMessage& TheMessageDialog();

}  // namespace hdvo
