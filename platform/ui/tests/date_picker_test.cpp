#include "platform/ui/date_picker.h"

#include <string>

#include "platform/automation/convert.h"
#include "platform/runtime/dates.h"
#include "platform/ui/errors.h"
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
    DTPExperation.Change = [this] { log += "Experation.Change(" + (DTPExperation.HasValue() ? pa::CStr(DTPExperation.Value()) : std::string("none")) + ");"; };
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

}  // namespace
}  // namespace platform::ui
