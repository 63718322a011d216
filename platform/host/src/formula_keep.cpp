// Results of formulas kept across reads: a formula's result stays until a cell it read changes,
// so that reading it again costs a look-up. What each kept result read is indexed by the cells
// and blocks it read, so that a write finds the results it makes old (and those that read them,
// in turn) without a walk over every kept result. What may change results without a write of
// cells saying where (names, sheets, workbooks, functions, hidden rows, the regional settings,
// or cells changed through the store directly) drops them all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formula_internal.h"
#include "platform/host/cell_store.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/regional.h"

namespace platform::host::detail {

namespace {

// Blocks of up to this many columns are indexed under each of their columns; wider ones (whole
// rows) are looked at on every change of their sheet.
constexpr std::int32_t kNarrow = 16;

// A kept result that read a cell or block, as it was when it was kept: its slot and stamp (a
// result kept again has another stamp, and a slot used again another result, so what the former
// one read no longer leads to it).
struct Reader {
  std::uint32_t slot;
  std::uint64_t stamp;
};
struct Band {  // rows of one column
  std::int32_t top, bottom;
  Reader reader;
};
struct Wide {
  Rect rect;
  Reader reader;
};

struct Entry {
  CellKey key{};
  KeptResult kept;
  std::uint64_t stamp = 0;             // 0: the slot is free
  std::uint32_t first = 0, count = 0;  // its reads in the keep's list of them
  unsigned flags = 0;                  // kPlaced, kNamed
};

// Single cells read, by column then row, so that the cells of a column past a line are found
// in order.
constexpr std::uint64_t Pack(std::int32_t column, std::int32_t row) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) |
         static_cast<std::uint32_t>(row);
}
constexpr std::int32_t PackedColumn(std::uint64_t k) { return static_cast<std::int32_t>(k >> 32); }
constexpr std::int32_t PackedRow(std::uint64_t k) { return static_cast<std::int32_t>(k & 0xffffffffu); }

// What the kept results standing on or reading one sheet read of it, and how far they reach on
// it: a shift of lines past the last row (column) a result reaches leaves it as it is, so a
// shift looks only at those reaching the shifted lines.
// The results reaching a sheet by the last line they reach, ordered, with those indexed since the
// last shift or merge beside them in no order.
struct Reach {
  struct Line {
    std::int32_t line;
    std::uint32_t slot;
    std::uint64_t stamp;
    bool operator<(const Line& o) const { return line < o.line; }
  };
  std::vector<Line> sorted, recent;
  void Add(std::int32_t line, const Reader& r, const std::vector<Entry>& slots) {
    recent.push_back(Line{line, r.slot, r.stamp});
    if (recent.size() > sorted.size() / 2 + 512) Merge(slots);
  }
  // The recent ones into the order, without those of results gone.
  void Merge(const std::vector<Entry>& slots) {
    auto gone = [&](const Line& l) { return slots[l.slot].stamp != l.stamp; };
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(), gone), sorted.end());
    recent.erase(std::remove_if(recent.begin(), recent.end(), gone), recent.end());
    std::sort(recent.begin(), recent.end());
    const auto middle = static_cast<std::ptrdiff_t>(sorted.size());
    sorted.insert(sorted.end(), recent.begin(), recent.end());
    std::inplace_merge(sorted.begin(), sorted.begin() + middle, sorted.end());
    recent.clear();
  }
  // Takes out the live results reaching line `at` or past it.
  std::vector<Reader> From(std::int32_t at, const std::vector<Entry>& slots) {
    std::vector<Reader> out;
    const auto from = std::lower_bound(sorted.begin(), sorted.end(), Line{at, 0, 0});
    for (auto it = from; it != sorted.end(); ++it)
      if (slots[it->slot].stamp == it->stamp) out.push_back(Reader{it->slot, it->stamp});
    sorted.erase(from, sorted.end());
    std::size_t left = 0;
    for (const Line& l : recent) {
      if (slots[l.slot].stamp != l.stamp) continue;
      if (l.line >= at)
        out.push_back(Reader{l.slot, l.stamp});
      else
        recent[left++] = l;
    }
    recent.resize(left);
    return out;
  }
  // Puts back results taken out from `at`, all reaching `at` or past it still.
  void PutBack(std::vector<Line>& lines) {
    std::sort(lines.begin(), lines.end());
    sorted.insert(sorted.end(), lines.begin(), lines.end());
  }
  void Clear() {
    sorted.clear();
    recent.clear();
  }
};

