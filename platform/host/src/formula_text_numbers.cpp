// Texts that are numbers: what arithmetic, the criteria of the conditional functions and VALUE
// make of "1,000", "10%", "$5", "1/1/2016" or "12:30" under the regional settings.
#include <cmath>
#include <string>
#include <string_view>

#include "formula_evaluator.h"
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

std::optional<double> Evaluator::TextNumber(std::string_view text) {
  const std::string_view s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  if (const auto d = Amount(s)) return d;
  if (s.back() == '%') {
    if (const auto d = Amount(s.substr(0, s.size() - 1))) return *d / 100;
    return std::nullopt;
  }
  // A date, a time or both, as a cell reads them typed: the sheet's dates begin in 1900.
  bool digit = false;
  for (char c : s) digit = digit || (c >= '0' && c <= '9');
  if (!digit) return std::nullopt;
  const auto d = platform::runtime::ParseDate(s);
  if (!d) return std::nullopt;
  const auto& r = platform::runtime::Regional();
  const bool hasTime = s.find(r.timeSeparator) != std::string_view::npos;
  if ((std::floor(*d) != 0 || !hasTime) && *d < 2) return std::nullopt;
  return DateToSerial(*d);
}

}  // namespace platform::host::detail
