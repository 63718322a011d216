// Changes, gain and loss statistics, extremes and deviations, performance and crossings,
// linear regression.
#include <cmath>

#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;
using WindowMethod = double (Class1::*)(Variant&, std::int32_t&, double&);
using SeriesMethod = double (Class1::*)(Variant&, Variant&, std::int32_t&);

// One call of a window method and what it must produce: code is the returned status, 0 for
// success, and out is the value written through the reference.
struct WindowCase {
  const char* name;
  WindowMethod method;
  std::int32_t lag;
  double code, out;
};

// Each case gets a new Class1, so no state passes from one to the next, and its own copy of the
// lag, which the methods take by non-const reference. Starting out at 99 shows that a refused call
// resets it to 0.
void RunWindowCases(Variant& in, std::initializer_list<WindowCase> cases) {
  for (const auto& tc : cases) {
    Class1 c;
    std::int32_t lag = tc.lag;
    double out = 99;
    EXPECT_EQ((c.*tc.method)(in, lag, out), tc.code) << tc.name;
    EXPECT_DOUBLE_EQ(out, tc.out) << tc.name;
  }
}

TEST(Changes, WindowMethods) {
  // The window is the first Lag values: the change is 4 - 1 = 3, the velocity 3 / 3 and the
  // percentage 100 * 3 / 1. Acceleration also reads the next stretch, which shares the point 4:
  // (11 - 4) - (4 - 1) = 4, divided by 3 * 3.
  Variant in = Doubles({1, 2, 4, 7, 11}, 0);
  RunWindowCases(in, {
                         {"Change_", &Class1::Change_, 3, 0, 3},
                         {"Velocity_", &Class1::Velocity_, 3, 0, 1},
                         {"PercentChange_", &Class1::PercentChange_, 3, 0, 300},
                         {"Acceleration_", &Class1::Acceleration_, 3, 0, 4.0 / 9.0},
                         {"Change_ lag 1", &Class1::Change_, 1, Code(38003, 2, 1), 0},
                         {"Acceleration_ lag 1", &Class1::Acceleration_, 1, Code(38003, 2, 1), 0},
                         {"Acceleration_ too few", &Class1::Acceleration_, 6, Code(38002, 5, 6), 0},
                     });
  Variant four = Ramp(4);
  // Acceleration also compares the lag with half the count. Four values have a half of 2, so lag 3
  // is refused, and the code carries 2 and 3.
  RunWindowCases(four, {{"Acceleration_ above half", &Class1::Acceleration_, 3, Code(38013, 2, 3), 0}});
  // An Empty first value counts as 0, and the percentage is then 0 instead of a division by zero.
  // A fall to 0 is an ordinary result, -100.
  Variant zeroFirst = Values({Variant(), 5.0, 0.0});
  RunWindowCases(zeroFirst, {{"PercentChange_ first 0", &Class1::PercentChange_, 2, 0, 0}});
  Variant toZero = Doubles({5, 0});
  RunWindowCases(toZero, {{"PercentChange_ to 0", &Class1::PercentChange_, 2, 0, -100}});
}

TEST(Changes, AccelerationOverflowOfLagSquared) {
  // 46341 is the smallest lag whose square, 2147488281, exceeds the 32-bit limit of 2147483647.
  // Twice as many values are supplied so that the length checks pass and the multiplication is
  // reached.
  std::vector<double> v(std::size_t{2} * 46341, 1.0);
  Variant in = Doubles(v);
  Class1 c;
  std::int32_t lag = 46341;
  double out = 1;
  EXPECT_EQ(c.Acceleration_(in, lag, out), RunTime(6));
  EXPECT_EQ(out, 0);
}

