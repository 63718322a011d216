// The sparse grid of one worksheet: only cells that hold a value, a formula or a format of
// their own are stored, column by column, so that the grid costs what is used.
// Whole rows and columns may carry a style that cells without one of their own inherit.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/cell_format.h"
#include "platform/host/constants.h"

namespace platform::host {

class Formula;  // a parsed formula (its references kept as a list, so edits need no reparse)

// Owns a cell's parsed formula; copies are deep, so copied cells never share one.
class FormulaSlot {
 public:
  FormulaSlot() noexcept;
  FormulaSlot(const FormulaSlot& o);
  FormulaSlot(FormulaSlot&& o) noexcept;
  FormulaSlot& operator=(const FormulaSlot& o);
  FormulaSlot& operator=(FormulaSlot&& o) noexcept;
  ~FormulaSlot();
  explicit FormulaSlot(std::unique_ptr<Formula> f) noexcept;

  bool empty() const noexcept { return !p_; }
  void clear() noexcept;
  Formula* get() const noexcept { return p_.get(); }

  // Counts every time a parsed formula is made, moved to another slot or dropped, so that a
  // list of the formulas of a sheet can tell whether it still holds.
  static std::uint64_t Changes() noexcept;

 private:
  std::unique_ptr<Formula> p_;
};

struct Cell {
  platform::automation::Variant value;  // Empty, Double, String, Boolean or an error value
  FormulaSlot formula;                  // the parsed formula, empty for a constant
  StyleId style = DefaultStyle;

  bool HasContent() const noexcept { return !value.IsEmpty() || !formula.empty(); }
};

class Column;

// The cells of a column are kept in order and grouped into runs of neighbouring cells, each
// with a base row; a cell's row is its run's base plus its own offset. Shifting the rows below
// a line changes the offsets of the one run that holds the line and the bases of the runs
// after it, so an insert or delete of rows costs a few hundred cells and one step per run,
// not a step per cell below.
struct RowRun {
  std::int32_t base = 0;
  std::int32_t count = 0;  // cells in the run
  std::size_t index = 0;   // its place among the column's runs
};

// The row of a stored cell, as the key of its column.
class RowKey {
 public:
  RowKey(std::int32_t row) noexcept : offset_(row) {}  // NOLINT: rows convert both ways
  operator std::int32_t() const noexcept { return run_ ? run_->base + offset_ : offset_; }

 private:
  friend class Column;
  mutable RowRun* run_ = nullptr;
  mutable std::int32_t offset_;
};

struct RowOrder {
  using is_transparent = void;
  bool operator()(std::int32_t a, std::int32_t b) const noexcept { return a < b; }
};

// A column's cells by row, read as an ordered map; cells are added and removed through it so
// that their runs stay right. Cells keep their addresses while they are stored.
class Column {
 public:
  using Map = std::map<RowKey, Cell, RowOrder>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  Column() = default;
  Column(const Column& o);
  Column& operator=(const Column& o);
  Column(Column&&) noexcept = default;
  Column& operator=(Column&&) noexcept = default;
  ~Column() = default;

  iterator begin() noexcept { return cells_.begin(); }
  iterator end() noexcept { return cells_.end(); }
  const_iterator begin() const noexcept { return cells_.begin(); }
  const_iterator end() const noexcept { return cells_.end(); }
  bool empty() const noexcept { return cells_.empty(); }
  std::size_t size() const noexcept { return cells_.size(); }

  iterator find(std::int32_t row) { return cells_.find(row); }
  const_iterator find(std::int32_t row) const { return cells_.find(row); }
  iterator lower_bound(std::int32_t row) { return cells_.lower_bound(row); }
  const_iterator lower_bound(std::int32_t row) const { return cells_.lower_bound(row); }
  iterator upper_bound(std::int32_t row) { return cells_.upper_bound(row); }
  const_iterator upper_bound(std::int32_t row) const { return cells_.upper_bound(row); }

  // The cell at `row`, made empty when it is not stored; `hint` as for std::map.
  iterator emplace_hint(const_iterator hint, std::int32_t row, Cell cell);
  Cell& operator[](std::int32_t row);
  iterator erase(iterator it);
  iterator erase(iterator first, iterator last);
  std::size_t erase(std::int32_t row);
  void clear() noexcept;

  // Moves every cell from `row` down by `by` rows (up when negative); the caller keeps the
  // order (the rows the cells move onto hold none).
  void ShiftFrom(std::int32_t row, std::int32_t by);

 private:
  static constexpr std::int32_t kRun = 128;
  void Adopt(iterator it);
  void Release(RowRun* run);
  RowRun* NewRun(std::size_t index, std::int32_t base);

  Map cells_;
  std::vector<RowRun*> runs_;  // in row order
  // Where the runs live: side by side, so that a shift's pass over the bases of the runs
  // reads memory in one sweep; a run that empties is used again.
  std::deque<RowRun> pool_;
  std::vector<RowRun*> spare_;
};

class CellStore {
 public:
  using Column = host::Column;

  const Cell* Get(std::int32_t row, std::int32_t column) const;
  Cell* Find(std::int32_t row, std::int32_t column);
  // The cell, created with the style it inherits when it is not stored yet.
  Cell& Touch(std::int32_t row, std::int32_t column);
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
  StyleId ColumnStyle(std::int32_t column) const {
    return static_cast<std::size_t>(column) <= columnStyles_.size() ? columnStyles_[column - 1]
                                                                    : DefaultStyle;
  }

  // A column's cells; columns are made as they are first asked for.
  const Column& ColumnCells(std::int32_t column) const {
    static const Column kEmpty;
    return static_cast<std::size_t>(column) <= columns_.size() ? columns_[column - 1] : kEmpty;
  }
  Column& ColumnCells(std::int32_t column) {
    if (static_cast<std::size_t>(column) > columns_.size()) columns_.resize(static_cast<std::size_t>(column));
    return columns_[column - 1];
  }

  // No column after this one holds a stored cell (0 when none does), so that walks over the
  // columns of a sheet can stop there.
  std::int32_t LastColumnHeld() const noexcept { return static_cast<std::int32_t>(columns_.size()); }

  // The smallest block holding every stored cell with content or a style of its own.
  std::optional<Rect> Extent() const;
  std::size_t Size() const noexcept;

  // The parsed formulas of the sheet's cells, in no order. Found again by a walk over the
  // cells only when a formula was made, moved or dropped anywhere since the last call.
  const std::vector<Formula*>& Formulas() const;

  // Ctrl+arrow from a cell, with the host's rule: inside a block of filled cells, to its last
  // cell; otherwise to the next filled cell, or to the edge of the grid.
  std::int32_t EndDown(std::int32_t row, std::int32_t column) const;
  std::int32_t EndUp(std::int32_t row, std::int32_t column) const;
  std::int32_t EndRight(std::int32_t row, std::int32_t column) const;
  std::int32_t EndLeft(std::int32_t row, std::int32_t column) const;

 private:
  std::vector<Column> columns_;
  std::vector<StyleId> columnStyles_;
  std::map<std::int32_t, StyleId> rowStyles_;

  // A copied store finds its own formulas.
  struct FormulaIndex {
    std::vector<Formula*> list;
    std::uint64_t changes = 0;
    FormulaIndex() = default;
    FormulaIndex(const FormulaIndex&) {}
    FormulaIndex& operator=(const FormulaIndex&) {
      changes = 0;
      list.clear();
      return *this;
    }
  };
  mutable FormulaIndex formulas_;
};

}  // namespace platform::host
