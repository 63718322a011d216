#include "platform/host/range.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/cell_counters.h"
#include "platform/host/formats.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"

namespace platform::host {

using namespace platform::automation;
using detail::Fail;
using detail::FailMember;

namespace {

FormatKind KindOfStyle(StyleId id) {
  static std::vector<signed char> cache;
  if (id >= cache.size()) cache.resize(id + 1, -1);
  if (cache[id] < 0) cache[id] = static_cast<signed char>(KindOfFormat(FormatOf(id).numberFormat));
  return static_cast<FormatKind>(cache[id]);
}

bool SameValue(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return true;
    case VarType::String:
      return a.AsString() == b.AsString();
    case VarType::Boolean:
      return a.AsBoolean() == b.AsBoolean();
    case VarType::Error:
      return a.AsErrorCode() == b.AsErrorCode();
    default:
      return a.IsNumber() && CDbl(a) == CDbl(b);
  }
}

// Calls f(row, cell) for every stored cell of a block; a read, which makes no column.
template <class F>
void ForStored(const CellStore& store, const Rect& r, F f) {
  for (std::int32_t c = r.left; c <= r.right; ++c) {
    const auto& col = store.ColumnCells(c);
    for (auto it = col.lower_bound(r.top); it != col.end() && it->first <= r.bottom; ++it)
      f(it->first, c, it->second);
  }
}

// What a stored cell shows: its constant or its formula's result.
Variant Shown(Worksheet& ws, std::int32_t row, std::int32_t col, const Cell& cell) {
  return cell.formula.empty() ? cell.value : detail::CellResult(ws, row, col);
}

void SetCellNumberFormat(Cell& cell, const std::string& format) {
  CellFormat f = FormatOf(cell.style);
  f.numberFormat = format;
  cell.style = InternFormat(f);
}

std::string DateFormatFor(double x) {
  const bool has_time = x != std::floor(x);
  if (!has_time) return DefaultDateFormat();
  if (x >= 0 && x < 1) return "h:mm:ss";
  return DefaultDateFormat() + " h:mm";
}

// Stores a number, date, logical or error value in the cell at (row, col).
void WritePlain(Worksheet& ws, std::int32_t row, std::int32_t col, Cell& cell, const Variant& v) {
  if (!cell.formula.empty()) cell.formula.clear();
  switch (v.Type()) {
    case VarType::Date:
      cell.value = detail::DateToSerial(v.AsDate());
      if (KindOfStyle(cell.style) == FormatKind::General)
        SetCellNumberFormat(cell, DateFormatFor(v.AsDate()));
      break;
    case VarType::Double:
    case VarType::Boolean:
    case VarType::Error:
      cell.value = v;
      break;
    default:
      cell.value = CDbl(v);
      break;
  }
  ws.NoteUsed(row, col);
}

// Stores one value the way the host does when it is assigned to a cell.
void WriteCell(Worksheet& ws, std::int32_t row, std::int32_t col, const Variant& input) {
  CellStore& store = ws.Store();
  Variant v = input;
  if (v.IsObject()) v = DefaultValue(v);
  if (v.IsNull() || v.IsEmpty()) {
    if (Cell* cell = store.Find(row, col)) {
      cell->value.Clear();
      cell->formula.clear();
      store.Compact(row, col);
    }
    return;
  }
  if (v.IsArray()) RaiseError(errnum::TypeMismatch);
  if (v.IsString()) {
    const bool text_format = KindOfStyle(store.StyleAt(row, col)) == FormatKind::Text;
    detail::Entry e = detail::ParseEntry(v.AsString(), text_format);
    if (e.value.IsEmpty() && e.formula.empty()) {
      WriteCell(ws, row, col, Variant());
      return;
    }
    FormulaSlot parsed;
    if (!e.formula.empty()) parsed = FormulaSlot(detail::ParseFormula(e.formula, ws, row, col, xl::A1));
    Cell& cell = store.Touch(row, col);
    cell.value = std::move(e.value);
    cell.formula = std::move(parsed);
    if (!e.numberFormat.empty() && KindOfStyle(cell.style) == FormatKind::General)
      SetCellNumberFormat(cell, e.numberFormat);
    // A text typed after an apostrophe marks its cell; any other typed entry takes the mark off.
    if (e.quotePrefix != FormatOf(cell.style).quotePrefix) {
      CellFormat f = FormatOf(cell.style);
      f.quotePrefix = e.quotePrefix;
      cell.style = InternFormat(f);
    }
    ws.NoteUsed(row, col);
    return;
  }
  WritePlain(ws, row, col, store.Touch(row, col), v);
}

// A value WritePlain stores as it is given: no text to read, nothing to clear, no object.
bool IsPlain(const Variant& v) noexcept {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::String:
    case VarType::Object:
    case VarType::Array:
      return false;
    default:
      return true;
  }
}

}  // namespace

namespace detail {
// Writes one formula into a block: parsed for the top-left cell, the other cells get copies
// with their relative references moved, as the host fills a block. Cells formatted as text
// take the text itself, so a text that is no formula is refused only where a formula is made.
void WriteFormulaBlock(Worksheet& ws, const Rect& a, const std::string& text, std::int32_t style,
                       bool local) {
  CellStore& store = ws.Store();
  std::unique_ptr<Formula> first;
  for (std::int32_t r = a.top; r <= a.bottom && !first; ++r)
    for (std::int32_t c = a.left; c <= a.right && !first; ++c)
      if (KindOfStyle(store.StyleAt(r, c)) != FormatKind::Text)
        first = ParseFormula(text, ws, a.top, a.left, style, local);
  for (std::int32_t r = a.top; r <= a.bottom; ++r)
    for (std::int32_t c = a.left; c <= a.right; ++c) {
      if (KindOfStyle(store.StyleAt(r, c)) == FormatKind::Text) {
        WriteCell(ws, r, c, Variant(text));
        continue;
      }
      auto f = std::make_unique<Formula>(*first);
      OffsetRelative(*f, r - a.top, c - a.left);
      Cell& cell = store.Touch(r, c);
      cell.value.Clear();
      cell.formula = FormulaSlot(std::move(f));
      ws.NoteUsed(r, c);
    }
}
}  // namespace detail

Variant Range::FormulaR1C1() const {
  return Collect([this](std::int32_t r, std::int32_t c, const Cell* cell) -> Variant {
    if (cell && !cell->formula.empty())
      return detail::FormulaText(*cell->formula.get(), *sheet_, r, c, xl::R1C1);
    return FormulaOrValueText(r, c);
  });
}

Variant Range::FormulaLocal() const {
  return Collect([this](std::int32_t r, std::int32_t c, const Cell* cell) -> Variant {
    if (cell && !cell->formula.empty())
      return detail::FormulaText(*cell->formula.get(), *sheet_, r, c, xl::A1, true);
    Variant text = FormulaOrValueText(r, c);
    // Constants as typed in the user's locale.
    if (cell && cell->value.IsNumber() && platform::runtime::Regional().decimalSeparator != '.') {
      std::string t = CStr(text);
      for (char& ch : t)
        if (ch == '.') ch = platform::runtime::Regional().decimalSeparator;
      return t;
    }
    return text;
  });
}

void Range::WriteFormulaIn(const Variant& formula, std::int32_t style, bool local) {
  host::Worksheet& ws = Sheet();
  Variant value = formula;
  if (value.IsString() && value.AsString().size() > 1 && value.AsString().front() == '=') {
    detail::CellsWrite write;
    for (const Rect& a : areas_) detail::WriteFormulaBlock(ws, a, value.AsString(), style, local);
    if (ws.Book()) ws.Book()->Saved = false;
    write.Done(ws, areas_);
    return;
  }
  if (value.IsArray()) {
    // Element by element, each read from its own cell.
    const SafeArray& arr = value.Array();
    const Rect& a = First();
    const int dims = arr.Dimensions();
    for (std::int32_t r = 0; r < a.RowCount(); ++r)
      for (std::int32_t c = 0; c < a.ColumnCount(); ++c) {
        Variant x;
        if (dims == 1) {
          if (r > 0 || arr.LBound(1) + c > arr.UBound(1)) continue;
          x = arr.Get(arr.LBound(1) + c);
        } else {
          if (arr.LBound(1) + r > arr.UBound(1) || arr.LBound(2) + c > arr.UBound(2)) continue;
          x = arr.Get(arr.LBound(1) + r, arr.LBound(2) + c);
        }
        Range cell(sheet_, {Rect{a.top + r, a.left + c, a.top + r, a.left + c}});
        cell.WriteFormulaIn(x, style, local);
      }
    return;
  }
  if (local && value.IsString()) {
    // A number typed with the regional separator is read by the entry rules already.
    SetValue(value);
    return;
  }
  SetValue(value);
}

Variant Range::HasFormula() const {
  host::Worksheet& ws = Sheet();
  std::int64_t with_formula = 0, total = 0;
  for (const Rect& a : areas_) {
    total += a.CellCount();
    ForStored(ws.Store(), a,
              [&](std::int32_t, std::int32_t, const Cell& cell) { with_formula += !cell.formula.empty(); });
  }
  if (with_formula == 0) return false;
  if (with_formula == total) return true;
  return Variant::Null();
}

Ref<host::Worksheet> Range::Worksheet() const { return sheet_; }

Range::Range(Ref<host::Worksheet> sheet, std::vector<Rect> areas, RangeShape shape)
    : sheet_(std::move(sheet)), areas_(std::move(areas)), shape_(shape) {
  if (areas_.empty()) areas_.push_back(Rect{});
  detail::NoteRangeRead(sheet_.get(), areas_);
}

