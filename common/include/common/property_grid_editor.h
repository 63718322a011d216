// The property-grid editing of the suite's record editors: a grid of property rows grouped under
// category headings, each row's value cell edited by the row's kind (a True|False list, a date
// through the date picker laid over the cell, a list the editor gives, a range button, free text).
//
// The editor form keeps the records; each property row's row data is the index (from 1) of its
// record, and the record's Value always ends as the text its value cell shows. The grid has four
// columns: an expander column, the hidden category column (sorted on, so a leading blank or dot
// orders the groups), "Property" and "Value"; only the value column of property rows is edited,
// the cursor stays in it, headings collapse by a double click or the Left and Right keys, and
// Ctrl with a letter jumps to the next property of that initial.
//
// What differs between the editors comes in as hooks: the list of a kind-3 or kind-4 row, and what
// the range button of a kind-6 row does (the form records the row and hides for a range pick).
// Every handler traces the form's prefix and its own name ("Massivo.frmMaster.ComboNext",
// "Massivo.frmMaster.VSFlexGrid1_BeforeEdit" after the control's name) and hands run-time errors
// to the library's handler, as the form's own procedures do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "platform/automation/variant.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/property_grid.h"

namespace common {

// One property of the record being edited.
struct PropertyRecord {
  std::string Category;   // the group heading it is shown under
  std::string Name;       // the caption in the grid's "Property" column
  std::int16_t Kind = 0;  // the value cell's editor (kinds below)
  platform::automation::Variant Value;
  bool Keep = false;  // survives a change of data source
};

// Kinds: which editor a value cell gets.
inline constexpr std::int16_t kKindNone = 0;       // not editable
inline constexpr std::int16_t kKindBool = 1;       // True|False
inline constexpr std::int16_t kKindDate = 2;       // the date picker over the cell
inline constexpr std::int16_t kKindList = 3;       // a list the editor gives (the parameter's values)
inline constexpr std::int16_t kKindDirection = 4;  // another list the editor gives
inline constexpr std::int16_t kKindText = 5;       // free text
inline constexpr std::int16_t kKindRange = 6;      // cell button: a range pick by the owner
inline constexpr std::int16_t kKindNumber = 7;     // free text, must be numeric

class PropertyGridEditor {
 public:
  struct Hooks {
    // The "|"-separated list of a kind-3 or kind-4 row; an empty text edits as free text.
    std::function<std::string(const PropertyRecord& record)> ListOf;
    // The range button of a kind-6 row was pressed.
    std::function<void(int row)> RangeButton;
  };

  // `handler` gives the library's handler at each call (a library may install a new one).
  // The editor handles the grid's and the picker's events from here on.
  PropertyGridEditor(std::function<CErrorHandler&()> handler, std::string trace_prefix,
                     platform::ui::PropertyGrid& grid, platform::ui::DTPicker& picker,
                     platform::ui::Image& range_picture, std::vector<PropertyRecord>& records, Hooks hooks);
  PropertyGridEditor(const PropertyGridEditor&) = delete;
  PropertyGridEditor& operator=(const PropertyGridEditor&) = delete;

  // The empty grid with its columns and widths.
  void SetUpGrid();
  // One row per record, in the records' order.
  void AddFlexGrid();
  // Sorted by category under headings, the first property's value cell selected.
  void DisplayCategorized();
  // For a refill after the records changed (untraced; the caller's steps trap them): the
  // headings' collapsed states in order, the property and heading rows removed, and the states
  // given back after `AddFlexGrid` and `DisplayCategorized`, the first group left expanded.
  std::vector<int> HeadingStates();
  void RemoveRows();
  void RestoreHeadingStates(const std::vector<int>& states);
  // A double click on a list cell steps to the next entry; false when the text is not in it.
  bool ComboNext(std::int32_t Row, std::int32_t Col);

  // The 16 x 16 picture of a range row's cell button (for the form's `imgfpChoice`).
  static platform::ui::Picture RangeChoicePicture();

  // The record behind a property row (its row data); 9 when there is none.
  PropertyRecord& RecordOf(int row);
  bool IsPropertyRow(int row);
  int ValueCol() const { return kValueCol; }

 private:
  static constexpr int kValueCol = 3;

  std::string Trace(const char* procedure) const { return prefix_ + procedure; }
  std::string GridTrace(const char* event) const { return prefix_ + grid_.Name() + event; }
  std::string PickerTrace(const char* event) const { return prefix_ + picker_.Name() + event; }

  void BeforeEdit(int Row, int Col, bool& Cancel);
  void StartEdit(int Row, int Col, bool& Cancel);
  void AfterEdit(int Row, int Col);
  void CellButtonClick(int Row, int Col);
  void DblClick();
  void KeyDown(int& KeyCode, int Shift);
  void BeforeRowColChange(int OldRow, int OldCol, int NewRow, int NewCol, bool& Cancel);
  void BeforeUserResize(int Row, int Col, bool& Cancel);
  void DatePicker_Change();
  void DatePicker_KeyDown(int& KeyCode, int Shift);
  void DatePicker_LostFocus();

  std::function<CErrorHandler&()> handler_;
  std::string prefix_;
  platform::ui::PropertyGrid& grid_;
  platform::ui::DTPicker& picker_;
  platform::ui::Image& range_picture_;
  std::vector<PropertyRecord>& records_;
  Hooks hooks_;
  // The value cell's text when the date picker opened, given back on Escape.
  std::string picker_kept_;
};

}  // namespace common
