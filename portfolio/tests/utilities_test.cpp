// The library's shared procedures: monthly expiry dates, the transposed table, the combo lists,
// numbers typed by the user, the number format of amounts and the help file.
#include <gtest/gtest.h>

#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/settings.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/scripted_driver.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

using UtilitiesTest = PortfolioTest;

// A date serial with the hour as a fraction of the day: hour 9 adds 0.375.
double D(int y, int m, int d, int hour = 0) { return pr::DateSerial(y, m, d) + hour / 24.0; }

// Holds just the controls that the tested procedures take as arguments; the form itself is never
// shown.
class frmExpiry : public pu::Form {
 public:
  frmExpiry() : Form("frmExpiry") {}
  pu::DTPicker DTPDate{*this, "DTPDate"};
  pu::DTPicker DTPExperation{*this, "DTPExperation"};
  pu::ComboBox cmbLongShort{*this, "cmbLongShort"};
};

// The third Friday falls on the 15th to the 21st, so the result lies between the 16th and the 22nd
// of the argument's month. Day and time of the argument do not matter, and the result may be
// earlier than it: 30 September 2024 gives 21 September.
TEST_F(UtilitiesTest, ThirdFridayIsTheSaturdayAfterIt) {
  const struct {
    double any_day;
    double expected;
  } cases[] = {
      {D(2024, 3, 1), D(2024, 3, 16)},    {D(2024, 3, 31, 23), D(2024, 3, 16)},  // the 15th a Friday
      {D(2024, 6, 15), D(2024, 6, 22)},                                          // a Saturday
      {D(2024, 9, 30), D(2024, 9, 21)},                                          // a Sunday
      {D(2025, 1, 2, 9), D(2025, 1, 18)},
  };
  for (const auto& c : cases) EXPECT_EQ(ThirdFriday(c.any_day), c.expected) << c.any_day;
}

// The proposal is the expiry of the deal's month, or of the next month once the deal is later than
// that day's midnight. A given proposal stands only if it is not the zero date and the expiry
// shown is not before the deal. A hidden picker gives 0.
TEST_F(UtilitiesTest, ProposedExpiryOfADeal) {
  frmExpiry form;
  const Variant none;
  const struct {
    const char* name;
    bool visible;
    Variant proposed;
    double shown, deal, expected;
  } cases[] = {
      {"on the expiry day at midnight", true, none, D(2024, 3, 16), D(2024, 3, 16), D(2024, 3, 16)},
      {"later that day: the next month's", true, none, D(2024, 3, 16), D(2024, 3, 16, 10), D(2024, 4, 20)},
      {"past December's: January's", true, none, D(2024, 12, 25), D(2024, 12, 25), D(2025, 1, 18)},
      {"a usable expiry stands", true, Variant::Date(D(2024, 4, 19)), D(2024, 4, 19), D(2024, 3, 1),
       D(2024, 4, 19)},
      {"the expiry shown is before the deal", true, Variant::Date(D(2024, 4, 19)), D(2024, 2, 1),
       D(2024, 3, 1), D(2024, 3, 16)},
      {"the zero date proposes nothing", true, Variant::Date(0), D(2024, 4, 19), D(2024, 5, 1),
       D(2024, 5, 18)},
      {"hidden", false, Variant::Date(D(2024, 4, 19)), D(2024, 4, 19), D(2024, 3, 1), 0},
  };
  for (const auto& c : cases) {
    // One form serves all cases, so each case sets visibility, shown expiry and deal date anew; a
    // value left over from the case before would change the result.
    form.DTPExperation.Visible(c.visible);
    form.DTPExperation.Value(Variant::Date(c.shown));
    form.DTPDate.Value(Variant::Date(c.deal));
    EXPECT_EQ(DTPThirdFriday(form.DTPExperation, c.proposed, form.DTPDate), c.expected) << c.name;
  }
  EXPECT_TRUE(Boxes().empty());
}

// The bounds move with the values: rows 1 to 3 and columns 0 to 1 become rows 0 to 1 and columns 1
// to 3.
TEST_F(UtilitiesTest, TransMatrixSwapsTheBounds) {
  pa::SafeArray a(pa::VarType::Variant, {pa::ArrayBound{1, 3}, pa::ArrayBound{0, 1}});
  // Each value tells its own place, so element (3, 1) holds 31 and must turn up at (1, 3), and
  // element (2, 0) holds 20 and must turn up at (0, 2).
  for (std::int32_t i = 1; i <= 3; ++i)
    for (std::int32_t j = 0; j <= 1; ++j) a.Set(i, j, Variant(i * 10 + j));
  const Variant t = TransMatrix(Variant(a));
  ASSERT_TRUE(t.IsArray());
  const pa::SafeArray& r = t.Array();
  EXPECT_EQ(r.LBound(1), 0);
  EXPECT_EQ(r.UBound(1), 1);
  EXPECT_EQ(r.LBound(2), 1);
  EXPECT_EQ(r.UBound(2), 3);
  EXPECT_EQ(pa::CLng(r.Get(1, 3)), 31);
  EXPECT_EQ(pa::CLng(r.Get(0, 2)), 20);
  // A value that is no array gives Empty without a message, unlike the one-dimensional array
  // below.
  EXPECT_TRUE(TransMatrix(Variant(3.5)).IsEmpty());
  EXPECT_TRUE(TransMatrix(Variant("text")).IsEmpty());
  EXPECT_TRUE(Boxes().empty());
  // A one-dimensional array has no second dimension: the trap reports it, the result is Empty.
  script_.Answer(pu::vbAbort);
  pa::SafeArray list = pa::SafeArray::Vector(1, 2);
  EXPECT_TRUE(TransMatrix(Variant(list)).IsEmpty());
  EXPECT_EQ(Boxes().size(), 1u);
}

