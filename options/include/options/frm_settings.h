// frmSettings: the option-chain library's settings dialog (caption "Strikivo Settings"), shown by
// `COptions::SettingsStrikivo`.
//
// Two pages on the tab control `C1Tab1`: "&Parameter Options" holds the zoom `txtZoom` and the
// check box `chbAutoFit`; "&Color Options" holds the preview, a miniature option-chain sheet of
// 8 rows by 6 columns of labels `lbl11` to `lbl86` (row 8 empty), with the colour buttons
// beside it and `cmdDefault`. The command fills the fields and the controller paints the
// preview; the dialog stores nothing itself.
//
// Each colour owns a group of preview labels, a representative label and a button. The arrays'
// names are crossed as in the design: `cmdFillColor` 0 to 4 (captioned "Font Color") change font
// colours, `cmdFontColor` 0 and 1 ("Fill Color") fill colours:
//
//   colour            labels                                   representative  button
//   TickerForeColor   row 1 (font)                             lbl11           cmdFillColor(0)
//   TickerBackColor   row 1 (fill)                             lbl11           cmdFontColor(0)
//   CallsForeColor    column 1 of rows 3 to 7                  lbl31           cmdFillColor(3)
//   PutsForeColor     column 5 of rows 3 to 7                  lbl35           cmdFillColor(4)
//   TitleForeColor    lbl32, lbl33, lbl34, lbl36               lbl32           cmdFillColor(1)
//   ValueForeColorM   lbl64, lbl74 (the negative values)       lbl64           cmdFillColor(2)
//   ZibraBackColor    rows 3, 5 and 7 (fill)                   lbl31           cmdFontColor(1)
//
// A colour button seeds the library's colour picker with its representative's colour, paints
// its group with the colour picked (nothing when the picker was closed without a pick) and
// unloads the picker. Default repaints the preview in the built-in colours through the owner.
// Save refuses a zoom that is no number (message 21, the focus in `txtZoom`, the dialog stays
// open); otherwise it hides the dialog with `Tag` "1". Cancel hides it with "2". Closed by its
// frame it unloads, and its `Tag` reads empty afterwards. Help opens "settings_strikivo.htm".
//
// Every handler traces "Options.frmSettings.<name>" and hands run-time errors to the library's
// handler. The owner must be set before the dialog is shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/automation/object.h"
#include "platform/ui/containers.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace options {

class COptions;

inline constexpr const char* kSettingsHelpTopic = "settings_strikivo.htm";
inline constexpr int kPreviewRows = 8;
inline constexpr int kPreviewColumns = 6;

class frmSettings : public platform::ui::Form {
 public:
  frmSettings();
  ~frmSettings() override;

  void Owner(COptions* owner);
  COptions* Owner() const { return owner_.get(); }

  // The preview label of row 1 to 8 and column 1 to 6 (`lbl` + row + column); 9 outside.
  platform::ui::Label& Preview(int row, int column) const;
  // Colour `colour` (its place in `kColourSettings`, 0 to 6; 9 outside) painted on its group of
  // labels, and read back from its representative.
  void PaintColour(int colour, std::int32_t value);
  std::int32_t PaintedColour(int colour) const;

  platform::ui::TabControl C1Tab1{*this, "C1Tab1"};
  platform::ui::Frame fraParameterOptions{*this, "fraParameterOptions"};
  platform::ui::Frame fraColorOptions{*this, "fraColorOptions"};
  platform::ui::Label lblZoom{*this, "lblZoom"};
  platform::ui::TextBox txtZoom{*this, "txtZoom"};
  platform::ui::CheckBox chbAutoFit{*this, "chbAutoFit"};
  platform::ui::ControlArray<platform::ui::CommandButton> cmdFillColor{*this, "cmdFillColor"};
  platform::ui::ControlArray<platform::ui::CommandButton> cmdFontColor{*this, "cmdFontColor"};
  platform::ui::CommandButton cmdDefault{*this, "cmdDefault"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdSave{*this, "cmdSave"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};

 protected:
  void Form_Unload(int& Cancel) override;

 private:
  void cmdCancel_Click();
  void cmdHelp_Click();
  void cmdSave_Click();
  void cmdDefault_Click();
  void cmdFillColor_Click(int Index);
  void cmdFontColor_Click(int Index);
  // The colour (place in `kColourSettings`) of the button's group through the picker.
  void PickColour(const char* procedure, int colour);
  COptions& OwnerObject() const;

  std::array<std::unique_ptr<platform::ui::Label>, std::size_t{kPreviewRows} * kPreviewColumns> preview_;
  platform::automation::Ref<COptions> owner_;
};

}  // namespace options
