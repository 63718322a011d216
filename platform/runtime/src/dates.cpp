/*
 * Converts dates to calendar parts and back, adds and compares them by interval, and writes and
 * reads them as text. Dates are first taken apart into a whole day and a forward-counting
 * fraction, worked on as integers where possible, and put together again at the end, because a
 * negative date cannot simply be added to. Reading text runs in stages: split into tokens, find
 * the time, then interpret what is left as a day. Nothing is stored here; the regional settings
 * and the current clock are consulted on each call that needs them.
 */
#include "platform/runtime/dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/automation/error.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/regional.h"

namespace platform::runtime {

namespace {

namespace errnum = platform::automation::errnum;
using platform::automation::RaiseError;

// 64-bit, so that products with day counts and hours do not overflow an int.
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMillisecondsPerDay = 86400000;

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March here, which puts the leap day at the end and lets one formula
  // cover the month lengths. January and February therefore belong to the year before.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are moved down first to land in the
  // right 400-year block.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // March is month 0: 1 March gives day 0 and 1 April gives (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year block has 146097 days. For 1 January 1970 the block is 4 and the day in it 135080,
  // so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

// The inverse of DaysFromCivil, through the same March-based year and 400-year blocks.
constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
  // block, 0 to 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year that follows their March-based one.
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Subtracting this moves a count from 1970 to one from 30 December 1899; adding it goes the other
// way, as before each CivilFromDays call.
constexpr std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);
constexpr std::int64_t kMinDay = -657434;  // 1 January 100
constexpr std::int64_t kMaxDay = 2958465;  // 31 December 9999
// Checks at compile time that the literal limits agree with the calendar formula. They are the
// whole-day parts of MinDate and MaxDate and have to change together with them.
static_assert(DaysFromCivil(100, 1, 1) - kEpoch == kMinDay);
static_assert(DaysFromCivil(9999, 12, 31) - kEpoch == kMaxDay);

std::int64_t DayNumber(std::int64_t y, int m, int d) { return DaysFromCivil(y, m, d) - kEpoch; }

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(std::int64_t y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Rounds down where "/" rounds toward zero: -1 / 12 is 0, but FloorDiv(-1, 12) is -1. Rolling
// months and seconds backwards depends on this.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool DayInRange(std::int64_t day) { return day >= kMinDay && day <= kMaxDay; }

// A date's calendar day and the time of day as a non-negative fraction. A date outside the
// range cannot be converted, as when the runtime coerces it to a Date.
struct DayAndTime {
  std::int64_t day;
  double fraction;
};

DayAndTime Decompose(double date) {
  // Written as a negated test so that NaN fails too. The limits reach one day further on both
  // sides because the first and last day carry a fraction: -657434.75 is still 1 January 100.
  if (!(date > kMinDay - 1.0 && date < kMaxDay + 1.0)) RaiseError(errnum::Overflow);
  const double day = std::trunc(date);
  // For -1.25 this gives day -1 and fraction 0.25, which is 6:00 on 29 December 1899.
  return {static_cast<std::int64_t>(day), std::fabs(date - day)};
}

// The inverse of Decompose: before day 0 the fraction is subtracted.
double Compose(std::int64_t day, double fraction) {
  // Day -1 with fraction 0.25 becomes -1.25; adding instead would give -0.75, which reads as 18:00
  // on day 0.
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// A date from continuous days, where the time always counts forward.
double FromLinear(double linear) {
  // Floor, not truncation: -0.75 lies a quarter into day -1, so it becomes day -1 with 0.25 and is
  // stored as -1.25.
  const double day = std::floor(linear);
  if (!(day >= kMinDay && day <= kMaxDay)) RaiseError(errnum::InvalidProcedureCall);
  return Compose(static_cast<std::int64_t>(day), linear - day);
}

// The calendar day and the second of the day, rounded to the nearest second.
struct DayAndSecond {
  std::int64_t day;
  std::int64_t second;
};

DayAndSecond RoundToSecond(double date) {
  auto [day, fraction] = Decompose(date);
  // Rounding hides the small error of binary fractions, which could otherwise show 3:00:00 as
  // 2:59:59.
  std::int64_t second = std::llround(fraction * kSecondsPerDay);
  if (second >= kSecondsPerDay) {
    if (day == kMaxDay) {
      second = kSecondsPerDay - 1;  // the last second of the range does not round past it
    } else {
      // A fraction of 0.999999 is 86399.9 seconds, rounds to 86400 and becomes midnight of the
      // next day. This holds before day 0 as well, because the fraction counts forward there too.
      ++day;
      second = 0;
    }
  }
  return {day, second};
}

std::int64_t Milliseconds(double date) {
  const auto [day, fraction] = Decompose(date);
  return day * kMillisecondsPerDay + std::llround(fraction * kMillisecondsPerDay);
}

std::int64_t FullYear(std::int64_t year) {
  // Years of three or more digits and negative ones pass through unchanged; the range checks of
  // the callers deal with them.
  if (year >= 0 && year <= 29) return year + 2000;
  if (year >= 30 && year <= 99) return year + 1900;
  return year;
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Letter case is ignored, so "YYYY" works like "yyyy". No return follows the final RaiseError: it
// must not come back.
Interval ParseInterval(std::string_view text) {
  std::string key;
  for (char c : text) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (key == "yyyy") return Interval::Year;
  if (key == "q") return Interval::Quarter;
  if (key == "m") return Interval::Month;
  if (key == "y") return Interval::DayOfYear;
  if (key == "d") return Interval::Day;
  if (key == "w") return Interval::Weekday;
  if (key == "ww") return Interval::Week;
  if (key == "h") return Interval::Hour;
  if (key == "n") return Interval::Minute;
  if (key == "s") return Interval::Second;
  RaiseError(errnum::InvalidProcedureCall);
}

// Pads but never cuts: 5 becomes "05" with the zero and "5" without, while 2007 stays as it is.
std::string TwoDigits(int value, bool leadingZero) {
  std::string text = std::to_string(value);
  if (leadingZero && text.size() < 2) text.insert(0, 1, '0');
  return text;
}

// ---- Reading dates ----

struct Token {
  enum Kind { Number, Word, Separator } kind;
  // The digits are kept beside the value because their count matters later: "07" gets a century,
  // "007" does not.
  std::string text;    // digits, or the word in lower case
  char separator = 0;  // ' ' for any run of blanks
  int value = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
  std::string out;
  for (char c : text) out += Lower(c);
  return out;
}

bool IsTimeSeparator(char c, const RegionalSettings& r) { return c == ':' || c == r.timeSeparator; }

bool IsDateSeparator(char c, const RegionalSettings& r) {
  return c == '/' || c == '-' || c == '.' || c == ',' || c == r.dateSeparator;
}

// Cuts the text into numbers, words and separators. False means a character that no date can hold,
// or a number that is too long; empty text succeeds with no tokens.
bool Tokenize(std::string_view text, const RegionalSettings& r, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The first character goes into `separator` for numbers and words too, so check `kind` before
    // reading it.
    Token t{Token::Separator, {}, c, 0};
    if (IsDigit(c)) {
      t.kind = Token::Number;
      for (; i < text.size() && IsDigit(text[i]); ++i) t.text += text[i];
      // Nine digits stay below the int limit of 2147483647, so stoi cannot overflow.
      if (t.text.size() > 9) return false;
      t.value = std::stoi(t.text);
    } else if (IsLetter(c)) {
      t.kind = Token::Word;
      for (; i < text.size() && IsLetter(text[i]); ++i) t.text += Lower(text[i]);
    } else if (IsBlank(c)) {
      // A whole run of blanks becomes one token, so the later steps need to skip at most one.
      t.separator = ' ';
      while (i < text.size() && IsBlank(text[i])) ++i;
    } else if (IsTimeSeparator(c, r) || IsDateSeparator(c, r)) {
      ++i;
    } else {
      return false;
    }
    tokens.push_back(std::move(t));
  }
  return true;
}

bool IsBlankToken(const Token& t) { return t.kind == Token::Separator && t.separator == ' '; }

bool IsNumber(const std::vector<Token>& t, std::size_t i) {
  return i < t.size() && t[i].kind == Token::Number;
}

// 0 for AM, 1 for PM, -1 for neither.
int Meridiem(const Token& t, const RegionalSettings& r) {
  if (t.kind != Token::Word) return -1;
  if (t.text == "am" || (!r.amDesignator.empty() && t.text == LowerText(r.amDesignator))) return 0;
  if (t.text == "pm" || (!r.pmDesignator.empty() && t.text == LowerText(r.pmDesignator))) return 1;
  return -1;
}

struct TimeMatch {
  std::size_t begin = 0, end = 0;  // token range
  double fraction = 0;
};

// The time in the tokens, if any: "15:05", "3:05:09 PM", "3 PM". False when a time is there
// but invalid.
bool FindTime(const std::vector<Token>& t, const RegionalSettings& r, std::optional<TimeMatch>& out) {
  const auto isTimeSep = [&](std::size_t i) {
    return i < t.size() && t[i].kind == Token::Separator && IsTimeSeparator(t[i].separator, r);
  };
  std::size_t colon = 0;
  while (colon < t.size() && !isTimeSep(colon)) ++colon;

  TimeMatch m;
  int hour = 0, minute = 0, second = 0;
  std::size_t i = 0;
  // A time separator decides first. Without one, a number counts as an hour only when an AM/PM
  // word follows it.
  if (colon < t.size()) {
    if (colon == 0 || !IsNumber(t, colon - 1) || !IsNumber(t, colon + 1)) return false;
    m.begin = colon - 1;
    hour = t[colon - 1].value;
    minute = t[colon + 1].value;
    i = colon + 2;
    if (isTimeSep(i)) {
      if (!IsNumber(t, i + 1)) return false;
      second = t[i + 1].value;
      i += 2;
    }
  } else {
    std::size_t w = 0;
    while (w < t.size() && Meridiem(t[w], r) < 0) ++w;
    if (w == t.size()) return true;  // no time
    std::size_t h = w;
    if (h > 0 && IsBlankToken(t[h - 1])) --h;
    if (h == 0 || !IsNumber(t, h - 1)) return false;
    m.begin = h - 1;
    hour = t[h - 1].value;
    i = h;
  }

  // An optional AM/PM designator, directly or after blanks.
  std::size_t k = i;
  if (k < t.size() && IsBlankToken(t[k])) ++k;
  const int meridiem = k < t.size() ? Meridiem(t[k], r) : -1;
  // The end moves past the blank only when a designator follows; otherwise the blank stays with
  // the date part.
  if (meridiem >= 0) i = k + 1;
  m.end = i;

  // The ranges are tested before the multiplication below, as a token can hold up to 999999999.
  if (minute > 59 || second > 59) return false;
  if (meridiem >= 0) {
    if (hour > 12) return false;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    hour = hour % 12 + (meridiem == 1 ? 12 : 0);
  } else if (hour > 23) {
    return false;
  }
  m.fraction = static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay;
  out = m;
  return true;
}

// The word has to be in lower case, as Tokenize leaves it. Full names and their first three
// letters match, so "sept" does not; 0 means no month.
int MonthOfWord(const std::string& word) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (word == kMonths[i] || word == kMonths[i].substr(0, 3)) return static_cast<int>(i) + 1;
  return 0;
}

bool IsWeekdayWord(const std::string& word) {
  static constexpr std::array<std::string_view, 7> kDays = {"sunday",   "monday", "tuesday", "wednesday",
                                                            "thursday", "friday", "saturday"};
  for (auto d : kDays)
    if (word == d || word == d.substr(0, 3)) return true;
  return false;
}

// A number that can only be a year: four digits, or too large for a day.
bool IsYearLike(const Token& t) { return t.text.size() >= 3 || t.value > 31; }

// Only one or two digits get a century: "45" is 1945, while "007" stays 7 and is then refused by
// ValidDay.
std::int64_t YearOf(const Token& t) { return t.text.size() <= 2 ? FullYear(t.value) : t.value; }

std::optional<std::int64_t> ValidDay(std::int64_t y, int m, int d) {
  // The month is tested before DaysInMonth is called, which protects its table lookup. Days do not
  // roll over here as in DateSerial: 30 February is no date.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return DayNumber(y, m, d);
}

// As the runtime is lenient: a month out of range with a day that could be the month swaps.
std::optional<std::int64_t> ValidDayOrSwapped(std::int64_t y, int m, int d) {
  if (auto day = ValidDay(y, m, d)) return day;
  // In month-day order "14/12/2007" has month 14 and day 12, and so reads as 14 December. The
  // literal reading comes first, so "3/4/2007" is never swapped.
  if (m > 12 && d >= 1 && d <= 12) return ValidDay(y, d, m);
  return std::nullopt;
}

// Follows the installed clock, so a text without a year depends on the day it is read.
std::int64_t CurrentYear() { return Year(Today()); }

// Works in two passes: the loop checks the grammar and gathers the numbers and the month name,
// then the count of numbers decides which is day, month and year. The time must already have been
// removed, as a time separator is refused here.
std::optional<std::int64_t> ParseDayPart(const std::vector<Token>& t, const RegionalSettings& r) {
  std::vector<const Token*> numbers;
  int month = 0;
  bool hasComma = false;

  std::size_t i = 0;
  // Starting at true refuses a leading separator and, with the reset after each part, two in a row
  // such as "12//14". Blanks leave it alone, so "12 / 14" passes.
  bool separatorBefore = true;  // no leading separator
  for (; i < t.size(); ++i) {
    const Token& tok = t[i];
    if (tok.kind == Token::Separator) {
      if (tok.separator == ' ') continue;
      // One separator between two parts, blanks aside.
      if (separatorBefore || IsTimeSeparator(tok.separator, r) || !IsDateSeparator(tok.separator, r))
        return std::nullopt;
      hasComma |= tok.separator == ',';
      separatorBefore = true;
      continue;
    }
    separatorBefore = false;
    if (tok.kind == Token::Number) {
      numbers.push_back(&tok);
    } else if (const int m = MonthOfWord(tok.text); m != 0 && month == 0) {
      month = m;
    } else if (numbers.empty() && month == 0 && IsWeekdayWord(tok.text)) {
      continue;  // a leading day name ("Friday, December 14, 2007") says nothing more
    } else {
      return std::nullopt;
    }
  }
  if (separatorBefore) return std::nullopt;  // trailing separator
  // A comma belongs to the written-out form; "12,14" is no date.
  if (hasComma && month == 0) return std::nullopt;

  // With a month name the regional order does not matter: "14 December 2007" and "2007 December
  // 14" give the same day.
  if (month != 0) {
    if (numbers.size() == 2) {
      const bool yearFirst = IsYearLike(*numbers[0]);
      const Token& day = yearFirst ? *numbers[1] : *numbers[0];
      const Token& year = yearFirst ? *numbers[0] : *numbers[1];
      return ValidDay(YearOf(year), month, day.value);
    }
    if (numbers.size() == 1) {
      // "December 2007" means its first day, while "December 14" falls in the current year.
      if (IsYearLike(*numbers[0])) return ValidDay(YearOf(*numbers[0]), month, 1);
      return ValidDay(CurrentYear(), month, numbers[0]->value);
    }
    return std::nullopt;
  }

  if (numbers.size() == 3) {
    const Token& a = *numbers[0];
    const Token& b = *numbers[1];
    const Token& c = *numbers[2];
    // A first part that can only be a year overrides the regional order, so "2007-12-14" reads the
    // same under each setting.
    if (IsYearLike(a) || r.dateOrder == DateOrder::YMD) return ValidDayOrSwapped(YearOf(a), b.value, c.value);
    if (r.dateOrder == DateOrder::MDY) return ValidDayOrSwapped(YearOf(c), a.value, b.value);
    return ValidDayOrSwapped(YearOf(c), b.value, a.value);
  }
  if (numbers.size() == 2) {
    const Token& a = *numbers[0];
    const Token& b = *numbers[1];
    // A year and a month give the first of that month: "12/2007" is 1 December 2007. There is no
    // swapping, as no day was given.
    if (IsYearLike(a)) return ValidDay(YearOf(a), b.value, 1);
    if (IsYearLike(b)) return ValidDay(YearOf(b), a.value, 1);
    if (r.dateOrder == DateOrder::DMY) return ValidDayOrSwapped(CurrentYear(), b.value, a.value);
    // Without a year the year-first order also reads month, then day.
    return ValidDayOrSwapped(CurrentYear(), a.value, b.value);
  }
  return std::nullopt;
}

// An empty range counts as blank, so a time at the very start or end of the text passes.
bool AllBlank(const std::vector<Token>& t, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i)
    if (!IsBlankToken(t[i])) return false;
  return true;
}

}  // namespace

