// The date and time picker: a date, a time, or both, in one field; with `CheckBox` on, the user
// (or code, through Null) can leave it without a value.
#pragma once

#include <optional>
#include <string>

#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/event.h"

namespace platform::ui {

// DTPicker formats.
inline constexpr int dtpLongDate = 0;
inline constexpr int dtpShortDate = 1;
inline constexpr int dtpTime = 2;
inline constexpr int dtpCustom = 3;

class DTPicker : public WithState<DTPicker> {
 public:
  // The value starts as the clock's current date.
  DTPicker(Form& form, std::string name, int index = kNoIndex);

  // The date (with its time of day), or Null when the picker holds no value. Setting it takes a
  // date, a number or a date text; Null is allowed only with `CheckBox` on (380 otherwise), as is
  // a date outside MinDate to MaxDate; a value that is no date raises 13. A change raises Change,
  // from code and from the user alike.
  automation::Variant Value() const;
  void Value(const automation::Variant& value);
  // Whether the picker holds a value (it may not only with `CheckBox` on).
  bool HasValue() const;

  // Shows a check box: unticking it leaves the picker without a value. Switching it off gives a
  // picker without a value its last date back.
  bool CheckBox() const;
  void CheckBox(bool shown);
  // A `dtp...` format (others raise 380): what the field shows and which part the user edits.
  int Format() const;
  void Format(int format);
  // Earliest and latest dates the picker takes (1 January 1601 and 31 December 9999 by
  // default); a minimum above the maximum raises 380.
  double MinDate() const;
  void MinDate(double date);
  double MaxDate() const;
  void MaxDate(double date);

  // Moves and sizes the picker in one call, in twips: the parts left out keep their values.
  // A negative width or height raises 380 and changes nothing.
  void Move(float left, std::optional<float> top = std::nullopt, std::optional<float> width = std::nullopt,
            std::optional<float> height = std::nullopt);

  Event<> Change;
  // A key pressed in the picker: KeyCode (vbKey...; a handler that sets it to 0 consumes the
  // key), Shift (vbShiftMask, vbCtrlMask, vbAltMask).
  Event<int&, int> KeyDown;

  bool CanFocus() const override { return true; }
  // The date, the time or both by the format, by the regional settings; empty without a value.
  std::string DisplayText() const override;
  // The user types a date (or, in a time picker, a time): a date picker keeps the time of day
  // of its value, a time picker its date. An empty text unticks the check box.
  void UserSetText(const std::string& text) override;
  // The user ticks (1) or unticks (0) the check box.
  void UserSetValue(int value) override;
  // The user presses a key in the picker: KeyDown runs. The picker's own use of the keys a
  // handler leaves (stepping the date's parts, the drop-down calendar) is not played: such a
  // key changes nothing, and the user's date is typed with `UserSetText`. A key code outside
  // 1 to 255 or a shift state outside 0 to 7 is refused as no key.
  void UserKeyDown(int key, int shift = 0);

 private:
  void Store(double date, bool has_value);
  friend WithState;
  struct State {
    double date = 0;
    bool has_value = true;
    bool check_box = false;
    int format = dtpShortDate;
    double min_date = 0;
    double max_date = 0;
  } s_, design_;
};

}  // namespace platform::ui
