/*
 * Checks the conversion functions on values of each kind: rounding, range limits, error numbers,
 * and the text of numbers and dates. Tables pair an input with its expected result or error, where
 * 0 means that no error is raised. Text depends on the regional settings in force, which a
 * ScopedRegional changes until the end of its block. Lines outside such a block therefore rely on
 * the US forms being the default.
 */
#include "platform/automation/convert.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/automation/safearray.h"
#include "platform/runtime/regional.h"
#include "test_support.h"

namespace platform::automation {
namespace {

using testing::Describe;
using testing::ErrorOf;

// Only an exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.4999 is
// simply nearer to 2. The sign makes no difference, so -2.5 gives -2.
TEST(Conversions, IntegerFormsRoundHalfToEven) {
  struct Case {
    double in;
    std::int32_t out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.4, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CLng(Variant(c.in)), c.out) << c.in;
    EXPECT_EQ(CInt(Variant(c.in)), c.out) << c.in;
  }
  EXPECT_EQ(CByte(Variant(254.5)), 254);
  EXPECT_EQ(CLng(Variant::Currency(25000)), 2);  // 2.5
  EXPECT_EQ(CLng(Variant::Currency(35000)), 4);  // 3.5
  EXPECT_EQ(CLng(Variant::Currency(-25000)), -2);
  // Times 10000 this is about 1.83, which rounds to 2 units of the fourth decimal.
  EXPECT_EQ(CCur(Variant(0.00018310546875)), 2);  // rounded to 4 places
  EXPECT_EQ(CCur(Variant("-1.5")), -15000);
}

TEST(Conversions, CurrencyTextIsReadDigitForDigit) {
  struct Case {
    const char* text;
    std::int64_t scaled;  // 0 with error
    std::int32_t error;
  } cases[] = {
      {"922337203685477.5807", 9223372036854775807, 0},
      {"-922337203685477.5808", -9223372036854775807 - 1, 0},
      {"460718241880001.7408", 4607182418800017408, 0},
      {"0.00005", 0, 0},  // half to even at the fourth decimal
      {"0.00015", 2, 0},
      {"0.000150001", 2, 0},
      {" 1.5E3 ", 15000000, 0},
      {"12,345.67", 123456700, 0},
      {"&H10", 160000, 0},
      {"922337203685477.58075", 0, 6},
      {"1E16", 0, 6},
      {"1E-400", 0, 0},
      {"12a", 0, 13},
  };
  for (const Case& c : cases) {
    // Stays 0 when CCur raises, which is why the failing cases list 0 as their amount.
    std::int64_t got = 0;
    EXPECT_EQ(ErrorOf([&] { got = CCur(Variant(c.text)); }), c.error) << c.text;
    EXPECT_EQ(got, c.scaled) << c.text;
  }
  // The text of any amount reads back as that amount, in either regional setting.
  runtime::ScopedRegional german(runtime::RegionalSettings::German());
  // In the German form the dot groups thousands and the comma starts the decimals, so this is
  // 1234.5.
  EXPECT_EQ(CCur(Variant("1.234,5")), 12345000);
  for (const std::int64_t amount :
       {std::int64_t{9223372036854775807}, std::int64_t{-4607182418800017407}, std::int64_t{1}})
    EXPECT_EQ(CCur(Variant(CStr(Variant::Currency(amount)))), amount) << amount;
}

// The numbers are 6 for overflow, 13 for a type mismatch, 91 for an object that is not set and 94
// for Null. The range applies to the rounded value: 32767.4 becomes 32767 and fits an Integer,
// while 255.5 becomes 256 and no longer fits a Byte.
TEST(Conversions, ErrorsByKindOfValue) {
  struct Case {
    const char* what;
    // The conversions return different types, so each is wrapped in a function without a result;
    // only the error matters.
    std::function<void()> convert;
    std::int32_t error;
  } cases[] = {
      {"CLng above range", [] { CLng(Variant(2147483647.5)); }, 6},
      {"CLng below range", [] { CLng(Variant(-2147483649.0)); }, 6},
      {"CInt above range", [] { CInt(Variant(std::int32_t{32768})); }, 6},
      {"CInt rounding into range", [] { CInt(Variant(32767.4)); }, 0},
      {"CByte of a negative", [] { CByte(Variant(std::int16_t{-1})); }, 6},
      {"CByte of 256", [] { CByte(Variant(255.5)); }, 6},
      {"CSng above range", [] { CSng(Variant(1e39)); }, 6},
      {"CCur above range", [] { CCur(Variant(1e15)); }, 6},
      {"CDate out of range", [] { CDate(Variant(3e6)); }, 6},
      {"CDbl of Null", [] { CDbl(Variant::Null()); }, 94},
      {"CLng of Null", [] { CLng(Variant::Null()); }, 94},
      {"CStr of Null", [] { CStr(Variant::Null()); }, 94},
      {"CBool of Null", [] { CBool(Variant::Null()); }, 94},
      {"CDbl of other text", [] { CDbl(Variant("abc")); }, 13},
      {"CDbl of the empty text", [] { CDbl(Variant("")); }, 13},
      {"CDbl of an error value", [] { CDbl(Variant::ErrorValue(CellError::NA)); }, 13},
      {"CDbl of an array", [] { CDbl(Variant(SafeArray::Vector(1, 2))); }, 13},
      {"CStr of an array", [] { CStr(Variant(SafeArray::Vector(1, 2))); }, 13},
      {"CBool of other text", [] { CBool(Variant("yes")); }, 13},
      {"CDate of other text", [] { CDate(Variant("no date")); }, 13},
      {"CDbl of Nothing", [] { CDbl(Variant::Nothing()); }, 91},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.convert), c.error) << c.what;
}

