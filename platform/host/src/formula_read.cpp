// A cell's result read: kept from an earlier read, computed within a read (results kept, cycles
// and depth bounded), or as saved where the host cannot compute its formula; and the
// calculation of saved results.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formula_evaluator.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host::detail {

using namespace platform::automation;

namespace {

// The functions that read an array of constants among their arguments (as a list of numbers).
bool ReadsArrays(const std::string& function) {
  static const char* const kFunctions[] = {"SUM", "MIN", "MAX", "AVERAGE", "COUNT", "MEDIAN", "STDEV"};
  return std::any_of(std::begin(kFunctions), std::end(kFunctions),
                     [&](const char* f) { return function == f; });
}

// The functions of a formula the host cannot compute, added to `out` once each: those it
// lacks, and those given an array of constants they do not read (named as "{...}" alone when
// it stands outside any call).
void UncomputedFunctions(const FormulaNode& n, const Application* app, std::vector<std::string>& out) {
  auto add = [&](const std::string& name) {
    if (std::none_of(out.begin(), out.end(), [&](const std::string& x) { return EqualNoCase(x, name); }))
      out.push_back(name);
  };
  if (n.kind == NK::Call && (!n.prefix.empty() || !FindBuiltin(n.text)) &&
      !(app && app->FindFunction(n.text)))
    add(n.text);
  if (n.kind == NK::Array) {
    add("{...}");
    return;
  }
  for (const FormulaNode& a : n.args) {
    if (a.kind == NK::Array && n.kind == NK::Call && n.prefix.empty() && ReadsArrays(n.text)) continue;
    if (a.kind == NK::Array && n.kind == NK::Call) {
      add(n.text);
      continue;
    }
    UncomputedFunctions(a, app, out);
  }
}

// Makes the calculations that cell changes made due, before a read shows a saved result.
void CalculateDue(Worksheet& ws) {
  Workbook* own = ws.Book();
  if (!own) return;
  Application* app = own->App();
  if (!app) {
    if (own->CalculationDue) CalculateSaved(*own);
    return;
  }
  for (auto* list : {&app->WorkbookList(), &app->AddinList()})
    for (const auto& wb : *list)
      if (wb->CalculationDue) CalculateSaved(*wb);
}

// Cells written and formulas changed so far: a calculation keeps no result across a change.
std::uint64_t cell_changes = 0;
std::uint64_t Changes() { return cell_changes + FormulaSlot::Changes(); }

}  // namespace

SavedResults CalculateSaved(Workbook& wb, bool all) {
  SavedResults out;
  wb.CalculationDue = false;
  if (!wb.HasSavedResults && !all) return out;
  const Application* app = wb.App();
  std::vector<std::string> missing;
  for (const auto& ws : wb.SheetList())
    for (std::int32_t c = 1; c <= std::min(MaxColumns, ws->Store().LastColumnHeld()); ++c) {
      // Only the columns that hold cells: asking the store for another makes it.
      if (std::as_const(ws->Store()).ColumnCells(c).empty()) continue;
      for (auto&& [row, cell] : ws->Store().ColumnCells(c)) {
        Formula* f = cell.formula.get();
        if (!f || (!f->savedResult && !all)) continue;
        missing.clear();
        UncomputedFunctions(f->root, app, missing);
        if (missing.empty()) {
          // A result read before from this cell's saved value may differ from the computed one.
          if (f->savedResult) DropKeptResults();
          f->savedResult = false;
          continue;
        }
        ++(f->savedResult ? out.kept : out.uncomputed);
        auto& names = f->savedResult ? out.functions : out.uncomputedFunctions;
        for (std::string& name : missing)
          if (std::none_of(names.begin(), names.end(),
                           [&](const std::string& x) { return EqualNoCase(x, name); }))
            names.push_back(std::move(name));
      }
    }
  wb.HasSavedResults = out.kept > 0;
  return out;
}

void NoteCellsChanged(Worksheet& ws) {
  MakeCalculationDue(ws);
  DropKeptResults();
}

void MakeCalculationDue(Worksheet& ws) {
  ++cell_changes;
  Workbook* own = ws.Book();
  if (!own) return;
  auto note = [](Workbook& wb) {
    if (wb.HasSavedResults) wb.CalculationDue = true;
  };
  Application* app = own->App();
  if (!app) return note(*own);
  for (auto* list : {&app->WorkbookList(), &app->AddinList()})
    for (const auto& wb : *list) note(*wb);
}

