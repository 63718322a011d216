/*
 * Ties a sheet to its workbook and keeps the layout of its lines: naming, visibility, copying,
 * moving and deleting, turning text into ranges, and the sizes and hidden state of rows and
 * columns. The sheet holds a plain pointer to its workbook, which turns null on detaching, so
 * members that need the workbook call CheckAttached before they use it. Sizes and hidden lines are
 * kept sparsely, as exceptions to a standard size, and the lookups and position sums rest on that.
 * Changes that can alter what a formula yields, such as a new name or a hidden row, also drop the
 * formula results kept so far.
 */
#include "platform/host/worksheet.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>

#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"

namespace platform::host {

using namespace platform::automation;
using detail::Fail;

// A sheet that comes or goes, or changes its name, may change what names and references given
// as text stand for: no result of a formula is kept across it.
Worksheet::Worksheet(host::Workbook* workbook, std::string name)
    : workbook_(workbook), name_(std::move(name)) {
  detail::DropKeptResults();
}

Worksheet::~Worksheet() { DetachFromWorkbook(); }

namespace {
detail::CarriedItemsQuery carried_items_query = nullptr;
detail::CarriedShiftHook carried_shift_hook = nullptr;
}  // namespace

// Until a query is set, CarriesFileItems answers false, and until a shift hook is set,
// ShiftCarried does nothing. Each setter replaces the earlier function, for all sheets at once.
void detail::SetCarriedItemsQuery(CarriedItemsQuery query) { carried_items_query = query; }
void detail::SetCarriedShiftHook(CarriedShiftHook hook) { carried_shift_hook = hook; }
void detail::ShiftCarried(Worksheet& sheet, const CellShift& shift) {
  if (sheet.carried && carried_shift_hook) carried_shift_hook(sheet, shift);
}

bool CarriesFileItems(const Worksheet& sheet) {
  return sheet.carried && carried_items_query && carried_items_query(sheet);
}

// Can run more than once: the destructor calls it again for a sheet already detached, and then
// finds no shapes left. The pointer is cleared first, so whatever runs from here on sees the sheet
// as detached.
void Worksheet::DetachFromWorkbook() {
  workbook_ = nullptr;
  detail::DropKeptResults();
  // The charts on the sheet refer to its cells; they go with it.
  std::vector<Ref<host::Shape>> gone;
  // The list is emptied by the swap before any shape is told, so the loop walks a private vector
  // that also keeps the shapes alive until it ends.
  gone.swap(shapes);
  for (auto& s : gone) s->Detach();
}

Ref<host::Shapes> Worksheet::Shapes() {
  CheckAttached();
  return MakeRef<host::Shapes>(Ref<Worksheet>(this), false);
}

// Builds the same collection type as Shapes(); only the flag differs.
Ref<host::Shapes> Worksheet::ChartObjects() {
  CheckAttached();
  return MakeRef<host::Shapes>(Ref<Worksheet>(this), true);
}

// The members that call this use workbook_ right afterwards without a test of their own, so the
// call has to stay ahead of that use.
void Worksheet::CheckAttached() const {
  if (!workbook_) detail::Detached();
}

// The name is checked before anything changes, so a refused name leaves the sheet as it was.
// SortNames runs only once the new name is in place.
void Worksheet::SetName(std::string_view name) {
  CheckAttached();
  workbook_->CheckSheetName(name, this);
  name_ = std::string(name);
  detail::DropKeptResults();
  workbook_->SortNames();
  workbook_->Saved = false;
}

// Takes a Boolean or a number. True means visible and False means hidden, never very hidden; the
// number 1 also counts as visible, and a number outside the three states raises an error.
void Worksheet::SetVisible(const Variant& visible) {
  CheckAttached();
  std::int32_t v;
  if (visible.Type() == VarType::Boolean)
    v = visible.AsBoolean() ? xl::SheetVisible : xl::SheetHidden;
  else
    v = CLng(visible);
  if (v == 1) v = xl::SheetVisible;
  if (v != xl::SheetVisible && v != xl::SheetHidden && v != xl::SheetVeryHidden)
    Fail("Unable to set the Visible property of the Worksheet class");
  // A workbook must keep at least one visible sheet. visible_ still has its old value here, so the
  // count includes this sheet: with two shown the change passes, with one it fails. Going from
  // hidden to very hidden needs no count.
  if (v != xl::SheetVisible && visible_ == xl::SheetVisible) {
    int shown = 0;
    for (const auto& s : workbook_->SheetList()) shown += s->Visible() == xl::SheetVisible;
    if (shown <= 1) Fail("Unable to set the Visible property of the Worksheet class");
  }
  visible_ = v;
  // The active sheet cannot stay active once hidden, so a neighbour takes over: the nearest
  // visible one to the right, or else the nearest to the left. With the third of four sheets
  // hidden, me is 2 and the order tried is index 3, then 1, then 0.
  if (v != xl::SheetVisible && workbook_->ActiveSheetPtr() == this) {
    const auto& list = workbook_->SheetList();
    const std::int32_t me = Index() - 1;
    Worksheet* next = nullptr;
    for (std::size_t i = static_cast<std::size_t>(me) + 1; i < list.size() && !next; ++i)
      if (list[i]->Visible() == xl::SheetVisible) next = list[i].get();
    // The index is unsigned, so it is tested before it is lowered: the body first sees me - 1, and
    // for the first sheet it does not run.
    for (std::size_t i = static_cast<std::size_t>(me); i-- > 0 && !next;)
      if (list[i]->Visible() == xl::SheetVisible) next = list[i].get();
    workbook_->SetActiveSheet(next);
  }
}

// Positions count from 1. The result is 0 for a sheet that points at a workbook but is not in its
// list, as a fresh clone is before it is inserted.
std::int32_t Worksheet::Index() const {
  CheckAttached();
  const auto& list = workbook_->SheetList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<std::int32_t>(i + 1);
  return 0;
}

void Worksheet::Activate() {
  CheckAttached();
  if (visible_ != xl::SheetVisible) Fail("Activate method of Worksheet class failed");
  workbook_->SetActiveSheet(this);
  // A workbook without an application still records its active sheet; only the application-wide
  // steps are left out.
  if (workbook_->App()) {
    workbook_->App()->ClearActiveChart();
    workbook_->App()->Activate(workbook_);
  }
}

void Worksheet::Select() {
  CheckAttached();
  // Tested here although Activate tests it too, so that the error names Select and not Activate.
  if (visible_ != xl::SheetVisible) Fail("Select method of Worksheet class failed");
  Activate();
}

void Worksheet::Delete() {
  CheckAttached();
  // Only a visible sheet needs the count, since removing a hidden one cannot leave the workbook
  // without a visible sheet.
  if (visible_ == xl::SheetVisible) {
    int shown = 0;
    for (const auto& s : workbook_->SheetList()) shown += s->Visible() == xl::SheetVisible;
    if (shown <= 1) Fail("Delete method of Worksheet class failed");
  }
  // Set before the removal, so that nothing here needs workbook_ or this object once RemoveSheet
  // has run.
  workbook_->Saved = false;
  workbook_->RemoveSheet(*this);
}

namespace {

// A copy of a sheet's cells, layout and formats, detached from any workbook.
Ref<Worksheet> CloneSheet(Worksheet& from, Workbook* into, std::string name) {
  // The copy points at `into` from the start, but joins its sheet list only when the caller
  // inserts it.
  Ref<Worksheet> ws = MakeRef<Worksheet>(into, std::move(name));
  ws->Store() = from.Store();
  ws->ResetLastCell(from.LastRow(), from.LastColumn());
  // Only widths other than the standard are written, which keeps the copy's map as sparse as the
  // source's.
  for (std::int32_t c = 1; c <= MaxColumns; ++c) {
    if (from.ColumnWidth(c) != StandardColumnWidth) ws->SetColumnWidth(c, from.ColumnWidth(c));
    if (from.ColumnHidden(c)) ws->SetColumnHidden(c, true);
  }
  ws->selection = from.selection;
  ws->activeRow = from.activeRow;
  ws->activeColumn = from.activeColumn;
  ws->zoom = from.zoom;
  ws->splitRow = from.splitRow;
  ws->splitColumn = from.splitColumn;
  ws->freezePanes = from.freezePanes;
  ws->displayGridlines = from.displayGridlines;
  ws->displayRightToLeft = from.displayRightToLeft;
  // Each condition is rebuilt as a new object instead of sharing the reference, because its
  // `sheet` must point at the copy and later edits must not reach the original.
  for (const auto& fc : from.Conditions()) {
    Ref<FormatCondition> copy =
        MakeRef<FormatCondition>(fc->areas, fc->Type(), fc->Operator(), fc->Formula1(), fc->Formula2());
    copy->fontColor = fc->fontColor;
    copy->fontBold = fc->fontBold;
    copy->interiorColor = fc->interiorColor;
    copy->rowByRow = fc->rowByRow;
    copy->sheet = ws.get();
    ws->Conditions().push_back(copy);
  }
  return ws;
}

// Finds the first free name of the form "base (n)", counting from 2. The base is cut so that the
// whole stays within 31: a base of 31 keeps 27 before " (2)" and 26 before " (10)".
std::string CopyName(Workbook& wb, const std::string& base) {
  for (int n = 2;; ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    std::string candidate = base.substr(0, 31 - std::min<std::size_t>(31, suffix.size())) + suffix;
    if (!wb.FindSheet(candidate)) return candidate;
  }
}

// Gives the position from 0. An argument that is not a sheet becomes a null target and matches
// nothing, so it ends in the same error as a sheet of another workbook; `member` names the caller
// in that error.
std::size_t PositionOf(Workbook& wb, const Variant& v, const char* member) {
  Worksheet* target = v.IsObject() ? dynamic_cast<Worksheet*>(v.AsObject()) : nullptr;
  auto& list = wb.SheetList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == target) return i;
  detail::FailMember(member, "Worksheet");
}

}  // namespace