host::Worksheet& Range::Sheet() const {
  if (!sheet_ || sheet_->Detached()) detail::Detached();
  return *sheet_;
}

std::int32_t Range::Count() const {
  std::int64_t n = 0;
  for (const Rect& a : areas_)
    n += shape_ == RangeShape::Rows      ? a.RowCount()
         : shape_ == RangeShape::Columns ? a.ColumnCount()
                                         : a.CellCount();
  return static_cast<std::int32_t>(n);
}

std::string Range::Address(bool rowAbsolute, bool columnAbsolute, std::int32_t style, bool external,
                           const host::Range* relativeTo) const {
  host::Worksheet& ws = Sheet();
  const std::int32_t base_row = relativeTo ? relativeTo->Row() : 1;
  const std::int32_t base_col = relativeTo ? relativeTo->Column() : 1;
  std::string out;
  if (external) out = SheetPrefix(ws.Book() ? ws.Book()->Name() : "", ws.Name());
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    if (i) out += ",";
    out += FormatArea(areas_[i], rowAbsolute, columnAbsolute, style, base_row, base_col);
  }
  return out;
}

Variant Range::CellValue(std::int32_t row, std::int32_t column, bool typed) const {
  const Cell* cell = sheet_->Store().Get(row, column);
  return cell ? CellValue(*cell, row, column, typed) : Variant();
}

Variant Range::CellValue(const Cell& cell, std::int32_t row, std::int32_t column, bool typed) const {
  Variant value = Shown(*sheet_, row, column, cell);
  if (typed && value.Type() == VarType::Double) {
    const double x = value.AsDouble();
    switch (KindOfStyle(cell.style)) {
      case FormatKind::Date:
        // Serial 60 is the sheet's 29 February 1900, a day no runtime date has: it stays the
        // number, so that writing it back keeps the day the cell shows.
        if (x >= 60 && x < 61) return value;
        if (x >= platform::runtime::MinDate && x <= platform::runtime::MaxDate)
          return Variant::Date(detail::SerialToDate(x));
        break;
      case FormatKind::Currency:
        if (std::fabs(x) < 9.2e14) return Variant::Currency(std::llround(x * 10000));
        break;
      default:
        break;
    }
  }
  return value;
}

template <class F>
Variant Range::Collect(F cellValue) const {
  Sheet();
  const Rect& a = First();
  if (a.RowCount() == 1 && a.ColumnCount() == 1)
    return cellValue(a.top, a.left, sheet_->Store().Get(a.top, a.left));
  detail::ReadScope scope;
  SafeArray m = SafeArray::Matrix(a.RowCount(), a.ColumnCount());
  for (std::int32_t c = a.left; c <= a.right; ++c) {
    const auto& col = sheet_->Store().ColumnCells(c);
    for (auto it = col.lower_bound(a.top); it != col.end() && it->first <= a.bottom; ++it)
      m.At(it->first - a.top + 1, c - a.left + 1) = cellValue(it->first, c, &it->second);
  }
  return Variant(std::move(m));
}

Variant Range::Value() const {
  detail::CountCellRead();
  return Collect([this](std::int32_t r, std::int32_t c, const Cell* cell) {
    return cell ? CellValue(*cell, r, c, true) : Variant();
  });
}

Variant Range::Value2() const {
  detail::CountCellRead();
  return Collect([this](std::int32_t r, std::int32_t c, const Cell* cell) {
    return cell ? CellValue(*cell, r, c, false) : Variant();
  });
}

Variant Range::Formula() const {
  detail::CountCellRead();
  return Collect([this](std::int32_t r, std::int32_t c, const Cell* /*stored*/) -> Variant {
    return FormulaOrValueText(r, c);
  });
}

Variant Range::FormulaOrValueText(std::int32_t row, std::int32_t column) const {
  const Cell* cell = Sheet().Store().Get(row, column);
  if (!cell) return std::string();
  if (!cell->formula.empty()) return detail::FormulaText(*cell->formula.get(), *sheet_, row, column, xl::A1);
  const Variant typed = CellValue(row, column, true);
  const bool leap_day = typed.Type() == VarType::Double && KindOfStyle(cell->style) == FormatKind::Date &&
                        typed.AsDouble() >= 60 && typed.AsDouble() < 61;
  if (typed.Type() == VarType::Date || leap_day)
    return FormatValue(cell->value, DateFormatFor(CDbl(cell->value)));
  return detail::ConstantText(cell->value);
}

void Range::SetValue(const Variant& input) {
  const detail::CellWriteCall counted;
  host::Worksheet& ws = Sheet();
  detail::CellsWrite write;
  // The values are read where they are: only another range's are fetched first.
  Variant fetched;
  const Variant* source = &input;
  if (input.IsObject() && !input.IsNothing()) {
    if (auto* other = dynamic_cast<host::Range*>(input.AsObject())) {
      fetched = other->Value();
      source = &fetched;
    }
  }
  const Variant& value = *source;
  if (!value.IsArray()) {
    for (const Rect& a : areas_) {
      if (value.IsEmpty() || value.IsNull()) {
        ClearContents();
        return;
      }
      if (value.IsString() && value.AsString().size() > 1 && value.AsString().front() == '=') {
        detail::WriteFormulaBlock(ws, a, value.AsString(), xl::A1, false);
        continue;
      }
      for (std::int32_t r = a.top; r <= a.bottom; ++r)
        for (std::int32_t c = a.left; c <= a.right; ++c) WriteCell(ws, r, c, value);
    }
    ws.Book()->Saved = false;
    write.Done(ws, areas_);
    return;
  }
  const SafeArray& arr = value.Array();
  const int dims = arr.Dimensions();
  if (dims < 1 || dims > 2) RaiseError(errnum::TypeMismatch);
  const std::int32_t rl = arr.LBound(1);
  const std::int32_t rows = dims == 2 ? arr.UBound(1) - rl + 1 : 1;
  const std::int32_t cl = dims == 2 ? arr.LBound(2) : arr.LBound(1);
  const std::int32_t cols = dims == 2 ? arr.UBound(2) - cl + 1 : arr.UBound(1) - cl + 1;
  const Variant na = Variant::ErrorValue(CellError::NA);
  CellStore& store = ws.Store();
  for (const Rect& a : areas_) {
    for (std::int32_t c = 0; c < a.ColumnCount(); ++c) {
      const std::int32_t column = a.left + c, ac = cols == 1 ? 0 : c;
      // The array's elements lie column by column.
      const Variant* source_column =
          ac < cols ? arr.Elements().data() + std::size_t(ac) * std::size_t(rows) : nullptr;
      auto element = [&](std::int32_t r) -> const Variant& {
        const std::int32_t ar = rows == 1 ? 0 : r;
        if (ar >= rows || !source_column) return na;
        return source_column[ar];
      };
      // A column of numbers and the like is stored as one block.
      bool plain = false;
      for (std::int32_t r = 0; r < a.RowCount() && !plain; ++r) plain = IsPlain(element(r));
      if (!plain) {
        for (std::int32_t r = 0; r < a.RowCount(); ++r) WriteCell(ws, a.top + r, column, element(r));
        continue;
      }
      // The values up to the first that is no plain value are written as their cells are
      // stored; the rest after.
      std::int32_t r = 0;
      auto write = [&](std::int32_t row, Cell& cell) {
        const Variant& e = element(row - a.top);
        if (row != a.top + r || !IsPlain(e)) return false;
        WritePlain(ws, row, column, cell, e);
        ++r;
        return true;
      };
      CellVisit visit(write);
      try {
        store.TouchBlock(a.top, a.bottom, column, &visit);
        auto it = store.ColumnToFill(column).find(a.top + r);
        for (; r < a.RowCount(); ++r) {
          const Variant& e = element(r);
          auto& col = store.ColumnToFill(column);
          if (IsPlain(e) && it != col.end() && it->first == a.top + r) {
            WritePlain(ws, a.top + r, column, it->second, e);
            ++it;
          } else {
            // Reading a text may parse a formula, which may make columns: the column is
            // found again after it.
            WriteCell(ws, a.top + r, column, e);
            it = store.ColumnToFill(column).lower_bound(a.top + r + 1);
          }
        }
      } catch (...) {
        // The block's cells not reached yet hold nothing of their own: they go again.
        for (; r < a.RowCount(); ++r) store.Compact(a.top + r, column);
        throw;
      }
    }
  }
  if (ws.Book()) ws.Book()->Saved = false;
  write.Done(ws, areas_);
}

Variant Range::Text() const {
  detail::CountCellRead();
  // What a cell shows depends on its column's width too.
  detail::NoteUnrecordedRead();
  host::Worksheet& ws = Sheet();
  const Rect& a = First();
  std::optional<std::string> common;
  bool mixed = false;
  std::int64_t stored = 0;
  auto take = [&](const std::string& t) {
    if (!common)
      common = t;
    else if (*common != t)
      mixed = true;
  };
  ForStored(ws.Store(), a, [&](std::int32_t r, std::int32_t c, const Cell& cell) {
    ++stored;
    take(FormatValue(Shown(ws, r, c, cell), FormatOf(cell.style).numberFormat));
  });
  if (stored < a.CellCount()) take("");
  if (mixed) return Variant::Null();
  return *common;
}

