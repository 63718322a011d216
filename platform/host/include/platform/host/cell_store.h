// The sparse grid of one worksheet: only cells that hold a value, a formula or a format of
// their own are stored, column by column, so that the grid costs what is used.
// Whole rows and columns may carry a style that cells without one of their own inherit.
#pragma once

#include <array>
#include <cstdint>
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

 private:
  std::unique_ptr<Formula> p_;
};

struct Cell {
  platform::automation::Variant value;  // Empty, Double, String, Boolean or an error value
  FormulaSlot formula;                  // the parsed formula, empty for a constant
  StyleId style = DefaultStyle;

  bool HasContent() const noexcept { return !value.IsEmpty() || !formula.empty(); }
};

// The row of a stored cell, as the key of its column. A shift of rows moves every key below
// the shifted lines by the same count, which keeps their order, so the keys are changed in
// place (`Shift`) and no node is taken out or put back: an edit costs a walk over the cells
// it moves.
class RowKey {
 public:
  RowKey(std::int32_t row) noexcept : row_(row) {}  // NOLINT: rows convert both ways
  operator std::int32_t() const noexcept { return row_; }
  void Shift(std::int32_t by) const noexcept { row_ += by; }

 private:
  mutable std::int32_t row_;
};

struct RowOrder {
  using is_transparent = void;
  bool operator()(std::int32_t a, std::int32_t b) const noexcept { return a < b; }
};

class CellStore {
 public:
  using Column = std::map<RowKey, Cell, RowOrder>;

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
    return static_cast<std::size_t>(column) <= columnStyles_.size() ? columnStyles_[column - 1] : DefaultStyle;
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

  // The smallest block holding every stored cell with content or a style of its own.
  std::optional<Rect> Extent() const;
  std::size_t Size() const noexcept;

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
};

}  // namespace platform::host