void Worksheet::Copy(const Variant& before, const Variant& after) {
  CheckAttached();
  const bool has_before = detail::IsGiven(before), has_after = detail::IsGiven(after);
  // At most one of the two may be given. With neither, the copy goes into a new workbook;
  // otherwise the given sheet decides both the target workbook and the position.
  if (has_before && has_after) detail::FailMember("Copy", "Worksheet");
  Workbook* target = workbook_;
  std::size_t pos = 0;
  if (has_before || has_after) {
    Worksheet* ref = dynamic_cast<Worksheet*>(
        (has_before ? before : after).IsObject() ? (has_before ? before : after).AsObject() : nullptr);
    if (!ref || !ref->Book()) detail::FailMember("Copy", "Worksheet");
    target = ref->Book();
    // InsertSheet takes the index the copy will have, so "after" adds one: after the sheet at
    // index 2 means index 3.
    pos = PositionOf(*target, has_before ? before : after, "Copy") + (has_after ? 1 : 0);
  } else {
    if (!workbook_->App()) detail::Detached();
    Ref<Workbook> nb = workbook_->App()->NewWorkbook();
    // The new workbook holds only the copy.
    Ref<Worksheet> ws = CloneSheet(*this, nb.get(), name_);
    while (!nb->SheetList().empty()) nb->RemoveSheet(*nb->SheetList().back());
    // The name is used unchanged and without a search for a free one, because the sheets the new
    // workbook came with are gone by now.
    nb->InsertSheet(ws, 0);
    nb->SetActiveSheet(ws.get());
    nb->HasSavedResults = workbook_->HasSavedResults;  // the copied cells keep what they show
    return;
  }
  // Within one workbook the search finds this sheet itself, so "Sheet1" becomes "Sheet1 (2)" or
  // the next free number. In another workbook the name changes only if it is taken there.
  const std::string name = target->FindSheet(name_) ? CopyName(*target, name_) : name_;
  Ref<Worksheet> ws = CloneSheet(*this, target, name);
  ws->visible_ = visible_;
  // Sheet-level names travel with the copy.
  for (const auto& n : std::vector<Ref<host::Name>>(workbook_->NameList()))
    if (n->Scope().get() == this && target == workbook_) {
      // The new name is scoped to the copy. If it stood for cells of this sheet it is aimed at the
      // same areas of the copy; otherwise it keeps what it refers to.
      Ref<host::Name> copy = MakeRef<host::Name>(target, n->BareName(), ws);
      if (n->TargetSheet().get() == this)
        copy->SetRefersTo(Variant(MakeRef<host::Range>(ws, n->TargetAreas())));
      else
        copy->SetRefersTo(n->RefersTo());
      // The target is this same workbook here, so this grows the very list being copied from. That
      // is why the loop walks its own copy of the list.
      target->NameList().push_back(copy);
    }
  target->SortNames();
  target->InsertSheet(ws, pos);
  target->SetActiveSheet(ws.get());
  target->Saved = false;
  // Only ever raised: a target that already has saved results keeps its flag when the source has
  // none.
  if (workbook_->HasSavedResults) target->HasSavedResults = true;
}