Variant Range::ReadFormat(const std::function<Variant(const CellFormat&)>& get) const {
  host::Worksheet& ws = Sheet();
  const CellStore& store = ws.Store();
  std::vector<StyleId> ids;
  for (const Rect& a : areas_) {
    if (a.CellCount() <= 4096) {
      for (std::int32_t r = a.top; r <= a.bottom; ++r)
        for (std::int32_t c = a.left; c <= a.right; ++c) ids.push_back(store.StyleAt(r, c));
      continue;
    }
    ForStored(ws.Store(), a,
              [&](std::int32_t, std::int32_t, const Cell& cell) { ids.push_back(cell.style); });
    for (std::int32_t c = a.left; c <= a.right; ++c) ids.push_back(store.ColumnStyle(c));
    for (auto it = store.RowStyles().lower_bound(a.top);
         it != store.RowStyles().end() && it->first <= a.bottom; ++it)
      ids.push_back(it->second);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::optional<Variant> common;
  for (StyleId id : ids) {
    Variant v = get(FormatOf(id));
    if (!common)
      common = std::move(v);
    else if (!SameValue(*common, v))
      return Variant::Null();
  }
  return common ? *common : Variant::Null();
}

void Range::WriteFormat(const std::function<void(CellFormat&)>& set) {
  const detail::CellWriteCall counted;
  host::Worksheet& ws = Sheet();
  detail::CellsWrite write;
  CellStore& store = ws.Store();
  std::unordered_map<StyleId, StyleId> memo;
  auto apply = [&](StyleId id) {
    auto it = memo.find(id);
    if (it != memo.end()) return it->second;
    CellFormat f = FormatOf(id);
    set(f);
    const StyleId out = InternFormat(f);
    memo.emplace(id, out);
    return out;
  };
  for (const Rect& a : areas_) {
    if (a.WholeColumns() && a.WholeRows()) {
      for (std::int32_t c = 1; c <= MaxColumns; ++c) {
        if (!std::as_const(store).ColumnCells(c).empty())
          for (auto&& [row, cell] : store.ColumnToFill(c)) cell.style = apply(cell.style);
        store.SetColumnStyle(c, apply(store.ColumnStyle(c)));
      }
      std::vector<std::pair<std::int32_t, StyleId>> rows(store.RowStyles().begin(), store.RowStyles().end());
      for (const auto& [row, id] : rows) store.SetRowStyle(row, apply(id));
    } else if (a.WholeColumns()) {
      std::vector<std::int32_t> styled_rows;
      for (const auto& [row, id] : store.RowStyles()) styled_rows.push_back(row);
      for (std::int32_t c = a.left; c <= a.right; ++c) {
        for (std::int32_t row : styled_rows) store.Touch(row, c);
        for (auto&& [row, cell] : store.ColumnToFill(c)) cell.style = apply(cell.style);
        store.SetColumnStyle(c, apply(store.ColumnStyle(c)));
      }
    } else if (a.WholeRows()) {
      for (std::int32_t r = a.top; r <= a.bottom; ++r) {
        for (std::int32_t c = 1; c <= MaxColumns; ++c) {
          if (store.ColumnStyle(c) != DefaultStyle) store.Touch(r, c);
          if (Cell* cell = store.Find(r, c)) cell->style = apply(cell->style);
        }
        const auto it = store.RowStyles().find(r);
        store.SetRowStyle(r, apply(it == store.RowStyles().end() ? DefaultStyle : it->second));
      }
    } else {
      for (std::int32_t c = a.left; c <= a.right; ++c) {
        // The column's part of the block is stored at once; cells left with nothing of their
        // own go again.
        store.TouchBlock(a.top, a.bottom, c);
        CellStore::Column& col = store.ColumnToFill(c);
        try {
          for (auto it = col.lower_bound(a.top); it != col.end() && it->first <= a.bottom;) {
            const std::int32_t r = it->first;
            Cell& cell = it->second;
            cell.style = apply(cell.style);
            if (cell.style != store.InheritedStyle(r, c)) {
              ws.NoteUsed(r, c);
              ++it;
            } else if (!cell.HasContent()) {
              it = col.erase(it);
            } else {
              ++it;
            }
          }
        } catch (...) {
          for (std::int32_t r = a.top; r <= a.bottom; ++r) store.Compact(r, c);
          throw;
        }
      }
    }
  }
  if (ws.Book()) ws.Book()->Saved = false;
  write.Done(ws, areas_, false);
}

namespace {
// The blocks and the edge of every cell in them that an edge kind of a block stands for.
std::vector<std::pair<Rect, int>> EdgeTargets(const Rect& a, std::int32_t index) {
  std::vector<std::pair<Rect, int>> out;
  switch (index) {
    case xl::EdgeLeft:
      out.push_back({Rect{a.top, a.left, a.bottom, a.left}, kLeft});
      break;
    case xl::EdgeRight:
      out.push_back({Rect{a.top, a.right, a.bottom, a.right}, kRight});
      break;
    case xl::EdgeTop:
      out.push_back({Rect{a.top, a.left, a.top, a.right}, kTop});
      break;
    case xl::EdgeBottom:
      out.push_back({Rect{a.bottom, a.left, a.bottom, a.right}, kBottom});
      break;
    case xl::InsideVertical:
      if (a.right > a.left) out.push_back({Rect{a.top, a.left, a.bottom, a.right - 1}, kRight});
      break;
    case xl::InsideHorizontal:
      if (a.bottom > a.top) out.push_back({Rect{a.top, a.left, a.bottom - 1, a.right}, kBottom});
      break;
    default:
      Fail("Unable to get the Borders property of the Range class");
  }
  return out;
}
}  // namespace

void Range::WriteBorder(std::int32_t index, const std::function<void(BorderLine&)>& set) {
  const detail::CellWriteCall counted;
  if (index == 0) {
    WriteFormat([&](CellFormat& f) {
      for (auto& b : f.borders) set(b);
    });
    return;
  }
  for (const Rect& a : areas_)
    for (const auto& [rect, edge] : EdgeTargets(a, index)) {
      host::Range part(sheet_, {rect});
      const int e = edge;
      part.WriteFormat([&](CellFormat& f) { set(f.borders[e]); });
    }
}

Variant Range::ReadBorder(std::int32_t index, const std::function<Variant(const BorderLine&)>& get) const {
  if (index == 0) {
    return ReadFormat([&](const CellFormat& f) -> Variant {
      Variant v = get(f.borders[0]);
      for (const auto& b : f.borders)
        if (!SameValue(get(b), v)) return Variant::Null();
      return v;
    });
  }
  std::optional<Variant> common;
  for (const Rect& a : areas_)
    for (const auto& [rect, edge] : EdgeTargets(a, index)) {
      host::Range part(sheet_, {rect});
      const int e = edge;
      Variant v = part.ReadFormat([&](const CellFormat& f) { return get(f.borders[e]); });
      if (!common)
        common = v;
      else if (!SameValue(*common, v))
        return Variant::Null();
    }
  return common ? *common : get(BorderLine{});
}

Variant Range::NumberFormat() const {
  return ReadFormat([](const CellFormat& f) -> Variant { return f.numberFormat; });
}
void Range::SetNumberFormat(const Variant& format) {
  const std::string text = CStr(format);
  WriteFormat([&](CellFormat& f) { f.numberFormat = text.empty() ? "General" : text; });
}
Variant Range::HorizontalAlignment() const {
  return ReadFormat([](const CellFormat& f) -> Variant { return f.horizontalAlignment; });
}
void Range::SetHorizontalAlignment(const Variant& alignment) {
  const std::int32_t v = CLng(alignment);
  WriteFormat([&](CellFormat& f) { f.horizontalAlignment = v; });
}
Variant Range::VerticalAlignment() const {
  return ReadFormat([](const CellFormat& f) -> Variant { return f.verticalAlignment; });
}
void Range::SetVerticalAlignment(const Variant& alignment) {
  const std::int32_t v = CLng(alignment);
  WriteFormat([&](CellFormat& f) { f.verticalAlignment = v; });
}
Variant Range::WrapText() const {
  return ReadFormat([](const CellFormat& f) -> Variant { return f.wrapText; });
}
void Range::SetWrapText(const Variant& wrap) {
  const bool v = CBool(wrap);
  WriteFormat([&](CellFormat& f) { f.wrapText = v; });
}

Ref<host::Font> Range::Font() {
  Sheet();
  return MakeRef<host::Font>(Ref<Range>(this));
}
Ref<host::Interior> Range::Interior() {
  Sheet();
  return MakeRef<host::Interior>(Ref<Range>(this));
}
Ref<host::Borders> Range::Borders() {
  Sheet();
  return MakeRef<host::Borders>(Ref<Range>(this));
}
Ref<host::FormatConditions> Range::FormatConditions() {
  Sheet();
  return MakeRef<host::FormatConditions>(Ref<Range>(this));
}
Variant Range::MergeCells() const {
  Sheet();
  return false;
}
void Range::SetMergeCells(const Variant& merge) {
  Sheet();
  if (platform::automation::CBool(merge)) Fail("Merged cells are not kept by this host");
}

namespace {
bool OnGrid(std::int64_t r, std::int64_t c) { return r >= 1 && r <= MaxRows && c >= 1 && c <= MaxColumns; }
}  // namespace

Ref<host::Range> Range::Offset(std::int32_t rows, std::int32_t columns) const {
  Sheet();
  std::vector<Rect> out;
  for (const Rect& a : areas_) {
    const Rect b{a.top + rows, a.left + columns, a.bottom + rows, a.right + columns};
    if (!OnGrid(b.top, b.left) || !OnGrid(b.bottom, b.right))
      Fail("Application-defined or object-defined error");
    out.push_back(b);
  }
  return MakeRef<host::Range>(sheet_, out, shape_);
}

Ref<host::Range> Range::Resize(const Variant& rows, const Variant& columns) const {
  Sheet();
  const Rect& a = First();
  const std::int32_t nr = detail::IsGiven(rows) ? CLng(rows) : a.RowCount();
  const std::int32_t nc = detail::IsGiven(columns) ? CLng(columns) : a.ColumnCount();
  if (nr < 1 || nc < 1) Fail("Application-defined or object-defined error");
  const std::int64_t bottom = std::int64_t{a.top} + nr - 1, right = std::int64_t{a.left} + nc - 1;
  if (!OnGrid(bottom, right)) Fail("Application-defined or object-defined error");
  return MakeRef<host::Range>(sheet_, std::vector<Rect>{Rect{a.top, a.left, static_cast<std::int32_t>(bottom),
                                                             static_cast<std::int32_t>(right)}});
}

Ref<host::Range> Range::Cells(std::int32_t row, std::int32_t column) const {
  Sheet();
  const std::int64_t r = std::int64_t{First().top} + row - 1, c = std::int64_t{First().left} + column - 1;
  if (!OnGrid(r, c)) Fail("Application-defined or object-defined error");
  const Rect cell{static_cast<std::int32_t>(r), static_cast<std::int32_t>(c), static_cast<std::int32_t>(r),
                  static_cast<std::int32_t>(c)};
  return MakeRef<host::Range>(sheet_, std::vector<Rect>{cell});
}

Ref<host::Range> Range::Cells() const {
  Sheet();
  return MakeRef<host::Range>(sheet_, areas_);
}

Ref<host::Range> Range::Item(std::int32_t index) const {
  Sheet();
  const Rect& a = First();
  switch (shape_) {
    case RangeShape::Rows: {
      const std::int64_t r = std::int64_t{a.top} + index - 1;
      if (!OnGrid(r, 1)) Fail("Application-defined or object-defined error");
      return MakeRef<host::Range>(sheet_,
                                  std::vector<Rect>{Rect{static_cast<std::int32_t>(r), a.left,
                                                         static_cast<std::int32_t>(r), a.right}},
                                  RangeShape::Rows);
    }
    case RangeShape::Columns: {
      const std::int64_t c = std::int64_t{a.left} + index - 1;
      if (!OnGrid(1, c)) Fail("Application-defined or object-defined error");
      return MakeRef<host::Range>(sheet_,
                                  std::vector<Rect>{Rect{a.top, static_cast<std::int32_t>(c), a.bottom,
                                                         static_cast<std::int32_t>(c)}},
                                  RangeShape::Columns);
    }
    case RangeShape::Cells:
      break;
  }
  const std::int32_t w = a.ColumnCount();
  const std::int64_t k = std::int64_t{index} - 1;
  const std::int64_t row_off = k >= 0 ? k / w : -((-k + w - 1) / w);
  const std::int64_t col_off = k - row_off * w;
  return Cells(static_cast<std::int32_t>(row_off + 1), static_cast<std::int32_t>(col_off + 1));
}

Ref<host::Range> Range::Rows() const {
  Sheet();
  return MakeRef<host::Range>(sheet_, areas_, RangeShape::Rows);
}
Ref<host::Range> Range::Columns() const {
  Sheet();
  return MakeRef<host::Range>(sheet_, areas_, RangeShape::Columns);
}
Ref<host::Areas> Range::Areas() const {
  Sheet();
  return MakeRef<host::Areas>(Ref<Range>(const_cast<Range*>(this)));
}

Ref<host::Range> Range::EntireRow() const {
  Sheet();
  std::vector<Rect> out;
  for (const Rect& a : areas_) out.push_back(Rect{a.top, 1, a.bottom, MaxColumns});
  return MakeRef<host::Range>(sheet_, out, RangeShape::Rows);
}

Ref<host::Range> Range::EntireColumn() const {
  Sheet();
  std::vector<Rect> out;
  for (const Rect& a : areas_) out.push_back(Rect{1, a.left, MaxRows, a.right});
  return MakeRef<host::Range>(sheet_, out, RangeShape::Columns);
}

Ref<host::Range> Range::End(std::int32_t direction) const {
  detail::NoteUnrecordedRead();  // the cells passed on the way
  const CellStore& s = Sheet().Store();
  std::int32_t r = First().top, c = First().left;
  switch (direction) {
    case xl::Down:
      r = s.EndDown(r, c);
      break;
    case xl::Up:
      r = s.EndUp(r, c);
      break;
    case xl::ToRight:
      c = s.EndRight(r, c);
      break;
    case xl::ToLeft:
      c = s.EndLeft(r, c);
      break;
    default:
      Fail("Application-defined or object-defined error");
  }
  return MakeRef<host::Range>(sheet_, std::vector<Rect>{Rect{r, c, r, c}});
}

void Range::ClearContents() {
  host::Worksheet& ws = Sheet();
  CellStore& store = ws.Store();
  detail::CellsWrite write;
  for (const Rect& a : areas_)
    for (std::int32_t c = a.left; c <= a.right; ++c) {
      auto& col = store.ColumnToFill(c);
      for (auto it = col.lower_bound(a.top); it != col.end() && it->first <= a.bottom;) {
        it->second.value.Clear();
        it->second.formula.clear();
        if (it->second.style == store.InheritedStyle(it->first, c))
          it = col.erase(it);
        else
          ++it;
      }
    }
  if (ws.Book()) ws.Book()->Saved = false;
  write.Done(ws, areas_);
}

void Range::ClearFormats() {
  WriteFormat([](CellFormat& f) { f = CellFormat{}; });
  host::Worksheet& ws = Sheet();
  auto& conds = ws.Conditions();
  conds.erase(std::remove_if(conds.begin(), conds.end(),
                             [&](const Ref<FormatCondition>& fc) {
                               for (const Rect& ca : fc->areas) {
                                 bool inside = false;
                                 for (const Rect& a : areas_)
                                   if (host::Intersect(a, ca) == ca) inside = true;
                                 if (!inside) return false;
                               }
                               fc->sheet = nullptr;
                               return true;
                             }),
              conds.end());
}

void Range::Clear() {
  ClearContents();
  ClearFormats();
}

void Range::Select() {
  host::Worksheet& ws = Sheet();
  if (!ws.Book() || ws.Book()->ActiveSheetPtr() != &ws) FailMember("Select", "Range");
  if (ws.Book()->App()) ws.Book()->App()->ClearActiveChart();
  ws.selection = areas_;
  ws.activeRow = First().top;
  ws.activeColumn = First().left;
}

void Range::Activate() {
  host::Worksheet& ws = Sheet();
  if (!ws.Book() || ws.Book()->ActiveSheetPtr() != &ws) FailMember("Activate", "Range");
  if (ws.Book()->App()) ws.Book()->App()->ClearActiveChart();
  bool inside = false;
  for (const Rect& s : ws.selection)
    if (s.Contains(First().top, First().left)) inside = true;
  if (!inside) ws.selection = areas_;
  ws.activeRow = First().top;
  ws.activeColumn = First().left;
}

double Range::Top() const { return Sheet().RowTop(First().top); }
double Range::Left() const { return Sheet().ColumnLeft(First().left); }
double Range::Width() const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();  // no cell says what it reads
  double w = 0;
  for (std::int32_t c = First().left; c <= First().right; ++c) w += ws.ColumnPoints(c);
  return w;
}
double Range::Height() const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();  // no cell says what it reads
  double h = 0;
  for (std::int32_t r = First().top; r <= First().bottom; ++r) h += ws.RowPoints(r);
  return h;
}

