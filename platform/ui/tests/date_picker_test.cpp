#include "platform/ui/date_picker.h"

#include <string>

#include "platform/automation/convert.h"
#include "platform/runtime/dates.h"
#include "platform/ui/errors.h"
#include "platform/ui/property_grid.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using testing::ErrorOf;
using testing::UiTest;

class frmDates : public Form {
 public:
  frmDates() : Form("frmDates") {
    DTPTime.Format(dtpTime);
    DTPExperation.CheckBox(true);
    DTPDate.Change = [this] { log += "Date.Change;"; };
    DTPExperation.Change = [this] {
      log += "Experation.Change(" +
             (DTPExperation.HasValue() ? pa::CStr(DTPExperation.Value()) : std::string("none")) + ");";
    };
    cmdOK.Click = [this] { Hide(); };
  }
  std::string log;
  DTPicker DTPDate{*this, "DTPDate"};
  DTPicker DTPTime{*this, "DTPTime"};
  DTPicker DTPExperation{*this, "DTPExperation"};
  CommandButton cmdOK{*this, "cmdOK"};
};

using DatePickerTest = UiTest;

TEST_F(DatePickerTest, ValueAndTheStateWithoutAValue) {
  frmDates form;
  const double day = rt::DateSerial(2004, 8, 20);
  form.DTPDate.Value(pa::Variant::Date(day));
  form.DTPDate.Value(pa::Variant::Date(day));  // the same value: no Change
  form.DTPDate.Value(pa::Variant(std::string("8/21/2004")));
  EXPECT_EQ(pa::CDate(form.DTPDate.Value()), day + 1);
  EXPECT_EQ(form.DTPDate.DisplayText(), "8/21/2004");

  // Null is "no value", only for a picker with a check box; it reads as an empty text.
  form.DTPExperation.Value(pa::Variant::Date(day));
  form.DTPExperation.Value(pa::Variant::Null());
  EXPECT_TRUE(form.DTPExperation.Value().IsNull());
  EXPECT_FALSE(form.DTPExperation.HasValue());
  EXPECT_EQ(form.DTPExperation.DisplayText(), "");
  EXPECT_EQ(form.log, "Date.Change;Date.Change;Experation.Change(8/20/2004);Experation.Change(none);");
  EXPECT_EQ(ErrorOf([&] { form.DTPDate.Value(pa::Variant::Null()); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { form.DTPDate.Value(pa::Variant(std::string("soon"))); }), pa::errnum::TypeMismatch);
  form.DTPDate.MinDate(day);
  EXPECT_EQ(ErrorOf([&] { form.DTPDate.Value(pa::Variant::Date(day - 1)); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { form.DTPDate.MaxDate(day - 1); }), errnum::InvalidPropertyValue);

  // Without its check box the picker has its last date again.
  form.DTPExperation.CheckBox(false);
  EXPECT_EQ(pa::CDate(form.DTPExperation.Value()), day);
}

TEST_F(DatePickerTest, TheUserTypesDatesAndTimesAndUnticksTheBox) {
  frmDates form;
  const double when = rt::DateSerial(2004, 8, 20) + rt::TimeSerial(16, 51, 4);
  form.DTPDate.Value(pa::Variant::Date(when));
  form.DTPTime.Value(pa::Variant::Date(when));
  form.DTPExperation.Value(pa::Variant::Date(when));
  form.log.clear();
  script.SetText("DTPDate", "9/17/2004").SetText("DTPTime", "10:30:00 AM").SetText("DTPExperation", "");
  script.Press("cmdOK");
  form.Show(vbModal);
  // The date picker keeps the time of day, the time picker the date.
  EXPECT_EQ(pa::CStr(form.DTPDate.Value()), "9/17/2004 4:51:04 PM");
  EXPECT_EQ(pa::CStr(form.DTPTime.Value()), "8/20/2004 10:30:00 AM");
  EXPECT_EQ(form.DTPTime.DisplayText(), "10:30:00 AM");
  EXPECT_TRUE(form.DTPExperation.Value().IsNull());
  EXPECT_EQ(form.log, "Date.Change;Experation.Change(none);");

  // A picker without a check box refuses an empty text; no picker takes a text that is no date.
  for (const auto& [control, text] : {std::pair{"DTPDate", ""}, std::pair{"DTPExperation", "tomorrow"}}) {
    ScriptedDriver other;
    ScopedModalDriver use(other);
    other.SetText(control, text);
    EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch) << control;
    form.Hide();
  }
}

// An editor as the record editors use their picker: a cell's text is edited in a picker moved
// over it; Escape gives the cell its text back, Enter keeps the date; both consume the key.
class frmEditor : public Form {
 public:
  frmEditor() : Form("frmEditor") {
    txtCell.Text("8/20/2004");
    DatePicker.Visible(false);
    cmdEdit.Click = [this] {
      DatePicker.Move(txtCell.Left(), txtCell.Top(), txtCell.Width(), txtCell.Height());
      DatePicker.Value(pa::Variant(txtCell.Text()));
      DatePicker.Tag(txtCell.Text());
      DatePicker.Visible(true);
      DatePicker.SetFocus();
    };
    DatePicker.Change = [this] { txtCell.Text(rt::FormatShortDate(pa::CDate(DatePicker.Value()))); };
    DatePicker.KeyDown = [this](int& key, int shift) {
      keys += std::to_string(key) + "/" + std::to_string(shift) + ";";
      if (key == vbKeyEscape) txtCell.Text(DatePicker.Tag());
      if (key == vbKeyEscape || key == vbKeyReturn) {
        DatePicker.Visible(false);
        key = 0;
      }
    };
    cmdOK.Click = [this] { Hide(); };
  }
  std::string keys;
  TextBox txtCell{*this, "txtCell"};
  DTPicker DatePicker{*this, "DatePicker"};
  CommandButton cmdEdit{*this, "cmdEdit"};
  CommandButton cmdOK{*this, "cmdOK"};
};

TEST_F(DatePickerTest, MoveSetsThePlaceAndSizeInOneCall) {
  frmEditor form;
  form.DatePicker.Move(120, 240, 1695, 375);
  EXPECT_EQ(form.DatePicker.Left(), 120);
  EXPECT_EQ(form.DatePicker.Top(), 240);
  EXPECT_EQ(form.DatePicker.Width(), 1695);
  EXPECT_EQ(form.DatePicker.Height(), 375);
  form.DatePicker.Move(60);  // the parts left out stay
  EXPECT_EQ(form.DatePicker.Left(), 60);
  EXPECT_EQ(form.DatePicker.Top(), 240);
  EXPECT_EQ(form.DatePicker.Width(), 1695);
  form.DatePicker.Move(10, 20, std::nullopt, 500);
  EXPECT_EQ(form.DatePicker.Width(), 1695);
  EXPECT_EQ(form.DatePicker.Height(), 500);
  // A negative size changes nothing at all.
  EXPECT_EQ(ErrorOf([&] { form.DatePicker.Move(1, 2, -3, 4); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { form.DatePicker.Move(1, 2, 3, -4); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(form.DatePicker.Left(), 10);
  EXPECT_EQ(form.DatePicker.Top(), 20);
  EXPECT_EQ(form.DatePicker.Height(), 500);
}

TEST_F(DatePickerTest, ScriptedKeysReachKeyDownWhichMayConsumeThem) {
  frmEditor form;
  script.Press("cmdEdit").SetText("DatePicker", "9/17/2004").PickerKey("DatePicker", vbKeyEscape);
  script.Press("cmdEdit").SetText("DatePicker", "9/18/2004").PickerKey("DatePicker", vbKeyUp, vbShiftMask);
  script.PickerKey("DatePicker", vbKeyReturn).Press("cmdOK");
  form.Show(vbModal);
  EXPECT_EQ(script.Pending(), 0u);
  // Escape gave the cell its text back; a key the handler left changed nothing; Enter kept it.
  EXPECT_EQ(form.txtCell.Text(), "9/18/2004");
  EXPECT_EQ(form.keys, "27/0;38/1;13/0;");
  EXPECT_FALSE(form.DatePicker.Visible());
  EXPECT_EQ(pa::CStr(form.DatePicker.Value()), "9/18/2004");
  EXPECT_EQ(form.DatePicker.Left(), form.txtCell.Left());
  EXPECT_EQ(form.DatePicker.Width(), form.txtCell.Width());

  // Keys go only to a date picker the user can reach, and only real key codes.
  const struct {
    const char* control;
    int key;
  } refused[] = {{"DatePicker", vbKeyReturn}, {"txtCell", vbKeyReturn}, {"cmdNone", vbKeyReturn}};
  for (const auto& r : refused) {
    ScriptedDriver other;
    ScopedModalDriver use(other);
    other.PickerKey(r.control, r.key);
    EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch) << r.control;
    form.Hide();
  }
  for (const int key : {0, -1, 256}) {
    ScriptedDriver other;
    ScopedModalDriver use(other);
    other.Press("cmdEdit").PickerKey("DatePicker", key);
    EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch) << key;
    form.Hide();
  }
  EXPECT_EQ(form.keys, "27/0;38/1;13/0;");
}

}  // namespace
}  // namespace platform::ui
