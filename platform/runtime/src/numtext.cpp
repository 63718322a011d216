#include "platform/runtime/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/automation/error.h"
#include "platform/runtime/regional.h"

namespace platform::runtime {

namespace {

namespace errnum = platform::automation::errnum;

void StripTrailingZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
}

void UseRegionalDecimal(std::string& text) {
  const char sep = Regional().decimalSeparator;
  for (char& c : text)
    if (c == '.') c = sep;
}

// "%.<digits>G" in the runtime's style: "E+15" exponents, no trailing zeros, no "-0".
std::string FormatSignificant(double value, int digits) {
  if (std::isnan(value)) {
    std::string text = "-1.#IND";
    UseRegionalDecimal(text);
    return text;
  }
  if (std::isinf(value)) {
    std::string text = value < 0 ? "-1.#INF" : "1.#INF";
    UseRegionalDecimal(text);
    return text;
  }
  if (value == 0) return "0";

  char buf[400];
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
  std::string text(buf, sci.ptr);
  const auto e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);

  if (exponent < -4 || exponent >= digits) {
    std::string mantissa = text.substr(0, e);
    StripTrailingZeros(mantissa);
    const int magnitude = std::abs(exponent);
    mantissa += exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) mantissa += '0';
    mantissa += std::to_string(magnitude);
    text = std::move(mantissa);
  } else {
    auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits - 1 - exponent);
    text.assign(buf, fixed.ptr);
    StripTrailingZeros(text);
  }
  UseRegionalDecimal(text);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponentMark(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// "&H" and "&O" values are 16-bit when they fit, else 32-bit, in two's complement.
double RadixValue(std::uint64_t value) {
  if (value <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A decimal number split into its parts, digits only.
struct DecimalText {
  bool negative = false;
  std::string integer;
  std::string fraction;
  bool exponentNegative = false;
  std::string exponent;
};

// The correctly rounded value; no value when it overflows the Double range.
std::optional<double> ToDouble(const DecimalText& d) {
  // Huge exponents saturate; any mantissa digit count cannot bring them back into range.
  long long exponent = 0;
  for (char c : d.exponent) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > 100000000) break;
  }
  if (d.exponentNegative) exponent = -exponent;

  // Digits with the point moved into the exponent, so the text has no decimal separator.
  std::string text;
  if (d.negative) text += '-';
  text += d.integer;
  text += d.fraction;
  if (d.integer.empty() && d.fraction.empty()) text += '0';
  text += 'e';
  text += std::to_string(exponent - static_cast<long long>(d.fraction.size()));

  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range either way: decide by the decimal order of magnitude.
    const std::string digits = d.integer + d.fraction;
    const auto first = digits.find_first_not_of('0');
    const long long order =
        static_cast<long long>(d.integer.size()) - static_cast<long long>(first) + exponent;
    if (order > 0) return std::nullopt;
    return d.negative ? -0.0 : 0.0;
  }
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// Hex or octal digits after "&H" / "&O"; no value when there are none, or a wrong one, or
// the value needs more than 32 bits.
std::optional<double> ParseRadix(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = DigitValue(c);
    if (d >= base) return std::nullopt;
    value = value * base + d;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return RadixValue(value);
}

int RadixBase(char marker) {
  if (marker == 'H' || marker == 'h') return 16;
  if (marker == 'O' || marker == 'o') return 8;
  return 0;
}

}  // namespace

std::string FormatDouble(double value) { return FormatSignificant(value, 15); }

std::string FormatSingle(float value) { return FormatSignificant(value, 7); }

std::string FormatCurrency(long long scaled) {
  // Through the unsigned magnitude so that the most negative amount formats too.
  const unsigned long long magnitude =
      scaled < 0 ? 0ull - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  std::string text = scaled < 0 ? "-" : "";
  text += std::to_string(magnitude / 10000);
  unsigned fraction = static_cast<unsigned>(magnitude % 10000);
  if (fraction != 0) {
    std::string decimals = std::to_string(fraction);
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.back() == '0') decimals.pop_back();
    text += Regional().decimalSeparator;
    text += decimals;
  }
  return text;
}

namespace {

// The parts of a number text as ParseNumber reads it; false when it is no number. The hex and
// octal forms come back as their value in `radix` instead.
bool SplitNumber(std::string_view text, DecimalText& d, std::optional<double>& radix) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;

  if (text.size() >= 2 && text[0] == '&') {
    const int base = RadixBase(text[1]);
    if (base == 0) return false;
    radix = ParseRadix(text.substr(2), base);
    return radix.has_value();
  }

  const RegionalSettings& regional = Regional();
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };

  if (at(i) == '+' || at(i) == '-') d.negative = text[i++] == '-';
  // Thousands separators may follow any digit of the integer part.
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      d.integer += text[i];
    } else if (text[i] == regional.thousandsSeparator && !d.integer.empty()) {
      continue;
    } else {
      break;
    }
  }
  if (at(i) == regional.decimalSeparator) {
    for (++i; IsDigit(at(i)); ++i) d.fraction += text[i];
  }
  if (d.integer.empty() && d.fraction.empty()) return false;
  if (IsExponentMark(at(i))) {
    ++i;
    if (at(i) == '+' || at(i) == '-') d.exponentNegative = text[i++] == '-';
    for (; IsDigit(at(i)); ++i) d.exponent += text[i];
    if (d.exponent.empty()) return false;
  }
  return i == text.size();
}

