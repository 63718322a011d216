/*
 * Pins down dates stored as a double: whole days counted from 30 December 1899, with the fraction
 * as the time of day, which runs forward even when the value is negative. Many tests are tables
 * run through one loop, so a new case is usually one row. Expected dates are often built with
 * DateSerial, so its own table underpins the others. Formatting and parsing depend on process-wide
 * settings and the clock, so tests that need them hold a ScopedRegional or ScopedFakeClock until
 * the last check.
 */
#include "platform/runtime/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/runtime/regional.h"
#include "test_support.h"

namespace platform::runtime {
namespace {

namespace errnum = platform::automation::errnum;
using testing::ScopedFakeClock;

constexpr double kDec14 = 39430;  // 14 December 2007, a Friday

// Turns a clock time into a fraction of a day: 15:05:09 is 54309 seconds, so 54309 / 86400. The
// double divisor keeps this from being an integer division.
double Time(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

void ExpectParts(double date, int y, int mo, int d, int h, int mi, int s) {
  const DateParts p = SplitDate(date);
  EXPECT_EQ(p.year, y) << date;
  EXPECT_EQ(p.month, mo) << date;
  EXPECT_EQ(p.day, d) << date;
  EXPECT_EQ(p.hour, h) << date;
  EXPECT_EQ(p.minute, mi) << date;
  EXPECT_EQ(p.second, s) << date;
}

// Months and days outside their usual ranges carry into the neighbouring month or year. Month -11
// of 2000 counts back from month 0, December 1999, to January 1999, which is 36161. Years 0 to 29
// read as 2000 to 2029 and 30 to 99 as 1930 to 1999, and this comes before the carry, so {99, 13,
// 1} is 1 January 2000.
TEST(Dates, DateSerialRollsOverMonthsAndDays) {
  const struct {
    int year, month, day;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},      {1900, 1, 1, 2},
      {2007, 12, 14, kDec14}, {2000, 1, 1, 36526},
      {2000, 13, 1, 36892},  // month 13: January of the next year
      {2000, 3, 0, 36585},   // day 0: 29 February 2000
      {2000, 1, 0, 36525},    {2000, 1, -1, 36524},
      {2000, 0, 1, 36495},  // month 0: December of the year before
      {2000, -1, 1, 36465},   {2000, -11, 1, 36161},
      {2000, 1, 366, 36891},  {99, 1, 1, 36161},  // two-digit years
      {0, 1, 1, 36526},       {29, 1, 1, 47119},
      {30, 1, 1, 10959},      {99, 13, 1, 36526},
      {100, 1, 1, MinDate},   {9999, 12, 31, std::floor(MaxDate)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateSerial(c.year, c.month, c.day), c.serial) << c.year << '-' << c.month << '-' << c.day;
}

// The carried result has to stay within the years 100 to 9999: day 0 of January 100 and day 32 of
// December 9999 are each one day too far. The call with 2147483647 days makes sure that a huge
// count is reported and does not wrap round.
TEST(Dates, DateSerialOutsideTheRangeRaisesError5) {
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateSerial(100, 1, 0));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateSerial(9999, 12, 32));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateSerial(10000, 1, 1));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateSerial(-1, 1, 1));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateSerial(2000, 1, 2147483647));
}

// For -1.25 the whole part gives the day, 29 December 1899, and the .25 is 6:00 counted forward
// from its midnight. This makes -0.5 and 0.5 the same moment, noon on day 0.
TEST(Dates, SplitDateCountsNegativeFractionsForward) {
  ExpectParts(-1.25, 1899, 12, 29, 6, 0, 0);
  ExpectParts(-0.5, 1899, 12, 30, 12, 0, 0);
  ExpectParts(0.5, 1899, 12, 30, 12, 0, 0);
  ExpectParts(kDec14 + Time(15, 5, 9), 2007, 12, 14, 15, 5, 9);
  ExpectParts(MinDate, 100, 1, 1, 0, 0, 0);
  ExpectParts(MaxDate, 9999, 12, 31, 23, 59, 59);
}

