// What the neural-network add-ins share: the registry settings store, the number checks in
// both bound policies, and the styled error dialog as the Clustering profile shows it.
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "common_test_support.h"
#include "nnaddin/app_settings.h"
#include "nnaddin/frm_error_message.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/system/registry.h"

namespace nnaddin {
namespace {

namespace pa = platform::automation;
namespace ps = platform::system;
using common::testing::ErrorOf;
using pa::Variant;

// Ties the settings store to one company and application name and also reaches that registry
// branch directly. A test can then compare what the store wrote with the stored bytes, or plant
// bytes in a form that SaveSetting does not produce.
class AppSettingsTest : public common::testing::CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    settings_.Init("Corvane", "CtvnCls3");
  }
  // Reads with the registry calls alone, so a mistake shared by SaveSetting and GetSetting cannot
  // cancel itself out. A section that will not open raises nothing and gives back a
  // default-constructed value.
  ps::RegValue Stored(const std::string& section, const std::string& key) {
    ps::HKEY h = 0;
    ps::RegValue value;
    if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, "Software\\Corvane\\CtvnCls3\\" + section, 0, ps::KEY_READ,
                         &h) == ps::ERROR_SUCCESS) {
      ps::RegReadValue(h, key, &value);
      ps::RegCloseKey(h);
    }
    return value;
  }
  // Stores the bytes exactly as given under the section "raw" and adds no closing zero. A failing
  // ASSERT_EQ leaves only this helper, so the calling test still runs on.
  void WriteRaw(const std::string& key, ps::DWORD type, const std::string& bytes) {
    ps::HKEY h = 0;
    ASSERT_EQ(
        ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "Software\\Corvane\\CtvnCls3\\raw", ps::KEY_ALL_ACCESS, &h),
        ps::ERROR_SUCCESS);
    ps::RegSetValueEx(h, key, type, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      static_cast<ps::DWORD>(bytes.size()));
    ps::RegCloseKey(h);
  }
  // This name appears in the source of raised errors, as in "CtvnClass3.CAppSettings"; the
  // registry path uses the application name given to Init instead.
  CAppSettings settings_{"CtvnClass3"};
};

