// The recount of a portfolio sheet: symbol rows from their tranche rows, group rows from their
// symbol rows, the totals row from the group rows. Each pass reads the body rows once and walks
// them once.
#include <cmath>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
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

}  // namespace

double CPortfolio::SumABS(ph::Range& range) {
  double sum = 0;
  EachValue(range, [&](const Variant& value) {
    if (!value.IsEmpty()) sum += std::fabs(pa::CDbl(value));
  });
  return sum;
}

double CPortfolio::AveragePrice(ph::Range& quantities, ph::Range& prices) {
  const Variant q = quantities.Value2();
  const Variant p = prices.Value2();
  float weighted = 0;
  float total = 0;
  auto add = [&](const Variant& quantity, const Variant& price) {
    if (quantity.IsEmpty()) return;
    const float held = static_cast<float>(std::fabs(pa::CDbl(quantity)));
    weighted += static_cast<float>(pa::CDbl(price)) * held;
    total += held;
  };
  if (!q.IsArray() || !p.IsArray()) {
    add(q.IsArray() ? q.Array().Get(1, 1) : q, p.IsArray() ? p.Array().Get(1, 1) : p);
  } else {
    const auto qs = q.Array().Elements();
    const auto ps = p.Array().Elements();
    for (std::size_t i = 0; i < qs.size() && i < ps.size(); ++i) add(qs[i], ps[i]);
  }
  return total == 0 ? 0.0 : static_cast<double>(weighted / total);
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
    const BodyRows rows(*this, myWorkbookName, mySheet, 6);
    ph::Worksheet& ws = rows.Sheet();
    auto same_block = [&](std::int32_t i, std::int32_t head) {
      return rows.Same(i, 1, rows.Text(head, 1)) && rows.Same(i, 2, rows.Text(head, 2)) &&
             rows.Same(i, 6, rows.Text(head, 6));
    };
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      if (rows.Empty(r, 3) || rows.Text(r, 3) != "1") continue;
      // The block's last row: the row above the first one of another group, symbol or kind.
      std::int32_t last = r;
      while (last < rows.Count() && same_block(last + 1, r)) ++last;
      const std::int32_t first = r + 1;
      auto span = [&](std::int32_t column) { return rows.Address(first, column) + ":" + rows.Address(last, column); };
      const std::int32_t at = rows.Top() + r - 1;
      Ref<ph::Range> h = ws.Range(Variant(span(8)));
      Ref<ph::Range> i = ws.Range(Variant(span(9)));
      ws.Cells(at, 8)->SetValue(Variant(Round4(SumABS(*h))));
      ws.Cells(at, 9)->SetFormula(Variant(Round4(AveragePrice(*h, *i))));
      for (std::int32_t column : {10, 11, 13}) ws.Cells(at, column)->SetFormula(Variant("=SUM(" + span(column) + ")"));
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
    const BodyRows rows(*this, myWorkbookName, mySheet, 11);
    ph::Worksheet& ws = rows.Sheet();
    for (std::int32_t g = 1; g <= rows.Count(); ++g) {
      if (rows.Text(g, 2) != kTenSpaces) continue;
      double quantity = 0, weighted = 0, commission = 0, cost = 0;
      const std::string group = rows.Text(g, 1);
      std::int32_t end = g;
      for (std::int32_t j = g; j <= rows.Count(); ++j) {
        end = j;
        if (!rows.Same(j, 1, group)) break;
        if (rows.IsSymbolRow(j)) {
          const double q = pa::CDbl(rows.At(j, 8));
          quantity += q;
          weighted += q * pa::CDbl(rows.At(j, 9));
          commission += pa::CDbl(rows.At(j, 10));
          cost += pa::CDbl(rows.At(j, 11));
        }
      }
      auto span = [&](std::int32_t column) { return rows.Address(g, column) + ":" + rows.Address(end, column); };
      const std::int32_t at = rows.Top() + g - 1;
      ws.Cells(at, 8)->SetFormula(Variant(Round4(quantity)));
      ws.Cells(at, 9)->SetFormula(Variant(quantity == 0 ? 0.0 : Round4(weighted / quantity)));
      ws.Cells(at, 10)->SetFormula(Variant(commission));
      ws.Cells(at, 11)->SetFormula(Variant(cost));
      ws.Cells(at, 12)->SetFormula(
          Variant(prefix + "CurrentPrice(" + span(2) + "," + span(3) + "," + span(8) + "," + span(12) + ")"));
      ws.Cells(at, 13)->SetFormula(Variant(prefix + "CurrentValue(" + span(2) + "," + span(3) + "," + span(13) + ")"));
    }
  });
  frame.Exit();
}

// The totals row until the portfolio totals take it over: the group rows' commissions and
// costs, and their current values through the add-in's TotalCurrentValue.
void CPortfolio::EditTotalPortfolio(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalPortfolio"));
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Exit();
  frame.Step([&] {
    const BodyRows rows(*this, myWorkbookName, mySheet, 11);
    if (rows.Count() < 1) return;
    double commission = 0, cost = 0;
    for (std::int32_t g = 1; g <= rows.Count(); ++g)
      if (rows.IsGroupRow(g)) {
        commission += pa::CDbl(rows.At(g, 10));
        cost += pa::CDbl(rows.At(g, 11));
      }
    Ref<ph::Range> total = rows.Sheet().Range(Variant(mySheet + "Total"));
    auto span = [&](std::int32_t column) { return rows.Address(1, column) + ":" + rows.Address(rows.Count(), column); };
    total->Cells(1, 10)->SetFormula(Variant(commission));
    total->Cells(1, 11)->SetFormula(Variant(cost));
    total->Cells(1, 13)->SetFormula(Variant("=" + XLA_XLS() + "TotalCurrentValue(" + span(2) + "," + span(13) + ")"));
    rows.Sheet().Select();
  });
  frame.Exit();
}

}  // namespace hdvo