// Splitting rounds instead of cutting off: 0.4 s past noon stays 12:00:00 and 0.6 s becomes
// 12:00:01.
TEST(Dates, SplitDateRoundsToTheNearestSecond) {
  ExpectParts(0.5 + 0.4 / 86400, 1899, 12, 30, 12, 0, 0);
  ExpectParts(0.5 + 0.6 / 86400, 1899, 12, 30, 12, 0, 1);
  ExpectParts(kDec14 + 0.99999999, 2007, 12, 15, 0, 0, 0);  // carries into the day
  // The fraction counts forward, so this is just before the midnight that ends 29 December, and it
  // rounds up to the 30th.
  ExpectParts(-1.99999999, 1899, 12, 30, 0, 0, 0);
  EXPECT_EQ(Year(kDec14), 2007);
  EXPECT_EQ(Month(kDec14), 12);
  EXPECT_EQ(Day(kDec14), 14);
  EXPECT_EQ(Hour(kDec14 + Time(23, 59, 59) + 0.6 / 86400), 0);
}

TEST(Dates, DatesOutsideTheRangeDoNotSplit) {
  EXPECT_RUNTIME_ERROR(errnum::Overflow, SplitDate(MaxDate + 1));
  EXPECT_RUNTIME_ERROR(errnum::Overflow, SplitDate(MinDate - 1));
  EXPECT_RUNTIME_ERROR(errnum::Overflow, Year(std::numeric_limits<double>::quiet_NaN()));
}

// Units carry into each other and may be negative. One hour before day 0 is 23:00 on 29 December
// 1899, which the forward-counting fraction stores as -1 - 23/24, hence the check through
// ExpectParts.
TEST(Dates, TimeSerialRollsOverLikeAClock) {
  EXPECT_DOUBLE_EQ(TimeSerial(25, 0, 0), 1 + 1.0 / 24);
  EXPECT_DOUBLE_EQ(TimeSerial(0, 90, 0), 1.5 / 24);
  EXPECT_DOUBLE_EQ(TimeSerial(12, -30, 0), 11.5 / 24);
  EXPECT_DOUBLE_EQ(TimeSerial(0, 0, 3661), Time(1, 1, 1));
  ExpectParts(TimeSerial(-1, 0, 0), 1899, 12, 29, 23, 0, 0);
  ExpectParts(TimeSerial(0, 0, -1), 1899, 12, 29, 23, 59, 59);
  EXPECT_EQ(TimeSerial(0, 0, 0), 0);
}

// Day 1 is the weekday given by first, where 1 is Sunday and 7 is Saturday. A Friday is 6 from
// Sunday; from Monday (2) it is 6 - 2 + 1 = 5, and from Saturday (7) it wraps round to 7. The time
// of day must not matter.
TEST(Dates, WeekdayCountsFromTheFirstDay) {
  const struct {
    double date;
    int first;
    int weekday;
  } cases[] = {
      {0, 1, 7},  // 30 December 1899 was a Saturday
      {1, 1, 1},
      {kDec14, 1, 6},  // Friday
      {kDec14, 0, 6},  // 0: the regional first day, Sunday
      {kDec14, 2, 5},  // from Monday
      {kDec14, 6, 1},  // from Friday
      {kDec14, 7, 7},  // from Saturday
      {kDec14 + 0.75, 1, 6},
      {-1.5, 1, 6},  // 29 December 1899, a Friday
      {-7, 1, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(Weekday(c.date, c.first), c.weekday) << c.date << " from " << c.first;
  EXPECT_EQ(Weekday(kDec14), 6);
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, Weekday(kDec14, -1));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, Weekday(kDec14, 8));
}

