// The sparse grid of one worksheet: only cells that hold a value, a formula or a format of
// their own are stored, column by column, so that the grid costs what is used.
// Whole rows and columns may carry a style that cells without one of their own inherit.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/cell_format.h"
#include "platform/host/constants.h"

namespace platform::host {

class Formula;  // a parsed formula (its references kept as a list, so edits need no reparse)
struct FormulaRef;

// Owns a cell's parsed formula; copies are deep, so copied cells never share one. The slot
// is a number in the process's list of formulas, so that a cell costs four bytes for it.
class FormulaSlot {
 public:
  FormulaSlot() noexcept = default;
  FormulaSlot(const FormulaSlot& o);
  FormulaSlot(FormulaSlot&& o) noexcept : id_(o.id_) {
    o.id_ = 0;
    if (id_) {
      Changed(this);
      Changed(&o);
    }
  }
  FormulaSlot& operator=(const FormulaSlot& o);
  FormulaSlot& operator=(FormulaSlot&& o) noexcept;
  ~FormulaSlot() {
    if (id_) clear();
  }
  explicit FormulaSlot(std::unique_ptr<Formula> f);

  bool empty() const noexcept { return id_ == 0; }
  void clear() noexcept;
  Formula* get() const noexcept { return id_ ? At(id_) : nullptr; }

  // Counts every time a parsed formula is made, moved to another slot or dropped, so that a
  // list of the formulas of a sheet can tell whether it still holds.
  static std::uint64_t Changes() noexcept;

 private:
  static Formula* At(std::uint32_t id) noexcept;
  // The slot at `at` got or lost a formula: counted, and told to the column it lies in.
  static void Changed(const FormulaSlot* at) noexcept;
  std::uint32_t id_ = 0;  // 0: no formula
};

struct Cell {
  platform::automation::Variant value;  // Empty, Double, String, Boolean or an error value
  StyleId style = DefaultStyle;
  FormulaSlot formula;  // the parsed formula, empty for a constant

  bool HasContent() const noexcept { return !value.IsEmpty() || !formula.empty(); }
};

// A formula of a sheet with the last row and the last column its references reach, on any
// sheet (0 when it has none): an insert or delete of lines after them cannot move it. Its
// references are found from here without going through the formula, so that an edit that moves
// many formulas reads each one's references alone (a formula's list of references never changes
// its length once parsed; it is only changed in place).
struct FormulaReach {
  Formula* formula;
  FormulaRef* refs = nullptr;  // the formula's references, `refCount` of them
  std::int32_t lastRow = 0, lastColumn = 0;
  std::uint32_t refCount = 0;
  bool otherSheet = false;  // some reference names a sheet (maybe another one)

  // Works the reach out again from the formula's references (those made #REF! never move again).
  void Measure();
  // The same from the references found here, without reading the formula: for one whose
  // references were changed in place.
  void MeasureAgain() noexcept;
};

// The formulas of a column's cells, kept as its cells get and lose them, in no order; whoever
// changes a listed formula's references in place measures it again (FormulaReach::Measure).
struct ColumnFormulas {
  std::vector<FormulaReach> list;
  // No formula of the list reaches past these, and at most `others` of them name a sheet.
  std::int32_t lastRow = 0, lastColumn = 0;
  std::uint32_t others = 0;

  void Widen(const FormulaReach& e) noexcept {
    lastRow = std::max(lastRow, e.lastRow);
    lastColumn = std::max(lastColumn, e.lastColumn);
    if (e.otherSheet && others < UINT32_MAX) ++others;
  }
  // Sets the bounds again from the whole list.
  void Bound() noexcept {
    lastRow = lastColumn = 0;
    others = 0;
    for (const FormulaReach& e : list) Widen(e);
  }
};

class Column;
class ColumnIndex;  // which rows of a column hold a cell, and where each cell is kept

// One change of a column's cells, for readers that keep what they worked out from them (a
// block's order) and want to look again only where it changed. Changes are stamped from one
// process-wide count, so a reader that noted the count finds every change made after it.
struct ColumnEdit {
  enum Kind : std::uint8_t {
    Rows,   // the cells of rows `a` to `b` may have changed
    Shift,  // the cells from row `a` down moved by `b` rows (up when negative)
  };
  std::uint64_t stamp;
  std::int32_t a, b;
  Kind kind;
};

// Shown each cell of a block as the block is stored, in row order, until it answers false: a
// way to write the cells while they are at hand.
class CellVisit {
 public:
  template <class F>
  explicit CellVisit(F& f) noexcept
      : fn_([](void* f, std::int32_t row, Cell& cell) { return (*static_cast<F*>(f))(row, cell); }), f_(&f) {}
  void operator()(std::int32_t row, Cell& cell) {
    if (fn_ && !fn_(f_, row, cell)) fn_ = nullptr;
  }