// Inside one workbook the sheet object itself changes place, so references to it stay good. Into
// another workbook, or a new one, the move is a copy followed by a delete, and what arrives is a
// different object.
void Worksheet::Move(const Variant& before, const Variant& after) {
  CheckAttached();
  const bool has_before = detail::IsGiven(before), has_after = detail::IsGiven(after);
  if (has_before && has_after) detail::FailMember("Move", "Worksheet");
  if (!has_before && !has_after) {
    Copy();
    Delete();
    return;
  }
  const Variant& ref_arg = has_before ? before : after;
  Worksheet* ref = ref_arg.IsObject() ? dynamic_cast<Worksheet*>(ref_arg.AsObject()) : nullptr;
  if (!ref || !ref->Book()) detail::FailMember("Move", "Worksheet");
  if (ref->Book() != workbook_) {
    Copy(before, after);
    Delete();
    return;
  }
  // This has to return early: once the sheet is erased from the list below, PositionOf could not
  // find it as its own reference point.
  if (ref == this) return;
  // Holds the sheet while it is out of the list, whose entry may be the last other reference to
  // it.
  Ref<Worksheet> keep(this);
  auto& list = workbook_->SheetList();
  list.erase(
      std::find_if(list.begin(), list.end(), [&](const Ref<Worksheet>& s) { return s.get() == this; }));
  // Looked up after the erase, which shifts the later sheets down. Moving A after C in A, B, C, D
  // leaves B, C, D with C at 1, so A goes in at 2 and the order becomes B, C, A, D.
  const std::size_t pos = PositionOf(*workbook_, ref_arg, "Move") + (has_after ? 1 : 0);
  workbook_->InsertSheet(keep, pos);
  workbook_->Saved = false;
}

