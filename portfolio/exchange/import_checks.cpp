// The checks an exchange sheet passes before anything of it is booked: its title row against
// the add-in's template, then every data row, column by column, stopping at the first fault.
#include <cmath>
#include <string>

#include "deal_values.h"
#include "exchange_sheet.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace exchange {

bool IsDateCell(const Variant& value) {
  if (value.Type() == pa::VarType::Date) return true;
  if (!value.IsString() || !pa::IsDate(value)) return false;
  // A text the regional settings read as a date, and that converts as one.
  try {
    return std::isfinite(pa::CDate(value));
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return false;
  }
}

bool IsNumericCell(const Variant& value) {
  // TRUE and FALSE convert to numbers but hold no quantity or price.
  if (value.IsEmpty() || value.IsError() || value.Type() == pa::VarType::Date ||
      value.Type() == pa::VarType::Boolean || !pa::IsNumeric(value))
    return false;
  try {
    return std::isfinite(pa::CDbl(value));
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return false;
  }
}

DataRows::DataRows(CPortfolio& owner, const std::string& workbook, const std::string& sheet) {
  Ref<ph::Worksheet> ws = owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
  const std::string last = owner.GotoLastCell(workbook, sheet, "A1");
  last_row_ = ws->Range(Variant(last))->Row();
  if (last_row_ < 2) return;
  const Variant values =
      ws->Range(Variant(ws->Cells(2, 1)), Variant(ws->Cells(last_row_, kColumns)))->Value();
  values_ = values.Array();
}

}  // namespace exchange

namespace {

using namespace exchange;

// The values of two title cells are equal as the host's values compare: texts exactly, numbers
// by value, a blank cell equal to "" and to 0; error values only to the same error.
bool SameTitle(const Variant& a, const Variant& b) {
  if (a.IsError() || b.IsError()) return a.IsError() && b.IsError() && a.AsErrorCode() == b.AsErrorCode();
  if (a.IsString() != b.IsString() && !a.IsEmpty() && !b.IsEmpty()) return false;
  return pa::Compare(a, b) == pa::CompareResult::Equal;
}

// A date before 1/1/1900 makes a deal stamp of 1 or less, which the position rows cannot tell
// from a symbol row's mark; the spreadsheet shows no such date either.
bool BeforeTheFirstDay(const Variant& value) { return pa::CDate(value) < 2.0; }

// The value equals one of the words, exactly; a number never equals a text.
bool IsWord(const Variant& value, std::initializer_list<const std::string*> words) {
  if (!value.IsString()) return false;
  for (const std::string* word : words)
    if (value.AsString() == *word) return true;
  return false;
}

}  // namespace

bool CPortfolio::VerifyImportSheet(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("VerifyImportSheet"));
  bool result = false;
  frame.Step([&] {
    Ref<ph::Worksheet> sheet = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    Ref<ph::Worksheet> templates = AddinWorkbook().Worksheets()->Item(Variant("Portfolio"));
    const Variant got = sheet->Range(Variant(kTitles))->Value();
    const Variant want = templates->Range(Variant(kTemplateTitles))->Value();
    std::int32_t equal = 0;
    std::string differing;
    for (std::int32_t column = 1; column <= kColumns; ++column) {
      const Variant& title = got.Array().Get(1, column);
      if (SameTitle(title, want.Array().Get(1, column)))
        ++equal;
      else
        differing = pa::CStr(title);
    }
    if (equal == kColumns)
      result = true;
    else
      myBreak(65, differing, "", "");
  });
  return frame.Result(result);
}

bool CPortfolio::VerifyImportSheetData(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("VerifyImportSheetData"));
  bool result = false;
  frame.Step([&] {
    const DataRows rows(*this, myWorkbookName, mySheet);
    if (rows.Count() == 0) {
      myBreak(66, "", "", "");
      return;
    }
    const std::string T2 = TWP(kLong), T3 = TWP(kShort), U2 = TWP(kHeldLong), U3 = TWP(kHeldShort);
    const std::string J2 = TWP(kStocks), J3 = TWP(kCall), J4 = TWP(kPut), J5 = TWP(kFutures),
                      J6 = TWP(kBonds), J8 = TWP(kFunds);
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      auto cell = [&](Column column) -> const Variant& { return rows.At(i, column); };
      std::int16_t fault = 0;
      bool too_large = false;
      if (EmptyText(cell(kGroup))) fault = 68;
      // An error value is no group, symbol, side or kind (its text would be taken for one).
      else if (cell(kGroup).IsError() || cell(kSymbol).IsError() || cell(kSide).IsError() ||
               cell(kKind).IsError())
        fault = 117;
      else if (EmptyText(cell(kSymbol)))
        fault = 69;
      else if (EmptyText(cell(kDateTime)))
        fault = 70;
      else if (!IsDateCell(cell(kDateTime)) || BeforeTheFirstDay(cell(kDateTime)))
        fault = 71;
      else if (!Blank(cell(kHoldingDate)) && !IsDateCell(cell(kHoldingDate)))
        fault = 72;
      else if (EmptyText(cell(kSide)))
        fault = 73;
      else if (!IsWord(cell(kSide), {&T2, &T3, &U2, &U3}))
        fault = 74;
      else if (EmptyText(cell(kKind)))
        fault = 75;
      else if (!IsWord(cell(kKind), {&J2, &J3, &J4, &J5, &J6, &J8}))
        fault = 76;
      else if (EmptyText(cell(kQuantity)))
        fault = 77;
      // Not a number, or one too large for a deal (too_large picks that message).
      else if (!IsNumericCell(cell(kQuantity)) || (too_large = TooLargeForDeal(cell(kQuantity))))
        fault = 78;
      // The side says long or short; the quantity is the number of units.
      else if (pa::CDbl(cell(kQuantity)) < 0)
        fault = 115;
      else if (EmptyText(cell(kPrice)))
        fault = 79;
      else if (!IsNumericCell(cell(kPrice)) || (too_large = TooLargeForDeal(cell(kPrice))))
        fault = 80;
      // No kind an import takes (cash is none of them) has a price below 0.
      else if (pa::CDbl(cell(kPrice)) < 0)
        fault = 118;
      else if ((!Blank(cell(kStrike)) && !IsNumericCell(cell(kStrike))) ||
               (too_large = TooLargeForDeal(cell(kStrike))))
        fault = 81;
      else if (!Blank(cell(kStrike)) && pa::CDbl(cell(kStrike)) < 0)
        fault = 119;
      else if (!Blank(cell(kExpiration)) && !IsDateCell(cell(kExpiration)))
        fault = 82;
      if (fault != 0) {
        if (too_large)
          myBreakTooLarge(fault, std::to_string(i + 1));
        else
          myBreak(fault, std::to_string(i + 1), "", "");
        return;
      }
    }
    result = true;
  });
  return frame.Result(result);
}

}  // namespace hdvo
