// frmConverter: the dialog in which the user names a version-1 batch-quotes workbook and the
// file its conversion is written to. Run checks that the input is a version-1 project; the
// form's tag then answers "1" (Run on a version-1 input), "2" (Cancel) or "" (closed another
// way), and the owner (`CMassivo::ShowConverterFromMassivo1IntoMassivo2`) converts and unloads
// it. Every procedure but Cancel, `Owner` and `Form_Unload` traces
// "Massivo.frmConverter.<name>" and hands run-time errors to the library's error handler.
#pragma once

#include <string>

#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace massivo {

class CMassivo;

// The browse dialogs' filter.
inline constexpr const char* kConverterFilter = "XLS File (*.xls)|*.xls";

class frmConverter : public platform::ui::Form {
 public:
  frmConverter();
  ~frmConverter() override;

  void Owner(CMassivo* owner);

  platform::ui::Label lblFileName{*this, "lblFileName"};
  platform::ui::TextBox txtFileNameInput{*this, "txtFileNameInput"};
  platform::ui::Label lblFileOutput{*this, "lblFileOutput"};
  platform::ui::TextBox txtFileNameOutput{*this, "txtFileNameOutput"};
  platform::ui::CommandButton cmdLoadFileInput{*this, "cmdLoadFileInput"};
  platform::ui::CommandButton cmdLoadFileOutput{*this, "cmdLoadFileOutput"};
  // A picture button: copies the input path into the output box.
  platform::ui::CommandButton cmdCopy{*this, "cmdCopy"};
  platform::ui::CommandButton cmdCreate{*this, "cmdCreate"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

 protected:
  void Form_Unload(int& Cancel) override;

 private:
  // Browses for an existing file and puts its path into the box.
  void Browse(const char* procedure, platform::ui::TextBox& box);
  void cmdCopy_Click();
  void cmdCreate_Click();
  void cmdCancel_Click();
  // True when the workbook named in the input box (the argument is not consulted) opens and has
  // a sheet whose name holds "Massivon Settings" with the version-1 table's captions. The host's
  // screen updating and alerts are off meanwhile; a workbook the check opened is closed again.
  bool CheckFileMassivon(const std::string& fileName);

  platform::automation::Ref<CMassivo> m_Owner;
};

}  // namespace massivo
