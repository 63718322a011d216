// frmSettings: the portfolio library's settings dialog, shown by `CPortfolio::SettingsHoldivo`.
//
// The fields (decimal places, default commission, zoom, default currency, the auto-fit,
// auto-sum and freeze switches) and a sample table of 40 labels `lbl11` to `lbl85` (row 1 to 8,
// column 1 to 5) painted in the nine table colours. The command fills them, shows the dialog
// and reads them back; the dialog stores nothing itself. Save refuses a commission or zoom that
// is no number (message 21) and a commission below 0 (message 22), the focus on the field;
// otherwise it hides the dialog with `Tag` "1". Cancel hides it with "2". Closed by its frame it
// unloads and comes back with an empty `Tag`. Default repaints the samples in the built-in
// colours; the colour buttons open the library's colour picker and paint their samples' text
// (`cmdFillColor` 0 to 5) or fill (`cmdFontColor` 0 to 2) with the chosen colour. The fields
// lie on the tab "Parameter Portfolio" of `C1Tab1`, the samples and colour buttons on "&Color
// Portfolio".
#pragma once

#include <array>
#include <memory>

#include "platform/automation/object.h"
#include "platform/ui/containers.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace hdvo {

class CPortfolio;

class frmSettings : public platform::ui::Form {
 public:
  frmSettings();
  ~frmSettings() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  // The sample label of row 1 to 8 and column 1 to 5 (`lbl` + row + column).
  platform::ui::Label& Sample(int row, int column) const;

  platform::ui::TabControl C1Tab1{*this, "C1Tab1"};
  platform::ui::Elastic C1ElasticParameter{*this, "C1ElasticParameter"};
  platform::ui::Elastic C1ElasticColor{*this, "C1ElasticColor"};
  platform::ui::Label Label2{*this, "Label2"};
  platform::ui::TextBox txtCommission{*this, "txtCommission"};
  platform::ui::Label lblDecimalPlaces{*this, "lblDecimalPlaces"};
  platform::ui::TextBox txtDecimalPlaces{*this, "txtDecimalPlaces"};
  platform::ui::Label lblSample{*this, "lblSample"};
  platform::ui::Label lblResult{*this, "lblResult"};
  platform::ui::Label lblCurrency{*this, "lblCurrency"};
  platform::ui::TextBox txtCurrency{*this, "txtCurrency"};
  platform::ui::Label lblZoom{*this, "lblZoom"};
  platform::ui::TextBox txtZoom{*this, "txtZoom"};
  platform::ui::Line Line1{*this, "Line1"};
  platform::ui::CheckBox chbFreeze{*this, "chbFreeze"};
  platform::ui::CheckBox chbAutoFit{*this, "chbAutoFit"};
  platform::ui::CheckBox chbAutoSum{*this, "chbAutoSum"};
  platform::ui::ControlArray<platform::ui::CommandButton> cmdFillColor{*this, "cmdFillColor"};
  platform::ui::ControlArray<platform::ui::CommandButton> cmdFontColor{*this, "cmdFontColor"};
  platform::ui::CommandButton cmdDefault{*this, "cmdDefault"};
  platform::ui::CommandButton cmdSave{*this, "cmdSave"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};

 protected:
  void Form_Unload(int& Cancel) override;

 private:
  void cmdSave_Click();
  void cmdCancel_Click();
  void cmdDefault_Click();
  void cmdHelp_Click();
  // The preview of the decimal places: the sample cut after that many decimals.
  void txtDecimalPlaces_Change();
  // Text colour (`fill` false) or fill of the samples of button `Index`, through the picker.
  void PickColour(int Index, bool fill);

  std::array<std::unique_ptr<platform::ui::Label>, 40> samples_;
  platform::automation::Ref<CPortfolio> owner_;
};

}  // namespace hdvo
