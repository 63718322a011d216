// Structural edits of a range: Insert, Delete, Copy and PasteSpecial.
#include <algorithm>
#include <utility>
#include <vector>

#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host {

using namespace platform::automation;
using detail::CellShift;
using detail::FailMember;

namespace {

bool AnyContent(const CellStore::Column& col, std::int32_t from, std::int32_t to) {
  for (auto it = col.lower_bound(from); it != col.end() && it->first <= to; ++it)
    if (it->second.HasContent()) return true;
  return false;
}

// A column's cells, read without making the column when it holds none.
const CellStore::Column& Cells(const CellStore& store, std::int32_t c) { return store.ColumnCells(c); }

// The column to change when it holds cells, else null: an edit that asks the store for a
// column it lacks would make it, and a whole-row edit of the large grid would make 16,384.
CellStore::Column* Held(CellStore& store, std::int32_t c) {
  return Cells(store, c).empty() ? nullptr : &store.ColumnToFill(c);
}

[[noreturn]] void WouldLoseData() {
  detail::Fail("To prevent possible loss of data, nonblank cells cannot be shifted off of the worksheet.");
}

// Moves the stored cells of a sheet as the shift says. Within a column the rows below the
// shifted lines keep their order, so the column shifts their runs; between columns whole
// columns change places, and a band of rows moves over cell by cell with a running hint.
// A cell keeps its parsed formula either way. Only the columns that hold cells are touched.
void ShiftCells(CellStore& store, const CellShift& s) {
  if (s.vertical) {
    const std::int32_t hi = std::min(s.bandHi, store.LastColumnHeld());
    if (s.insert)
      for (std::int32_t c = s.bandLo; c <= hi; ++c)
        if (AnyContent(Cells(store, c), MaxRows - s.count + 1, MaxRows)) WouldLoseData();
    for (std::int32_t c = s.bandLo; c <= hi; ++c) {
      CellStore::Column* col = Held(store, c);
      if (!col) continue;
      if (s.insert) {
        // Formats pushed off the sheet go; everything from `at` down moves by `count`.
        col->erase(col->lower_bound(MaxRows - s.count + 1), col->end());
        col->ShiftFrom(s.at, s.count);
      } else {
        const std::int32_t last = s.at + s.count - 1;
        col->erase(col->lower_bound(s.at), col->upper_bound(last));
        col->ShiftFrom(s.at, -s.count);
      }
    }
    return;
  }
  const bool whole_columns = s.bandLo == 1 && s.bandHi == MaxRows;
  // Sideways: cells of the band's rows move between columns.
  auto move = [&](std::int32_t from, std::int32_t to) {
    CellStore::Column* src = Held(store, from);
    if (!src) return;
    const bool inside = to >= 1 && to <= MaxColumns;
    CellStore::Column* dest = inside ? &store.ColumnToFill(to) : nullptr;
    if (whole_columns) {
      if (dest) *dest = std::move(*src);
      src->clear();
      return;
    }
    auto hint = dest ? dest->lower_bound(s.bandLo) : CellStore::Column::iterator{};
    for (auto it = src->lower_bound(s.bandLo); it != src->end() && it->first <= s.bandHi;) {
      if (dest) hint = std::next(dest->emplace_hint(hint, it->first, std::move(it->second)));
      it = src->erase(it);
    }
  };
  // Columns past the last that holds cells have none to move.
  const std::int32_t last = std::min(MaxColumns, store.LastColumnHeld());
  if (s.insert) {
    for (std::int32_t c = std::max(1, MaxColumns - s.count + 1); c <= last; ++c)
      if (AnyContent(Cells(store, c), s.bandLo, s.bandHi)) WouldLoseData();
    for (std::int32_t c = last; c >= s.at; --c) move(c, c + s.count);
  } else {
    for (std::int32_t c = s.at; c < s.at + s.count && c <= last; ++c)
      if (CellStore::Column* col = Held(store, c))
        col->erase(col->lower_bound(s.bandLo), col->upper_bound(s.bandHi));
    for (std::int32_t c = s.at + s.count; c <= last; ++c) move(c, c - s.count);
  }
}

// Inserted cells take the format of the line before them, as the host formats new rows.
// Only the stored cells of that line are visited, never every place along the band.
void FormatInserted(CellStore& store, const CellShift& s) {
  if (!s.insert || s.at <= 1) return;
  std::vector<std::pair<std::int32_t, StyleId>> styled;  // place along the band, style
  if (s.vertical) {
    for (std::int32_t c = s.bandLo; c <= std::min(s.bandHi, store.LastColumnHeld()); ++c) {
      if (Cells(store, c).empty()) continue;
      const Cell* before = store.Get(s.at - 1, c);
      if (before && before->style != DefaultStyle) styled.emplace_back(c, before->style);
    }
  } else {
    const CellStore::Column& col = Cells(store, s.at - 1);
    for (auto it = col.lower_bound(s.bandLo); it != col.end() && it->first <= s.bandHi; ++it)
      if (it->second.style != DefaultStyle) styled.emplace_back(it->first, it->second.style);
  }
  for (const auto& [k, style] : styled)
    for (std::int32_t i = 0; i < s.count; ++i) {
      const std::int32_t nr = s.vertical ? s.at + i : k, nc = s.vertical ? k : s.at + i;
      if (nr > MaxRows || nc > MaxColumns) break;
      store.Touch(nr, nc).style = style;
    }
}

void ApplyShift(Worksheet& ws, const CellShift& s) {
  detail::CellsShift keep;
  ws.cellsShifted = true;
  // Used cells that an insert pushes on take the last cell along; a delete leaves it where it
  // was, as the host keeps it until the sheet is saved.
  if (s.insert) {
    const std::int32_t last = s.vertical ? ws.LastRow() : ws.LastColumn();
    const std::int32_t band_last = s.vertical ? ws.LastColumn() : ws.LastRow();
    if (s.at <= last && s.bandLo <= band_last) {
      const std::int32_t moved = std::min(last + s.count, s.vertical ? MaxRows : MaxColumns);
      if (s.vertical)
        ws.NoteUsed(moved, ws.LastColumn());
      else
        ws.NoteUsed(ws.LastRow(), moved);
    }
  }
  ShiftCells(ws.Store(), s);
  FormatInserted(ws.Store(), s);
  // Whole rows (columns) take their heights (widths) and hidden states along.
  if (s.bandLo == 1 && s.bandHi == (s.vertical ? MaxColumns : MaxRows))
    ws.ShiftLines(s.vertical, s.at, s.count, s.insert);
  detail::ShiftCarried(ws, s);
  auto& arrays = ws.arrayFormulas;
  arrays.erase(
      std::remove_if(arrays.begin(), arrays.end(), [&](auto& a) { return !detail::AdjustRect(a.area, s); }),
      arrays.end());
  Application* app = ws.Book() ? ws.Book()->App() : nullptr;
  detail::AdjustReferences(app, ws, s);
  if (ws.Book()) ws.Book()->Saved = false;
  keep.Done(ws, s);
}

// The shift of an insert or delete of block `a`.
CellShift ShiftFor(const Rect& a, const Variant& shift, bool insert) {
  CellShift s;
  s.insert = insert;
  bool vertical;
  if (a.WholeRows())
    vertical = true;
  else if (a.WholeColumns())
    vertical = false;
  else if (detail::IsGiven(shift)) {
    const std::int32_t d = CLng(shift);
    if (insert ? d == xl::ShiftDown : d == xl::ShiftUp)
      vertical = true;
    else if (insert ? d == xl::ShiftToRight : d == xl::ShiftToLeft)
      vertical = false;
    else
      FailMember(insert ? "Insert" : "Delete", "Range");
  } else {
    vertical = a.RowCount() <= a.ColumnCount();
  }
  s.vertical = vertical;
  s.at = vertical ? a.top : a.left;
  s.count = vertical ? a.RowCount() : a.ColumnCount();
  s.bandLo = vertical ? a.left : a.top;
  s.bandHi = vertical ? a.right : a.bottom;
  return s;
}

// The cells and conditional formats of a block, taken before anything moves.
struct Snapshot {
  Rect source;
  const Worksheet* sheet = nullptr;
  std::vector<std::tuple<std::int32_t, std::int32_t, Cell>> cells;  // offsets from the top-left
  std::vector<Ref<FormatCondition>> conditions;                     // areas as offsets
};

Snapshot Take(Worksheet& ws, const Rect& a) {
  Snapshot snap;
  snap.source = a;
  snap.sheet = &ws;
  for (std::int32_t c = a.left; c <= a.right; ++c) {
    const auto& col = ws.Store().ColumnCells(c);
    for (auto it = col.lower_bound(a.top); it != col.end() && it->first <= a.bottom; ++it)
      snap.cells.emplace_back(it->first - a.top, c - a.left, it->second);
  }
  for (const auto& fc : ws.Conditions()) {
    std::vector<Rect> areas;
    for (const Rect& x : fc->areas)
      if (auto i = Intersect(x, a))
        areas.push_back(Rect{i->top - a.top, i->left - a.left, i->bottom - a.top, i->right - a.left});
    if (areas.empty()) continue;
    Ref<FormatCondition> copy =
        MakeRef<FormatCondition>(areas, fc->Type(), fc->Operator(), fc->Formula1(), fc->Formula2());
    copy->fontColor = fc->fontColor;
    copy->fontBold = fc->fontBold;
    copy->interiorColor = fc->interiorColor;
    // Rows taken one by one from a format (or from one kept so) are pasted as rows of their own.
    copy->rowByRow = fc->rowByRow ||
                     std::all_of(areas.begin(), areas.end(), [](const Rect& x) { return x.top == x.bottom; });
    snap.conditions.push_back(copy);
  }
  return snap;
}

// Conditional formats of the destination's cells give way to the copied ones, which join the
// same formats on the rows beside them.
void PasteConditions(const Snapshot& snap, Worksheet& ws, const Rect& dest) {
  const std::int32_t top = dest.top, left = dest.left;
  detail::CutConditions(ws, dest);
  std::size_t next = 0;
  for (const auto& fc : snap.conditions) {
    std::vector<Rect> areas;
    for (const Rect& x : fc->areas)
      areas.push_back(Rect{x.top + top, x.left + left, x.bottom + top, x.right + left});
    Ref<FormatCondition> copy =
        MakeRef<FormatCondition>(areas, fc->Type(), fc->Operator(), fc->Formula1(), fc->Formula2());
    copy->fontColor = fc->fontColor;
    copy->fontBold = fc->fontBold;
    copy->interiorColor = fc->interiorColor;
    copy->rowByRow = fc->rowByRow;
    detail::AddPastedCondition(ws, copy, next);
  }
}

// Returns the block pasted over. With `written` the kept results are left to the caller, who
// tells the block's write; otherwise none is kept any more.
Rect Paste(const Snapshot& snap, Worksheet& ws, std::int32_t top, std::int32_t left, bool written = false) {
  const Rect& a = snap.source;
  if (top + a.RowCount() - 1 > MaxRows || left + a.ColumnCount() - 1 > MaxColumns)
    FailMember("Copy", "Range");
  const Rect dest{top, left, top + a.RowCount() - 1, left + a.ColumnCount() - 1};
  CellStore& store = ws.Store();
  for (std::int32_t c = dest.left; c <= dest.right; ++c) {
    auto& col = store.ColumnToFill(c);
    col.erase(col.lower_bound(dest.top), col.upper_bound(dest.bottom));
  }
  for (const auto& [dr, dc, cell] : snap.cells) {
    Cell copy = cell;
    if (Formula* f = copy.formula.get()) {
      f->savedResult = false;  // a result of the source's place
      detail::OffsetRelative(*f, top - a.top, left - a.left);
      // References to the source's own sheet without a prefix stay unprefixed: they now
      // mean the destination sheet, as the host copies them.
    }
    store.ColumnToFill(left + dc)[top + dr] = std::move(copy);
    ws.NoteUsed(top + dr, left + dc);
  }
  PasteConditions(snap, ws, dest);
  if (ws.Book()) ws.Book()->Saved = false;
  if (!written) detail::NoteCellsChanged(ws);
  return dest;
}

// What is pasted of the copied cells: everything, their values alone or their formats alone.
enum class PasteKind { All, Values, Formats };

// What each copied cell shows now (a formula gives its result), as offsets from the top-left.
using CopiedValues = std::vector<std::tuple<std::int32_t, std::int32_t, Variant>>;

CopiedValues ValuesOf(const Snapshot& snap, Worksheet& source) {
  const Rect& a = snap.source;
  CopiedValues values;
  detail::ReadScope scope;
  for (const auto& [dr, dc, cell] : snap.cells)
    if (cell.HasContent())
      values.emplace_back(
          dr, dc, cell.formula.empty() ? cell.value : detail::CellResult(source, a.top + dr, a.left + dc));
  return values;
}

// The copied values over the destination's cells, which keep their formats and conditional
// formats; a copied empty cell empties its destination.
void PasteValues(const Snapshot& snap, const CopiedValues& values, Worksheet& ws, std::int32_t top,
                 std::int32_t left) {
  const Rect& a = snap.source;
  CellStore& store = ws.Store();
  const Rect dest{top, left, top + a.RowCount() - 1, left + a.ColumnCount() - 1};
  for (std::int32_t c = dest.left; c <= dest.right; ++c) {
    auto& col = store.ColumnToFill(c);
    for (auto it = col.lower_bound(dest.top); it != col.end() && it->first <= dest.bottom;) {
      it->second.value.Clear();
      it->second.formula.clear();
      if (it->second.style == store.InheritedStyle(it->first, c))
        it = col.erase(it);
      else
        ++it;
    }
  }
  for (const auto& [dr, dc, value] : values) {
    if (value.IsEmpty()) continue;
    Cell& cell = store.Touch(top + dr, left + dc);
    cell.value = value;
    ws.NoteUsed(top + dr, left + dc);
  }
  if (ws.Book()) ws.Book()->Saved = false;
  detail::NoteCellsChanged(ws);
}

// The formats and conditional formats of the copied cells over the destination's, whose values
// and formulas stay.
void PasteFormats(const Snapshot& snap, const std::vector<StyleId>& styles, Worksheet& ws, std::int32_t top,
                  std::int32_t left) {
  const Rect& a = snap.source;
  CellStore& store = ws.Store();
  const std::int32_t rows = a.RowCount();
  for (std::int32_t dc = 0; dc < a.ColumnCount(); ++dc)
    for (std::int32_t dr = 0; dr < rows; ++dr) {
      const std::int32_t r = top + dr, c = left + dc;
      const StyleId style = styles[static_cast<std::size_t>(dc) * static_cast<std::size_t>(rows) +
                                   static_cast<std::size_t>(dr)];
      if (store.StyleAt(r, c) == style) continue;
      store.Touch(r, c).style = style;
      store.Compact(r, c);
    }
  PasteConditions(snap, ws, Rect{top, left, top + rows - 1, left + a.ColumnCount() - 1});
  if (ws.Book()) ws.Book()->Saved = false;
}

[[noreturn]] void PasteRefused(const std::string& what) {
  detail::Fail("PasteSpecial method of Range class failed: " + what + " is not supported");
}

// How many times the copied block goes into the destination along one side: once for a side
// of one cell, as often as it fits when the side is a multiple of the block's; any other size
// is refused, as the host refuses a paste area of another shape.
std::int32_t Repeats(std::int32_t destination, std::int32_t block) {
  if (destination == 1) return 1;
  if (destination % block != 0) FailMember("PasteSpecial", "Range");
  return destination / block;
}

}  // namespace

