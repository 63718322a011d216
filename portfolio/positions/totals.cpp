// The recount of a portfolio sheet: symbol rows from their tranche rows, group rows from their
// symbol rows, the totals row from the group rows. Each pass reads the body rows once and walks
// them once.
#include <algorithm>
#include <cmath>
#include <optional>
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

// An array's elements row by row (a single value alone).
std::vector<Variant> InCellOrder(const Variant& values) {
  if (!values.IsArray()) return {values};
  const pa::SafeArray& a = values.Array();
  std::vector<Variant> out;
  out.reserve(static_cast<std::size_t>(a.Count()));
  for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r)
    for (std::int32_t c = a.LBound(2); c <= a.UBound(2); ++c) out.push_back(a.Get(r, c));
  return out;
}

// The range's values in its cell order (row by row).
std::vector<Variant> CellValues(ph::Range& range) { return InCellOrder(range.Value2()); }

// The range's formulas (or constants as typed) in its cell order.
std::vector<Variant> CellFormulas(ph::Range& range) { return InCellOrder(range.Formula()); }

// The last row of the block whose symbol row is `head`: the row above the first one of another
// group, symbol or kind.
std::int32_t BlockLast(const BodyRows& rows, std::int32_t head) {
  std::int32_t last = head;
  // The head's texts, each made once when first compared (a text is compared as it stands).
  std::optional<std::string> texts[3];
  auto same = [&](std::int32_t row, std::size_t k, std::int32_t column) {
    const Variant& value = rows.At(head, column);
    if (value.IsString()) return rows.Same(row, column, value.AsString());
    if (!texts[k]) texts[k] = rows.Text(head, column);
    return rows.Same(row, column, *texts[k]);
  };
  while (last < rows.Count() && same(last + 1, 0, kGroupColumn) && same(last + 1, 1, kSymbolColumn) &&
         same(last + 1, 2, kKindColumn))
    ++last;
  return last;
}

// The totals H to K of body rows first..last: from the body's columns for a whole recount (each
// read once for all rows), else read for these rows alone.
class RowValues {
 public:
  RowValues(const BodyRows& rows, CPortfolio::RecountRows only, std::int32_t first, std::int32_t last)
      : rows_(rows), first_(first) {
    if (only.All()) return;
    ph::Worksheet& ws = rows.Sheet();
    read_ = ws.Range(Variant(ws.Cells(rows.Top() + first - 1, kQuantityColumn)),
                     Variant(ws.Cells(rows.Top() + last - 1, kCostColumn)))
                ->Value2();
    own_ = true;
  }
  Variant At(std::int32_t row, std::int32_t column) const {
    if (!own_) return rows_.At(row, column);
    return read_.Array().Get(row - first_ + 1, column - kQuantityColumn + 1);
  }

 private:
  const BodyRows& rows_;
  std::int32_t first_;
  bool own_ = false;
  Variant read_;
};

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
  Recount(myWorkbookName, mySheet, RecountRows{});
}

void CPortfolio::Recount(const std::string& myWorkbookName, const std::string& mySheet, RecountRows rows) {
  TracedProcedure frame(ErrHandler(), Trace("CountAll"));
  // Each pass reads what the one before wrote; an aborted pass does not stop the next.
  frame.Step([&] { TotalTikker(myWorkbookName, mySheet, rows); });
  frame.Step([&] { TotalGroup(myWorkbookName, mySheet, rows); });
  frame.Step([&] { TotalPortfolio(myWorkbookName, mySheet, rows); });
  frame.Exit();
}

void CPortfolio::EditTotalTikker(const std::string& myWorkbookName, const std::string& mySheet) {
  TotalTikker(myWorkbookName, mySheet, RecountRows{});
}

