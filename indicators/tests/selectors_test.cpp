// The selectable indicators: each selector's values, the length checks that go with it, and the
// points each leaves to the caller.
#include <cmath>

#include "support.h"

namespace tavex::testing {
namespace {

using V = Variant;
// Selectors go in as 16-bit integers. The cast narrows, so a value outside the int16 range would
// arrive changed.
Variant Pr(int v) { return Variant(static_cast<std::int16_t>(v)); }

TEST(VolumeSelectors, DeviationFromTheAverage) {
  Class1 k;
  // The mean is 20 and the deviation over n is sqrt(200 / 3), about 8.165. Selector 1 gives (30 -
  // 20) / 8.165 = 1.2247, selector 2 gives (30 - 20) / 20 = 0.5.
  Variant v = Doubles({10, 20, 30});
  std::int32_t lag = 3;
  double o = 0;
  Variant one = Pr(1), two = Pr(2), text("1");
  ASSERT_EQ(k.VolumeAll1_(v, lag, one, o), 0);
  EXPECT_NEAR(o, 10 / std::sqrt(200.0 / 3), 1e-12);
  ASSERT_EQ(k.VolumeAll1_(v, lag, text, o), 0);  // a text holding a number selects it
  EXPECT_NEAR(o, 1.2247, 1e-4);
  ASSERT_EQ(k.VolumeAll1_(v, lag, two, o), 0);
  EXPECT_DOUBLE_EQ(o, 0.5);
  lag = 5;
  // The code carries the number of points first, then the lag that was asked for: 3 points cannot
  // fill a window of 5.
  EXPECT_EQ(k.VolumeAll1_(v, lag, one, o), Code(38002, 3, 5));

  // A flat series has a deviation of 0, so selector 1 must give Integer 0 instead of dividing by
  // it. Selector 2 divides by the mean, 7, and its 0 is therefore a computed Double. The type
  // tells the two paths apart.
  Variant flat = Doubles({7, 7, 7, 7}), out = Blank(4);
  lag = 2;
  ASSERT_EQ(k.VolumeAll1Single_(flat, out, lag, one), 0);
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"Empty", "Integer:0", "Integer:0", "Integer:0"}));
  ASSERT_EQ(k.VolumeAll1Single_(flat, out, lag, two), 0);
  EXPECT_EQ(Show(At(out, 4)), "Double:0");
}

TEST(VolumeSelectors, TwoAveragesOfTheVolume) {
  Class1 k;
  std::int32_t a = 5, b = 10;
  Variant one = Pr(1), two = Pr(2);
  Variant v8 = Ramp(8), o8 = Blank(8);
  // Both selectors refuse 8 points when the longer average needs 10, but each reports its own
  // code, so the two checks must not be merged.
  EXPECT_EQ(k.VolumeAll4Single_(v8, o8, a, b, one), Code(39002, 8, 10));
  EXPECT_EQ(k.VolumeAll4Single_(v8, o8, a, b, two), Code(39102, 8, 10));
  Variant v12 = Ramp(12), o12 = Blank(12);
  // Points 1 to 9 have no full 10-point average. A marker text there shows that the method leaves
  // them to the caller instead of clearing them.
  for (int p = 1; p <= 9; ++p) o12.Array().At(p) = V("k");
  ASSERT_EQ(k.VolumeAll4Single_(v12, o12, a, b, one), 0);
  EXPECT_EQ(Show(At(o12, 9)), "String:k");
  // At point 10 the short average covers 6 to 10 and is 8, the long one covers 1 to 10 and is 5.5.
  // The result is their ratio.
  EXPECT_DOUBLE_EQ(pa::CDbl(At(o12, 10)), 8.0 / 5.5);
}