// Reads the text as an A1 reference first and as a defined name only if that fails. An empty
// result means the text stands for nothing on this sheet, which includes a reference that names
// another sheet or workbook. A plain reference resolves even on a detached sheet; names do not.
std::vector<Rect> Worksheet::Resolve(std::string_view text) const {
  if (auto ref = ParseReference(text, xl::A1)) {
    if (!ref->workbook.empty() && (!workbook_ || !detail::EqualNoCase(ref->workbook, workbook_->Name())))
      return {};
    if (!ref->sheet.empty() && !detail::EqualNoCase(ref->sheet, name_)) return {};
    return ref->areas;
  }
  if (!workbook_) return {};
  // A name scoped to this sheet hides a workbook-level one of the same name, even when it points
  // at another sheet and the result is therefore empty.
  Ref<host::Name> n = workbook_->FindName(text, this);
  if (!n) n = workbook_->FindName(text, nullptr);
  if (!n || n->TargetSheet().get() != this) return {};
  return n->TargetAreas();
}

// With one argument the areas stay separate. With two, the result is the single smallest rectangle
// around all areas of both: "A1,C3" with "B7" gives A1:C7. A Range object is accepted only if it
// lies on this sheet.
Ref<host::Range> Worksheet::Range(const Variant& cell1, const Variant& cell2) {
  CheckAttached();
  Ref<Worksheet> self(this);
  auto areas_of = [&](const Variant& v) -> std::vector<Rect> {
    if (v.IsObject()) {
      auto* r = dynamic_cast<host::Range*>(v.AsObject());
      if (!r || r->Worksheet().get() != this) detail::FailMember("Range", "Worksheet");
      return r->AreaRects();
    }
    if (!v.IsString()) detail::FailMember("Range", "Worksheet");
    std::vector<Rect> a = Resolve(v.AsString());
    if (a.empty()) detail::FailMember("Range", "Worksheet");
    return a;
  };
  std::vector<Rect> a = areas_of(cell1);
  if (detail::IsGiven(cell2)) {
    const std::vector<Rect> b = areas_of(cell2);
    Rect r = a.front();
    for (const std::vector<Rect>* list : std::initializer_list<const std::vector<Rect>*>{&a, &b})
      for (const Rect& x : *list) {
        r.top = std::min(r.top, x.top);
        r.left = std::min(r.left, x.left);
        r.bottom = std::max(r.bottom, x.bottom);
        r.right = std::max(r.right, x.right);
      }
    return MakeRef<host::Range>(self, std::vector<Rect>{r});
  }
  return MakeRef<host::Range>(self, a);
}

