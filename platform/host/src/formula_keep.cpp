// Results of formulas kept across reads: a formula's result stays until a cell it read changes,
// so that reading it again costs a look-up. What each kept result read is indexed by the cells
// and blocks it read, so that a write finds the results it makes old (and those that read them,
// in turn) without a walk over every kept result. What may change results without a write of
// cells saying where (names, sheets, workbooks, functions, hidden rows, the regional settings,
// or cells changed through the store directly) drops them all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// A kept result that read a cell or block, as it was when it was kept (a result kept again
// has another stamp, so what the former one read no longer leads to it).
struct Reader {
  CellKey key;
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
  KeptResult kept;
  std::uint64_t stamp = 0;
  std::uint32_t first = 0, count = 0;  // its reads in the keep's list of them
  unsigned flags = 0;                  // kPlaced, kNamed
  // The last row and column its cell and reads reach, on any sheet: a shift of lines past them
  // leaves it as it is.
  std::int32_t lastRow = 0, lastColumn = 0;
  void Reach(const CellKey& key, const CellRead* reads) {
    lastRow = key.row;
    lastColumn = key.column;
    for (std::uint32_t i = 0; i < count; ++i) {
      lastRow = std::max(lastRow, reads[i].rect.bottom);
      lastColumn = std::max(lastColumn, reads[i].rect.right);
    }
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
    if (!results_.empty() && regional_ != platform::runtime::Regional()) DropAll();
  }

  const KeptResult* Find(const CellKey& key) {
    Sync();
    if (results_.empty()) return nullptr;
    const auto it = results_.find(key);
    if (it == results_.end()) return nullptr;
    ++found_;
    return &it->second.kept;
  }

  void Add(const CellKey& key, const Variant& value, bool uncomputed, const CellRead* reads,
           std::size_t count, unsigned flags) {
    if (CellStore::ChangeCount() != acknowledged_) {
      // Cells changed while it was computed (a function wrote them): nothing of this read is kept.
      Sync();
      if (g_state) g_state->wrote = true;
      return;
    }
    if (results_.empty()) regional_ = platform::runtime::Regional();
    const std::uint64_t stamp = ++stamp_;
    if (reads_.size() + count > 2 * live_ + 4096) Compact();
    Entry& e = results_[key];
    live_ -= e.count;
    e.kept = KeptResult{value, uncomputed};
    e.stamp = stamp;
    e.first = static_cast<std::uint32_t>(reads_.size());
    e.count = static_cast<std::uint32_t>(count);
    e.flags = flags;
    e.Reach(key, reads);
    Involve(key.sheet);
    for (std::size_t i = 0; i < count; ++i) Involve(reads[i].sheet);
    reads_.insert(reads_.end(), reads, reads + count);
    live_ += count;
    // Indexed at the next write that asks: results dropped whole before (by an insert) cost none.
    unindexed_.push_back(Reader{key, stamp});
  }

  // The cells of `area` were written: their own results and every result that read them go,
  // and those that read those, and so on.
  void Written(Worksheet& ws, const Rect& area) {
    if (results_.empty()) return;
    IndexNew();
    EraseIn(ws, area);
    std::vector<CellRead> work{CellRead{&ws, area}};
    while (!work.empty() && !results_.empty()) {
      const CellRead changed = work.back();
      work.pop_back();
      DropReaders(changed, work);
    }
  }