TEST(VolumeSelectors, SignedCountedAndCumulatedVolume) {
  Class1 k;
  Variant one = Pr(1), two = Pr(2), three = Pr(3);
  struct Case {
    std::vector<double> c, v;
    double expected;
  } cases[] = {{{10, 10}, {100, 200}, 0}, {{10, 9}, {100, 200}, -200}, {{10, 11}, {100, 200}, 200}};
  for (const Case& t : cases) {
    Variant c = Doubles(t.c), v = Doubles(t.v);
    // The preset 5 makes the unchanged close meaningful: the expected 0 has to be written by the
    // method, not left over.
    double o = 5;
    EXPECT_EQ(k.VolumeAll2_(c, v, one, o), 0);
    EXPECT_EQ(o, t.expected);
  }
  Variant c1 = Doubles({1}), v1 = Doubles({1});
  double o = 5;
  // The sign comes from comparing two closes, so one point is refused. Here the code carries the
  // count 1, then the minimum 2.
  EXPECT_EQ(k.VolumeAll2_(c1, v1, one, o), Code(38003, 1, 2));

  Variant c = Doubles({10, 11, 11, 10, 12}), v = Doubles({100, 200, 300, 100, 400});
  Variant s1 = Blank(5);
  // The volume takes the sign of the change in the close, and an unchanged close gives Integer 0
  // instead of a Double. Point 1 has no earlier close and stays as the caller left it.
  ASSERT_EQ(k.VolumeAll6Single_(c, v, s1, one), 0);
  EXPECT_EQ(Elements(s1),
            (std::vector<std::string>{"Empty", "Double:200", "Integer:0", "Double:-100", "Double:400"}));
  Variant s2 = Blank(5);
  ASSERT_EQ(k.VolumeAll6Single_(c, v, s2, two), 0);
  EXPECT_EQ(Elements(s2),
            (std::vector<std::string>{"Empty", "Integer:1", "Integer:1", "Integer:0", "Integer:1"}));
  // Selector 3 accumulates from the value the caller put in point 1: 1000 + 200 = 1200, unchanged
  // at point 3, then - 100 = 1100 and + 400 = 1500. Clearing the output first would lose that
  // start.
  Variant s3 = Values({V(1000.0), V(), V(), V(), V()});
  ASSERT_EQ(k.VolumeAll6Single_(c, v, s3, three), 0);
  EXPECT_EQ(Elements(s3), (std::vector<std::string>{"Double:1000", "Double:1200", "Double:1200",
                                                    "Double:1100", "Double:1500"}));
  // An Empty start counts as 0, so the same volumes end at 200 - 100 + 400 = 500.
  Variant s3e = Blank(5);
  ASSERT_EQ(k.VolumeAll6Single_(c, v, s3e, three), 0);
  EXPECT_EQ(Show(At(s3e, 5)), "Double:500");
  EXPECT_EQ(k.VolumeAll6Single_(c1, v1, s1, one), Code(38003, 1, 2));
}

TEST(VolumeSelectors, AverageBalanceVolumeAndUpDownRatio) {
  Class1 k;
  // The closes only rise, so there is no down volume to divide by. Selectors 2 and 5 must then
  // give Integer 0, from point 4 on, since three changes need four closes.
  Variant rising = Doubles({1, 2, 3, 4, 5, 6}), v = Doubles({10, 20, 30, 40, 50, 60});
  std::int32_t lag = 3;
  for (int pr : {2, 5}) {
    Variant p = Pr(pr), out = Blank(6);
    ASSERT_EQ(k.ClVolAll1Single_(rising, v, out, lag, p), 0) << pr;
    EXPECT_EQ(Elements(out),
              (std::vector<std::string>{"Empty", "Empty", "Empty", "Integer:0", "Integer:0", "Integer:0"}))
        << pr;
    // Every ratio selector needs Lag + 1 points.
    std::int32_t six = 6;
    EXPECT_EQ(k.ClVolAll1Single_(rising, v, out, six, p), Code(38302, 6, 7)) << pr;
  }
  Variant c = Doubles({10, 11, 10, 12, 11, 13}), ratio = Blank(6), p2 = Pr(2);
  ASSERT_EQ(k.ClVolAll1Single_(c, v, ratio, lag, p2), 0);
  // The window at point 4 holds the changes into points 2 to 4: up on 20, down on 30, up on 40.
  // One point later it holds down on 30 and 50 and up on 40, which gives 0.5.
  EXPECT_DOUBLE_EQ(pa::CDbl(At(ratio, 4)), (20.0 + 40) / 30);
  EXPECT_DOUBLE_EQ(pa::CDbl(At(ratio, 5)), 40.0 / (30 + 50));

  Variant p1 = Pr(1), avg = Blank(6);
  ASSERT_EQ(k.ClVolAll1Single_(c, v, avg, lag, p1), 0);
  // What is averaged is the running balance, not the signed volumes. It starts at 0, rises to 20,
  // then drops by 30 to -10, so the mean of the three is 10 / 3.
  EXPECT_DOUBLE_EQ(pa::CDbl(At(avg, 3)), (0.0 + 20 - 10) / 3);
  std::int32_t seven = 7;
  // Selector 1 has its first value at point Lag, not Lag + 1. Its check therefore names the lag
  // itself, 7, and uses a different code from the ratio selectors.
  EXPECT_EQ(k.ClVolAll1Single_(c, v, avg, seven, p1), Code(38002, 6, 7));
}