DateParts SplitDate(double date) {
  // Rounding comes before the calendar step, so a time that rounds up to midnight also moves the
  // day, month and year.
  const auto [day, second] = RoundToSecond(date);
  const Civil c = CivilFromDays(day + kEpoch);
  DateParts p;
  p.year = static_cast<int>(c.year);
  p.month = c.month;
  p.day = c.day;
  p.hour = static_cast<int>(second / 3600);
  p.minute = static_cast<int>(second / 60 % 60);
  p.second = static_cast<int>(second % 60);
  return p;
}

double DateSerial(int year, int month, int day) {
  // The century is settled before the months roll over. For (2007, 14, 0) the months are 24084 +
  // 13 = 24097, giving February 2008, and day 0 then steps back to 31 January 2008.
  const std::int64_t months = FullYear(year) * 12 + (static_cast<std::int64_t>(month) - 1);
  const std::int64_t y = FloorDiv(months, 12);
  const int m = static_cast<int>(months - y * 12) + 1;
  // Starting from the first of the month lets a day of any size simply be added.
  const std::int64_t serial = DayNumber(y, m, 1) + (static_cast<std::int64_t>(day) - 1);
  if (!DayInRange(serial)) RaiseError(errnum::InvalidProcedureCall);
  return static_cast<double>(serial);
}