  // Cells of `ws` moved as `s` says (ShiftCells): what cannot change moves with them, the rest
  // goes as a write drops it, found where things stood before.
  void Shift(Worksheet& ws, const CellShift& s) {
    // A sheet no kept result stands on or read: nothing kept moves or changes.
    if (results_.empty() || std::find(sheets_.begin(), sheets_.end(), &ws) == sheets_.end()) return;
    // Moving the kept results costs a walk over all of them; it pays while they are read between
    // shifts (a deal, then the fits reading the sheet again). Where few were read since the last
    // shift (an import inserting row after row), dropping them costs less, and is as exact.
    const std::size_t found = std::exchange(found_, 0);
    if (found * kMoveWorth < results_.size()) {
      DropAll();
      return;
    }
    IndexNew();
    std::vector<Reader> gone, moved;
    for (const auto& [key, e] : results_) {
      if (!(e.flags & kNamed) && (s.vertical ? e.lastRow : e.lastColumn) < s.at) continue;
      const Reader me{key, e.stamp};
      if (e.flags & kNamed) {
        gone.push_back(me);
        continue;
      }
      std::int32_t offset = 0;
      Motion motion = key.sheet == &ws ? MotionOf(Rect{key.row, key.column, key.row, key.column}, s, offset)
                                       : Motion::Still;
      for (std::uint32_t i = e.first; i < e.first + e.count && motion != Motion::Changed; ++i)
        if (reads_[i].sheet == &ws)
          if (const Motion m = MotionOf(reads_[i].rect, s, offset); m != Motion::Still) motion = m;
      if (motion == Motion::Changed || (motion == Motion::Moved && (e.flags & kPlaced)))
        gone.push_back(me);
      else if (motion == Motion::Moved)
        moved.push_back(me);
    }
    std::vector<CellRead> work;
    for (const Reader& r : gone) Drop(r, work);
    while (!work.empty() && !results_.empty()) {
      const CellRead changed = work.back();
      work.pop_back();
      DropReaders(changed, work);
    }
    // Those left move: their cells to where the cells went, their reads as references move,
    // and the index with them (what it holds of results gone leads nowhere as before).
    std::vector<decltype(results_)::node_type> away;
    for (const Reader& r : moved) {
      const auto it = results_.find(r.key);
      if (it == results_.end() || it->second.stamp != r.stamp) continue;
      Entry& e = it->second;
      for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
        std::int32_t offset = 0;
        if (reads_[i].sheet == &ws && MotionOf(reads_[i].rect, s, offset) == Motion::Moved)
          Offset(reads_[i].rect, s, offset);
      }
      CellKey to = r.key;
      const bool follows = Follow(to, ws, s);
      e.Reach(to, reads_.data() + e.first);
      if (follows) {
        auto node = results_.extract(it);
        node.key() = to;
        away.push_back(std::move(node));
      }
    }
    // The places moved to hold no kept result now: those there before moved on or went.
    for (auto& node : away) results_.insert(std::move(node));
    // With none moved, every live entry of the index stands where it stood.
    if (!moved.empty()) ShiftIndex(ws, s);
  }

  void Acknowledge() { acknowledged_ = CellStore::ChangeCount(); }
  bool Acknowledged(std::uint64_t since) const { return acknowledged_ == since; }

  void DropAll() {
    if (results_.empty() && indexed_ == 0) return;
    results_.clear();
    cells_.clear();
    columns_.clear();
    wide_.clear();
    unindexed_.clear();
    reads_.clear();
    sheets_.clear();
    indexed_ = live_ = 0;
  }

 private:
  void Involve(Worksheet* ws) {
    if (sheets_.empty() || sheets_.back() != ws)
      if (std::find(sheets_.begin(), sheets_.end(), ws) == sheets_.end()) sheets_.push_back(ws);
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

  // The index after a shift: every entry of a live result read a block that stayed or moved whole,
  // so each entry moves as its block did, and each reader goes where its result went. Nothing is
  // indexed anew.
  void ShiftIndex(Worksheet& ws, const CellShift& s) {
    std::vector<decltype(cells_)::node_type> away;
    for (auto it = cells_.begin(); it != cells_.end();) {
      for (Reader& r : it->second) Follow(r.key, ws, s);
      CellKey to = it->first;
      std::int32_t offset = 0;
      const Motion m =
          to.sheet == &ws ? MotionOf(Rect{to.row, to.column, to.row, to.column}, s, offset) : Motion::Still;
      if (m == Motion::Still) {
        ++it;
        continue;
      }
      const auto next = std::next(it);
      if (m == Motion::Changed) {
        // The cell went: whatever read it went with it.
        indexed_ -= it->second.size();
        cells_.erase(it);
      } else {
        Follow(to, ws, s);
        auto node = cells_.extract(it);
        node.key() = to;
        away.push_back(std::move(node));
      }
      it = next;
    }
    for (auto& node : away) cells_.insert(std::move(node));

    std::vector<std::pair<std::int32_t, Band>> across;  // bands moving to another column
    for (auto& [column, bands] : columns_) {
      const bool own = column.sheet == &ws;
      for (std::size_t i = 0; i < bands.size();) {
        Band& b = bands[i];
        Follow(b.reader.key, ws, s);
        std::int32_t offset = 0;
        if (own &&
            MotionOf(Rect{b.top, column.column, b.bottom, column.column}, s, offset) == Motion::Moved) {
          if (s.vertical) {
            b.top += offset;
            b.bottom += offset;
          } else {
            across.emplace_back(column.column + offset, b);
            b = bands.back();
            bands.pop_back();
            continue;
          }
        }
        ++i;
      }
    }
    for (const auto& [column, band] : across) columns_[CellKey{&ws, 0, column}].push_back(band);
    for (auto it = columns_.begin(); it != columns_.end();)
      it = it->second.empty() ? columns_.erase(it) : std::next(it);

    for (auto& [sheet, list] : wide_)
      for (Wide& w : list) {
        Follow(w.reader.key, ws, s);
        std::int32_t offset = 0;
        if (sheet == &ws && MotionOf(w.rect, s, offset) == Motion::Moved) Offset(w.rect, s, offset);
      }
  }

  // The list of reads holds only those of kept results again.
  void Compact() {
    std::vector<CellRead> kept;
    kept.reserve(live_);
    for (auto& [key, e] : results_) {
      const auto first = static_cast<std::uint32_t>(kept.size());
      kept.insert(kept.end(), reads_.begin() + e.first, reads_.begin() + e.first + e.count);
      e.first = first;
    }
    reads_ = std::move(kept);
  }

  void IndexNew() {
    if (unindexed_.empty()) return;
    for (const Reader& r : unindexed_)
      if (const auto it = results_.find(r.key); it != results_.end() && it->second.stamp == r.stamp)
        Index(r.key, it->second);
    unindexed_.clear();
    if (indexed_ > 2 * live_ + 4096) Rebuild();
  }

  void Index(const CellKey& key, const Entry& e) {
    const Reader reader{key, e.stamp};
    for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
      const CellRead& r = reads_[i];
      const Rect& a = r.rect;
      if (a.top == a.bottom && a.left == a.right) {
        cells_[CellKey{r.sheet, a.top, a.left}].push_back(reader);
        ++indexed_;
      } else if (a.ColumnCount() <= kNarrow) {
        for (std::int32_t c = a.left; c <= a.right; ++c) {
          columns_[CellKey{r.sheet, 0, c}].push_back(Band{a.top, a.bottom, reader});
          ++indexed_;
        }
      } else {
        wide_[r.sheet].push_back(Wide{a, reader});
        ++indexed_;
      }
    }
  }

  void Rebuild() {
    cells_.clear();
    columns_.clear();
    wide_.clear();
    unindexed_.clear();
    indexed_ = 0;
    for (const auto& [key, e] : results_) Index(key, e);
  }

  bool Live(const Reader& r) const {
    const auto it = results_.find(r.key);
    return it != results_.end() && it->second.stamp == r.stamp;
  }

  // Drops the result a reader stands for, if it still does; its cell then counts as changed.
  void Drop(const Reader& r, std::vector<CellRead>& work) {
    const auto it = results_.find(r.key);
    if (it == results_.end() || it->second.stamp != r.stamp) return;
    live_ -= it->second.count;
    results_.erase(it);
    work.push_back(CellRead{r.key.sheet, Rect{r.key.row, r.key.column, r.key.row, r.key.column}});
  }

  void EraseIn(Worksheet& ws, const Rect& a) {
    auto erase = [&](auto it) {
      live_ -= it->second.count;
      return results_.erase(it);
    };
    if (a.CellCount() <= static_cast<std::int64_t>(results_.size())) {
      for (std::int32_t c = a.left; c <= a.right; ++c)
        for (std::int32_t r = a.top; r <= a.bottom; ++r)
          if (const auto it = results_.find(CellKey{&ws, r, c}); it != results_.end()) erase(it);
      return;
    }
    for (auto it = results_.begin(); it != results_.end();)
      it = it->first.sheet == &ws && a.Contains(it->first.row, it->first.column) ? erase(it) : std::next(it);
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
    Worksheet* ws = changed.sheet;
    const Rect& a = changed.rect;
    auto take_cell = [&](auto it) {
      for (const Reader& r : it->second) Drop(r, work);
      indexed_ -= it->second.size();
      return cells_.erase(it);
    };
    if (a.CellCount() <= static_cast<std::int64_t>(cells_.size())) {
      for (std::int32_t c = a.left; c <= a.right; ++c)
        for (std::int32_t r = a.top; r <= a.bottom; ++r)
          if (const auto it = cells_.find(CellKey{ws, r, c}); it != cells_.end()) take_cell(it);
    } else {
      for (auto it = cells_.begin(); it != cells_.end();)
        it = it->first.sheet == ws && a.Contains(it->first.row, it->first.column) ? take_cell(it)
                                                                                  : std::next(it);
    }
    auto rows = [&](const Band& b) { return b.top <= a.bottom && b.bottom >= a.top; };
    if (a.ColumnCount() <= static_cast<std::int32_t>(columns_.size())) {
      for (std::int32_t c = a.left; c <= a.right; ++c)
        if (const auto it = columns_.find(CellKey{ws, 0, c}); it != columns_.end()) {
          Scan(it->second, rows, work);
          if (it->second.empty()) columns_.erase(it);
        }
    } else {
      for (auto it = columns_.begin(); it != columns_.end();) {
        if (it->first.sheet == ws && it->first.column >= a.left && it->first.column <= a.right)
          Scan(it->second, rows, work);
        it = it->second.empty() ? columns_.erase(it) : std::next(it);
      }
    }
    if (const auto it = wide_.find(ws); it != wide_.end()) {
      Scan(
          it->second, [&](const Wide& w) { return Intersect(w.rect, a).has_value(); }, work);
      if (it->second.empty()) wide_.erase(it);
    }
  }

  std::unordered_map<CellKey, Entry, CellKeyHash> results_;
  // What the kept results read: single cells, bands of a column (keyed by row 0) and wide blocks.
  std::unordered_map<CellKey, std::vector<Reader>, CellKeyHash> cells_;
  std::unordered_map<CellKey, std::vector<Band>, CellKeyHash> columns_;
  std::unordered_map<Worksheet*, std::vector<Wide>> wide_;
  std::vector<Reader> unindexed_;   // results kept since the index was last brought up to date
  std::vector<CellRead> reads_;     // what the kept results read, each result's in a run
  std::vector<Worksheet*> sheets_;  // the sheets kept results stood on or read since all were dropped
  std::size_t indexed_ = 0;         // entries of the three indexes, some perhaps for results gone
  std::size_t live_ = 0;            // reads of the kept results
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
