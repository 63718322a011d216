/*
 * Checks how single parameters and parameter lists hold, find, save and load their values, and
 * which failures reach the error handler. The fixture turns error reports into message boxes, so a
 * test that expects errors queues its answers in script_ first and counts Reports() afterwards.
 * Values travel through SaveValue or SaveValues into a section of a CXMLSettings object and back
 * through LoadValue or LoadValues. That object needs FileName and LoadFile before it can serve
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "support/library_test.h"

namespace cvdl {
namespace {

namespace fs = std::filesystem;
using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

// Errors are reported through a message box, so each scripted answer is one report.
class ParametersTest : public test_support::ScriptedTest {
 protected:
  void SetUp() override {
    // This setting outlives a single test, so TearDown puts ehaErrorDialog back.
    ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    dir_ = test_support::FreshTestFolder("par-");
    settings_ = MakeRef<CXMLSettings>();
    settings_->FileName((dir_ / "CVDL.Settings.xml").string());
    settings_->LoadFile();
  }
  void TearDown() override {
    settings_ = nullptr;
    fs::remove_all(dir_);
    ErrHandler().ErrorHandlerActions(common::ehaErrorDialog);
  }

  // Returns an editable parameter with no type set. A test that needs a locked one calls
  // Editable(false) afterwards; locking before the value is in would lose the value without a
  // report.
  static Ref<CParameter> Make(const std::string& name, const Variant& value) {
    auto p = MakeRef<CParameter>();
    p->Name(name);
    p->Value(value);
    return p;
  }

  fs::path dir_;
  Ref<CXMLSettings> settings_;
};

TEST_F(ParametersTest, LockIgnoresEveryWriteUntilTheLibraryUnlocks) {
  auto p = MakeRef<CParameter>();
  EXPECT_TRUE(p->Editable());
  p->Name("TICKER");
  p->ParameterType(cvdlParameterTypeString);
  p->Value(Variant("IBM"));
  p->Editable(false);

  auto fields = MakeRef<CParameters>();  // any object
  // Editable is left out: it has to keep working on a locked parameter, or nothing could unlock it
  // again.
  const std::function<void()> writes[] = {
      [&] { p->Name("OTHER"); },
      [&] { p->ParameterType(99); },
      [&] { p->Value(Variant("MSFT")); },
      [&] { p->SetValue(Variant(fields)); },
      [&] { p->DefaultValue(Variant("X")); },
      [&] { p->AvailableValues(Variant("Y")); },
  };
  for (const auto& write : writes) write();
  EXPECT_EQ(p->Name(), "TICKER");
  EXPECT_EQ(p->ParameterType(), cvdlParameterTypeString);
  EXPECT_EQ(platform::automation::CStr(p->Value()), "IBM");
  EXPECT_TRUE(p->DefaultValue().IsEmpty());
  EXPECT_TRUE(p->AvailableValues().IsEmpty());
  EXPECT_TRUE(Reports().empty());  // nothing was an error

  p->Editable(true);
  p->ParameterType(99);  // any number
  p->SetValue(Variant(fields));
  EXPECT_EQ(p->ParameterType(), 99);
  EXPECT_EQ(p->Value().AsObject(), fields.get());  // the same object, not a copy
}

TEST_F(ParametersTest, ItemFindsByNameInAnyCaseAndCreatesMissingOnes) {
  CParameters params;
  Ref<CParameter> created = params.Item(Variant("ticker"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Name(), "ticker");  // the case given
  EXPECT_TRUE(created->Value().IsEmpty());
  EXPECT_EQ(created->ParameterType(), 0);
  EXPECT_EQ(params.Count(), 1);
  EXPECT_EQ(params.Item(Variant("TICKER")).get(), created.get());
  EXPECT_EQ(params.Item(Variant("Ticker")).get(), created.get());
  EXPECT_EQ(params.Count(), 1);

  // A number is a name, never a position.
  Ref<CParameter> one = params.Item(Variant(std::int16_t{1}));
  // Position 1 is taken by ticker here, so a lookup by position would have returned created.
  // Instead the number becomes the text "1", a second parameter is added under it, and the string
  // "1" finds that same one.
  EXPECT_NE(one.get(), created.get());
  EXPECT_EQ(one->Name(), "1");
  EXPECT_EQ(params.Count(), 2);
  EXPECT_EQ(params.Item(Variant("1")).get(), one.get());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ParametersTest, ExistsTakesKeysInAnyCaseOrPositions) {
  CParameters params;
  // Unlike Item, Exists reads a number as a position counted from 1, and it adds nothing to the
  // list.
  EXPECT_FALSE(params.Exists(Variant(std::int32_t{1})));
  EXPECT_FALSE(params.Exists(Variant("TICKER")));
  params.Add(Make("Ticker", Variant("IBM")).get(), Variant("Ticker"));
  // One entry is in the list, so position 1 exists and 2 lies past the end. Null is neither key
  // nor position and gives false without a report.
  const struct {
    Variant index;
    bool exists;
  } cases[] = {
      {Variant("TICKER"), true},         {Variant("ticker"), true},  {Variant(std::int32_t{1}), true},
      {Variant(std::int32_t{2}), false}, {Variant("PERIOD"), false}, {Variant::Null(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(params.Exists(c.index), c.exists) << platform::automation::TypeName(c.index);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ParametersTest, AddRemoveAndClear) {
  CParameters params;
  params.Add(Make("TICKER", Variant("IBM")).get(), Variant("ticker"));
  params.Add(Make("PERIOD", Variant(std::int32_t{5})).get(), Variant("Period"));
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(*params.NewEnum()->KeyOf(1), "TICKER");  // stored in upper case
  EXPECT_EQ(*params.NewEnum()->KeyOf(2), "PERIOD");

  // One answer for each failing call, in call order: Abort for the duplicate Add, Ignore for the
  // Remove of an unknown key.
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbIgnore);
  params.Add(Make("x", Variant()).get(), Variant("TICKER"));  // duplicate key
  params.Remove(Variant("missing"));
  ASSERT_EQ(Reports().size(), 2u);
  // 457 is Visual Basic's error number for a key that is already in the collection.
  EXPECT_NE(Reports()[0].find("457"), std::string::npos);
  EXPECT_EQ(params.Count(), 2);

  params.Remove(Variant("period"));
  // With PERIOD gone, TICKER is the only entry and sits at position 1; Remove takes a key or a
  // position.
  params.Remove(Variant(std::int32_t{1}));
  EXPECT_EQ(params.Count(), 0);
  params.Item(Variant("A"));
  Ref<platform::automation::Collection> before = params.NewEnum();
  params.Clear();
  EXPECT_EQ(params.Count(), 0);
  EXPECT_EQ(before->Count(), 1);  // a new list, the old one untouched
}

// Values are saved as regional text and come back as strings.
class ParametersLocaleTest : public ParametersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParametersLocaleTest, SaveAndLoadThroughTheSettingsFile) {
  const bool german = GetParam();
  // Has to stay in scope for the whole test, since the saving and the later CDate and CDbl calls
  // both depend on the regional format: "20,5" is 20.5 only under the German settings.
  platform::runtime::ScopedRegional locale(german ? platform::runtime::RegionalSettings::German()
                                                  : platform::runtime::RegionalSettings::EnglishUS());
  const double date = platform::runtime::DateSerial(2003, 1, 2);
  // Dates are day numbers and the time is the fraction: 13:30 adds 13.5 / 24 = 0.5625.
  const double date_time = date + platform::runtime::TimeSerial(13, 30, 0);
  CParameters params;
  params.Add(Make("Flag", Variant(true)).get(), Variant("Flag"));
  params.Add(Make("Start", Variant::Date(date)).get(), Variant("Start"));
  params.Add(Make("Stamp", Variant::Date(date_time)).get(), Variant("Stamp"));
  params.Add(Make("Price", Variant(20.5)).get(), Variant("Price"));
  params.Add(Make("Empty", Variant()).get(), Variant("Empty"));
  auto locked = Make("DataServer", Variant("YAHOO"));
  locked->Editable(false);
  params.Add(locked.get(), Variant("DataServer"));
  params.SaveValues(settings_.get(), "YahooHist/Parameters");

  const std::string section = "yahoohist/parameters";
  EXPECT_EQ(settings_->GetSetting(section, "flag"), "True");
  EXPECT_EQ(settings_->GetSetting(section, "start"), german ? "02.01.2003" : "1/2/2003");
  EXPECT_EQ(settings_->GetSetting(section, "stamp"), german ? "02.01.2003 13:30:00" : "1/2/2003 1:30:00 PM");
  EXPECT_EQ(settings_->GetSetting(section, "price"), german ? "20,5" : "20.5");
  // An Empty value leaves nothing to read back, so GetSetting returns the default passed in.
  EXPECT_EQ(settings_->GetSetting(section, "empty", "none"), "none");
  EXPECT_EQ(settings_->GetSetting(section, "dataserver"), "YAHOO");  // locked ones are saved
  settings_->SaveFile();

  CXMLSettings reread;
  reread.FileName(settings_->FileName());
  reread.LoadFile();
  // Starts from date 0, which differs from the saved date, and ends as a string: LoadValue does
  // not restore the Date type.
  auto start = Make("START", Variant::Date(0));
  start->LoadValue(&reread, "YAHOOHIST/PARAMETERS");
  EXPECT_TRUE(start->Value().IsString());
  EXPECT_EQ(platform::automation::CStr(start->Value()), german ? "02.01.2003" : "1/2/2003");
  EXPECT_DOUBLE_EQ(platform::automation::CDate(start->Value()), date);
  auto price = Make("Price", Variant(0.0));
  price->LoadValue(&reread, "yahoohist/parameters");
  EXPECT_DOUBLE_EQ(platform::automation::CDbl(price->Value()), 20.5);

  // Writes are ignored while the parameter is locked, so it is unlocked just long enough to take
  // OTHER. The file still has YAHOO, and a load that got past the lock would show it.
  locked->Editable(true);
  locked->Value(Variant("OTHER"));
  locked->Editable(false);
  locked->LoadValue(&reread, "yahoohist/parameters");  // a locked parameter keeps its value
  EXPECT_EQ(platform::automation::CStr(locked->Value()), "OTHER");

  auto missing = Make("Missing", Variant());
  missing->LoadValue(&reread, "yahoohist/parameters", "dflt");
  EXPECT_EQ(platform::automation::CStr(missing->Value()), "dflt");
  EXPECT_TRUE(Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, ParametersLocaleTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "German" : "EnglishUS"; });

TEST_F(ParametersTest, LoadValuesWithoutTheSectionKeepsValuesAsText) {
  CParameters params;
  params.Add(Make("N", Variant(std::int32_t{42})).get(), Variant("N"));
  params.Add(Make("B", Variant(false)).get(), Variant("B"));
  // There is no stored text to load, yet the values are still converted: the integer 42 becomes
  // "42" and false becomes "False".
  params.LoadValues(settings_.get(), "nosuchsource/parameters");
  EXPECT_TRUE(params.Item(Variant("N"))->Value().IsString());
  EXPECT_EQ(platform::automation::CStr(params.Item(Variant("N"))->Value()), "42");
  EXPECT_EQ(platform::automation::CStr(params.Item(Variant("B"))->Value()), "False");
}

TEST_F(ParametersTest, AValueWithoutTextIsReportedAndTheOthersAreSaved) {
  CParameters params;
  params.Add(Make("A", Variant("1")).get(), Variant("A"));
  params.Add(Make("Nul", Variant::Null()).get(), Variant("Nul"));
  auto object = Make("Obj", Variant());
  object->SetValue(Variant(MakeRef<CParameters>()));
  params.Add(object.get(), Variant("Obj"));
  // Z comes after the two values that fail, so finding its key shows that saving went on past
  // them.
  params.Add(Make("Z", Variant("26")).get(), Variant("Z"));
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbIgnore);
  params.SaveValues(settings_.get(), "s");
  EXPECT_EQ(Reports().size(), 2u);
  std::vector<std::string> keys;
  // Keys come back in lower case, and a failed value leaves no key behind, not even one with empty
  // text.
  settings_->EnumerateAllKeys("s", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "z"}));
}

TEST_F(ParametersTest, SettingsErrorsGoToTheHandler) {
  // Never given a file name or loaded, so both the save and the load below fail.
  CXMLSettings unloaded;
  auto p = Make("A", Variant("1"));
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbAbort);
  p->SaveValue(&unloaded, "s");
  p->LoadValue(&unloaded, "s", "x");
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_NE(Reports()[0].find("Object not properly initialized"), std::string::npos);
  // A failed load keeps the old value "1" and does not fall back to the default "x".
  EXPECT_EQ(platform::automation::CStr(p->Value()), "1");
}

}  // namespace
}  // namespace cvdl
