// Dates as Doubles counted in days from 30 December 1899, with the time of day as the
// fraction. A negative date's fraction still counts forward from midnight (-1.25 is
// 29 December 1899, 6:00).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::runtime {

inline constexpr double MinDate = -657434.0;         // 1 January 100
inline constexpr double MaxDate = 2958465.99999999;  // 31 December 9999, 23:59:59

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// The parts of a date, rounded to the nearest second.
DateParts SplitDate(double date);

// Years 0 to 29 mean 2000 to 2029 and 30 to 99 mean 1930 to 1999. Months and days outside
// their ranges roll over (month 13 is January of the next year, day 0 the last of the previous
// month). A result outside 100 to 9999 raises error 5.
double DateSerial(int year, int month, int day);
// Hours, minutes and seconds with rollover; the result may be negative or above one day.
double TimeSerial(int hour, int minute, int second);

int Year(double date);
int Month(double date);
int Day(double date);
int Hour(double date);
int Minute(double date);
int Second(double date);
// 1 to 7, counted from `firstDayOfWeek` (1 = Sunday, 2 = Monday, ..., 7 = Saturday; 0 = the
// regional first day, which is Sunday). Outside 0 to 7 raises error 5.
int Weekday(double date, int firstDayOfWeek = 1);

// Intervals: "yyyy" years, "q" quarters, "m" months, "y", "d", "w" days, "ww" weeks,
// "h" hours, "n" minutes, "s" seconds. An unknown interval raises error 5; a result outside
// the date range raises error 5. Adding months keeps the day, or the month's last day
// (31 January + 1 month = 28 or 29 February).
double DateAdd(std::string_view interval, double number, double date);
// Differences count boundaries crossed: months by calendar month, days by calendar day.
std::int64_t DateDiff(std::string_view interval, double date1, double date2);

// The regional short date, and the time when it is not midnight; a date with day 0
// (30 December 1899) shows its time alone.
std::string FormatDate(double date);
std::string FormatShortDate(double date);  // the date part alone
std::string FormatTime(double date);       // the time part alone ("3:05:09 PM")

// Reads a date or time text by the regional settings: numeric dates in the regional order
// (a first part above 31 or of four digits reads year first), month names and their
// three-letter forms, an optional time with AM/PM. No value when the text is no date.
std::optional<double> ParseDate(std::string_view text);
bool IsDateText(std::string_view text);

// Now, Date and Time from the current clock; Timer is the seconds since midnight.
double Now();
double Today();
double TimeOfDay();
double Timer();

}  // namespace platform::runtime