 private:
  bool (*fn_)(void*, std::int32_t, Cell&);
  void* f_;
};

// Where the cells of a column live: slots numbered from 0 in chunks that double in size, so a
// cell never moves while it is stored and a column of a few cells costs a few cells. Slots are
// built as they are first used; a freed slot is used again.
class CellSlab {
 public:
  CellSlab() = default;
  CellSlab(const CellSlab&) = delete;
  CellSlab& operator=(const CellSlab&) = delete;
  CellSlab(CellSlab&& o) noexcept;
  CellSlab& operator=(CellSlab&& o) noexcept;
  ~CellSlab() { clear(); }

  // The formulas held by the slab's cells.
  ColumnFormulas& Formulas();
  std::size_t FormulaCount() const noexcept { return stale_ ? CountFormulas() : formulas_.list.size(); }
  // The formula slot at `at` changed: when it lies in a cell of a slab, that slab lists the
  // cell's formula again.
  static void NoteFormula(const void* at) noexcept;

  Cell& operator[](std::uint32_t slot) noexcept {
    const unsigned k = Chunk(slot);
    return chunks_[k][slot - Base(k)];
  }
  const Cell& operator[](std::uint32_t slot) const noexcept {
    const unsigned k = Chunk(slot);
    return chunks_[k][slot - Base(k)];
  }
  // A slot holding `cell`.
  std::uint32_t Add(Cell&& cell);
  // A slot holding an empty cell with `style`.
  std::uint32_t Add(StyleId style);
  // `n` new slots in a row, each holding an empty cell with `style`: the first of them. Only
  // while no freed slot waits (`HasSpare`), so that the slots are consecutive.
  std::uint32_t AddRun(std::uint32_t n, StyleId style, CellVisit* visit = nullptr, std::int32_t firstRow = 0);
  bool HasSpare() const noexcept { return !spare_.empty(); }
  // Empties the slot's cell and keeps the slot for the next Add.
  void Free(std::uint32_t slot) noexcept;
  void clear() noexcept;

 private:
  static constexpr std::uint32_t kFirst = 16;  // cells in each of the first two chunks
  static unsigned Chunk(std::uint32_t slot) noexcept {
    return static_cast<unsigned>(std::bit_width(slot / kFirst));
  }
  // Where the next new slot's cell is to be built.
  Cell* Grow();
  // Whether `slot`, of chunk `k`, begins a window of cells made resident at once.
  static bool OpensWindow(std::uint32_t slot, unsigned k) noexcept;
  static std::uint32_t Base(unsigned k) noexcept { return k == 0 ? 0 : kFirst << (k - 1); }
  static std::uint32_t ChunkSize(unsigned k) noexcept { return k == 0 ? kFirst : kFirst << (k - 1); }

  // Lists, drops or measures again the formula of the cell at `slot`.
  void Listed(std::uint32_t slot);
  std::size_t CountFormulas() const noexcept;
  // Tells the chunks' owner to the look-up from slot addresses, or takes them out of it.
  void Register() noexcept;
  void Unregister() noexcept;

