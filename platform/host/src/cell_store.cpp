#include "platform/host/cell_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mdds/multi_type_vector.hpp>
#include <mdds/multi_type_vector/trait.hpp>
#include <new>
#include <utility>

#include "platform/host/detail/formula.h"

namespace platform::host {

// The rows of a column as positions from 0: blocks of consecutive stored rows hold their
// cells' slots, empty blocks the gaps between them. Its length is at least the grid's rows.
class ColumnIndex {
 public:
  using Vector = mdds::multi_type_vector<mdds::mtv::element_block_func>;
  using Slots = mdds::mtv::uint32_element_block;
  static constexpr mdds::mtv::element_t kSlots = mdds::mtv::element_type_uint32;

  Vector rows;
  Vector::iterator last = rows.begin();  // where the last change was, as a hint for the next

  ColumnIndex() = default;
  ColumnIndex(const ColumnIndex& o) : rows(o.rows), last(rows.begin()) {}

  void Cover(std::size_t pos) {
    if (pos < rows.size()) return;
    rows.resize(std::max<std::size_t>({pos + 1, static_cast<std::size_t>(MaxRows), rows.size() * 2}));
    last = rows.begin();
  }
};

CellSlab::CellSlab(CellSlab&& o) noexcept
    : chunks_(std::move(o.chunks_)),
      used_(std::exchange(o.used_, 0)),
      spare_(std::move(o.spare_)),
      formulas_(std::move(o.formulas_)),
      formulaSlot_(std::move(o.formulaSlot_)),
      listedAt_(std::move(o.listedAt_)),
      stale_(std::exchange(o.stale_, false)) {
  o.chunks_.clear();
  o.spare_.clear();
  o.formulas_ = ColumnFormulas{};
  o.formulaSlot_.clear();
  o.listedAt_.clear();
  Register();
}

CellSlab& CellSlab::operator=(CellSlab&& o) noexcept {
  if (this != &o) {
    clear();
    chunks_ = std::move(o.chunks_);
    used_ = std::exchange(o.used_, 0);
    spare_ = std::move(o.spare_);
    formulas_ = std::move(o.formulas_);
    formulaSlot_ = std::move(o.formulaSlot_);
    listedAt_ = std::move(o.listedAt_);
    stale_ = std::exchange(o.stale_, false);
    o.chunks_.clear();
    o.spare_.clear();
    o.formulas_ = ColumnFormulas{};
    o.formulaSlot_.clear();
    o.listedAt_.clear();
    Register();
  }
  return *this;
}

namespace {

// The chunks of every slab by their first cell, so that a formula slot that changes finds
// the slab and slot it lies in. Never destroyed, as cells may be let go late at exit.
struct ChunkOwner {
  std::uintptr_t end;  // one past the chunk's last cell
  CellSlab* slab;
  std::uint32_t base;  // the slot of the chunk's first cell
};
using ChunkMap = std::map<std::uintptr_t, ChunkOwner>;
ChunkMap& Chunks() {
  static ChunkMap* const chunks = new ChunkMap;
  return *chunks;
}
// The chunk found last: runs of writes into one column find it again at once.
const ChunkMap::value_type* last_chunk = nullptr;

}  // namespace

void CellSlab::Register() noexcept {
  ChunkMap& chunks = Chunks();
  for (unsigned k = 0; k < chunks_.size(); ++k) {
    const auto begin = reinterpret_cast<std::uintptr_t>(chunks_[k]);
    const ChunkOwner owner{begin + sizeof(Cell) * ChunkSize(k), this, Base(k)};
    try {
      chunks.insert_or_assign(begin, owner);
    } catch (...) {  // the slab's formulas are then found from its cells
      stale_ = true;
    }
  }
}

void CellSlab::Unregister() noexcept {
  ChunkMap& chunks = Chunks();
  for (Cell* chunk : chunks_) chunks.erase(reinterpret_cast<std::uintptr_t>(chunk));
  last_chunk = nullptr;
}

void CellSlab::NoteFormula(const void* at) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(at);
  const ChunkMap::value_type* hit = last_chunk;
  if (!hit || a < hit->first || a >= hit->second.end) {
    const ChunkMap& chunks = Chunks();
    auto it = chunks.upper_bound(a);
    if (it == chunks.begin()) return;
    --it;
    if (a >= it->second.end) return;  // a slot outside every slab: a cell on its way
    hit = last_chunk = &*it;
  }
  CellSlab& slab = *hit->second.slab;
  if (slab.stale_) return;
  const auto slot = hit->second.base + static_cast<std::uint32_t>((a - hit->first) / sizeof(Cell));
  try {
    slab.Listed(slot);
  } catch (...) {
    slab.stale_ = true;
  }
}

