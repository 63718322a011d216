// What a portfolio sheet records for one holding, found through its symbol row, for the deal
// dialog to propose: the option fields and the price source.
#include <cstdint>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;

namespace {

// The body row of the holding's symbol row (group, symbol and kind compared ignoring case,
// C exactly "1"); 0 when there is none.
std::int32_t SymbolRowOf(const BodyRows& rows, const std::string& group, const std::string& kind,
                         const std::string& symbol) {
  for (std::int32_t r = 1; r <= rows.Count(); ++r) {
    if (!rows.Filled(r)) continue;
    if (rows.Same(r, kSymbolColumn, symbol) && rows.Same(r, kGroupColumn, group) &&
        rows.Same(r, kKindColumn, kind) && rows.Text(r, kDateColumn) == "1")
      return r;
  }
  return 0;
}

}  // namespace

Variant CPortfolio::ReturnExperationStrike_UnderlyineTicker(
    const std::string& myWorkbookName, const std::string& mySheet, const std::string& myGroup,
    const std::string& myActive, const std::string& mySymbol, Variant& myExperation, Variant& myStrike,
    Variant& myUnderlyineTicker, Variant& myPriceSource) {
  TracedProcedure frame(ErrHandler(), Trace("ReturnExperationStrike_UnderlyineTicker"));
  if (myGroup.empty() || myActive.empty() || mySymbol.empty()) return frame.Result(Variant());
  frame.Step([&] {
    const BodyRows rows(*this, myWorkbookName, mySheet);
    const std::int32_t r = SymbolRowOf(rows, myGroup, myActive, mySymbol);
    if (r == 0) return;
    // Values as the host gives them: dates as dates.
    auto value = [&](std::int32_t column) { return rows.Sheet().Cells(rows.Top() + r - 1, column)->Value(); };
    myExperation = value(4);
    myUnderlyineTicker = value(7);
    myPriceSource = value(17);
    // The symbol row holds no strike: the holding's first tranche row (directly below) does.
    myStrike = Variant();
    if (rows.IsTrancheRow(r + 1) && rows.Same(r + 1, kGroupColumn, myGroup) &&
        rows.Same(r + 1, kSymbolColumn, mySymbol))
      myStrike = rows.Sheet().Cells(rows.Top() + r, kUnderlyingOrStrikeColumn)->Value();
  });
  return frame.Result(Variant());
}

std::string CPortfolio::Return_PriceSource(const std::string& myWorkbookName, const std::string& mySheet,
                                           const std::string& myGroup, const std::string& myActive,
                                           const std::string& mySymbol) {
  TracedProcedure frame(ErrHandler(), Trace("Return_PriceSource"));
  std::string result;
  frame.Step([&] { result = TWP(kNoDataSource); });
  if (myGroup.empty() || myActive.empty() || mySymbol.empty()) return frame.Result(result);
  frame.Step([&] {
    const BodyRows rows(*this, myWorkbookName, mySheet);
    const std::int32_t r = SymbolRowOf(rows, myGroup, myActive, mySymbol);
    if (r != 0) result = rows.Text(r, kPriceSourceColumn);
  });
  return frame.Result(result);
}

PriceSourceIndex::PriceSourceIndex(CPortfolio& owner, const std::string& workbook, const std::string& sheet)
    : workbook_(workbook), sheet_(sheet) {
  const BodyRows rows(owner, workbook, sheet);
  for (std::int32_t r = 1; r <= rows.Count(); ++r) {
    if (!rows.IsSymbolRow(r)) continue;
    // The first symbol row of a holding answers, as the row-by-row search finds it first.
    sources_.try_emplace({Lower(rows.Text(r, kGroupColumn)), Lower(rows.Text(r, kKindColumn)),
                          Lower(rows.Text(r, kSymbolColumn))},
                         rows.Text(r, kPriceSourceColumn));
  }
}

std::optional<std::string> PriceSourceIndex::Find(const std::string& group, const std::string& kind,
                                                  const std::string& symbol) const {
  const auto found = sources_.find({Lower(group), Lower(kind), Lower(symbol)});
  if (found == sources_.end()) return std::nullopt;
  return found->second;
}

}  // namespace hdvo