struct SheetIndex {
  std::unordered_map<std::uint64_t, std::vector<Reader>> cells;  // by Pack(column, row)
  std::map<std::int32_t, std::vector<Band>> columns;
  std::vector<Wide> wide;
  Reach lastRow, lastColumn;
  void Clear() {
    cells.clear();
    columns.clear();
    wide.clear();
    lastRow.Clear();
    lastColumn.Clear();
  }
};

// How an insert or delete of cells treats a block of its sheet: its cells stay where they are,
// all move by `offset` along the shift keeping their order, or the block gains, loses or
// reorders cells (a cell alone: it goes).
enum class Motion { Still, Moved, Changed };
Motion MotionOf(const Rect& r, const CellShift& s, std::int32_t& offset) {
  const std::int32_t lo = s.vertical ? r.top : r.left, hi = s.vertical ? r.bottom : r.right;
  const std::int32_t across_lo = s.vertical ? r.left : r.top, across_hi = s.vertical ? r.right : r.bottom;
  const std::int32_t max = s.vertical ? MaxRows : MaxColumns;
  if (across_hi < s.bandLo || across_lo > s.bandHi || hi < s.at) return Motion::Still;
  // Part of the block moves beside cells that stay, or whole lines see cells move inside them.
  if (across_lo < s.bandLo || across_hi > s.bandHi || (lo == 1 && hi == max)) return Motion::Changed;
  if (s.insert) {
    if (lo < s.at || std::int64_t{hi} + s.count > max) return Motion::Changed;
    offset = s.count;
    return Motion::Moved;
  }
  if (lo < s.at + s.count) return Motion::Changed;
  offset = -s.count;
  return Motion::Moved;
}

void Offset(Rect& r, const CellShift& s, std::int32_t offset) {
  if (s.vertical) {
    r.top += offset;
    r.bottom += offset;
  } else {
    r.left += offset;
    r.right += offset;
  }
}

class Keep {
 public:
  // Drops everything when cells changed since the last write told of, or the regional
  // settings (by which texts read as numbers and dates) changed.
  void Sync() {
    if (CellStore::ChangeCount() != acknowledged_) {
      DropAll();
      acknowledged_ = CellStore::ChangeCount();
      if (g_state && g_state->computations > 0) g_state->wrote = true;
    }
    if (!where_.empty() && regional_ != platform::runtime::Regional()) DropAll();
  }

  const KeptResult* Find(const CellKey& key) {
    Sync();
    if (where_.empty()) return nullptr;
    const auto it = where_.find(key);
    if (it == where_.end()) return nullptr;
    ++found_;
    return &slots_[it->second].kept;
  }