void CPortfolio::TotalTikker(const std::string& myWorkbookName, const std::string& mySheet,
                             RecountRows only) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalTikker"));
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Exit();
  frame.Step([&] {
    std::optional<BodyRows> own;
    const BodyRows& rows = only.keys ? *only.keys : own.emplace(*this, myWorkbookName, mySheet, kKindColumn);
    ph::Worksheet& ws = rows.Sheet();
    // A recount of some rows walks from the first row the whole walk reaches above them, and
    // stops below them: the blocks elsewhere are passed over alike.
    const std::int32_t end = only.All() ? rows.Count() : std::min(rows.Count(), only.last);
    for (std::int32_t r = only.All() ? 1 : only.symbols_from; r <= end; ++r) {
      if (rows.Empty(r, kDateColumn) || !rows.TextIsOne(r, kDateColumn)) continue;
      const std::int32_t last = BlockLast(rows, r);
      if (!only.Covers(r, r)) {
        r = last;
        continue;
      }
      const std::int32_t first = r + 1;
      auto span = [&](std::int32_t column) {
        return rows.Address(first, column) + ":" + rows.Address(last, column);
      };
      const std::int32_t at = rows.Top() + r - 1;
      // A tranche stored with a value formula of before counts at 0 while it has no price:
      // it gets the formula that counts it at its cost.
      // The block's value formulas are read in one go; a rewrite changes its own cell only.
      const std::vector<Variant> formulas =
          first <= last ? CellFormulas(*ws.Range(Variant(span(kValueColumn)))) : std::vector<Variant>{};
      for (std::int32_t t = first; t <= last; ++t) {
        bool option = false;
        if (OldValueFormula(pa::CStr(formulas[static_cast<std::size_t>(t - first)]), at + t - r, &option))
          ws.Cells(at + t - r, kValueColumn)
              ->SetFormula(Variant(option ? std::string(kOptionValueFormula) : ValueFormula(at + t - r)));
      }
      Ref<ph::Range> h = ws.Range(Variant(span(kQuantityColumn)));
      Ref<ph::Range> i = ws.Range(Variant(span(kPriceColumn)));
      ws.Cells(at, kQuantityColumn)->SetValue(Variant(Round4(SumABS(*h))));
      ws.Cells(at, kPriceColumn)->SetFormula(Variant(Round4(AveragePrice(*h, *i))));
      for (std::int32_t column : {kCommissionColumn, kCostColumn, kValueColumn})
        ws.Cells(at, column)->SetFormula(Variant("=SUM(" + span(column) + ")"));
      r = last;
    }
    ++passes_done_;
  });
  frame.Exit();
}

void CPortfolio::EditTotalGroup(const std::string& myWorkbookName, const std::string& mySheet) {
  TotalGroup(myWorkbookName, mySheet, RecountRows{});
}

