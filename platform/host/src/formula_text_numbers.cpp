// Texts that are numbers: what arithmetic, the criteria of the conditional functions and VALUE
// make of "1,000", "10%", "$5", "1/1/2016" or "12:30" under the regional settings.
#include <cmath>
#include <string>
#include <string_view>

#include "formula_evaluator.h"
#include "internal.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/regional.h"

namespace platform::host::detail {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The currency sign of the regional settings: the euro where the decimal comma is the
// separator of a euro locale, the dollar otherwise.
std::string_view CurrencySign() {
  const auto& r = platform::runtime::Regional();
  return r.name.rfind("de", 0) == 0 ? std::string_view("\xE2\x82\xAC") : std::string_view("$");
}

bool StripCurrency(std::string_view& s) {
  const std::string_view sign = CurrencySign();
  if (s.substr(0, sign.size()) == sign) {
    s.remove_prefix(sign.size());
    return true;
  }
  if (s.size() > sign.size() && s.substr(s.size() - sign.size()) == sign) {
    s.remove_suffix(sign.size());
    return true;
  }
  return false;
}

// Thousands separators only between groups of three digits of the integer part ("1,000" but
// not "24.07.2016" where the point separates thousands).
bool Grouped(std::string_view s) {
  const auto& r = platform::runtime::Regional();
  const std::size_t point = s.find(r.decimalSeparator);
  const std::string_view whole = s.substr(0, point);
  if (whole.find(r.thousandsSeparator) == std::string_view::npos) return true;
  if (point != std::string_view::npos && s.substr(point).find(r.thousandsSeparator) != std::string_view::npos)
    return false;
  std::size_t digits = 0;
  bool first = true;
  for (char c : whole) {
    if (c == r.thousandsSeparator) {
      if (digits == 0 || (!first && digits != 3)) return false;
      first = false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    }
  }
  return digits == 3;
}

std::optional<double> Plain(std::string_view s) {
  if (!Grouped(s)) return std::nullopt;
  return platform::runtime::ParseNumber(s);
}

// A plain number, with the currency sign before or after it and a sign before either.
std::optional<double> Amount(std::string_view s) {
  s = Trimmed(s);
  if (s.empty()) return std::nullopt;
  // "&H1F" and "&O17" are the runtime's forms, not the worksheet's.
  if (s.find('&') != std::string_view::npos) return std::nullopt;
  if (const auto d = Plain(s)) return d;
  bool negative = false;
  std::string_view body = s;
  if (body.front() == '-' || body.front() == '+') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (!StripCurrency(body)) return std::nullopt;
  body = Trimmed(body);
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    if (negative) return std::nullopt;
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || body.front() < '0' || body.front() > '9') {
    if (body.empty() || body.front() != platform::runtime::Regional().decimalSeparator) return std::nullopt;
  }
  const auto d = Plain(body);
  if (!d) return std::nullopt;
  return negative ? -*d : *d;
}

}  // namespace

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "h:mm", "h:mm:ss", "h:mm:ss.5", with AM or PM or without (then any number of hours, as a
// duration "25:00" reads): the fraction of a day; nothing for any other text.
std::optional<double> TimeOnly(std::string_view s) {
  const auto& r = platform::runtime::Regional();
  bool pm = false, meridiem = false;
  for (const std::string* d : {&r.amDesignator, &r.pmDesignator}) {
    if (!d->empty() && s.size() > d->size() && EqualNoCase(s.substr(s.size() - d->size()), *d)) {
      meridiem = true;
      pm = d == &r.pmDesignator;
      s = Trimmed(s.substr(0, s.size() - d->size()));
      break;
    }
  }
  double parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (count < 3) {
    const std::size_t from = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == from || i - from > 9) return std::nullopt;
    parts[count++] = std::strtod(std::string(s.substr(from, i - from)).c_str(), nullptr);
    if (i == s.size()) break;
    if (s[i] == r.timeSeparator && count < 3) {
      ++i;
      continue;
    }
    if (s[i] == r.decimalSeparator && count == 3) break;
    return std::nullopt;
  }
  double fraction = 0;
  if (i < s.size()) {  // the decimals of the seconds
    const auto d = platform::runtime::ParseNumber(std::string("0") + std::string(s.substr(i)));
    if (!d) return std::nullopt;
    fraction = *d;
  }
  if (count < 2 || parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
  double hours = parts[0];
  if (meridiem) {
    if (hours < 1 || hours > 12) return std::nullopt;
    hours = std::fmod(hours, 12) + (pm ? 12 : 0);
  }
  return (hours * 3600 + parts[1] * 60 + parts[2] + fraction) / 86400;
}

// The date part of a text (before its time): numbers with one date separator ("7/24/2016",
// "2016-07-24", "24.07.2016" in German), or with a month name and a year ("24-Jul-2016",
// "July 24, 2016"). Blanks alone between numbers ("3 4") make no date.
bool DateShaped(std::string_view s) {
  const auto& r = platform::runtime::Regional();
  std::size_t numbers = 0, letters = 0;
  char separator = 0;
  bool mixed = false, blankBetweenNumbers = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (IsDigit(c)) {
      while (i < s.size() && IsDigit(s[i])) ++i;
      ++numbers;
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) {
      while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z') ||
                              static_cast<unsigned char>(s[i]) >= 0x80))
        ++i;
      ++letters;
      continue;
    }
    if (c == '/' || c == '-' || c == r.dateSeparator) {
      if (separator && separator != c) mixed = true;
      separator = c;
    } else if (c == ' ' && i > 0 && IsDigit(s[i - 1]) && i + 1 < s.size() && IsDigit(s[i + 1])) {
      blankBetweenNumbers = true;
    } else if (c != ' ' && c != ',') {
      return false;
    }
    ++i;
  }
  if (letters > 0) return letters == 1 && numbers == 2;  // a month name, a day and a year
  if (mixed || blankBetweenNumbers || !separator) return false;
  return separator == '-' ? numbers == 3 : numbers == 2 || numbers == 3;
}