  void Add(const CellKey& key, const Variant& value, bool uncomputed, const CellRead* reads,
           std::size_t count, unsigned flags) {
    if (CellStore::ChangeCount() != acknowledged_) {
      // Cells changed while it was computed (a function wrote them): nothing of this read is kept.
      Sync();
      if (g_state) g_state->wrote = true;
      return;
    }
    if (where_.empty()) regional_ = platform::runtime::Regional();
    const std::uint64_t stamp = ++stamp_;
    if (reads_.size() + count > 2 * live_ + 4096) Compact();
    const auto [it, added] = where_.try_emplace(key, 0);
    if (added) {
      if (free_.empty()) {
        it->second = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
      } else {
        it->second = free_.back();
        free_.pop_back();
      }
    }
    const std::uint32_t slot = it->second;
    Entry& e = slots_[slot];
    live_ -= e.count;
    e.key = key;
    e.kept = KeptResult{value, uncomputed};
    e.stamp = stamp;
    e.first = static_cast<std::uint32_t>(reads_.size());
    e.count = static_cast<std::uint32_t>(count);
    e.flags = flags;
    Involve(key.sheet);
    for (std::size_t i = 0; i < count; ++i) Involve(reads[i].sheet);
    reads_.insert(reads_.end(), reads, reads + count);
    live_ += count;
    // Indexed at the next write that asks: results dropped whole before (by an insert) cost none.
    unindexed_.push_back(Reader{slot, stamp});
  }

  // The cells of `area` were written: their own results and every result that read them go,
  // and those that read those, and so on.
  void Written(Worksheet& ws, const Rect& area) {
    if (where_.empty()) return;
    IndexNew();
    EraseIn(ws, area);
    std::vector<CellRead> work{CellRead{&ws, area}};
    while (!work.empty() && !where_.empty()) {
      const CellRead changed = work.back();
      work.pop_back();
      DropReaders(changed, work);
    }
  }