TEST(Changes, SeriesAlignedAtTheEnd) {
  // With lag 3 the changes are 4 - 1 = 3, 0 - 2 = -2 and Null - 4 = Null. An output of one element
  // receives just the last of them, because input and output are matched from their ends.
  struct {
    const char* name;
    SeriesMethod method;
    std::int32_t count;
    Strings expected;
  } cases[] = {
      {"ChangeSingle_", &Class1::ChangeSingle_, 5, {"Double:7", "Double:7", "Double:3", "Double:-2", "Null"}},
      {"ChangeSingle_ one", &Class1::ChangeSingle_, 1, {"Null"}},
      {"PercentChangeSingle_",
       &Class1::PercentChangeSingle_,
       5,
       {"Double:7", "Double:7", "Double:300", "Integer:0", "Integer:0"}},
      {"VelocitySingle_",
       &Class1::VelocitySingle_,
       5,
       {"Double:7", "Double:7", "Double:1", "Double:-0.666666666666667", "Null"}},
      {"AccelerationSingle_",
       &Class1::AccelerationSingle_,
       5,
       {"Double:7", "Double:7", "Double:7", "Double:7", "Null"}},
  };
  for (auto& tc : cases) {
    Class1 c;
    // The input starts at index -2 and the output at 0, so a method that assumed equal or fixed
    // lower bounds would fail here. The sevens show which points are left to the caller.
    Variant in = Values({1.0, 2.0, 4.0, 0.0, Variant::Null()}, -2);
    std::vector<double> sevens(tc.count, 7.0);
    Variant out = Doubles(sevens, 0);
    std::int32_t lag = 3;
    EXPECT_EQ((c.*tc.method)(in, out, lag), 0) << tc.name;
    EXPECT_EQ(Elements(out), tc.expected) << tc.name;
  }
  Class1 c;
  // At lag 3 the two stretches together span five values, so only point 5 has a result, 4 / 9.
  Variant in = Doubles({1, 2, 4, 7, 11}), out = Blank(5);
  std::int32_t lag = 3;
  EXPECT_EQ(c.AccelerationSingle_(in, out, lag), 0);
  EXPECT_EQ(Elements(out), (Strings{"Empty", "Empty", "Empty", "Empty", "Double:0.444444444444444"}));
}

TEST(GainLoss, WindowMethods) {
  // The changes are +1, 0, -2 and +3: two rises that sum to 4 and one fall of -2. The flat step
  // counts as neither, so the average change is 2 / 3 and not 2 / 4.
  Variant in = Doubles({5, 6, 6, 4, 7});
  RunWindowCases(in, {
                         {"mPosChanges_", &Class1::mPosChanges_, 5, 0, 2},
                         {"mNegChanges_", &Class1::mNegChanges_, 5, 0, 1},
                         {"mPosChangesSum_", &Class1::mPosChangesSum_, 5, 0, 4},
                         {"mNegChangesSum_", &Class1::mNegChangesSum_, 5, 0, -2},
                         {"PosChangesMinusNegChanges_", &Class1::PosChangesMinusNegChanges_, 5, 0, 1},
                         {"AvgPosChange_", &Class1::AvgPosChange_, 5, 0, 2},
                         {"AvgNegChange_", &Class1::AvgNegChange_, 5, 0, -2},
                         {"AvgChange_", &Class1::AvgChange_, 5, 0, 2.0 / 3.0},
                         {"mPosChanges_ lag 1", &Class1::mPosChanges_, 1, 0, 0},
                         {"PosChangesMinusNegChanges_ lag 1", &Class1::PosChangesMinusNegChanges_, 1,
                          Code(38003, 2, 1), 0},
                         {"mNegChanges_ lag 0", &Class1::mNegChanges_, 0, Code(38001, 1, 0), 0},
                         {"AvgChange_ too few", &Class1::AvgChange_, 6, Code(38002, 5, 6), 0},
                     });
  // With no rises or falls the averages have a divisor of 0, and they must give 0 instead.
  Variant flat = Doubles({3, 3, 3}, 0);
  RunWindowCases(flat, {{"AvgChange_ flat", &Class1::AvgChange_, 3, 0, 0},
                        {"AvgNegChange_ flat", &Class1::AvgNegChange_, 3, 0, 0}});
}

