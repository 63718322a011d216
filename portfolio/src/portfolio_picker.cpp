// The portfolio picker made ready, and its choice read.
#include "portfolio_picker.h"

#include "hdvo/cportfolio.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"

namespace hdvo {

namespace pa = platform::automation;

// Fills the picker and later turns the chosen position back into a workbook and a portfolio. The
// shown list and the returned entries come from two calls that differ only in separator, so their
// order must stay the same between filling and reading.
Variant PreparePortfolioPicker(CPortfolio& owner, frmDel& dialog, const std::string& caption,
                               const std::string& button, const std::string& label) {
  dialog.Owner(&owner);
  dialog.Caption(caption);
  dialog.cmdDelete.Caption(button);
  dialog.lblMessage.Caption(label);
  Variant entries = owner.ReturnMasNamePortfolio("\t");
  Add_Combobox(dialog.cmbPortfolio, owner.ReturnMasNamePortfolio(" - "));
  return entries;
}

void ChosenPortfolio(frmDel& dialog, const Variant& entries, std::string& workbook, std::string& portfolio) {
  // The list counts from 0 and the entries from 1.
  const std::string entry = pa::CStr(entries.Array().Get(dialog.cmbPortfolio.ListIndex() + 1));
  const auto tab = entry.find('\t');
  workbook = entry.substr(0, tab);
  // An entry without a tab is all workbook name, with an empty portfolio.
  portfolio = tab == std::string::npos ? std::string() : entry.substr(tab + 1);
}

}  // namespace hdvo