  // Cells of `ws` moved as `s` says (ShiftCells): what cannot change moves with them, the rest
  // goes as a write drops it, found where things stood before. Only the results reaching the
  // shifted lines of the sheet are looked at.
  void Shift(Worksheet& ws, const CellShift& s) {
    // A sheet no kept result stands on or read: nothing kept moves or changes.
    if (where_.empty()) return;
    const auto sheet = sheets_.find(&ws);
    if (sheet == sheets_.end()) return;
    SheetIndex& x = sheet->second;  // elements of the table stay where they are as it grows
    // Moving the kept results pays while they are read between shifts (a deal, then the fits
    // reading the sheet again). Where few were read since the last shift (an import inserting
    // row after row), dropping them costs less, and is as exact.
    const std::size_t found = std::exchange(found_, 0);
    if (found * kMoveWorth < where_.size()) {
      DropAll();
      return;
    }
    IndexNew();
    auto& reach = s.vertical ? x.lastRow : x.lastColumn;
    std::vector<Reader> tail = reach.From(s.at, slots_);

    // Results reading names go on any shift of a sheet kept results involve.
    std::vector<Reader> gone, moved;
    for (const Reader& r : named_)
      if (Live(r)) gone.push_back(r);
    named_.clear();
    std::size_t stay = 0;  // the live results of the tail that are not gone, first in it
    for (const Reader& r : tail) {
      if (!Live(r)) continue;
      const Entry& e = slots_[r.slot];
      if (e.flags & kNamed) continue;
      std::int32_t offset = 0;
      Motion motion = e.key.sheet == &ws
                          ? MotionOf(Rect{e.key.row, e.key.column, e.key.row, e.key.column}, s, offset)
                          : Motion::Still;
      for (std::uint32_t i = e.first; i < e.first + e.count && motion != Motion::Changed; ++i)
        if (reads_[i].sheet == &ws)
          if (const Motion m = MotionOf(reads_[i].rect, s, offset); m != Motion::Still) motion = m;
      if (motion == Motion::Changed || (motion == Motion::Moved && (e.flags & kPlaced))) {
        gone.push_back(r);
        continue;
      }
      if (motion == Motion::Moved) moved.push_back(r);
      tail[stay++] = r;
    }
    tail.resize(stay);
    std::vector<CellRead> work;
    for (const Reader& r : gone) Drop(r, work);
    while (!work.empty() && !where_.empty()) {
      const CellRead changed = work.back();
      work.pop_back();
      DropReaders(changed, work);
    }
    // Those left move: their cells to where the cells went, their reads as references move,
    // and the index with them (what it holds of results gone leads nowhere as before).
    // The cells they read that moved move in the index too: every live reader of a cell that
    // moved moved with it. What the index holds of cells gone leads to results gone.
    std::vector<decltype(where_)::node_type> away;
    std::vector<decltype(x.cells)::node_type> cells;
    bool any = false;
    for (const Reader& r : moved) {
      if (!Live(r)) continue;
      any = true;
      Entry& e = slots_[r.slot];
      for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
        Rect& a = reads_[i].rect;
        std::int32_t offset = 0;
        if (reads_[i].sheet != &ws || MotionOf(a, s, offset) != Motion::Moved) continue;
        if (a.top == a.bottom && a.left == a.right)
          if (auto node = x.cells.extract(Pack(a.left, a.top)); !node.empty()) {
            node.key() = s.vertical ? Pack(a.left, a.top + offset) : Pack(a.left + offset, a.top);
            cells.push_back(std::move(node));
          }
        Offset(a, s, offset);
      }
      CellKey to = e.key;
      if (Follow(to, ws, s)) {
        auto node = where_.extract(e.key);
        node.key() = to;
        e.key = to;
        away.push_back(std::move(node));
      }
    }
    // The places moved to hold no kept result now: those there before moved on or went.
    for (auto& node : away) where_.insert(std::move(node));
    for (auto& node : cells) {
      auto done = x.cells.insert(std::move(node));
      if (!done.inserted) {
        // What stood there led to results gone only.
        auto& to = done.position->second;
        to.insert(to.end(), done.node.mapped().begin(), done.node.mapped().end());
      }
    }
    // How far the results left reach on the sheet now (those not moved as before).
    std::vector<Reach::Line> lines;
    for (const Reader& r : tail)
      if (Live(r)) lines.push_back(Reach::Line{ReachOn(slots_[r.slot], &ws, s.vertical), r.slot, r.stamp});
    reach.PutBack(lines);
    // With none moved, every live entry of the index stands where it stood.
    if (any) ShiftIndex(x, s);
  }

  void Acknowledge() { acknowledged_ = CellStore::ChangeCount(); }
  bool Acknowledged(std::uint64_t since) const { return acknowledged_ == since; }

  void DropAll() {
    if (where_.empty() && indexed_ == 0) return;
    where_.clear();
    slots_.clear();
    free_.clear();
    sheets_.clear();
    named_.clear();
    unindexed_.clear();
    reads_.clear();
    last_ = nullptr;
    indexed_ = live_ = 0;
  }

 private:
  SheetIndex& Involve(Worksheet* ws) {
    if (last_ && lastSheet_ == ws) return *last_;
    lastSheet_ = ws;
    last_ = &sheets_[ws];
    return *last_;
  }

  // Where a cell of `ws` went by the shift, if it moved (true); a cell that went stays put.
  static bool Follow(CellKey& key, const Worksheet& ws, const CellShift& s) {
    std::int32_t offset = 0;
    if (key.sheet != &ws ||
        MotionOf(Rect{key.row, key.column, key.row, key.column}, s, offset) != Motion::Moved)
      return false;
    (s.vertical ? key.row : key.column) += offset;
    return true;
  }

  // The last row (or column) a result's cell and reads reach on `ws`.
  std::int32_t ReachOn(const Entry& e, const Worksheet* ws, bool rows) const {
    std::int32_t last = 0;
    if (e.key.sheet == ws) last = rows ? e.key.row : e.key.column;
    for (std::uint32_t i = e.first; i < e.first + e.count; ++i)
      if (reads_[i].sheet == ws) last = std::max(last, rows ? reads_[i].rect.bottom : reads_[i].rect.right);
    return last;
  }

  // The bands and wide blocks of the shifted sheet's index after a shift (its cells moved with the
  // results that read them): every entry of a live result read a block that stayed or moved whole,
  // so each entry moves as its block did; readers name slots, which stay. Only the columns the
  // shift moves cells of are looked at. Nothing is indexed anew.
  void ShiftIndex(SheetIndex& x, const CellShift& s) {
    if (s.vertical) {
      for (auto it = x.columns.lower_bound(s.bandLo); it != x.columns.end() && it->first <= s.bandHi; ++it)
        for (Band& b : it->second) {
          std::int32_t offset = 0;
          if (MotionOf(Rect{b.top, it->first, b.bottom, it->first}, s, offset) == Motion::Moved) {
            b.top += offset;
            b.bottom += offset;
          }
        }
    } else {
      std::vector<std::pair<std::int32_t, Band>> across;  // bands moving to another column
      for (auto it = x.columns.lower_bound(s.at); it != x.columns.end();) {
        auto& bands = it->second;
        for (std::size_t i = 0; i < bands.size();) {
          const Band& b = bands[i];
          std::int32_t offset = 0;
          if (MotionOf(Rect{b.top, it->first, b.bottom, it->first}, s, offset) == Motion::Moved) {
            across.emplace_back(it->first + offset, b);
            bands[i] = bands.back();
            bands.pop_back();
            continue;
          }
          ++i;
        }
        it = bands.empty() ? x.columns.erase(it) : std::next(it);
      }
      for (const auto& [column, band] : across) x.columns[column].push_back(band);
    }

    for (Wide& w : x.wide) {
      std::int32_t offset = 0;
      if (MotionOf(w.rect, s, offset) == Motion::Moved) Offset(w.rect, s, offset);
    }
  }

  // The list of reads holds only those of kept results again.
  void Compact() {
    std::vector<CellRead> kept;
    kept.reserve(live_);
    for (Entry& e : slots_) {
      if (e.stamp == 0) continue;
      const auto first = static_cast<std::uint32_t>(kept.size());
      kept.insert(kept.end(), reads_.begin() + e.first, reads_.begin() + e.first + e.count);
      e.first = first;
    }
    reads_ = std::move(kept);
  }

  void IndexNew() {
    if (unindexed_.empty()) return;
    for (const Reader& r : unindexed_)
      if (Live(r)) Index(r.slot);
    unindexed_.clear();
    if (indexed_ > 2 * live_ + 4096) Rebuild();
  }

  void Index(std::uint32_t slot) {
    const Entry& e = slots_[slot];
    const Reader reader{slot, e.stamp};
    if (e.flags & kNamed) {
      // Without shifts between, results reading names kept again and again leave only those gone.
      if (named_.size() > 2 * where_.size() + 4096)
        named_.erase(std::remove_if(named_.begin(), named_.end(), [&](const Reader& r) { return !Live(r); }),
                     named_.end());
      named_.push_back(reader);
    }
    for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
      const CellRead& r = reads_[i];
      const Rect& a = r.rect;
      SheetIndex& x = Involve(r.sheet);
      if (a.top == a.bottom && a.left == a.right) {
        x.cells[Pack(a.left, a.top)].push_back(reader);
        ++indexed_;
      } else if (a.ColumnCount() <= kNarrow) {
        for (std::int32_t c = a.left; c <= a.right; ++c) {
          x.columns[c].push_back(Band{a.top, a.bottom, reader});
          ++indexed_;
        }
      } else {
        x.wide.push_back(Wide{a, reader});
        ++indexed_;
      }
    }
    // How far it reaches on each sheet it stands on or read.
    seen_.clear();
    auto reach = [&](Worksheet* ws) {
      if (std::find(seen_.begin(), seen_.end(), ws) != seen_.end()) return;
      seen_.push_back(ws);
      SheetIndex& x = Involve(ws);
      x.lastRow.Add(ReachOn(e, ws, true), reader, slots_);
      x.lastColumn.Add(ReachOn(e, ws, false), reader, slots_);
    };
    reach(e.key.sheet);
    for (std::uint32_t i = e.first; i < e.first + e.count; ++i) reach(reads_[i].sheet);
  }

  void Rebuild() {
    for (auto& [sheet, x] : sheets_) x.Clear();
    named_.clear();
    unindexed_.clear();
    indexed_ = 0;
    for (std::uint32_t slot = 0; slot < slots_.size(); ++slot)
      if (slots_[slot].stamp != 0) Index(slot);
  }

  bool Live(const Reader& r) const { return slots_[r.slot].stamp == r.stamp; }

  // Frees a kept result's slot; `where_` no longer names it.
  void Free(std::uint32_t slot) {
    Entry& e = slots_[slot];
    live_ -= e.count;
    e.stamp = 0;
    e.count = 0;
    e.kept = KeptResult{};
    free_.push_back(slot);
  }

  // Drops the result a reader stands for, if it still does; its cell then counts as changed.
  void Drop(const Reader& r, std::vector<CellRead>& work) {
    if (!Live(r)) return;
    const CellKey key = slots_[r.slot].key;
    where_.erase(key);
    Free(r.slot);
    work.push_back(CellRead{key.sheet, Rect{key.row, key.column, key.row, key.column}});
  }

  void EraseIn(Worksheet& ws, const Rect& a) {
    if (a.CellCount() <= static_cast<std::int64_t>(where_.size())) {
      for (std::int32_t c = a.left; c <= a.right; ++c)
        for (std::int32_t r = a.top; r <= a.bottom; ++r)
          if (const auto it = where_.find(CellKey{&ws, r, c}); it != where_.end()) {
            Free(it->second);
            where_.erase(it);
          }
      return;
    }
    for (auto it = where_.begin(); it != where_.end();) {
      if (it->first.sheet == &ws && a.Contains(it->first.row, it->first.column)) {
        Free(it->second);
        it = where_.erase(it);
      } else {
        ++it;
      }
    }
  }

  template <class T, class Meets>
  void Scan(std::vector<T>& list, Meets meets, std::vector<CellRead>& work) {
    for (std::size_t i = 0; i < list.size();) {
      T& x = list[i];
      const bool live = Live(x.reader);
      if (live && !meets(x)) {
        ++i;
        continue;
      }
      if (live) Drop(x.reader, work);
      x = list.back();
      list.pop_back();
      --indexed_;
    }
  }

  void DropReaders(const CellRead& changed, std::vector<CellRead>& work) {
    const auto sheet = sheets_.find(changed.sheet);
    if (sheet == sheets_.end()) return;
    SheetIndex& x = sheet->second;
    const Rect& a = changed.rect;
    auto take_cell = [&](auto it) {
      for (const Reader& r : it->second) Drop(r, work);
      indexed_ -= it->second.size();
      return x.cells.erase(it);
    };
    if (a.CellCount() <= static_cast<std::int64_t>(x.cells.size())) {
      for (std::int32_t c = a.left; c <= a.right; ++c)
        for (std::int32_t r = a.top; r <= a.bottom; ++r)
          if (const auto it = x.cells.find(Pack(c, r)); it != x.cells.end()) take_cell(it);
    } else {
      for (auto it = x.cells.begin(); it != x.cells.end();)
        it = a.Contains(PackedRow(it->first), PackedColumn(it->first)) ? take_cell(it) : std::next(it);
    }
    auto rows = [&](const Band& b) { return b.top <= a.bottom && b.bottom >= a.top; };
    if (a.ColumnCount() <= static_cast<std::int32_t>(x.columns.size())) {
      for (std::int32_t c = a.left; c <= a.right; ++c)
        if (const auto it = x.columns.find(c); it != x.columns.end()) {
          Scan(it->second, rows, work);
          if (it->second.empty()) x.columns.erase(it);
        }
    } else {
      for (auto it = x.columns.lower_bound(a.left); it != x.columns.end() && it->first <= a.right;) {
        Scan(it->second, rows, work);
        it = it->second.empty() ? x.columns.erase(it) : std::next(it);
      }
    }
    Scan(
        x.wide, [&](const Wide& w) { return Intersect(w.rect, a).has_value(); }, work);
  }

  std::unordered_map<CellKey, std::uint32_t, CellKeyHash> where_;  // the slot of each kept result
  std::vector<Entry> slots_;
  std::vector<std::uint32_t> free_;  // slots no kept result holds
  // The sheets kept results stood on or read since all were dropped, with what they read there.
  std::unordered_map<Worksheet*, SheetIndex> sheets_;
  Worksheet* lastSheet_ = nullptr;
  SheetIndex* last_ = nullptr;
  std::vector<Reader> named_;      // results reading names (some perhaps gone)
  std::vector<Reader> unindexed_;  // results kept since the index was last brought up to date
  std::vector<CellRead> reads_;    // what the kept results read, each result's in a run
  std::vector<Worksheet*> seen_;
  std::size_t indexed_ =
      0;  // entries of the indexes of cells, columns and wide blocks, some perhaps for results gone
  std::size_t live_ = 0;  // reads of the kept results
  std::uint64_t stamp_ = 0;
  std::size_t found_ = 0;  // kept results found since the last shift
  // A shift moves the kept results when at least one in this many was found since the last one.
  static constexpr std::size_t kMoveWorth = 64;
  std::uint64_t acknowledged_ = 0;
  platform::runtime::RegionalSettings regional_;
};

