// List controls: the combo box (list and entry styles) and the list box (single or multiple
// selection, one column of items or the rows of a two-dimensional data array).
//
// Event chains the dialogs rely on: choosing an entry raises Click whether the user chooses it or
// code sets `ListIndex` (or sets `Text` to an entry's text); typing into an entry-style combo box
// raises Change and no Click; setting `Text` from code to a text that is no entry raises nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/data_array.h"

namespace platform::ui {

namespace errnum {
inline constexpr std::int32_t InvalidPropertyArrayIndex = 381;  // "Invalid property array index"
inline constexpr std::int32_t TextPropertyReadOnly = 383;       // "'Text' property is read-only"
}  // namespace errnum

// ComboBox styles.
inline constexpr int vbComboDropdown = 0;      // entry style: a text field with a list
inline constexpr int vbComboDropdownList = 2;  // list style: only entries of the list

// ListBox selection modes.
inline constexpr int vbMultiSelectNone = 0;
inline constexpr int vbMultiSelectSimple = 1;
inline constexpr int vbMultiSelectExtended = 2;

class ComboBox : public WithState<ComboBox> {
 public:
  ComboBox(Form& form, std::string name, int index = kNoIndex);

  // `vbComboDropdown` or `vbComboDropdownList`; others raise 380. Set it at design time.
  int Style() const;
  void Style(int style);

  // Empties the list and the text; nothing is selected and no event runs.
  void Clear();
  // Inserts an entry at `index` (0 to ListCount), or appends it with `index` -1; another index
  // raises 5. An entry inserted at or before the selected one moves the selection with it.
  void AddItem(std::string item, int index = -1);
  // Removes an entry (5 outside 0 to ListCount - 1). Removing the selected entry leaves nothing
  // selected; the list style's text empties with it.
  void RemoveItem(int index);
  int ListCount() const;
  // An entry's text; reading past the end gives "", a negative index raises 381. Writing
  // replaces an entry (381 outside the list) and, for the selected one, the text; no event runs.
  std::string List(int index) const;
  void List(int index, std::string item);
  // The selected entry, -1 for none. Setting an entry selects it, takes its text and raises
  // Click (also when it was selected already); -1 clears the selection (and the list style's
  // text) without an event; anything else raises 380.
  int ListIndex() const;
  void ListIndex(int index);
  // The text shown. Setting an entry's text (letter case ignored for the list style) selects that
  // entry as `ListIndex` does; any other text goes into an entry-style box as typed, with no
  // event and nothing selected, and raises 383 for the list style. Setting the text already shown
  // does nothing.
  std::string Text() const;
  void Text(std::string text);
  // A number kept with each entry (0 for a new one); the index as for `List`.
  int ItemData(int index) const;
  void ItemData(int index, int value);

  Event<> Click;
  Event<> Change;  // the user typed into an entry-style box

  bool CanFocus() const override { return true; }
  std::string DisplayText() const override { return s_.text; }
  // Typing into an entry-style box: the text, and the entry it equals (or none) selected, Change
  // runs. For the list style the text chooses the entry it names, as `UserChoose` does.
  void UserSetText(const std::string& text) override;
  // Choosing entry `value` from the list.
  void UserSetValue(int value) override;
  // Choosing an entry from the list: the entry takes the selection and the text, Click runs.
  void UserChoose(int index);
  // The entry the user would choose by this text: exact first, then with letter case ignored; -1.
  int FindEntry(const std::string& text) const;

 private:
  void Select(int index);
  friend WithState;
  struct State {
    int style = vbComboDropdown;
    std::vector<std::string> items;
    std::vector<int> data;
    int list_index = -1;
    std::string text;
  } s_, design_;
};

// A list of rows, each of one or more columns. Rows come from `AddItem` (one column) or from a
// bound data array (`Array`, columns from its second dimension). A row's bookmark is its
// position in the list, from 0.
//
// Selection. With `vbMultiSelectNone` one row at most is selected (`ListIndex`). With the other
// modes any set of rows is; the selected bookmarks keep the order in which rows were selected.
// `ListIndex` is the row with the focus rectangle, -1 for none.
class ListBox : public WithState<ListBox> {
 public:
  ListBox(Form& form, std::string name, int index = kNoIndex);