  std::vector<Cell*> chunks_;  // raw storage; slots below `used_` hold built cells
  std::uint32_t used_ = 0;
  std::vector<std::uint32_t> spare_;
  ColumnFormulas formulas_;
  std::vector<std::uint32_t> formulaSlot_;  // the slot of each listed formula
  std::vector<std::uint32_t> listedAt_;     // by slot: where its formula is listed, from 1 (0: not)
  // A change could not be listed (memory ran out): the list is found again from the cells.
  bool stale_ = false;
};

// A stored cell as a column's iterators show it: its row and the cell.
template <class C>
struct ColumnEntry {
  const std::int32_t first;
  C& second;
};

template <bool Const>
class ColumnIterator {
  using Owner = std::conditional_t<Const, const Column, Column>;
  using CellType = std::conditional_t<Const, const Cell, Cell>;

 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = ColumnEntry<CellType>;
  using difference_type = std::ptrdiff_t;
  using reference = value_type;
  struct pointer {
    value_type entry;
    const value_type* operator->() const noexcept { return &entry; }
  };

  ColumnIterator() = default;
  template <bool C = Const, class = std::enable_if_t<C>>
  ColumnIterator(const ColumnIterator<false>& o) noexcept  // NOLINT: as a map's iterators convert
      : column_(o.column_),
        row_(o.row_),
        cell_(o.cell_),
        run_(o.run_),
        runLast_(o.runLast_),
        version_(o.version_) {}

  // A cell handed out to change is noted as changed in its column.
  reference operator*() const noexcept {
    Noted();
    return {row_, *cell_};
  }
  pointer operator->() const noexcept {
    Noted();
    return {{row_, *cell_}};
  }
  inline ColumnIterator& operator++();
  ColumnIterator operator++(int) {
    ColumnIterator old = *this;
    ++*this;
    return old;
  }
  inline ColumnIterator& operator--();
  ColumnIterator operator--(int) {
    ColumnIterator old = *this;
    --*this;
    return old;
  }
  friend bool operator==(const ColumnIterator& a, const ColumnIterator& b) noexcept {
    return a.row_ == b.row_;
  }

 private:
  friend class Column;
  friend class ColumnIterator<!Const>;
  static constexpr std::int32_t kEnd = INT32_MAX;

  void Noted() const noexcept {
    if constexpr (!Const) column_->NoteRows(row_, row_);
  }

  Owner* column_ = nullptr;
  std::int32_t row_ = kEnd;
  CellType* cell_ = nullptr;
  // The slots of the block of consecutive stored rows the iterator is in, up to `runLast_`,
  // while the column's rows are as they were when it was read (`version_`).
  const std::uint32_t* run_ = nullptr;
  std::int32_t runLast_ = 0;
  std::uint64_t version_ = 0;
};

// A column's cells by row, read as an ordered map; cells are added and removed through it.
// Which rows hold a cell is kept as blocks of consecutive rows, so shifting the rows below a
// line costs a step per block, not per cell; the cells themselves keep their addresses while
// they are stored. An iterator stays valid while its cell is stored and its row unchanged.
class Column {
 public:
  using iterator = ColumnIterator<false>;
  using const_iterator = ColumnIterator<true>;

  Column() noexcept;
  Column(const Column& o);
  Column& operator=(const Column& o);
  Column(Column&& o) noexcept;
  Column& operator=(Column&& o) noexcept;
  ~Column();

  iterator begin() { return Seek<iterator>(*this, 1, +1); }
  iterator end() noexcept {
    iterator it;
    it.column_ = this;
    return it;
  }
  const_iterator begin() const { return Seek<const_iterator>(*this, 1, +1); }
  const_iterator end() const noexcept {
    const_iterator it;
    it.column_ = this;
    return it;
  }
  bool empty() const noexcept { return count_ == 0; }
  std::size_t size() const noexcept { return count_; }

  iterator find(std::int32_t row);
  const_iterator find(std::int32_t row) const;
  iterator lower_bound(std::int32_t row) { return Seek<iterator>(*this, row, +1); }
  const_iterator lower_bound(std::int32_t row) const { return Seek<const_iterator>(*this, row, +1); }
  iterator upper_bound(std::int32_t row) { return Seek<iterator>(*this, row + 1, +1); }
  const_iterator upper_bound(std::int32_t row) const { return Seek<const_iterator>(*this, row + 1, +1); }

