// The recount of a portfolio sheet: symbol rows from their tranche rows, group rows from their
// symbol rows, the totals row from the group rows. Each pass reads the body rows once and walks
// them once.
#include <cmath>
#include <string>
#include <vector>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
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

namespace {

// The range's values one by one (a single cell too).
template <class F>
void EachValue(ph::Range& range, F&& f) {
  const Variant values = range.Value2();
  if (!values.IsArray()) return f(values);
  for (const Variant& value : values.Array().Elements()) f(value);
}

// The range's values in its cell order (row by row).
std::vector<Variant> CellValues(ph::Range& range) {
  const Variant values = range.Value2();
  if (!values.IsArray()) return {values};
  const pa::SafeArray& a = values.Array();
  std::vector<Variant> out;
  out.reserve(static_cast<std::size_t>(a.Count()));
  for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r)
    for (std::int32_t c = a.LBound(2); c <= a.UBound(2); ++c) out.push_back(a.Get(r, c));
  return out;
}

}  // namespace

double CPortfolio::SumABS(ph::Range& range) {
  TracedProcedure frame(ErrHandler(), Trace("SumABS"));
  double sum = 0;
  // A text that reads as no number (the empty text too) is a type mismatch through the trap.
  frame.Step([&] {
    EachValue(range, [&](const Variant& value) {
      if (!value.IsEmpty()) sum += std::fabs(pa::CDbl(value));
    });
  });
  return frame.Result(sum);
}

double CPortfolio::AveragePrice(ph::Range& quantities, ph::Range& prices) {
  TracedProcedure frame(ErrHandler(), Trace("AveragePrice"));
  double result = 0;
  frame.Step([&] {
    // Pairs in the ranges' cell order (row by row); a price range with fewer cells than the
    // quantities is out of range (9).
    const std::vector<Variant> q = CellValues(quantities);
    const std::vector<Variant> p = CellValues(prices);
    double weighted = 0;
    double total = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
      if (q[i].IsEmpty()) continue;
      if (i >= p.size()) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      const double held = std::fabs(pa::CDbl(q[i]));
      weighted += pa::CDbl(p[i]) * held;
      total += held;
    }
    result = total == 0 ? 0.0 : weighted / total;
  });
  return frame.Result(result);
}

void CPortfolio::CountAll(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("CountAll"));
  // Each pass reads what the one before wrote; an aborted pass does not stop the next.
  frame.Step([&] { EditTotalTikker(myWorkbookName, mySheet); });
  frame.Step([&] { EditTotalGroup(myWorkbookName, mySheet); });
  frame.Step([&] { EditTotalPortfolio(myWorkbookName, mySheet); });
  frame.Exit();
}

void CPortfolio::EditTotalTikker(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalTikker"));
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Exit();
  frame.Step([&] {
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    ph::Worksheet& ws = rows.Sheet();
    auto same_block = [&](std::int32_t i, std::int32_t head) {
      return rows.Same(i, kGroupColumn, rows.Text(head, kGroupColumn)) &&
             rows.Same(i, kSymbolColumn, rows.Text(head, kSymbolColumn)) &&
             rows.Same(i, kKindColumn, rows.Text(head, kKindColumn));
    };
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      if (rows.Empty(r, kDateColumn) || rows.Text(r, kDateColumn) != "1") continue;
      // The block's last row: the row above the first one of another group, symbol or kind.
      std::int32_t last = r;
      while (last < rows.Count() && same_block(last + 1, r)) ++last;
      const std::int32_t first = r + 1;
      auto span = [&](std::int32_t column) {
        return rows.Address(first, column) + ":" + rows.Address(last, column);
      };
      const std::int32_t at = rows.Top() + r - 1;
      // A tranche stored with a value formula of before counts at 0 while it has no price:
      // it gets the formula that counts it at its cost.
      for (std::int32_t t = first; t <= last; ++t) {
        Ref<ph::Range> value = ws.Cells(at + t - r, kValueColumn);
        bool option = false;
        if (OldValueFormula(pa::CStr(value->Formula()), at + t - r, &option))
          value->SetFormula(Variant(option ? std::string(kOptionValueFormula) : ValueFormula(at + t - r)));
      }
      Ref<ph::Range> h = ws.Range(Variant(span(kQuantityColumn)));
      Ref<ph::Range> i = ws.Range(Variant(span(kPriceColumn)));
      ws.Cells(at, kQuantityColumn)->SetValue(Variant(Round4(SumABS(*h))));
      ws.Cells(at, kPriceColumn)->SetFormula(Variant(Round4(AveragePrice(*h, *i))));
      for (std::int32_t column : {kCommissionColumn, kCostColumn, kValueColumn})
        ws.Cells(at, column)->SetFormula(Variant("=SUM(" + span(column) + ")"));
      r = last;
    }
  });
  frame.Exit();
}