TEST(VolumeSelectors, ReversalAlertsAndTheirCount) {
  Class1 k;
  Variant h = Doubles({10, 11, 12, 11}), l = Doubles({8, 9, 10, 9}), v = Doubles({1, 2, 3, 2});
  Variant alerts = Blank(4), count = Blank(4), one = Pr(1), two = Pr(2);
  ASSERT_EQ(k.VolumeAll2Single_(h, l, v, alerts, one), 0);
  EXPECT_EQ(Elements(alerts), (std::vector<std::string>{"Empty", "Integer:1", "Integer:1", "Integer:-1"}));
  ASSERT_EQ(k.VolumeAll2Single_(h, l, v, count, two), 0);
  // In this series the count moves against the alerts: alerts of 1, 1 and -1 take it from 0 to -1,
  // -2 and back to -1.
  EXPECT_EQ(Elements(count), (std::vector<std::string>{"Empty", "Integer:-1", "Integer:-2", "Integer:-1"}));
}

TEST(CloseSelectors, WindowSelectors) {
  Class1 k;
  Variant c = Doubles({10, 11, 10, 12}), two = Pr(2), nine = Pr(9), three = Pr(3), one = Pr(1);
  std::int32_t lag = 3;
  double o = 1;
  ASSERT_EQ(k.CloseAll1_(c, lag, two, o), 0);
  // The three changes are +1, -1 and +2, which agrees with 100 * (3 - 1) / (3 + 1) = 50. A flat
  // series has no change to divide by and gives 0.
  EXPECT_DOUBLE_EQ(o, 50);
  Variant flat = Doubles({5, 5, 5, 5});
  ASSERT_EQ(k.CloseAll1_(flat, lag, two, o), 0);
  EXPECT_EQ(o, 0);
  // A selector without a calculation is not an error: the call returns 0 and the result is 0.
  ASSERT_EQ(k.CloseAll1_(c, lag, nine, o), 0);
  EXPECT_EQ(o, 0);
  Variant c5 = Doubles({1, 2, 3, 4, 10});
  std::int32_t five = 5;
  ASSERT_EQ(k.CloseAll1_(c5, five, three, o), 0);
  // The second of the five values is compared with their mean, 20 / 5 = 4.
  EXPECT_DOUBLE_EQ(o, 2 - 4.0);
  std::int32_t four = 4;
  EXPECT_EQ(k.CloseAll1_(c, four, one, o), Code(38302, 4, 5));
  std::int32_t two_ = 2;
  // Lag 2 passes the length check but is too short for selector 3, so the failure comes back as a
  // run-time error instead of a length code.
  EXPECT_EQ(k.CloseAll1_(c, two_, three, o), RunTime(9));

  Variant op = Doubles({1, 2, 2, 3}), hi = Doubles({3, 4, 5, 6});
  ASSERT_EQ(k.OpHiAll2_(op, hi, lag, nine, o), 0);
  EXPECT_EQ(o, 0);
  ASSERT_EQ(k.OpHiAll2_(op, hi, lag, three, o), 0);  // the open never falls: no down volume
  EXPECT_EQ(o, 0);
  ASSERT_EQ(k.OpHiAll2_(op, hi, lag, one, o), 0);
  // The window is the first three bars, so the fourth stays out. Selector 1 averages open / (open
  // + high) per bar, while selector 2 divides the mean open, 5 / 3, by the mean high, 4.
  EXPECT_DOUBLE_EQ(o, (1.0 / 4 + 2.0 / 6 + 2.0 / 7) / 3);
  ASSERT_EQ(k.OpHiAll2_(op, hi, lag, two, o), 0);
  EXPECT_DOUBLE_EQ(o, (5.0 / 3) / 4);
}

