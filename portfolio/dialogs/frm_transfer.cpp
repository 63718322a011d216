// The transfer dialog: the source portfolio and what leaves it (money, or a holding of a side,
// group and symbol), the destination portfolio and what arrives there, with prices,
// commissions and the transfer's date and time.
#include <initializer_list>
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "trace.h"

namespace hdvo {

namespace pu = platform::ui;

frmTransfer::frmTransfer() : Form("frmTransfer") {
  Caption("Transfer");
  Width(9600);
  Height(6600);
  for (pu::ComboBox* list : {&cmbPortfolioIn, &cmbPortfolioOut, &cmbActiveIn, &cmbActiveOut, &cmbLongShortIn,
                             &cmbGroupNameIn, &cmbTikkerIn})
    list->Style(pu::vbComboDropdownList);
  DTPTime.Format(pu::dtpTime);
  txtCommissionIn.Text("0");
  txtCommissionOut.Text("0");
  // Two columns of fields, the source on the left, the destination on the right.
  auto column = [](float left, std::initializer_list<pu::Control*> controls) {
    float top = 120;
    for (pu::Control* control : controls) {
      control->Left(left);
      control->Top(top);
      control->Width(3000);
      control->Height(315);
      top += 390;
    }
  };
  column(120, {&cmbPortfolioIn, &cmbActiveIn, &cmbLongShortIn, &cmbGroupNameIn, &cmbTikkerIn, &txtNumberIn,
               &lbltxtPriceIn, &txtPriceIn, &txtCommissionIn, &txtPriceSourceIn, &DTPExperationIn, &txtStrikeIn,
               &txtUnderlyineTickerIn, &txtCrossCursIn});
  column(4800, {&cmbPortfolioOut, &cmbActiveOut, &cmbLongShortOut, &cmbGroupNameOut, &cmbTikkerOut, &txtNumberOut,
                &txtPriceOut, &txtCommissionOut, &txtPriceSourceOut, &DTPExperationOut, &txtStrikeOut,
                &txtUnderlyineTickerOut, &txtCrossCursOut});
  // A fixed destination kind and symbol show where their lists are.
  lblcmbActiveOut.Left(cmbActiveOut.Left());
  lblcmbActiveOut.Top(cmbActiveOut.Top());
  lblcmbActiveOut.Visible(false);
  lblcmbTikkerOut.Left(cmbTikkerOut.Left());
  lblcmbTikkerOut.Top(cmbTikkerOut.Top());
  lblcmbTikkerOut.Visible(false);
  float left = 3180;
  for (pu::Label* currency : {&lblCurencyPIn, &lblCurencyCIn, &lblCurencyCCIn}) {
    currency->Left(left);
    currency->Top(lbltxtPriceIn.Top());
    currency->Width(500);
    left += 520;
  }
  left = 7860;
  for (pu::Label* currency : {&lblCurencyPOut, &lblCurencyCOut, &lblCurencyCCOut}) {
    currency->Left(left);
    currency->Top(txtPriceOut.Top());
    currency->Width(500);
    left += 520;
  }
  lblErrorMessage.Left(120);
  lblErrorMessage.Top(5520);
  lblErrorMessage.Width(9000);
  DTPDate.Left(120);
  DTPDate.Top(5880);
  DTPTime.Left(1800);
  DTPTime.Top(5880);
  cmdOK.Caption("OK");
  cmdOK.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  left = 6000;
  for (pu::CommandButton* button : {&cmdOK, &cmdCancel}) {
    button->Left(left);
    button->Top(5880);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmbLongShortIn.Click = [this] { cmbLongShortOut.Caption(cmbLongShortIn.Text()); };
}

frmTransfer::~frmTransfer() = default;

void frmTransfer::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

void frmTransfer::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmTransfer::cmdOK_Click() {
  Hide();
  Tag("1");
}

void frmTransfer::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