double TimeSerial(int hour, int minute, int second) {
  // Widened before multiplying, since 600000 hours in seconds would already overflow an int.
  const std::int64_t seconds =
      static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second;
  // Rolls over into the days like a clock, so -1 hour is 23:00 of the day before.
  const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
  if (!DayInRange(day)) RaiseError(errnum::InvalidProcedureCall);
  // For -1 hour the day is -1 and the rest 82800 seconds, so the result is about -1.9583.
  return Compose(day, static_cast<double>(seconds - day * kSecondsPerDay) / kSecondsPerDay);
}

// These round through SplitDate, so the parts of one date agree with each other. SplitDate called
// once is cheaper when several are needed.
int Year(double date) { return SplitDate(date).year; }
int Month(double date) { return SplitDate(date).month; }
int Day(double date) { return SplitDate(date).day; }
int Hour(double date) { return SplitDate(date).hour; }
int Minute(double date) { return SplitDate(date).minute; }
int Second(double date) { return SplitDate(date).second; }

int Weekday(double date, int firstDayOfWeek) {
  if (firstDayOfWeek < 0 || firstDayOfWeek > 7) RaiseError(errnum::InvalidProcedureCall);
  if (firstDayOfWeek == 0) firstDayOfWeek = 1;  // the regional first day is Sunday
  // Day 0 is a Saturday, day 7 of a week that starts on Sunday.
  const std::int64_t k = RoundToSecond(date).day + 7 - firstDayOfWeek;
  // With Monday first, day 0 gives k = 5 and the result 6: Saturday is the sixth day. FloorDiv
  // keeps the remainder from going negative for days before 0.
  return static_cast<int>(k - FloorDiv(k, 7) * 7) + 1;
}