// Texts, booleans and dates are stored as strings with a closing zero, numbers as a four-byte
// DWORD, lowest byte first. Halves round to the even neighbour: 2.5 is stored as 2 and 3.5 as 4.
TEST_F(AppSettingsTest, SaveSettingKinds) {
  const struct {
    const char* key;
    Variant value;
    ps::DWORD type;
    // Holds the closing zero too, so the rows give an explicit length: std::string("1\0", 2) has
    // two bytes, while without the length it would stop after "1".
    std::string data;
  } cases[] = {
      {"text", Variant("1"), ps::REG_SZ, std::string("1\0", 2)},
      {"flag", Variant(true), ps::REG_SZ, std::string("True\0", 5)},
      {"off", Variant(false), ps::REG_SZ, std::string("False\0", 6)},
      {"date", Variant::Date(39430), ps::REG_SZ, pa::CStr(Variant::Date(39430)) + std::string(1, '\0')},
      {"left", Variant(std::int32_t{120}), ps::REG_DWORD, std::string("\x78\0\0\0", 4)},
      {"half", Variant(2.5), ps::REG_DWORD, std::string("\x02\0\0\0", 4)},
      {"more", Variant(3.5), ps::REG_DWORD, std::string("\x04\0\0\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    settings_.SaveSetting("window", c.key, c.value);
    const auto stored = Stored("window", c.key);
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.data, c.data);
  }
  const Variant left = settings_.GetSetting("window", "left");
  EXPECT_EQ(left.Type(), pa::VarType::Long);
  EXPECT_EQ(left.AsLong(), 120);
  EXPECT_EQ(pa::CStr(settings_.GetSetting("window", "flag")), "True");
}

TEST_F(AppSettingsTest, GetSettingDefaultsLastByteAndEmptyValue) {
  // With no default given, an absent value comes back as Missing, which a caller can tell apart
  // from an empty text.
  EXPECT_TRUE(settings_.GetSetting("window", "nothing").IsMissing());
  EXPECT_EQ(pa::CStr(settings_.GetSetting("nosection", "x", Variant("d"))), "d");
  WriteRaw("bytes", ps::REG_BINARY, "ab");
  // The value exists, but its binary type is not one GetSetting converts, so the caller's default
  // is returned as if it were absent.
  EXPECT_EQ(pa::CStr(settings_.GetSetting("raw", "bytes", Variant("d"))), "d");
  // A text written without its zero keeps its last character; an empty value is "".
  WriteRaw("bare", ps::REG_SZ, "abc");
  EXPECT_EQ(pa::CStr(settings_.GetSetting("raw", "bare")), "abc");
  WriteRaw("empty", ps::REG_SZ, "");
  // The default "d" is passed so that treating the empty value as absent would show up in the
  // result.
  const Variant empty = settings_.GetSetting("raw", "empty", Variant("d"));
  EXPECT_TRUE(empty.IsString());
  EXPECT_EQ(empty.AsString(), "");
  settings_.SaveSetting("values", "name", Variant("Corvane"));
  EXPECT_EQ(pa::CStr(settings_.GetSetting("values", "name")), "Corvane");
}

// The keys are written as c, a, b so that a sorted list would fail: they come back in the order
// they were written, in an array that starts at 1.
TEST_F(AppSettingsTest, GetAllKeysInOrderAndDelete) {
  for (const char* key : {"c", "a", "b"}) settings_.SaveSetting("keys", key, Variant(std::int32_t{1}));
  Variant keys;
  settings_.GetAllKeys("keys", keys);
  ASSERT_TRUE(keys.IsArray());
  EXPECT_EQ(keys.Array().LBound(1), 1);
  EXPECT_EQ(keys.Array().UBound(1), 3);
  EXPECT_EQ(pa::CStr(keys.Array().Get(1)), "c");
  EXPECT_EQ(pa::CStr(keys.Array().Get(2)), "a");
  EXPECT_EQ(pa::CStr(keys.Array().Get(3)), "b");
  EXPECT_EQ(ErrorOf([&] { settings_.GetAllKeys("missing", keys); }), errnum::GetAllKeysFailed);
  // The failed call also replaces the caller's array. Its upper bound is now 0, so the three names
  // from the earlier call do not linger.
  EXPECT_EQ(keys.Array().UBound(1), 0);
  settings_.DeleteSetting("keys");
  EXPECT_TRUE(settings_.GetSetting("keys", "a").IsMissing());
  // Deleting is not repeatable: once the section is gone, a second call raises an error.
  EXPECT_EQ(ErrorOf([&] { settings_.DeleteSetting("keys"); }), errnum::DeleteSettingFailed);
}

TEST_F(AppSettingsTest, NumberedErrors) {
  CAppSettings s("CtvnClass3");
  // Caught by hand because the description and source are checked as well as the number.
  // ADD_FAILURE reports the case where Init returns without raising.
  try {
    s.Init("", "x");
    ADD_FAILURE();
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), -2147204482);
    EXPECT_EQ(e.Description(), "Invalid CompanyName value");
    EXPECT_EQ(e.Source(), "CtvnClass3.CAppSettings");
  }
  EXPECT_EQ(s.CompanyName(), "MyCompany");
  EXPECT_EQ(ErrorOf([&] { s.Init("Corvane", ""); }), -2147204483);
  // Init stores the company name before it checks the application name. The failed call therefore
  // leaves the new company beside the old default application, so a caller cannot count on a
  // failed Init changing nothing.
  EXPECT_EQ(s.CompanyName(), "Corvane");
  EXPECT_EQ(s.AppName(), "MyApplication");
  EXPECT_EQ(ErrorOf([&] { s.MainBranch(""); }), -2147204481);
  EXPECT_EQ(ErrorOf([&] { s.RootKey(ps::HKEY_CLASSES_ROOT); }), -2147204480);
  s.RootKey(ps::HKEY_LOCAL_MACHINE);
  // The root key is handed out as a signed 32-bit number: 0x80000002 less 2^32 is -2147483646.
  EXPECT_EQ(s.RootKey(), -2147483646);
  // 1e12 does not fit the 32-bit DWORD that numbers are stored in, so it is refused rather than
  // cut down.
  EXPECT_EQ(ErrorOf([&] { settings_.SaveSetting("window", "bad", Variant(1e12)); }), -2147204476);
  // The escaped literal is a section path with two backslashes in a row, which is refused under a
  // number of its own.
  EXPECT_EQ(ErrorOf([&] { settings_.SaveSetting("a\\\\b", "x", Variant(std::int32_t{1})); }), -2147204479);
}