// Month steps keep the day number unless the target month is shorter, and then use its last day:
// 31 January plus one month is 28 February, or 29 in 2008. Interval names ignore case, and "y" and
// "w" step by single days just as "d" does. Steps across day 0 must go by real time: 0.25 less a
// day is -1.25, since plain subtraction would give -0.75, which is 18:00 on day 0.
TEST(Dates, DateAddMonthsKeepsTheDayOrTheMonthsLast) {
  const struct {
    const char* interval;
    double number;
    double date;
    double expected;
  } cases[] = {
      {"m", 1, DateSerial(2007, 1, 31), DateSerial(2007, 2, 28)},
      {"m", 1, DateSerial(2008, 1, 31), DateSerial(2008, 2, 29)},
      {"m", -1, DateSerial(2007, 3, 31), DateSerial(2007, 2, 28)},
      {"m", 13, DateSerial(2007, 1, 15), DateSerial(2008, 2, 15)},
      {"M", 1, DateSerial(2007, 1, 31) + 0.75, DateSerial(2007, 2, 28) + 0.75},
      {"yyyy", 1, DateSerial(2008, 2, 29), DateSerial(2009, 2, 28)},
      {"YYYY", -1907, DateSerial(2007, 6, 1), MinDate + 151},
      {"q", 1, DateSerial(2007, 11, 30), DateSerial(2008, 2, 29)},
      {"d", 1, kDec14, kDec14 + 1},
      {"y", -1, kDec14 + 0.5, kDec14 - 0.5},
      {"w", 1, kDec14, kDec14 + 1},
      {"d", 1.9, kDec14, kDec14 + 1},  // the number is truncated
      {"d", -1, 0.25, -1.25},          // the time stays 6:00 across day 0
      {"ww", 2, kDec14, kDec14 + 14},
      {"h", 25, kDec14, kDec14 + 1 + 1.0 / 24},
      {"n", 90, 0, 1.5 / 24},
      {"s", -1, 0, -1 - Time(23, 59, 59)},
      {"h", -30, 1, -1.75},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DateAdd(c.interval, c.number, c.date), c.expected)
        << c.interval << ' ' << c.number << ' ' << c.date;
}

TEST(Dates, DateAddRaisesError5ForBadIntervalsAndResults) {
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("x", 1, kDec14));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("", 1, kDec14));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("mm", 1, kDec14));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("yyyy", 1, DateSerial(9999, 6, 1)));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("yyyy", -2000, kDec14));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("d", -1, MinDate));
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("s", -1, MinDate));
  // 1e300 fits no integer type, so it must be refused before any conversion to one.
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateAdd("d", 1e300, kDec14));
}