// Never destroyed: sheets that go at the process's exit still tell it.
Keep& Kept() {
  static Keep* keep = new Keep;
  return *keep;
}

}  // namespace

const KeptResult* FindKept(const CellKey& key) { return Kept().Find(key); }

bool IsKept(const CellKey& key) { return FindKept(key) != nullptr; }

void KeepResult(const CellKey& key, const Variant& value, bool uncomputed, const CellRead* reads,
                std::size_t count, unsigned flags) {
  Kept().Add(key, value, uncomputed, reads, count, flags);
}

namespace {

// The functions whose value depends on the values they are given alone: not on where their cell
// or what they read stands (ROW, COLUMN), hidden rows (SUBTOTAL), the clock or the text of a
// reference (NOW, INDIRECT, OFFSET), nor on anything an add-in's function may look at. In order.
constexpr std::string_view kValuesOnly[] = {
    "ABS",        "AND",     "AVERAGE",    "AVERAGEIF",  "CEILING",    "CHOOSE",   "COLUMNS", "CONCATENATE",
    "COUNT",      "COUNTA",  "COUNTBLANK", "COUNTIF",    "COUNTIFS",   "DATE",     "DATEDIF", "DATEVALUE",
    "DAY",        "EDATE",   "EOMONTH",    "ERROR.TYPE", "EXACT",      "FALSE",    "FIND",    "FIXED",
    "FLOOR",      "FV",      "HLOOKUP",    "HOUR",       "IF",         "IFERROR",  "INDEX",   "INT",
    "IRR",        "ISBLANK", "ISERR",      "ISERROR",    "ISNA",       "ISNUMBER", "ISTEXT",  "LARGE",
    "LEFT",       "LEN",     "LOWER",      "MATCH",      "MAX",        "MEDIAN",   "MID",     "MIN",
    "MINUTE",     "MOD",     "MODE",       "MONTH",      "NA",         "NOT",      "NPV",     "OR",
    "PERCENTILE", "PI",      "PMT",        "PROPER",     "PV",         "QUARTILE", "RANK",    "RATE",
    "REPT",       "RIGHT",   "ROUND",      "ROUNDDOWN",  "ROUNDUP",    "ROWS",     "SEARCH",  "SECOND",
    "SIGN",       "SMALL",   "SQRT",       "STDEV",      "SUBSTITUTE", "SUM",      "SUMIF",   "SUMIFS",
    "SUMPRODUCT", "TEXT",    "TIME",       "TIMEVALUE",  "TRIM",       "TRUE",     "TRUNC",   "UPPER",
    "VALUE",      "VAR",     "VLOOKUP",    "WEEKDAY",    "XOR",        "YEAR"};
static_assert(std::is_sorted(std::begin(kValuesOnly), std::end(kValuesOnly)));

bool ValuesOnly(std::string_view name) {
  constexpr std::string_view kPrefix = "_xlfn.";
  if (name.size() > kPrefix.size() && name.substr(0, kPrefix.size()) == kPrefix)
    name.remove_prefix(kPrefix.size());
  char upper[16];
  if (name.empty() || name.size() > sizeof upper) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  const std::string_view key(upper, name.size());
  return std::binary_search(std::begin(kValuesOnly), std::end(kValuesOnly), key);
}

}  // namespace

