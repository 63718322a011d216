/*
 * Keeps the contents, the current entry and the selection of combo boxes and list boxes, and
 * raises their events. Program code uses the properties, which call Touch and raise runtime errors
 * for bad arguments; the User methods play the part of a person at the screen and refuse
 * impossible input instead. Both paths meet in Select for the combo box and SetFocusRow for the
 * list box, where Click is raised. Row numbers start at 0 and -1 means no current row, so each
 * insertion or removal must also move the stored numbers.
 */
#include "platform/ui/list_controls.h"

#include <algorithm>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "ui_state.h"

namespace platform::ui {

namespace pa = platform::automation;

namespace {

[[noreturn]] void BadValue() { RaiseUi(errnum::InvalidPropertyValue, "Invalid property value"); }
[[noreturn]] void BadCall() { RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument"); }
[[noreturn]] void BadArrayIndex() {
  RaiseUi(errnum::InvalidPropertyArrayIndex, "Invalid property array index");
}

// Exact match first, then with ASCII letter case ignored; -1.
template <class Texts>
int FindText(const Texts& texts, const std::string& text) {
  // The exact pass runs over the whole list first, so in {"abc", "ABC"} a search for "ABC" gives 1
  // and not 0.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (SameName(texts[i], text)) return static_cast<int>(i);
  }
  return -1;
}

// A cell as the list shows it: Empty and Null show nothing.
std::string CellText(const pa::Variant& v) {
  // Objects and arrays are left blank as well, without trying to convert them.
  if (v.IsEmpty() || v.IsNull() || v.IsObject() || v.IsArray()) return {};
  try {
    return pa::CStr(v);
  } catch (const pa::Error&) {
    // One cell that can't be converted is shown blank, so it doesn't stop the whole list from
    // filling.
    return {};
  }
}

}  // namespace

// ComboBox

ComboBox::ComboBox(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
}

int ComboBox::Style() const {
  Touch();
  return s_.style;
}
void ComboBox::Style(int style) {
  if (style != vbComboDropdown && style != vbComboDropdownList) BadValue();
  Touch();
  s_.style = style;
  // A drop-down list can only show one of its entries, so free text left from the editable style
  // has to go.
  if (style == vbComboDropdownList && s_.list_index < 0) s_.text.clear();
}

void ComboBox::Clear() {
  Touch();
  s_.items.clear();
  s_.data.clear();
  s_.list_index = -1;
  s_.text.clear();
}

void ComboBox::AddItem(std::string item, int index) {
  Touch();
  const int count = static_cast<int>(s_.items.size());
  // -1 stands for the end of the list; an index equal to the count is accepted and appends too.
  if (index == -1) index = count;
  if (index < 0 || index > count) BadCall();
  s_.items.insert(s_.items.begin() + index, std::move(item));
  // items and data run in parallel, so each insertion and removal has to touch both at the same
  // index.
  s_.data.insert(s_.data.begin() + index, 0);
  // Keeps the same entry current: with entry 1 chosen, an insertion at 0 or 1 makes it entry 2. No
  // Click is raised, as the choice itself hasn't changed.
  if (s_.list_index >= index) ++s_.list_index;
}

void ComboBox::RemoveItem(int index) {
  Touch();
  if (index < 0 || index >= static_cast<int>(s_.items.size())) BadCall();
  s_.items.erase(s_.items.begin() + index);
  s_.data.erase(s_.data.begin() + index);
  if (s_.list_index == index) {
    s_.list_index = -1;
    // The editable style keeps the removed entry's text as if it had been typed.
    if (s_.style == vbComboDropdownList) s_.text.clear();
  } else if (s_.list_index > index) {
    --s_.list_index;
  }
}

int ComboBox::ListCount() const {
  Touch();
  return static_cast<int>(s_.items.size());
}

std::string ComboBox::List(int index) const {
  Touch();
  if (index < 0) BadArrayIndex();
  // Reading past the end gives an empty string, whereas the setter raises an error for the same
  // index.
  if (index >= static_cast<int>(s_.items.size())) return {};
  return s_.items[static_cast<std::size_t>(index)];
}
void ComboBox::List(int index, std::string item) {
  Touch();
  if (index < 0 || index >= static_cast<int>(s_.items.size())) BadArrayIndex();
  // The shown text must follow a change to the current entry, and it is copied here before item is
  // moved away below.
  if (index == s_.list_index) s_.text = item;
  s_.items[static_cast<std::size_t>(index)] = std::move(item);
}

int ComboBox::ListIndex() const {
  Touch();
  return s_.list_index;
}
void ComboBox::ListIndex(int index) {
  Touch();
  if (index < -1 || index >= static_cast<int>(s_.items.size())) BadValue();
  // Dropping the choice raises no Click, and the editable style keeps its text.
  if (index == -1) {
    s_.list_index = -1;
    if (s_.style == vbComboDropdownList) s_.text.clear();
    return;
  }
  Select(index);
}

// Callers must have checked the index. The index and text are set before Click, so a handler reads
// the new choice; choosing the current entry again still raises the event.
void ComboBox::Select(int index) {
  s_.list_index = index;
  s_.text = s_.items[static_cast<std::size_t>(index)];
  Click.Raise(Index());
}

std::string ComboBox::Text() const {
  Touch();
  return s_.text;
}
void ComboBox::Text(std::string text) {
  Touch();
  // Assigning the text already shown does nothing, so it raises no Click.
  if (text == s_.text) return;
  if (s_.style == vbComboDropdownList) {
    // Here letter case may differ, and Select then shows the entry's own spelling.
    const int found = FindEntry(text);
    if (found < 0) RaiseUi(errnum::TextPropertyReadOnly, "'Text' property is read-only");
    Select(found);
    return;
  }
  // The editable style takes only an exact match as a choice: with an entry "Red", the text "red"
  // stays as free text and the list index becomes -1.
  const auto exact = std::find(s_.items.begin(), s_.items.end(), text);
  if (exact != s_.items.end()) {
    Select(static_cast<int>(exact - s_.items.begin()));
    return;
  }
  s_.text = std::move(text);
  s_.list_index = -1;
}

int ComboBox::ItemData(int index) const {
  Touch();
  if (index < 0 || index >= static_cast<int>(s_.data.size())) BadArrayIndex();
  return s_.data[static_cast<std::size_t>(index)];
}
void ComboBox::ItemData(int index, int value) {
  Touch();
  if (index < 0 || index >= static_cast<int>(s_.data.size())) BadArrayIndex();
  s_.data[static_cast<std::size_t>(index)] = value;
}

int ComboBox::FindEntry(const std::string& text) const { return FindText(s_.items, text); }

void ComboBox::UserSetText(const std::string& text) {
  if (s_.style == vbComboDropdownList) {
    const int found = FindEntry(text);
    if (found < 0) RefuseUserInput("text that is not an entry of its list (\"" + text + "\")");
    UserChoose(found);
    return;
  }
  if (text == s_.text) return;
  s_.text = text;
  // Typing that happens to match an entry makes it current, but it raises Change rather than
  // Click.
  const auto exact = std::find(s_.items.begin(), s_.items.end(), text);
  s_.list_index = exact == s_.items.end() ? -1 : static_cast<int>(exact - s_.items.begin());
  Change.Raise(Index());
}

// For a combo box, the value a user sets is the index of an entry.
void ComboBox::UserSetValue(int value) { UserChoose(value); }

void ComboBox::UserChoose(int index) {
  if (index < 0 || index >= static_cast<int>(s_.items.size())) {
    RefuseUserInput("choice of entry " + std::to_string(index) + " (it has " +
                    std::to_string(s_.items.size()) + " entries)");
  }
  Select(index);
}

// ListBox

ListBox::ListBox(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
}

int ListBox::MultiSelect() const {
  Touch();
  return s_.multi_select;
}
void ListBox::MultiSelect(int mode) {
  if (mode != vbMultiSelectNone && mode != vbMultiSelectSimple && mode != vbMultiSelectExtended) BadValue();
  Touch();
  s_.multi_select = mode;
  // Rows picked under the old mode don't carry over, but the current row stays.
  s_.selected.clear();
}

void ListBox::Clear() {
  Touch();
  s_.rows.clear();
  // Letting go of the array makes AddItem and RemoveItem usable again; the column captions are
  // kept.
  s_.bound = nullptr;
  s_.selected.clear();
  s_.list_index = -1;
}

void ListBox::AddItem(std::string item, int index) {
  Touch();
  // The rows of a bound list are copied from its array, and the next ReBind would overwrite a row
  // added here.
  if (s_.bound) BadCall();
  const int count = static_cast<int>(s_.rows.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) BadCall();
  s_.rows.insert(s_.rows.begin() + index, std::vector<std::string>{std::move(item)});
  // Selected rows keep their selection as they move down: {0, 2} becomes {0, 3} after an insertion
  // at 1, and the new row itself is not selected.
  for (int& row : s_.selected) {
    if (row >= index) ++row;
  }
  if (s_.list_index >= index) ++s_.list_index;
}

void ListBox::RemoveItem(int index) {
  Touch();
  if (s_.bound) BadCall();
  if (index < 0 || index >= static_cast<int>(s_.rows.size())) BadCall();
  s_.rows.erase(s_.rows.begin() + index);
  // The removed row must leave the selection before the others shift. With {1, 2} and row 1
  // removed, {2} remains and becomes {1}; shifting first would give two entries of 1 and lose
  // both.
  std::erase(s_.selected, index);
  for (int& row : s_.selected) {
    if (row > index) --row;
  }
  if (s_.list_index == index) {
    s_.list_index = -1;
  } else if (s_.list_index > index) {
    --s_.list_index;
  }
}

void ListBox::Array(pa::Ref<DataArray> array) {
  Touch();
  if (!array) RaiseUi(pa::errnum::ObjectNotSet, "Object variable or With block variable not set");
  s_.bound = std::move(array);
  // Selection and current row belong to the old contents, so they are dropped here; a later ReBind
  // on its own keeps those that still fit.
  s_.selected.clear();
  s_.list_index = -1;
  ReBind();
}

pa::Ref<DataArray> ListBox::Array() const {
  Touch();
  return s_.bound;
}

// Copies the array's cells as text, with dimension 1 as rows and dimension 2 as columns. Later
// changes to the array show up only after another call.
void ListBox::ReBind() {
  Touch();
  if (!s_.bound) return;
  const DataArray& a = *s_.bound;
  std::vector<std::vector<std::string>> rows;
  rows.reserve(static_cast<std::size_t>(a.Count(1)));
  // The array's own bounds are used for reading, but list rows count from 0: bounds 1 to 3 give
  // rows 0 to 2.
  for (std::int32_t r = a.LowerBound(1); r <= a.UpperBound(1); ++r) {
    std::vector<std::string> cells;
    for (std::int32_t c = a.LowerBound(2); c <= a.UpperBound(2); ++c)
      cells.push_back(CellText(a.Value(r, c)));
    rows.push_back(std::move(cells));
  }
  // The new rows are put in place only once complete, so an error while reading the array leaves
  // the old ones standing.
  s_.rows = std::move(rows);
  const int count = static_cast<int>(s_.rows.size());
  // Selection goes by row number, not by content: with 3 rows left, a selected row 2 stays and a
  // selected row 3 is dropped.
  std::erase_if(s_.selected, [&](int row) { return row >= count; });
  if (s_.list_index >= count) s_.list_index = -1;
}

int ListBox::ListCount() const {
  Touch();
  return static_cast<int>(s_.rows.size());
}

int ListBox::ColumnCount() const {
  Touch();
  // Asks the array itself, so after a change to it the answer can differ from the copied rows
  // until ReBind.
  if (s_.bound) return s_.bound->Count(2);
  return 1;
}

std::string ListBox::ColumnCaption(int column) const {
  Touch();
  if (column < 0) BadArrayIndex();
  if (column >= static_cast<int>(s_.captions.size())) return {};
  return s_.captions[static_cast<std::size_t>(column)];
}
void ListBox::ColumnCaption(int column, std::string caption) {
  Touch();
  if (column < 0) BadArrayIndex();
  // Captions grow on demand and independently of the data; setting column 3 first leaves columns 0
  // to 2 with empty captions.
  if (column >= static_cast<int>(s_.captions.size()))
    s_.captions.resize(static_cast<std::size_t>(column) + 1);
  s_.captions[static_cast<std::size_t>(column)] = std::move(caption);
}

std::string ListBox::List(int row, int column) const {
  Touch();
  if (row < 0 || column < 0) BadArrayIndex();
  if (row >= static_cast<int>(s_.rows.size())) return {};
  const auto& cells = s_.rows[static_cast<std::size_t>(row)];
  if (column >= static_cast<int>(cells.size())) return {};
  return cells[static_cast<std::size_t>(column)];
}

// The same bad row raises a different error depending on the property used, so the caller passes
// the number it wants; one not listed here ends as an invalid property value.
void ListBox::CheckRow(int row, int error) const {
  if (row < 0 || row >= static_cast<int>(s_.rows.size())) {
    if (error == errnum::InvalidPropertyArrayIndex) BadArrayIndex();
    if (error == pa::errnum::SubscriptOutOfRange) RaiseUi(error, "Subscript out of range");
    BadValue();
  }
}

int ListBox::ListIndex() const {
  Touch();
  return s_.list_index;
}
void ListBox::ListIndex(int row) {
  Touch();
  if (row != -1) CheckRow(row, errnum::InvalidPropertyValue);
  // In single selection the selected row follows the current row, and -1 clears both. In the other
  // modes only the current row moves.
  if (s_.multi_select == vbMultiSelectNone) {
    s_.selected.clear();
    if (row >= 0) s_.selected.push_back(row);
  }
  SetFocusRow(row);
}

void ListBox::SetFocusRow(int row) {
  // Unlike the combo box, going to the row that is already current raises no Click.
  if (row == s_.list_index) return;
  s_.list_index = row;
  Click.Raise(Index());
}

bool ListBox::Selected(int row) const {
  Touch();
  CheckRow(row, errnum::InvalidPropertyArrayIndex);
  return std::find(s_.selected.begin(), s_.selected.end(), row) != s_.selected.end();
}
void ListBox::Selected(int row, bool selected) {
  Touch();
  CheckRow(row, errnum::InvalidPropertyArrayIndex);
  const bool was = std::find(s_.selected.begin(), s_.selected.end(), row) != s_.selected.end();
  if (selected == was) return;
  // Deselecting leaves the current row where it is and raises no event.
  if (!selected) {
    std::erase(s_.selected, row);
    return;
  }
  if (s_.multi_select == vbMultiSelectNone) {
    s_.selected.clear();
    s_.selected.push_back(row);
    SetFocusRow(row);
    return;
  }
  // Rows are added at the end, so SelBookmark returns them in the order they were picked, not in
  // row order.
  s_.selected.push_back(row);
}

int ListBox::SelBookmarksCount() const {
  Touch();
  return static_cast<int>(s_.selected.size());
}
int ListBox::SelBookmark(int position) const {
  Touch();
  if (position < 0 || position >= static_cast<int>(s_.selected.size())) {
    RaiseUi(pa::errnum::SubscriptOutOfRange, "Subscript out of range");
  }
  return s_.selected[static_cast<std::size_t>(position)];
}
void ListBox::SelBookmarksAdd(int bookmark) {
  Touch();
  // Checked here first so that a bad row reports a subscript error; Selected would report an
  // invalid array index.
  CheckRow(bookmark, pa::errnum::SubscriptOutOfRange);
  Selected(bookmark, true);
}
void ListBox::SelBookmarksRemove(int position) {
  Touch();
  if (position < 0 || position >= static_cast<int>(s_.selected.size())) {
    RaiseUi(pa::errnum::SubscriptOutOfRange, "Subscript out of range");
  }
  s_.selected.erase(s_.selected.begin() + position);
}

bool ListBox::FetchRowStyle() const {
  Touch();
  return s_.fetch_row_style;
}
void ListBox::FetchRowStyle(bool fetch) {
  Touch();
  s_.fetch_row_style = fetch;
}
OleColor ListBox::RowBackColor(int row) const {
  Touch();
  CheckRow(row, errnum::InvalidPropertyArrayIndex);
  OleColor color = BackColor();
  // RowStyle gets the list's own background colour as a starting point, and what color holds
  // afterwards is the result.
  if (s_.fetch_row_style) RowStyle.Raise(Index(), row, color);
  return color;
}

std::string ListBox::DisplayText() const {
  if (s_.list_index < 0 || s_.list_index >= static_cast<int>(s_.rows.size())) return {};
  const auto& cells = s_.rows[static_cast<std::size_t>(s_.list_index)];
  return cells.empty() ? std::string() : cells.front();
}

int ListBox::FindRow(const std::string& text) const {
  std::vector<std::string> first;
  first.reserve(s_.rows.size());
  // Only the first column is searched, the same one that DisplayText shows.
  for (const auto& cells : s_.rows) first.push_back(cells.empty() ? std::string() : cells.front());
  return FindText(first, text);
}

void ListBox::UserSelect(int row) {
  if (row < 0 || row >= static_cast<int>(s_.rows.size())) {
    RefuseUserInput("click on row " + std::to_string(row) + " (it has " + std::to_string(s_.rows.size()) +
                    " rows)");
  }
  const auto found = std::find(s_.selected.begin(), s_.selected.end(), row);
  // A click replaces the selection in single mode and toggles the row in both multiple modes.
  if (s_.multi_select == vbMultiSelectNone) {
    s_.selected.assign(1, row);
  } else if (found != s_.selected.end()) {
    s_.selected.erase(found);
  } else {
    s_.selected.push_back(row);
  }
  // SelChange is raised on each click, before Click, and Click follows only if the current row
  // changes.
  SelChange.Raise(Index());
  SetFocusRow(row);
}

void ListBox::UserShiftSelect(int row) {
  if (s_.multi_select == vbMultiSelectNone) return UserSelect(row);
  if (row < 0 || row >= static_cast<int>(s_.rows.size())) {
    RefuseUserInput("shift click on row " + std::to_string(row) + " (it has " +
                    std::to_string(s_.rows.size()) + " rows)");
  }
  // The range starts at the current row, or at row 0 when there is none, and replaces the earlier
  // selection. From row 4 to row 2 it selects 4, 3, 2 in that order.
  const int from = s_.list_index < 0 ? 0 : s_.list_index;
  const int step = row >= from ? 1 : -1;
  s_.selected.clear();
  for (int r = from;; r += step) {
    s_.selected.push_back(r);
    if (r == row) break;
  }
  SelChange.Raise(Index());
  SetFocusRow(row);
}

void ListBox::UserSetText(const std::string& text) {
  const int row = FindRow(text);
  if (row < 0) RefuseUserInput("choice of \"" + text + "\", which none of its rows reads");
  UserSelect(row);
}

}  // namespace platform::ui
