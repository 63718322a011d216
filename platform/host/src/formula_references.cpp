// Formulas and the cells around them: the cells a formula depends on (computed first, deepest
// first) and the references adjusted when cells are copied, inserted or deleted.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formula_internal.h"
#include "internal.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host::detail {

namespace {

// The formula cells a formula reads through its references and the range names it uses
// (those showing a saved result need no computing).
void AddCells(Worksheet& ws, const Rect& r, std::vector<CellKey>& out) {
  for (std::int32_t c = r.left; c <= r.right; ++c) {
    const auto& col = ws.Store().ColumnCells(c);
    for (auto it = col.lower_bound(r.top); it != col.end() && it->first <= r.bottom; ++it)
      if (const Formula* f = it->second.formula.get(); f && !f->savedResult)
        out.push_back(CellKey{&ws, it->first, c});
  }
}

void AddNamedCells(const FormulaNode& n, Worksheet& ws, std::vector<CellKey>& out) {
  if (n.kind == NK::Name && n.prefix.empty()) {
    if (Workbook* wb = ws.Book()) {
      Ref<Name> name = wb->FindName(n.text, &ws);
      if (!name) name = wb->FindName(n.text, nullptr);
      if (name && name->TargetSheet() && !name->TargetSheet()->Detached())
        for (const Rect& a : name->TargetAreas()) AddCells(*name->TargetSheet(), a, out);
    }
  }
  for (const FormulaNode& a : n.args) AddNamedCells(a, ws, out);
}

std::vector<CellKey> Dependencies(const CellKey& key) {
  std::vector<CellKey> out;
  Worksheet* ws = key.sheet;
  const Cell* cell = ws->Store().Get(key.row, key.column);
  if (!cell || cell->formula.empty()) return out;
  const Formula& f = *cell->formula.get();
  for (const FormulaRef& r : f.refs) {
    Worksheet* target = r.sheet ? r.sheet : ws;
    if (r.invalid || target->Detached()) continue;
    AddCells(*target, r.rect, out);
  }
  AddNamedCells(f.root, *ws, out);
  return out;
}

}  // namespace

// Computes the cells below `top` first, deepest first, keeping their results. A cell that
// reaches a cell still being prepared (a cycle, or what may be one in a branch not taken) is
// left to the ordinary read, which tells a real cycle by meeting the cell again.
void Prepare(const CellKey& top) {
  struct Frame {
    CellKey key;
    std::vector<CellKey> deps;
    std::size_t next = 0;
    bool open = false;  // depends on a cell being prepared
  };
  enum : char { Preparing, Open };
  // Known already: computed in this read, or kept from an earlier one.
  auto known = [](const CellKey& d) { return g_state->memo.count(d) > 0 || IsKept(d); };
  // Most formulas read no formula cell that still needs computing: nothing to prepare.
  std::vector<CellKey> first = Dependencies(top);
  if (std::all_of(first.begin(), first.end(), known)) return;
  std::unordered_map<CellKey, char, CellKeyHash> seen;
  std::vector<Frame> stack;
  seen[top] = Preparing;
  stack.push_back(Frame{top, std::move(first)});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.deps.size()) {
      const CellKey d = f.deps[f.next++];
      if (known(d)) continue;
      if (seen.count(d) || g_state->active.count(d)) {
        f.open = true;
        continue;
      }
      seen[d] = Preparing;
      std::vector<CellKey> deps = Dependencies(d);
      stack.push_back(Frame{d, std::move(deps)});
      continue;
    }
    const Frame done = std::move(stack.back());
    stack.pop_back();
    seen.erase(done.key);
    if (stack.empty()) break;  // the cell asked for is computed by the caller
    if (done.open) {
      seen[done.key] = Open;
      stack.back().open = true;
      continue;
    }
    Worksheet& ws = *done.key.sheet;
    if (const Cell* cell = ws.Store().Get(done.key.row, done.key.column); cell && !cell->formula.empty())
      Compute(ws, done.key.row, done.key.column, *cell);
  }
}

namespace {
bool EdgeOk(std::int64_t x, std::int32_t max) { return x >= 1 && x <= max; }
}  // namespace

void OffsetRelative(Formula& f, std::int32_t rows, std::int32_t columns) {
  for (FormulaRef& r : f.refs) {
    if (r.invalid) continue;
    std::int64_t top = r.rect.top, bottom = r.rect.bottom, left = r.rect.left, right = r.rect.right;
    if (r.kind != FormulaRef::ColumnsRef) {
      if (!r.absTop) top += rows;
      if (!r.absBottom) bottom += rows;
    }
    if (r.kind != FormulaRef::RowsRef) {
      if (!r.absLeft) left += columns;
      if (!r.absRight) right += columns;
    }
    if (!EdgeOk(top, MaxRows) || !EdgeOk(bottom, MaxRows) || !EdgeOk(left, MaxColumns) ||
        !EdgeOk(right, MaxColumns)) {
      r.invalid = true;
      continue;
    }
    r.rect = Rect{
        static_cast<std::int32_t>(std::min(top, bottom)), static_cast<std::int32_t>(std::min(left, right)),
        static_cast<std::int32_t>(std::max(top, bottom)), static_cast<std::int32_t>(std::max(left, right))};
  }
}

void SetAbsolute(Formula& f, std::int32_t mode) {
  if (mode < 1 || mode > 4) return;
  const bool abs_row = mode == 1 || mode == 2, abs_col = mode == 1 || mode == 3;
  for (FormulaRef& r : f.refs) {
    r.absTop = r.absBottom = abs_row;
    r.absLeft = r.absRight = abs_col;
  }
}

