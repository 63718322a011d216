// Finding a group or a symbol among the position rows and keeping the rows in order. The
// look-ups read the body rows in one go and walk them once; names compare ignoring case.
#include <string>
#include <vector>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

// A group counts as found when any body row carries its name, not only its heading row. An empty
// workbook, sheet or group name gives false without reading the sheet.
bool CPortfolio::FindGroupSheet(const std::string& myWorkbookName, const std::string& mySheet,
                                const std::string& myGroup) {
  TracedProcedure frame(ErrHandler(), Trace("FindGroupSheet"));
  bool result = false;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty() || myGroup.empty()) return;
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    for (std::int32_t i = 1; i <= rows.Count() && !result; ++i)
      result = !rows.Empty(i, kGroupColumn) && rows.Same(i, kGroupColumn, myGroup);
  });
  return frame.Result(result);
}

// Symbol, group and kind must all match on one and the same symbol row, so a symbol held in
// another group or as another kind is not found.
bool CPortfolio::FindTikkerSheet(const std::string& myWorkbookName, const std::string& mySheet,
                                 const std::string& mySymbol, const std::string& myGroup,
                                 const std::string& myActive) {
  TracedProcedure frame(ErrHandler(), Trace("FindTikkerSheet"));
  bool result = false;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty() || mySymbol.empty() || myGroup.empty() || myActive.empty())
      return;
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    for (std::int32_t i = 1; i <= rows.Count() && !result; ++i)
      result = rows.IsSymbolRow(i) && rows.Same(i, kSymbolColumn, mySymbol) &&
               rows.Same(i, kGroupColumn, myGroup) && rows.Same(i, kKindColumn, myActive);
  });
  return frame.Result(result);
}

// Unlike FindGroupSheet this accepts only a group's heading row and gives the address of the first
// match, or an empty text when there is none.
std::string CPortfolio::AddressGroup(const std::string& myWorkbookName, const std::string& mySheet,
                                     const Variant& myGroup) {
  TracedProcedure frame(ErrHandler(), Trace("AddressGroup"));
  std::string result;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty()) return;
    const std::string group = pa::CStr(myGroup);
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    for (std::int32_t i = 1; i <= rows.Count(); ++i)
      if (rows.IsGroupRow(i) && rows.Same(i, kGroupColumn, group)) {
        result = rows.Address(i, kGroupColumn);
        return;
      }
  });
  return frame.Result(result);
}

// Gives the address, in the group column, of the last row of the block sharing group, symbol and
// kind. If the block fills body rows 4 to 6, row 7 is the first that differs and the address of
// row 6 is returned. Without body rows the result stays empty.
Variant CPortfolio::AddressGroupSymbol(const std::string& myWorkbookName, const std::string& mySheet,
                                       const Variant& myGroup, const Variant& mySymbol,
                                       const std::string& myActive) {
  TracedProcedure frame(ErrHandler(), Trace("AddressGroupSymbol"));
  Variant result;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty()) return;
    const std::string group = pa::CStr(myGroup);
    const std::string symbol = pa::CStr(mySymbol);
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    if (rows.Count() < 1) return;
    auto of_block = [&](std::int32_t i) {
      return rows.Same(i, kGroupColumn, group) && rows.Same(i, kSymbolColumn, symbol) &&
             rows.Same(i, kKindColumn, myActive);
    };
    bool found = false;
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      // The block is entered only at a symbol row, but once entered it goes on over every row
      // whose three names match, whether or not that is a symbol row.
      if (!rows.Empty(i, kKindColumn) && of_block(i) && rows.IsSymbolRow(i)) found = true;
      if (found && !of_block(i)) {
        result = Variant(rows.Address(i - 1, kGroupColumn));
        return;
      }
    }
    // Reached when no row ended a block: the block runs to the last body row, or none was met. The
    // last body row is the answer in both cases.
    result = Variant(rows.Address(rows.Count(), kGroupColumn));
  });
  return frame.Result(result);
}

void CPortfolio::SortGroupSymbolTikker(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("SortGroupSymbolTikker"));
  KeptKeys::Drop();  // the sort moves the rows
  frame.Step([&] {
    Ref<ph::Worksheet> ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> title = ws->Range(Variant(mySheet + "LineTitle"));
    Ref<ph::Range> total = ws->Range(Variant(mySheet + "Total"));
    const std::int32_t n = title->Columns()->Count();
    const std::int32_t left = title->Column();
    const std::int32_t top = title->Row() + 1;
    const std::int32_t bottom = total->Row() - 2;  // the last position row, above the spacer row
    // With the title in row 2 and the total in row 10, the positions are rows 3 to 8. Without
    // positions the bottom lies above the top and nothing is sorted.
    if (bottom < top) return;
    auto key = [&](std::int32_t k) { return ws->Cells(1, left + k - 1)->EntireColumn(); };
    auto block = [&](std::int32_t from, std::int32_t to) {
      return ws->Range(Variant(ws->Cells(from, left)), Variant(ws->Cells(to, left + n - 1)));
    };
    ph::SortOptions by_group;
    by_group.key1 = key(1);
    by_group.header = ph::xl::Guess;
    // This first sort brings the rows of each group together; the search for runs below relies on
    // it.
    block(top, bottom)->Sort(by_group);
    ph::SortOptions in_group;
    in_group.key1 = key(2);
    in_group.key2 = key(6);
    in_group.key3 = key(3);
    in_group.header = ph::xl::Guess;
    // The group names after the first sort, read once: the sorts within a run keep its names.
    const Variant names =
        ws->Range(Variant(ws->Cells(top, left)), Variant(ws->Cells(bottom, left)))->Value2();
    const std::int32_t r = bottom - top + 1;
    auto name = [&](std::int32_t j) {
      // The value of a single cell is a plain value rather than an array, which happens when there
      // is just one position row.
      if (!names.IsArray()) return pa::CStr(names);
      return pa::CStr(names.Array().Get(j, 1));
    };
    // `next` is the sheet row after the first row of the current run, where its inner sort begins.
    std::int32_t next = top + 1;
    std::string current = name(1);
    // With top 3 and the names A, A, A, B, B, the change is seen at j = 4: rows 4 to 5 are sorted
    // and `next` becomes 7. At j = 5 the last run is sorted from row 7 to the bottom, also 7.
    for (std::int32_t j = 1; j <= r; ++j) {
      // Runs end where the group changes, letter case ignored, so that the rows of a group
      // spelt two ways sort as one.
      if (!SameText(name(j), current)) {
        block(next, top + j - 2)->Sort(in_group);
        next = top + j;
        current = name(j);
      }
      // No change of name follows the last run, so it is closed by the end of the rows instead.
      if (j == r) block(next, bottom)->Sort(in_group);
    }
  });
  frame.Exit();
}

}  // namespace hdvo
