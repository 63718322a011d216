// Closing deals: the tranche list of a side of a block, taking units off it oldest first, and
// the booking of a sale or a buy to cover from the deal dialog.
#include <cmath>
#include <string>
#include <vector>

#include "deal_checks.h"
#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// The tranche-row words of the side asked for (exact), or none.
struct SideWords {
  // Both stay empty when the side is neither long nor short, and Passes then turns down every
  // word, even an empty one.
  std::string first, second;
  bool Passes(const std::string& word) const {
    return !first.empty() && (SameText(word, first) || SameText(word, second));
  }
};

// A side has two words, that of a plain tranche and that of a held one, and a tranche with either
// belongs to it. An unknown side gives no words, so the callers find no tranches and change
// nothing.
SideWords WordsOf(CPortfolio& owner, const std::string& side) {
  if (IsLongSide(owner, side)) return {owner.TWP(kLong), owner.TWP(kHeldLong)};
  if (IsShortSide(owner, side)) return {owner.TWP(kShort), owner.TWP(kHeldShort)};
  return {};
}

// True for the symbol row of a block as well as for its tranches; the callers tell the two apart
// with IsTrancheRow.
bool OfBlock(const BodyRows& rows, std::int32_t i, const std::string& group, const std::string& symbol,
             const std::string& kind) {
  return rows.Filled(i) && rows.Same(i, kGroupColumn, group) && rows.Same(i, kSymbolColumn, symbol) &&
         rows.Same(i, kKindColumn, kind);
}

// Deletes the given body rows (ascending), each across `width` columns, bottom first and a run
// of adjacent rows in one call, cells below moving up.
void DeleteRows(const BodyRows& rows, const std::vector<std::int32_t>& doomed, std::int32_t width) {
  // Works from the bottom because a deletion moves up only the rows below it, so the numbers still
  // waiting in `doomed` stay right. With {3, 5, 6} rows 5 and 6 go in one call and then row 3. The
  // list has to be ascending and free of duplicates for the runs to be found.
  ph::Worksheet& sheet = rows.Sheet();
  for (std::size_t end = doomed.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && doomed[begin - 1] + 1 == doomed[begin]) --begin;
    // Body rows count from 1, so with the body starting at sheet row 6, body row 3 is sheet row 8.
    const std::int32_t first = rows.Top() + doomed[begin] - 1;
    const std::int32_t last = rows.Top() + doomed[end - 1] - 1;
    sheet.Range(Variant(sheet.Cells(first, 1)), Variant(sheet.Cells(last, width)))
        ->Delete(Variant(ph::xl::ShiftUp));
    end = begin;
  }
}

}  // namespace

// Lists the open tranches of one side of a block as an array of two rows with a column for each
// tranche: the quantity above, the address of the whole table row below. The columns follow the
// sheet from top to bottom, which is the order SellToStockTable uses them up in. With an empty
// group, kind or symbol the result stays an empty Variant.
Variant CPortfolio::ReturnMasAddressTikker(const std::string& myWorkbookName, const std::string& mySheet,
                                           const std::string& myGroup, const std::string& myActive,
                                           const std::string& mySymbol, const std::string& myLongShort) {
  TracedProcedure frame(ErrHandler(), Trace("ReturnMasAddressTikker"));
  Variant result;
  frame.Step([&] {
    if (myGroup.empty() || myActive.empty() || mySymbol.empty()) return;
    const BodyRows rows(*this, myWorkbookName, mySheet, kQuantityColumn);
    Ref<ph::Range> title = rows.Sheet().Range(Variant(mySheet + "LineTitle"));
    // The title line sets how wide the table is, so each address covers the tranche's cells up to
    // the last titled column.
    const std::int32_t width = title->Columns()->Count();
    const SideWords side = WordsOf(*this, myLongShort);
    std::vector<std::int32_t> found;
    for (std::int32_t i = 1; i <= rows.Count(); ++i)
      if (OfBlock(rows, i, myGroup, mySymbol, myActive) && rows.IsTrancheRow(i) &&
          side.Passes(rows.Text(i, kSideColumn)))
        found.push_back(i);
    pa::SafeArray list(pa::VarType::Variant, {{1, 2}, {1, static_cast<std::int32_t>(found.size())}});
    for (std::size_t k = 0; k < found.size(); ++k) {
      const std::int32_t column = static_cast<std::int32_t>(k) + 1;
      list.Set(1, column, rows.At(found[k], kQuantityColumn));
      list.Set(2, column,
               Variant(rows.Address(found[k], kGroupColumn) + ":" + rows.Address(found[k], width)));
    }
    result = Variant(std::move(list));
  });
  return frame.Result(result);
}