// Covers a match in another case, a value not in the list, a missing selection, a single text and
// an empty text, which leaves the list empty.
TEST_F(UtilitiesTest, ComboListsSelectTheirValue) {
  frmExpiry form;
  pa::SafeArray sides = pa::SafeArray::Vector(1, 2);
  sides.At(1) = Variant("Long");
  sides.At(2) = Variant("Short");
  const struct {
    Variant items, selection;
    std::string listed, selected;
  } cases[] = {
      {Variant(sides), Variant("short"), "Long,Short", "Short"},
      {Variant(sides), Variant("Cash"), "Long,Short", "Long"},
      {Variant(sides), Variant::Missing(), "Long,Short", "Long"},
      {Variant("Only"), Variant("x"), "Only", "Only"},
      {Variant(""), Variant::Missing(), "", ""},
  };
  for (const auto& c : cases) {
    // The extra entry must be gone afterwards, which shows that the list is cleared before it is
    // filled.
    form.cmbLongShort.AddItem("stale");
    Add_Combobox(form.cmbLongShort, c.items, c.selection);
    std::string listed;
    for (std::int32_t i = 0; i < form.cmbLongShort.ListCount(); ++i)
      listed += (i ? "," : "") + form.cmbLongShort.List(i);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(form.cmbLongShort.Text(), c.selected);
  }
  EXPECT_TRUE(Boxes().empty());
  // An array without elements: selecting entry 0 of the empty list fails through the trap.
  script_.Answer(pu::vbAbort);
  // An upper bound of 0 under a lower bound of 1 makes an array without elements.
  Add_Combobox(form.cmbLongShort, Variant(pa::SafeArray::Vector(1, 0)));
  EXPECT_EQ(form.cmbLongShort.ListCount(), 0);
  EXPECT_EQ(Boxes().size(), 1u);
}

// A point is read as the decimal separator under either setting, while a comma follows the region:
// "1,5" is 15 in the US, where it groups digits, and 1,5 in German. The result is written in the
// region's form, and text that is no number gives "".
TEST_F(UtilitiesTest, NumbersTypedReadThePointAsTheDecimalSeparator) {
  const struct {
    const char* text;
    const char* us;
    const char* german;
  } cases[] = {{"1.5", "1.5", "1,5"}, {"1.50", "1.5", "1,5"}, {"1,5", "15", "1,5"},
               {"-2", "-2", "-2"},    {"abc", "", ""},        {"", "", ""}};
  for (const auto& c : cases) EXPECT_EQ(ToNumberStr(c.text), c.us) << c.text;
  // The library state is reset after the change of region, so that nothing set up under the former
  // one is carried over, and pf_ is made again to match. The scoped object ends the German
  // settings with the test.
  pr::ScopedRegional german(pr::RegionalSettings::German());
  ResetLibraryState();
  pf_ = NewPortfolio();
  for (const auto& c : cases) EXPECT_EQ(ToNumberStr(c.text), c.german) << c.text;
}

// The format is "0" with as many decimals as the setting says, without a point for 0 places; with
// no setting there are two.
TEST_F(UtilitiesTest, NumberFormatOfAmountsFromTheDecimalPlaces) {
  const struct {
    const char* stored;  // nullptr: no setting
    const char* format;
    bool fails;
  } cases[] = {{nullptr, "0.00", false}, {"0", "0", false},   {"4", "0.0000", false},
               {"2.5", "0.00", false},   {"-1", "0.0", true}, {"abc", "0.0", true}};
  for (const auto& c : cases) {
    // No successful case yields "0.0", so finding it afterwards proves that the failing call left
    // the format alone.
    State().PortfolioNumberFormat = "0.0";
    // The case without a setting has to come first, because the later ones save a value that it
    // would then read.
    if (c.stored)
      platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtDecimalPlaces", c.stored);
    if (c.fails) script_.Answer(pu::vbAbort);
    GetNumberFormat();
    EXPECT_EQ(State().PortfolioNumberFormat, c.format) << (c.stored ? c.stored : "none");
  }
  // "2.5" rounds to the even 2; "-1" and "abc" keep the format as it was, through the trap.
  EXPECT_EQ(Boxes().size(), 2u);
  // Two places give the same "0.00" as no setting, so the value left behind does not alter the
  // default.
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtDecimalPlaces", "2");
}

// Only a missing argument opens Support.htm; an empty text is passed on as an empty topic.
TEST_F(UtilitiesTest, HelpOpensTheTopicOfTheLibrarysFile) {
  pf_->Path("C:\\Holdivo");
  RunHelpHoldivo();
  RunHelpHoldivo(Variant("Buy.htm"));
  RunHelpHoldivo(Variant(""));
  const auto& topics = script_.HelpTopics();
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].topic, "Support.htm");
  EXPECT_EQ(topics[1].topic, "Buy.htm");
  EXPECT_EQ(topics[2].topic, "");
  EXPECT_NE(topics[0].file.find("Holdivo.CHM"), std::string::npos) << topics[0].file;
}

}  // namespace
}  // namespace hdvo::testing
