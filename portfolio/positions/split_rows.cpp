// The tranche rows after a split: quantity, price and cost take their new values; the side,
// commission, date and every other cell stay, so the rows keep their order and addresses.
#include <cstdint>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

// Rewrites quantity, price and cost in the sheet rows that a table of new values points at, one
// table row at a time. Column 5 of the table gives the row's address, 3 the quantity, 4 the price
// and 6 the kind. The sheet supplies the sign and the commission, so both must still be in place
// when the row is reached.
void CPortfolio::EditPortfolioTikker(const std::string& myWorkbookName, const std::string& mySheet,
                                     const Variant& myTable) {
  TracedProcedure frame(ErrHandler(), Trace("EditPortfolioTikker"));
  Ref<ph::Worksheet> ws;
  Ref<ph::Range> title;
  frame.Step([&] {
    ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    ws->Activate();
    title = ws->Range(Variant(mySheet + "LineTitle"));
    if (!myTable.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  });
  if (frame.Aborted()) return;
  const std::string option_call = TWP(kCall), option_put = TWP(kPut);
  const pa::SafeArray& table = myTable.Array();
  for (std::int32_t k = table.LBound(1); k <= table.UBound(1); ++k) {
    const bool ok = frame.Step([&] {
      Ref<ph::Range> row = ws->Range(Variant(pa::CStr(table.Get(k, 5))));
      auto cell = [&](std::int32_t column) { return row->Cells(1, title->Column() + column - 1); };
      Ref<ph::Range> h = cell(8);
      const Variant held = h->Value2();
      // The sign comes from this cell, so an empty or non-numeric one raises before the row is
      // changed.
      if (held.IsEmpty() || !pa::IsNumeric(held)) pa::RaiseError(pa::errnum::TypeMismatch);
      const double sign = pa::CDbl(held) < 0 ? -1.0 : 1.0;
      h->SetValue(Variant(Round4(pa::CDbl(table.Get(k, 3)) * sign)));
      // Read back so that the cost uses the signed, rounded quantity; the price enters it
      // unrounded.
      const float quantity = pa::CSng(h->Value2());
      const double price = pa::CDbl(table.Get(k, 4));
      cell(9)->SetValue(Variant(Round4(price)));
      const Variant j = cell(10)->Value2();
      const float commission = j.IsEmpty() ? 0.0f : pa::CSng(j);
      const std::string kind = pa::CStr(table.Get(k, 6));
      const double factor = kind == option_call || kind == option_put ? 100.0 : 1.0;
      // Held -2, new quantity 4, price 1.5, an option, commission 1: 1.5 * 100 * -4 + 1 = -599.
      cell(11)->SetValue(Variant(Round4(price * factor * quantity + commission)));
    });
    // Rows written before this one keep their new values.
    if (!ok) return;
  }
  frame.Exit();
}

}  // namespace hdvo