void CPortfolio::EditTotalGroup(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalGroup"));
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Exit();
  frame.Step([&] {
    const std::string prefix = "=" + XLA_XLS();
    const BodyRows rows(*this, myWorkbookName, mySheet, kCostColumn);
    ph::Worksheet& ws = rows.Sheet();
    for (std::int32_t g = 1; g <= rows.Count(); ++g) {
      if (rows.Text(g, kSymbolColumn) != kTenSpaces) continue;
      double quantity = 0, weighted = 0, commission = 0, cost = 0;
      const std::string group = rows.Text(g, kGroupColumn);
      std::int32_t end = g;
      for (std::int32_t j = g; j <= rows.Count(); ++j) {
        end = j;
        if (!rows.Same(j, kGroupColumn, group)) break;
        if (rows.IsSymbolRow(j)) {
          const double q = pa::CDbl(rows.At(j, kQuantityColumn));
          quantity += q;
          weighted += q * pa::CDbl(rows.At(j, kPriceColumn));
          commission += pa::CDbl(rows.At(j, kCommissionColumn));
          cost += pa::CDbl(rows.At(j, kCostColumn));
        }
      }
      auto span = [&](std::int32_t column) {
        return rows.Address(g, column) + ":" + rows.Address(end, column);
      };
      const std::int32_t at = rows.Top() + g - 1;
      ws.Cells(at, kQuantityColumn)->SetFormula(Variant(Round4(quantity)));
      ws.Cells(at, kPriceColumn)->SetFormula(Variant(quantity == 0 ? 0.0 : Round4(weighted / quantity)));
      ws.Cells(at, kCommissionColumn)->SetFormula(Variant(commission));
      ws.Cells(at, kCostColumn)->SetFormula(Variant(cost));
      ws.Cells(at, kLastPriceColumn)
          ->SetFormula(Variant(prefix + "CurrentPrice(" + span(kSymbolColumn) + "," + span(kDateColumn) +
                               "," + span(kQuantityColumn) + "," + span(kLastPriceColumn) + ")"));
      ws.Cells(at, kValueColumn)
          ->SetFormula(Variant(prefix + "CurrentValue(" + span(kSymbolColumn) + "," + span(kDateColumn) +
                               "," + span(kValueColumn) + ")"));
    }
  });
  frame.Exit();
}

// The totals row from the group rows (B of ten spaces): H their quantities (rounded), I the
// average price weighted by H, J and K the sums; M and N the add-in's TotalCurrentValue over
// columns A, B and their own, from the first position row down to the totals row. Without a
// position row M and N hold 0 and no formula. Nothing else of the sheet is written.
void CPortfolio::EditTotalPortfolio(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalPortfolio"));
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Exit();
  frame.Step([&] {
    Ref<ph::Worksheet> ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    ws->Select();
    Ref<ph::Range> title = ws->Range(Variant(mySheet + "LineTitle"));
    Ref<ph::Range> total = ws->Range(Variant(mySheet + "Total"));
    Ref<ph::Range> body = RangePortfolioTotal(myWorkbookName, mySheet);
    if (!body) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::int32_t left = title->Column();
    const std::int32_t top = title->Row() + 1;
    const std::int32_t bottom = total->Row() - 2;
    const std::int32_t columns = body->Columns()->Count();
    // Columns past the body's are no portfolio columns.
    if (columns < 14) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
    const bool empty = top > bottom;
    double sumH = 0, sumHI = 0, sumJ = 0, sumK = 0;
    if (!empty) {
      const BodyRows rows(*this, myWorkbookName, mySheet, kCostColumn);
      for (std::int32_t r = 1; r <= bottom - top + 1; ++r) {
        const Variant& marker = rows.At(r, kSymbolColumn);
        if (!marker.IsString() || marker.AsString() != kTenSpaces) continue;
        const double h = pa::CDbl(rows.At(r, kQuantityColumn));
        sumH += h;
        sumHI += h * pa::CDbl(rows.At(r, kPriceColumn));
        sumJ += pa::CDbl(rows.At(r, kCommissionColumn));
        sumK += pa::CDbl(rows.At(r, kCostColumn));
      }
    }
    auto cell = [&](std::int32_t k) { return ws->Cells(total->Row(), left + k - 1); };
    cell(8)->SetValue(Variant(Round4(sumH)));
    cell(9)->SetValue(sumH == 0 ? Variant(std::int32_t{0}) : Variant(sumHI / sumH));
    cell(10)->SetValue(Variant(sumJ));
    cell(11)->SetValue(Variant(sumK));
    if (empty) {
      cell(13)->SetValue(Variant(std::int32_t{0}));
      cell(14)->SetValue(Variant(std::int32_t{0}));
      return;
    }
    auto span = [&](std::int32_t k) {
      return ws->Range(Variant(ws->Cells(top, left + k - 1)), Variant(ws->Cells(total->Row(), left + k - 1)))
          ->Address();
    };
    for (std::int32_t c : {13, 14})
      cell(c)->SetFormula(Variant("=" + XLA_XLS() + "TotalCurrentValue(" + span(kGroupColumn) + "," +
                                  span(kSymbolColumn) + "," + span(c) + ")"));
  });
  frame.Exit();
}

}  // namespace hdvo