  // A `vbMultiSelect...` value; others raise 380. Changing it clears the selection.
  int MultiSelect() const;
  void MultiSelect(int mode);

  // Rows without a bound array: empties, appends or inserts, removes. `AddItem` with an array
  // bound raises 5.
  void Clear();
  void AddItem(std::string item, int index = -1);
  void RemoveItem(int index);
  // Binds the list to `array` (rows from its first dimension, columns from its second) and
  // shows its rows; an array of another number of dimensions than 2 raises 13. Nothing unbinds.
  // The selection empties.
  void Array(automation::Ref<DataArray> array);
  automation::Ref<DataArray> Array() const;
  // Reads the bound array again after its code changed it; rows beyond the new end leave the
  // selection.
  void ReBind();

  int ListCount() const;
  int ColumnCount() const;
  // Column captions (from 0); captions beyond the columns are kept for later rows.
  std::string ColumnCaption(int column) const;
  void ColumnCaption(int column, std::string caption);
  // The text of a row's first column, or of `column`; reading past the end gives "", a
  // negative index raises 381.
  std::string List(int row, int column = 0) const;
  // The focused row, -1 for none. Setting a row (380 outside -1 to ListCount - 1) selects it
  // alone in single-selection mode; Click runs when the row changes.
  int ListIndex() const;
  void ListIndex(int row);
  // Whether a row is selected; setting it adds or removes the row (381 outside the list). In
  // single-selection mode selecting a row unselects the other.
  bool Selected(int row) const;
  void Selected(int row, bool selected);
  // The selected bookmarks, in the order they were selected. `SelBookmarksAdd` of a selected row
  // does nothing; `SelBookmarksRemove` takes the entry at `position` (9 outside the list).
  int SelBookmarksCount() const;
  int SelBookmark(int position) const;
  void SelBookmarksAdd(int bookmark);
  void SelBookmarksRemove(int position);
  int SelCount() const { return SelBookmarksCount(); }

  // Per-row styles: with `FetchRowStyle` on, the list asks RowStyle for each row it paints,
  // with the row's bookmark and the list's own back colour to change.
  bool FetchRowStyle() const;
  void FetchRowStyle(bool fetch);
  // The back colour a row is painted with (381 outside the list).
  OleColor RowBackColor(int row) const;

  Event<> Click;      // the focused row changed
  Event<> SelChange;  // the user changed the selection
  Event<int /*Bookmark*/, OleColor& /*BackColor*/> RowStyle;

  bool CanFocus() const override { return true; }
  std::string DisplayText() const override;
  // A click on a row. Single selection: the row alone is selected. Multiple selection: as a click
  // with Ctrl held, the row is added to the selection or taken out of it. SelChange, then Click
  // when the focused row changed.
  void UserSelect(int row);
  // A click on a row with Shift held. Multiple selection: the rows from the focused one (the
  // first row when none has the focus) to this one, in that order, become the selection; single
  // selection: as `UserSelect`. SelChange, then Click when the focused row changed.
  void UserShiftSelect(int row);
  // Choosing by a row's first-column text (exact, then with letter case ignored).
  void UserSetText(const std::string& text) override;
  void UserSetValue(int value) override { UserSelect(value); }
  int FindRow(const std::string& text) const;

 private:
  void CheckRow(int row, int error) const;
  void SetFocusRow(int row);
  friend WithState;
  struct State {
    int multi_select = vbMultiSelectNone;
    std::vector<std::vector<std::string>> rows;
    automation::Ref<DataArray> bound;
    std::vector<std::string> captions;
    std::vector<int> selected;  // in selection order
    int list_index = -1;
    bool fetch_row_style = false;
  } s_, design_;
};

}  // namespace platform::ui
