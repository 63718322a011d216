// What the parts of the host's formulas share: the parser and printer (formula.cpp), the
// evaluator (formula_eval.cpp) with its built-in functions (formula_functions.cpp), the read of a
// cell's result with the calculation of saved results (formula_read.cpp), and the dependencies of
// a cell with the adjustment of references (formula_references.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formula.h"
#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/fwd.h"

namespace platform::host::detail {

using Node = FormulaNode;
using NK = FormulaNode::Kind;

// Codes of the two-character comparisons in a Binary node's operator text.
constexpr char kNotEqual = 'n', kLessEqual = 'l', kGreaterEqual = 'g';

class Evaluator;
struct Val;

// A function the host computes itself: its name, the numbers of arguments it takes (a call
// with fewer or more is refused as it is entered) and how it is computed: to a value, or
// (`refer`) to a value or a reference, as INDEX and OFFSET give.
struct Builtin {
  const char* name;
  std::size_t fewest, most;
  platform::automation::Variant (Evaluator::*compute)(const FormulaNode& call);
  Val (Evaluator::*refer)(const FormulaNode& call) = nullptr;
};
constexpr std::size_t kMaxArguments = 255;

// The built-in function of that name (in any case, "_xlfn." before it or not), or null.
const Builtin* FindBuiltin(std::string_view name);
// The built-ins of the second table (formula_builtins_more.cpp): texts, dates, numbers,
// statistics and information beyond the first.
const Builtin* FindMoreBuiltin(std::string_view name);
void AddMoreBuiltinNames(std::vector<std::string>& names);

// One formula cell of one sheet.
struct CellKey {
  Worksheet* sheet;
  std::int32_t row, column;
  bool operator==(const CellKey& o) const noexcept {
    return sheet == o.sheet && row == o.row && column == o.column;
  }
};
struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const noexcept {
    const std::uint64_t cell =
        (static_cast<std::uint64_t>(k.row) << 9) | static_cast<std::uint64_t>(k.column);
    return std::hash<const void*>()(k.sheet) ^ std::hash<std::uint64_t>()(cell * 0x9E3779B97F4A7C15ull);
  }
};

// The cells being computed, one inside the other: a few at a time (computing goes no deeper
// than kMaxDepth), so a list serves them better than a table.
struct ActiveCells {
  std::vector<CellKey> cells;
  void insert(const CellKey& k) { cells.push_back(k); }
  void erase(const CellKey& k) noexcept {
    for (auto it = cells.end(); it != cells.begin();)
      if (*--it == k) {
        cells.erase(it);
        return;
      }
  }
  std::size_t count(const CellKey& k) const noexcept {
    return std::find(cells.begin(), cells.end(), k) != cells.end();
  }
};

// A block of a sheet that a formula read while it was computed.
struct CellRead {
  Worksheet* sheet;
  Rect rect;
};

// State of one read: results already known and the cells being computed (a cell met again
// while it is computed is a cycle).
struct EvalState {
  std::unordered_map<CellKey, platform::automation::Variant, CellKeyHash> memo;
  ActiveCells active;
  bool keepReads = true;  // the results of outermost reads are kept too
  // Cells whose result came from a function the host does not compute (directly or through
  // the cells and names they read), and the count of such functions and cells met so far.
  std::unordered_set<CellKey, CellKeyHash> uncomputed;
  std::int64_t uncomputedMet = 0;
  // Cells whose result depends on how they were reached or when (they met a cycle, the depth
  // or nesting bound, or NOW, directly or through what they read), and the count of such
  // meetings so far: a calculation's next read computes them again.
  std::unordered_set<CellKey, CellKeyHash> bounded;
  std::int64_t boundedMet = 0;
  // Cells whose result is not kept past the read (formula_keep.cpp): they reached a volatile
  // function (NOW, INDIRECT, OFFSET), an add-in's function that read cells in a way not
  // recorded, or a write of cells; and the count of such meetings so far.
  std::unordered_set<CellKey, CellKeyHash> unkept;
  std::int64_t unkeptMet = 0;
  // What the formulas being computed read so far, one after the other: the reads of each begin
  // at its entry of `frames`, the innermost last.
  std::vector<CellRead> reads;
  std::vector<std::size_t> frames;
  int userCalls = 0;  // add-in functions running: the ranges they make are what they read
  // The formula being computed took a cell of a block by where it stands itself (a block read
  // as one value takes the cell of its row or column), so its result depends on that place.
  bool placed = false;
  int computations = 0;  // formulas computed in this read so far
  bool wrote = false;    // cells changed during the read: nothing it computes is kept
  // A calculation's reads (CalculationScope): each outermost read leaves the next only the
  // results any read would compute alike, and none once a cell changed (`changes` then).
  bool eachReadAlone = false;
  std::uint64_t changes = 0;
  int depth = 0;
  int nesting = 0;
};
// The read under way on this thread, or null.
extern constinit thread_local EvalState* g_state;

// Computes the formula of `cell` at (row, column) of `ws` and keeps its result in the read.
// `keep` false leaves the result out: a read's own cell, which no formula read so far needs.
platform::automation::Variant Compute(Worksheet& ws, std::int32_t row, std::int32_t column, const Cell& cell,
                                      bool keep = true);

// The results kept across reads (formula_keep.cpp), with the uncomputed mark of CellResult.
struct KeptResult {
  platform::automation::Variant value;
  bool uncomputed = false;
};
// The kept result of a cell, or null. Drops every kept result first when cells changed in a
// way no write told (the store's change count moved) or the regional settings changed.
const KeptResult* FindKept(const CellKey& key);
bool IsKept(const CellKey& key);
// What a kept result's value depends on beside the contents of what it read, told by its formula:
// where its cell and what it read stand (`kPlaced`: ROW, COLUMN, a block read as one value, any
// function not known to depend on values alone), or names (`kNamed`), which an insert or delete
// may change in ways its reads do not show.
constexpr unsigned kPlaced = 1, kNamed = 2;
unsigned PlaceFlags(const FormulaNode& root);
// Keeps a result computed in a read with what its formula read (the cells it depends on).
void KeepResult(const CellKey& key, const platform::automation::Variant& value, bool uncomputed,
                const CellRead* reads, std::size_t count, unsigned flags = kPlaced | kNamed);
// What a formula read as it is computed: a reference it made (of a cell, a block or a name).
inline void NoteFormulaRead(Worksheet* sheet, const Rect& rect) {
  if (g_state->frames.empty()) return;
  std::vector<CellRead>& reads = g_state->reads;
  // A formula reading a cell or block again (=IF(A1>0,A1,-A1)) reads nothing new.
  for (std::size_t i = reads.size(), seen = 0; i-- > g_state->frames.back() && seen < 4; ++seen)
    if (reads[i].sheet == sheet && reads[i].rect == rect) return;
  reads.push_back(CellRead{sheet, rect});
}

// Makes the calculation of saved results due in the application of `ws` and counts a change
// of cells (formula_read.cpp), without dropping kept results.
void MakeCalculationDue(Worksheet& ws);

// Computes the cells below `top` first, deepest first, keeping their results (see
// formula_references.cpp).
void Prepare(const CellKey& top);

}  // namespace platform::host::detail