// "yyyy", "q", "m" and "d" count calendar boundaries, so 31 December to 1 January is one year. "w"
// counts whole weeks elapsed, cut towards zero (13 days give 1, -13 give -1), while "ww" counts
// the Sundays reached. "h" counts whole hours elapsed: 10:59 to 11:01 gives 0.
TEST(Dates, DateDiffCountsBoundaries) {
  const double jan31 = DateSerial(2007, 1, 31);
  const double feb1 = DateSerial(2007, 2, 1);
  const struct {
    const char* interval;
    double date1, date2;
    std::int64_t expected;
  } cases[] = {
      {"d", jan31 + Time(23, 59, 0), feb1 + Time(0, 1, 0), 1},
      {"d", feb1, jan31, -1},
      {"d", -1.25, 0.5, 1},
      {"y", jan31, feb1 + 0.9, 1},
      {"m", jan31, feb1, 1},
      {"M", feb1, jan31, -1},
      {"m", DateSerial(2006, 12, 1), DateSerial(2008, 1, 31), 13},
      {"yyyy", DateSerial(2007, 12, 31), DateSerial(2008, 1, 1), 1},
      {"yyyy", DateSerial(2007, 1, 1), DateSerial(2007, 12, 31), 0},
      {"q", DateSerial(2007, 3, 31), DateSerial(2007, 4, 1), 1},
      {"q", DateSerial(2007, 1, 1), DateSerial(2008, 12, 31), 7},
      {"w", kDec14, kDec14 + 13, 1},
      {"w", kDec14, kDec14 - 13, -1},
      {"ww", 0, 1, 1},  // Saturday to Sunday
      {"ww", 1, 7, 0},  // Sunday to Saturday
      {"ww", kDec14, kDec14 + 14, 2},
      {"h", Time(10, 59, 0), Time(11, 1, 0), 0},
      {"h", -1.25, 0.25, 24},
      {"n", 0, Time(1, 30, 0), 90},
      {"n", Time(1, 30, 0), 0, -90},
      {"s", 0, 1, 86400},
      {"s", kDec14, kDec14 + Time(0, 0, 1), 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateDiff(c.interval, c.date1, c.date2), c.expected)
        << c.interval << ' ' << c.date1 << ' ' << c.date2;
  EXPECT_RUNTIME_ERROR(errnum::InvalidProcedureCall, DateDiff("days", 0, 1));
}

TEST(Dates, DateAddAndDateDiffAgree) {
  const char* intervals[] = {"yyyy", "q", "m", "d", "ww", "h", "n", "s"};
  for (const char* interval : intervals)
    for (int n : {-25, -1, 0, 1, 7, 400})
      EXPECT_EQ(DateDiff(interval, kDec14, DateAdd(interval, n, kDec14)), n) << interval << n;
}

struct FormatCase {
  double date;
  const char* us;
  const char* german;
};

// Two rules of FormatDate show here: midnight drops the time, and day 0 drops the date, except
// that 0 itself is shown as a time, since something must be left. Years below 1000 are not padded,
// as in "1/1/100".
const FormatCase kFormatCases[] = {
    {kDec14 + Time(15, 5, 9), "12/14/2007 3:05:09 PM", "14.12.2007 15:05:09"},
    {kDec14, "12/14/2007", "14.12.2007"},
    {Time(15, 5, 9), "3:05:09 PM", "15:05:09"},
    {0, "12:00:00 AM", "00:00:00"},
    {0.5, "12:00:00 PM", "12:00:00"},
    {DateSerial(2007, 1, 5) + Time(9, 0, 0), "1/5/2007 9:00:00 AM", "05.01.2007 09:00:00"},
    {-1.25, "12/29/1899 6:00:00 AM", "29.12.1899 06:00:00"},
    {MinDate, "1/1/100", "01.01.100"},
    {MaxDate, "12/31/9999 11:59:59 PM", "31.12.9999 23:59:59"},
};

TEST(Dates, FormatDateInBothLocales) {
  for (const auto& c : kFormatCases) {
    {
      ScopedRegional us(RegionalSettings::EnglishUS());
      EXPECT_EQ(FormatDate(c.date), c.us);
    }
    ScopedRegional german(RegionalSettings::German());
    EXPECT_EQ(FormatDate(c.date), c.german);
  }
}

// Each function shows its part even where FormatDate would leave it out: 0.5 still has a date,
// 12/30/1899, and a whole day still has a time, 12:00:00 AM.
TEST(Dates, FormatShortDateAndFormatTimeShowOnePart) {
  ScopedRegional us(RegionalSettings::EnglishUS());
  EXPECT_EQ(FormatShortDate(kDec14 + 0.5), "12/14/2007");
  EXPECT_EQ(FormatShortDate(0.5), "12/30/1899");
  EXPECT_EQ(FormatTime(kDec14), "12:00:00 AM");
  EXPECT_EQ(FormatTime(kDec14 + Time(0, 30, 0)), "12:30:00 AM");
  ScopedRegional german(RegionalSettings::German());
  EXPECT_EQ(FormatShortDate(kDec14 + 0.5), "14.12.2007");
  EXPECT_EQ(FormatTime(kDec14 + Time(9, 5, 0)), "09:05:00");
}

TEST(Dates, FormattedDatesParseBack) {
  for (const auto& settings : {RegionalSettings::EnglishUS(), RegionalSettings::German()}) {
    ScopedRegional scope(settings);
    for (const auto& c : kFormatCases) {
      const auto text = FormatDate(c.date);
      const auto back = ParseDate(text);
      ASSERT_TRUE(back.has_value()) << settings.name << ' ' << text;
      EXPECT_EQ(FormatDate(*back), text);
      // The text holds whole seconds, so a date can come back up to half a second off; 1.5 seconds
      // leaves room for that.
      EXPECT_NEAR(*back, c.date, 1.5 / 86400) << settings.name << ' ' << text;
    }
  }
}

struct ParseCase {
  const char* text;
  std::optional<double> date;
};

// A fatal ASSERT in a helper leaves only the helper: the rows after a mismatch are skipped, and
// the calling test goes on. IsDateText is checked on each row so that it accepts the same text as
// ParseDate.
void ExpectDates(const ParseCase* begin, const ParseCase* end) {
  for (const auto* c = begin; c != end; ++c) {
    const auto date = ParseDate(c->text);
    ASSERT_EQ(date.has_value(), c->date.has_value()) << '"' << c->text << '"';
    EXPECT_EQ(IsDateText(c->text), c->date.has_value()) << '"' << c->text << '"';
    if (date) {
      EXPECT_DOUBLE_EQ(*date, *c->date) << '"' << c->text << '"';
    }
  }
}

// Works on a copy of the settings. A refused pattern is recorded as a failure, and the settings
// come back unchanged, as SetShortDatePattern assigns nothing before its last check.
RegionalSettings WithShortDate(RegionalSettings s, const char* pattern) {
  EXPECT_TRUE(s.SetShortDatePattern(pattern)) << pattern;
  return s;
}

TEST(Dates, TwoDigitYearShortDates) {
  ScopedFakeClock clock(DateSerial(2007, 6, 15));
  {
    ScopedRegional uk(WithShortDate(RegionalSettings::EnglishUS(), "dd/mm/yy"));
    EXPECT_EQ(FormatShortDate(kDec14), "14/12/07");
    EXPECT_EQ(FormatDate(kDec14 + Time(15, 5, 9)), "14/12/07 3:05:09 PM");
    EXPECT_EQ(FormatShortDate(DateSerial(2000, 1, 5)), "05/01/00");
    EXPECT_EQ(FormatShortDate(DateSerial(1930, 3, 1)), "01/03/30");
    // Every year shows its last two digits, also outside the years a two-digit year reads as.
    EXPECT_EQ(FormatShortDate(DateSerial(1899, 12, 31)), "31/12/99");
    EXPECT_EQ(FormatShortDate(DateSerial(2105, 7, 4)), "04/07/05");
  }
  ScopedRegional us(WithShortDate(RegionalSettings::EnglishUS(), "mm/dd/yy"));
  EXPECT_EQ(FormatShortDate(kDec14), "12/14/07");
  EXPECT_EQ(FormatDate(DateSerial(2029, 2, 3)), "02/03/29");
}

// Two digits from 00 to 29 read as 2000 to 2029 and 30 to 99 as 1930 to 1999, so 31/12/29 and
// 01/01/30 lie almost a century apart. The full year decides whether the day exists: 29/02/04 is
// valid because 2004 was a leap year.
TEST(Dates, TwoDigitYearsReadInTheirCentury) {
  ScopedFakeClock clock(DateSerial(2007, 6, 15));
  ScopedRegional uk(WithShortDate(RegionalSettings::EnglishUS(), "dd/mm/yy"));
  const ParseCase cases[] = {
      {"14/12/07", kDec14},
      {"01/01/00", DateSerial(2000, 1, 1)},
      {"31/12/29", DateSerial(2029, 12, 31)},
      {"01/01/30", DateSerial(1930, 1, 1)},
      {"31/12/99", DateSerial(1999, 12, 31)},
      {"5/3/45", DateSerial(1945, 3, 5)},
      {"14/12/2007", kDec14},  // four digits still read as written
      {"29/02/04", DateSerial(2004, 2, 29)},
      {"29/02/01", std::nullopt},  // 2001 has no 29 February
      {"14/12/07 15:05", kDec14 + Time(15, 5, 0)},
  };
  ExpectDates(std::begin(cases), std::end(cases));

  // A date shown with two digits reads back as the same text; within 1930 to 2029 as the same
  // date, outside it in that century.
  for (const double date : {kDec14, DateSerial(1930, 1, 1), DateSerial(2029, 12, 31) + Time(23, 59, 59)}) {
    const auto back = ParseDate(FormatDate(date));
    ASSERT_TRUE(back.has_value()) << FormatDate(date);
    EXPECT_DOUBLE_EQ(*back, date) << FormatDate(date);
  }
  // Outside that window the century is lost: 1 June 1925 shows as 01/06/25 and reads back as 2025.
  const auto back = ParseDate(FormatDate(DateSerial(1925, 6, 1)));
  ASSERT_TRUE(back.has_value());
  EXPECT_DOUBLE_EQ(*back, DateSerial(2025, 6, 1));

  ScopedRegional us(WithShortDate(RegionalSettings::EnglishUS(), "mm/dd/yy"));
  EXPECT_EQ(ParseDate("12/14/07"), kDec14);
  EXPECT_EQ(ParseDate("02/03/30"), DateSerial(1930, 2, 3));
  EXPECT_EQ(ParseDate("14/12/07"), kDec14);  // a month above 12 swaps with the day
}

// Month first is a preference, not a demand: 13/1/2007 cannot have a month 13, so the numbers
// swap, while 13/13/2007 fails either way. A time may stand before or after the date but not in
// the middle of it, and a lone number such as 2007 or 14 is no date.
TEST(Dates, ParseDateUnderEnglishSettings) {
  ScopedRegional us(RegionalSettings::EnglishUS());
  // Text without a year takes it from the clock, so the clock is fixed in 2007. Its half day shows
  // that the present time does not slip into the result: "12/14" must give kDec14.
  ScopedFakeClock clock(DateSerial(2007, 6, 15) + 0.5);
  const double jan13 = DateSerial(2007, 1, 13);
  const ParseCase cases[] = {
      {"12/14/2007", kDec14},
      {" 12/14/2007 ", kDec14},
      {"12-14-2007", kDec14},
      {"12.14.2007", kDec14},
      {"12 14 2007", kDec14},
      {"12/14/07", kDec14},
      {"2007-12-14", kDec14},
      {"2007/12/14", kDec14},
      {"2007-12-14 15:05:09", kDec14 + Time(15, 5, 9)},
      {"2007-14-12", kDec14},
      {"13/1/2007", jan13},  // an impossible month swaps with the day
      {"12/14", kDec14},     // the current year
      {"12/2007", DateSerial(2007, 12, 1)},
      {"Dec 14, 2007", kDec14},
      {"14-Dec-2007", kDec14},
      {"December 14 2007", kDec14},
      {"14 December 2007", kDec14},
      {"13/12", DateSerial(2007, 12, 13)},
      {"dec 14 07", kDec14},
      {"2007 Dec 14", kDec14},
      {"Friday, December 14, 2007", kDec14},
      {"Dec 14", kDec14},
      {"Dec 2007", DateSerial(2007, 12, 1)},
      {"12/14/2007 15:05", kDec14 + Time(15, 5, 0)},
      {"12/14/2007 3:05:09 PM", kDec14 + Time(15, 5, 9)},
      {"12/14/2007 3:05:09PM", kDec14 + Time(15, 5, 9)},
      {"3:05 pm 12/14/2007", kDec14 + Time(15, 5, 0)},
      {"Dec 14, 2007 3 PM", kDec14 + Time(15, 0, 0)},
      {"15:05", Time(15, 5, 0)},
      {"3 PM", Time(15, 0, 0)},
      {"12:00 AM", 0},
      {"12:30 PM", Time(12, 30, 0)},
      {"0:00:00", 0},
      {"12/29/1899 6:00 AM", -1.25},
      {"1/1/100", MinDate},
      // Not dates.
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"abc", std::nullopt},
      {"2007", std::nullopt},
      {"14", std::nullopt},
      {"-1", std::nullopt},
      {"2/30/2007", std::nullopt},
      {"2/29/2007", std::nullopt},
      {"0/1/2007", std::nullopt},
      {"13/13/2007", std::nullopt},
      {"1/1/10000", std::nullopt},
      {"1/1/0099", std::nullopt},
      {"12//14/2007", std::nullopt},
      {"12/14/2007/1", std::nullopt},
      {"/12/14/2007", std::nullopt},
      {"12/14/2007 25:00", std::nullopt},
      {"12/14/2007 3:60", std::nullopt},
      {"12/14/2007 abc", std::nullopt},
      {"13 PM", std::nullopt},
      {"PM", std::nullopt},
      {"15:05 16:00", std::nullopt},
      {"12/14 15:05 2007", std::nullopt},
      {"1,000", std::nullopt},
      {"Decem 14 2007", std::nullopt},
      {"Dec Jan 2007", std::nullopt},
      {"Dec 32 2007", std::nullopt},
  };
  ExpectDates(std::begin(cases), std::end(cases));
}

