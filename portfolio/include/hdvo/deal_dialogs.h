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
// destination and what arrives there. Its lists' click and lost-focus events lay the two columns
// out for the kinds chosen and fill them from the holdings (the source's quantity, price, price
// source and derivative fields, copied to the destination with the price converted between the
// portfolios' cross rates); the confirming button checks every shown field first. Several
// controls named like lists, boxes or pickers are labels (`cmbLongShortOut`, `txtNumberIn`,
// `DTPExperationIn`, `txtCrossCursIn` ...). The commission boxes start at "0".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace hdvo {

class PriceSourceIndex;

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
  void Method_Visible(const std::string& myActive, std::int32_t row, std::int32_t& top,
                      platform::ui::Control& field, bool field_visible, platform::ui::Label& label,
                      bool label_visible, platform::ui::Control* companion, bool companion_visible,
                      const bool* enabled, platform::ui::Control* second, bool second_visible);
  std::string ParamColumn(const std::string& myActive);
  void Method_lblMessage(std::int32_t& top, bool visible);
  // Look-ups (frm_buy_lookups.cpp): the holding of a group and symbol (derivative fields, data
  // source, quantity held), a new asset kind, a group's symbols, and the number check of a field.
  void TikkerClick_LostFocus(const std::string& myGroup, const std::string& myTikker);
  void ActiveClick_LostFocus();
  void GroupNameClick_LostFocus(platform::ui::ComboBox& symbols);
  void ControlDigit(const platform::automation::Variant& value);
  // The holding's price source as `Return_PriceSource` gives it, from the sheet's sources read
  // once while the dialog is shown.
  std::string PriceSourceOf(const std::string& myWorkbookName, const std::string& mySheet,
                            const std::string& myGroup, const std::string& myActive,
                            const std::string& myTikker);

  Ref<CPortfolio> owner_;
  bool first_activation_ = false;
  std::string previous_active_;
  std::shared_ptr<const PriceSourceIndex> price_sources_;
};

class frmTransfer : public platform::ui::Form {
 public:
  frmTransfer();
  ~frmTransfer() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  // The rows of both columns for a source and a destination kind: which show, their captions
  // (the kind's column of "AB".."AH", the row's number), their tops, the buttons, the message
  // line and the dialog's height.
  void FormTxtLblWidth(const std::string& myActiveIn, const std::string& myActiveOut);
  // The source's rows from its holding, the destination's from the source's; modes 1 to 3 refill
  // the symbol lists.
  void FormIN(int mode);
  void FormOUT(int mode);
  // The destination price from the source's, through the two portfolios' cross rates.
  void Check_PriceOut();
  float myCrossCursIn() const { return cross_in_; }
  float myCrossCursOut() const { return cross_out_; }