Variant Range::ColumnWidth() const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();  // no cell says what it reads
  const double w = ws.ColumnWidth(First().left);
  for (const Rect& a : areas_)
    for (std::int32_t c = a.left; c <= a.right; ++c)
      if (ws.ColumnWidth(c) != w) return Variant::Null();
  return w;
}

void Range::SetColumnWidth(const Variant& width) {
  host::Worksheet& ws = Sheet();
  const double w = CDbl(width);
  for (const Rect& a : areas_)
    for (std::int32_t c = a.left; c <= a.right; ++c) ws.SetColumnWidth(c, w);
}

Variant Range::RowHeight() const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();  // no cell says what it reads
  const double h = ws.RowHeight(First().top);
  for (const Rect& a : areas_)
    for (std::int32_t r = a.top; r <= a.bottom; ++r)
      if (ws.RowHeight(r) != h) return Variant::Null();
  return h;
}

void Range::SetRowHeight(const Variant& height) {
  host::Worksheet& ws = Sheet();
  const double h = CDbl(height);
  for (const Rect& a : areas_)
    for (std::int32_t r = a.top; r <= a.bottom; ++r) ws.SetRowHeight(r, h);
}

namespace {
bool ColumnsKind(const Range& r) {
  return r.Shape() == RangeShape::Columns || (r.First().WholeColumns() && !r.First().WholeRows());
}
bool RowsKind(const Range& r) { return r.Shape() == RangeShape::Rows || r.First().WholeRows(); }
}  // namespace

Variant Range::Hidden() const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();  // no cell says what it reads
  if (ColumnsKind(*this)) {
    const bool h = ws.ColumnHidden(First().left);
    for (const Rect& a : areas_)
      for (std::int32_t c = a.left; c <= a.right; ++c)
        if (ws.ColumnHidden(c) != h) return Variant::Null();
    return h;
  }
  if (RowsKind(*this)) {
    const bool h = ws.RowHidden(First().top);
    for (const Rect& a : areas_)
      for (std::int32_t r = a.top; r <= a.bottom; ++r)
        if (ws.RowHidden(r) != h) return Variant::Null();
    return h;
  }
  Fail("Unable to get the Hidden property of the Range class");
}

