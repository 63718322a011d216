// The portfolio library's dialogs for creating and deleting portfolios. Each reports how it was
// closed through its `Tag`: "1" for the confirming button, "2" for Cancel; closed by its frame
// it is unloaded, and a later read of `Tag` finds it loaded again with an empty `Tag`. Captions
// and messages come from the owner (`TWP`, `myBreak`).
#pragma once

#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace hdvo {

class CPortfolio;
using platform::automation::Ref;

// The new-portfolio dialog. The cross-rate controls are shown and enabled only when the owner's
// `FirstPortfolio` says the workbook holds a portfolio already; while `lblCurrency1` shows, it
// follows `txtCurrency`. Create refuses, each with the focus on its field: the name's messages
// (2, 3, 29, 4; name_checks.h), a commission that is no number (5), an opening balance that is
// none (7), a name whose sheet or journal sheet exists (9, with the name in capitals), a shown
// cross-rate amount that is no number (83). The numbers it passes it writes back with "." read
// as the user's decimal separator (`ToNumberStr`), so they stay so after a later refusal.
class frmCreate : public platform::ui::Form {
 public:
  frmCreate();
  ~frmCreate() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  platform::ui::Label lblPortfolioName{*this, "lblPortfolioName"};
  platform::ui::TextBox txtPortfolioName{*this, "txtPortfolioName"};
  platform::ui::Label lblDefaultCommission{*this, "lblDefaultCommission"};
  platform::ui::TextBox txtDefaultCommission{*this, "txtDefaultCommission"};
  platform::ui::Label Label3{*this, "Label3"};
  platform::ui::TextBox txtOpenBalance{*this, "txtOpenBalance"};
  platform::ui::Label lblCurrency{*this, "lblCurrency"};
  platform::ui::TextBox txtCurrency{*this, "txtCurrency"};
  platform::ui::Label lblCrossCurs{*this, "lblCrossCurs"};
  platform::ui::TextBox txtCurrency1{*this, "txtCurrency1"};
  platform::ui::Label lblCurrency1{*this, "lblCurrency1"};
  platform::ui::Label lblEqa{*this, "lblEqa"};
  platform::ui::TextBox txtCurrency2{*this, "txtCurrency2"};
  platform::ui::Label lblCurrency2{*this, "lblCurrency2"};
  platform::ui::CommandButton cmdCreate{*this, "cmdCreate"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};

 protected:
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void cmdCreate_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void txtCurrency_Change();
  // The layout at activation: the cross-rate row only when the workbook holds portfolios, and
  // the height that shows it (2850 twips) or not (2385).
  void FormTxtLblWidth();
  void Method_txtCurrency(bool Visible, bool Enabled);
  void Method_txtCurency12(bool Visible, bool Enabled);

  Ref<CPortfolio> owner_;
};

// The portfolio picker of deletion (and of the import): Delete refuses an empty choice (message
// 10) and a text that chooses no entry of the list (message 24), and stays open after either.
class frmDel : public platform::ui::Form {
 public:
  frmDel();
  ~frmDel() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::Label Label1{*this, "Label1"};
  platform::ui::ComboBox cmbPortfolio{*this, "cmbPortfolio"};
  platform::ui::CommandButton cmdDelete{*this, "cmdDelete"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};

 protected:
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void cmdDelete_Click();
  void cmdCancel_Click();
  // The help topic of the use at hand: "Import.htm" when the confirm button reads "Import".
  void cmdHelp_Click();

  Ref<CPortfolio> owner_;
};

}  // namespace hdvo