double DateAdd(std::string_view interval, double number, double date) {
  const Interval kind = ParseInterval(interval);
  // Fractions of an interval are dropped toward zero: 1.9 months adds one and -1.9 takes one away.
  const double whole = std::trunc(number);
  // The bound is checked before the cast, keeps the products below within 64 bits, and refuses NaN
  // as well.
  if (!(std::fabs(whole) < 1e12)) RaiseError(errnum::InvalidProcedureCall);
  const auto n = static_cast<std::int64_t>(whole);
  const DayAndTime parts = Decompose(date);
  const std::int64_t day = parts.day;
  const double fraction = parts.fraction;

  // The day is cut to the length of the target month: 31 January 2008 plus 1 month is min(31, 29),
  // so 29 February. The time of day is carried over untouched.
  const auto addMonths = [&](std::int64_t count) {
    const Civil c = CivilFromDays(day + kEpoch);
    const std::int64_t months = c.year * 12 + (c.month - 1) + count;
    const std::int64_t y = FloorDiv(months, 12);
    const int m = static_cast<int>(months - y * 12) + 1;
    // Years 100 to 9999 are exactly the range of valid days, so no further check of the day is
    // needed.
    if (y < 100 || y > 9999) RaiseError(errnum::InvalidProcedureCall);
    return Compose(DayNumber(y, m, std::min(c.day, DaysInMonth(y, m))), fraction);
  };
  const auto addDays = [&](std::int64_t count) {
    if (!DayInRange(day + count)) RaiseError(errnum::InvalidProcedureCall);
    return Compose(day + count, fraction);
  };
  const auto addSeconds = [&](std::int64_t count) {
    // Time has to be added on the continuous line: -1.25 plus 12 hours is -1 + 0.25 + 0.5 = -0.25,
    // which FromLinear turns into -1.75, 18:00 on the same day.
    return FromLinear(static_cast<double>(day) + fraction + static_cast<double>(count) / kSecondsPerDay);
  };

  switch (kind) {
    case Interval::Year:
      return addMonths(n * 12);
    case Interval::Quarter:
      return addMonths(n * 3);
    case Interval::Month:
      return addMonths(n);
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
      return addDays(n);
    case Interval::Week:
      return addDays(n * 7);
    case Interval::Hour:
      return addSeconds(n * 3600);
    case Interval::Minute:
      return addSeconds(n * 60);
    case Interval::Second:
      return addSeconds(n);
  }
  RaiseError(errnum::InvalidProcedureCall);
}