// Takes `mytxtNumber` units off one side of a block, oldest tranche first. Tranches used up are
// deleted, and the one where the number runs out is cut down in place. Everything is worked out
// before the first write, so an early return leaves the sheet as it was.
void CPortfolio::SellToStockTable(const std::string& myWorkbookName, const std::string& mySheet,
                                  const std::string& myGroupName, const std::string& myActive,
                                  const std::string& myTikker, const std::string& myLongShort,
                                  const std::string& /*mytxtAvailable*/, const std::string& mytxtNumber,
                                  const std::string& /*myTxtPrice*/, const std::string& /*mytxtCommission*/) {
  TracedProcedure frame(ErrHandler(), Trace("SellToStockTable"));
  frame.Step([&] {
    if (myGroupName.empty() || myActive.empty() || myTikker.empty()) return;
    const BodyRows rows(*this, myWorkbookName, mySheet);
    const std::int32_t width = rows.Sheet().Range(Variant(mySheet + "LineTitle"))->Columns()->Count();
    const SideWords side = WordsOf(*this, myLongShort);
    // The side's tranches top (oldest) first, the block's other tranches and its symbol row.
    std::vector<std::int32_t> tranches;
    // Counts the tranches of the other side, which decides whether the symbol row may go.
    std::int32_t others = 0;
    std::int32_t symbol_row = 0;
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      if (!OfBlock(rows, i, myGroupName, myTikker, myActive)) continue;
      if (!rows.IsTrancheRow(i)) {
        if (symbol_row == 0) symbol_row = i;
      } else if (side.Passes(rows.Text(i, kSideColumn))) {
        tranches.push_back(i);
      } else {
        ++others;
      }
    }
    if (tranches.empty()) return;
    double available = 0;
    // Quantities of a short side can be negative, so sizes are added up without their sign.
    for (std::int32_t i : tranches) available += std::fabs(pa::CDbl(rows.At(i, kQuantityColumn)));
    const double number = pa::CDbl(Variant(mytxtNumber));
    // Written as a negation so that a value that is not a number is turned down too.
    if (!(number > 0)) return;
    // A number a little off the total can still count as closing everything; past the total, only
    // such a number is let through.
    const bool whole = ClosesWhole(number, available);
    if (number > available && !whole) return;
    // Options are priced per unit but counted in contracts of 100.
    const double multiplier = IsOptionKind(*this, myActive) ? 100.0 : 1.0;

    std::vector<std::int32_t> doomed;
    std::size_t used = tranches.size();
    if (!whole) {
      // The first tranche, oldest first, where the number is reached; the ones before it go.
      double taken = 0;
      // With tranches of 10, 20 and 30 and a number of 15, the sum reaches 30 at the second, so k
      // is 1 and 15 units stay in it.
      std::size_t k = 0;
      for (; k < tranches.size(); ++k) {
        taken += std::fabs(pa::CDbl(rows.At(tranches[k], kQuantityColumn)));
        if (taken >= number) break;
      }
      if (k == tranches.size()) return;
      const std::int32_t row = tranches[k];
      const double held = pa::CDbl(rows.At(row, kQuantityColumn));
      double left = taken - number;
      // What remains takes the sign of the tranche, so one of -20 with 5 covered keeps -15.
      if (held <= 0) left = -left;
      // A remainder that rounds to zero would leave an empty tranche behind, so this tranche is
      // deleted with the ones before it.
      if (Round4(left) == 0) {
        used = k + 1;
      } else {
        used = k;
        ph::Worksheet& sheet = rows.Sheet();
        const std::int32_t at = rows.Top() + row - 1;
        const double price = pa::CDbl(rows.At(row, kPriceColumn));
        const double commission =
            rows.Empty(row, kCommissionColumn) ? 0.0 : pa::CDbl(rows.At(row, kCommissionColumn));
        // This must come before DeleteRows: once rows above are gone, `at` would point at another
        // tranche.
        sheet.Cells(at, kQuantityColumn)->SetValue(Variant(Round4(left)));
        // The cost is worked out anew with the full commission: 15 left at 25 with a commission of
        // 1 cost 376, or 37501 for an option.
        sheet.Cells(at, kCostColumn)->SetValue(Variant(price * multiplier * left + commission));
      }
    }
    doomed.assign(tranches.begin(), tranches.begin() + static_cast<std::ptrdiff_t>(used));
    // The symbol row goes with the block's last tranche; the other side's tranches stay.
    if (used == tranches.size() && others == 0 && symbol_row != 0) doomed.insert(doomed.begin(), symbol_row);
    // The symbol row was put in front of its tranches because DeleteRows needs the rows in
    // ascending order.
    DeleteRows(rows, doomed, width);
  });
  frame.Exit();
}