// The policies differ only for a value lying on a bound: "1" in 1 to 999 fails when bounds are
// excluded and passes when they are included.
TEST(ValidationTest, BothBoundPolicies) {
  const CValidation cls(CValidation::Bounds::Excluded);
  const CValidation prd(CValidation::Bounds::Included);
  EXPECT_FALSE(cls.ValidateLongRange("1", 1, 999));
  EXPECT_TRUE(cls.ValidateLongRange("2", 1, 999));
  EXPECT_TRUE(prd.ValidateLongRange("1", 1, 999));
  EXPECT_TRUE(prd.ValidateLongRange("999", 1, 999));
  for (const CValidation* v : {&cls, &prd}) {
    EXPECT_TRUE(v->ValidateDoubleRange("0.5", 0.00001, 0.99999));
    EXPECT_TRUE(v->ValidateLong("12.5"));
    EXPECT_TRUE(v->ValidateLongRange("12.5", 11, 13));
    // The text is rounded before it is compared: 12.5 becomes 12, which lies on both bounds, so
    // only the including policy accepts it. Compared as 12.5 it would fail under both.
    EXPECT_EQ(v->ValidateLongRange("12.5", 12, 12), v == &prd);
    // A valid number, but above 2147483647, the largest Long.
    EXPECT_FALSE(v->ValidateLong("3000000000"));
    EXPECT_FALSE(v->ValidateLong("abc"));
    EXPECT_FALSE(v->ValidateLong(""));
    EXPECT_FALSE(v->ValidateDouble("abc"));
    EXPECT_TRUE(v->ValidateDouble("-1.5"));
  }
}

class StyledDialogTest : public common::testing::CommonTest {
 protected:
  // The tests call HandleError directly, without a failing procedure, so an error has to be in
  // place as the current one first.
  void SetUp() override {
    CommonTest::SetUp();
    handler_.ErrorHandlerActions(common::ehaErrorDialog);
    pa::Err().Set(pa::Error(5), 0);
  }
  common::CErrorHandler handler_{common::profiles::Clustering()};
};