void CellSlab::Listed(std::uint32_t slot) {
  Formula* f = (*this)[slot].formula.get();
  if (slot >= listedAt_.size()) {
    if (!f) return;
    listedAt_.resize(std::max<std::size_t>(slot + 1, listedAt_.size() * 2), 0);
  }
  const std::uint32_t at = listedAt_[slot];
  if (f) {
    FormulaReach entry{f};
    entry.Measure();
    if (at) {
      formulas_.list[at - 1] = entry;
    } else {
      formulaSlot_.push_back(slot);
      try {
        formulas_.list.push_back(entry);
      } catch (...) {
        formulaSlot_.pop_back();
        throw;
      }
      listedAt_[slot] = static_cast<std::uint32_t>(formulas_.list.size());
    }
    formulas_.Widen(entry);
  } else if (at) {
    // The last listed formula takes the place of the one dropped.
    const std::size_t last = formulas_.list.size() - 1;
    formulas_.list[at - 1] = formulas_.list[last];
    formulaSlot_[at - 1] = formulaSlot_[last];
    listedAt_[formulaSlot_[at - 1]] = at;
    formulas_.list.pop_back();
    formulaSlot_.pop_back();
    listedAt_[slot] = 0;
  }
}

ColumnFormulas& CellSlab::Formulas() {
  if (stale_) {
    formulas_ = ColumnFormulas{};
    formulaSlot_.clear();
    listedAt_.clear();
    stale_ = false;
    Register();  // a chunk the look-up missed is told again (or the list found again next time)
    try {
      for (std::uint32_t slot = 0; slot < used_; ++slot) Listed(slot);
    } catch (...) {
      stale_ = true;  // no list to give: found again on the next call
      throw;
    }
  }
  return formulas_;
}

std::size_t CellSlab::CountFormulas() const noexcept {
  std::size_t n = 0;
  for (std::uint32_t slot = 0; slot < used_; ++slot) n += (*this)[slot].formula.empty() ? 0 : 1;
  return n;
}

namespace {

// Large chunks are asked for in huge pages where the system gives them on request: a column
// of many cells is then filled with a few page faults instead of one per 4 KiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Cells whose pages are made resident at once in a large chunk (32 KiB).
constexpr std::uint32_t kWindow = 1024;

void* AllocateChunk(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new (bytes, std::align_val_t{alignof(Cell)});
  void* p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
  if (!p) throw std::bad_alloc();
  ::madvise(p, bytes, MADV_HUGEPAGE);  // advice only: without it the chunk works the same
  return p;
}

// Makes the pages of a window of a chunk resident in one call, ahead of the cells about to be
// built there: one entry into the system instead of a page fault a page.
void Prefault(void* from, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t start = (at + page - 1) & ~(page - 1);
  const std::uintptr_t end = (at + bytes) & ~(page - 1);
  // The window's whole pages, reached from `from` itself rather than from a number made an address.
  if (end > start)
    ::madvise(static_cast<char*>(from) + (start - at), end - start, MADV_POPULATE_WRITE);  // advice only
#else
  (void)from;
  (void)bytes;
#endif
}

void FreeChunk(void* p, std::size_t bytes) noexcept {
  if (bytes < kHugePage)
    ::operator delete (p, std::align_val_t{alignof(Cell)});
  else
    std::free(p);
}

}  // namespace

bool CellSlab::OpensWindow(std::uint32_t slot, unsigned k) noexcept {
  return (slot - Base(k)) % kWindow == 0 && ChunkSize(k) >= 2 * kWindow;
}