TEST(GainLoss, SeriesKernelsAndAverages) {
  Class1 c;
  Variant in = Doubles({5, 6, 6, 4, 7, 7}, 0);
  // A window of 3 values holds two changes. At point 5 these are -2 and +3: one rise, a fall sum
  // of -2, a net count of 0 and an average of 0.5.
  std::int32_t lag = 3;
  Variant rises = Blank(6), sums = Blank(6), net = Blank(6), avg = Blank(6);
  EXPECT_EQ(c.PosChangesSingle_(in, rises, lag), 0);
  EXPECT_EQ(c.NegChangesSumSingle_(in, sums, lag), 0);
  EXPECT_EQ(c.PosChangesMinusNegChangesSingle_(in, net, lag), 0);
  EXPECT_EQ(c.AvgChangeSingle_(in, avg, lag), 0);
  EXPECT_EQ(Elements(rises), (Strings{"Empty", "Empty", "Long:1", "Long:0", "Long:1", "Long:1"}));
  EXPECT_EQ(Elements(sums), (Strings{"Empty", "Empty", "Double:0", "Double:-2", "Double:-2", "Double:0"}));
  EXPECT_EQ(Elements(net), (Strings{"Empty", "Empty", "Long:1", "Long:-1", "Long:0", "Long:1"}));
  // The averages write Null before the first full window, while the counts and sums leave those
  // points Empty.
  EXPECT_EQ(Elements(avg), (Strings{"Null", "Null", "Double:1", "Double:-2", "Double:0.5", "Double:3"}));
  const auto& s = c.InstanceState();
  // The state describes the work of the last call, so it has to be read before another call on the
  // same object can replace it.
  EXPECT_EQ(std::tuple(s.OutLBound, s.OutUBound, s.OutKol), std::tuple(1, 6, 6.0));  // the last work array

  Variant untouched = Doubles({7, 7, 7});
  lag = 1;
  EXPECT_EQ(c.AvgChangeSingle_(in, untouched, lag), Code(38003, 2, 1));
  // A refused lag must leave the caller's array exactly as it was.
  EXPECT_EQ(Elements(untouched), Strings(3, "Double:7"));

  // Six inputs and eight outputs are matched from the end, so outputs 5 to 8 hold the results 1,
  // 0, 3 and 3 of input points 3 to 6. The first Lag - 1 outputs become Null, and the gap between
  // gets Integer 0.
  Variant longer = Blank(8);
  lag = 3;
  EXPECT_EQ(c.AvgPosChangeSingle_(in, longer, lag), 0);
  EXPECT_EQ(Elements(longer), (Strings{"Null", "Null", "Integer:0", "Integer:0", "Double:1", "Integer:0",
                                       "Double:3", "Double:3"}));
}

TEST(Extremes, WindowMethods) {
  // Only the first Lag values count: at lag 3 the final 2 is outside the window, so the low rises
  // from 2 to 3 and the range drops from 5 to 4.
  Variant in = Doubles({3, 7, 7, 2});
  RunWindowCases(in, {
                         {"HighVal_ 4", &Class1::HighVal_, 4, 0, 7},
                         {"LowVal_ 4", &Class1::LowVal_, 4, 0, 2},
                         {"RangeDiff_ 4", &Class1::RangeDiff_, 4, 0, 5},
                         {"HighVal_ 3", &Class1::HighVal_, 3, 0, 7},
                         {"LowVal_ 3", &Class1::LowVal_, 3, 0, 3},
                         {"RangeDiff_ 3", &Class1::RangeDiff_, 3, 0, 4},
                         {"RangeDiff_ 1", &Class1::RangeDiff_, 1, Code(38003, 2, 1), 0},
                     });
  Variant eight = Doubles({2, 4, 4, 4, 5, 5, 7, 9}, -3);
  // The mean is 5 and the squared distances sum to 32, so dividing by n gives sqrt(32 / 8) = 2.
  // Dividing by n - 1 would not.
  RunWindowCases(eight, {{"StdDev_", &Class1::StdDev_, 8, 0, 2}});
  // The extremes pass over a Null and still find 3 and 1, but the deviation cannot compute with it
  // and fails.
  Variant nullInside = Values({3.0, Variant::Null(), 1.0});
  RunWindowCases(nullInside, {{"HighVal_ Null", &Class1::HighVal_, 3, 0, 3},
                              {"LowVal_ Null", &Class1::LowVal_, 3, 0, 1},
                              {"StdDev_ Null", &Class1::StdDev_, 3, RunTime(94), 0}});
}