TEST(CloseSelectors, SeriesSelectors) {
  Class1 k;
  std::int32_t lag = 3;
  Variant rising = Ramp(6), four = Pr(4), out = Blank(6);
  ASSERT_EQ(k.VolumeAll7Single_(rising, out, lag, four), 0);
  EXPECT_EQ(Elements(out),
            (std::vector<std::string>{"Empty", "Empty", "Empty", "Double:100", "Double:100", "Double:100"}));
  Variant flat = Doubles({4, 4, 4, 4, 4}), flatOut = Blank(5);
  ASSERT_EQ(k.VolumeAll7Single_(flat, flatOut, lag, four), 0);
  EXPECT_EQ(Show(At(flatOut, 5)), "Integer:0");

  Variant c6 = Doubles({10, 11, 12, 11, 13, 12}), s1 = Blank(6), one = Pr(1);
  ASSERT_EQ(k.VolumeAll7Single_(c6, s1, lag, one), 0);
  // Selector 1 writes Null into point 1 but leaves points 2 and 3 alone, so a caller sees two
  // kinds of missing value before point 4.
  EXPECT_TRUE(At(s1, 1).IsNull());
  EXPECT_EQ(Show(At(s1, 2)), "Empty");
  EXPECT_EQ(Show(At(s1, 3)), "Empty");
  for (int p = 4; p <= 6; ++p) EXPECT_EQ(At(s1, p).Type(), pa::VarType::Double) << p;

  Variant c12 = Ramp(12), s3 = Blank(12), three = Pr(3);
  // The length needed depends on the selector: at lag 3 this one asks for 15 points, so 12 are
  // refused although they hold several windows of 3.
  EXPECT_EQ(k.VolumeAll7Single_(c12, s3, lag, three), Code(38002, 12, 15));

  Variant c8 = Doubles({1, 2, 4, 8, 16, 32, 64, 128}), s5 = Blank(8), five = Pr(5);
  std::int32_t lag4 = 4;
  ASSERT_EQ(k.VolumeAll7Single_(c8, s5, lag4, five), 0);
  // This window looks forward: point p is compared with the mean of p to p + 3. Point 1 gives 1 -
  // 15 / 4 = -2.75 and point 5 gives 16 - 60 = -44. From point 6 the window would pass the end, so
  // nothing is written.
  EXPECT_DOUBLE_EQ(pa::CDbl(At(s5, 1)), 1 - (1 + 2 + 4 + 8) / 4.0);
  EXPECT_DOUBLE_EQ(pa::CDbl(At(s5, 5)), 16 - (16 + 32 + 64 + 128) / 4.0);
  EXPECT_EQ(Show(At(s5, 6)), "Empty");

  Variant o = Doubles({10, 11, 12, 11, 12}), h = Doubles({12, 13, 13, 14, 13}),
          l = Doubles({9, 10, 11, 10, 11});
  Variant tv = Blank(5), p1 = Pr(1);
  std::int32_t lag1 = 1;
  EXPECT_EQ(k.TotalVolatilityUpDownSingle_(o, h, l, tv, lag1, p1), Code(38003, 2, 1));
  ASSERT_EQ(k.TotalVolatilityUpDownSingle_(o, h, l, tv, lag, p1), 0);
  // Here the points before the first full window are written as Integer 0, unlike the selectors
  // above that leave them Empty.
  EXPECT_EQ(Show(At(tv, 1)), "Integer:0");
  EXPECT_EQ(Show(At(tv, 2)), "Integer:0");
  EXPECT_EQ(At(tv, 3).Type(), pa::VarType::Double);
}

