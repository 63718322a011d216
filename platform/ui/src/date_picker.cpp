/*
 * Holds a date picker's state: a date, whether it counts as a value, and the range it must stay
 * in. Assignments from code and simulated user input are checked separately, the first raising a
 * property error and the second refusing the input, and both end in Store. Store is the one place
 * that raises Change, so code that alters the date has to go through it.
 */
#include "platform/ui/date_picker.h"

#include <cmath>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"
#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

namespace pa = platform::automation;
namespace rt = platform::runtime;

namespace {

[[noreturn]] void BadValue() { RaiseUi(errnum::InvalidPropertyValue, "Invalid property value"); }

// The day and the time of day of a date serial; days before 1900 count backwards while their
// time still counts forwards, as the automation dates do.
double DayOf(double date) { return date < 0 ? std::ceil(date) : std::floor(date); }
double TimeOf(double date) { return std::fabs(date - DayOf(date)); }
// For -1.25 DayOf gives -1 and TimeOf 0.25, and subtracting restores -1.25; adding would give
// -0.75.
double Join(double day, double time) { return day < 0 ? day - time : day + time; }

}  // namespace

DTPicker::DTPicker(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
  s_.date = rt::Today();
  s_.min_date = rt::DateSerial(1601, 1, 1);
  // The last second is included so that a time of day on the final date still passes the range
  // check.
  s_.max_date = rt::DateSerial(9999, 12, 31) + rt::TimeSerial(23, 59, 59);
}

pa::Variant DTPicker::Value() const {
  Touch();
  if (!s_.has_value) return pa::Variant::Null();
  return pa::Variant::Date(s_.date);
}

void DTPicker::Value(const pa::Variant& value) {
  Touch();
  if (value.IsNull()) {
    if (!s_.check_box) BadValue();
    // The old date is kept under the Null, so ticking the box again brings it back.
    Store(s_.date, false);
    return;
  }
  const double date = pa::CDate(value);
  if (date < s_.min_date || date > s_.max_date) BadValue();
  Store(date, true);
}

void DTPicker::Store(double date, bool has_value) {
  // While the picker stays Null, a new date is stored without an event, because Value reads Null
  // before and after.
  const bool changed = has_value != s_.has_value || (has_value && date != s_.date);
  s_.date = date;
  s_.has_value = has_value;
  // Raised after both fields are set, so a handler reads the new state.
  if (changed) Change.Raise(Index());
}

bool DTPicker::HasValue() const {
  Touch();
  return s_.has_value;
}

bool DTPicker::CheckBox() const {
  Touch();
  return s_.check_box;
}
void DTPicker::CheckBox(bool shown) {
  Touch();
  s_.check_box = shown;
  // Without a check box the picker may not be Null, so an unset one gets its kept date back, and
  // Change is raised.
  if (!shown && !s_.has_value) Store(s_.date, true);
}

int DTPicker::Format() const {
  Touch();
  return s_.format;
}
void DTPicker::Format(int format) {
  if (format < dtpLongDate || format > dtpCustom) BadValue();
  Touch();
  s_.format = format;
}

double DTPicker::MinDate() const {
  Touch();
  return s_.min_date;
}
void DTPicker::MinDate(double date) {
  Touch();
  if (date > s_.max_date) BadValue();
  s_.min_date = date;
  // A date below the new minimum is pulled up to it; a Null picker stays Null and its kept date
  // moves silently.
  if (s_.date < date) Store(date, s_.has_value);
}
double DTPicker::MaxDate() const {
  Touch();
  return s_.max_date;
}
void DTPicker::MaxDate(double date) {
  Touch();
  if (date < s_.min_date) BadValue();
  s_.max_date = date;
  if (s_.date > date) Store(date, s_.has_value);
}

std::string DTPicker::DisplayText() const {
  if (!s_.has_value) return {};
  if (s_.format == dtpTime) return rt::FormatTime(s_.date);
  return rt::FormatShortDate(s_.date);
}

void DTPicker::UserSetText(const std::string& text) {
  if (text.empty()) {
    if (!s_.check_box) RefuseUserInput("empty date (it has no check box)");
    Store(s_.date, false);
    return;
  }
  const std::optional<double> typed = rt::ParseDate(text);
  if (!typed) RefuseUserInput("text \"" + text + "\", which is no date or time");
  // Typing replaces one half of the date and keeps the other. With 100.25 stored and 200.5 typed,
  // the time format gives 100.5 and the other formats give 200.25.
  const double date =
      s_.format == dtpTime ? Join(DayOf(s_.date), TimeOf(*typed)) : Join(DayOf(*typed), TimeOf(s_.date));
  if (date < s_.min_date || date > s_.max_date) RefuseUserInput("date outside its range (\"" + text + "\")");
  Store(date, true);
}

void DTPicker::UserSetValue(int value) {
  if (!s_.check_box) RefuseUserInput("tick (it has no check box)");
  if (value != 0 && value != 1) RefuseUserInput("value other than 0 or 1");
  Store(s_.date, value == 1);
}

void DTPicker::UserKeyDown(int key, int shift) {
  if (key < 1 || key > 255) RefuseUserInput("key code " + std::to_string(key));
  if (shift < 0 || shift > 7) RefuseUserInput("shift state " + std::to_string(shift));
  int code = key;
  KeyDown.Raise(Index(), code, shift);
}

void DTPicker::Move(float left, std::optional<float> top, std::optional<float> width,
                    std::optional<float> height) {
  // Both sizes are checked before anything moves, so a refused call leaves the position alone.
  if ((width && *width < 0) || (height && *height < 0)) BadValue();
  Left(left);
  if (top) Top(*top);
  if (width) Width(*width);
  if (height) Height(*height);
}

}  // namespace platform::ui