// With the day first, 12.13.2007 works only by swapping to 13 December. Slashes and hyphens are
// read as well as the dot of the settings, and "3:05 PM" is understood although German() clears
// both designators. A trailing dot is refused.
TEST(Dates, ParseDateUnderGermanSettings) {
  ScopedRegional german(RegionalSettings::German());
  ScopedFakeClock clock(DateSerial(2007, 6, 15) + 0.5);
  const ParseCase cases[] = {
      {"14.12.2007", kDec14},
      {"14/12/2007", kDec14},
      {"14-12-07", kDec14},
      {"2007-12-14", kDec14},
      {"12.13.2007", DateSerial(2007, 12, 13)},  // an impossible month swaps with the day
      {"14.12", kDec14},
      {"14-Dec-2007", kDec14},
      {"14.12.2007 15:05:09", kDec14 + Time(15, 5, 9)},
      {"00:00:00", 0},
      {"15:05", Time(15, 5, 0)},
      {"3:05 PM", Time(15, 5, 0)},
      {"12/14/2007", DateSerial(2007, 12, 14)},
      {"13.13.2007", std::nullopt},
      {"31.04.2007", std::nullopt},
      {"14.12.2007.", std::nullopt},
  };
  ExpectDates(std::begin(cases), std::end(cases));
}