// "1 1/2": a whole number and a fraction.
std::optional<double> MixedFraction(std::string_view s) {
  const std::size_t blank = s.find(' '), slash = s.find('/');
  if (blank == std::string_view::npos || slash == std::string_view::npos || slash < blank)
    return std::nullopt;
  const std::string_view whole = s.substr(0, blank), num = Trimmed(s.substr(blank, slash - blank)),
                         den = s.substr(slash + 1);
  for (std::string_view part : {whole, num, den})
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
  const double d = std::strtod(std::string(den).c_str(), nullptr);
  const double n = std::strtod(std::string(num).c_str(), nullptr);
  if (d == 0 || n >= d) return std::nullopt;
  return std::strtod(std::string(whole).c_str(), nullptr) + n / d;
}

}  // namespace

bool Evaluator::DateText(std::string_view text) {
  std::string_view s = Trimmed(text);
  const std::size_t colon = s.find(platform::runtime::Regional().timeSeparator);
  if (colon != std::string_view::npos) {
    const std::size_t start = s.rfind(' ', colon);
    if (start == std::string_view::npos) return false;
    s = Trimmed(s.substr(0, start));
  }
  return DateShaped(s) && TextNumber(text).has_value();
}

bool Evaluator::TimeText(std::string_view text) {
  return TimeOnly(Trimmed(text)).has_value() ||
         (DateText(text) && text.find(platform::runtime::Regional().timeSeparator) != std::string_view::npos);
}

std::optional<double> Evaluator::TextNumber(std::string_view text) {
  std::string_view s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  if (const auto d = Amount(s)) return d;
  // An amount in parentheses is negative, as accounting formats write it.
  if (s.size() > 2 && s.front() == '(' && s.back() == ')') {
    if (const auto d = Amount(s.substr(1, s.size() - 2)); d && *d >= 0) return -*d;
    return std::nullopt;
  }
  if (s.back() == '%') {
    if (const auto d = Amount(s.substr(0, s.size() - 1))) return *d / 100;
    return std::nullopt;
  }
  if (const auto d = MixedFraction(s)) return d;
  if (const auto t = TimeOnly(s)) return t;
  // A date, or a date and a time, as a cell reads them typed: the sheet's dates begin in 1900.
  const auto& r = platform::runtime::Regional();
  std::string_view datePart = s;
  if (const std::size_t colon = s.find(r.timeSeparator); colon != std::string_view::npos) {
    std::size_t start = s.rfind(' ', colon);
    if (start == std::string_view::npos) return std::nullopt;
    datePart = Trimmed(s.substr(0, start));
    if (!TimeOnly(Trimmed(s.substr(start)))) return std::nullopt;
  }
  if (!DateShaped(datePart)) return std::nullopt;
  const auto d = platform::runtime::ParseDate(s);
  if (!d || *d < 2) return std::nullopt;
  return DateToSerial(*d);
}

}  // namespace platform::host::detail