Cell* CellSlab::Grow() {
  const std::uint32_t slot = used_;
  const unsigned k = Chunk(slot);
  if (k == chunks_.size()) {
    chunks_.reserve(chunks_.size() + 1);
    Cell* chunk = static_cast<Cell*>(AllocateChunk(sizeof(Cell) * ChunkSize(k)));
    chunks_.push_back(chunk);
    try {
      Chunks().emplace(reinterpret_cast<std::uintptr_t>(chunk),
                       ChunkOwner{reinterpret_cast<std::uintptr_t>(chunk + ChunkSize(k)), this, Base(k)});
    } catch (...) {
      stale_ = true;
    }
  }
  Cell* at = &chunks_[k][slot - Base(k)];
  if (OpensWindow(slot, k)) Prefault(at, kWindow * sizeof(Cell));
  return at;
}

std::uint32_t CellSlab::Add(Cell&& cell) {
  if (!spare_.empty()) {
    const std::uint32_t slot = spare_.back();
    spare_.pop_back();
    (*this)[slot] = std::move(cell);
    return slot;
  }
  new (Grow()) Cell(std::move(cell));
  return used_++;
}

std::uint32_t CellSlab::Add(StyleId style) {
  if (!spare_.empty()) {
    const std::uint32_t slot = spare_.back();
    spare_.pop_back();
    (*this)[slot].style = style;  // a freed slot holds an empty cell
    return slot;
  }
  Cell* at = new (Grow()) Cell();
  at->style = style;
  return used_++;
}

std::uint32_t CellSlab::AddRun(std::uint32_t n, StyleId style, CellVisit* visit, std::int32_t firstRow) {
  const std::uint32_t first = used_;
  for (std::uint32_t i = 0; i < n;) {
    // The slots that lie in the next slot's chunk, built in one loop.
    const unsigned k = Chunk(used_);
    Cell* const chunk = Grow();  // makes the chunk when it is new
    const std::uint32_t room = std::min(n - i, Base(k) + ChunkSize(k) - used_);
    for (std::uint32_t j = 0; j < room; ++j, ++i) {
      Cell* at = chunk + j;
      if (j > 0 && OpensWindow(used_, k)) Prefault(at, kWindow * sizeof(Cell));
      new (at) Cell();
      at->style = style;
      ++used_;
      if (visit) (*visit)(firstRow + static_cast<std::int32_t>(i), *at);
    }
  }
  return first;
}

void CellSlab::Free(std::uint32_t slot) noexcept {
  (*this)[slot] = Cell{};
  spare_.push_back(slot);
}

void CellSlab::clear() noexcept {
  // The cells go with their formulas: nothing to list as they do.
  Unregister();
  for (std::uint32_t i = 0; i < used_; ++i) (*this)[i].~Cell();
  formulas_ = ColumnFormulas{};
  formulaSlot_.clear();
  listedAt_.clear();
  stale_ = false;
  for (unsigned k = 0; k < chunks_.size(); ++k) FreeChunk(chunks_[k], sizeof(Cell) * ChunkSize(k));
  chunks_.clear();
  spare_.clear();
  used_ = 0;
}

namespace {
std::uint64_t g_edit_stamp = 0;
}  // namespace

std::uint64_t Column::EditStamp() noexcept { return g_edit_stamp; }

void Column::LoseEdits() noexcept {
  lostUpTo_ = ++g_edit_stamp;
  if (edits_) edits_->count = 0;
}

void Column::Note(ColumnEdit::Kind kind, std::int32_t a, std::int32_t b) noexcept {
  const std::uint64_t stamp = ++g_edit_stamp;
  if (!edits_) {
    edits_.reset(new (std::nothrow) EditLog);
    if (!edits_) {
      lostUpTo_ = stamp;
      return;
    }
  }
  EditLog& log = *edits_;
  if (log.count > 0) {
    // Rows next to the last rows noted join them: a walk down a column is one change.
    ColumnEdit& last = log.ring[(log.head + log.count - 1) % EditLog::kSize];
    if (kind == ColumnEdit::Rows && last.kind == ColumnEdit::Rows && a <= last.b + 1 && b >= last.a - 1) {
      last = {stamp, std::min(a, last.a), std::max(b, last.b), kind};
      return;
    }
  }
  if (log.count == EditLog::kSize) {
    lostUpTo_ = log.ring[log.head].stamp;
    log.head = (log.head + 1) % EditLog::kSize;
    --log.count;
  }
  log.ring[(log.head + log.count) % EditLog::kSize] = {stamp, a, b, kind};
  ++log.count;
}