void Range::Insert(const Variant& shift, const Variant& /*copyOrigin*/) {
  host::Worksheet& ws = Sheet();
  if (areas_.size() != 1) FailMember("Insert", "Range");
  Application* app = ws.Book() ? ws.Book()->App() : nullptr;
  Ref<host::Range> copied = app ? app->CopiedRange() : nullptr;
  if (copied && !copied->Worksheet()->Detached()) {
    // The copied cells go in at the range's top-left cell, with room made for them.
    const Snapshot snap = Take(*copied->Worksheet(), copied->First());
    const Rect& src = snap.source;
    const Rect at{Row(), Column(), Row() + src.RowCount() - 1, Column() + src.ColumnCount() - 1};
    if (at.bottom > MaxRows || at.right > MaxColumns) FailMember("Insert", "Range");
    Rect block = at;
    if (src.WholeRows()) block = Rect{at.top, 1, at.bottom, MaxColumns};
    if (src.WholeColumns()) block = Rect{1, at.left, MaxRows, at.right};
    ApplyShift(ws, ShiftFor(block, shift, true));
    // The copied cells fill the lines just made: a write of them, which no kept result read.
    detail::CellsWrite write;
    const Rect pasted = Paste(snap, ws, block.top, block.left, true);
    write.Done(ws, {pasted});
    return;
  }
  ApplyShift(ws, ShiftFor(First(), shift, true));
}

