/*
 * Checks the string functions, which count positions from 1 and work on bytes. Searching,
 * splitting, replacing and comparing take a CompareMethod, where Text ignores the case of ASCII
 * letters and Binary does not. Arguments outside the permitted range raise an invalid procedure
 * call, while a position past the end of the text merely gives 0 or an empty text. Most tests run
 * a table of cases and then check defaults and errors singly.
 */
#include "platform/runtime/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace platform::runtime {
namespace {

namespace errnum = platform::automation::errnum;
constexpr auto kInvalid = errnum::InvalidProcedureCall;
constexpr auto kText = CompareMethod::Text;
constexpr auto kBinary = CompareMethod::Binary;

// 0 means not found. The empty text is found at start as long as start is at most one past the
// end: in "abc" 4 gives 4, but 5 gives 0.
TEST(Strings, InStrFindsFromStart) {
  const struct {
    std::int64_t start;
    const char* text;
    const char* find;
    CompareMethod compare;
    std::int64_t expected;
  } cases[] = {
      {1, "abc", "b", kBinary, 2},    {1, "abcb", "cb", kBinary, 3},  {3, "abcb", "b", kBinary, 4},
      {5, "abcb", "b", kBinary, 0},                                // past the end
      {1, "abc", "abcd", kBinary, 0}, {1, "abc", "", kBinary, 1},  // the empty text is found at start
      {4, "abc", "", kBinary, 4},     {5, "abc", "", kBinary, 0},     {1, "", "", kBinary, 1},
      {1, "", "a", kBinary, 0},       {1, "ABC", "b", kBinary, 0},    {1, "ABC", "b", kText, 2},
      {1, "xAbC", "aBc", kText, 2},   {1, "a\xC4", "\xE4", kText, 0},  // only ASCII letters fold
  };
  for (const auto& c : cases)
    EXPECT_EQ(InStr(c.start, c.text, c.find, c.compare), c.expected)
        << c.start << " \"" << c.text << "\" \"" << c.find << '"';
  EXPECT_EQ(InStr("hello world", "o"), 5);
  EXPECT_EQ(InStr("HELLO", "l", kText), 3);
  // Start is checked before the search, so even the empty text, which is otherwise found at once,
  // raises for -1.
  EXPECT_RUNTIME_ERROR(kInvalid, InStr(0, "abc", "a"));
  EXPECT_RUNTIME_ERROR(kInvalid, InStr(-1, "abc", ""));
}

// Start limits where a match may end, not where it begins, and -1 stands for the end of the text.
// With start 5 in "abcabc" the later "bc" covers 5 and 6 and is passed over, so the answer is 2.
// Matches may overlap: the last "aa" in "aaa" is at 2.
TEST(Strings, InStrRevFindsTheLastOccurrenceEndingByStart) {
  const struct {
    const char* text;
    const char* find;
    std::int64_t start;
    CompareMethod compare;
    std::int64_t expected;
  } cases[] = {
      {"abcabc", "bc", -1, kBinary, 5}, {"abcabc", "bc", 6, kBinary, 5},
      {"abcabc", "bc", 5, kBinary, 2},  // the match at 5 ends at 6
      {"abcabc", "bc", 2, kBinary, 0},  {"aaa", "aa", -1, kBinary, 2},
      {"abc", "abcd", -1, kBinary, 0},  {"abc", "a", 4, kBinary, 0},  // start past the end
      {"abc", "", -1, kBinary, 3},      {"abc", "", 2, kBinary, 2},
      {"", "", -1, kBinary, 0},         {"", "a", -1, kBinary, 0},
      {"ABC", "b", -1, kBinary, 0},     {"ABCB", "b", -1, kText, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InStrRev(c.text, c.find, c.start, c.compare), c.expected)
        << '"' << c.text << "\" \"" << c.find << "\" " << c.start;
  // -1 is the only negative start accepted, and 0 is an error instead of a search that finds
  // nothing.
  EXPECT_RUNTIME_ERROR(kInvalid, InStrRev("abc", "a", 0));
  EXPECT_RUNTIME_ERROR(kInvalid, InStrRev("abc", "a", -2));
}

// Lengths beyond the end are cut to what is there, and a start just past the end gives an empty
// text. Only a start below 1 or a negative length is an error.
TEST(Strings, MidLeftRightCutByBytes) {
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 2), "bcdef");
  EXPECT_EQ(Mid("abc", 3, 10), "c");
  EXPECT_EQ(Mid("abc", 4), "");
  EXPECT_EQ(Mid("abc", 1, 0), "");
  EXPECT_EQ(Left("abc", 2), "ab");
  EXPECT_EQ(Left("abc", 0), "");
  EXPECT_EQ(Left("abc", 5), "abc");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Right("abc", 0), "");
  EXPECT_EQ(Right("abc", 5), "abc");
  EXPECT_EQ(Len(""), 0);
  EXPECT_EQ(Len("\xC3\xA4"), 2);  // bytes, not characters

  EXPECT_RUNTIME_ERROR(kInvalid, Mid("abc", 0));
  EXPECT_RUNTIME_ERROR(kInvalid, Mid("abc", 1, -2));
  EXPECT_RUNTIME_ERROR(kInvalid, Left("abc", -1));
  EXPECT_RUNTIME_ERROR(kInvalid, Right("abc", -1));
}