TEST_F(StyledDialogTest, AnswersAndFrameClose) {
  const std::pair<const char*, std::int32_t> answers[] = {
      {"ABORT", common::kAbort}, {"RETRY", common::kRetry}, {"IGNORE", common::kIgnore}};
  for (auto [key, result] : answers) {
    // The click is queued before the call because the dialog runs modally inside HandleError and
    // takes its input from the script.
    script_.ClickItem("suiButtons", key);
    EXPECT_EQ(handler_.HandleError(""), result) << key;
  }
  // Closing by the window frame presses no button and counts as Ignore. The empty queue afterwards
  // shows that the script was used up.
  script_.CloseByFrame();
  EXPECT_EQ(handler_.HandleError(""), common::kIgnore);
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(StyledDialogTest, TitleReportAndMailItem) {
  std::string title, report;
  // Starts as true so that the later check fails if the scripted step never runs.
  bool mail = true;
  script_
      .Do("look",
          [&](platform::ui::Form& form) {
            auto& dialog = static_cast<frmErrorMessage&>(form);
            title = dialog.suiTitle.Item("TITLE").Caption;
            report = dialog.ErrorMessage();
            mail = dialog.suiButtons.Exists("MAIL");
          })
      .ClickItem("suiButtons", "ABORT");
  handler_.HandleError("");
  EXPECT_EQ(title, "An error occurred in CtvnClass3");
  EXPECT_EQ(report.find("Version:"), std::string::npos);  // the report as given
  EXPECT_FALSE(mail);
  // Without the item no click can start a mail.
  script_.ClickItem("suiButtons", "MAIL");
  // The scripted click finds no such item, and that failure inside the dialog comes out of
  // HandleError as its own error.
  EXPECT_EQ(ErrorOf([&] { handler_.HandleError(""); }), common::errnum::ErrorHandlerFailure);
  EXPECT_TRUE(launcher_->requests.empty());
}

// The wider bars follow half the width less 191: 350 - 191 = 159 and 500 - 191 = 309. At 400 that
// would leave 9, but 45 is expected, so the spacer has a lower limit.
TEST_F(StyledDialogTest, SpacerWidths) {
  frmErrorMessage dialog("CtvnClass3", "CtvnClass3");
  for (auto [bar, spacer] : {std::pair{400.f, 45.f}, std::pair{700.f, 159.f}, std::pair{1000.f, 309.f}}) {
    dialog.suiButtons.Width(bar);
    dialog.ArrangeButtons();
    EXPECT_EQ(dialog.suiButtons.Item("SPACER").Width(), spacer) << bar;
  }
}

TEST_F(StyledDialogTest, SendOpensTheEncodedMailUrlAndStaysOpen) {
  // The support address brings the MAIL item into the dialog, so it must be set before HandleError
  // opens it.
  handler_.SupportMail("support@corvane.example");
  script_
      .Do("report",
          [&](platform::ui::Form& form) {
            static_cast<frmErrorMessage&>(form).ErrorMessage("line one\r\n\tline two");
          })
      .ClickItem("suiButtons", "MAIL")
      .Do("second report",
          [&](platform::ui::Form& form) { static_cast<frmErrorMessage&>(form).ErrorMessage("&cc=x#%"); })
      .ClickItem("suiButtons", "MAIL")
      .ClickItem("suiButtons", "IGNORE");
  // One call serves two mails: MAIL leaves the dialog open, and only the final IGNORE ends it and
  // gives the result.
  EXPECT_EQ(handler_.HandleError(""), common::kIgnore);
  ASSERT_EQ(launcher_->requests.size(), 2u);
  const std::string head =
      "mailto:support@corvane.example?subject=An%20error%20occurred%20in%20CtvnClass3&body=";
  const std::string rule(20, '-');
  // The carriage return and line feed pair becomes a single %0A, and the tab becomes %09.
  EXPECT_EQ(launcher_->requests[0].argv.at(1),
            head + "%0A%0A" + rule + "%0Aline%20one%0A%09line%20two%0A" + rule);
  // The characters & = # % are escaped, so report text cannot add a cc field to the mail or end
  // the URL early.
  EXPECT_EQ(launcher_->requests[1].argv.at(1), head + "%0A%0A" + rule + "%0A%26cc%3Dx%23%25%0A" + rule);
  // Only the pair is merged: a lone carriage return stays %0D and a lone line feed stays %0A.
  EXPECT_EQ(frmErrorMessage::MailUrl("a@b", "s", "x\ry\nz"),
            "mailto:a@b?subject=s&body=%0A%0A" + rule + "%0Ax%0Dy%0Az%0A" + rule);
}

}  // namespace
}  // namespace nnaddin
