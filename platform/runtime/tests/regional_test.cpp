#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::runtime {
namespace {

TEST(Regional, FromNameKnowsEnglishAndGerman) {
  const struct {
    const char* locale;
    const char* name;
  } cases[] = {
      {"en-US", "en-US"},        {"en_US", "en-US"}, {"en_US.UTF-8", "en-US"},
      {"en", "en-US"},           {"EN-us", "en-US"}, {"de-DE", "de-DE"},
      {"de_DE", "de-DE"},        {"de", "de-DE"},    {"de_DE.UTF-8@euro", "de-DE"},
  };
  for (const auto& c : cases) {
    RegionalSettings s;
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
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* value;
    const char* name;
  } cases[] = {{"de_DE.UTF-8", "de-DE"}, {"en-US", "en-US"}, {"xx-YY", "en-US"}};
  for (const auto& c : cases) {
    ::setenv("MARKETBOOK_LOCALE", c.value, 1);
    EXPECT_EXIT(std::exit(Regional().name == c.name ? 0 : 1), ::testing::ExitedWithCode(0), "")
        << c.value;
  }
  ::unsetenv("MARKETBOOK_LOCALE");
  EXPECT_EXIT(std::exit(Regional().name == "en-US" ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::runtime