  // Above the rows.
  platform::ui::Label lblPortfolioIn{*this, "lblPortfolioIn"};
  platform::ui::ComboBox cmbPortfolioIn{*this, "cmbPortfolioIn"};
  platform::ui::Label lblCrossCursIn{*this, "lblCrossCursIn"};
  platform::ui::Label txtCrossCursIn{*this, "txtCrossCursIn"};
  platform::ui::Label lblCurencyCCIn{*this, "lblCurencyCCIn"};
  platform::ui::Label lblPortfolioOut{*this, "lblPortfolioOut"};
  platform::ui::ComboBox cmbPortfolioOut{*this, "cmbPortfolioOut"};
  platform::ui::Label lblCrossCursOut{*this, "lblCrossCursOut"};
  platform::ui::Label txtCrossCursOut{*this, "txtCrossCursOut"};
  platform::ui::Label lblCurencyCCOut{*this, "lblCurencyCCOut"};
  platform::ui::Label lblDate{*this, "lblDate"};
  platform::ui::DTPicker DTPDate{*this, "DTPDate"};
  platform::ui::Label lblTime{*this, "lblTime"};
  platform::ui::DTPicker DTPTime{*this, "DTPTime"};
  // The source's rows.
  platform::ui::Label lblActiveIn{*this, "lblActiveIn"};
  platform::ui::ComboBox cmbActiveIn{*this, "cmbActiveIn"};
  platform::ui::Label lblLongShortIn{*this, "lblLongShortIn"};
  platform::ui::ComboBox cmbLongShortIn{*this, "cmbLongShortIn"};
  platform::ui::Label lblGroupNameIn{*this, "lblGroupNameIn"};
  platform::ui::ComboBox cmbGroupNameIn{*this, "cmbGroupNameIn"};
  platform::ui::Label lblTikkerIn{*this, "lblTikkerIn"};
  platform::ui::ComboBox cmbTikkerIn{*this, "cmbTikkerIn"};
  platform::ui::Label lblPriceSourceIn{*this, "lblPriceSourceIn"};
  platform::ui::Label txtPriceSourceIn{*this, "txtPriceSourceIn"};
  platform::ui::Label lblExperationIn{*this, "lblExperationIn"};
  platform::ui::Label DTPExperationIn{*this, "DTPExperationIn"};
  platform::ui::Label lblStrikeIn{*this, "lblStrikeIn"};
  platform::ui::Label txtStrikeIn{*this, "txtStrikeIn"};
  platform::ui::Label lblUnderlyineTickerIn{*this, "lblUnderlyineTickerIn"};
  platform::ui::Label txtUnderlyineTickerIn{*this, "txtUnderlyineTickerIn"};
  platform::ui::Label lblNumberIn{*this, "lblNumberIn"};
  platform::ui::Label txtNumberIn{*this, "txtNumberIn"};
  platform::ui::Label lblx100In{*this, "lblx100In"};
  platform::ui::Label lblPriceIn{*this, "lblPriceIn"};
  platform::ui::TextBox txtPriceIn{*this, "txtPriceIn"};
  platform::ui::Label lbltxtPriceIn{*this, "lbltxtPriceIn"};
  platform::ui::Label lblCurencyPIn{*this, "lblCurencyPIn"};
  platform::ui::Label lblCommissionIn{*this, "lblCommissionIn"};
  platform::ui::TextBox txtCommissionIn{*this, "txtCommissionIn"};
  platform::ui::Label lblCurencyCIn{*this, "lblCurencyCIn"};
  // The destination's rows.
  platform::ui::Label lblActiveOut{*this, "lblActiveOut"};
  platform::ui::ComboBox cmbActiveOut{*this, "cmbActiveOut"};
  platform::ui::Label lblcmbActiveOut{*this, "lblcmbActiveOut"};
  platform::ui::Label lblLongShortOut{*this, "lblLongShortOut"};
  platform::ui::Label cmbLongShortOut{*this, "cmbLongShortOut"};
  platform::ui::Label lblGroupNameOut{*this, "lblGroupNameOut"};
  platform::ui::ComboBox cmbGroupNameOut{*this, "cmbGroupNameOut"};
  platform::ui::Label lblTikkerOut{*this, "lblTikkerOut"};
  platform::ui::ComboBox cmbTikkerOut{*this, "cmbTikkerOut"};
  platform::ui::Label lblcmbTikkerOut{*this, "lblcmbTikkerOut"};
  platform::ui::Label lblPriceSourceOut{*this, "lblPriceSourceOut"};
  platform::ui::Label txtPriceSourceOut{*this, "txtPriceSourceOut"};
  platform::ui::CommandButton cmdSelect{*this, "cmdSelect"};
  platform::ui::Label lblExperationOut{*this, "lblExperationOut"};
  platform::ui::Label DTPExperationOut{*this, "DTPExperationOut"};
  platform::ui::Label lblStrikeOut{*this, "lblStrikeOut"};
  platform::ui::Label txtStrikeOut{*this, "txtStrikeOut"};
  platform::ui::Label lblUnderlyineTickerOut{*this, "lblUnderlyineTickerOut"};
  platform::ui::Label txtUnderlyineTickerOut{*this, "txtUnderlyineTickerOut"};
  platform::ui::Label lblNumberOut{*this, "lblNumberOut"};
  platform::ui::TextBox txtNumberOut{*this, "txtNumberOut"};
  platform::ui::Label lblx100Out{*this, "lblx100Out"};
  platform::ui::Label lblPriceOut{*this, "lblPriceOut"};
  platform::ui::TextBox txtPriceOut{*this, "txtPriceOut"};
  platform::ui::Label lblCurencyPOut{*this, "lblCurencyPOut"};
  platform::ui::Label lblCommissionOut{*this, "lblCommissionOut"};
  platform::ui::TextBox txtCommissionOut{*this, "txtCommissionOut"};
  platform::ui::Label lblCurencyCOut{*this, "lblCurencyCOut"};
  // Both sides.
  platform::ui::Label lblErrorMessage{*this, "lblErrorMessage"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};
  platform::ui::Line Line1{*this, "Line1"};
  platform::ui::Line Line2{*this, "Line2"};
  platform::ui::Line Line3{*this, "Line3"};
  platform::ui::Line Line4{*this, "Line4"};
  platform::ui::Line Line5{*this, "Line5"};
  platform::ui::Line Line6{*this, "Line6"};
  platform::ui::Line Line7{*this, "Line7"};
  platform::ui::Line Line8{*this, "Line8"};
  platform::ui::Line Line9{*this, "Line9"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  // The constructor's steps: the portfolio and rate area, the two columns of rows, the fields'
  // first texts and colours, the buttons and lines, the events.
  void LayOutHead();
  void LayOutRows();
  void SetFirstTexts();
  void LayOutButtonsAndLines();
  void ConnectEvents();
  std::string P(const char* cell) const;
  void Message(const platform::ui::Label& caption, const char* cell);
  void Method_Visible(const std::string& kind, int row, std::int32_t& top, platform::ui::Control& field,
                      bool field_shown, platform::ui::Label& label, bool label_shown,
                      platform::ui::Control* beside_label = nullptr, bool beside_label_shown = false,
                      platform::ui::Control* beside_field = nullptr, bool beside_field_shown = false);
  std::string ParamColumn(const std::string& kind) const;
  void NullIn(std::int32_t& top, const std::string& kind);
  void NullOut(std::int32_t& top, const std::string& kind);
  void Method_lblMessage(std::int32_t& top, bool shown);
  // The kind given to the layout for the destination: the list's while the source is J6 or J7.
  std::string LayoutKindOut() const;
  // The destination kind the layout shows.
  std::string KindOut() const;

  void cmbActiveIn_Click();
  void cmbActiveIn_LostFocus();
  void cmbActiveOut_Click();
  void cmbActiveOut_LostFocus();
  void cmbLongShortIn_Click();
  void cmbLongShortIn_LostFocus();
  void cmbGroupNameIn_Click();
  void cmbGroupNameIn_LostFocus();
  void cmbGroupNameOut_Click();
  void cmbTikkerIn_Click();
  void cmbTikkerIn_LostFocus();
  void cmbPortfolioIn_LostFocus();
  void cmbPortfolioIn_Click_LostFocus();
  void cmbPortfolioOut_Click();
  void cmbPortfolioOut_LostFocus();
  void cmbPortfolioOut_Click_LostFocus();
  void Take_CurencyCIn();
  void Take_CurencyCOut();
  void NumberChange(platform::ui::TextBox& box, const platform::ui::Label& caption);
  void cmdSelect_Click();
  void cmdHelp_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  Ref<CPortfolio> owner_;
  std::string book_in_, sheet_in_, book_out_, sheet_out_;  // myWorkbookNameIn ... mySheetOut
  float cross_in_ = 0;                                     // myCrossCursIn
  float cross_out_ = 0;                                    // myCrossCursOut
  bool first_activate_ = true;                             // myFirstActivate
};

}  // namespace hdvo
