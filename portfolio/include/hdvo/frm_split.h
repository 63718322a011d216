// frmSplit: the split dialog of `CPortfolio::PortfolioSplit`. The opener fills the kinds
// (`cmbActive`), the symbols (`cmbTikker`) and the rest destinations (`cmbRest`), sets `Owner`
// and shows it modally; activation sets today's date and time, rebuilds the grid and checks
// `chkSaveRest`. A change of kind refills the symbols; a change of kind, symbol or ratio
// (`txtSplit1` old units : `txtSplit2` new units) rebuilds the grid `TDBGridSplit` from the
// owner's `tblForSplit`, one row per tranche: group, quantity, price, cost, a blank column, new
// quantity, new price, new cost and the difference of the costs. A fractional new quantity
// shows its column in red with message E89 in the message line; new values that do not follow
// the ratio show E91, an empty or "0" ratio E92, a ratio that is no number E83. The new
// quantity and the new price (columns 5 and 6) take the user's corrections, which recompute the
// row's new cost (100 a unit for the kinds of "J3" and "J4") and its difference. While
// `chkSaveRest` is checked, `cmbRest` and the rest `lbltxtSumRest` (the differences added up,
// four decimals, red unless "0") show.
// Run (`cmdBuy`) checks the date, the time, the ratio, the symbol and every row's new quantity
// and new price, then stores the split table `tbl` (one row per tranche: group, symbol, new
// quantity and new price as the grid shows them, the row's address, kind, "s1/s2") and hides
// the dialog with `Tag` "1"; Cancel hides it with "2"; the frame leaves `Tag` empty.
#pragma once

#include <cstdint>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_array.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_controls.h"

namespace hdvo {

class CPortfolio;

class frmSplit : public platform::ui::Form {
 public:
  frmSplit();
  ~frmSplit() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }
  // The split table of the last Run; Empty before.
  platform::automation::Variant tbl() const { return tbl_; }

  // Rebuilds the grid for the kind, symbol and ratio shown; modes 1 to 3 refill the symbols
  // first.
  void FormView(int mode);
  // Checks the grid against the ratio and says what it found in the message line.
  void ControlSplitTbl();
  // The grid's last row: rows - 1, -1 without a tranche.
  std::int32_t LastRow() const { return last_row_; }

  platform::ui::Label lblDate{*this, "lblDate"};
  platform::ui::DTPicker DTPDate{*this, "DTPDate"};
  platform::ui::Label lblTime{*this, "lblTime"};
  platform::ui::DTPicker DTPTime{*this, "DTPTime"};
  platform::ui::Line Line1{*this, "Line1"};
  platform::ui::Label lblInstrumentAsset{*this, "lblInstrumentAsset"};
  platform::ui::ComboBox cmbActive{*this, "cmbActive"};
  platform::ui::Label lblSymbol{*this, "lblSymbol"};
  platform::ui::ComboBox cmbTikker{*this, "cmbTikker"};
  platform::ui::Label lblSplit{*this, "lblSplit"};
  platform::ui::TextBox txtSplit1{*this, "txtSplit1"};
  platform::ui::Label lblSlej{*this, "lblSlej"};
  platform::ui::TextBox txtSplit2{*this, "txtSplit2"};
  platform::ui::Grid TDBGridSplit{*this, "TDBGridSplit"};
  platform::ui::CheckBox chkSaveRest{*this, "chkSaveRest"};
  platform::ui::Label lblSumRest{*this, "lblSumRest"};
  platform::ui::Label lbltxtSumRest{*this, "lbltxtSumRest"};
  platform::ui::Label lblGoIn{*this, "lblGoIn"};
  platform::ui::ComboBox cmbRest{*this, "cmbRest"};
  platform::ui::Label lblErrorMessage{*this, "lblErrorMessage"};
  platform::ui::CommandButton cmdBuy{*this, "cmdBuy"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void cmdBuy_Click();
  void cmdCancel_Click();
  void chkSaveRest_Click();
  void cmbActive_Click();
  void txtSplit_Change(platform::ui::TextBox& box);
  void txtSplit_LostFocus(platform::ui::TextBox& box);
  // True for an empty or numeric text (the message line emptied for a number); false, with E83
  // in the message line, for any other.
  bool ControlDigit(const platform::automation::Variant& value);
  void ViewtxtSumRest();
  void ColorNewCost(platform::ui::OleColor colour);
  // The New Quantity column black and the message line empty, or red with E89.
  void ShowWholeQuantities(bool whole);
  std::string P(const char* cell) const;
  void RestControlsShown();
  void AfterColEdit(int column);

  platform::automation::Ref<CPortfolio> owner_;
  platform::automation::Ref<platform::ui::DataArray> grid_;
  platform::automation::Variant deals_;  // the transposed tranche table of the grid
  platform::automation::Variant tbl_;
  std::int32_t last_row_ = -1;
};

// The dialog, made on first use.
frmSplit& TheSplitDialog();

}  // namespace hdvo