TEST(Conversions, ValuesOfEachKind) {
  EXPECT_EQ(CDbl(Variant()), 0.0);
  EXPECT_EQ(CDbl(Variant(true)), -1.0);
  EXPECT_EQ(CDbl(Variant(" 1,234.5 ")), 1234.5);
  EXPECT_EQ(CDbl(Variant::Currency(12345)), 1.2345);
  EXPECT_EQ(CDbl(Variant::Date(39430.5)), 39430.5);
  EXPECT_TRUE(CBool(Variant("TRUE")));
  EXPECT_FALSE(CBool(Variant("false")));
  // Any value other than zero is True, and it is not rounded first: 0.5 and -0.1 would both become
  // 0 as whole numbers.
  EXPECT_TRUE(CBool(Variant("0.5")));
  EXPECT_FALSE(CBool(Variant()));
  EXPECT_TRUE(CBool(Variant(-0.1)));
  // The whole part counts days, 39430 being December 14, 2007, and the fraction is the time:
  // 15:05:09 is 54309 of 86400 seconds.
  EXPECT_DOUBLE_EQ(CDate(Variant("12/14/2007 3:05:09 PM")), 39430.0 + (15 * 3600 + 5 * 60 + 9) / 86400.0);
  EXPECT_EQ(CDate(Variant(std::int16_t{2})), 2.0);
}

// Numbers are written with as many digits as their type carries: 1/3 stops at 15, and the Single
// 0.1 shows no trace of its binary error. A date at midnight is written without a time.
TEST(Conversions, TextOfEachKind) {
  struct Case {
    Variant in;
    const char* us;
    const char* de;
  } cases[] = {
      {Variant(), "", ""},
      {Variant(std::int16_t{-12}), "-12", "-12"},
      {Variant(1234567.25), "1234567.25", "1234567,25"},
      {Variant(0.1f), "0.1", "0,1"},
      {Variant(1.0 / 3.0), "0.333333333333333", "0,333333333333333"},
      {Variant::Currency(-12345), "-1.2345", "-1,2345"},
      {Variant(true), "True", "True"},
      {Variant(false), "False", "False"},
      {Variant::Date(39430.0), "12/14/2007", "14.12.2007"},
      {Variant::Date(39430.0 + (15 * 3600 + 5 * 60 + 9) / 86400.0), "12/14/2007 3:05:09 PM",
       "14.12.2007 15:05:09"},
      {Variant::ErrorValue(CellError::NA), "Error 2042", "Error 2042"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStr(c.in), c.us);
    // Declared inside the loop so that the German settings end with each pass and the next US
    // comparison sees the default again.
    runtime::ScopedRegional german(runtime::RegionalSettings::German());
    EXPECT_EQ(CStr(c.in), c.de);
  }
}