void Range::SetHidden(const Variant& hidden) {
  host::Worksheet& ws = Sheet();
  const bool h = CBool(hidden);
  if (ColumnsKind(*this)) {
    for (const Rect& a : areas_)
      for (std::int32_t c = a.left; c <= a.right; ++c) ws.SetColumnHidden(c, h);
  } else if (RowsKind(*this)) {
    for (const Rect& a : areas_)
      for (std::int32_t r = a.top; r <= a.bottom; ++r) ws.SetRowHidden(r, h);
  } else {
    Fail("Unable to set the Hidden property of the Range class");
  }
}

namespace {
// Advance widths of the printable ASCII characters (blank to tilde) in the workbooks' default
// font at 11 points, in thousandths of the digit zero's, which is the unit of a column width.
// They are the widths of the metric twin other spreadsheet programs on Linux render it with, so a
// fitted column holds its text there too.
constexpr std::int16_t kRegularWidths[95] = {
    446,  643,  791,  983,  1000, 1410, 1346, 435,  598,  598,  983, 983,  492, 604,  498,  762,
    1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 528, 528,  983, 983,  983,  914,
    1764, 1142, 1073, 1052, 1214, 963,  907,  1245, 1229, 497,  629, 1025, 829, 1687, 1274, 1306,
    1019, 1328, 1071, 907,  961,  1266, 1119, 1755, 1024, 961,  924, 605,  762, 605,  983,  983,
    574,  945,  1037, 834,  1037, 982,  602,  929,  1037, 453,  472, 897,  453, 1576, 1037, 1040,
    1037, 1037, 688,  772,  661,  1037, 891,  1410, 855,  893,  779, 620,  908, 620,  983,
};
constexpr std::int16_t kBoldWidths[95] = {
    446,  643,  865,  983,  1000, 1438, 1390, 461,  615,  615,  983, 983,  509, 604,  527,  848,
    1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 544, 544,  983, 983,  983,  914,
    1773, 1196, 1106, 1044, 1244, 962,  906,  1257, 1245, 526,  653, 1079, 834, 1724, 1300, 1334,
    1050, 1354, 1111, 933,  977,  1288, 1167, 1788, 1087, 1025, 943, 641,  848, 641,  983,  983,
    592,  974,  1059, 826,  1059, 993,  624,  935,  1059, 485,  504, 947,  485, 1605, 1059, 1061,
    1059, 1059, 701,  787,  684,  1059, 934,  1470, 907,  934,  784, 678,  937, 678,  983,
};

// The text's width in digit widths at 11 points: ASCII by the tables, any other character as a
// digit (two for the wide scripts).
double TextWidth(const std::string& s, bool bold) {
  const std::int16_t* widths = bold ? kBoldWidths : kRegularWidths;
  double thousandths = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      thousandths += c >= 32 && c < 127 ? widths[c - 32] : 1000;
      ++i;
      continue;
    }
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The CJK and Hangul blocks (U+3000 to U+D7FF) and characters past U+FFFF take two places.
    const bool wide = length == 4 || (length == 3 && c >= 0xE3 && c <= 0xED);
    thousandths += wide ? 2000 : 1000;
    i += length;
  }
  return thousandths / 1000;
}
}  // namespace

namespace detail {
// The cells a column's last fit measured, in row order, by where they are stored, with what
// they showed, their style and the width found. A cell showing the same under the same style
// (and the same separators) has the same width, so a fit measures only the cells that changed;
// a slot used again by another cell is told by what it shows.
struct ColumnFits {
  struct Fitted {
    const Cell* cell;
    Variant shown;
    StyleId style;
    double width;
  };
  std::unordered_map<std::int32_t, std::vector<Fitted>> columns;
  char decimal = 0, thousands = 0;
};
}  // namespace detail

namespace {
// Whether two shown values are the same to a fit: same type and same value, bit for bit for
// numbers; other types never count as the same.
bool SameShown(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case VarType::Empty:
      return true;
    case VarType::Double:
    case VarType::Date: {
      const double x = a.AsDouble(), y = b.AsDouble();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case VarType::String:
      return a.AsString() == b.AsString();
    case VarType::Boolean:
      return a.AsBoolean() == b.AsBoolean();
    case VarType::Error:
      return a.AsErrorCode() == b.AsErrorCode();
    default:
      return false;
  }
}

// The width of a shown value under a format, in digits, before the column's padding.
double MeasureShown(const Variant& shown, const CellFormat& f) {
  const std::string text = FormatValue(shown, f.numberFormat);
  double w = TextWidth(text, f.bold) * f.fontSize / 11.0;
  // A date is measured at its widest month and day (12/31 for 1/1), as other programs may
  // show a day of 1900 a day early, and a column fitted to one date holds the next.
  if (shown.IsNumber() && text.find('/') != std::string::npos) w += 2.0 * f.fontSize / 11.0;
  return w;
}

// Widths of the numbers a fit measured, by value, type and style: a number shown under the same
// style shows the same text and so has the same width, and a column of prices shows the same
// few values many times. A slot holds the last number that fell on it.
class NumberWidths {
 public:
  double Measure(const Variant& shown, StyleId style) {
    if (shown.Type() != VarType::Double && shown.Type() != VarType::Date)
      return MeasureShown(shown, FormatOf(style));
    const double x = shown.AsDouble();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const bool date = shown.Type() == VarType::Date;
    const std::uint64_t h = (bits ^ (std::uint64_t{style} << 1 | date)) * 0x9E3779B97F4A7C15ull;
    if (slots_.empty()) slots_.resize(std::size_t{1} << kBits);  // a fit of texts alone needs none
    Slot& slot = slots_[h >> (64 - kBits)];
    if (!slot.used || slot.bits != bits || slot.style != style || slot.date != date)
      slot = {bits, style, date, true, MeasureShown(shown, FormatOf(style))};
    return slot.width;
  }

 private:
  static constexpr int kBits = 10;
  struct Slot {
    std::uint64_t bits = 0;
    StyleId style = 0;
    bool date = false;
    bool used = false;
    double width = 0;
  };
  std::vector<Slot> slots_;
};
}  // namespace

void Range::AutoFit() {
  host::Worksheet& ws = Sheet();
  if (ColumnsKind(*this)) {
    // One read of every cell shown: a formula that many of them depend on is computed once.
    // Only widths change while it lasts, and no formula reads a width.
    detail::ReadScope scope;
    if (!ws.fits) ws.fits = std::make_shared<detail::ColumnFits>();
    detail::ColumnFits& fits = *ws.fits;
    const auto& regional = platform::runtime::Regional();
    if (fits.decimal != regional.decimalSeparator || fits.thousands != regional.thousandsSeparator) {
      fits.columns.clear();
      fits.decimal = regional.decimalSeparator;
      fits.thousands = regional.thousandsSeparator;
    }
    // A cell the last fit met is looked for a few places on from the last one found: lines
    // inserted or deleted since then shift the rest by as many.
    constexpr std::size_t kLookAhead = 16;
    NumberWidths widths;
    for (const Rect& a : areas_)
      for (std::int32_t c = a.left; c <= a.right; ++c) {
        std::vector<detail::ColumnFits::Fitted>& known = fits.columns[c];
        std::vector<detail::ColumnFits::Fitted> now;
        now.reserve(known.size() + 1);
        std::size_t next = 0;
        double widest = -1;
        ForStored(ws.Store(), Rect{a.top, c, a.bottom, c},
                  [&](std::int32_t r, std::int32_t cc, const Cell& cell) {
                    if (!cell.HasContent()) return;
                    detail::ColumnFits::Fitted* met = nullptr;
                    for (std::size_t j = next; j < known.size() && j < next + kLookAhead; ++j)
                      if (known[j].cell == &cell) {
                        met = &known[j];
                        next = j + 1;
                        break;
                      }
                    Variant result;
                    const bool computed = !cell.formula.empty();
                    if (computed) result = detail::CellResult(ws, r, cc);
                    const Variant& shown = computed ? result : cell.value;
                    if (met && met->style == cell.style && SameShown(met->shown, shown)) {
                      now.push_back(std::move(*met));
                    } else {
                      const double w = widths.Measure(shown, cell.style);
                      now.push_back({&cell, computed ? std::move(result) : cell.value, cell.style, w});
                    }
                    widest = std::max(widest, now.back().width);
                  });
        known = std::move(now);
        // The padding of a column (0.71 of a digit) and one digit more, so that a renderer whose
        // pixels round otherwise still shows the whole text.
        const double width =
            widest < 0 ? StandardColumnWidth : std::min(255.0, std::ceil((widest + 1.71) * 100 - 1e-9) / 100);
        ws.SetColumnWidth(c, width);
      }
    return;
  }
  if (RowsKind(*this)) {
    for (const Rect& a : areas_)
      for (std::int32_t r = a.top; r <= a.bottom; ++r) {
        double size = -1;
        for (std::int32_t c = a.left; c <= a.right; ++c)
          if (const Cell* cell = ws.Store().Get(r, c); cell && cell->HasContent())
            size = std::max(size, FormatOf(cell->style).fontSize);
        const double h =
            size < 0 ? StandardRowHeight : std::min(409.0, std::ceil(size * 15.0 / 11.0 * 4 - 1e-9) / 4);
        ws.SetRowHeight(r, h);
      }
    return;
  }
  FailMember("AutoFit", "Range");
}

Ref<host::Range> Range::SpecialCells(std::int32_t type) const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();
  if (type != xl::CellTypeLastCell) Fail("No cells were found.");
  const Rect last{ws.LastRow(), ws.LastColumn(), ws.LastRow(), ws.LastColumn()};
  return MakeRef<host::Range>(sheet_, std::vector<Rect>{last});
}