TEST(Dates, ClockFunctionsReadTheCurrentClock) {
  const double now = kDec14 + Time(15, 5, 9) + 0.25 / 86400;
  ScopedFakeClock clock(now, 1000);
  EXPECT_EQ(Now(), now);
  EXPECT_EQ(Today(), kDec14);
  EXPECT_DOUBLE_EQ(TimeOfDay(), now - kDec14);
  // Near 39430 neighbouring doubles lie about 6e-7 seconds apart, so Timer is compared with a
  // tolerance.
  EXPECT_NEAR(Timer(), 15 * 3600 + 5 * 60 + 9.25, 1e-6);

  clock->Advance(1500);
  EXPECT_NEAR(Timer(), 15 * 3600 + 5 * 60 + 10.75, 1e-6);
  // Ticks follow Advance and Sleep but not SetNow: 1000 + 1500 = 2500 here, and 4500 after the
  // 2000 ms sleep below.
  EXPECT_EQ(CurrentClock().TickMilliseconds(), 2500);

  // Past midnight the day moves on and the timer starts again.
  clock->SetNow(kDec14 + Time(23, 59, 59));
  // 23:59:59 plus 2 s is 00:00:01 on the next day, so Timer is back at 1.
  CurrentClock().Sleep(2000);
  EXPECT_EQ(Today(), kDec14 + 1);
  EXPECT_NEAR(Timer(), 1, 1e-6);
  EXPECT_EQ(CurrentClock().TickMilliseconds(), 4500);

  clock->SetNow(-1.25);  // before day 0 the time still counts forward
  // -1.25 splits into day -1 and a quarter day; rounding down would give -2 and 0.75 instead.
  EXPECT_EQ(Today(), -1);
  EXPECT_DOUBLE_EQ(TimeOfDay(), 0.25);
}

}  // namespace
}  // namespace platform::runtime
