// The portfolio picker frmDel as deletion and import use it.
#pragma once

#include <string>

#include "dialog_kept.h"
#include "dialogs.h"
#include "platform/automation/variant.h"
#include "platform/ui/form.h"

namespace hdvo {

class CPortfolio;

// Makes the picker ready for `owner`: its captions and label, and every portfolio of every open
// workbook as "<workbook> - <portfolio>", the first chosen. Returns the same entries with a tab
// between the two names, for reading the choice.
platform::automation::Variant PreparePortfolioPicker(CPortfolio& owner, frmDel& dialog,
                                                     const std::string& caption, const std::string& button,
                                                     const std::string& label);
// The workbook and the portfolio of the picker's chosen entry; raises 9 when none is chosen.
void ChosenPortfolio(frmDel& dialog, const platform::automation::Variant& entries, std::string& workbook,
                     std::string& portfolio);

}  // namespace hdvo
