// The date and time functions of the second table: DATEVALUE, TIMEVALUE, DATEDIF, EDATE,
// EOMONTH, HOUR, MINUTE and SECOND, on the workbook's serials (see formula_evaluator.h).
#include <algorithm>
#include <cmath>
#include <string>

#include "formula_evaluator.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"

namespace platform::host::detail {

using namespace platform::automation;

namespace {

bool LeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool Evaluator::DateArg(const Node& n, std::size_t i, double& serial, Variant& error) {
  if (!NumberArg(n, i, serial, error)) return false;
  serial = std::floor(serial);
  return true;
}

Variant Evaluator::DateValue(const Node& n) {
  Variant x = Arg(n, 0);
  if (x.IsError()) return x;
  if (!x.IsString()) return Err(CellError::Value);
  // A time alone is no date; a number is no date text.
  if (!DateText(x.AsString())) return Err(CellError::Value);
  return std::floor(*TextNumber(x.AsString()));
}

Variant Evaluator::TimeValue(const Node& n) {
  Variant x = Arg(n, 0);
  if (x.IsError()) return x;
  if (!x.IsString()) return Err(CellError::Value);
  if (!TimeText(x.AsString())) return Err(CellError::Value);
  const double serial = *TextNumber(x.AsString());
  return serial - std::floor(serial);
}

Variant Evaluator::DateDif(const Node& n) {
  double from, to;
  std::string unit;
  Variant error;
  if (!DateArg(n, 0, from, error) || !DateArg(n, 1, to, error) || !TextArg(n, 2, unit, error)) return error;
  if (from > to) return Err(CellError::Num);
  std::int64_t y1, y2;
  unsigned m1, d1, m2, d2;
  if (!SerialDate(from, y1, m1, d1) || !SerialDate(to, y2, m2, d2)) return Err(CellError::Num);
  const std::string u = Lower(unit);
  const std::int64_t months = (y2 - y1) * 12 + m2 - m1 - (d2 < d1 ? 1 : 0);
  if (u == "d") return to - from;
  if (u == "m") return static_cast<double>(months);
  // Whole years: the months' count cut to a multiple of twelve.
  const std::int64_t years = months / 12;
  if (u == "y") return static_cast<double>(years);
  if (u == "ym") return static_cast<double>(months % 12);
  if (u == "md") {
    if (d2 >= d1) return static_cast<double>(d2 - d1);
    // Days from the start's day of the month before the end's.
    const std::int64_t y = m2 == 1 ? y2 - 1 : y2;
    const unsigned m = m2 == 1 ? 12 : m2 - 1;
    return to - (MonthStart(y, m) + d1 - 1);
  }
  if (u == "yd") {
    // Days from the start's day in the end's year (or the year before, when later).
    double start = MonthStart(y2, m1) + std::min(d1, DaysInMonth(y2, m1)) - 1;
    if (start > to) start = MonthStart(y2 - 1, m1) + std::min(d1, DaysInMonth(y2 - 1, m1)) - 1;
    return to - start;
  }
  return Err(CellError::Num);
}

Variant Evaluator::Months(const Node& n, bool monthEnd) {
  double start, count;
  Variant error;
  if (!DateArg(n, 0, start, error) || !NumberArg(n, 1, count, error)) return error;
  count = std::trunc(count);
  std::int64_t y;
  unsigned m, d;
  if (!SerialDate(start, y, m, d) || std::fabs(count) > 120000) return Err(CellError::Num);
  const std::int64_t months = y * 12 + (m - 1) + static_cast<std::int64_t>(count);
  const std::int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
  const auto month = static_cast<unsigned>(months - year * 12 + 1);
  if (year < 1900 || year > 9999) return Err(CellError::Num);
  const unsigned last = DaysInMonth(year, month);
  const double serial = MonthStart(year, month) + (monthEnd ? last : std::min(std::max(d, 1u), last)) - 1;
  if (serial < 0 || serial > kLastSerial) return Err(CellError::Num);
  return serial;
}

Variant Evaluator::EDate(const Node& n) { return Months(n, false); }

Variant Evaluator::EOMonth(const Node& n) { return Months(n, true); }

Variant Evaluator::TimePart(const Node& n, int part) {
  double s;
  Variant error;
  if (!NumberArg(n, 0, s, error)) return error;
  if (!(s >= 0) || s >= kLastSerial + 1) return Err(CellError::Num);
  // The time of day to the millisecond, so that a serial a rounding short of a whole second
  // counts as that second.
  const double ms = std::round((s - std::floor(s)) * 86400000.0);
  const double seconds = part == 2 ? std::round(ms / 1000) : std::floor(ms / 1000);
  if (part == 0) return std::fmod(std::floor(seconds / 3600), 24.0);
  if (part == 1) return std::fmod(std::floor(seconds / 60), 60.0);
  return std::fmod(seconds, 60.0);
}

Variant Evaluator::Hour(const Node& n) { return TimePart(n, 0); }

Variant Evaluator::Minute(const Node& n) { return TimePart(n, 1); }

Variant Evaluator::Second(const Node& n) { return TimePart(n, 2); }

}  // namespace platform::host::detail