TEST(Extremes, SeriesMethods) {
  Class1 c;
  // The three outputs start at different indexes, yet results go by position. The windows 3 7 7, 7
  // 7 2 and 7 2 9 have highs 7, 7, 9 and lows 3, 2, 2.
  Variant in = Doubles({3, 7, 7, 2, 9}), hi = Blank(5, 0), lo = Blank(5), range = Blank(5, -3);
  std::int32_t lag = 3;
  EXPECT_EQ(c.HighValSingle_(in, hi, lag), 0);
  EXPECT_EQ(c.LowValSingle_(in, lo, lag), 0);
  EXPECT_EQ(c.RangeDiffSingle_(in, range, lag), 0);
  EXPECT_EQ(Elements(hi), (Strings{"Empty", "Empty", "Double:7", "Double:7", "Double:9"}));
  EXPECT_EQ(Elements(lo), (Strings{"Empty", "Empty", "Double:3", "Double:2", "Double:2"}));
  EXPECT_EQ(Elements(range), (Strings{"Empty", "Empty", "Double:4", "Double:5", "Double:7"}));

  Variant eight = Doubles({2, 4, 4, 4, 5, 5, 7, 9}), dev = Doubles({-1, -1, -1, -1, -1, -1, -1, -1});
  lag = 8;
  EXPECT_EQ(c.StdDevSingle_(eight, dev, lag), 0);
  EXPECT_EQ(Elements(dev), (Strings{"Double:-1", "Double:-1", "Double:-1", "Double:-1", "Double:-1",
                                    "Double:-1", "Double:-1", "Double:2"}));

  Variant shortOut = Blank(4);
  lag = 2;
  // A size mismatch is reported through the return value alone. Neither the output nor the stored
  // CheckCode may change, so the old value is kept for comparison.
  const double before = c.InstanceState().CheckCode;
  EXPECT_EQ(c.HighValSingle_(in, shortOut, lag), Code(38011));
  EXPECT_EQ(c.StdDevSingle_(in, shortOut, lag), Code(38011));
  EXPECT_EQ(Elements(shortOut), Strings(4, "Empty"));
  EXPECT_EQ(c.InstanceState().CheckCode, before);
  lag = 1;
  EXPECT_EQ(c.LowValSingle_(in, lo, lag), Code(38003, 2, 1));
  lag = 6;
  EXPECT_EQ(c.RangeDiffSingle_(in, lo, lag), Code(38002, 5, 6));
}

TEST(StandardDeviationSingle, TrueDeviationOfTheValuesSoFar) {
  Class1 c;
  Variant in = Doubles({1, 3}, 0), out = Blank(2);
  EXPECT_EQ(c.StandardDeviationSingle_(in, out), 0);
  EXPECT_EQ(Elements(out), (Strings{"Double:0", "Double:1"}));

  Variant eight = Doubles({2, 4, 4, 4, 5, 5, 7, 9}), dev = Blank(8, 0);
  EXPECT_EQ(c.StandardDeviationSingle_(eight, dev), 0);
  const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
  // Each point covers the values from the start up to itself, not a fixed window. The expected
  // figure is worked out again from the definition for each length n, and dev starts at index 0,
  // hence n - 1.
  for (int n = 1; n <= 8; ++n) {
    double mean = 0, squares = 0;
    for (int i = 0; i < n; ++i) mean += values[i] / n;
    for (int i = 0; i < n; ++i) squares += (values[i] - mean) * (values[i] - mean);
    EXPECT_NEAR(pa::CDbl(At(dev, n - 1)), std::sqrt(squares / n), 1e-12) << n;
  }
  EXPECT_EQ(pa::CDbl(At(dev, 7)), 2);

  Variant one = Doubles({5}), o1 = Blank(1), o2 = Blank(3);
  EXPECT_EQ(c.StandardDeviationSingle_(one, o1), Code(38802, 1, 3));
  // The output must match the input in length here, and a mismatch leaves it untouched.
  EXPECT_EQ(c.StandardDeviationSingle_(in, o2), Code(38011));
  EXPECT_EQ(Elements(o2), Strings(3, "Empty"));
}