Ref<host::Range> Worksheet::Cells() {
  CheckAttached();
  return MakeRef<host::Range>(Ref<Worksheet>(this), std::vector<Rect>{Rect{1, 1, MaxRows, MaxColumns}});
}

// The range starts at A1, so row and column relative to it equal the sheet's own; the attachment
// check happens in Cells().
Ref<host::Range> Worksheet::Cells(std::int32_t row, std::int32_t column) {
  return Cells()->Cells(row, column);
}

Ref<host::Range> Worksheet::Rows() { return Cells()->Rows(); }
Ref<host::Range> Worksheet::Columns() { return Cells()->Columns(); }

// Reading this also has an effect: the sheet's last cell is set to the bottom right of the extent
// the store has now. A store without an extent gives a default Rect.
Ref<host::Range> Worksheet::UsedRange() {
  CheckAttached();
  detail::NoteUnrecordedRead();  // where the sheet's cells end
  const auto extent = store_.Extent();
  const Rect r = extent ? *extent : Rect{};
  ResetLastCell(r.bottom, r.right);
  return MakeRef<host::Range>(Ref<Worksheet>(this), std::vector<Rect>{r});
}

// The filter can only be switched off here. Doing so shows every row from its top to its bottom,
// also one hidden by other means, while hidden rows outside that span stay hidden.
void Worksheet::SetAutoFilterMode(bool on) {
  if (on) Fail("Unable to set the AutoFilterMode property of the Worksheet class");
  if (autoFilter_) {
    for (std::int32_t r = autoFilter_->top; r <= autoFilter_->bottom; ++r) hiddenRows_.erase(r);
    autoFilter_.reset();
    detail::DropKeptResults();  // SUBTOTAL passes over hidden rows
  }
}

Ref<host::Workbook> Worksheet::Parent() const {
  CheckAttached();
  return Ref<host::Workbook>(workbook_);
}

double Worksheet::ColumnWidth(std::int32_t column) const {
  const auto it = columnWidths_.find(column);
  return it == columnWidths_.end() ? StandardColumnWidth : it->second;
}

// Accepts 0 to 255. Setting the standard width erases the entry, so the map holds only exceptions.
// A width of 0 is stored as a width and does not mark the column hidden.
void Worksheet::SetColumnWidth(std::int32_t column, double width) {
  if (width < 0 || width > 255) Fail("Unable to set the ColumnWidth property of the Range class");
  if (width == StandardColumnWidth)
    columnWidths_.erase(column);
  else
    columnWidths_[column] = width;
}

double Worksheet::RowHeight(std::int32_t row) const {
  const auto it = rowHeights_.find(row);
  return it == rowHeights_.end() ? StandardRowHeight : it->second;
}

// Works as SetColumnWidth does, with 409 as the upper limit.
void Worksheet::SetRowHeight(std::int32_t row, double height) {
  if (height < 0 || height > 409) Fail("Unable to set the RowHeight property of the Range class");
  if (height == StandardRowHeight)
    rowHeights_.erase(row);
  else
    rowHeights_[row] = height;
}

