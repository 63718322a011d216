// The portfolio picker frmDel as deletion and import use it, and the guard that gives a dialog
// of the library its owner and load state back however a command ends.
#pragma once

#include <string>

#include "hdvo/dialogs.h"
#include "platform/automation/variant.h"
#include "platform/ui/form.h"

namespace hdvo {

class CPortfolio;

// On leaving the scope: the dialog's owner is nothing and the dialog is unloaded (an abort
// included).
template <class Dialog>
struct DialogKept {
  Dialog* dialog = nullptr;
  ~DialogKept() {
    if (!dialog) return;
    dialog->Owner(nullptr);
    if (dialog->IsLoaded()) platform::ui::Unload(*dialog);
  }
};

// Makes the picker ready for `owner`: its captions and label, and every portfolio of every open
// workbook as "<workbook> - <portfolio>", the first chosen. Returns the same entries with a tab
// between the two names, for reading the choice.
platform::automation::Variant PreparePortfolioPicker(CPortfolio& owner, frmDel& dialog, const std::string& caption,
                                                     const std::string& button, const std::string& label);
// The workbook and the portfolio of the picker's chosen entry; raises 9 when none is chosen.
void ChosenPortfolio(frmDel& dialog, const platform::automation::Variant& entries, std::string& workbook,
                     std::string& portfolio);

}  // namespace hdvo