Column::Column() noexcept : lostUpTo_(++g_edit_stamp) {}
Column::~Column() = default;
Column::Column(Column&& o) noexcept
    : index_(std::move(o.index_)),
      cells_(std::move(o.cells_)),
      count_(std::exchange(o.count_, 0)),
      lostUpTo_(++g_edit_stamp) {
  o.Changed();
  o.LoseEdits();
}

Column& Column::operator=(Column&& o) noexcept {
  if (this != &o) {
    index_ = std::move(o.index_);
    cells_ = std::move(o.cells_);
    count_ = std::exchange(o.count_, 0);
    Changed();
    o.Changed();
    LoseEdits();
    o.LoseEdits();
  }
  return *this;
}

Column::Column(const Column& o) : lostUpTo_(++g_edit_stamp) {
  for (const auto& [row, cell] : o) emplace_hint(end(), row, cell);
}

Column& Column::operator=(const Column& o) {
  if (this != &o) {
    Column copy(o);
    *this = std::move(copy);
  }
  return *this;
}

bool Column::Locate(std::int32_t row, int dir, Found& out) const {
  if (!index_ || count_ == 0) return false;
  const ColumnIndex::Vector& rows = index_->rows;
  if (row < 1) {
    if (dir < 0) return false;
    row = 1;
  }
  std::size_t pos = static_cast<std::size_t>(row) - 1;
  if (pos >= rows.size()) {
    if (dir > 0) return false;
    pos = rows.size() - 1;
  }
  auto [block, offset] = rows.position(pos);
  if (block->type != ColumnIndex::kSlots) {
    // Blocks of one kind never touch: the neighbour in the direction asked holds cells.
    if (dir > 0) {
      ++block;
      if (block == rows.end()) return false;
      offset = 0;
    } else {
      if (block == rows.begin()) return false;
      --block;
      offset = block->size - 1;
    }
  }
  const std::uint32_t* run = &ColumnIndex::Slots::at(*block->data, offset);
  out.row = static_cast<std::int32_t>(block->position + offset + 1);
  out.slot = *run;
  out.run = run;
  out.runLast = static_cast<std::int32_t>(block->position + block->size);
  return true;
}

Cell* Column::At(std::int32_t row) noexcept {
  Cell* cell = const_cast<Cell*>(std::as_const(*this).At(row));
  if (cell) NoteRows(row, row);
  return cell;
}

const Cell* Column::At(std::int32_t row) const noexcept {
  if (!index_ || row < 1 || static_cast<std::size_t>(row) > index_->rows.size()) return nullptr;
  const auto [block, offset] = index_->rows.position(static_cast<std::size_t>(row) - 1);
  if (block->type != ColumnIndex::kSlots) return nullptr;
  return &cells_[ColumnIndex::Slots::at(*block->data, offset)];
}

Column::iterator Column::find(std::int32_t row) {
  iterator it = lower_bound(row);
  return it.row_ == row ? it : end();
}

Column::const_iterator Column::find(std::int32_t row) const {
  const_iterator it = lower_bound(row);
  return it.row_ == row ? it : end();
}

Column::iterator Column::emplace_hint(const_iterator /*hint*/, std::int32_t row, Cell cell) {
  if (!index_) index_ = std::make_unique<ColumnIndex>();
  NoteRows(row, row);
  ColumnIndex& index = *index_;
  const std::size_t pos = static_cast<std::size_t>(row) - 1;
  index.Cover(pos);
  auto block = index.rows.position(index.last, pos).first;
  if (block->type != ColumnIndex::kSlots) {
    block = index.rows.set(block, pos, cells_.Add(std::move(cell)));
    index.last = block;
    ++count_;
    Changed();
  }
  const std::size_t offset = pos - block->position;
  iterator it;
  it.column_ = this;
  it.row_ = row;
  it.run_ = &ColumnIndex::Slots::at(*block->data, offset);
  it.cell_ = &cells_[*it.run_];
  it.runLast_ = static_cast<std::int32_t>(block->position + block->size);
  it.version_ = version_;
  return it;
}