void Range::Delete(const Variant& shift) {
  host::Worksheet& ws = Sheet();
  if (areas_.size() != 1) FailMember("Delete", "Range");
  ApplyShift(ws, ShiftFor(First(), shift, false));
}

void Range::Copy(const Variant& destination) {
  host::Worksheet& ws = Sheet();
  Application* app = ws.Book() ? ws.Book()->App() : nullptr;
  if (!detail::IsGiven(destination)) {
    if (!app) FailMember("Copy", "Range");
    app->SetCopiedRange(Ref<host::Range>(this));
    return;
  }
  auto* dest = destination.IsObject() ? dynamic_cast<host::Range*>(destination.AsObject()) : nullptr;
  if (!dest) FailMember("Copy", "Range");
  host::Worksheet& target = dest->Sheet();
  const Snapshot snap = Take(ws, First());
  Paste(snap, target, dest->Row(), dest->Column());
  // Whole columns take their widths along, so the copy shows what the source shows.
  if (snap.source.WholeColumns())
    for (std::int32_t i = 0; i < snap.source.ColumnCount() && dest->Column() + i <= MaxColumns; ++i)
      target.SetColumnWidth(dest->Column() + i, ws.ColumnWidth(snap.source.left + i));
}

void Range::PasteSpecial(const Variant& paste, const Variant& operation, const Variant& skipBlanks,
                         const Variant& transpose) {
  host::Worksheet& ws = Sheet();
  PasteKind kind = PasteKind::All;
  switch (detail::LongOr(paste, xl::PasteAll)) {
    case xl::PasteAll:
      kind = PasteKind::All;
      break;
    case xl::PasteValues:
      kind = PasteKind::Values;
      break;
    case xl::PasteFormats:
      kind = PasteKind::Formats;
      break;
    default:
      PasteRefused("paste type " + std::to_string(CLng(paste)));
  }
  if (detail::LongOr(operation, xl::PasteSpecialOperationNone) != xl::PasteSpecialOperationNone)
    PasteRefused("an arithmetic operation");
  if (detail::BoolOr(skipBlanks, false)) PasteRefused("skipping blanks");
  if (detail::BoolOr(transpose, false)) PasteRefused("transposing");

  Application* app = ws.Book() ? ws.Book()->App() : nullptr;
  Ref<host::Range> copied = app ? app->CopiedRange() : nullptr;
  if (!copied || copied->Worksheet()->Detached()) FailMember("PasteSpecial", "Range");  // nothing copied
  if (areas_.size() != 1) FailMember("PasteSpecial", "Range");
  host::Worksheet& source = *copied->Worksheet();
  const Snapshot snap = Take(source, copied->First());
  const Rect& a = snap.source;
  const Rect& d = First();
  const std::int32_t down = Repeats(d.RowCount(), a.RowCount());
  const std::int32_t across = Repeats(d.ColumnCount(), a.ColumnCount());
  const Rect block{d.top, d.left, d.top + down * a.RowCount() - 1, d.left + across * a.ColumnCount() - 1};
  if (block.bottom > MaxRows || block.right > MaxColumns) FailMember("PasteSpecial", "Range");

  // Taken before anything is pasted, as the destination may overlap the copied cells.
  CopiedValues values;
  if (kind == PasteKind::Values) values = ValuesOf(snap, source);
  // The formats of every copied cell, stored or not (an empty cell has its row's or column's).
  std::vector<StyleId> styles;
  if (kind == PasteKind::Formats) {
    styles.reserve(static_cast<std::size_t>(a.RowCount()) * static_cast<std::size_t>(a.ColumnCount()));
    for (std::int32_t c = a.left; c <= a.right; ++c)
      for (std::int32_t r = a.top; r <= a.bottom; ++r) styles.push_back(source.Store().StyleAt(r, c));
  }
  for (std::int32_t i = 0; i < down; ++i)
    for (std::int32_t j = 0; j < across; ++j) {
      const std::int32_t top = d.top + i * a.RowCount(), left = d.left + j * a.ColumnCount();
      switch (kind) {
        case PasteKind::All:
          Paste(snap, ws, top, left);
          break;
        case PasteKind::Values:
          PasteValues(snap, values, ws, top, left);
          break;
        case PasteKind::Formats:
          PasteFormats(snap, styles, ws, top, left);
          break;
      }
    }
  // The pasted cells become the sheet's selection; the copied cells stay copied.
  ws.selection = {block};
  ws.activeRow = block.top;
  ws.activeColumn = block.left;
}

}  // namespace platform::host
