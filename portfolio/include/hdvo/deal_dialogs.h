// The deal dialog `frmBuy` and the transfer dialog `frmTransfer`. The commands fill them, show
// them modally and read their controls once they are hidden; each reports how it was closed
// through its `Tag`: "1" for the confirming button, "2" for Cancel, empty after the window's
// frame closed it (it unloads, and a later read finds it loaded again from its design).
//
// frmBuy: the new-position pair `cmbGroupName`/`cmbTikker` takes typed names; the held-position
// pair `cmbGroupNameL`/`cmbTikkerL` only names of the lists. Leaving a symbol list shows the
// quantity held on the deal's side in `txtAvailable` (through the owner's `QuantityTikker`).
//
// frmTransfer: controls ending in "In" describe the source, those ending in "Out" the
// destination and what arrives there. `cmbLongShortOut` (a label) follows the source side; the
// commission boxes start at "0".
#pragma once

#include "platform/automation/object.h"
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

  platform::ui::Label lblActive{*this, "lblActive"};
  platform::ui::ComboBox cmbActive{*this, "cmbActive"};
  platform::ui::Label lblLongShort{*this, "lblLongShort"};
  platform::ui::ComboBox cmbLongShort{*this, "cmbLongShort"};
  platform::ui::Label lblExerciseCloseDerivate{*this, "lblExerciseCloseDerivate"};
  platform::ui::ComboBox cmbExerciseCloseDerivate{*this, "cmbExerciseCloseDerivate"};
  platform::ui::Label lblGroupName{*this, "lblGroupName"};
  platform::ui::ComboBox cmbGroupName{*this, "cmbGroupName"};
  platform::ui::ComboBox cmbGroupNameL{*this, "cmbGroupNameL"};
  platform::ui::Label lblTikker{*this, "lblTikker"};
  platform::ui::ComboBox cmbTikker{*this, "cmbTikker"};
  platform::ui::ComboBox cmbTikkerL{*this, "cmbTikkerL"};
  platform::ui::Label lblAvailable{*this, "lblAvailable"};
  platform::ui::Label txtAvailable{*this, "txtAvailable"};
  platform::ui::Label lblNumber{*this, "lblNumber"};
  platform::ui::TextBox txtNumber{*this, "txtNumber"};
  platform::ui::Label lblPrice{*this, "lblPrice"};
  platform::ui::TextBox txtPrice{*this, "txtPrice"};
  platform::ui::Label lblCurencyP{*this, "lblCurencyP"};
  platform::ui::Label lblCommission{*this, "lblCommission"};
  platform::ui::TextBox txtCommission{*this, "txtCommission"};
  platform::ui::Label lblCurencyC{*this, "lblCurencyC"};
  platform::ui::Label lblTotal{*this, "lblTotal"};
  platform::ui::Label txtTotal{*this, "txtTotal"};
  platform::ui::Label lblCurencyT{*this, "lblCurencyT"};
  platform::ui::Label lblUnderlyineTicker{*this, "lblUnderlyineTicker"};
  platform::ui::TextBox txtUnderlyineTicker{*this, "txtUnderlyineTicker"};
  platform::ui::Label lblStrike{*this, "lblStrike"};
  platform::ui::TextBox txtStrike{*this, "txtStrike"};
  platform::ui::Label lblExperation{*this, "lblExperation"};
  platform::ui::DTPicker DTPExperation{*this, "DTPExperation"};
  platform::ui::Label lblDate{*this, "lblDate"};
  platform::ui::DTPicker DTPDate{*this, "DTPDate"};
  platform::ui::DTPicker DTPTime{*this, "DTPTime"};
  platform::ui::Label lblPriceSource{*this, "lblPriceSource"};
  platform::ui::Label txtPriceSource{*this, "txtPriceSource"};
  platform::ui::CommandButton cmdBuy{*this, "cmdBuy"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

 protected:
  void Form_Unload(int& Cancel) override;

 private:
  void cmdBuy_Click();
  void cmdCancel_Click();
  // The quantity held of the symbol a list shows, on the deal's side.
  void TikkerClick_LostFocus(platform::ui::ComboBox& group, platform::ui::ComboBox& symbol);

  Ref<CPortfolio> owner_;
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
