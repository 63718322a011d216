/*
 * Table-driven GoogleTest cases pin down how RegExp searches, captures, replaces and reports
 * errors. In the table tests a new object is built per row, so no pattern or flag leaks into the
 * next one; the last test instead reuses one object to see that changed settings are picked up.
 * Search results pass through a helper that flattens a match collection into plain value-and-index
 * pairs, which a whole row can compare at once. Indexes count from 0 and lengths are in bytes.
 */
#include "platform/regex/regexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/error.h"

namespace platform::regex {
namespace {

// Text and position are compared together, so the right text at a wrong index still fails.
struct Found {
  std::string value;
  std::int32_t first_index;
  bool operator==(const Found&) const = default;
};

// GoogleTest uses this operator to print a mismatch. The quotes keep an empty match visible, as in
// ''@3.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "'" << f.value << "'@" << f.first_index;
}

std::vector<Found> All(RegExp& re, const std::string& text) {
  std::vector<Found> out;
  const MatchCollection matches = re.Execute(text);
  for (std::int32_t i = 0; i < matches.Count(); ++i) {
    const Match& m = matches.Item(i);
    // A non-fatal check: a wrong length is reported and the remaining matches are still collected.
    EXPECT_EQ(m.Length(), static_cast<std::int32_t>(m.Value().size()));
    out.push_back({m.Value(), m.FirstIndex()});
  }
  return out;
}

// In the row for "^$" the text a, CR, CR, b has its one empty line between the two CRs, hence
// index 2. In the "a*" row the search finds nothing at "b", takes "aaa" at 1, and still reports
// the empty match at the end of the text, index 4.
TEST(RegExpTest, ExecuteFindsTheMatchesTheFlagsAllow) {
  struct Case {
    const char* pattern;
    bool global, multiline, ignore_case;
    std::string text;
    std::vector<Found> expected;
  } cases[] = {
      {"\\d+", false, false, false, "a12b345", {{"12", 1}}},
      {"\\d+", true, false, false, "a12b345", {{"12", 1}, {"345", 4}}},
      // After an empty match the search moves on one character.
      {"x*", true, false, false, "abc", {{"", 0}, {"", 1}, {"", 2}, {"", 3}}},
      {"a*", true, false, false, "baaa", {{"", 0}, {"aaa", 1}, {"", 4}}},
      // Anchors: the whole text without Multiline, each line with it, at LF and at CR.
      {"^\\w+$", true, false, false, "one\ntwo", {}},
      {"^\\w+$", true, false, false, "one\n", {}},
      {"^\\w+$",
       true,
       true,
       false,
       "one\ntwo\rthree\r\nfour",
       {{"one", 0}, {"two", 4}, {"three", 8}, {"four", 15}}},
      {"^$", true, true, false, "a\r\rb", {{"", 2}}},
      {"[$^]", true, true, false, "a^b$", {{"^", 1}, {"$", 3}}},
      {"\\^\\$", true, true, false, "^$", {{"^$", 0}}},
      {"abc", true, false, true, "xABCabc", {{"ABC", 1}, {"abc", 4}}},
      {"abc", true, false, false, "xABCabc", {{"abc", 4}}},
      {".", true, false, false, "a\nb", {{"a", 0}, {"b", 2}}},
      // Positions count bytes; a character of several bytes is one "." and one step.
      {".", true, false, false, "\xC3\xA9z", {{"\xC3\xA9", 0}, {"z", 2}}},
      {"", true, false, false, "\xC3\xA9", {{"", 0}, {"", 2}}},
      // Bytes that are no UTF-8 are text, not an error.
      {"b",
       true,
       false,
       false,
       "\xFF"
       "b\xC3",
       {{"b", 1}}},
  };
  for (const Case& c : cases) {
    // The std::string in the middle is needed because two C strings cannot be added.
    SCOPED_TRACE(c.pattern + std::string(" on ") + c.text);
    RegExp re;
    re.Pattern(c.pattern);
    re.Global(c.global);
    re.Multiline(c.multiline);
    re.IgnoreCase(c.ignore_case);
    EXPECT_EQ(All(re, c.text), c.expected);
    // Test must agree with Execute, and an empty match counts as a match.
    EXPECT_EQ(re.Test(c.text), !c.expected.empty());
  }
}

TEST(RegExpTest, SubMatchesHoldEachGroupAndEmptyForOnesThatDidNotTakePart) {
  RegExp re;
  re.Pattern("^<\\!--\\s+([a-z]+)(\\d+)\\.([\\w\\d\\.]+)\\s+.+-->$");
  // The comment stands on the third line of the text, so "^" and "$" reach it only with Multiline
  // on.
  re.Multiline(true);
  const MatchCollection matches = re.Execute("Date,Open\n1,2\n<!-- srv7.example.net uncompressed -->\n");
  // A fatal assertion, because Item(0) raises when there is no match.
  ASSERT_EQ(matches.Count(), 1);
  const SubMatches& groups = matches.Item(0).SubMatches();
  ASSERT_EQ(groups.Count(), 3);
  EXPECT_EQ(groups.Item(0), "srv");
  EXPECT_EQ(groups.Item(1), "7");
  EXPECT_EQ(groups.Item(2), "example.net");

  re.Pattern("(a)|(b)");
  const MatchCollection other = re.Execute("b");
  ASSERT_EQ(other.Count(), 1);
  // Item gives "" for a group that took no part, so Matched is what tells it from a group that
  // matched empty text.
  EXPECT_FALSE(other.Item(0).SubMatches().Matched(0));
  EXPECT_EQ(other.Item(0).SubMatches().Item(0), "");
  EXPECT_TRUE(other.Item(0).SubMatches().Matched(1));
  // Groups are numbered from 0, so with two groups index 2 is the first one out of range.
  EXPECT_THROW(other.Item(0).SubMatches().Item(2), automation::Error);
  EXPECT_THROW(other.Item(1), automation::Error);
}

// With one group "$10" reads as "$1" followed by "0", giving "a0"; with ten groups it is the
// tenth, so "$10$1" gives "ja". The "x*" row has four empty matches in "abc", at 0, 1, 2 and 3,
// and the unmatched letters are copied between the dashes.
TEST(RegExpTest, ReplaceReadsTheDollarForms) {
  struct Case {
    const char* pattern;
    bool global;
    std::string text, replacement, expected;
  } cases[] = {
      {"(\\w+)=(\\d+)", true, "a=1, b=2", "$2=$1", "1=a, 2=b"},
      {"(\\w+)=(\\d+)", false, "a=1, b=2", "$2=$1", "1=a, b=2"},
      {"\\d", true, "a1b2", "[$&]", "a[1]b[2]"},
      {"\\d", true, "a1b2", "$$", "a$b$"},
      {"b", false, "abc", "<$`|$'>", "a<a|c>c"},
      // A group that does not exist stays as written; two digits win when that group exists.
      {"(a)", true, "a", "$2$0$", "$2$0$"},
      {"(a)", true, "a", "$10", "a0"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", true, "abcdefghij", "$10$1", "ja"},
      {"x(y)?", true, "x", "[$1]", "[]"},
      {"x*", true, "abc", "-", "-a-b-c-"},
      {"q", true, "abc", "-", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + std::string(" with ") + c.replacement);
    RegExp re;
    re.Pattern(c.pattern);
    re.Global(c.global);
    EXPECT_EQ(re.Replace(c.text, c.replacement), c.expected);
  }
}

TEST(RegExpTest, ABadPatternRaisesTheScriptErrorWhenUsed) {
  struct Case {
    const char* pattern;
    std::int32_t number;
    const char* description;
  } cases[] = {
      {"a(b", kExpectedParen, "Expected ')' in regular expression"},
      {"[ab", kExpectedBracket, "Expected ']' in regular expression"},
      {"*a", kUnexpectedQuantifier, "Unexpected quantifier"},
      {"[z-a]", kInvalidRange, "Invalid range in character set"},
      {"a)", kSyntaxError, "Syntax error in regular expression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegExp re;
    re.Pattern(c.pattern);  // setting the pattern is no error yet
    // The same object is used three times, so the error has to come from each entry point and not
    // just from the first use.
    for (int use = 0; use < 3; ++use) {
      try {
        if (use == 0) re.Execute("x");
        if (use == 1) re.Test("x");
        if (use == 2) re.Replace("x", "y");
        // Reached only when the call returned normally; the loop then goes on to the next entry
        // point.
        ADD_FAILURE() << "no error on use " << use;
      } catch (const automation::Error& e) {
        EXPECT_EQ(e.Number(), c.number);
        EXPECT_EQ(e.Description(), c.description);
        EXPECT_EQ(e.Source(), kErrorSource);
      }
    }
  }
}

// Settings stay in force until changed: IgnoreCase is still on when "^b" is tried, and Multiline
// alone turns that result around. After the bad pattern "(" the object must work again once a good
// one is set.
TEST(RegExpTest, ChangingPatternOrFlagsTakesEffectOnTheNextUse) {
  RegExp re;
  re.Pattern("a");
  EXPECT_FALSE(re.Test("A"));
  re.IgnoreCase(true);
  EXPECT_TRUE(re.Test("A"));
  re.Pattern("^b");
  EXPECT_FALSE(re.Test("a\nb"));
  re.Multiline(true);
  EXPECT_TRUE(re.Test("a\nb"));
  re.Pattern("(");
  EXPECT_THROW(re.Test("x"), automation::Error);
  re.Pattern("x");
  EXPECT_TRUE(re.Test("x"));
}

}  // namespace
}  // namespace platform::regex
