#include "platform/host/cell_store.h"

#include <algorithm>

namespace platform::host {

Column::Column(const Column& o) {
  for (const auto& [row, cell] : o.cells_) emplace_hint(cells_.end(), row, cell);
}

Column& Column::operator=(const Column& o) {
  if (this != &o) {
    Column copy(o);
    *this = std::move(copy);
  }
  return *this;
}

RowRun* Column::NewRun(std::size_t index, std::int32_t base) {
  RowRun* run = nullptr;
  if (!spare_.empty()) {
    run = spare_.back();
    spare_.pop_back();
    *run = RowRun{};
  } else {
    run = &pool_.emplace_back();
  }
  run->base = base;
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index), run);
  for (std::size_t i = index; i < runs_.size(); ++i) runs_[i]->index = i;
  return run;
}

// Puts a newly stored cell into a run: the one before it or after it while that has room, a
// new run between them otherwise; a full run the cell lands inside is split at the cell.
void Column::Adopt(iterator it) {
  const std::int32_t row = it->first;
  RowRun* before = it != cells_.begin() ? std::prev(it)->first.run_ : nullptr;
  const auto next = std::next(it);
  RowRun* after = next != cells_.end() ? next->first.run_ : nullptr;
  RowRun* run = nullptr;
  if (before && before->count < kRun)
    run = before;
  else if (after && after != before && after->count < kRun)
    run = after;
  else if (before && before == after) {
    // Inside a full run: the cells from here on form a run of their own, on the same base.
    RowRun* tail = NewRun(before->index + 1, before->base);
    for (auto i = next; i != cells_.end() && i->first.run_ == before; ++i) {
      i->first.run_ = tail;
      --before->count;
      ++tail->count;
    }
    run = tail;
  } else {
    run = NewRun(before ? before->index + 1 : 0, row);
  }
  it->first.run_ = run;
  it->first.offset_ = row - run->base;
  ++run->count;
}

void Column::Release(RowRun* run) {
  if (!run || --run->count > 0) return;
  const std::size_t index = run->index;
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(index));
  for (std::size_t i = index; i < runs_.size(); ++i) runs_[i]->index = i;
  spare_.push_back(run);
}

Column::iterator Column::emplace_hint(const_iterator hint, std::int32_t row, Cell cell) {
  const std::size_t before = cells_.size();
  auto it = cells_.emplace_hint(hint, row, std::move(cell));
  if (cells_.size() != before) Adopt(it);
  return it;
}

Cell& Column::operator[](std::int32_t row) {
  auto it = cells_.lower_bound(row);
  if (it != cells_.end() && it->first == row) return it->second;
  return emplace_hint(it, row, Cell{})->second;
}

Column::iterator Column::erase(iterator it) {
  RowRun* run = it->first.run_;
  it = cells_.erase(it);
  Release(run);
  return it;
}

Column::iterator Column::erase(iterator first, iterator last) {
  while (first != last) first = erase(first);
  return last;
}

std::size_t Column::erase(std::int32_t row) {
  const auto it = cells_.find(row);
  if (it == cells_.end()) return 0;
  erase(it);
  return 1;
}

void Column::clear() noexcept {
  cells_.clear();
  runs_.clear();
  pool_.clear();
  spare_.clear();
}

void Column::ShiftFrom(std::int32_t row, std::int32_t by) {
  auto it = cells_.lower_bound(row);
  if (it == cells_.end() || by == 0) return;
  RowRun* run = it->first.run_;
  for (; it != cells_.end() && it->first.run_ == run; ++it) it->first.offset_ += by;
  for (std::size_t i = run->index + 1; i < runs_.size(); ++i) runs_[i]->base += by;
}

const Cell* CellStore::Get(std::int32_t row, std::int32_t column) const {
  const Column& col = ColumnCells(column);
  const auto it = col.find(row);
  return it == col.end() ? nullptr : &it->second;
}

Cell* CellStore::Find(std::int32_t row, std::int32_t column) {
  if (static_cast<std::size_t>(column) > columns_.size()) return nullptr;
  Column& col = columns_[column - 1];
  const auto it = col.find(row);
  return it == col.end() ? nullptr : &it->second;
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
  Column& col = ColumnCells(column);
  auto it = col.lower_bound(row);
  if (it != col.end() && it->first == row) return it->second;
  it = col.emplace_hint(it, row, Cell{});
  it->second.style = InheritedStyle(row, column);
  return it->second;
}

void CellStore::Compact(std::int32_t row, std::int32_t column) {
  if (static_cast<std::size_t>(column) > columns_.size()) return;
  Column& col = columns_[column - 1];
  const auto it = col.find(row);
  if (it == col.end()) return;
  if (!it->second.HasContent() && it->second.style == InheritedStyle(row, column)) col.erase(it);
}

void CellStore::Erase(std::int32_t row, std::int32_t column) {
  if (static_cast<std::size_t>(column) <= columns_.size()) columns_[column - 1].erase(row);
}

void CellStore::SetRowStyle(std::int32_t row, StyleId style) {
  if (style == DefaultStyle)
    rowStyles_.erase(row);
  else
    rowStyles_[row] = style;
}

void CellStore::SetColumnStyle(std::int32_t column, StyleId style) {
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

const std::vector<Formula*>& CellStore::Formulas() const {
  if (formulas_.changes != FormulaSlot::Changes()) {
    formulas_.list.clear();
    for (const Column& col : columns_)
      for (const auto& [row, cell] : col)
        if (Formula* f = cell.formula.get()) formulas_.list.push_back(f);
    formulas_.changes = FormulaSlot::Changes();
  }
  return formulas_.list;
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
