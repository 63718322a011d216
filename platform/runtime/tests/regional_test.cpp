/*
 * Checks the regional settings: the two built-in sets, their lookup by locale name, the short date
 * pattern, and the current settings that Regional() returns. Most tests work on their own
 * RegionalSettings value. The scope test changes the current settings and sees them restored, and
 * the environment test needs a process in which they have not been read yet.
 */
#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::runtime {
namespace {

// Case, the choice of hyphen or underscore, and a suffix from the point on do not matter. A bare
// language is enough, but a different region is not accepted for it: "de" is found, "de-AT" is
// not.
TEST(Regional, FromNameKnowsEnglishAndGerman) {
  const struct {
    const char* locale;
    const char* name;
  } cases[] = {
      {"en-US", "en-US"}, {"en_US", "en-US"}, {"en_US.UTF-8", "en-US"},
      {"en", "en-US"},    {"EN-us", "en-US"}, {"de-DE", "de-DE"},
      {"de_DE", "de-DE"}, {"de", "de-DE"},    {"de_DE.UTF-8@euro", "de-DE"},
  };
  for (const auto& c : cases) {
    RegionalSettings s;
    // The marker shows whether the lookup wrote to its output; a failed lookup must leave it
    // untouched.
    s.name = "unset";
    ASSERT_TRUE(RegionalSettings::FromName(c.locale, s)) << c.locale;
    EXPECT_EQ(s.name, c.name) << c.locale;
  }
  for (const char* unknown : {"", "fr-FR", "english", "C", "de-AT"}) {
    RegionalSettings s;
    s.name = "unset";
    EXPECT_FALSE(RegionalSettings::FromName(unknown, s)) << unknown;
    EXPECT_EQ(s.name, "unset") << unknown;
  }
}

TEST(Regional, GermanSettings) {
  const RegionalSettings g = RegionalSettings::German();
  EXPECT_EQ(g.decimalSeparator, ',');
  EXPECT_EQ(g.thousandsSeparator, '.');
  EXPECT_EQ(g.listSeparator, ';');
  EXPECT_EQ(g.dateOrder, DateOrder::DMY);
  EXPECT_EQ(g.dateSeparator, '.');
  EXPECT_TRUE(g.dayLeadingZero && g.monthLeadingZero && g.hourLeadingZero && g.hour24);
  EXPECT_TRUE(g.amDesignator.empty() && g.pmDesignator.empty());

  const RegionalSettings us = RegionalSettings::EnglishUS();
  EXPECT_EQ(us.listSeparator, ',');
  EXPECT_EQ(us.dateOrder, DateOrder::MDY);
  EXPECT_FALSE(us.dayLeadingZero || us.monthLeadingZero || us.hourLeadingZero || us.hour24);
  EXPECT_EQ(us.pmDesignator, "PM");
}

// Letter case is ignored on input and read back as lower case. One or two letters for day and
// month select the leading zero, two or four for the year select its length.
TEST(Regional, ShortDatePatternsSetTheShortDate) {
  const struct {
    const char* pattern;
    DateOrder order;
    char separator;
    bool dayZero, monthZero, fourDigits;
    const char* shown;  // the pattern read back
  } cases[] = {
      {"dd/mm/yy", DateOrder::DMY, '/', true, true, false, "dd/mm/yy"},
      {"MM/dd/yy", DateOrder::MDY, '/', true, true, false, "mm/dd/yy"},
      {"M/d/yy", DateOrder::MDY, '/', false, false, false, "m/d/yy"},
      {"d.M.yyyy", DateOrder::DMY, '.', false, false, true, "d.m.yyyy"},
      {"yyyy-MM-dd", DateOrder::YMD, '-', true, true, true, "yyyy-mm-dd"},
      {"yy-m-d", DateOrder::YMD, '-', false, false, false, "yy-m-d"},
  };
  for (const auto& c : cases) {
    // Starts from the German set so that the decimal comma can reveal a change outside the short
    // date.
    RegionalSettings s = RegionalSettings::German();
    ASSERT_TRUE(s.SetShortDatePattern(c.pattern)) << c.pattern;
    EXPECT_EQ(s.dateOrder, c.order) << c.pattern;
    EXPECT_EQ(s.dateSeparator, c.separator) << c.pattern;
    EXPECT_EQ(s.dayLeadingZero, c.dayZero) << c.pattern;
    EXPECT_EQ(s.monthLeadingZero, c.monthZero) << c.pattern;
    EXPECT_EQ(s.fourDigitYear, c.fourDigits) << c.pattern;
    EXPECT_EQ(s.ShortDatePattern(), c.shown) << c.pattern;
    EXPECT_EQ(s.decimalSeparator, ',') << "only the short date changes";
  }
  EXPECT_EQ(RegionalSettings::EnglishUS().ShortDatePattern(), "m/d/yyyy");
  EXPECT_EQ(RegionalSettings::German().ShortDatePattern(), "dd.mm.yyyy");

  // Among the refused patterns are mixed or doubled separators, a repeated part, a year in the
  // middle and years of one, three or five letters. A refusal must leave the earlier pattern
  // whole, with no half-applied parts.
  for (const char* bad :
       {"", "dd/mm", "dd/mm/y", "dd/mm/yyy", "ddd/mm/yy", "dd/dd/yy", "dd/mm-yy", "dd mm yy", "dd/mm/yy/",
        "d1m1yy", "mm/yy/dd", "dd//mm/yy", "hh/mm/yy", "dd/mm/yyyyy"}) {
    RegionalSettings s = RegionalSettings::EnglishUS();
    EXPECT_FALSE(s.SetShortDatePattern(bad)) << bad;
    EXPECT_EQ(s.ShortDatePattern(), "m/d/yyyy") << bad;
  }
}

// Scopes nest: the end of the inner one brings back the German set, not the settings from before
// the test.
TEST(Regional, ScopedRegionalRestoresTheSettings) {
  const std::string before = Regional().name;
  {
    ScopedRegional german(RegionalSettings::German());
    EXPECT_EQ(Regional().name, "de-DE");
    {
      ScopedRegional us(RegionalSettings::EnglishUS());
      EXPECT_EQ(Regional().decimalSeparator, '.');
    }
    EXPECT_EQ(Regional().decimalSeparator, ',');
  }
  EXPECT_EQ(Regional().name, before);
}

// The environment is read on first use, so each case runs in a fresh process.
TEST(Regional, FirstUseReadsTheEnvironment) {
  // This style starts the test program anew for each child. A plain fork would inherit settings
  // that an earlier test in this process had already read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* value;
    const char* name;
  } cases[] = {{"de_DE.UTF-8", "de-DE"}, {"en-US", "en-US"}, {"xx-YY", "en-US"}};
  for (const auto& c : cases) {
    ::setenv("MARKETBOOK_LOCALE", c.value, 1);
    // The child reports its comparison through the exit code. The unknown xx-YY must fall back to
    // en-US.
    EXPECT_EXIT(std::exit(Regional().name == c.name ? 0 : 1), ::testing::ExitedWithCode(0), "") << c.value;
  }
  ::unsetenv("MARKETBOOK_LOCALE");
  EXPECT_EXIT(std::exit(Regional().name == "en-US" ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::runtime