void CPortfolio::TotalGroup(const std::string& myWorkbookName, const std::string& mySheet, RecountRows only) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalGroup"));
  if (myWorkbookName.empty() || mySheet.empty()) return frame.Exit();
  frame.Step([&] {
    const std::string prefix = "=" + XLA_XLS();
    // A recount of some rows reads the totals of the groups it covers only.
    std::optional<BodyRows> own;
    const BodyRows& rows =
        only.keys ? *only.keys
                  : own.emplace(*this, myWorkbookName, mySheet, only.All() ? kCostColumn : kDateColumn);
    ph::Worksheet& ws = rows.Sheet();
    // A recount of some rows looks at the group rows whose span may reach them.
    const std::int32_t last_group = only.All() ? rows.Count() : std::min(rows.Count(), only.last);
    for (std::int32_t g = only.All() ? 1 : only.groups_from; g <= last_group; ++g) {
      if (!rows.TextIs(g, kSymbolColumn, kTenSpaces)) continue;
      const std::string group = rows.Text(g, kGroupColumn);
      // The group's rows run to the first row of another group, which its span takes in.
      std::int32_t end = g;
      for (std::int32_t j = g; j <= rows.Count(); ++j) {
        end = j;
        if (!rows.Same(j, kGroupColumn, group)) break;
      }
      if (!only.Covers(g, end)) continue;
      const RowValues values(rows, only, g, end);
      double quantity = 0, weighted = 0, commission = 0, cost = 0;
      for (std::int32_t j = g; j <= end; ++j) {
        if (!rows.Same(j, kGroupColumn, group)) break;
        if (rows.IsSymbolRow(j)) {
          const double q = pa::CDbl(values.At(j, kQuantityColumn));
          quantity += q;
          weighted += q * pa::CDbl(values.At(j, kPriceColumn));
          commission += pa::CDbl(values.At(j, kCommissionColumn));
          cost += pa::CDbl(values.At(j, kCostColumn));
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
    ++passes_done_;
  });
  frame.Exit();
}

// The totals row from the group rows (B of ten spaces): H their quantities (rounded), I the
// average price weighted by H, J and K the sums; M and N the add-in's TotalCurrentValue over
// columns A, B and their own, from the first position row down to the totals row. Without a
// position row M and N hold 0 and no formula. Nothing else of the sheet is written.
void CPortfolio::EditTotalPortfolio(const std::string& myWorkbookName, const std::string& mySheet) {
  TotalPortfolio(myWorkbookName, mySheet, RecountRows{});
}

void CPortfolio::TotalPortfolio(const std::string& myWorkbookName, const std::string& mySheet,
                                RecountRows only) {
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
      // A recount of some rows reads the totals of the group rows alone.
      std::optional<BodyRows> own;
      const BodyRows& rows =
          only.keys ? *only.keys
                    : own.emplace(*this, myWorkbookName, mySheet, only.All() ? kCostColumn : kSymbolColumn);
      for (std::int32_t r = 1; r <= bottom - top + 1; ++r) {
        const Variant& marker = rows.At(r, kSymbolColumn);
        if (!marker.IsString() || marker.AsString() != kTenSpaces) continue;
        const RowValues values(rows, only, r, r);
        const double h = pa::CDbl(values.At(r, kQuantityColumn));
        sumH += h;
        sumHI += h * pa::CDbl(values.At(r, kPriceColumn));
        sumJ += pa::CDbl(values.At(r, kCommissionColumn));
        sumK += pa::CDbl(values.At(r, kCostColumn));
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
      ++passes_done_;
      return;
    }
    auto span = [&](std::int32_t k) {
      return ws->Range(Variant(ws->Cells(top, left + k - 1)), Variant(ws->Cells(total->Row(), left + k - 1)))
          ->Address();
    };
    for (std::int32_t c : {13, 14})
      cell(c)->SetFormula(Variant("=" + XLA_XLS() + "TotalCurrentValue(" + span(kGroupColumn) + "," +
                                  span(kSymbolColumn) + "," + span(c) + ")"));
    ++passes_done_;
  });
  frame.Exit();
}

}  // namespace hdvo