std::int64_t DateDiff(std::string_view interval, double date1, double date2) {
  const Interval kind = ParseInterval(interval);
  switch (kind) {
    case Interval::Year:
      // Only the calendar years count, so 31 December to 1 January is already 1.
      return Year(date2) - Year(date1);
    case Interval::Quarter: {
      const DateParts a = SplitDate(date1), b = SplitDate(date2);
      // Quarters are numbered 0 to 3: December 2007 to January 2008 gives 4 + 0 - 3 = 1.
      return (std::int64_t{b.year} - a.year) * 4 + (b.month - 1) / 3 - (a.month - 1) / 3;
    }
    case Interval::Month: {
      const DateParts a = SplitDate(date1), b = SplitDate(date2);
      return (std::int64_t{b.year} - a.year) * 12 + b.month - a.month;
    }
    case Interval::DayOfYear:
    case Interval::Day:
      // The time of day is ignored, apart from a time that rounds up to midnight.
      return RoundToSecond(date2).day - RoundToSecond(date1).day;
    case Interval::Weekday:
      // Whole spans of seven days, whatever weekday they start on: 10 days apart gives 1. "ww"
      // below counts Sundays instead.
      return (RoundToSecond(date2).day - RoundToSecond(date1).day) / 7;
    case Interval::Week:
      // Sundays crossed; day 1 is a Sunday.
      return FloorDiv(RoundToSecond(date2).day - 1, 7) - FloorDiv(RoundToSecond(date1).day - 1, 7);
    case Interval::Hour:
      return (Milliseconds(date2) - Milliseconds(date1)) / 3600000;
    case Interval::Minute:
      return (Milliseconds(date2) - Milliseconds(date1)) / 60000;
    case Interval::Second:
      return (Milliseconds(date2) - Milliseconds(date1)) / 1000;
  }
  RaiseError(errnum::InvalidProcedureCall);
}