Ref<host::Range> Range::Find(const Variant& what, const FindOptions& o) const {
  host::Worksheet& ws = Sheet();
  detail::NoteUnrecordedRead();
  const std::string pattern = CStr(what);
  if (pattern.empty()) return {};
  const bool by_rows = o.searchOrder != xl::ByColumns;
  auto key = [&](std::int32_t r, std::int32_t c) -> std::int64_t {
    return by_rows ? std::int64_t{r} * 1024 + c : std::int64_t{c} * 131072 + r;
  };
  std::int64_t after;
  if (o.after)
    after = key(o.after->Row(), o.after->Column());
  else
    after = key(First().top, First().left);
  const bool next = o.searchDirection != xl::Previous;
  std::optional<std::int64_t> best, wrap;
  std::int32_t bestR = 0, bestC = 0, wrapR = 0, wrapC = 0;
  auto consider = [&](std::int32_t r, std::int32_t c) {
    const std::int64_t k = key(r, c);
    const bool ahead = next ? k > after : k < after;
    if (ahead && (!best || (next ? k < *best : k > *best))) {
      best = k;
      bestR = r;
      bestC = c;
    }
    if (!wrap || (next ? k < *wrap : k > *wrap)) {
      wrap = k;
      wrapR = r;
      wrapC = c;
    }
  };
  // Asterisks alone match every cell with content. A column's keys grow with the row, so the
  // column's nearest such cell past `after` and its first (or last) one are all it can give:
  // found by their rows, without a walk over every cell of the sheet.
  if (pattern.find_first_not_of('*') == std::string::npos) {
    const CellStore& store = std::as_const(ws.Store());
    for (const Rect& a : areas_)
      for (std::int32_t c = a.left; c <= std::min(a.right, store.LastColumnHeld()); ++c) {
        const host::Column& col = store.ColumnCells(c);
        if (col.empty()) continue;
        // The first row with content from `from` down, the last up to `upto`: 0 for none.
        auto down = [&](std::int32_t from) -> std::int32_t {
          for (auto it = col.lower_bound(std::max(from, a.top)); it != col.end() && it->first <= a.bottom;
               ++it)
            if (it->second.HasContent()) return it->first;
          return 0;
        };
        auto up = [&](std::int32_t upto) -> std::int32_t {
          if (std::min(upto, a.bottom) < a.top) return 0;
          auto it = col.upper_bound(std::min(upto, a.bottom));
          for (--it; it != col.end() && it->first >= a.top; --it)
            if (it->second.HasContent()) return it->first;
          return 0;
        };
        // The first row of the area whose key is past `after` (next), or not before it.
        std::int32_t low = a.top, high = a.bottom + 1;
        while (low < high) {
          const std::int32_t mid = low + (high - low) / 2;
          if (next ? key(mid, c) > after : key(mid, c) >= after)
            high = mid;
          else
            low = mid + 1;
        }
        for (const std::int32_t r : {next ? down(low) : up(low - 1), next ? down(a.top) : up(a.bottom)})
          if (r) consider(r, c);
      }
  } else {
    for (const Rect& a : areas_)
      ForStored(ws.Store(), a, [&](std::int32_t r, std::int32_t c, const Cell& cell) {
        if (!cell.HasContent()) return;
        const std::string text = o.lookIn == xl::Values
                                     ? FormatValue(Shown(ws, r, c, cell), FormatOf(cell.style).numberFormat)
                                     : CStr(FormulaOrValueText(r, c));
        if (detail::WildcardMatch(pattern, text, o.lookAt == xl::Whole, o.matchCase)) consider(r, c);
      });
  }
  if (!best && !wrap) return {};
  const std::int32_t r = best ? bestR : wrapR, c = best ? bestC : wrapC;
  return MakeRef<host::Range>(sheet_, std::vector<Rect>{Rect{r, c, r, c}});
}