// The kind of value decides, not whether a conversion would work. A Date is not numeric here
// although Variant::IsNumber counts it, and 39430.0 is not a date although CDate accepts numbers.
TEST(Conversions, IsNumericAndIsDateByValueKind) {
  EXPECT_TRUE(IsNumeric(Variant()));
  EXPECT_TRUE(IsNumeric(Variant(true)));
  EXPECT_TRUE(IsNumeric(Variant(" -1.5E3 ")));
  EXPECT_FALSE(IsNumeric(Variant("")));
  EXPECT_FALSE(IsNumeric(Variant::Null()));
  EXPECT_FALSE(IsNumeric(Variant::Date(1.0)));
  EXPECT_FALSE(IsNumeric(Variant::ErrorValue(CellError::NA)));
  EXPECT_TRUE(IsDate(Variant::Date(1.0)));
  EXPECT_TRUE(IsDate(Variant("12/14/2007")));
  EXPECT_FALSE(IsDate(Variant(39430.0)));
  // Neither part can be a month, so reading day and month in the other order does not help.
  EXPECT_FALSE(IsDate(Variant("14/14/2007")));
  runtime::ScopedRegional german(runtime::RegionalSettings::German());
  EXPECT_TRUE(IsNumeric(Variant("1.234,5")));
  EXPECT_EQ(CDbl(Variant("1.234,5")), 1234.5);
}

TEST(Conversions, DatesUnderATwoDigitYearShortDate) {
  runtime::RegionalSettings uk = runtime::RegionalSettings::EnglishUS();
  // Everything below depends on this pattern, so a refusal ends the test at once.
  ASSERT_TRUE(uk.SetShortDatePattern("dd/mm/yy"));
  runtime::ScopedRegional scope(uk);
  EXPECT_EQ(CStr(Variant::Date(39430.0)), "14/12/07");
  EXPECT_EQ(CDate(Variant("14/12/07")), 39430.0);
  // Two-digit years split between 29 and 30: 29 is read as 2029 and 30 as 1930.
  EXPECT_EQ(CDate(Variant("01/01/29")), CDate(Variant("01/01/2029")));
  EXPECT_EQ(CDate(Variant("01/01/30")), CDate(Variant("01/01/1930")));
  EXPECT_TRUE(IsDate(Variant("31/12/99")));
  EXPECT_FALSE(IsDate(Variant("31/13/99")));
  // February has no day 31; the date is refused rather than carried over into March.
  EXPECT_EQ(ErrorOf([] { CDate(Variant("31/02/07")); }), 13);
  // A date's text converts back to the same date.
  EXPECT_EQ(CDate(Variant(CStr(Variant::Date(39430.5)))), 39430.5);
}

// Describe gives the type and the text of the result, or "#" and the error number. The stored type
// is therefore checked too: 2.5 becomes the Integer 2, by the same rounding as CInt.
TEST(Conversions, ChangeTypeStoresIntoTypedElements) {
  EXPECT_EQ(Describe([] { return ChangeType(Variant("12"), VarType::Long); }), "Long:12");
  EXPECT_EQ(Describe([] { return ChangeType(Variant(2.5), VarType::Integer); }), "Integer:2");
  EXPECT_EQ(Describe([] { return ChangeType(Variant(std::int16_t{7}), VarType::String); }), "String:7");
  EXPECT_EQ(Describe([] { return ChangeType(Variant::Null(), VarType::Double); }), "#94");
  // A number cannot become an object, so this is a type mismatch.
  EXPECT_EQ(Describe([] { return ChangeType(Variant(1), VarType::Object); }), "#13");
}

}  // namespace
}  // namespace platform::automation
