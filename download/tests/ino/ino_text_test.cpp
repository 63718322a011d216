/*
 * Pins down the text helpers used for INO pages: cutting out elements, stripping links, reading
 * numbers and dates, encoding request values and locating tables. Nearly every test runs a table
 * of inputs against exact results, with cut-off or unreadable text among them. Number parsing
 * relies on a separator recorded outside the call, so a change of regional settings has to be
 * followed by SetDecimalSeparator before ToNumber is used.
 */
#include "ino_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../support/library_test.h"
#include "cvdl/library.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"

namespace cvdl {
namespace {

namespace rt = platform::runtime;

class InoTextTest : public test_support::LibraryTest {};

// Positions count from 1, and a complete read leaves the position just past the closing tag. In
// the first case the inner text fills characters 5 to 14 and "</TR>" 15 to 19, so the next read
// starts at 20.
TEST_F(InoTextTest, ParserReadsTheNextElementOrSaysWhereItStopped) {
  const struct {
    std::string text;
    std::int64_t from;
    std::string tag;
    std::string inner;
    std::int64_t to;
    bool complete;
  } cases[] = {
      {"<TR><TD>a</TD></TR><TR>b</TR>", 1, "TR", "<TD>a</TD>", 20, true},
      {"<TR><TD>a</TD></TR><TR>b</TR>", 20, "TR", "b", 30, true},
      {"<tr class=x>c</Tr>", 1, "TR", "c", 19, true},  // any case, attributes passed over
      {"<TABLE>t</TABLE>", 1, "TR", "", 2, false},     // no such tag: one further
      {"x<TR><TD>no end", 1, "TR", "", 1, false},      // no closing tag: stays
      {"<TR", 1, "TR", "", 1, false},                  // no ">": stays
      {"<TR></TR>", 1, "TR", "", 10, true},            // an empty element is complete
  };
  for (const auto& c : cases) {
    std::int64_t position = c.from;
    // Starts as the opposite of the expected flag, so a Parser that leaves it unwritten fails the
    // case.
    bool complete = !c.complete;
    EXPECT_EQ(ino::Parser("CDataSourceINOOptions", c.text, position, c.tag, &complete), c.inner) << c.text;
    EXPECT_EQ(position, c.to) << c.text;
    EXPECT_EQ(complete, c.complete) << c.text;
  }
  // Missing and unfinished elements are ordinary results, so they must not leave a report behind.
  EXPECT_TRUE(Reports().empty());
}

// In the "<<A x>A y>z" case, taking out "<A x>" leaves "<A y>z", which is a new link tag, so the
// search must cover the joined text again. "</A>" is removed only if an opening tag was removed
// first.
TEST_F(InoTextTest, DeleteSTRRemovesLinkTagsAndThenTheirClosingTags) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"<TD><A HREF=\"/chart/?s=X\">X</A></TD>", "<TD>X</TD>"},
      {"<a href=1>one</A> <A HREF=2>two</A>", "one two"},  // any case, every link
      {"<A HREF=1>a</A><A HREF=1>b</A>", "ab"},            // copies of one piece
      {"plain </A> text", "plain </A> text"},              // nothing removed: "</A>" stays
      {"<A HREF=1>a</A> <A no end", "a <A no end"},        // no end: the rest stays
      {"<<A x>A y>z", "z"},                                // a tag joined across the gap goes too
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ino::DeleteSTR("CDataSourceINOOptions", c.text, "<A", ">"), c.result) << c.text;
}

