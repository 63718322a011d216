// The body ranges of a portfolio sheet, found through its two defined names each time, the
// values of a range as a list, and the copies of template blocks.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Finds the blocks of a portfolio sheet between its title row and its total row, lists a range's
// values and inserts copies of template blocks. The three range methods look both rows up by
// defined name on each call, then join two corner cells into one address. No row number is kept,
// so rows inserted or deleted between calls are taken into account. A range obtained earlier
// should be fetched again after such a change.
struct Bounds {
  Ref<ph::Worksheet> sheet;
  Ref<ph::Range> title;  // the title row (sheet + "LineTitle")
  Ref<ph::Range> total;  // the total row (sheet + "Total")
};

Bounds BoundsOf(CPortfolio& owner, const std::string& workbook, const std::string& sheet) {
  Bounds b;
  b.sheet = owner.WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
  b.title = b.sheet->Range(Variant(sheet + "LineTitle"));
  b.total = b.sheet->Range(Variant(sheet + "Total"));
  return b;
}

// The block between two corners; the host orders them.
Ref<ph::Range> Between(ph::Worksheet& sheet, const Ref<ph::Range>& a, const Ref<ph::Range>& b) {
  // The addresses carry no sheet name, so both corners must lie on the sheet passed in.
  return sheet.Range(Variant(a->Address(false, false) + ":" + b->Address(false, false)));
}

}  // namespace

// The rows strictly between title and total, over the total row's full width: with the title in
// A5:Q5 and the total in A7:Q7 this is A6:Q6. At least one row must stand between them; otherwise
// the corners cross and the block takes in the title and total rows themselves.
Ref<ph::Range> CPortfolio::RangePortfolio(const std::string& workbook, const std::string& sheet) {
  TracedProcedure frame(ErrHandler(), Trace("RangePortfolio"));
  Ref<ph::Range> result;
  frame.Step([&] {
    Bounds b = BoundsOf(*this, workbook, sheet);
    Ref<ph::Range> a = b.title->Cells(1, 1)->Offset(1, 0);
    Ref<ph::Range> z = b.total->Cells(1, b.total->Columns()->Count())->Offset(-1, 0);
    result = Between(*b.sheet, a, z);
  });
  return frame.Result(result);
}

// Same block with the total row included, A6:Q7 in that example, so it holds a row even when the
// body has none.
Ref<ph::Range> CPortfolio::RangePortfolioTotal(const std::string& workbook, const std::string& sheet) {
  TracedProcedure frame(ErrHandler(), Trace("RangePortfolioTotal"));
  Ref<ph::Range> result;
  frame.Step([&] {
    Bounds b = BoundsOf(*this, workbook, sheet);
    Ref<ph::Range> a = b.title->Cells(1, 1)->Offset(1, 0);
    Ref<ph::Range> z = b.total->Cells(1, b.total->Columns()->Count());
    result = Between(*b.sheet, a, z);
  });
  return frame.Result(result);
}

// Only columns StGroup to EndGroup of the body, counted from 1 at the left edge of the named rows;
// 0 is taken as 1. Groups 6 to 8 over a body of row 6 give F6:H6.
Ref<ph::Range> CPortfolio::RangePortfolioGroup(const std::string& myWorkbookName, const std::string& mySheet,
                                               std::int32_t StGroup, std::int32_t EndGroup) {
  TracedProcedure frame(ErrHandler(), Trace("RangePortfolioGroup"));
  Ref<ph::Range> result;
  frame.Step([&] {
    Bounds b = BoundsOf(*this, myWorkbookName, mySheet);
    Ref<ph::Range> a = b.title->Cells(1, 1)->Offset(1, StGroup == 0 ? 0 : StGroup - 1);
    Ref<ph::Range> z = b.total->Cells(1, 1)->Offset(-1, EndGroup == 0 ? 0 : EndGroup - 1);
    result = Between(*b.sheet, a, z);
  });
  return frame.Result(result);
}

// The list is flat and starts at 1, whatever the range's shape: 2 rows of 3 cells give elements 1
// to 6.
Variant CPortfolio::GetArrayMas(ph::Range& range) {
  TracedProcedure frame(ErrHandler(), Trace("GetArrayMas"));
  Variant result;
  frame.Step([&] {
    const std::int32_t n = range.Count();
    pa::SafeArray array = pa::SafeArray::Vector(1, n);
    for (std::int32_t i = 1; i <= n; ++i) array.At(i) = range.Item(i)->Value();
    result = Variant(std::move(array));
  });
  return frame.Result(result);
}

void CPortfolio::myCopyRange(const std::string& workbook, const std::string& sheet,
                             const std::string& templateAddress, const std::string& target) {
  TracedProcedure frame(ErrHandler(), Trace("myCopyRange"));
  Ref<ph::Worksheet> templates;
  Ref<ph::Worksheet> destination;
  // Source and target sheets are each activated before use, so the target sheet is the active one
  // afterwards.
  frame.Step([&] {
    templates = AddinWorkbook().Worksheets()->Item(Variant("Portfolio"));
    templates->Activate();
  });
  frame.Step([&] { templates->Range(Variant(templateAddress))->Copy(); });
  frame.Step([&] {
    destination = WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
    destination->Activate();
  });
  // Insert takes the copied cells and pushes the cells below down, instead of overwriting them.
  frame.Step([&] { destination->Range(Variant(target))->Insert(Variant(ph::xl::ShiftDown)); });
  // Copy mode ends only after the insert, which would otherwise have no copied block to place.
  frame.Step([&] { App().SetCutCopyMode(false); });
  frame.Exit();
}

}  // namespace hdvo