namespace hdvo {

namespace {

// Whether every key of the body rows (A, B, C and F) makes a text without failing, so that a
// walk over some of them fails where a walk over all of them would.
bool PlainKeys(const BodyRows& rows) {
  if (rows.Count() < 1) return true;
  for (const std::int32_t column : {kGroupColumn, kSymbolColumn, kDateColumn, kKindColumn})
    for (const Variant& value : rows.Column(column)) {
      switch (value.Type()) {
        case pa::VarType::Empty:
        case pa::VarType::String:
        case pa::VarType::Double:
        case pa::VarType::Integer:
        case pa::VarType::Long:
        case pa::VarType::Boolean:
          continue;
        default:
          return false;
      }
    }
  return true;
}

// The body rows from the row above the booked holding's symbol row to the last row of its block
// (every block of the holding, should the sheet hold it twice); none without its symbol row.
CPortfolio::RecountRows BookedRows(const BodyRows& rows, const std::string& group, const std::string& symbol,
                                   const std::string& kind) {
  CPortfolio::RecountRows out;
  out.keys = &rows;
  for (std::int32_t r = 1; r <= rows.Count(); ++r) {
    if (!rows.IsSymbolRow(r) || !rows.Same(r, kGroupColumn, group) || !rows.Same(r, kSymbolColumn, symbol) ||
        !rows.Same(r, kKindColumn, kind))
      continue;
    const std::int32_t last = BlockLast(rows, r);
    // The row above is the group row of a new group: the group before it ends there.
    if (out.first == 0) out.first = r > 1 ? r - 1 : r;
    out.last = last;
    r = last;
  }
  if (out.first != 0 && PlainKeys(rows)) {
    // No row above the booked ones is reached by the symbol pass unless it starts a block (a
    // row of a block's inside holds the texts of the row above it), nor is a group row's span
    // reaching them unless the rows from it down hold its name.
    const std::int32_t first = out.first;
    std::int32_t s = first;
    while (s > 1 && rows.Same(s, kGroupColumn, rows.Text(s - 1, kGroupColumn)) &&
           rows.Same(s, kSymbolColumn, rows.Text(s - 1, kSymbolColumn)) &&
           rows.Same(s, kKindColumn, rows.Text(s - 1, kKindColumn)))
      --s;
    out.symbols_from = s;
    std::int32_t g = first;
    if (first > 1) {
      const std::string name = rows.Text(first - 1, kGroupColumn);
      g = first - 1;
      while (g > 1 && rows.Same(g - 1, kGroupColumn, name)) --g;
    }
    out.groups_from = g;
  }
  return out;
}

}  // namespace

bool CPortfolio::TotalsReadConstants(const std::string& myWorkbookName, const std::string& mySheet) {
  const BodyRows rows(*this, myWorkbookName, mySheet, kDateColumn);
  if (rows.Count() < 1) return true;
  ph::Worksheet& ws = rows.Sheet();
  const Variant formulas = ws.Range(Variant(ws.Cells(rows.Top(), kGroupColumn)),
                                    Variant(ws.Cells(rows.Top() + rows.Count() - 1, kCostColumn)))
                               ->Formula();
  if (!formulas.IsArray()) return false;
  const pa::SafeArray& a = formulas.Array();
  for (std::int32_t r = 1; r <= rows.Count(); ++r)
    for (std::int32_t c = kGroupColumn; c <= kCostColumn; ++c) {
      const Variant& cell = a.Get(r, c);
      if (!cell.IsString() || cell.AsString().empty() || cell.AsString()[0] != '=') continue;
      // The sums of a symbol row are the symbol pass's own.
      const bool sum = (c == kCommissionColumn || c == kCostColumn) && rows.IsSymbolRow(r) &&
                       cell.AsString().rfind("=SUM(", 0) == 0;
      if (!sum) return false;
    }
  return true;
}

void CPortfolio::CountBooking(const std::string& myWorkbookName, const std::string& mySheet,
                              const std::string& myGroup, const std::string& mySymbol,
                              const std::string& myActive, bool placedInOrder) {
  const bool limited = import_depth_ > 0 && placedInOrder && !import_counted_book_.empty() &&
                       myWorkbookName == import_counted_book_ && mySheet == import_counted_sheet_;
  import_counted_book_.clear();
  import_counted_sheet_.clear();
  RecountRows rows;
  // The key columns A to F, which no pass writes, read once for the passes of a limited recount.
  std::optional<BodyRows> keys;
  if (limited) {
    try {
      keys.emplace(*this, myWorkbookName, mySheet, kKindColumn);
      rows = BookedRows(*keys, myGroup, mySymbol, myActive);
    } catch (const pa::Error&) {
      pa::Err().Clear();  // the whole recount finds and reports what failed here
      rows = RecountRows{};
    }
  }
  passes_done_ = 0;
  if (!rows.All()) {
    Recount(myWorkbookName, mySheet, rows);
  } else {
    CountAll(myWorkbookName, mySheet);
    if (import_depth_ == 0 || passes_done_ != 3) return;
    bool constants = false;
    try {
      constants = TotalsReadConstants(myWorkbookName, mySheet);
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
    if (!constants) return;
  }
  if (passes_done_ != 3) return;
  import_counted_book_ = myWorkbookName;
  import_counted_sheet_ = mySheet;
}

void CPortfolio::BeginImportBookings() {
  KeptKeys::BeginRun();
  if (import_depth_++ > 0) return;
  import_counted_book_.clear();
  import_counted_sheet_.clear();
}

void CPortfolio::EndImportBookings() {
  if (import_depth_ > 0) KeptKeys::EndRun();
  if (import_depth_ > 0 && --import_depth_ > 0) return;
  import_counted_book_.clear();
  import_counted_sheet_.clear();
}

}  // namespace hdvo