// The limit counts parts, not cuts, and the last part keeps the rest with its delimiters: "a,b,c"
// with limit 2 gives "a" and "b,c". An empty text gives no parts at all, whereas an empty
// delimiter gives the whole text as one part.
TEST(Strings, SplitKeepsEmptyPartsAndHonoursTheLimit) {
  using Parts = std::vector<std::string>;
  const struct {
    const char* text;
    const char* delimiter;
    std::int64_t limit;
    CompareMethod compare;
    Parts expected;
  } cases[] = {
      {"a,,b", ",", -1, kBinary, {"a", "", "b"}},
      {"a,b,", ",", -1, kBinary, {"a", "b", ""}},
      {",", ",", -1, kBinary, {"", ""}},
      {"abc", ",", -1, kBinary, {"abc"}},
      {"", ",", -1, kBinary, {}},
      {"a,b", "", -1, kBinary, {"a,b"}},
      {"a::b::c", "::", -1, kBinary, {"a", "b", "c"}},
      {"a,b,c", ",", 1, kBinary, {"a,b,c"}},
      {"a,b,c", ",", 2, kBinary, {"a", "b,c"}},
      {"a,b", ",", 5, kBinary, {"a", "b"}},
      {"a,b", ",", 0, kBinary, {}},
      {"aXbxc", "x", -1, kBinary, {"aXb", "c"}},
      {"aXbxc", "x", -1, kText, {"a", "b", "c"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Split(c.text, c.delimiter, c.limit, c.compare), c.expected)
        << '"' << c.text << "\" \"" << c.delimiter << "\" " << c.limit;
  EXPECT_EQ(Split("one two  three"), (Parts{"one", "two", "", "three"}));
  EXPECT_RUNTIME_ERROR(kInvalid, Split("a,b", ",", -2));
}

TEST(Strings, JoinUndoesSplit) {
  EXPECT_EQ(Join({"a", "", "b"}, ","), "a,,b");
  EXPECT_EQ(Join({}, ","), "");
  EXPECT_EQ(Join({"x"}, ","), "x");
  EXPECT_EQ(Join({"a", "b"}), "a b");
  // Works only because Split keeps empty parts, including those at either end; dropping them would
  // turn "a,b," into "a,b".
  for (const char* text : {"a,,b", ",", "a,b,", "abc"}) EXPECT_EQ(Join(Split(text, ","), ","), text);
}

// Text before start is left out of the result, even when nothing is replaced. Start 3 in "abcabc"
// works on "cabc" and gives "caXc"; start 2 with count 0 gives "bcabc". A count of -1 replaces
// without limit.
TEST(Strings, ReplaceStartsTheResultAtStart) {
  const struct {
    const char* text;
    const char* find;
    const char* replacement;
    std::int64_t start, count;
    CompareMethod compare;
    const char* expected;
  } cases[] = {
      {"abcabc", "b", "X", 1, -1, kBinary, "aXcaXc"}, {"abcabc", "b", "X", 3, -1, kBinary, "caXc"},
      {"abcabc", "b", "X", 1, 1, kBinary, "aXcabc"},  {"abcabc", "b", "X", 1, 0, kBinary, "abcabc"},
      {"abcabc", "b", "X", 2, 0, kBinary, "bcabc"},   {"abcabc", "b", "", 1, -1, kBinary, "acac"},
      {"aaa", "a", "aa", 1, -1, kBinary, "aaaaaa"},  // replacements are not searched again
      {"aaaa", "aa", "b", 1, -1, kBinary, "bb"},      {"ABab", "a", "x", 1, -1, kBinary, "ABxb"},
      {"ABab", "a", "x", 1, -1, kText, "xBxb"},       {"abc", "", "X", 2, -1, kBinary, "bc"},
      {"abc", "b", "X", 4, -1, kBinary, ""},          {"", "a", "X", 1, -1, kBinary, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Replace(c.text, c.find, c.replacement, c.start, c.count, c.compare), c.expected)
        << '"' << c.text << "\" \"" << c.find << "\" " << c.start << ' ' << c.count;
  EXPECT_RUNTIME_ERROR(kInvalid, Replace("abc", "a", "b", 0));
  EXPECT_RUNTIME_ERROR(kInvalid, Replace("abc", "a", "b", 1, -2));
}

TEST(Strings, TrimRemovesSpacesOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(LTrim("  a b  "), "a b  ");
  EXPECT_EQ(RTrim("  a b  "), "  a b");
  // The outer characters are a tab and a line feed, so the blanks next to them are not at the ends
  // and stay.
  EXPECT_EQ(Trim("\t a \n"), "\t a \n");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(LTrim(""), "");
  EXPECT_EQ(RTrim("   "), "");
}

// Bytes above 127 pass through unchanged, which keeps multi-byte characters intact.
TEST(Strings, CaseChangesAsciiLettersOnly) {
  EXPECT_EQ(UCase("aBc1-z\xE4"), "ABC1-Z\xE4");
  EXPECT_EQ(LCase("AbC1-Z\xC4"), "abc1-z\xC4");
  EXPECT_EQ(UCase(""), "");
}

// The result is exactly -1, 0 or 1, so callers may compare it with those values. The "_" row fixes
// the direction of case folding: "_" is 95, below "a" at 97 but above "A" at 65, so -1 comes out
// only when letters fold to lower case.
TEST(Strings, StrCompOrdersBytesOrIgnoresCase) {
  const struct {
    const char* a;
    const char* b;
    CompareMethod compare;
    int expected;
  } cases[] =
      {
          {"a", "b", kBinary, -1}, {"b", "a", kBinary, 1},    {"a", "a", kBinary, 0},
          {"", "", kBinary, 0},    {"", "a", kBinary, -1},    {"ab", "abc", kBinary, -1},
          {"a", "A", kBinary, 1},  {"a", "A", kText, 0},      {"abc", "ABD", kText, -1},
          {"ABC", "ab", kText, 1}, {"\x80", "a", kBinary, 1},  // bytes compare unsigned
          {"_", "a", kText, -1},
      };
  for (const auto& c : cases)
    EXPECT_EQ(StrComp(c.a, c.b, c.compare), c.expected) << '"' << c.a << "\" \"" << c.b << '"';
}

TEST(Strings, RepeatedAndSingleCharacters) {
  EXPECT_EQ(Space(3), "   ");
  EXPECT_EQ(Space(0), "");
  EXPECT_EQ(String(3, 'A'), "AAA");
  EXPECT_EQ(String(0, 'A'), "");
  // The expected value is built with a length, because a zero byte in a plain literal would end
  // the text early.
  EXPECT_EQ(String(2, 0), std::string(2, '\0'));
  EXPECT_EQ(String(1, 255), "\xFF");
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Chr(0), std::string(1, '\0'));
  EXPECT_EQ(Chr(255), "\xFF");
  EXPECT_EQ(Asc("ABC"), 65);
  EXPECT_EQ(Asc("\xFF"), 255);
  // Codes 128 and 255 would come back negative if Asc returned a signed char unconverted.
  for (int code : {0, 1, 127, 128, 255}) EXPECT_EQ(Asc(Chr(code)), code);

  EXPECT_RUNTIME_ERROR(kInvalid, Space(-1));
  EXPECT_RUNTIME_ERROR(kInvalid, String(-1, 'A'));
  EXPECT_RUNTIME_ERROR(kInvalid, String(1, 256));
  EXPECT_RUNTIME_ERROR(kInvalid, String(1, -1));
  EXPECT_RUNTIME_ERROR(kInvalid, Chr(256));
  EXPECT_RUNTIME_ERROR(kInvalid, Chr(-1));
  EXPECT_RUNTIME_ERROR(kInvalid, Asc(""));
}

// The argument's type sets the width of a negative number: -1 gives FFFF as a 16-bit value and
// FFFFFFFF as an int. Leading zeros are not written. Oct(-1) splits 32 bits into groups of three,
// which leaves two bits for the leading 3, followed by ten 7s.
TEST(Strings, HexAndOctUseTwosComplementOfTheirWidth) {
  EXPECT_EQ(Hex(255), "FF");
  EXPECT_EQ(Hex(0), "0");
  EXPECT_EQ(Hex(-1), "FFFFFFFF");
  EXPECT_EQ(Hex(std::numeric_limits<std::int32_t>::min()), "80000000");
  EXPECT_EQ(Hex(std::int16_t{-1}), "FFFF");
  EXPECT_EQ(Hex(std::int16_t{255}), "FF");
  EXPECT_EQ(Hex(std::numeric_limits<std::int16_t>::min()), "8000");
  EXPECT_EQ(Oct(8), "10");
  EXPECT_EQ(Oct(0), "0");
  EXPECT_EQ(Oct(-1), "37777777777");
}

}  // namespace
}  // namespace platform::runtime