namespace {

std::string ShortDateText(const DateParts& p, const RegionalSettings& r) {
  const std::string d = TwoDigits(p.day, r.dayLeadingZero);
  const std::string m = TwoDigits(p.month, r.monthLeadingZero);
  // A two-digit year keeps its zero: 2007 gives 7 and is written "07".
  const std::string y = r.fourDigitYear ? std::to_string(p.year) : TwoDigits(p.year % 100, true);
  const char s = r.dateSeparator;
  switch (r.dateOrder) {
    case DateOrder::MDY:
      return m + s + d + s + y;
    case DateOrder::DMY:
      return d + s + m + s + y;
    case DateOrder::YMD:
      return y + s + m + s + d;
  }
  return {};
}

std::string TimeText(const DateParts& p, const RegionalSettings& r) {
  // On the 12-hour clock 0 and 12 both show as 12, and 15 shows as 3.
  const int hour = r.hour24 ? p.hour : (p.hour % 12 == 0 ? 12 : p.hour % 12);
  std::string text = TwoDigits(hour, r.hourLeadingZero);
  text += r.timeSeparator;
  text += TwoDigits(p.minute, true);
  text += r.timeSeparator;
  text += TwoDigits(p.second, true);
  if (!r.hour24) {
    const std::string& designator = p.hour < 12 ? r.amDesignator : r.pmDesignator;
    // The blank is added together with the designator, so an empty one leaves no trailing blank.
    if (!designator.empty()) text += ' ' + designator;
  }
  return text;
}

}  // namespace