  // The cell at `row`, made with `cell` when it is not stored; `hint` as for std::map.
  iterator emplace_hint(const_iterator hint, std::int32_t row, Cell cell);
  Cell& operator[](std::int32_t row);
  // Makes a cell with `style` at every row from `top` to `bottom` that holds none, in one
  // change of the column's rows: the way to store a block of cells.
  void Fill(std::int32_t top, std::int32_t bottom, StyleId style, CellVisit* visit = nullptr);
  // The stored cell at `row`, or null.
  Cell* At(std::int32_t row) noexcept;
  const Cell* At(std::int32_t row) const noexcept;
  iterator erase(iterator it);
  iterator erase(iterator first, iterator last);
  std::size_t erase(std::int32_t row);
  void clear() noexcept;

  // Moves every cell from `row` down by `by` rows (up when negative); the caller keeps the
  // order (the rows the cells move onto hold none).
  void ShiftFrom(std::int32_t row, std::int32_t by);

  // The formulas of the column's cells.
  ColumnFormulas& Formulas() { return cells_.Formulas(); }
  std::size_t FormulaCount() const noexcept { return cells_.FormulaCount(); }

  // The process-wide count of changes of cells, as a reader notes it with what it worked out.
  static std::uint64_t EditStamp() noexcept;
  // Calls f(const ColumnEdit&) for each change of the column made after `stamp`, oldest first.
  // False, calling nothing, when the column keeps no account reaching back that far (it was
  // made, replaced or changed too often since): the reader then reads the cells again.
  template <class F>
  bool EditsSince(std::uint64_t stamp, F f) const {
    if (lostUpTo_ > stamp) return false;
    if (!edits_) return true;
    const EditLog& log = *edits_;
    for (std::size_t i = 0; i < log.count; ++i) {
      const ColumnEdit& e = log.ring[(log.head + i) % EditLog::kSize];
      if (e.stamp > stamp) f(e);
    }
    return true;
  }

 private:
  // The column's last changes, oldest first from `head`; older ones are only counted by
  // `lostUpTo_`.
  struct EditLog {
    static constexpr std::size_t kSize = 8;
    std::array<ColumnEdit, kSize> ring{};
    std::size_t head = 0, count = 0;
  };
  void Note(ColumnEdit::Kind kind, std::int32_t a, std::int32_t b) noexcept;
  void NoteRows(std::int32_t a, std::int32_t b) noexcept { Note(ColumnEdit::Rows, a, b); }
  // Every change so far counts as lost: what a reader kept of the column holds no more.
  void LoseEdits() noexcept;

  template <bool>
  friend class ColumnIterator;

  // The first stored row from `row` on (dir +1) or the last up to `row` (dir -1).
  template <class It, class Self>
  static It Seek(Self& self, std::int32_t row, int dir);
  struct Found {
    std::int32_t row;
    std::uint32_t slot;
    const std::uint32_t* run;
    std::int32_t runLast;
  };
  bool Locate(std::int32_t row, int dir, Found& out) const;
  void Changed() noexcept { ++version_; }

  std::unique_ptr<ColumnIndex> index_;  // made with the first cell
  CellSlab cells_;
  std::size_t count_ = 0;
  std::uint64_t version_ = 1;
  std::unique_ptr<EditLog> edits_;  // made with the first change
  std::uint64_t lostUpTo_;          // changes stamped up to this one are in no log
};

template <class It, class Self>
It Column::Seek(Self& self, std::int32_t row, int dir) {
  It it;
  it.column_ = &self;
  Found f;
  if (!self.Locate(row, dir, f)) return it;
  it.row_ = f.row;
  it.cell_ = &self.cells_[f.slot];
  it.run_ = f.run;
  it.runLast_ = f.runLast;
  it.version_ = self.version_;
  return it;
}

template <bool Const>
ColumnIterator<Const>& ColumnIterator<Const>::operator++() {
  if (run_ && version_ == column_->version_ && row_ < runLast_) {
    ++row_;
    cell_ = &column_->cells_[*++run_];
  } else {
    *this = Column::Seek<ColumnIterator>(*column_, row_ + 1, +1);
  }
  return *this;
}

template <bool Const>
ColumnIterator<Const>& ColumnIterator<Const>::operator--() {
  // From the end (no column known) there is nothing to step back into; callers step back
  // from iterators of a column only.
  *this = Column::Seek<ColumnIterator>(*column_, row_ - 1, -1);
  return *this;
}

class CellStore {
 public:
  using Column = host::Column;

