// Numbers as text, the way the automation runtime writes and reads them under the regional
// settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::runtime {

// Up to 15 significant digits, no thousands separator, the regional decimal separator;
// scientific notation ("1E+15", "1.5E-05") where the exponent is below -4 or at least 15.
std::string FormatDouble(double value);
// The same with 7 significant digits.
std::string FormatSingle(float value);
// A currency amount (value scaled by 10,000): up to 4 decimals, trailing zeros dropped.
std::string FormatCurrency(long long scaled);

// Reads a number text by the regional settings: surrounding blanks, a leading sign, thousands
// separators in the integer part, the decimal separator, an exponent (E or D), and the hex and
// octal forms "&H1F" and "&O17". The empty text, or text with anything else in it, is not a
// number. Overflow beyond the Double range also gives no value.
std::optional<double> ParseNumber(std::string_view text);
bool IsNumericText(std::string_view text);
// The same text as a Currency amount (the value × 10,000), read digit for digit so that every
// amount keeps its last decimal, rounded half to even at the fourth decimal. No value when the
// text is no number; raises 6 (overflow) beyond the Currency range.
std::optional<long long> ParseCurrency(std::string_view text);

// The leading number of a text, with "." as decimal point whatever the regional settings;
// blanks between the characters are skipped, and reading stops at the first other character.
// "&H" and "&O" prefixes read hex and octal. No number gives 0.
double Val(std::string_view text);

}  // namespace platform::runtime