namespace {
// Slot numbers counted up from one, read as a range of them.
struct SlotCount {
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::uint32_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::uint32_t*;
  using reference = const std::uint32_t&;
  std::uint32_t slot;
  const std::uint32_t& operator*() const noexcept { return slot; }
  SlotCount& operator++() noexcept {
    ++slot;
    return *this;
  }
  SlotCount operator++(int) noexcept { return SlotCount{slot++}; }
  friend bool operator==(SlotCount a, SlotCount b) noexcept { return a.slot == b.slot; }
  [[maybe_unused]] friend difference_type operator-(SlotCount a, SlotCount b) noexcept {
    return static_cast<difference_type>(a.slot) - static_cast<difference_type>(b.slot);
  }
};
}  // namespace

void Column::Fill(std::int32_t top, std::int32_t bottom, StyleId style, CellVisit* visit) {
  if (top > bottom) return;
  if (!index_) index_ = std::make_unique<ColumnIndex>();
  NoteRows(top, bottom);
  ColumnIndex& index = *index_;
  const std::size_t end = static_cast<std::size_t>(bottom);  // one past the last position
  index.Cover(end - 1);
  std::size_t pos = static_cast<std::size_t>(top) - 1;
  auto block = index.rows.position(index.last, pos).first;
  std::vector<std::uint32_t> slots;
  while (true) {
    const std::size_t upto = std::min<std::size_t>(block->position + block->size, end);
    if (block->type != ColumnIndex::kSlots) {
      const auto n = static_cast<std::uint32_t>(upto - pos);
      const auto first_row = static_cast<std::int32_t>(pos + 1);
      if (!cells_.HasSpare()) {
        // New slots are consecutive: the rows take them as they are counted.
        const std::uint32_t first = cells_.AddRun(n, style, visit, first_row);
        block = index.rows.set(block, pos, SlotCount{first}, SlotCount{first + n});
      } else {
        slots.clear();
        slots.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
          slots.push_back(cells_.Add(style));
          if (visit) (*visit)(first_row + static_cast<std::int32_t>(i), cells_[slots.back()]);
        }
        block = index.rows.set(block, pos, slots.begin(), slots.end());
      }
      count_ += n;
      Changed();
    } else if (visit) {
      for (std::size_t p = pos; p < upto; ++p)
        (*visit)(static_cast<std::int32_t>(p + 1),
                 cells_[ColumnIndex::Slots::at(*block->data, p - block->position)]);
    }
    pos = upto;
    if (pos >= end) break;
    block = index.rows.position(block, pos).first;
  }
  index.last = block;
}

Cell& Column::operator[](std::int32_t row) {
  if (Cell* held = At(row)) return *held;
  return emplace_hint(end(), row, Cell{})->second;
}

Column::iterator Column::erase(iterator it) {
  const std::int32_t row = it.row_;
  erase(row);
  return lower_bound(row + 1);
}

Column::iterator Column::erase(iterator first, iterator last) {
  if (first == last || first.row_ == iterator::kEnd) return last;
  const std::int32_t to = last.row_;  // the end's row stands past every row
  std::int32_t final_row = first.row_;
  std::size_t n = 0;
  // Read from a fresh iterator: the one given may predate a change elsewhere in the column.
  for (iterator it = lower_bound(first.row_); it.row_ < to; ++it) {
    cells_.Free(*it.run_);
    final_row = it.row_;
    ++n;
  }
  if (n == 0) return last;
  NoteRows(first.row_, final_row);
  index_->last = index_->rows.set_empty(index_->last, static_cast<std::size_t>(first.row_) - 1,
                                        static_cast<std::size_t>(final_row) - 1);
  count_ -= n;
  Changed();
  return lower_bound(final_row + 1);
}

std::size_t Column::erase(std::int32_t row) {
  if (!index_ || row < 1 || static_cast<std::size_t>(row) > index_->rows.size()) return 0;
  const std::size_t pos = static_cast<std::size_t>(row) - 1;
  const auto [block, offset] = index_->rows.position(index_->last, pos);
  if (block->type != ColumnIndex::kSlots) return 0;
  cells_.Free(ColumnIndex::Slots::at(*block->data, offset));
  NoteRows(row, row);
  index_->last = index_->rows.set_empty(block, pos, pos);
  --count_;
  Changed();
  return 1;
}