TEST(Performance, DistanceFromTheFirstValue) {
  Class1 c;
  Variant in = Doubles({50, 55, 45, 50}), out = Doubles({7, 7, 7, 7}, 0);
  EXPECT_EQ(c.PerformanceSingle_(in, out), 0);
  // Distances are percentages of the first value without a sign: 55 and 45 are both 10 away from
  // 50. Point 1 is the reference itself and stays with the caller.
  EXPECT_EQ(Elements(out), (Strings{"Double:7", "Double:10", "Double:10", "Double:0"}));
  // When the first value counts as 0 there is nothing to divide by, and the later points get
  // Integer 100, even a Null one. With a non-zero first value a Null gives Null.
  Variant zero = Values({Variant(), 3.0, Variant::Null()}), z = Blank(3);
  EXPECT_EQ(c.PerformanceSingle_(zero, z), 0);
  EXPECT_EQ(Elements(z), (Strings{"Empty", "Integer:100", "Integer:100"}));
  Variant nullLater = Values({2.0, Variant::Null()}), n = Blank(2);
  EXPECT_EQ(c.PerformanceSingle_(nullLater, n), 0);
  EXPECT_EQ(Elements(n), (Strings{"Empty", "Null"}));
  Variant longer = Blank(5);
  EXPECT_EQ(c.PerformanceSingle_(in, longer), Code(38011));
  EXPECT_EQ(Elements(longer), Strings(5, "Empty"));
}

TEST(Cross, BothDirectionsStrictComparisons) {
  // A crossing needs a strict change of side between neighbouring points, and both directions give
  // 1. The series 1, 2, 3 against 2 touches the line at the middle point, so neither step counts.
  struct {
    Variant a, b;
    std::int32_t outCount;
    Strings expected;
  } cases[] = {
      {Doubles({1, 3, 1}), Doubles({2, 2, 2}), 3, {"Empty", "Integer:1", "Integer:1"}},
      {Doubles({1, 2, 3}), Doubles({2, 2, 2}), 3, {"Empty", "Integer:0", "Integer:0"}},
      {Doubles({1, 3, 1}), Doubles({2, 2, 2}, -3), 2, {"Empty", "Integer:1"}},
      {Doubles({1, 3, 1}), Doubles({2, 2, 2}), 1, {"Empty"}},
      {Doubles({1, 3, 1}, 0), Doubles({2, 2, 2}), 5, {"Empty", "Integer:1", "Integer:1", "Empty", "Empty"}},
  };
  for (auto& tc : cases) {
    Class1 c;
    Variant out = Blank(tc.outCount);
    EXPECT_EQ(c.CrossSingle_(tc.a, tc.b, out), 0);
    EXPECT_EQ(Elements(out), tc.expected);
  }
  Class1 c;
  Variant a = Ramp(3), b = Ramp(4), out = Blank(3);
  // The two inputs must have equal lengths. The output need not: the cases above cut it short or
  // leave its extra points Empty.
  EXPECT_EQ(c.CrossSingle_(a, b, out), Code(38011));
}

TEST(Regression, LineThroughTheFirstValues) {
  Variant linear = Doubles({5, 7, 9, 11, 100}, 0);  // 3 + 2 i, then an outlier outside the window
  RunWindowCases(linear, {
                             {"indicator", &Class1::LinearRegressionIndicator_, 4, 0, 11},
                             {"slope", &Class1::LinearRegressionSlope_, 4, 0, 2},
                             {"correlation", &Class1::LinearRegressionSqd_, 4, 0, 1},
                             {"lag 1 indicator", &Class1::LinearRegressionIndicator_, 1, 0, 5},
                             {"lag 1 slope", &Class1::LinearRegressionSlope_, 1, 0, 0},
                             {"count = lag", &Class1::LinearRegressionSlope_, 5, 0, 19.4},
                             {"count < lag", &Class1::LinearRegressionSlope_, 6, Code(38002, 5, 6), 0},
                             {"lag 0", &Class1::LinearRegressionSlope_, 0, RunTime(6), 0},
                             {"negative lag", &Class1::LinearRegressionIndicator_, -2, 0, 0},
                         });
  Variant falling = Doubles({10, 8, 6}, 1);
  // The result keeps the sign of the slope, so a perfect falling line gives -1. It is the
  // correlation itself and not its square.
  RunWindowCases(falling, {{"falling", &Class1::LinearRegressionSqd_, 3, 0, -1}});
  Variant flat = Doubles({4, 4, 4});
  RunWindowCases(flat, {{"flat slope", &Class1::LinearRegressionSlope_, 3, 0, 0},
                        {"flat indicator", &Class1::LinearRegressionIndicator_, 3, 0, 4}});
  // A text that holds no number cannot enter the sums, so the call fails and the result is reset
  // to 0.
  Variant text = Values({1.0, "x", 3.0});
  RunWindowCases(text, {{"text", &Class1::LinearRegressionSlope_, 3, RunTime(13), 0}});
}

}  // namespace
}  // namespace tavex::testing