TEST(HlcvSelectors, SmoothedTermsAndMoneyFlow) {
  Class1 k;
  Variant c = Doubles({10, 11, 12, 11, 13}), h = Doubles({11, 12, 13, 12, 14}),
          l = Doubles({9, 10, 11, 10, 12}), v = Doubles({100, 200, 300, 400, 500});
  std::int32_t lag = 3;
  // Selector 1 writes Integer 0 before the first full window, selector 2 leaves those points
  // alone. The marker texts in s2 show the difference.
  Variant s1 = Blank(5), one = Pr(1), s2 = Values({V("k"), V("k"), V(), V(), V()}), two = Pr(2);
  ASSERT_EQ(k.VolumeAll3Single_(c, h, l, v, s1, lag, one), 0);
  EXPECT_EQ(Show(At(s1, 1)), "Integer:0");
  EXPECT_EQ(Show(At(s1, 2)), "Integer:0");
  ASSERT_EQ(k.VolumeAll3Single_(c, h, l, v, s2, lag, two), 0);
  EXPECT_EQ(Show(At(s2, 2)), "String:k");
  EXPECT_EQ(Show(At(s2, 3)), "Double:0");

  Variant four = Ramp(4), s3 = Blank(4), three = Pr(3);
  std::int32_t lag4 = 4;
  EXPECT_EQ(k.VolumeAll3Single_(four, four, four, four, s3, lag4, three), Code(38302, 4, 5));
  // One ramp serves as close, high, low and volume, so the price never falls and each bar has no
  // range. Points 5 to 10 must still give Integer 0 and not a failure, and points 1 to 4 stay
  // untouched.
  Variant up = Ramp(10), out = Blank(10);
  ASSERT_EQ(k.VolumeAll3Single_(up, up, up, up, out, lag4, three), 0);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(Show(At(out, p)), "Empty") << p;
  for (int p = 5; p <= 10; ++p) EXPECT_EQ(Show(At(out, p)), "Integer:0") << p;
  Variant nine = Pr(9), kept = Blank(10);
  EXPECT_EQ(k.VolumeAll3Single_(up, up, up, up, kept, lag4, nine), 0);
  EXPECT_EQ(Show(At(kept, 10)), "Empty");
}

TEST(HlcvSelectors, AccumulationsAndBarValues) {
  Class1 k;
  Variant c = Doubles({11, 12, 0}), h = Doubles({12, 13, 2}), l = Doubles({9, 10, 1}),
          v = Doubles({100, 200, 300});
  Variant s1 = Blank(3), one = Pr(1);
  // Each close lies above the middle of its bar: 11 against 10.5, 12 against 11.5, 2 against 1.5.
  // The whole volume is added each time, giving 100, 300 and 600.
  Variant above = Doubles({11, 12, 2});
  ASSERT_EQ(k.VolumeAll5Single_(above, h, l, v, s1, one), 0);
  EXPECT_EQ(Elements(s1), (std::vector<std::string>{"Double:100", "Double:300", "Double:600"}));
  Variant s4 = Blank(3), four = Pr(4);
  ASSERT_EQ(k.VolumeAll5Single_(c, h, l, v, s4, four), 0);
  // The third close is 0, and selector 4 answers that bar with Integer 0 instead of failing.
  EXPECT_EQ(Show(At(s4, 3)), "Integer:0");
  // Bar 2: high and low rise, the close falls: s = 1.
  Variant c5 = Doubles({11, 10}), h5 = Doubles({12, 13}), l5 = Doubles({9, 10}), v5 = Doubles({100, 200});
  // Selector 5 adds to the caller's start, 50 + 1 * 200 = 250. Selector 6 gives the bar's own 200
  // and ignores what came before.
  Variant s5 = Values({V(50.0), V()}), five = Pr(5);
  ASSERT_EQ(k.VolumeAll5Single_(c5, h5, l5, v5, s5, five), 0);
  EXPECT_EQ(Elements(s5), (std::vector<std::string>{"Double:50", "Double:250"}));
  Variant s6 = Blank(2), six = Pr(6);
  ASSERT_EQ(k.VolumeAll5Single_(c5, h5, l5, v5, s6, six), 0);
  EXPECT_EQ(Elements(s6), (std::vector<std::string>{"Empty", "Double:200"}));
  for (int pr : {0, 8}) {
    Variant p = Pr(pr), none = Blank(2);
    EXPECT_EQ(k.VolumeAll5Single_(c5, h5, l5, v5, none, p), 0);
    EXPECT_EQ(Elements(none), (std::vector<std::string>{"Empty", "Empty"}));
  }
  // Divided by a volume of 0 on a bar with a range.
  Variant zeroV = Doubles({0, 0}), s2 = Blank(2), two = Pr(2);
  EXPECT_EQ(k.VolumeAll5Single_(c5, h5, l5, zeroV, s2, two), RunTime(11));
  // A run-time error in the middle of the work turns the output to Null, whereas an unknown
  // selector leaves it Empty.
  EXPECT_TRUE(AllNull(s2));
}

}  // namespace
}  // namespace tavex::testing
