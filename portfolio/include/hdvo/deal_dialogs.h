// The deal dialog `frmBuy` and the transfer dialog `frmTransfer`. The commands fill them, show
// them modally and read their controls once they are hidden; each reports how it was closed
// through its `Tag`: "1" for the confirming button, "2" for Cancel, empty after the window's
// frame closed it (it unloads, and a later read finds it loaded again from its design).
//
// frmBuy: the new-position pair `cmbGroupName`/`cmbTikker` takes typed names; the held-position
// pair `cmbGroupNameL`/`cmbTikkerL` only names of the lists. The dialog lays itself out for the
// deal kind (`PrimaryPut` of its owner), the asset kind and the derivative action; choosing a
// holding fills its derivative fields, data source and quantity held (`txtAvailable`); typing
// warns in `lblErrorMessage`; `cmdSelect` opens the data-source chooser, `cmdHelp` the deal
// kind's help topic. The first activation (repeated until the chooser has been opened) lays it
// out, sets date and time to now and looks the holding up.
//
// frmTransfer: controls ending in "In" describe the source, those ending in "Out" the
// destination and what arrives there. `cmbLongShortOut` (a label) follows the source side; the
// commission boxes start at "0".
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace hdvo {

class CPortfolio;
using platform::automation::Ref;

class frmBuy : public platform::ui::Form {
 public:
  frmBuy();
  ~frmBuy() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  // Rows in their order on the form; the layout stacks the shown ones from the top.
  platform::ui::DTPicker DTPDate{*this, "DTPDate"};
  platform::ui::DTPicker DTPTime{*this, "DTPTime"};
  platform::ui::Label Label1{*this, "Label1"};
  platform::ui::Label Label2{*this, "Label2"};
  platform::ui::Line Line1{*this, "Line1"};
  platform::ui::ComboBox cmbLongShort{*this, "cmbLongShort"};
  platform::ui::Label lblLongShort{*this, "lblLongShort"};
  platform::ui::ComboBox cmbActive{*this, "cmbActive"};
  platform::ui::Label lblActive{*this, "lblActive"};
  platform::ui::ComboBox cmbExerciseCloseDerivate{*this, "cmbExerciseCloseDerivate"};
  platform::ui::Label lblExerciseCloseDerivate{*this, "lblExerciseCloseDerivate"};
  platform::ui::ComboBox cmbGroupName{*this, "cmbGroupName"};
  platform::ui::ComboBox cmbGroupNameL{*this, "cmbGroupNameL"};
  platform::ui::Label lblGroupName{*this, "lblGroupName"};
  platform::ui::ComboBox cmbTikker{*this, "cmbTikker"};
  platform::ui::ComboBox cmbTikkerL{*this, "cmbTikkerL"};
  platform::ui::Label lblTikker{*this, "lblTikker"};
  platform::ui::Label txtPriceSource{*this, "txtPriceSource"};
  platform::ui::CommandButton cmdSelect{*this, "cmdSelect"};
  platform::ui::Label lblPriceSource{*this, "lblPriceSource"};
  platform::ui::DTPicker DTPExperation{*this, "DTPExperation"};
  platform::ui::Label lblExperation{*this, "lblExperation"};
  platform::ui::TextBox txtStrike{*this, "txtStrike"};
  platform::ui::Label lblStrike{*this, "lblStrike"};
  platform::ui::TextBox txtUnderlyineTicker{*this, "txtUnderlyineTicker"};
  platform::ui::Label lblUnderlyineTicker{*this, "lblUnderlyineTicker"};
  platform::ui::Label txtAvailable{*this, "txtAvailable"};
  platform::ui::Label lblAvailable{*this, "lblAvailable"};
  platform::ui::TextBox txtNumber{*this, "txtNumber"};
  platform::ui::Label lblNumber{*this, "lblNumber"};
  platform::ui::Label lblx100{*this, "lblx100"};
  platform::ui::TextBox txtPrice{*this, "txtPrice"};
  platform::ui::Label lblPrice{*this, "lblPrice"};
  platform::ui::Label lblCurencyP{*this, "lblCurencyP"};
  platform::ui::TextBox txtCommission{*this, "txtCommission"};
  platform::ui::Label lblCommission{*this, "lblCommission"};
  platform::ui::Label lblCurencyC{*this, "lblCurencyC"};
  platform::ui::Label txtTotal{*this, "txtTotal"};
  platform::ui::Label lblTotal{*this, "lblTotal"};
  platform::ui::Label lblCurencyT{*this, "lblCurencyT"};
  platform::ui::Label lblErrorMessage{*this, "lblErrorMessage"};
  platform::ui::CommandButton cmdBuy{*this, "cmdBuy"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  friend struct FrmBuyAccess;  // the dialog's tests

  // Events.
  void cmbActive_Click();
  void cmbActive_LostFocus();
  void cmbExerciseCloseDerivate_Click();
  void cmbExerciseCloseDerivate_LostFocus();
  void cmbGroupName_Click();
  void cmbGroupNameL_Click();
  void cmbLongShort_Click();
  void cmbTikker_Click();
  void cmbTikkerL_Click();
  void DTPDate_Change();
  void txtNumber_Change();
  void txtPrice_Change();
  void txtCommission_Change();
  void txtStrike_Change();
  void cmdSelect_Click();
  void cmdHelp_Click();
  void cmdCancel_Click();
  // Checks every field in a fixed order: the first that fails gets the focus and its message;
  // when all pass the dialog hides itself with `Tag` "1" (frm_buy_confirm.cpp).
  void cmdBuy_Click();

  // The total of the deal from the shown fields, through the owner.
  void CalculateCost();
  // Layout (frm_buy_layout.cpp): the rows the deal kind and asset kind show, stacked from 720
  // twips down 360 a shown row, their captions from the kind's caption column of "Parameters",
  // the buttons, the message line and the dialog's height.
  void FormTxtLblWidth(const std::string& myActive);
  void Method_Visible(const std::string& myActive, std::int32_t row, std::int32_t& top, platform::ui::Control& field,
                      bool field_visible, platform::ui::Label& label, bool label_visible,
                      platform::ui::Control* companion, bool companion_visible, const bool* enabled,
                      platform::ui::Control* second, bool second_visible);
  std::string ParamColumn(const std::string& myActive);
  void Method_lblMessage(std::int32_t& top, bool visible);
  // Look-ups (frm_buy_lookups.cpp): the holding of a group and symbol (derivative fields, data
  // source, quantity held), a new asset kind, a group's symbols, and the number check of a field.
  void TikkerClick_LostFocus(const std::string& myGroup, const std::string& myTikker);
  void ActiveClick_LostFocus();
  void GroupNameClick_LostFocus(platform::ui::ComboBox& symbols);
  void ControlDigit(const platform::automation::Variant& value);

  Ref<CPortfolio> owner_;
  bool first_activation_ = false;
  std::string previous_active_;
};

class frmTransfer : public platform::ui::Form {
 public:
  frmTransfer();
  ~frmTransfer() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  // The source.
  platform::ui::ComboBox cmbPortfolioIn{*this, "cmbPortfolioIn"};
  platform::ui::ComboBox cmbActiveIn{*this, "cmbActiveIn"};
  platform::ui::ComboBox cmbLongShortIn{*this, "cmbLongShortIn"};
  platform::ui::ComboBox cmbGroupNameIn{*this, "cmbGroupNameIn"};
  platform::ui::ComboBox cmbTikkerIn{*this, "cmbTikkerIn"};
  platform::ui::Label txtNumberIn{*this, "txtNumberIn"};
  platform::ui::Label lbltxtPriceIn{*this, "lbltxtPriceIn"};
  platform::ui::TextBox txtPriceIn{*this, "txtPriceIn"};
  platform::ui::TextBox txtCommissionIn{*this, "txtCommissionIn"};
  platform::ui::Label txtPriceSourceIn{*this, "txtPriceSourceIn"};
  platform::ui::Label DTPExperationIn{*this, "DTPExperationIn"};
  platform::ui::Label txtStrikeIn{*this, "txtStrikeIn"};
  platform::ui::Label txtUnderlyineTickerIn{*this, "txtUnderlyineTickerIn"};
  platform::ui::Label lblCurencyCIn{*this, "lblCurencyCIn"};
  platform::ui::Label lblCurencyPIn{*this, "lblCurencyPIn"};
  platform::ui::Label lblCurencyCCIn{*this, "lblCurencyCCIn"};
  platform::ui::TextBox txtCrossCursIn{*this, "txtCrossCursIn"};
  // The destination.
  platform::ui::ComboBox cmbPortfolioOut{*this, "cmbPortfolioOut"};
  platform::ui::ComboBox cmbActiveOut{*this, "cmbActiveOut"};
  platform::ui::Label lblcmbActiveOut{*this, "lblcmbActiveOut"};
  platform::ui::Label cmbLongShortOut{*this, "cmbLongShortOut"};
  platform::ui::ComboBox cmbGroupNameOut{*this, "cmbGroupNameOut"};
  platform::ui::ComboBox cmbTikkerOut{*this, "cmbTikkerOut"};
  platform::ui::Label lblcmbTikkerOut{*this, "lblcmbTikkerOut"};
  platform::ui::TextBox txtNumberOut{*this, "txtNumberOut"};
  platform::ui::TextBox txtPriceOut{*this, "txtPriceOut"};
  platform::ui::TextBox txtCommissionOut{*this, "txtCommissionOut"};
  platform::ui::Label txtPriceSourceOut{*this, "txtPriceSourceOut"};
  platform::ui::Label txtUnderlyineTickerOut{*this, "txtUnderlyineTickerOut"};
  platform::ui::Label txtStrikeOut{*this, "txtStrikeOut"};
  platform::ui::Label DTPExperationOut{*this, "DTPExperationOut"};
  platform::ui::Label lblCurencyCOut{*this, "lblCurencyCOut"};
  platform::ui::Label lblCurencyPOut{*this, "lblCurencyPOut"};
  platform::ui::Label lblCurencyCCOut{*this, "lblCurencyCCOut"};
  platform::ui::TextBox txtCrossCursOut{*this, "txtCrossCursOut"};
  // Both sides.
  platform::ui::Label lblErrorMessage{*this, "lblErrorMessage"};
  platform::ui::DTPicker DTPDate{*this, "DTPDate"};
  platform::ui::DTPicker DTPTime{*this, "DTPTime"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

 protected:
  void Form_Unload(int& Cancel) override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();

  Ref<CPortfolio> owner_;
};

}  // namespace hdvo