// The plain form most number texts take, "-123.45" with the point as the decimal separator,
// read at once; no value for any other form, which the general reader takes. The value is the
// one the general reader gives: both are correctly rounded.
std::optional<double> PlainDecimal(std::string_view text) {
  const RegionalSettings& regional = Regional();
  if (regional.decimalSeparator != '.' || regional.thousandsSeparator == '.') return std::nullopt;
  const std::size_t n = text.size();
  std::size_t i = n > 0 && text[0] == '-' ? 1 : 0;
  const std::size_t first = i;
  while (i < n && IsDigit(text[i])) ++i;
  if (i == first) return std::nullopt;
  if (i < n && text[i] == '.') {
    const std::size_t point = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    if (i == point) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + n, value);
  if (result.ec != std::errc() || result.ptr != text.data() + n) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  if (const std::optional<double> plain = PlainDecimal(text)) return plain;
  DecimalText d;
  std::optional<double> radix;
  if (!SplitNumber(text, d, radix)) return std::nullopt;
  if (radix) return radix;
  return ToDouble(d);
}

std::optional<long long> ParseCurrency(std::string_view text) {
  DecimalText d;
  std::optional<double> radix;
  if (!SplitNumber(text, d, radix)) return std::nullopt;
  if (radix) return static_cast<long long>(*radix) * 10000;  // 32-bit values
  std::string digits = d.integer + d.fraction;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return 0;
  // The amount is digits × 10^scale; exponents far outside any amount saturate.
  long long exponent = 0;
  for (char c : d.exponent) exponent = std::min(exponent * 10 + (c - '0'), 100000LL);
  const long long scale =
      (d.exponentNegative ? -exponent : exponent) - static_cast<long long>(d.fraction.size()) + 4;
  const auto overflow = [] { platform::automation::RaiseError(errnum::Overflow); };
  if (scale > 19) overflow();
  std::string kept;
  bool round_up = false;
  if (scale >= 0) {
    kept = digits + std::string(static_cast<std::size_t>(scale), '0');
  } else {
    const auto drop = static_cast<std::size_t>(-scale);
    const std::string padded =
        drop > digits.size() ? std::string(drop - digits.size(), '0') + digits : digits;
    kept = padded.substr(0, padded.size() - drop);
    const std::string_view dropped = std::string_view(padded).substr(padded.size() - drop);
    // Half to even at the fourth decimal.
    const bool past_half = dropped.find_first_not_of('0', 1) != std::string_view::npos;
    const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    round_up = dropped[0] > '5' || (dropped[0] == '5' && (past_half || odd));
  }
  if (kept.size() > 19) overflow();
  unsigned long long magnitude = 0;
  for (char c : kept) magnitude = magnitude * 10 + static_cast<unsigned long long>(c - '0');
  const unsigned long long limit = d.negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (magnitude > limit || (round_up && magnitude == limit)) overflow();
  if (round_up) ++magnitude;
  return d.negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

bool IsNumericText(std::string_view text) { return ParseNumber(text).has_value(); }

double Val(std::string_view text) {
  std::size_t i = 0;
  // The next character that is not a blank; '\0' at the end.
  const auto peek = [&]() {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    return i < text.size() ? text[i] : '\0';
  };

  if (peek() == '&') {
    ++i;
    const int base = RadixBase(peek());
    if (base == 0) return 0;
    ++i;
    std::uint64_t value = 0;
    for (int d; (d = DigitValue(peek())) < base; ++i) {
      value = value * base + d;
      if (value > 0xFFFFFFFFu) platform::automation::RaiseError(errnum::Overflow);
    }
    return RadixValue(value);
  }

  DecimalText d;
  if (peek() == '+' || peek() == '-') d.negative = text[i++] == '-';
  for (; IsDigit(peek()); ++i) d.integer += text[i];
  if (peek() == '.') {
    for (++i; IsDigit(peek()); ++i) d.fraction += text[i];
  }
  if (d.integer.empty() && d.fraction.empty()) return 0;
  if (IsExponentMark(peek())) {
    // An exponent mark without digits ends the number before it.
    ++i;
    DecimalText withExponent = d;
    if (peek() == '+' || peek() == '-') withExponent.exponentNegative = text[i++] == '-';
    for (; IsDigit(peek()); ++i) withExponent.exponent += text[i];
    if (!withExponent.exponent.empty()) d = std::move(withExponent);
  }
  const auto value = ToDouble(d);
  if (!value) platform::automation::RaiseError(errnum::Overflow);
  return *value == 0 ? 0.0 : *value;
}

}  // namespace platform::runtime