  const Cell* Get(std::int32_t row, std::int32_t column) const;
  Cell* Find(std::int32_t row, std::int32_t column);
  // The cell, created with the style it inherits when it is not stored yet.
  Cell& Touch(std::int32_t row, std::int32_t column);
  // Every cell from `top` to `bottom` of a column, those not stored yet created as Touch does.
  void TouchBlock(std::int32_t top, std::int32_t bottom, std::int32_t column, CellVisit* visit = nullptr);
  // Drops the cell when it holds nothing and no style beyond what it would inherit.
  void Compact(std::int32_t row, std::int32_t column);
  void Erase(std::int32_t row, std::int32_t column);

  bool HasContent(std::int32_t row, std::int32_t column) const {
    const Cell* c = Get(row, column);
    return c && c->HasContent();
  }
  // The style in force at a cell: its own, else its row's, else its column's.
  StyleId StyleAt(std::int32_t row, std::int32_t column) const;
  StyleId InheritedStyle(std::int32_t row, std::int32_t column) const;

  void SetRowStyle(std::int32_t row, StyleId style);
  void SetColumnStyle(std::int32_t column, StyleId style);
  const std::map<std::int32_t, StyleId>& RowStyles() const noexcept { return rowStyles_; }
  // Columns past this one have the default style.
  std::int32_t LastStyledColumn() const noexcept { return static_cast<std::int32_t>(columnStyles_.size()); }
  StyleId ColumnStyle(std::int32_t column) const {
    return static_cast<std::size_t>(column) <= columnStyles_.size() ? columnStyles_[column - 1]
                                                                    : DefaultStyle;
  }

  // A column's cells, to read: a column the store lacks reads as empty and is not made, so
  // that a look-up never changes the store under a walk over it.
  const Column& ColumnCells(std::int32_t column) const {
    static const Column kEmpty;
    return static_cast<std::size_t>(column) <= columns_.size() ? columns_[column - 1] : kEmpty;
  }
  // A column's cells, to change: made when the store lacks it. Columns keep their place when
  // the store makes more, so an iterator over a column stays valid through it.
  Column& ColumnToFill(std::int32_t column) {
    ++changes_;
    if (static_cast<std::size_t>(column) > columns_.size()) columns_.resize(static_cast<std::size_t>(column));
    return columns_[column - 1];
  }

  // Counts the calls, on any store of the process, that hand out cells to change (Find, Touch,
  // ColumnToFill and the other members that may change cells or styles), so that what is kept
  // from the cells (the results of formulas) can tell that cells may have changed unannounced.
  static std::uint64_t ChangeCount() noexcept { return changes_; }

  // No column after this one holds a stored cell (0 when none does), so that walks over the
  // columns of a sheet can stop there.
  std::int32_t LastColumnHeld() const noexcept { return static_cast<std::int32_t>(columns_.size()); }

  // The smallest block holding every stored cell with content or a style of its own.
  std::optional<Rect> Extent() const;
  std::size_t Size() const noexcept;

  // Calls f(ColumnFormulas&) with the formulas of each column that holds cells: the parsed
  // formulas of the sheet, kept as cells are written, so finding them walks no cell.
  template <class F>
  void ForEachFormulaColumn(F f) {
    ++changes_;
    for (Column& c : columns_)
      if (!c.empty()) f(c.Formulas());
  }
  std::size_t FormulaCount() const noexcept;

  // Ctrl+arrow from a cell, with the host's rule: inside a block of filled cells, to its last
  // cell; otherwise to the next filled cell, or to the edge of the grid.
  std::int32_t EndDown(std::int32_t row, std::int32_t column) const;
  std::int32_t EndUp(std::int32_t row, std::int32_t column) const;
  std::int32_t EndRight(std::int32_t row, std::int32_t column) const;
  std::int32_t EndLeft(std::int32_t row, std::int32_t column) const;

 private:
  static std::uint64_t changes_;
  std::deque<Column> columns_;  // a deque: growing it moves no column
  std::vector<StyleId> columnStyles_;
  std::map<std::int32_t, StyleId> rowStyles_;
};

}  // namespace platform::host
