// The portfolios a transfer can involve: an entry of `ListPortfolioTransfer` is
// "<workbook><tab><sheet>"; its currency, default commission and cross rate to the base
// currency of its workbook's sheet "Total", and its groups for a dialog list.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/list_controls.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Entry Id + 1 split at the tab; false when the list is not set.
bool Entry(const Variant& list, std::int32_t id, std::string& workbook, std::string& sheet) {
  if (!list.IsArray()) return false;
  // The id counts from 0, as a combo box's ListIndex does, while the array is read from 1: id 0
  // takes element 1.
  const std::string entry = pa::CStr(list.Array().Get(id + 1));
  const auto tab = entry.find('\t');
  // Without a tab, find gives npos and substr(0, npos) takes the whole entry as the workbook; the
  // sheet is then set empty. "Book1<tab>P1" gives "Book1" and "P1".
  workbook = entry.substr(0, tab);
  sheet = tab == std::string::npos ? std::string() : entry.substr(tab + 1);
  return true;
}

}  // namespace

// When the list is not set, both outputs keep what the caller put in them. RunTransfer passes
// empty strings and refuses the transfer if one is still empty.
void CPortfolio::Get_PortfolioWorkbookName_Sheet(std::int32_t Id, std::string& myWorkbookName,
                                                 std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("Get_PortfolioWorkbookName_Sheet"));
  frame.Step([&] {
    // Split into locals first, so that an error while reading the entry leaves both outputs
    // untouched.
    std::string workbook, sheet;
    if (!Entry(list_transfer_, Id, workbook, sheet)) return;
    myWorkbookName = workbook;
    mySheet = sheet;
  });
  frame.Exit();
}

void CPortfolio::GetCurrencyPortfolio(std::int32_t Id, std::string& myCurrencyPortfolio, float& myCrossCurs,
                                      float& myCommission) {
  TracedProcedure frame(ErrHandler(), Trace("GetCurrencyPortfolio"));
  myCurrencyPortfolio.clear();
  frame.Step([&] {
    std::string workbook, sheet;
    if (!Entry(list_transfer_, Id, workbook, sheet)) return;
    Ref<ph::Worksheet> ws = WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
    // The cell names are built from the sheet's name: sheet P1 is read through P1Currency and
    // P1Commission.
    myCurrencyPortfolio = pa::CStr(ws->Range(Variant(sheet + "Currency"))->Value());
    Get_CrossCurs(workbook, sheet, myCrossCurs);
    myCommission = pa::CSng(ws->Range(Variant(sheet + "Commission"))->Value());
  });
  frame.Exit();
}

void CPortfolio::Change_Combobox_GroupName(std::int32_t Id, platform::ui::ComboBox& cmbGroupName) {
  TracedProcedure frame(ErrHandler(), Trace("Change_Combobox_GroupName"));
  std::string workbook, sheet;
  frame.Step([&] { Get_PortfolioWorkbookName_Sheet(Id, workbook, sheet); });
  Variant groups;
  frame.Step([&] { groups = Add_cmbGroupName(workbook, sheet); });
  frame.Step([&] { Add_Combobox(cmbGroupName, groups); });
  frame.Exit();
}

void CPortfolio::Get_CrossCurs(const std::string& myWorkbookName, const std::string& mySheet,
                               float& myCrossCurs) {
  TracedProcedure frame(ErrHandler(), Trace("Get_CrossCurs"));
  // 0 stands for no rate: it remains when the sheet is not listed or a step fails.
  myCrossCurs = 0;
  frame.Step([&] {
    Ref<ph::Worksheet> total = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant("Total"));
    Ref<ph::Range> titles = total->Range(Variant("LineTitleTotal"));
    Ref<ph::Range> summary = total->Range(Variant("TotalTotal"));
    // With the titles in row 5 and TotalTotal in row 12, rows 7 to 11 are searched.
    const std::int32_t top = titles->Row() + 2;
    const std::int32_t left = titles->Column();
    for (std::int32_t row = top; row < summary->Row(); ++row) {
      if (pa::CStr(total->Cells(row, left)->Value()) != mySheet) continue;
      const float a = pa::CSng(total->Cells(row, left + 2)->Value());
      // The rate is the quotient of two cells, one above the other, two columns right of the
      // sheet's name: 110 over 100 gives 1.1. A zero divisor gives 0 instead of a division.
      const float b = pa::CSng(total->Cells(row + 1, left + 2)->Value());
      myCrossCurs = b != 0 ? a / b : 0;
      // Leaves only the lambda, at the first match; frame.Exit() below still runs.
      return;
    }
  });
  frame.Exit();
}

}  // namespace hdvo
