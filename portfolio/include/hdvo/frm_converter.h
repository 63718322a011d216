// The converter dialog `frmConverter`: the path of a portfolio workbook of format 1 (typed, or
// chosen through "..."), the portfolio to convert (typed or chosen from the portfolios the
// workbook holds; also the new portfolio's name) and the new portfolio's currency. Run
// (`cmdCreate`) refuses the name as the create dialog does (messages 2, 3, 29, 4, 9) and
// otherwise hides it with `Tag` "1"; Cancel hides it with "2"; closed by its frame it unloads
// and a later read of `Tag` finds it empty.
#pragma once

#include <string>

#include "common/traced_procedure.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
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
  // Chooses the old workbook in the Open dialog, its buttons off while it is read.
  void cmdLoadFile_Click();
  // Every change of the path reads the workbook it names.
  void txtFileName_Change();
  // The portfolios of the workbook at `path` into `cmbPortfolioName`, the first chosen, with
  // the progress in `lblMessage`.
  void ListPortfolios(common::TracedProcedure& frame, const std::string& path);
  // The names of the format-1 portfolios of the workbook at `path`, read in a second, invisible
  // host instance released before it returns: for each sheet whose name holds "_Transactions"
  // (letter case ignored) and carries a range named like itself, the part before the last
  // "_Transactions". An array from 1 in sheet order, or Empty.
  platform::automation::Variant ReturnNamesPortfolio(const std::string& path);
  // Whether the sheet `name` of the workbook has a range of the same name.
  bool CheckAddres(platform::host::Workbook& workbook, const std::string& name);

  Ref<CPortfolio> owner_;
};

}  // namespace hdvo