namespace {

// Order of values in a sort: numbers, texts, logical values, errors; empty cells last.
int Rank(const Variant& v) {
  if (v.IsEmpty()) return 4;
  if (v.IsString()) return 1;
  if (v.Type() == VarType::Boolean) return 2;
  if (v.IsError()) return 3;
  return 0;
}

unsigned AsciiLower(unsigned c) noexcept { return c - 'A' < 26u ? c + ('a' - 'A') : c; }

int CompareForSort(const Variant& a, const Variant& b, bool matchCase) {
  const int ra = Rank(a), rb = Rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0: {
      // Most keys are plain numbers: read them without the general conversion.
      const double x = a.Type() == VarType::Double ? a.AsDouble() : CDbl(a);
      const double y = b.Type() == VarType::Double ? b.AsDouble() : CDbl(b);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case 1: {
      // Byte by byte as the lower-cased texts compare, without making them. The process keeps
      // the "C" locale, whose lower case changes A to Z only: that is done here in line.
      const std::string& x = a.AsString();
      const std::string& y = b.AsString();
      const std::size_t n = std::min(x.size(), y.size());
      const auto* px = reinterpret_cast<const unsigned char*>(x.data());
      const auto* py = reinterpret_cast<const unsigned char*>(y.data());
      for (std::size_t i = 0; i < n; ++i) {
        unsigned cx = px[i], cy = py[i];
        if (cx == cy) continue;
        if (!matchCase) {
          cx = AsciiLower(cx);
          cy = AsciiLower(cy);
          if (cx == cy) continue;
        }
        return cx < cy ? -1 : 1;
      }
      return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    }
    case 2:
      return a.AsBoolean() == b.AsBoolean() ? 0 : a.AsBoolean() ? 1 : -1;
    case 3:
      return a.AsErrorCode() < b.AsErrorCode() ? -1 : a.AsErrorCode() > b.AsErrorCode() ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

int SortCompare(const Variant& a, const Variant& b, bool matchCase) {
  return CompareForSort(a, b, matchCase);
}

namespace {
// The key values of the blocks whose order was checked last, line by line, and whether they
// were in order: a block read again as it was, or with one line added, is checked where it
// changed. The values stand for themselves (a sheet read at the same place with the same values
// is in the same order), so the sheet only says where to look.
struct OrderMemo {
  // A key value as compact as it compares: its type, and a number's bits, a truth value, an
  // error code or where its text lies in `texts`. Values of other types are never the same.
  struct Value {
    VarType type;
    std::uint32_t size;  // a text's length
    std::uint64_t bits;
  };
  std::vector<Value> values;  // line by line, one for each key
  std::string texts;
  bool sorted = false;
  // A block of constant key cells keeps no values: when it was checked (the cells' change
  // stamp) and its last row then; it is read again only where its columns changed since.
  bool constant = false;
  std::uint64_t stamp = 0;
  std::int32_t bottom = 0;

  Value Keep(const Variant& v) {
    Value out{v.Type(), 0, 0};
    switch (v.Type()) {
      case VarType::Double:
      case VarType::Date: {
        const double x = v.AsDouble();
        std::memcpy(&out.bits, &x, sizeof x);
        break;
      }
      case VarType::String:
        out.bits = texts.size();
        out.size = static_cast<std::uint32_t>(std::min<std::size_t>(v.AsString().size(), UINT32_MAX));
        texts += v.AsString();
        break;
      case VarType::Boolean:
        out.bits = v.AsBoolean() ? 1 : 0;
        break;
      case VarType::Error:
        out.bits = static_cast<std::uint32_t>(v.AsErrorCode());
        break;
      default:
        break;
    }
    return out;
  }
  bool Same(const Variant& v, const Value& k) const {
    if (v.Type() != k.type) return false;
    switch (k.type) {
      case VarType::Empty:
        return true;
      case VarType::Double:
      case VarType::Date: {
        const double x = v.AsDouble();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof x);
        return bits == k.bits;
      }
      case VarType::String: {
        const std::string& t = v.AsString();
        return t.size() == k.size && std::memcmp(t.data(), texts.data() + k.bits, k.size) == 0;
      }
      case VarType::Boolean:
        return (v.AsBoolean() ? 1U : 0U) == k.bits;
      case VarType::Error:
        return static_cast<std::uint32_t>(v.AsErrorCode()) == k.bits;
      default:
        return false;
    }
  }
};
using OrderKey = std::tuple<const Worksheet*, std::int32_t, std::int32_t, std::vector<std::int32_t>>;
std::map<OrderKey, OrderMemo>& OrderMemos() {
  static auto* const memos = new std::map<OrderKey, OrderMemo>;
  return *memos;
}

// A run of rows, first to last.
struct RowSpan {
  std::int32_t first, last;
};

// Where the rows `top` to `bottom` of the columns may hold other cells than they held at
// `stamp`, when the block then ran from `top` to `was_bottom`: runs of rows as they are now.
// Nothing when that cannot be told (a column's account does not reach back so far, or the
// columns moved their rows unlike each other, so that lines no longer hold what they held) or
// when more than `limit` rows changed: the block is then read whole.
std::optional<std::vector<RowSpan>> ChangedRows(const CellStore& store,
                                                const std::vector<std::int32_t>& columns, std::uint64_t stamp,
                                                std::int32_t top, std::int32_t was_bottom,
                                                std::int32_t bottom, std::size_t limit) {
  std::vector<RowSpan> changed;
  std::vector<std::pair<std::int32_t, std::int32_t>> moves, first_moves;
  std::int32_t known_first = top, known_last = was_bottom;  // the rows still holding the block's lines
  for (std::size_t k = 0; k < columns.size(); ++k) {
    std::int32_t kt = top, kb = was_bottom;
    moves.clear();
    const std::size_t before = changed.size();
    const bool told = store.ColumnCells(columns[k]).EditsSince(stamp, [&](const ColumnEdit& e) {
      if (e.kind == ColumnEdit::Rows) {
        changed.push_back({e.a, e.b});
        return;
      }
      const std::int32_t from = e.a, by = e.b;
      moves.emplace_back(from, by);
      // Where row r is after the move; rows closed up stand for the row after them (a first
      // row) or before them (a last row).
      auto moved = [&](std::int32_t r, bool first) {
        if (by > 0) return r >= from ? r + by : r;
        if (r >= from) return r + by;
        if (r >= from + by) return first ? from + by : from + by - 1;
        return r;
      };
      for (std::size_t i = before; i < changed.size(); ++i)
        changed[i] = {moved(changed[i].first, true), moved(changed[i].last, false)};
      if (by > 0 && from > kt && from <= kb)
        changed.push_back({from, from + by - 1});                 // rows put between lines
      if (by < 0) changed.push_back({from + by - 1, from + by});  // lines brought together
      kt = moved(kt, true);
      kb = moved(kb, false);
    });
    if (!told) return std::nullopt;
    if (k == 0) {
      first_moves = moves;
      known_first = kt;
      known_last = kb;
    } else if (moves != first_moves) {
      return std::nullopt;
    }
  }
  if (known_last < known_first) return std::nullopt;
  // Rows the block's lines do not reach hold what the block did not.
  changed.push_back({top, known_first - 1});
  changed.push_back({known_last + 1, bottom});
  std::vector<RowSpan> rows;
  for (RowSpan r : changed) {
    r.first = std::max(r.first, top);
    r.last = std::min(r.last, bottom);
    if (r.first <= r.last) rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end(), [](const RowSpan& x, const RowSpan& y) { return x.first < y.first; });
  std::vector<RowSpan> merged;
  std::size_t count = 0;
  for (const RowSpan& r : rows) {
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      count += static_cast<std::size_t>(std::max(0, r.last - merged.back().last));
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
      count += static_cast<std::size_t>(r.last - r.first + 1);
    }
    if (count > limit) return std::nullopt;
  }
  return merged;
}

// Where one more row holding `values` goes in a block of constant key cells that was in order
// when last checked, looking only at the rows changed since: the memo moved on when the block
// is still in order. Nothing when the changes cannot be told, or a changed key cell holds a
// formula; false as the found flag when the block is out of order.
struct QuickPlace {
  bool sorted;
  std::int32_t place;
};
std::optional<QuickPlace> PlaceByChanges(const CellStore& store, const Rect& a,
                                         const std::vector<std::int32_t>& keys,
                                         const std::vector<Variant>& values, OrderMemo& memo,
                                         std::uint64_t stamp) {
  constexpr std::size_t kLimit = 64;
  std::vector<std::int32_t> columns;
  for (std::int32_t k : keys) columns.push_back(a.left + k - 1);
  const auto spans = ChangedRows(store, columns, memo.stamp, a.top, memo.bottom, a.bottom, kLimit);
  if (!spans) return std::nullopt;
  // A changed key cell that holds a formula may change with other cells: the block is read
  // whole then, and kept by its values.
  for (const RowSpan& span : *spans)
    for (std::int32_t r = span.first; r <= span.last; ++r)
      for (const std::int32_t c : columns)
        if (const Cell* cell = store.Get(r, c); cell && !cell->formula.empty()) return std::nullopt;
  static const Variant kEmpty;
  // A key cell of the block as stored (a row past the block is the new one).
  auto value = [&](std::int32_t row, std::size_t k) -> const Variant& {
    if (row > a.bottom) return values[k];
    const Cell* c = store.Get(row, columns[k]);
    return c ? c->value : kEmpty;
  };
  auto compare = [&](std::int32_t x, std::int32_t y) {
    for (std::size_t k = 0; k < columns.size(); ++k)
      if (const int c = CompareForSort(value(x, k), value(y, k), false); c != 0) return c;
    return 0;
  };
  // The lines not changed were in order and stay so; a changed line must be in order with its
  // neighbours.
  for (const RowSpan& span : *spans)
    for (std::int32_t r = span.first; r <= span.last + 1; ++r)
      if (r > a.top && r <= a.bottom && compare(r, r - 1) < 0) return QuickPlace{false, 0};
  memo.stamp = stamp;
  memo.bottom = a.bottom;
  // After every line it does not come before: a stable sort keeps it below its equals.
  std::int32_t low = a.top, high = a.bottom + 1;
  while (low < high) {
    const std::int32_t mid = low + (high - low) / 2;
    if (compare(a.bottom + 1, mid) < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return QuickPlace{true, low - a.top + 1};
}

// Whether the lines of the block, whose key values `at` holds line by line, are in the order
// `compare` (below 0: line x before y) gives.
template <class Compare>
bool InOrder(const Worksheet& ws, const Rect& a, const std::vector<std::int32_t>& keys,
             const std::vector<const Variant*>& at, Compare compare) {
  const std::size_t n = keys.size(), lines = at.size() / n;
  auto& memos = OrderMemos();
  OrderKey key{&ws, a.top, a.left, keys};
  auto found = memos.find(key);
  if (found != memos.end() && found->second.sorted) {
    OrderMemo& memo = found->second;
    const std::size_t known = memo.values.size() / n;
    auto same = [&](std::size_t line, std::size_t old) {
      for (std::size_t k = 0; k < n; ++k)
        if (!memo.Same(*at[line * n + k], memo.values[old * n + k])) return false;
      return true;
    };
    if (known == lines || known + 1 == lines) {
      std::size_t p = 0;
      while (p < known && p < lines && same(p, p)) ++p;
      if (p == lines) return true;  // as it was
      if (known + 1 == lines) {
        // One line more, at p: the rest as they were, one line down.
        std::size_t q = p;
        while (q < known && same(q + 1, q)) ++q;
        if (q == known) {
          const bool sorted =
              (p == 0 || compare(p, p - 1) >= 0) && (p + 1 >= lines || compare(p + 1, p) >= 0);
          if (sorted) {
            std::vector<OrderMemo::Value> line;
            for (std::size_t k = 0; k < n; ++k) line.push_back(memo.Keep(*at[p * n + k]));
            memo.values.insert(memo.values.begin() + static_cast<std::ptrdiff_t>(p * n), line.begin(),
                               line.end());
            return true;
          }
          memos.erase(found);
          return false;
        }
      }
    }
  }
  bool sorted = true;
  for (std::size_t l = 1; l < lines && sorted; ++l) sorted = compare(l, l - 1) >= 0;
  if (found != memos.end()) memos.erase(found);
  if (sorted) {
    if (memos.size() >= 8) memos.clear();
    OrderMemo memo;
    memo.sorted = true;
    memo.values.reserve(at.size());
    for (const Variant* v : at) memo.values.push_back(memo.Keep(*v));
    memos.emplace(std::move(key), std::move(memo));
  }
  return sorted;
}
}  // namespace

std::optional<std::int32_t> SortedPlace(const Range& block, const std::vector<std::int32_t>& keys,
                                        const std::vector<Variant>& values) {
  detail::CountCellRead();
  if (keys.empty() || keys.size() != values.size()) FailMember("Sort", "Range");
  host::Worksheet& ws = *block.Worksheet();
  CellStore& store = ws.Store();
  const Rect a = block.First();
  const std::size_t lines = static_cast<std::size_t>(a.RowCount()), n = keys.size();
  for (const std::int32_t k : keys)
    if (k < 1 || a.left + k - 1 > a.right) FailMember("Sort", "Range");
  // Changes of cells after this are seen by the next look.
  const std::uint64_t stamp = Column::EditStamp();
  auto& memos = OrderMemos();
  OrderKey memo_key{&ws, a.top, a.left, keys};
  if (auto found = memos.find(memo_key); found != memos.end() && found->second.constant) {
    if (const auto quick = PlaceByChanges(std::as_const(store), a, keys, values, found->second, stamp)) {
      if (quick->sorted) return quick->place;
      memos.erase(found);
      return std::nullopt;
    }
    memos.erase(found);
  }
  // The values the sort compares, where they are stored; formulas' results are worked out
  // after the walk over the cells, which must not change the sheet under it.
  static const Variant kEmpty;
  std::vector<const Variant*> at(lines * n, &kEmpty);
  std::vector<std::pair<std::size_t, std::int32_t>> formulas;  // slot and column
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t column = a.left + keys[k] - 1;
    if (keys[k] < 1 || column > a.right) FailMember("Sort", "Range");
    const Column& cells = std::as_const(store).ColumnCells(column);
    for (auto it = cells.lower_bound(a.top); it != cells.end() && it->first <= a.bottom; ++it) {
      const std::size_t slot = static_cast<std::size_t>(it->first - a.top) * n + k;
      if (it->second.formula.empty())
        at[slot] = &it->second.value;
      else
        formulas.emplace_back(slot, column);
    }
  }
  std::vector<Variant> results;
  results.reserve(formulas.size());
  for (const auto& [slot, column] : formulas) {
    results.push_back(detail::CellResult(ws, a.top + static_cast<std::int32_t>(slot / n), column));
    at[slot] = &results.back();
  }
  // Below 0 when line x comes before y; a line past the block is the new one.
  auto compare = [&](std::size_t x, std::size_t y) {
    for (std::size_t k = 0; k < n; ++k) {
      const Variant& vx = x < lines ? *at[x * n + k] : values[k];
      const Variant& vy = y < lines ? *at[y * n + k] : values[k];
      if (const int c = CompareForSort(vx, vy, false); c != 0) return c;
    }
    return 0;
  };
  if (formulas.empty()) {
    // Constant keys: the order is checked here once, then only where the cells change.
    bool sorted = true;
    for (std::size_t l = 1; l < lines && sorted; ++l) sorted = compare(l, l - 1) >= 0;
    if (!sorted) return std::nullopt;
    if (memos.size() >= 8) memos.clear();
    OrderMemo memo;
    memo.sorted = memo.constant = true;
    memo.stamp = stamp;
    memo.bottom = a.bottom;
    memos.insert_or_assign(std::move(memo_key), std::move(memo));
  } else if (!InOrder(ws, a, keys, at, compare)) {
    return std::nullopt;
  }
  // After every line it does not come before: a stable sort keeps it below its equals.
  std::size_t low = 0, high = lines;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (compare(lines, mid) < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return static_cast<std::int32_t>(low) + 1;
}

void Range::Sort(const SortOptions& o) {
  host::Worksheet& ws = Sheet();
  CellStore& store = ws.Store();
  const Rect a = First();
  const bool rows = o.orientation != xl::LeftToRight;
  // Lines are rows (top to bottom) or columns; positions run along a line.
  const std::int32_t first_line = rows ? a.top : a.left, last_line = rows ? a.bottom : a.right;
  const std::int32_t first_pos = rows ? a.left : a.top, last_pos = rows ? a.right : a.bottom;
  auto at = [&](std::int32_t line, std::int32_t pos) {
    return rows ? std::pair{line, pos} : std::pair{pos, line};
  };
  struct Key {
    std::int32_t pos;
    bool descending;
  };
  std::vector<Key> keys;
  const std::pair<const Ref<host::Range>*, std::int32_t> given[] = {
      {&o.key1, o.order1}, {&o.key2, o.order2}, {&o.key3, o.order3}};
  for (const auto& [k, order] : given) {
    if (!*k) continue;
    const std::int32_t pos = rows ? (*k)->Column() : (*k)->Row();
    if (pos < first_pos || pos > last_pos) FailMember("Sort", "Range");
    keys.push_back({pos, order == xl::Descending});
  }
  if (keys.empty()) FailMember("Sort", "Range");
  auto value_at = [&](std::int32_t line, std::int32_t pos) -> Variant {
    auto [r, c] = at(line, pos);
    const Cell* cell = store.Get(r, c);
    return cell ? Shown(ws, r, c, *cell) : Variant();
  };
  std::int32_t start = first_line;
  bool header = o.header == xl::Yes;
  if (o.header == xl::Guess && last_line > first_line) {
    // A header: a first line of texts over a second line that is not all texts. Each line is
    // read only as far as decides it, so that formulas beyond are not worked out for it.
    auto all_texts = [&](std::int32_t line, bool empty_counts) {
      for (std::int32_t p = first_pos; p <= last_pos; ++p) {
        const Variant v = value_at(line, p);
        if (!v.IsString() && !(empty_counts && v.IsEmpty())) return false;
      }
      return true;
    };
    header = all_texts(first_line, false) && !all_texts(first_line + 1, true);
  }
  if (header) ++start;
  if (start >= last_line) return;
  // Each line's keys are read once (texts lower-cased once when case is not significant).
  const std::size_t nkeys = keys.size();
  std::vector<Variant> key_values;
  key_values.reserve(static_cast<std::size_t>(last_line - start + 1) * nkeys);
  for (std::int32_t l = start; l <= last_line; ++l)
    for (const Key& k : keys) {
      Variant v = value_at(l, k.pos);
      if (!o.matchCase && v.IsString()) v = Variant(detail::Lower(v.AsString()));
      key_values.push_back(std::move(v));
    }
  auto key_of = [&](std::int32_t line, std::size_t k) -> const Variant& {
    return key_values[static_cast<std::size_t>(line - start) * nkeys + k];
  };
  std::vector<std::int32_t> order;
  for (std::int32_t l = start; l <= last_line; ++l) order.push_back(l);
  auto before = [&](std::int32_t x, std::int32_t y) {
    for (std::size_t k = 0; k < nkeys; ++k) {
      const Variant& vx = key_of(x, k);
      const Variant& vy = key_of(y, k);
      int c = CompareForSort(vx, vy, true);
      if (c != 0) {
        if (keys[k].descending && !vx.IsEmpty() && !vy.IsEmpty()) c = -c;
        return c < 0;
      }
    }
    return false;
  };
  // Lines already in order stay as they are (a stable sort would leave them so).
  if (!std::is_sorted(order.begin(), order.end(), before))
    std::stable_sort(order.begin(), order.end(), before);
  // Lift every line that moves out, then put them back in order; a line that keeps its place
  // is left as it stands.
  struct Moved {
    std::int32_t to;
    std::int32_t by;
    std::vector<std::optional<Cell>> cells;
  };
  std::vector<Moved> lines;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int32_t l = start + static_cast<std::int32_t>(i);
    if (order[i] == l) continue;
    Moved line{l, l - order[i], {}};
    for (std::int32_t p = first_pos; p <= last_pos; ++p) {
      auto [r, c] = at(order[i], p);
      const Cell* cell = store.Get(r, c);
      line.cells.push_back(cell ? std::optional<Cell>(*cell) : std::nullopt);
    }
    lines.push_back(std::move(line));
  }
  // A line's formulas move with it as a copy moves them: their relative references follow by
  // as many lines as the line moved.
  for (Moved& line : lines)
    for (std::int32_t p = first_pos; p <= last_pos; ++p) {
      auto [r, c] = at(line.to, p);
      auto& cell = line.cells[static_cast<std::size_t>(p - first_pos)];
      if (!cell) {
        store.Erase(r, c);
        continue;
      }
      if (auto* f = cell->formula.get()) {
        f->savedResult = false;
        detail::OffsetRelative(*f, rows ? line.by : 0, rows ? 0 : line.by);
      }
      store.Touch(r, c) = std::move(*cell);
    }
  if (ws.Book()) ws.Book()->Saved = false;
  detail::NoteCellsChanged(ws);
}

namespace {

// The block of filled cells around a cell, as far as filled cells touch it (also across a
// corner): what the host filters when a single cell is given.
Rect CurrentRegion(const Worksheet& ws, Rect r) {
  const CellStore& store = ws.Store();
  auto filled = [&](std::int32_t row, std::int32_t col) {
    if (row < 1 || col < 1 || row > MaxRows || col > MaxColumns) return false;
    const Cell* c = store.Get(row, col);
    return c && c->HasContent();
  };
  auto row_filled = [&](std::int32_t row, std::int32_t from, std::int32_t to) {
    for (std::int32_t c = std::max(1, from); c <= std::min(MaxColumns, to); ++c)
      if (filled(row, c)) return true;
    return false;
  };
  // Only the column's stored cells are visited, so a tall region costs its cells, not its
  // height for every step it grows.
  auto column_filled = [&](std::int32_t col, std::int32_t from, std::int32_t to) {
    if (col < 1 || col > MaxColumns) return false;
    const auto& cells = store.ColumnCells(col);
    for (auto it = cells.lower_bound(std::max(1, from));
         it != cells.end() && it->first <= std::min(MaxRows, to); ++it)
      if (it->second.HasContent()) return true;
    return false;
  };
  for (bool grew = true; grew;) {
    grew = false;
    while (r.top > 1 && row_filled(r.top - 1, r.left - 1, r.right + 1)) --r.top, grew = true;
    while (r.bottom < MaxRows && row_filled(r.bottom + 1, r.left - 1, r.right + 1)) ++r.bottom, grew = true;
    if (r.left > 1 && column_filled(r.left - 1, r.top - 1, r.bottom + 1)) --r.left, grew = true;
    if (r.right < MaxColumns && column_filled(r.right + 1, r.top - 1, r.bottom + 1)) ++r.right, grew = true;
  }
  return r;
}

}  // namespace

void Range::AutoFilter(const Variant& field, const Variant& criteria1) {
  host::Worksheet& ws = Sheet();
  auto& filter = ws.AutoFilterRange();
  // A single cell stands for the table around it; an empty cell alone has none.
  auto target = [&]() -> Rect {
    const Rect& f = First();
    if (f.CellCount() != 1) return f;
    const Rect region = CurrentRegion(ws, f);
    const Cell* c = ws.Store().Get(f.top, f.left);
    if (region == f && (!c || !c->HasContent())) FailMember("AutoFilter", "Range");
    return region;
  };
  if (!detail::IsGiven(field)) {
    if (filter)
      ws.SetAutoFilterMode(false);
    else
      filter = target();
    return;
  }
  if (!filter) filter = target();
  const Rect f = *filter;
  const std::int32_t k = CLng(field);
  if (k < 1 || k > f.ColumnCount()) FailMember("AutoFilter", "Range");
  const std::int32_t col = f.left + k - 1;
  const bool any = !detail::IsGiven(criteria1);
  std::string crit = any ? "" : CStr(criteria1);
  bool negate = false;
  if (crit.rfind("<>", 0) == 0) {
    negate = true;
    crit = crit.substr(2);
  } else if (crit.rfind('=', 0) == 0) {
    crit = crit.substr(1);
  }
  for (std::int32_t r = f.top + 1; r <= f.bottom; ++r) {
    bool show = true;
    if (!any) {
      const Cell* cell = ws.Store().Get(r, col);
      const std::string text =
          cell ? FormatValue(Shown(ws, r, col, *cell), FormatOf(cell->style).numberFormat) : "";
      const bool match = crit.empty() ? text.empty() : detail::WildcardMatch(crit, text, true, false);
      show = negate ? !match : match;
    }
    ws.SetRowHidden(r, !show);
  }
}

Ref<host::Range> Areas::Item(std::int32_t index) const {
  if (index < 1 || index > Count()) RaiseError(errnum::SubscriptOutOfRange);
  return MakeRef<host::Range>(range_->Worksheet(),
                              std::vector<Rect>{range_->AreaRects()[static_cast<std::size_t>(index - 1)]});
}

}  // namespace platform::host
