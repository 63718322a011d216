// Simple, linear-weighted and exponential moving averages and their lagged forms.
#include <cmath>

#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;

// The window sits at the start of the array: (1 + 2 + 3) / 3 = 2, where the last three values
// would give 4.
TEST(MvAvg, WindowUsesTheFirstValues) {
  Class1 c;
  Variant in = Ramp(5);
  std::int32_t lag = 3;
  // Starts at a value no average here can have, so a call that leaves it alone would be noticed.
  double out = -1;
  EXPECT_EQ(c.MvAvg_(in, lag, out), 0);
  EXPECT_EQ(out, 2);
  Variant three = Doubles({1, 2, 3}, 0);
  EXPECT_EQ(c.LinWgtMvAvg_(three, lag, out), 0);
  // The weights 1, 2, 3 grow toward the newest value: (1 + 4 + 9) / 6.
  EXPECT_EQ(out, 14.0 / 6.0);
  lag = 1;
  // A lag of 1 is under the minimum of 2. The code carries the minimum and the lag given, and the
  // earlier 14 / 6 must be cleared to 0.
  EXPECT_EQ(c.MvAvg_(in, lag, out), Code(38003, 2, 1));
  EXPECT_EQ(out, 0);
  lag = 6;
  EXPECT_EQ(c.MvAvg_(in, lag, out), Code(38002, 5, 6));
}

TEST(MvAvg, ElementArithmetic) {
  Class1 c;
  std::int32_t lag = 3;
  double out = 0;
  Variant mixed = Values({Variant(), "4", Variant(std::int16_t{5}), 100.0});  // Empty as 0, text read
  EXPECT_EQ(c.MvAvg_(mixed, lag, out), 0);
  // (0 + 4 + 5) / 3 = 3; the 100 lies beyond the window and must not count.
  EXPECT_EQ(out, 3);
  Variant text = Values({1.0, "abc", 3.0});
  // Run-time error 13 is a type mismatch and 94 an invalid use of Null, so unreadable text and
  // Null must stay distinguishable.
  EXPECT_EQ(c.MvAvg_(text, lag, out), RunTime(13));
  Variant null = Values({1.0, Variant::Null(), 3.0});
  EXPECT_EQ(c.LinWgtMvAvg_(null, lag, out), RunTime(94));
  EXPECT_EQ(c.LinWgtMvAvg_(text, lag, out), RunTime(13));
}

// Output lower bounds -3, 0, 1 and 5 all align with the input point by point.
TEST(MvAvgSingle, AlignsOutputOfAnyLowerBound) {
  for (std::int32_t lower : {-3, 0, 1, 5}) {
    Class1 c;
    Variant in = Ramp(5, 1), out = Blank(5, lower);
    std::int32_t lag = 3;
    EXPECT_EQ(c.MvAvgSingle_(in, out, lag), 0) << lower;
    // The first two points have no full window of three, so their elements keep the Empty they had
    // before the call.
    EXPECT_EQ(Elements(out), (Strings{"Empty", "Empty", "Double:2", "Double:3", "Double:4"})) << lower;
    Variant lw = Blank(5, lower);
    EXPECT_EQ(c.LinWgtMvAvgSingle_(in, lw, lag), 0) << lower;
    // Counted from the output's own lower bound, the third point is 14 / 6 and the last is (3 + 8
    // + 15) / 6 = 26 / 6.
    EXPECT_EQ(pa::CDbl(At(lw, lower + 2)), 14.0 / 6.0) << lower;
    EXPECT_EQ(pa::CDbl(At(lw, lower + 4)), 26.0 / 6.0) << lower;
  }
}