std::string FormatDate(double date) {
  const DateParts p = SplitDate(date);
  const RegionalSettings& r = Regional();
  // The tests look at rounded parts: 0.999999 has become midnight of 31 December 1899 and shows as
  // a date. Plain 0 shows as midnight, "12:00:00 AM" in the English settings.
  if (p.year == 1899 && p.month == 12 && p.day == 30) return TimeText(p, r);
  if (p.hour == 0 && p.minute == 0 && p.second == 0) return ShortDateText(p, r);
  return ShortDateText(p, r) + ' ' + TimeText(p, r);
}

std::string FormatShortDate(double date) { return ShortDateText(SplitDate(date), Regional()); }

std::string FormatTime(double date) { return TimeText(SplitDate(date), Regional()); }

std::optional<double> ParseDate(std::string_view text) {
  const RegionalSettings& r = Regional();
  std::vector<Token> tokens;
  // No value covers both unreadable characters and parts that form no valid date; the caller
  // cannot tell them apart.
  if (!Tokenize(text, r, tokens)) return std::nullopt;

  std::optional<TimeMatch> time;
  // The time is taken out first, because its numbers would otherwise be counted as parts of the
  // date.
  if (!FindTime(tokens, r, time)) return std::nullopt;

  // The date is what the time leaves, before or after it but not around it.
  std::vector<Token> dateTokens;
  if (time) {
    const auto before = tokens.begin() + static_cast<std::ptrdiff_t>(time->begin);
    const auto after = tokens.begin() + static_cast<std::ptrdiff_t>(time->end);
    // "12/14/2007 3:05" takes this branch and "3:05 12/14/2007" the next one. With date parts on
    // both sides of the time neither applies, and the text is refused.
    if (AllBlank(tokens, time->end, tokens.size())) {
      dateTokens.assign(tokens.begin(), before);
    } else if (AllBlank(tokens, 0, time->begin)) {
      dateTokens.assign(after, tokens.end());
    } else {
      return std::nullopt;
    }
  } else {
    dateTokens = std::move(tokens);
  }
  while (!dateTokens.empty() && IsBlankToken(dateTokens.back())) dateTokens.pop_back();
  while (!dateTokens.empty() && IsBlankToken(dateTokens.front())) dateTokens.erase(dateTokens.begin());

  const double fraction = time ? time->fraction : 0.0;
  // A time alone is a value on day 0, so "6:00" gives 0.25. Empty or blank text has neither part
  // and gives no value.
  if (dateTokens.empty()) {
    if (!time) return std::nullopt;
    return fraction;
  }
  const auto day = ParseDayPart(dateTokens, r);
  if (!day) return std::nullopt;
  // Compose is needed here, not a sum, so that a time on a day before 30 December 1899 still
  // counts forward.
  return Compose(*day, fraction);
}

bool IsDateText(std::string_view text) { return ParseDate(text).has_value(); }

double Now() { return CurrentClock().Now(); }

// Truncation gives the calendar day for negative dates as well, since their whole part is the day
// number.
double Today() { return std::trunc(Now()); }

double TimeOfDay() {
  // The clock is read once, so the day taken off belongs to the same instant. Calling Today and
  // TimeOfDay in turn reads it twice, and midnight may fall between them.
  const double now = Now();
  return std::fabs(now - std::trunc(now));
}

// Keeps the fraction of a second: 0.25 of a day is 21600 seconds.
double Timer() { return TimeOfDay() * kSecondsPerDay; }

}  // namespace platform::runtime