namespace {

// The key of a line after `count` lines at `at` were inserted or deleted; 0 when it goes.
std::int32_t Shifted(std::int32_t key, std::int32_t at, std::int32_t count, bool insert, std::int32_t max) {
  // Inserting 2 lines at 5 leaves 4 alone and turns 5 into 7; deleting 2 at 5 drops 5 and 6 and
  // turns 7 into 5. Lines count from 1, so 0 is free to mean "gone".
  if (key < at) return key;
  // The sum is tested in 64 bits, so a large count cannot overflow before it is compared with max.
  if (insert) return static_cast<std::int64_t>(key) + count > max ? 0 : key + count;
  return key < at + count ? 0 : key - count;
}

template <class Map>
void ShiftKeys(Map& m, std::int32_t at, std::int32_t count, bool insert, std::int32_t max) {
  // Built anew, since shifting keys in place could run into entries not yet moved. Surviving keys
  // keep their order and stay distinct, which is why inserting with a hint at the end is right.
  Map out;
  constexpr bool is_set = std::is_same_v<Map, std::set<std::int32_t>>;
  for (const auto& entry : m) {
    std::int32_t key;
    if constexpr (is_set)
      key = entry;
    else
      key = entry.first;
    key = Shifted(key, at, count, insert, max);
    if (key == 0) continue;
    if constexpr (is_set)
      out.insert(out.end(), key);
    else
      out.emplace_hint(out.end(), key, entry.second);
  }
  m = std::move(out);
}

}  // namespace

// Only an insert or delete of cells calls this; it sees to the results kept (SUBTOTAL passes
// over hidden rows, which move here with their cells).
void Worksheet::ShiftLines(bool rows, std::int32_t at, std::int32_t count, bool insert) {
  const std::int32_t max = rows ? MaxRows : MaxColumns;
  // The conditional picks one of two members to be changed in place, so both maps must keep one
  // type, and both sets likewise. Entries pushed past the edge of the grid are lost.
  ShiftKeys(rows ? rowHeights_ : columnWidths_, at, count, insert, max);
  ShiftKeys(rows ? hiddenRows_ : hiddenColumns_, at, count, insert, max);
}

void Worksheet::SetColumnHidden(std::int32_t column, bool hidden) {
  // Compared before the change, so that setting a line to the state it already has drops no
  // results.
  if (hidden != ColumnHidden(column)) detail::DropKeptResults();
  if (hidden)
    hiddenColumns_.insert(column);
  else
    hiddenColumns_.erase(column);
}

void Worksheet::SetRowHidden(std::int32_t row, bool hidden) {
  if (hidden != RowHidden(row)) detail::DropKeptResults();  // SUBTOTAL passes over hidden rows
  if (hidden)
    hiddenRows_.insert(row);
  else
    hiddenRows_.erase(row);
}

// Goes from character width to pixels to points, at 0.75 points a pixel. A width of 10 gives 75
// pixels and 56.25 points; 0.5 gives 6 pixels and 4.5 points. Both formulas give 12 pixels at
// width 1, so there is no jump between them.
double Worksheet::ColumnPoints(std::int32_t column) const {
  if (ColumnHidden(column)) return 0;
  const double w = ColumnWidth(column);
  const double pixels = w < 1 ? std::round(w * 12) : std::floor(w * 7 + 5);
  return pixels * 0.75;
}

// Sums the columns to the left, so column 1 starts at 0 and hidden columns take no room.
double Worksheet::ColumnLeft(std::int32_t column) const {
  double x = 0;
  for (std::int32_t c = 1; c < column; ++c) x += ColumnPoints(c);
  return x;
}

double Worksheet::RowPoints(std::int32_t row) const { return RowHidden(row) ? 0 : RowHeight(row); }

double Worksheet::RowTop(std::int32_t row) const {
  // Starts as if every row above had the standard height S, then corrects for the exceptions, so
  // the cost follows their number and not the row's. With row 2 at 30 and row 3 hidden, row 5
  // starts at 4S + (30 - S) - S = 2S + 30.
  double y = (row - 1) * StandardRowHeight;
  for (auto it = rowHeights_.begin(); it != rowHeights_.end() && it->first < row; ++it)
    y += it->second - StandardRowHeight;
  // Takes off the full height of a hidden row, including an own height added by the loop above, so
  // it counts as nothing. Both loops stop at the first key not above the row, which needs ordered
  // containers.
  for (auto it = hiddenRows_.begin(); it != hiddenRows_.end() && *it < row; ++it) y -= RowHeight(*it);
  return y;
}

}  // namespace platform::host
