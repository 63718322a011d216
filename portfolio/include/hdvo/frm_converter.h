// The converter dialog `frmConverter`: the path of a portfolio workbook of format 1, the
// portfolio to convert (typed or chosen; also the new portfolio's name) and the new portfolio's
// currency. Create hides it with `Tag` "1", Cancel with "2"; closed by its frame it unloads and a
// later read of `Tag` finds it empty.
#pragma once

#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace hdvo {

class CPortfolio;
using platform::automation::Ref;

class frmConverter : public platform::ui::Form {
 public:
  frmConverter();
  ~frmConverter() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  platform::ui::Label lblFileName{*this, "lblFileName"};
  platform::ui::TextBox txtFileName{*this, "txtFileName"};
  platform::ui::CommandButton cmdLoadFile{*this, "cmdLoadFile"};
  platform::ui::Label lblPortfolioName{*this, "lblPortfolioName"};
  platform::ui::ComboBox cmbPortfolioName{*this, "cmbPortfolioName"};
  platform::ui::Label lblCurrency{*this, "lblCurrency"};
  platform::ui::TextBox txtCurrency{*this, "txtCurrency"};
  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::CommandButton cmdCreate{*this, "cmdCreate"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

 protected:
  void Form_Unload(int& Cancel) override;

 private:
  void cmdCreate_Click();
  void cmdCancel_Click();

  Ref<CPortfolio> owner_;
};

}  // namespace hdvo