ReadScope::ReadScope(bool keepReads) {
  if (!g_state) {
    auto* own = new EvalState;
    own->keepReads = keepReads;
    g_state = own;
    state_ = own;
  }
}

ReadScope::~ReadScope() {
  if (state_) {
    delete static_cast<EvalState*>(state_);
    g_state = nullptr;
  }
}

CalculationScope::CalculationScope() {
  // A full calculation: every formula is computed again, whatever was kept.
  DropKeptResults();
  if (!g_state) {
    auto* own = new EvalState;
    own->eachReadAlone = true;
    own->changes = Changes();
    g_state = own;
    state_ = own;
  }
}

CalculationScope::~CalculationScope() {
  if (state_) {
    delete static_cast<EvalState*>(state_);
    g_state = nullptr;
  }
}

Variant CellResult(Worksheet& ws, std::int32_t row, std::int32_t column) {
  return CellResult(ws, row, column, nullptr);
}

Variant CellResult(Worksheet& ws, std::int32_t row, std::int32_t column, bool* computed) {
  if (computed) *computed = true;
  const Cell* cell = ws.Store().Get(row, column);
  if (!cell) return Variant();
  if (cell->formula.empty()) return cell->value;
  // A read from outside the formulas first makes the calculation a change made due.
  if (!g_state || g_state->depth == 0) CalculateDue(ws);
  if (cell->formula.get()->savedResult) return cell->value;
  const CellKey key{&ws, row, column};
  if (const KeptResult* kept = FindKept(key)) {
    if (kept->uncomputed) {
      if (computed) *computed = false;
      if (g_state) ++g_state->uncomputedMet;
    }
    return kept->value;
  }
  EvalState local;
  const bool top = g_state == nullptr;
  // The lists of what formulas read keep their room from one read of a single cell to the next.
  static thread_local std::vector<CellRead> spare_reads;
  static thread_local std::vector<std::size_t> spare_frames;
  if (top) {
    g_state = &local;
    local.reads.swap(spare_reads);
    local.frames.swap(spare_frames);
  }
  struct Reset {
    bool top;
    EvalState& local;
    ~Reset() {
      if (!top) return;
      g_state = nullptr;
      local.reads.clear();
      local.frames.clear();
      local.reads.swap(spare_reads);
      local.frames.swap(spare_frames);
    }
  } reset{top, local};
  // A result read from a cell the host could not compute leaves the reader uncomputed too.
  auto uncomputed = [&] {
    if (!g_state->uncomputed.count(key)) return;
    ++g_state->uncomputedMet;
    if (computed) *computed = false;
  };
  // A calculation's outermost read starts from what earlier reads computed alike, unless a cell
  // changed since; it leaves the results that depend on how it reached them to itself.
  const bool alone = g_state->eachReadAlone && g_state->depth == 0;
  if (alone && g_state->changes != Changes()) {
    g_state->memo.clear();
    g_state->uncomputed.clear();
    g_state->unkept.clear();
    g_state->changes = Changes();
  }
  struct Forget {
    bool alone;
    ~Forget() {
      if (!alone) return;
      for (const CellKey& k : g_state->bounded) {
        g_state->memo.erase(k);
        g_state->uncomputed.erase(k);
        g_state->unkept.erase(k);
      }
      g_state->bounded.clear();
    }
  } forget{alone};
  if (auto it = g_state->memo.find(key); it != g_state->memo.end()) {
    uncomputed();
    if (g_state->bounded.count(key)) ++g_state->boundedMet;
    if (g_state->unkept.count(key)) ++g_state->unkeptMet;
    return it->second;
  }
  if (g_state->active.count(key) || g_state->depth > kMaxDepth) {
    ++g_state->boundedMet;
    return Err(CellError::Value);
  }
  // Outermost reads prepare what they depend on; reads inside a formula find it prepared
  // (or are few: names' formulas and add-in functions reading cells themselves).
  if (g_state->depth == 0) {
    Prepare(key);
    cell = ws.Store().Get(row, column);
    if (!cell || cell->formula.empty()) return cell ? cell->value : Variant();
  }
  Variant result = Compute(ws, row, column, *cell, g_state->depth > 0 || g_state->keepReads);
  if (g_state->uncomputed.count(key) && computed) *computed = false;
  return result;
}

}  // namespace platform::host::detail