TEST_F(InoTextTest, NumbersAndDatesFollowTheRegionalSettings) {
  const struct {
    const char* text;
    double en;
    double de;
  } numbers[] = {
      {"1.5", 1.5, 1.5},
      {"-0.45", -0.45, -0.45},
      {" 1.25", 1.25, 1.25},
      {"1,234", 1234, 1.234},
      {"+0.52 ", 0.52, 0.52},
      {"unch", 0, 0},
      {"", 0, 0},
      {"1.2.3", 0, 0},
  };
  for (const auto& c : numbers) {
    {
      // The inner scope ends the English settings before the German ones begin. A point is decimal
      // under both; the comma is what changes, making "1,234" 1234 in English and 1.234 in German.
      rt::ScopedRegional english(rt::RegionalSettings::EnglishUS());
      SetDecimalSeparator();
      EXPECT_DOUBLE_EQ(ino::ToNumber("CDataSourceINOOptions", c.text), c.en) << c.text;
    }
    rt::ScopedRegional german(rt::RegionalSettings::German());
    SetDecimalSeparator();
    EXPECT_DOUBLE_EQ(ino::ToNumber("CDataSourceINOOptions", c.text), c.de) << c.text;
  }
  {
    rt::ScopedRegional english(rt::RegionalSettings::EnglishUS());
    EXPECT_EQ(ino::GetExpiration("CDataSourceINOOptions", "12/15/2006"), rt::DateSerial(2006, 12, 15));
    EXPECT_EQ(ino::GetExpiration("CDataSourceINOOptions", "Dec 06"), *rt::ParseDate("Dec 06"));
    // Without this check the comparison above would also pass if both sides were 0, the result for
    // unreadable text.
    EXPECT_NE(ino::GetExpiration("CDataSourceINOOptions", "Dec 06"), 0);
    EXPECT_EQ(ino::GetExpiration("CDataSourceINOOptions", "n/a"), 0);
  }
  rt::ScopedRegional german(rt::RegionalSettings::German());
  EXPECT_EQ(ino::GetExpiration("CDataSourceINOOptions", "15.12.2006"), rt::DateSerial(2006, 12, 15));
  SetDecimalSeparator();
}

// The rows fix where two-digit years change century: 29 becomes 2029 and 30 becomes 1930. Month
// names match in any case, and blanks around the text are ignored.
TEST(InoText, AnOptionExpirationByMonthIsThatMonthsFirstDay) {
  struct Case {
    const char* text;
    double date;
  } cases[] = {
      {"Dec 06", rt::DateSerial(2006, 12, 1)},
      {"jan 07", rt::DateSerial(2007, 1, 1)},
      {" Sep 29 ", rt::DateSerial(2029, 9, 1)},
      {"Mar 30", rt::DateSerial(1930, 3, 1)},
      {"Feb 99", rt::DateSerial(1999, 2, 1)},
      {"Jun 00", rt::DateSerial(2000, 6, 1)},
      // Other texts are dates as the regional settings read them.
      {"12/15/2006", rt::DateSerial(2006, 12, 15)},
      {"n/a", 0},
      {"Dex 06", 0},
  };
  rt::ScopedRegional english(rt::RegionalSettings::EnglishUS());
  for (const Case& c : cases)
    EXPECT_EQ(ino::OptionExpiration("CDataSourceINOOptions", c.text), c.date) << c.text;
  // Neither a day nor a longer year is a month's text.
  for (const char* text : {"Dec 6", "Dec 2006", "Dec  06", "December 06"})
    EXPECT_EQ(ino::MonthYearOf(text), 0) << text;
}

// Encoding works byte by byte, so the two bytes of a UTF-8 letter become two escapes. A space
// becomes %20, and a literal plus sign is escaped too.
TEST(InoText, RequestValuesAreEncodedWhereTheyWouldChangeTheRequest) {
  const struct {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"NYMEX", "NYMEX"},       {"^DJI", "^DJI"},   {"CL.Z-6_a", "CL.Z-6_a"}, {"A&x=1 B", "A%26x%3D1%20B"},
      {"#?+%", "%23%3F%2B%25"}, {"\r\n", "%0D%0A"}, {"\xC3\xA9", "%C3%A9"},   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ino::EncodeRequestValue(c.value), c.encoded) << c.value;
}

// Tables are numbered from 0 and the results are offsets from 0, unlike Parser's positions. The
// third match is at 48, so the next search begins at 55 and passes over the "<TABLE" at 54.
TEST(InoText, TablesAreCountedByTheirUpperCaseTag) {
  const std::string page = "<TABLE>a</TABLE><table>b</table><TABLE>c</TABLE><TABLE<TABLE>d";
  EXPECT_EQ(ino::NthTable(page, 0), 0u);
  EXPECT_EQ(ino::NthTable(page, 1), page.find("<TABLE>c"));
  EXPECT_EQ(ino::NthTable(page, 2), page.find("<TABLE<"));
  EXPECT_EQ(ino::NthTable(page, 3), ino::npos);  // searched from 7 after the one before
  EXPECT_EQ(ino::NthTable("no tables", 0), ino::npos);
}

}  // namespace
}  // namespace cvdl
