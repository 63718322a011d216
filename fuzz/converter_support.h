// For the targets that convert a portfolio workbook of format 1: the converter dialog answered
// with portfolio "G" in dollars, and a conversion into a new workbook of the host.
#pragma once

#include <string>

#include "common/error_handler.h"
#include "fuzz_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/frm_converter.h"
#include "hdvo/library.h"
#include "platform/automation/object.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/ui/form.h"

namespace fuzz {

// Fills the converter dialog with the old file `file` and portfolio "G" in dollars, and creates it.
inline void AnswerConverter(platform::ui::Form& form, const std::string& file) {
  auto& dialog = dynamic_cast<hdvo::frmConverter&>(form);
  dialog.txtFileName.Text(file);
  dialog.cmbPortfolioName.Text("G");
  dialog.txtCurrency.Text("$");
  dialog.cmdCreate.UserClick();
}

// The old file converted into a new workbook of `host` by a portfolio object set up as the
// add-in sets it, its errors shown in boxes; the library's state fresh afterwards. Returns the
// new workbook.
inline platform::automation::Ref<platform::host::Workbook> ConvertOld(const AddinHost& host) {
  platform::automation::Ref<platform::host::Workbook> target = host.app->Workbooks()->Add();
  {
    auto pf = host.Attach(platform::automation::MakeRef<hdvo::CPortfolio>());
    hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    pf->ShowConverterFromPrt1IntoPrt2();
  }
  hdvo::ResetLibraryState();
  return target;
}

}  // namespace fuzz