namespace {
// AdjustRect, put in line where many references are moved at once.
[[gnu::always_inline]] inline bool Shift(Rect& r, const CellShift& s) {
  // Along the shift: rows for a vertical shift, columns otherwise.
  std::int32_t& lo = s.vertical ? r.top : r.left;
  std::int32_t& hi = s.vertical ? r.bottom : r.right;
  const std::int32_t across_lo = s.vertical ? r.left : r.top, across_hi = s.vertical ? r.right : r.bottom;
  const std::int32_t max = s.vertical ? MaxRows : MaxColumns;
  if (across_lo < s.bandLo || across_hi > s.bandHi) return true;  // only blocks inside the shifted band move
  if (lo == 1 && hi == max) return true;                          // whole columns (rows) stay whole
  if (s.insert) {
    if (lo >= s.at) {
      if (static_cast<std::int64_t>(lo) + s.count > max) return false;
      lo += s.count;
    }
    if (hi >= s.at) hi = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{hi} + s.count, max));
    return true;
  }
  const std::int32_t first = s.at, last = s.at + s.count - 1;
  if (lo >= first && hi <= last) return false;
  const std::int32_t new_lo = lo < first ? lo : lo > last ? lo - s.count : first;
  const std::int32_t new_hi = hi < first ? hi : hi > last ? hi - s.count : first - 1;
  lo = new_lo;
  hi = new_hi;
  return true;
}
}  // namespace

bool AdjustRect(Rect& r, const CellShift& s) { return Shift(r, s); }

namespace {

template <class F>
void ForEachSheet(Application* app, F f) {
  if (!app) return;
  for (auto* list : {&app->WorkbookList(), &app->AddinList()})
    for (const auto& wb : *list)
      for (const auto& ws : wb->SheetList()) f(*wb, *ws);
}

// `f` may change a formula's references, never which formulas there are.
template <class F>
void ForEachFormula(Worksheet& ws, F f) {
  ws.Store().ForEachFormulaColumn([&](ColumnFormulas& column) {
    for (const FormulaReach& entry : column.list) f(*entry.formula);
  });
}

}  // namespace

void AdjustReferences(Application* app, Worksheet& sheet, const CellShift& s) {
  // A formula whose references all end before the shifted lines keeps them as they are, so
  // only those reaching the lines at or after the shift are visited, and a column none of
  // whose formulas reach there (or, on another sheet, name a sheet) is passed over whole: an
  // edit near the end of a sheet costs the formulas that refer there. The reach of each
  // formula lies in its column's list, beside where its references are, so a formula passed
  // over costs a comparison and one that moves costs a read of its references alone.
  auto formulas = [&](Worksheet& ws) {
    const bool own = &ws == &sheet;
    ws.Store().ForEachFormulaColumn([&](ColumnFormulas& column) {
      if ((s.vertical ? column.lastRow : column.lastColumn) < s.at || (!own && column.others == 0)) return;
      FormulaReach* const list = column.list.data();
      const std::size_t n = column.list.size();
      auto reach = [&](const FormulaReach& e) { return s.vertical ? e.lastRow : e.lastColumn; };
      // The references of the formulas a few places on are asked for ahead, so that reading
      // them overlaps the work on this one.
      constexpr std::size_t kAhead = 8;
      for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n && reach(list[i + kAhead]) >= s.at) __builtin_prefetch(list[i + kAhead].refs, 1);
        FormulaReach& entry = list[i];
        if (reach(entry) >= s.at) {
          bool moved = false;
          for (FormulaRef *r = entry.refs, *end = entry.refs + entry.refCount; r != end; ++r) {
            if (r->invalid) continue;
            Worksheet* target = r->sheet ? r->sheet : &ws;
            if (target != &sheet) continue;
            const Rect before = r->rect;
            if (!Shift(r->rect, s))
              r->invalid = true;
            else if (r->rect == before)
              continue;
            moved = true;
          }
          if (moved) entry.MeasureAgain();
        }
      }
      column.Bound();
    });
  };
  if (!app || !sheet.Book()) {
    formulas(sheet);
  } else {
    ForEachSheet(app, [&](Workbook&, Worksheet& ws) { formulas(ws); });
  }
  if (Workbook* wb = sheet.Book()) {
    for (const Ref<Name>& n : wb->NameList()) n->AdjustTarget(sheet, s);
  }
  // Series of charts anywhere in the application that draw from the sheet.
  auto series = [&](Chart& chart) {
    for (const auto& one : chart.SeriesList()) one->AdjustTo(sheet, s);
  };
  if (app) {
    for (const auto* list : {&app->WorkbookList(), &app->AddinList()})
      for (const auto& wb : *list) {
        for (const auto& ws : wb->SheetList())
          for (const auto& c : ChartsOf(*ws)) series(*c);
        for (const auto& slot : wb->ChartSheetList()) series(*slot.chart);
      }
  } else {
    for (const auto& c : ChartsOf(sheet)) series(*c);
  }
  auto& conditions = sheet.Conditions();
  for (const auto& fc : conditions) AdjustCondition(*fc, s);
  conditions.erase(
      std::remove_if(conditions.begin(), conditions.end(), [](const auto& fc) { return fc->areas.empty(); }),
      conditions.end());
}

void InvalidateSheetReferences(Application* app, const Worksheet& sheet) {
  ForEachSheet(app, [&](Workbook& wb, Worksheet& ws) {
    if (&ws == &sheet) return;
    ForEachFormula(ws, [&](Formula& f) {
      for (FormulaRef& r : f.refs)
        if (r.sheet == &sheet) {
          r.invalid = true;
          r.sheet = nullptr;
          if (wb.HasSavedResults) wb.CalculationDue = true;
        }
    });
  });
}

}  // namespace platform::host::detail