void Column::clear() noexcept {
  index_.reset();
  cells_.clear();
  count_ = 0;
  Changed();
  LoseEdits();
}

void Column::ShiftFrom(std::int32_t row, std::int32_t by) {
  Found first;
  if (by == 0) return;
  // The rows from `row` to the first cell hold none: the change is told as a shift from `row`.
  if (!Locate(row, +1, first)) return Note(ColumnEdit::Shift, row, by);
  ColumnIndex::Vector& rows = index_->rows;
  const std::size_t at = static_cast<std::size_t>(first.row) - 1;
  if (by > 0) {
    rows.insert_empty(at, static_cast<std::size_t>(by));
    Note(ColumnEdit::Shift, row, by);
    // Trailing empty rows past the grid's length are dropped again.
    const auto tail = std::prev(rows.end());
    if (tail->type == mdds::mtv::element_type_empty && rows.size() > static_cast<std::size_t>(MaxRows))
      rows.resize(std::max<std::size_t>(tail->position, static_cast<std::size_t>(MaxRows)));
  } else {
    // The rows just above the first cell that moves hold none: they close up.
    const std::size_t n = std::min(static_cast<std::size_t>(-by), at);
    if (n == 0) return;
    rows.erase(at - n, at - 1);
    rows.resize(rows.size() + n);
    const auto up = static_cast<std::int32_t>(n);
    Note(ColumnEdit::Shift, up == -by ? row : first.row, -up);
  }
  index_->last = rows.begin();
  Changed();
}

const Cell* CellStore::Get(std::int32_t row, std::int32_t column) const {
  return ColumnCells(column).At(row);
}

std::uint64_t CellStore::changes_ = 0;

Cell* CellStore::Find(std::int32_t row, std::int32_t column) {
  ++changes_;
  if (static_cast<std::size_t>(column) > columns_.size()) return nullptr;
  return columns_[column - 1].At(row);
}

StyleId CellStore::InheritedStyle(std::int32_t row, std::int32_t column) const {
  if (!rowStyles_.empty()) {
    const auto it = rowStyles_.find(row);
    if (it != rowStyles_.end()) return it->second;
  }
  return ColumnStyle(column);
}

StyleId CellStore::StyleAt(std::int32_t row, std::int32_t column) const {
  const Cell* c = Get(row, column);
  return c ? c->style : InheritedStyle(row, column);
}

Cell& CellStore::Touch(std::int32_t row, std::int32_t column) {
  Cell cell;  // kept only when the row holds no cell yet
  cell.style = InheritedStyle(row, column);
  return ColumnToFill(column).emplace_hint({}, row, std::move(cell))->second;
}

void CellStore::TouchBlock(std::int32_t top, std::int32_t bottom, std::int32_t column, CellVisit* visit) {
  Column& col = ColumnToFill(column);
  const StyleId column_style = ColumnStyle(column);
  // Rows with a style of their own split the block.
  auto styled = rowStyles_.lower_bound(top);
  std::int32_t from = top;
  while (from <= bottom) {
    if (styled != rowStyles_.end() && styled->first <= bottom) {
      col.Fill(from, styled->first - 1, column_style, visit);
      col.Fill(styled->first, styled->first, styled->second, visit);
      from = styled->first + 1;
      ++styled;
    } else {
      col.Fill(from, bottom, column_style, visit);
      break;
    }
  }
}

void CellStore::Compact(std::int32_t row, std::int32_t column) {
  ++changes_;
  if (static_cast<std::size_t>(column) > columns_.size()) return;
  Column& col = columns_[column - 1];
  const auto it = col.find(row);
  if (it == col.end()) return;
  if (!it->second.HasContent() && it->second.style == InheritedStyle(row, column)) col.erase(it);
}

void CellStore::Erase(std::int32_t row, std::int32_t column) {
  ++changes_;
  if (static_cast<std::size_t>(column) <= columns_.size()) columns_[column - 1].erase(row);
}