TEST(MvAvgSingle, ShortOutputFailsWithNullsLongOutputKeepsItsTail) {
  Class1 c;
  Variant in = Ramp(10), shortOut = Blank(8);
  std::int32_t lag = 3;
  // Eight elements cannot take ten points, which ends in error 9, subscript out of range. The
  // whole output must then be Null, including points that would have fitted.
  EXPECT_EQ(c.MvAvgSingle_(in, shortOut, lag), RunTime(9));
  EXPECT_TRUE(AllNull(shortOut));
  Variant shortZero = Blank(8, 0);
  EXPECT_EQ(c.LinWgtMvAvgSingle_(in, shortZero, lag), RunTime(9));
  EXPECT_TRUE(AllNull(shortZero));
  // The 7s show which elements are left alone: the two before the first full window and the two
  // past the end of the input.
  Variant five = Ramp(5), longOut = Doubles({7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(c.MvAvgSingle_(five, longOut, lag), 0);
  EXPECT_EQ(Elements(longOut),
            (Strings{"Double:7", "Double:7", "Double:2", "Double:3", "Double:4", "Double:7", "Double:7"}));
}

TEST(MvAvgSingle, NullFailsButLinearWeightedPassesNullThrough) {
  Class1 c;
  Variant in = Values({1.0, 2.0, Variant::Null(), 4.0, 5.0, 6.0});
  Variant a = Blank(6), b = Blank(6);
  std::int32_t lag = 2;
  EXPECT_EQ(c.MvAvgSingle_(in, a, lag), RunTime(94));
  EXPECT_TRUE(AllNull(a));
  EXPECT_EQ(c.LinWgtMvAvgSingle_(in, b, lag), 0);
  // With lag 2 the Null at point 3 spoils only the windows ending at points 3 and 4. The next one
  // recovers: (4 + 2 x 5) / 3 = 4.67.
  EXPECT_EQ(Elements(b), (Strings{"Empty", "Double:1.66666666666667", "Null", "Null",
                                  "Double:4.66666666666667", "Double:5.66666666666667"}));
}

// Input and output are one array, so each sum must still use original values: the third is 2 + 3 =
// 5, where the already written 3 would give 6.
TEST(SumSingle, MovingSumInPlace) {
  Class1 c;
  Variant a = Doubles({1, 2, 3, 4});
  std::int32_t lag = 2;
  EXPECT_EQ(c.SumSingle_(a, lag), 0);
  EXPECT_EQ(Elements(a), (Strings{"Double:0", "Double:3", "Double:5", "Double:7"}));
  Variant b = Values({1.0, "2", 3.0}, 0);
  // Lag 0 is accepted without an error code and turns every element into a Double 0, the text
  // included.
  lag = 0;
  EXPECT_EQ(c.SumSingle_(b, lag), 0);
  EXPECT_EQ(Elements(b), (Strings{"Double:0", "Double:0", "Double:0"}));
  Variant d = Values({1.0, "x", 3.0});
  lag = 2;
  EXPECT_EQ(c.SumSingle_(d, lag), RunTime(13));
  // As the array is also the input, a failure replaces the caller's data by Nulls.
  EXPECT_TRUE(AllNull(d));
}

// The factor is 2 / (3 + 1) = 0.5 and the seed is the first value, giving 1, 1.5, 2.25, 3.125,
// 4.0625. The first two are computed but reported as Integer 0, a different type from the Double 0
// of other methods.
TEST(ExpMvAvgSingle, LeadingValuesAreInteger0) {
  Class1 c;
  Variant in = Ramp(5), out = Blank(5);
  std::int32_t lag = 3;
  EXPECT_EQ(c.ExpMvAvgSingle_(in, out, lag), 0);
  EXPECT_EQ(Elements(out),
            (Strings{"Integer:0", "Integer:0", "Double:2.25", "Double:3.125", "Double:4.0625"}));
  Variant emptyFirst = Values({Variant(), 2.0, 2.0}), e = Blank(3);
  lag = 2;
  EXPECT_EQ(c.ExpMvAvgSingle_(emptyFirst, e, lag), 0);
  // The Empty seed counts as 0 and the factor is 2 / 3, so the second point is 0 / 3 + 2 x 2 / 3.
  EXPECT_EQ(pa::CDbl(At(e, 2)), 2.0 * 2.0 / 3.0);
  lag = 1;
  EXPECT_EQ(c.ExpMvAvgSingle_(in, out, lag), Code(38003, 2, 1));
  Variant three = Ramp(3);
  lag = 4;
  EXPECT_EQ(c.ExpMvAvgSingle_(three, out, lag), Code(38002, 3, 4));
}

// A short output is no error here, unlike in MvAvgSingle_: it receives as many points as it can
// hold. With lag 2 the factor is 2 / 3, so the second point is 1 / 3 + 4 / 3 = 1.67 and the third
// 1.67 / 3 + 2 = 2.56.
TEST(ExpMvAvgSingle, OutputBoundedByItsUpperBound) {
  struct {
    std::int32_t count, lower;
    double code;
    Strings expected;
  } cases[] = {
      // Shorter output: the first points, for any lower bound.
      {3, 1, 0, {"Integer:0", "Double:1.66666666666667", "Double:2.55555555555556"}},
      {3, 0, 0, {"Integer:0", "Double:1.66666666666667", "Double:2.55555555555556"}},
      {3, 4, 0, {"Integer:0", "Double:1.66666666666667", "Double:2.55555555555556"}},
      // Right length, lower bound 0 and above 1: every point written.
      {5,
       0,
       0,
       {"Integer:0", "Double:1.66666666666667", "Double:2.55555555555556", "Double:3.51851851851852",
        "Double:4.50617283950617"}},
      {5,
       3,
       0,
       {"Integer:0", "Double:1.66666666666667", "Double:2.55555555555556", "Double:3.51851851851852",
        "Double:4.50617283950617"}},
  };
  for (auto& tc : cases) {
    Class1 c;
    Variant in = Ramp(5), out = Blank(tc.count, tc.lower);
    std::int32_t lag = 2;
    EXPECT_EQ(c.ExpMvAvgSingle_(in, out, lag), tc.code) << tc.lower;
    EXPECT_EQ(Elements(out), tc.expected) << tc.count << " from " << tc.lower;
  }
}

// The bad element is point 2, which would only be reported as 0 with lag 3. It must fail all the
// same, because the recursion reads every point from the first.
TEST(ExpMvAvgSingle, ErrorsInTheRecursion) {
  Class1 c;
  std::int32_t lag = 3;
  Variant text = Values({1.0, "abc", 3.0, 4.0}), a = Blank(4);
  EXPECT_EQ(c.ExpMvAvgSingle_(text, a, lag), RunTime(13));
  EXPECT_TRUE(AllNull(a));
  Variant null = Values({1.0, Variant::Null(), 3.0, 4.0}), b = Blank(4);
  EXPECT_EQ(c.ExpMvAvgSingle_(null, b, lag), RunTime(94));
  EXPECT_TRUE(AllNull(b));
}

// The seed is (1 + 2 + 3) / 3 = 2 at the third point, then the factor 0.5 gives 3 and 4. Seeding
// with the first value would give 2.25 there.
TEST(ExpMvAvgPrSingle, SeededWithTheSimpleAverage) {
  Class1 c;
  Variant in = Ramp(5), out = Blank(5);
  std::int32_t lag = 3;
  EXPECT_EQ(c.ExpMvAvgPrSingle_(in, out, lag), 0);
  EXPECT_EQ(Elements(out), (Strings{"Integer:0", "Integer:0", "Double:2", "Double:3", "Double:4"}));
  // Lag 9: the factor is 0.2 in single precision.
  Variant ten = Doubles({0, 0, 0, 0, 0, 0, 0, 0, 0, 10}), o = Blank(10);
  lag = 9;
  EXPECT_EQ(c.ExpMvAvgPrSingle_(ten, o, lag), 0);
  // Nine zeros make the seed 0, so the last point is the factor times 10 and shows the factor's
  // precision directly. 0.2f widened to a Double is not 0.2, so the product must differ from 2; a
  // factor worked out in double precision would fail the next check.
  EXPECT_EQ(pa::CDbl(At(o, 10)), static_cast<double>(0.2f) * 10.0);
  EXPECT_NE(pa::CDbl(At(o, 10)), 2.0);
}

// The recursion starts from the first value, 1, though that point is reported as 0: then 0.5 x 1 +
// 0.5 x 2 = 1.5 and 0.5 x 1.5 + 0.5 x 3 = 2.25.
TEST(ExpMvAvgDrob, FactorGivenDirectly) {
  Class1 c;
  Variant in = Doubles({1, 2, 3}), out = Blank(3), factor(0.5);
  EXPECT_EQ(c.ExpMvAvgDrob_(in, out, factor), 0);
  EXPECT_EQ(Elements(out), (Strings{"Double:0", "Double:1.5", "Double:2.25"}));
  Variant textFactor("0.5"), out2 = Blank(3, 0);
  EXPECT_EQ(c.ExpMvAvgDrob_(in, out2, textFactor), 0);
  EXPECT_EQ(Elements(out2), (Strings{"Double:0", "Double:1.5", "Double:2.25"}));
  Variant bad("abc"), out3 = Blank(3);
  EXPECT_EQ(c.ExpMvAvgDrob_(in, out3, bad), RunTime(13));
  EXPECT_TRUE(AllNull(out3));
}

TEST(LagValue, WindowPicksAValue) {
  Class1 c;
  Variant in = Doubles({10, 20, 30, 40, 50});
  std::int32_t lag = 2;
  double out = 0;
  struct {
    Variant upDown;
    // With lag 2, 40 is the second value from the end and 10 the first of the array. Null must
    // choose like 1, while Empty chooses like 0.
    double expected;
  } cases[] = {{Variant(1.0), 40}, {Variant(std::int16_t{0}), 10}, {Variant(), 10}, {Variant::Null(), 40}};
  for (auto& tc : cases) {
    EXPECT_EQ(c.LagValue_(in, lag, tc.upDown, out), 0);
    EXPECT_EQ(out, tc.expected);
  }
  Variant one(1.0);
  lag = 0;
  // The smallest lag is 1 here, not the 2 the averages ask for.
  EXPECT_EQ(c.LagValue_(in, lag, one, out), Code(38001, 1, 0));
  Variant three = Ramp(3);
  lag = 4;
  EXPECT_EQ(c.LagValue_(three, lag, one, out), Code(38002, 3, 4));
}

// Each value moves two places on, so 4 and 5 drop off the end. For the two-element outputs the
// Nulls look the same as a normal lead-in, so only the return code shows the failure.
TEST(LagValueSingle, DelaysTheSeries) {
  struct {
    std::int32_t count, lower;
    double code;
    Strings expected;
  } cases[] = {
      {5, 1, 0, {"Null", "Null", "Double:1", "Double:2", "Double:3"}},
      {5, 0, 0, {"Null", "Null", "Double:1", "Double:2", "Double:3"}},
      {5, -3, 0, {"Null", "Null", "Double:1", "Double:2", "Double:3"}},
      {2, 1, RunTime(9), {"Null", "Null"}},
      {2, 0, RunTime(9), {"Null", "Null"}},
  };
  for (auto& tc : cases) {
    Class1 c;
    Variant in = Ramp(5), out = Blank(tc.count, tc.lower);
    std::int32_t lag = 2;
    EXPECT_EQ(c.LagValueSingle_(in, out, lag), tc.code) << tc.lower;
    EXPECT_EQ(Elements(out), tc.expected) << tc.count << " from " << tc.lower;
  }
}

// The two lead-ins differ: the delay of 2 gives Nulls, then the average of length 3 leaves two
// elements Empty. The first full average, (1 + 2 + 3) / 3 = 2, therefore lands on point 5.
TEST(LaggedAverages, KernelSeriesDelayed) {
  Class1 c;
  Variant in = Ramp(8), out = Blank(8);
  std::int32_t lag = 2, second = 3;
  EXPECT_EQ(c.LagMvAvgSingle_(in, out, lag, second), 0);
  EXPECT_EQ(Elements(out),
            (Strings{"Null", "Null", "Empty", "Empty", "Double:2", "Double:3", "Double:4", "Double:5"}));
  Variant e = Blank(8);
  EXPECT_EQ(c.LagExpMvAvgSingle_(in, e, lag, second), 0);
  EXPECT_EQ(Elements(e)[2], "Integer:0");
  EXPECT_EQ(Elements(e)[4], "Double:2.25");
}

// The cases pin down which check answers first when several could. 5 + 6 = 11 exceeds the ten
// points and gives each method its own code, while 12 with -5 sums to a fitting 7 and must still
// fail on the lag alone.
TEST(LaggedAverages, TestOrder) {
  Class1 c;
  Variant ten = Ramp(10), out = Blank(10);
  struct {
    double (Class1::*method)(Variant&, Variant&, std::int32_t&, std::int32_t&);
    std::int32_t lag, second;
    double code;
  } cases[] = {
      {&Class1::LagExpMvAvgSingle_, 1, 2, Code(38003, 2, 1)},
      {&Class1::LagExpMvAvgSingle_, 5, 6, Code(38006, 10, 11)},
      {&Class1::LagMvAvgSingle_, 5, 6, Code(38007, 10, 11)},
      {&Class1::LagLinWgtMvAvgSingle_, 5, 6, Code(38008, 10, 11)},
      {&Class1::LagMvAvgSingle_, 3, 1, Code(38003, 2, 1)},  // the kernel's check
      {&Class1::LagMvAvgSingle_, 12, -5, Code(38002, 10, 12)},
  };
  for (auto& tc : cases) {
    EXPECT_EQ((c.*tc.method)(ten, out, tc.lag, tc.second), tc.code) << tc.lag << " " << tc.second;
    // A rejected call must leave the output as it was, not fill it with Nulls as a run-time error
    // does; that also lets all cases share one array.
    EXPECT_EQ(Elements(out), Strings(10, "Empty"));
  }
}

}  // namespace
}  // namespace tavex::testing
