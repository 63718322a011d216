// A cell's shown text (Range.Text) under number formats with fractions, conditions and digits
// spread over literal text: the same as TEXT gives for that format.
#include "host_test_support.h"

namespace platform::host::testing {
namespace {

TEST(ShownText, FractionsConditionsAndDigitsAmongLiterals) {
  Book b;
  struct Case {
    double value;
    const char* format;
    const char* shown;  // worked out by hand
  } cases[] = {
      {4.34, "# ?/?", "4 1/3"},        // 0.34 is nearest 1/3 among ninths and below
      {4.34, "# ?\?/?\?", "4 17/50"},  // 0.34 = 17/50 exactly
      {0.5, "# ?/?", " 1/2"},          // no whole part: # shows nothing, the space stays
      {4, "# ?/?", "4    "},           // no fraction: spaces where it would stand
      {-4.34, "# ?/?", "-4 1/3"},
      {4.34, "?/?", "13/3"},  // no whole part in the format: improper
      {0.75, "?/8", "6/8"},   // the denominator written
      {5551234, "###-####", "555-1234"},
      {1234567, "0-00", "12345-67"},  // digits beyond the placeholders go first
      {12, "000-00", "000-12"},
      {5551234567, "[<=9999999]###-####;(###) ###-####", "(555) 123-4567"},
      {5551234, "[<=9999999]###-####;(###) ###-####", "555-1234"},
      {-3, "[>0]0;0", "3"},  // the second section shows no sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    b.R("A1")->SetValue(c.value);
    b.R("A1")->SetNumberFormat(c.format);
    EXPECT_EQ(CStr(b.R("A1")->Text()), c.shown);
    std::string quoted;
    for (const char* p = c.format; *p; ++p) quoted += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    b.R("B1")->SetFormula("=TEXT(A1,\"" + quoted + "\")");
    EXPECT_EQ(CStr(b.R("B1")->Value()), c.shown);
  }
}

}  // namespace
}  // namespace platform::host::testing