unsigned PlaceFlags(const FormulaNode& root) {
  unsigned flags = 0;
  std::vector<const FormulaNode*> work{&root};
  while (!work.empty() && flags != (kPlaced | kNamed)) {
    const FormulaNode& n = *work.back();
    work.pop_back();
    if (n.kind == NK::Name) flags |= kNamed;
    if (n.kind == NK::Call && (!n.prefix.empty() || !ValuesOnly(n.text))) flags |= kPlaced;
    for (const FormulaNode& a : n.args) work.push_back(&a);
  }
  return flags;
}

void DropKeptResults() { Kept().DropAll(); }

bool HasKeptResult(Worksheet& ws, std::int32_t row, std::int32_t column) {
  return IsKept(CellKey{&ws, row, column});
}

CellsWrite::CellsWrite() noexcept : since_(CellStore::ChangeCount()) {}

void CellsWrite::Done(Worksheet& ws, const std::vector<Rect>& areas, bool contents) {
  Keep& keep = Kept();
  if (!keep.Acknowledged(since_) || (g_state && g_state->depth > 0)) {
    // Cells changed before unannounced, or a formula's function wrote cells as it was computed.
    keep.DropAll();
  } else {
    for (const Rect& a : areas) keep.Written(ws, a);
  }
  keep.Acknowledge();
  if (g_state) {
    // Whatever this read computed may have read the cells before: none of it is kept.
    g_state->wrote = true;
    ++g_state->unkeptMet;
  }
  if (contents) MakeCalculationDue(ws);
}