// Books the deal in separate traced steps: check, tranches, cash, recount, remembered group and
// kind, and last the journal row. Nothing is written until the check has passed.
void CPortfolio::Sell_BuyToCover(std::string side, std::int16_t /*kind*/, const std::string& myWorkbookName,
                                 const std::string& mySheet, const std::string& operation,
                                 const std::string& group, const std::string& symbol) {
  TracedProcedure frame(ErrHandler(), Trace("Sell_BuyToCover"));
  frmBuy& d = TheBuyDialog();
  std::string kind, available, number, price, commission;
  Variant date, time;
  // A refusal ends only its step, not the method, so this flag is what keeps the booking steps
  // from running after one.
  bool checked = false;
  frame.Step([&] {
    // The fields are copied once, so that every later step books the same values.
    kind = d.cmbActive.Text();
    available = d.txtAvailable.Caption();
    number = d.txtNumber.Text();
    price = d.txtPrice.Text();
    commission = d.txtCommission.Text();
    date = d.DTPDate.Value();
    time = d.DTPTime.Value();
    CheckConsumption(*this, myWorkbookName, mySheet, group, kind, symbol, side, number);
    if (!pa::IsNumeric(Variant(price)) || !pa::IsNumeric(Variant(commission)))
      RefuseDeal("The price and the commission must be numbers");
    checked = true;
  });
  if (!checked) return frame.Exit();
  frame.Step([&] {
    SellToStockTable(myWorkbookName, mySheet, group, kind, symbol, side, available, number, price,
                     commission);
  });
  frame.Step([&] {
    EditMoneyPortfolio(myWorkbookName, mySheet, side, Variant(number), Variant(price), Variant(commission),
                       kind, operation, "", "");
  });
  // Runs after the tranches have changed, since the block may have lost rows or disappeared.
  frame.Step([&] { Delete_TikkerDate_Group_CountALL(myWorkbookName, mySheet); });
  frame.Step([&] {
    SetProperty(myWorkbookName, "GroupName_" + mySheet, group);
    SetProperty(myWorkbookName, "Active" + mySheet, kind);
  });
  frame.Step([&] {
    AddTranzTable(myWorkbookName, mySheet, Variant(symbol), date, time, Variant(number), Variant(price),
                  Variant(commission), Variant(group), Variant(kind), operation, false);
  });
  frame.Exit();
}

}  // namespace hdvo
