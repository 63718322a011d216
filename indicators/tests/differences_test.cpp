// Differences of moving averages.
#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;

// The expected numbers fit two windows that end on the same element, first period minus second.
// For periods 4 and 2 over 1 to 6 that is the average of 1 to 4 less the average of 3 and 4: 2.5 -
// 3.5 = -1.
TEST(MvAvgDiff, TwoPeriodsOfOneWindow) {
  Class1 c;
  Variant in = Ramp(6);
  struct {
    std::int32_t lag1, lag2;
    double out;
  } cases[] = {{4, 2, -1}, {2, 4, 1}, {3, 3, 0}};
  for (auto& tc : cases) {
    // Starting from 99 shows that the 0 for equal periods is really written.
    double out = 99;
    EXPECT_EQ(c.MvAvgDiff_(in, tc.lag1, tc.lag2, out), 0);
    EXPECT_EQ(out, tc.out) << tc.lag1 << " " << tc.lag2;
  }
  double out = 99;
  std::int32_t one = 1, four = 4, seven = 7;
  EXPECT_EQ(c.LinWgtMvAvgDiff_(in, four, one, out), Code(38003, 2, 1));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(c.MvAvgDiff_(in, seven, four, out), Code(38002, 6, 7));
  // Every element after the shift is converted, also those the averages do not use.
  Variant tail = Values({1.0, 2.0, 3.0, 4.0, "x"});
  std::int32_t two = 2;
  // Periods 4 and 2 need just the first four values, so error 13 can come only from the fifth.
  EXPECT_EQ(c.MvAvgDiff_(tail, four, two, out), RunTime(13));
}

TEST(LagMvAvgDiff, ChangeOfTheWindowAverage) {
  Class1 c;
  Variant ten = Ramp(10), five = Ramp(5);
  std::int32_t lag = 3, mv = 4;
  double out = 0;
  // The second window starts lag - 1 = 2 elements later: the average of 1 to 4 less that of 3 to 6
  // is 2.5 - 4.5 = -2. It ends at element lag + mv - 1 = 6, the count that the next check finds
  // missing.
  EXPECT_EQ(c.LagMvAvgDiff_(ten, lag, mv, out), 0);
  EXPECT_EQ(out, -2);
  EXPECT_EQ(c.LagMvAvgDiff_(five, lag, mv, out), Code(38009, 5, 6));
  lag = 6, mv = 6;
  EXPECT_EQ(c.LagMvAvgDiff_(ten, lag, mv, out), Code(38009, 10, 11));
  // The window of 4 is valid, so the refusal concerns the lag, whose minimum is also 2.
  lag = 1, mv = 4;
  EXPECT_EQ(c.LagLinWgtMvAvgDiff_(ten, lag, mv, out), Code(38003, 2, 1));
}

// Equal periods follow the same rule as unequal ones: Null before the (larger) period.
TEST(MvAvgDiffSingle, NullBeforeTheLargerPeriodAlsoWhenEqual) {
  struct {
    std::int32_t lag1, lag2, lower;
    Strings expected;
  } cases[] = {
      {2, 3, 1, {"Null", "Null", "Double:0.5", "Double:0.5", "Double:0.5", "Double:0.5"}},
      {3, 2, 0, {"Null", "Null", "Double:-0.5", "Double:-0.5", "Double:-0.5", "Double:-0.5"}},
      {3, 3, 1, {"Null", "Null", "Double:0", "Double:0", "Double:0", "Double:0"}},
      {3, 3, -3, {"Null", "Null", "Double:0", "Double:0", "Double:0", "Double:0"}},
  };
  for (auto& tc : cases) {
    Class1 c;
    // The output's lower bound varies while the expected list stays put: results go by position in
    // the array, not by index. On a series rising by 1, a two-value average exceeds the
    // three-value one by 0.5.
    Variant in = Ramp(6, 0), out = Blank(6, tc.lower);
    EXPECT_EQ(c.MvAvgDiffSingle_(in, out, tc.lag1, tc.lag2), 0);
    EXPECT_EQ(Elements(out), tc.expected) << tc.lag1 << " " << tc.lag2 << " " << tc.lower;
  }
  Class1 c;
  Variant in = Ramp(6), out = Blank(6);
  std::int32_t three = 3;
  EXPECT_EQ(c.ExpMvAvgDiffSingle_(in, out, three, three), 0);
  EXPECT_EQ(Elements(out), (Strings{"Null", "Null", "Double:0", "Double:0", "Double:0", "Double:0"}));
}

TEST(MvAvgDiffSingle, KernelsDecideUnequalLengths) {
  Class1 c;
  std::int32_t two = 2, three = 3, one = 1;
  Variant in = Ramp(6), shortOut = Doubles({7, 7, 7, 7});
  // Four outputs for six inputs end in a subscript error here, while the exponential form below
  // accepts the same array and returns 0.
  EXPECT_EQ(c.MvAvgDiffSingle_(in, shortOut, two, three), RunTime(9));
  EXPECT_EQ(Elements(shortOut), Strings(4, "Double:7"));  // only the temporary was cleared
  EXPECT_EQ(c.ExpMvAvgDiffSingle_(in, shortOut, two, three), 0);
  EXPECT_EQ(Elements(shortOut)[0], "Null");
  Variant longOut = Blank(8);
  EXPECT_EQ(c.MvAvgDiffSingle_(in, longOut, two, three), 0);
  // The subtraction covers the whole output, even the eighth position, which has no input.
  EXPECT_EQ(Elements(longOut)[7], "Integer:0");  // Empty - Empty
  EXPECT_EQ(c.LinWgtMvAvgDiffSingle_(in, longOut, one, three), Code(38003, 2, 1));
}

TEST(LagMvAvgDiffSingle, ChangeOfTheAverageSeries) {
  Class1 c;
  Variant in = Ramp(8), out = Blank(8);
  std::int32_t lag = 2, mv = 3;
  // The first value stands at position lag + mv - 1 = 4: the average of 1 to 3 less that of 2 to
  // 4, 2 - 3 = -1.
  EXPECT_EQ(c.LagMvAvgDiffSingle_(in, out, lag, mv), 0);
  EXPECT_EQ(Elements(out), (Strings{"Null", "Null", "Null", "Double:-1", "Double:-1", "Double:-1",
                                    "Double:-1", "Double:-1"}));
  Variant seven = Blank(7);
  // Unlike MvAvgDiffSingle_, this method checks the output's length first and leaves a short one
  // untouched.
  EXPECT_EQ(c.LagMvAvgDiffSingle_(in, seven, lag, mv), Code(38011));
  EXPECT_EQ(Elements(seven), Strings(7, "Empty"));
}

TEST(LagExpMvAvgDiffSingle, OwnCountTest) {
  Class1 c;
  Variant in = Ramp(10), out = Blank(10);
  std::int32_t lag = 5, exp = 6;
  // The count required is the full sum of both periods, 5 + 6 = 11, so ten values are refused; 4 +
  // 6 = 10 just fits.
  EXPECT_EQ(c.LagExpMvAvgDiffSingle_(in, out, lag, exp), Code(38006, 10, 11));
  lag = 4;
  EXPECT_EQ(c.LagExpMvAvgDiffSingle_(in, out, lag, exp), 0);
  const Strings e = Elements(out);
  EXPECT_EQ(e[7], "Null");  // positions before Lag + LagExp - 1
  EXPECT_NE(e[8], "Null");
}

}  // namespace
}  // namespace tavex::testing