CellsShift::CellsShift() noexcept : since_(CellStore::ChangeCount()) {}

void CellsShift::Done(Worksheet& ws, const CellShift& s) {
  MakeCalculationDue(ws);
  Keep& keep = Kept();
  if (!keep.Acknowledged(since_) || g_state) {
    // As any change of cells without saying where: the next read drops whatever it finds kept.
    keep.DropAll();
    return;
  }
  keep.Shift(ws, s);
  keep.Acknowledge();
}

void NoteRangeRead(Worksheet* ws, const std::vector<Rect>& areas) {
  if (!g_state || g_state->userCalls == 0 || g_state->frames.empty() || !ws) return;
  std::vector<CellRead>& reads = g_state->reads;
  // A cell of a range the function was given (Item, Offset inside it) is read already: only the
  // first reads, the arguments', are looked at, so that a walk over a long range costs no more.
  const std::size_t begin = g_state->frames.back(), end = std::min(reads.size(), begin + 8);
  for (const Rect& a : areas) {
    bool inside = false;
    for (std::size_t i = begin; i < end && !inside; ++i) {
      const CellRead& r = reads[i];
      inside = r.sheet == ws && r.rect.top <= a.top && r.rect.bottom >= a.bottom && r.rect.left <= a.left &&
               r.rect.right >= a.right;
    }
    if (!inside) reads.push_back(CellRead{ws, a});
  }
}

void NoteUnrecordedRead() {
  if (g_state && g_state->userCalls > 0) ++g_state->unkeptMet;
}

}  // namespace platform::host::detail
