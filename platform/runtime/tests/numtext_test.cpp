/*
 * Checks number-to-text conversion in both directions. FormatDouble, FormatSingle and
 * FormatCurrency write text, while ParseNumber, IsNumericText and Val read it. The regional
 * settings in force choose the separators for the writers and for ParseNumber, but Val keeps to
 * the point. Those settings are shared state, so tests switch them through ScopedRegional objects,
 * which restore the former settings when they go out of scope. Unreadable text gives an empty
 * optional from ParseNumber and 0 from Val.
 */
#include "platform/runtime/numtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/regional.h"
#include "test_support.h"

namespace platform::runtime {
namespace {

namespace errnum = platform::automation::errnum;

struct FormatCase {
  double value;
  const char* us;
  const char* german;
};

// Rounding to 15 significant digits comes before the choice of layout. Nonzero magnitudes from
// 0.0001 to below 1E+15 are written plainly, others with a signed exponent of at least two digits.
// 0.1 + 0.2 gives 0.3 because its error sits in the 17th digit.
TEST(NumText, FormatDoubleWritesFifteenDigitsInBothLocales) {
  const FormatCase cases[] = {
      {0.0, "0", "0"},
      {-0.0, "0", "0"},
      {0.1, "0.1", "0,1"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1234.5, "1234.5", "1234,5"},
      {-2.5, "-2.5", "-2,5"},
      {100, "100", "100"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001, "1E-05", "1E-05"},
      {1.5e-5, "1.5E-05", "1,5E-05"},
      {-1e-300, "-1E-300", "-1E-300"},
      {1e14, "100000000000000", "100000000000000"},
      {123456789012345, "123456789012345", "123456789012345"},
      {1e15, "1E+15", "1E+15"},
      {1234567890123456, "1.23456789012346E+15", "1,23456789012346E+15"},
      {999999999999999.9, "1E+15", "1E+15"},  // rounding carries into the exponent
      {1e100, "1E+100", "1E+100"},
      {std::numeric_limits<double>::max(), "1.79769313486232E+308", "1,79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", "4,94065645841247E-324"},
  };
  for (const auto& c : cases) {
    {
      ScopedRegional us(RegionalSettings::EnglishUS());
      EXPECT_EQ(FormatDouble(c.value), c.us) << c.us;
    }
    ScopedRegional german(RegionalSettings::German());
    EXPECT_EQ(FormatDouble(c.value), c.german) << c.german;
  }
}

// With seven digits 1234567 still fits plainly, while the eight digits of 16777216 become
// 1.677722E+07. Widening to double first would expose the float's own error: 0.1f would read
// 0.100000001490116.
TEST(NumText, FormatSingleWritesSevenDigits) {
  ScopedRegional us(RegionalSettings::EnglishUS());
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {1.0f / 3, "0.3333333"},
      {1234567.0f, "1234567"},
      {16777216.0f, "1.677722E+07"},
      {1e-5f, "1E-05"},
      {-0.0f, "0"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSingle(c.value), c.text);

  ScopedRegional german(RegionalSettings::German());
  EXPECT_EQ(FormatSingle(2.5f), "2,5");
}

// The integer counts ten-thousandths, so 125000 is 12.5 and -1 is -0.0001. LLONG_MIN needs its own
// case: its magnitude is one above LLONG_MAX, so it cannot be negated as a signed 64-bit value.
TEST(NumText, FormatCurrencyDropsTrailingZeros) {
  ScopedRegional us(RegionalSettings::EnglishUS());
  const struct {
    long long scaled;
    const char* text;
  } cases[] = {
      {0, "0"},
      {10000, "1"},
      {125000, "12.5"},
      {-1, "-0.0001"},
      {12345678, "1234.5678"},
      {-10500, "-1.05"},
      {LLONG_MAX, "922337203685477.5807"},
      {LLONG_MIN, "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCurrency(c.scaled), c.text);

  ScopedRegional german(RegionalSettings::German());
  EXPECT_EQ(FormatCurrency(125000), "12,5");
}

// An empty optional marks a text that must be refused.
struct ParseCase {
  const char* text;
  std::optional<double> value;
};

// Runs a table under the settings the caller has installed. IsNumericText must agree with
// ParseNumber on each row, so the two cannot drift apart on what counts as a number.
void ExpectParses(const ParseCase* begin, const ParseCase* end) {
  for (const auto* c = begin; c != end; ++c) {
    const auto value = ParseNumber(c->text);
    EXPECT_EQ(value, c->value) << '"' << c->text << '"';
    EXPECT_EQ(IsNumericText(c->text), c->value.has_value()) << '"' << c->text << '"';
  }
}

// White space is allowed around a number but not inside it. A thousands separator needs a digit
// before it but no fixed group size, so 1,2,3 is 123. Too large an exponent is refused, too small
// a one gives 0. &H and &O values up to FFFF are taken as signed 16-bit, larger ones as signed
// 32-bit: &H8000 is 32768 - 65536 = -32768, while &H10000 stays 65536.
TEST(NumText, ParseNumberUnderEnglishSettings) {
  ScopedRegional us(RegionalSettings::EnglishUS());
  const ParseCase cases[] = {
      {"1", 1},
      {" 1 ", 1},
      {"\t-2.5\r\n", -2.5},
      {"+3", 3},
      {"1,000", 1000},
      {"1,2,3", 123},
      {"1,000.25", 1000.25},
      {"1,", 1},
      {".5", 0.5},
      {"-.5", -0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"2.5e-3", 0.0025},
      {"1d2", 100},
      {"1D-2", 0.01},
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // a tie rounds to even
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e-400", 0},
      {"&HFF", 255},
      {"&hff", 255},
      {"&H7FFF", 32767},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&H7FFFFFFF", 2147483647},
      {"&HFFFFFFFF", -1},
      {"&O17", 15},
      {"&o177777", -1},
      // Not numbers.
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {",", std::nullopt},
      {",1", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"1-", std::nullopt},
      {"1 2", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"&H", std::nullopt},
      {"&HG", std::nullopt},
      {"&O8", std::nullopt},
      {"&H100000000", std::nullopt},
      {"&Z1", std::nullopt},
  };
  ExpectParses(std::begin(cases), std::end(cases));
}

// 1,000.5 fails because a thousands separator follows the decimal comma, and .5 because one stands
// before any digit.
TEST(NumText, ParseNumberUnderGermanSettings) {
  ScopedRegional german(RegionalSettings::German());
  const ParseCase cases[] = {
      {"1,5", 1.5},
      {"1.5", 15},  // "." separates thousands here
      {"1.000,25", 1000.25},
      {",5", 0.5},
      {"-2,5e2", -250},
      {"&HFF", 255},
      {"1,2,3", std::nullopt},
      {"1,000.5", std::nullopt},
      {".5", std::nullopt},
  };
  ExpectParses(std::begin(cases), std::end(cases));
}

// Plain decimal texts, as downloaded pages hold them, read to the very value the reader gives
// any other form of the same number (here with a leading blank).
TEST(NumText, PlainDecimalsReadAsEveryOtherForm) {
  ScopedRegional us(RegionalSettings::EnglishUS());
  // The fixed seed and plain remainders, instead of a library distribution, produce the same texts
  // on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "-0.00",
                                    "00012.50",
                                    "20.00",
                                    "1000",
                                    "0.1",
                                    "2.2250738585072014e-308",
                                    "17976931348623157" + std::string(292, '0'),
                                    "1" + std::string(400, '0')};
  for (int i = 0; i < 2000; ++i) {
    std::string t = random() % 4 == 0 ? "-" : "";
    const int before = 1 + static_cast<int>(random() % 20), after = static_cast<int>(random() % 22);
    for (int k = 0; k < before; ++k) t += static_cast<char>('0' + random() % 10);
    if (after > 0) t += '.';
    for (int k = 0; k < after; ++k) t += static_cast<char>('0' + random() % 10);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const std::optional<double> plain = ParseNumber(t), other = ParseNumber(" " + t);
    // Stops the test on a mismatch, because both optionals are dereferenced below.
    ASSERT_EQ(plain.has_value(), other.has_value()) << t;
    if (plain) {
      // 0 and -0 compare equal, so a minus sign lost from -0.00 shows only here.
      EXPECT_EQ(std::signbit(*plain), std::signbit(*other)) << t;
      EXPECT_EQ(*plain, *other) << t;
    }
  }
}

// Val reads as far as the text still forms a number and ignores the rest. Blanks are skipped even
// between digits, so "1 2 3" is 123. An exponent without digits is dropped, which leaves 1 for
// "1e+x".
TEST(NumText, ValReadsTheLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},        {"abc", 0},    {"1 2 3", 123},   {" 12.5e2x", 1250}, {"\t\n42", 42},
      {"  - 5", -5},  {"-.5", -0.5}, {"+7", 7},        {"--5", 0},         {"1,5", 1},
      {"1.2.3", 1.2}, {"12abc", 12}, {"1e", 1},        {"1e+x", 1},        {"2d3", 2000},
      {"0.1", 0.1},   {"&HFF", 255}, {"&hff zz", 255}, {"&HFFFF", -1},     {"&H10000", 65536},
      {"&O17", 15},   {"&H", 0},     {"&X1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Val(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumText, ValIgnoresRegionalSettings) {
  ScopedRegional german(RegionalSettings::German());
  EXPECT_EQ(Val("1,5"), 1);
  EXPECT_EQ(Val("1.5"), 1.5);
}

// ParseNumber answers these two texts with an empty optional; Val returns a bare double and raises
// instead.
TEST(NumText, ValOverflowRaisesError6) {
  EXPECT_RUNTIME_ERROR(errnum::Overflow, Val("1e400"));
  EXPECT_RUNTIME_ERROR(errnum::Overflow, Val("&H100000000"));
}

// Fifteen digits cannot identify every double, so the text must survive exactly but the value only
// nearly: 1.0 / 3 comes back about 3.3E-16 lower, within the allowed 3.3E-15. A fixed tolerance
// would accept 0 for -1E-300.
TEST(NumText, FormattedNumbersParseBack) {
  const double values[] = {0.1, -2.5, 1.0 / 3, 1.5e-5, 1e15, 123456789012345, -1e-300};
  for (const auto& settings : {RegionalSettings::EnglishUS(), RegionalSettings::German()}) {
    ScopedRegional scope(settings);
    for (double v : values) {
      const std::string text = FormatDouble(v);
      const auto back = ParseNumber(text);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(FormatDouble(*back), text);
      EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << text;
    }
  }
}

}  // namespace
}  // namespace platform::runtime
