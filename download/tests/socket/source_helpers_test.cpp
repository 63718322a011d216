/*
 * Exercises the free helpers the web sources build on: date and month look-up, HTML comment
 * removal, URL encoding and adding a data field. The first four are pure functions checked against
 * tables of input and expected result. The field test differs in that a duplicate opens a prompt,
 * so a scripted driver must be in place before the library is called.
 */
#include "cvdl/source_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvdl/cdata.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/runtime/dates.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace cvdl {
namespace {

namespace rt = platform::runtime;
using platform::automation::MakeRef;
using platform::automation::Variant;

// The expected days include 15 and 21, the earliest and latest dates a third Friday can have.
TEST(SourceHelpersTest, ThirdFridayOfAnyDayOfTheMonth) {
  struct Case {
    int month;
    int expected_day;  // of 2006
  };
  const Case cases[] = {
      {3, 17},   // the 15th is a Wednesday
      {9, 15},   // a Friday
      {4, 21},   // a Saturday
      {10, 20},  // a Sunday
      {5, 19},   // a Monday
      {2, 17},   // a Wednesday, in a short month
  };
  for (const Case& c : cases) {
    const double expected = rt::DateSerial(2006, c.month, c.expected_day);
    // Day 0 of the following month is the last day of this one: for February, DateSerial(2006, 3,
    // 0) gives the 28th.
    const int last = rt::Day(rt::DateSerial(2006, c.month + 1, 0));
    // These days lie before, on and after the third Friday, so the result must not move on once
    // that Friday has passed.
    for (int day : {1, 15, c.expected_day, last}) {
      // The time of day is not used.
      const double date = rt::DateSerial(2006, c.month, day) + 0.75;
      EXPECT_EQ(ThirdFriday(date), expected) << c.month << "/" << day;
    }
  }
}

TEST(SourceHelpersTest, MonthNumbersFromEnglishAbbreviations) {
  // The first three letters decide, in either case; shorter text, a leading space or an unknown
  // name gives 0.
  const std::pair<const char*, int> cases[] = {
      {"January", 1}, {"jan", 1}, {"JAN", 1}, {"Sept", 9}, {"may", 5}, {"December 2006", 12},
      {"Ja", 0},      {"", 0},    {"xyz", 0}, {" Jan", 0}, {"Mär", 0},
  };
  for (const auto& [text, month] : cases) EXPECT_EQ(GetMonthNumber(text), month) << text;
}

TEST(SourceHelpersTest, CommentBlocksAreRemoved) {
  const std::pair<const char*, const char*> cases[] = {
      {"a<!-- x -->b<!--y-->c", "abc"},
      {"a-->b", "a-->b"},
      {"plain <b>text</b>", "plain <b>text</b>"},
      {"", ""},
      {"<!---->x", "x"},
      {"<!-->x-->y", "y"},  // the closing mark is looked for after the opening one
      {"a<!-- <!-- inner --> b -->c", "a b -->c"},
      {"keep<!-- never closed", "keep"},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(DelCommentHtml(page), expected) << page;
}

TEST(SourceHelpersTest, UrlEncodingByByte) {
  struct Case {
    std::string text;
    // Changes only how a space is written: "+" when true, "%20" when false.
    bool plus;
    std::string expected;
  };
  const Case cases[] = {
      {"A b.c", true, "A+b%2Ec"},
      {"A b.c", false, "A%20b%2Ec"},
      {"ABC", true, "ABC"},
      {"", true, ""},
      {"-._~", false, "%2D%2E%5F%7E"},
      {"a\nb", false, "a%0Ab"},
      {"x=1&y=2/3", false, "x%3D1%26y%3D2%2F3"},
      {"\xC3\xA9", false, "%C3%A9"},  // UTF-8 e with acute accent, byte by byte
      {std::string("\0z", 2), false, "%00z"},
  };
  for (const Case& c : cases) EXPECT_EQ(URLEncode(c.text, c.plus), c.expected) << c.text;
}

// A duplicate name is reported by the collection (one message box) and not added.
TEST(SourceHelpersTest, AddDataFieldAddsOneUntypedFieldUnderItsName) {
  platform::ui::ScriptedDriver script;
  platform::ui::ScopedModalDriver use_script(script);
  ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  // The answer is queued before the duplicate is added, because the prompt is answered during that
  // call.
  script.Answer(platform::ui::vbAbort);

  auto fields = MakeRef<CDataFields>();
  AddDataField(fields.get(), "PRICE", Variant(12.5));
  ASSERT_EQ(fields->Count(), 1);
  const auto field = fields->Item(Variant("price"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->Name(), "PRICE");
  EXPECT_EQ(platform::automation::CDbl(field->Data()), 12.5);
  EXPECT_EQ(field->DataType(), 0);

  // "Price" collides with "PRICE" because names are compared without regard to case.
  AddDataField(fields.get(), "Price", Variant(1.0));
  EXPECT_EQ(fields->Count(), 1);
  EXPECT_EQ(script.History().size(), 1u);
  ErrHandler().ErrorHandlerActions(common::ehaErrorDialog);
}

}  // namespace
}  // namespace cvdl