void CellStore::SetRowStyle(std::int32_t row, StyleId style) {
  ++changes_;
  if (style == DefaultStyle)
    rowStyles_.erase(row);
  else
    rowStyles_[row] = style;
}

void CellStore::SetColumnStyle(std::int32_t column, StyleId style) {
  ++changes_;
  if (static_cast<std::size_t>(column) > columnStyles_.size()) {
    if (style == DefaultStyle) return;
    columnStyles_.resize(static_cast<std::size_t>(column), DefaultStyle);
  }
  columnStyles_[column - 1] = style;
}

std::optional<Rect> CellStore::Extent() const {
  std::optional<Rect> r;
  for (std::int32_t c = 1; c <= static_cast<std::int32_t>(columns_.size()); ++c) {
    const Column& col = columns_[c - 1];
    if (col.empty()) continue;
    std::int32_t top = 0, bottom = 0;
    for (const auto& [row, cell] : col) {
      if (!cell.HasContent() && cell.style == DefaultStyle) continue;
      if (top == 0) top = row;
      bottom = row;
    }
    if (top == 0) continue;
    if (!r)
      r = Rect{top, c, bottom, c};
    else {
      r->top = std::min(r->top, top);
      r->bottom = std::max(r->bottom, bottom);
      r->right = c;
    }
  }
  return r;
}

std::size_t CellStore::Size() const noexcept {
  std::size_t n = 0;
  for (const Column& c : columns_) n += c.size();
  return n;
}

std::size_t CellStore::FormulaCount() const noexcept {
  std::size_t n = 0;
  for (const Column& c : columns_) n += c.FormulaCount();
  return n;
}

void FormulaReach::Measure() {
  refs = formula->refs.data();
  refCount = static_cast<std::uint32_t>(formula->refs.size());
  MeasureAgain();
}

void FormulaReach::MeasureAgain() noexcept {
  lastRow = lastColumn = 0;
  otherSheet = false;
  for (const FormulaRef* r = refs; r != refs + refCount; ++r) {
    if (r->invalid) continue;  // never moves again
    lastRow = std::max(lastRow, r->rect.bottom);
    lastColumn = std::max(lastColumn, r->rect.right);
    otherSheet = otherSheet || r->sheet != nullptr;
  }
}

std::int32_t CellStore::EndDown(std::int32_t row, std::int32_t column) const {
  const Column& col = ColumnCells(column);
  if (HasContent(row, column) && row < MaxRows && HasContent(row + 1, column)) {
    std::int32_t r = row + 1;
    auto it = col.find(r);
    while (true) {
      auto next = std::next(it);
      if (next == col.end() || next->first != r + 1 || !next->second.HasContent()) return r;
      ++r;
      it = next;
    }
  }
  for (auto it = col.upper_bound(row); it != col.end(); ++it)
    if (it->second.HasContent()) return it->first;
  return MaxRows;
}

std::int32_t CellStore::EndUp(std::int32_t row, std::int32_t column) const {
  const Column& col = ColumnCells(column);
  if (HasContent(row, column) && row > 1 && HasContent(row - 1, column)) {
    std::int32_t r = row - 1;
    while (r > 1 && HasContent(r - 1, column)) --r;
    return r;
  }
  auto it = col.lower_bound(row);
  while (it != col.begin()) {
    --it;
    if (it->second.HasContent()) return it->first;
  }
  return 1;
}

std::int32_t CellStore::EndRight(std::int32_t row, std::int32_t column) const {
  if (HasContent(row, column) && column < MaxColumns && HasContent(row, column + 1)) {
    std::int32_t c = column + 1;
    while (c < MaxColumns && HasContent(row, c + 1)) ++c;
    return c;
  }
  for (std::int32_t c = column + 1; c <= MaxColumns; ++c)
    if (HasContent(row, c)) return c;
  return MaxColumns;
}

std::int32_t CellStore::EndLeft(std::int32_t row, std::int32_t column) const {
  if (HasContent(row, column) && column > 1 && HasContent(row, column - 1)) {
    std::int32_t c = column - 1;
    while (c > 1 && HasContent(row, c - 1)) --c;
    return c;
  }
  for (std::int32_t c = column - 1; c >= 1; --c)
    if (HasContent(row, c)) return c;
  return 1;
}

}  // namespace platform::host
