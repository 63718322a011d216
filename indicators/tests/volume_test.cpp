// Accumulation and money flow, on-balance volume, ease of movement, daily indices and the volume
// oscillators: values, the codes of their checks, and what each leaves in the caller's output.
#include <cmath>

#include "support.h"

namespace tavex::testing {
namespace {

using V = Variant;

// Runs the series method and the window method over the same bars and compares them, so a change
// to one that the other does not follow shows up here. The output starts with text at points 1 and
// 2 because a period of 3 gives its first value at point 3, and the points before it must keep
// what the caller had.
TEST(MoneyFlow, ChaikinWindowsLandAtTheirLastPoint) {
  // Bar 2 has no range: its volume counts, its money term does not.
  Variant c = Doubles({10, 11, 12, 11, 13}), v = Doubles({100, 200, 300, 400, 500}),
          h = Doubles({11, 11, 13, 12, 14}), l = Doubles({9, 11, 11, 10, 12});
  Variant out = Values({V("a"), V("b"), V(), V(), V()});
  Class1 k;
  std::int32_t lag = 3;
  ASSERT_EQ(k.ChaikinMoneyFlowSingle_(c, v, h, l, out, lag), 0);
  EXPECT_EQ(Show(At(out, 1)), "String:a");
  EXPECT_EQ(Show(At(out, 2)), "String:b");
  // Terms: bar 1 100 x (1 - 1) / 2 = 0, bar 3 300 x (1 - 1) / 2 = 0, bar 4 400 x 0 = 0, bar 5 500 x 0.
  const auto term = [](double c_, double v_, double h_, double l_) {
    return v_ * ((c_ - l_) - (h_ - c_)) / (h_ - l_);
  };
  // Bar 2 is left out of the sum because its range of 0 would divide by zero. Bars 1 and 3 close
  // midway between low and high, so both terms are 0, while the divisor still holds all three
  // volumes: 100 + 200 + 300 = 600. The expected value is 0 / 200 = 0.
  const double m3 = term(10, 100, 11, 9) + term(12, 300, 13, 11);
  EXPECT_DOUBLE_EQ(pa::CDbl(At(out, 3)), (m3 / 3) / (600.0 / 3));
  // Starting at 5 shows that the method really writes its result, since the right answer here is
  // 0.
  double o = 5;
  EXPECT_EQ(k.ChaikinMoneyFlow_(c, v, h, l, lag, o), 0);
  EXPECT_DOUBLE_EQ(o, pa::CDbl(At(out, 3)));

  // A window without volume: Integer 0 in the series, 0 from the window method.
  Variant zero = Doubles({0, 0, 0, 0, 0}), out2 = Blank(5);
  ASSERT_EQ(k.ChaikinMoneyFlowSingle_(c, zero, h, l, out2, lag), 0);
  EXPECT_EQ(Show(At(out2, 5)), "Integer:0");
  EXPECT_EQ(k.ChaikinMoneyFlow_(c, zero, h, l, lag, o), 0);
  EXPECT_EQ(o, 0);
}

// Pins how the two methods differ on a bad period. The window method answers 0 and -3 with a check
// code and 6 over five bars with a run-time code; the series method does it the other way round, a
// check code for 6 and a run-time code for 0.
TEST(MoneyFlow, PeriodsOutsideTheSeriesAreReported) {
  Variant c = Ramp(5), v = Ramp(5), h = Doubles({2, 3, 4, 5, 6}), l = Doubles({0, 1, 2, 3, 4});
  Class1 k;
  // The 7 makes it visible that the result is set to 0 even when the period is refused.
  double o = 7;
  for (std::int32_t lag : {0, -3}) {
    EXPECT_EQ(k.ChaikinMoneyFlow_(c, v, h, l, lag, o), Code(38003, 1, lag)) << lag;
    EXPECT_EQ(o, 0);
  }
  std::int32_t lag = 6;
  EXPECT_EQ(k.ChaikinMoneyFlow_(c, v, h, l, lag, o), RunTime(9));
  Variant out = Values({V("x"), V("x"), V("x"), V("x"), V("x")});
  EXPECT_EQ(k.ChaikinMoneyFlowSingle_(c, v, h, l, out, lag), Code(38002, 5, 6));
  // A refusal by the count check comes before the output is touched, so the five texts survive.
  // The run-time failure for period 0 further down turns every point into Null instead.
  EXPECT_EQ(Elements(out), (std::vector<std::string>(5, "String:x")));
  lag = 0;
  EXPECT_EQ(k.ChaikinMoneyFlowSingle_(c, v, h, l, out, lag), RunTime(9));
  EXPECT_TRUE(AllNull(out));

  // Four output points for five bars are refused by a check code, and the first point keeps its
  // text.
  Variant shortOut = Values({V("x"), V("x"), V("x"), V("x")});
  lag = 3;
  EXPECT_EQ(k.ChaikinMoneyFlowSingle_(c, v, h, l, shortOut, lag), Code(38011));
  EXPECT_EQ(Show(At(shortOut, 1)), "String:x");
}

TEST(MoneyFlow, AccumulationCarriesOverBarsWithoutRange) {
  Variant c = Doubles({10, 11, 12, 13}), v = Doubles({100, 100, 100, 100}), h = Doubles({11, 12, 12, 13}),
          l = Doubles({9, 10, 12, 11});
  Variant out = Blank(4);
  Class1 k;
  // Bars 1 and 2 close midway in their range and add 0. Bar 3 has equal high and low and shows as
  // an Integer 0 rather than a Double. Bar 4 closes at its high, so it adds 100 x (2 - 0) / 2 =
  // 100 to a total of 0.
  ASSERT_EQ(k.AccumDistSingle_(c, v, h, l, out), 0);
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"Double:0", "Double:0", "Integer:0", "Double:100"}));
}

TEST(MoneyFlow, ChaikinOscillatorIsNullBeforeTheLongerPeriod) {
  std::vector<double> c, v, h, l;
  // The high lies 2 to 5 above the low on every bar, so no bar takes the branch for a missing
  // range and the accumulation line is made of real terms.
  for (int i = 0; i < 12; ++i) {
    c.push_back(10 + i % 3);
    v.push_back(100 + 10 * i);
    h.push_back(12 + i % 3);
    l.push_back(9 + i % 2);
  }
  Variant C = Doubles(c), Vo = Doubles(v), H = Doubles(h), L = Doubles(l), out = Blank(12), line = Blank(12);
  Variant fast = Blank(12), slow = Blank(12);
  Class1 k;
  std::int32_t a = 3, b = 10;
  ASSERT_EQ(k.ChaikinADOscillatorSingle_(C, Vo, H, L, out, a, b), 0);
  ASSERT_EQ(k.AccumDistSingle_(C, Vo, H, L, line), 0);
  // The expected values are rebuilt from the class's own methods: the accumulation line, then its
  // averages of periods 3 and 10. This ties the oscillator to them, and the comparison below is
  // exact, so a different order of arithmetic could already fail it.
  ASSERT_EQ(k.ExpMvAvgSingle_(line, fast, a), 0);
  ASSERT_EQ(k.ExpMvAvgSingle_(line, slow, b), 0);
  for (int p = 1; p <= 9; ++p) EXPECT_TRUE(At(out, p).IsNull()) << p;
  for (int p = 10; p <= 12; ++p)
    EXPECT_EQ(pa::CDbl(At(out, p)), pa::CDbl(At(fast, p)) - pa::CDbl(At(slow, p))) << p;
  // Periods start at 2 here; the code carries the minimum 2 and the period 1 that was given.
  std::int32_t one = 1;
  EXPECT_EQ(k.ChaikinADOscillatorSingle_(C, Vo, H, L, out, one, b), Code(38003, 2, 1));
}

TEST(MoneyFlow, AccumulatorAveragesTheFirstTerms) {
  Variant c = Doubles({10, 12, 11}), h = Doubles({12, 12, 12}), l = Doubles({8, 12, 10}),
          v = Doubles({100, 50, 40});
  Class1 k;
  double o = 1;
  std::int32_t lag = 2;
  EXPECT_EQ(k.VolumeAccumulatorChaikin_(c, h, l, v, lag, o), 0);
  // Bar 1 closes midway between 8 and 12, and bar 2 has no range, so both terms are 0 and so is
  // their average over period 2. The starting value 1 shows that the 0 was written.
  EXPECT_DOUBLE_EQ(o, (100.0 * 0 / 4 + 0) / 2);
  lag = 4;
  EXPECT_EQ(k.VolumeAccumulatorChaikin_(c, h, l, v, lag, o), Code(38002, 3, 4));
  lag = 1;
  EXPECT_EQ(k.VolumeAccumulatorChaikin_(c, h, l, v, lag, o), Code(38003, 2, 1));
}

// High, low and close share one series, so the price of a bar is its close and the flows can be
// worked out by hand. Points 1 and 2 are Null, and the first index stands at point 3.
TEST(MoneyFlow, IndexOfFallingRisingAndSilentSeries) {
  Class1 k;
  struct Case {
    std::vector<double> close, volume;
    double expected;
  } cases[] = {
      {{10, 9, 8, 8, 7}, {10, 10, 10, 10, 10}, 0.0},
      {{10, 10, 10, 10}, {0, 0, 0, 0}, 0.0},
  };
  for (const Case& t : cases) {
    Variant c = Doubles(t.close), h = Doubles(t.close), l = Doubles(t.close), v = Doubles(t.volume);
    Variant out = Blank(static_cast<std::int32_t>(t.close.size()));
    ASSERT_EQ(k.MoneyFlowIndexSingle_(c, h, l, v, out), 0);
    EXPECT_TRUE(At(out, 1).IsNull());
    EXPECT_TRUE(At(out, 2).IsNull());
    EXPECT_EQ(pa::CDbl(At(out, 3)), t.expected);
  }
  // Only rising: the ratio is the positive sum itself.
  Variant c = Doubles({1, 2, 3}), v = Doubles({1, 1, 1}), out = Blank(3);
  ASSERT_EQ(k.MoneyFlowIndexSingle_(c, c, c, v, out), 0);
  // The rises to 2 and 3 at volume 1 give a positive sum of 2 + 3 = 5 with nothing on the negative
  // side, so the index is 100 - 100 / 6, about 83.33.
  EXPECT_DOUBLE_EQ(pa::CDbl(At(out, 3)), 100 - 100 / (5.0 + 1));
}

TEST(BalanceVolume, LineOscillatorAndTrend) {
  Class1 k;
  Variant c = Doubles({10, 11, 11, 10}), v = Doubles({100, 200, 300, 400}), out = Blank(4);
  ASSERT_EQ(k.OnBalanceVolumeSingle_(c, v, out), 0);
  // A rise adds the bar's volume, an unchanged close leaves the total, and a fall subtracts: 0,
  // then +200, then 200 again, then 200 - 400 = -200.
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"Double:0", "Double:200", "Double:200", "Double:-200"}));

  std::vector<double> closes{10, 11, 12, 11, 13, 12, 14, 15, 13, 16}, vols{5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  Variant C = Doubles(closes), Vo = Doubles(vols),
          osc = Values({V("k"), V("k"), V("k"), V(), V(), V(), V(), V(), V(), V()});
  std::int32_t lag = 3;
  ASSERT_EQ(k.OBVOscillatorSingle_(C, Vo, osc, lag), 0);
  EXPECT_EQ(Show(At(osc, 3)), "String:k");
  Variant line = Blank(10);
  ASSERT_EQ(k.OnBalanceVolumeSingle_(C, Vo, line), 0);
  // Period 3 gives the fraction 2 / (3 + 1) = 0.5. The average starts from the line's point 2, not
  // from the 0 at point 1. With line values 6, 13 and 5 it is 0.5 x 9.5 + 0.5 x 5 = 7.25, so the
  // oscillator at point 4 is 5 - 7.25 = -2.25.
  const double alpha = 2.0 / 4, l2 = pa::CDbl(At(line, 2)), l3 = pa::CDbl(At(line, 3)),
               l4 = pa::CDbl(At(line, 4));
  const double avg = (1 - alpha) * ((1 - alpha) * l2 + alpha * l3) + alpha * l4;
  EXPECT_DOUBLE_EQ(pa::CDbl(At(osc, 4)), l4 - avg);
  Variant shortC = Ramp(3), shortV = Ramp(3), o3 = Blank(3);
  // Because the average starts one point late, period 3 needs 3 + 1 = 4 points, which is the
  // second number of the code.
  EXPECT_EQ(k.OBVOscillatorSingle_(shortC, shortV, o3, lag), Code(38302, 3, 4));
  std::int32_t one = 1;
  EXPECT_EQ(k.OBVOscillatorSingle_(C, Vo, osc, one), Code(38003, 2, 1));
  // An output one point short gives a run-time code here and ends up all Null, unlike the money
  // flow series, which refuses it with a check code and leaves it alone.
  Variant shortOut = Blank(9);
  EXPECT_EQ(k.OBVOscillatorSingle_(C, Vo, shortOut, lag), RunTime(9));
  EXPECT_TRUE(AllNull(shortOut));

  // The volume-excess line adds to the caller's point Lag - 1.
  Variant ex = Values({V(), V(7.0), V(), V()}), c4 = Doubles({2, 2, 2, 2}), v4 = Doubles({3, 6, 9, 3});
  ASSERT_EQ(k.OBVwithAverageVolumeSingle_(c4, v4, ex, lag), 0);
  EXPECT_EQ(Show(At(ex, 1)), "Empty");
  // The mean volume is 6 at point 3, (3 + 6 + 9) / 3, and again at point 4, (6 + 9 + 3) / 3.
  // Starting from the caller's 7 the line goes to 7 + 2 x 3 = 13 and then to 13 - 2 x 3 = 7.
  // Clearing the output beforehand would lose that 7.
  EXPECT_EQ(pa::CDbl(At(ex, 3)), 7 + 2 * (9 - 6));
  EXPECT_EQ(pa::CDbl(At(ex, 4)), 13 + 2 * (3 - 6));
  Variant ex2 = Blank(4);
  lag = 5;
  EXPECT_EQ(k.OBVwithAverageVolumeSingle_(c4, v4, ex2, lag), Code(38002, 4, 5));

  // A first close of 0 leaves point 2 Empty; the trend goes on from 0.
  Variant pc = Doubles({0, 10, 11}), pv = Doubles({5, 5, 100}), pt = Blank(3);
  ASSERT_EQ(k.PriceVolumeTrendSingle_(pc, pv, pt), 0);
  // Point 2 would divide by the first close, 0. Point 3 adds 100 x (11 - 10) / 10 = 10 to the
  // running total.
  EXPECT_EQ(Elements(pt), (std::vector<std::string>{"Integer:0", "Empty", "Double:10"}));
}

// A close that cannot be read as a number is a run-time failure, so even the points before it end
// up Null.
TEST(BalanceVolume, TextAmongTheClosesNullsTheOutput) {
  Class1 k;
  Variant c = Values({V(10.0), V("ten"), V(12.0)}), v = Ramp(3), out = Blank(3);
  EXPECT_EQ(k.OnBalanceVolumeSingle_(c, v, out), RunTime(13));
  EXPECT_TRUE(AllNull(out));
}

TEST(EaseOfMovement, WindowSeriesAndLetters) {
  Class1 k;
  Variant h = Doubles({10, 12, 13, 12, 15, 16}), l = Doubles({8, 9, 11, 12, 12, 13}),
          v = Doubles({10000, 20000, 10000, 30000, 20000, 10000});
  // Bar 4 has no range: its value is 0.
  std::vector<double> values;
  // The volumes are written in units of 10000, the scale the expected values need. Bar 2, for
  // example, moves its midpoint from 9 to 10.5 over a range of 3 at volume 2: 1.5 / (2 / 3) =
  // 2.25. The list holds 2.25, 3, 0, 2.25 and 3, one fewer than the bars because bar 1 has no
  // predecessor.
  const double hh[] = {10, 12, 13, 12, 15, 16}, ll[] = {8, 9, 11, 12, 12, 13}, vv[] = {1, 2, 1, 3, 2, 1};
  for (int i = 1; i < 6; ++i) {
    const double move = (hh[i] + ll[i]) / 2 - (hh[i - 1] + ll[i - 1]) / 2, range = hh[i] - ll[i];
    const double box = range != 0 ? vv[i] / range : 0;
    values.push_back(box != 0 ? move / box : 0);
  }
  double o = 0;
  Variant m("m");
  std::int32_t lag = 3;
  ASSERT_EQ(k.EaseOfMovement_(m, h, l, v, lag, o), 0);
  EXPECT_DOUBLE_EQ(o, (values[0] + values[1] + values[2]) / 3);
  lag = 6;
  ASSERT_EQ(k.EaseOfMovement_(m, h, l, v, lag, o), 0);  // the last value of the window is the padding 0
  double sum = 0;
  for (double x : values) sum += x;
  // Five values sum to 10.5, but the divisor is the full period, so the result is 10.5 / 6 = 1.75.
  EXPECT_DOUBLE_EQ(o, sum / 6);
  Variant e("E");
  // The window method refuses this letter with its own code, 38112, while the series method takes
  // the lower-case form below and reports an unknown letter as 38012.
  EXPECT_EQ(k.EaseOfMovement_(e, h, l, v, lag, o), Code(38112));

  Variant out = Values({V("keep"), V(), V(), V(), V(), V()});
  Variant little("e");
  lag = 3;
  ASSERT_EQ(k.EaseOfMovementSingle_(little, h, l, v, out, lag), 0);
  EXPECT_EQ(Show(At(out, 1)), "String:keep");
  EXPECT_TRUE(At(out, 2).IsNull());
  EXPECT_TRUE(At(out, 3).IsNull());
  const double a = 0.5;
  // The average starts from the value of bar 2, so period 3 is complete at point 4: 0.5 x (0.5 x
  // 2.25 + 0.5 x 3) + 0.5 x 0 = 1.3125.
  const double e3 = (1 - a) * ((1 - a) * values[0] + a * values[1]) + a * values[2];
  EXPECT_DOUBLE_EQ(pa::CDbl(At(out, 4)), e3);
  Variant x("X");
  EXPECT_EQ(k.EaseOfMovementSingle_(x, h, l, v, out, lag), Code(38012));
  EXPECT_EQ(Show(At(out, 1)), "String:keep");
  lag = 1;
  // A bad letter left the output as it was, but a period below 2 nulls all of it, including the
  // point that had been kept so far.
  EXPECT_EQ(k.EaseOfMovementSingle_(m, h, l, v, out, lag), Code(38003, 2, 1));
  EXPECT_TRUE(AllNull(out));
}

TEST(EaseOfMovement, SquatAndProfitunity) {
  Class1 k;
  struct Case {
    std::vector<double> v, h, l;
    double expected;
  } cases[] = {
      {{100, 200}, {12, 12}, {10, 11}, 1.0},  // index falls on rising volume
      {{0, 200}, {12, 12}, {10, 11}, 0.0},
      {{100, 0}, {12, 12}, {10, 11}, 0.0},
      {{200, 100}, {12, 12}, {10, 11}, 0.0},
  };
  for (const Case& t : cases) {
    Variant v = Doubles(t.v), h = Doubles(t.h), l = Doubles(t.l);
    double o = 5;
    EXPECT_EQ(k.SquatBarVariables_(v, h, l, o), 0);
    EXPECT_EQ(o, t.expected);
  }
  Variant one = Doubles({1}), two = Doubles({1, 2});
  double o = 5;
  EXPECT_EQ(k.SquatBarVariables_(one, two, two, o), Code(38024, 1, 2));
  EXPECT_EQ(o, 0);

  Variant v = Doubles({100, 200, 100, 100, 300, 0}), h = Doubles({12, 12, 14, 15, 15, 16}),
          l = Doubles({10, 11, 10, 10, 12, 15});
  Variant sq = Blank(6);
  ASSERT_EQ(k.SquatBarVariablesSingle_(v, h, l, sq), 0);
  // Bars 2 and 5 have a falling index on rising volume. Bar 3 trades less than bar 2, bar 4 trades
  // the same as bar 3, and bar 6 has no volume, so these three are 0. Point 1 has no earlier bar
  // and stays Empty.
  EXPECT_EQ(Elements(sq), (std::vector<std::string>{"Empty", "Integer:1", "Integer:0", "Integer:0",
                                                    "Integer:1", "Integer:0"}));
  Variant pu = Values({V("a"), V("b"), V("c"), V("d"), V("e"), V("f")});
  ASSERT_EQ(k.BillWilliamsProfitunitySingle_(h, l, v, pu), 0);
  // Indices 0.02, 0.005, 0.04, 0.05, 0.01, 0 (zero volume).
  EXPECT_EQ(Elements(pu), (std::vector<std::string>{"String:a", "String:-", "String:?", "String:d",
                                                    "String:-", "String:!"}));
}

TEST(DailyIndices, VolumeIndexWhippleAndMorris) {
  Class1 k;
  Variant c(10.0), h(12.0), l(9.0), v(1000.0);
  double o = 0;
  EXPECT_EQ(k.DailyVolumeIndex_(c, h, l, v, o), 0);
  EXPECT_DOUBLE_EQ(o, -100);
  // Arrays are accepted where single values are expected, and the first element counts: the very
  // different second elements leave the result at -100.
  Variant ca = Doubles({10, 50}), ha = Doubles({12, 60}), la = Doubles({9, 1}), va = Doubles({1000, 1});
  EXPECT_EQ(k.DailyVolumeIndex_(ca, ha, la, va, o), 0);
  EXPECT_DOUBLE_EQ(o, -100);
  Variant zero(0.0);
  EXPECT_EQ(k.DailyVolumeIndex_(zero, h, l, v, o), 0);
  EXPECT_EQ(o, 0);

  std::vector<double> closes{10, 11, 10, 10, 12, 13, 12, 14, 15, 14}, vols{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Variant C = Doubles(closes), Vo = Doubles(vols), out = Blank(10);
  std::int32_t lag = 3;
  ASSERT_EQ(k.WhippleVolumeAverageSingle_(C, Vo, out, lag), 0);
  EXPECT_TRUE(At(out, 1).IsNull());
  // Point 1 has no earlier close and is Null. Points 2 and 3 lie before the average of period 3 is
  // complete and hold the Integer 0.
  EXPECT_EQ(Show(At(out, 2)), "Integer:0");
  EXPECT_EQ(Show(At(out, 3)), "Integer:0");
  // Volume is signed by the close: +2 on the rise, -3 on the fall, 0 when unchanged. The average
  // is 0.5 x (0.5 x 2 - 0.5 x 3) + 0 = -0.25.
  const double a = 0.5, s2 = 2, s3 = -3, s4 = 0;
  EXPECT_DOUBLE_EQ(pa::CDbl(At(out, 4)), (1 - a) * ((1 - a) * s2 + a * s3) + a * s4);
  Variant c3 = Doubles({1, 2, 3}), v3 = Doubles({1, 1, 1}), o3 = Blank(3);
  EXPECT_EQ(k.WhippleVolumeAverageSingle_(c3, v3, o3, lag), Code(38302, 3, 4));
  // The signed volumes are already in the output when the count is refused, so this failure leaves
  // them there.
  EXPECT_EQ(Elements(o3), (std::vector<std::string>{"Empty", "Double:1", "Double:1"}));

  Variant op = Doubles({10, 11, 12}), hi = Doubles({12, 12, 14}), lo = Doubles({9, 12, 11}),
          cl = Doubles({11, 12, 13});
  Variant mo = Blank(3);
  std::int32_t one = 1;
  EXPECT_EQ(k.MorrisDailyPressureSingle_(op, hi, lo, cl, mo, one), Code(38003, 2, 1));
  std::int32_t two = 2;
  ASSERT_EQ(k.MorrisDailyPressureSingle_(op, hi, lo, cl, mo, two), 0);
  // The divisor 6 is twice the day's range, 2 x (12 - 9) and 2 x (14 - 11), so both ratios are
  // 2/3. With the fraction 2/3, point 2 is 2/9 and point 3 is 2/27 + 4/9, about 0.5185.
  const double r1 = ((12 - 10) + (11 - 9)) / 6.0, r3 = ((14 - 12) + (13 - 11)) / 6.0, al = 2.0 / 3;
  EXPECT_EQ(Show(At(mo, 1)), "Integer:0");
  EXPECT_DOUBLE_EQ(pa::CDbl(At(mo, 2)), (1 - al) * r1);  // day 2 has no range: ratio 0
  EXPECT_DOUBLE_EQ(pa::CDbl(At(mo, 3)), (1 - al) * ((1 - al) * r1) + al * r3);
}

TEST(VolumeOscillators, WindowsPointsAndPercent) {
  std::vector<double> v30;
  for (int i = 1; i <= 30; ++i) v30.push_back(100 + 7 * (i % 5) + i);
  Variant v = Doubles(v30);
  const auto mean = [&](int from, int to) {
    double s = 0;
    for (int i = from; i <= to; ++i) s += v30[static_cast<std::size_t>(i - 1)];
    return s / (to - from + 1);
  };
  Class1 k;
  Variant m("M"), l("l");
  std::int32_t a = 5, b = 20;
  double o = 0;
  ASSERT_EQ(k.VolumeOscillatorPoints_(m, v, a, b, o), 0);
  // The window ends at the longer period, bar 20, not at the last of the 30 bars. The means are
  // 132 over bars 16 to 20 and 124.5 over bars 1 to 20, a difference of 7.5; swapping the periods
  // only turns the sign.
  EXPECT_NEAR(o, mean(16, 20) - mean(1, 20), 1e-9);
  ASSERT_EQ(k.VolumeOscillatorPoints_(m, v, b, a, o), 0);
  EXPECT_NEAR(o, mean(1, 20) - mean(16, 20), 1e-9);
  ASSERT_EQ(k.VolumeOscillatorPercent_(m, v, a, b, o), 0);
  EXPECT_NEAR(o, (mean(16, 20) - mean(1, 20)) * 100 / mean(1, 20), 1e-9);
  Variant zeros = Doubles(std::vector<double>(30, 0.0));
  EXPECT_EQ(k.VolumeOscillatorPercent_(l, zeros, a, b, o), 0);
  EXPECT_EQ(o, 0);
  for (Variant bad : {Variant("X"), Variant(""), Variant()}) {
    EXPECT_EQ(k.VolumeOscillatorPoints_(bad, v, a, b, o), Code(38112));
    Variant out = Blank(30);
    EXPECT_EQ(k.VolumeOscillatorSinglePoints_(bad, v, out, a, b), Code(38012));
    EXPECT_EQ(k.VolumeOscillatorPercentSingle_(bad, v, out, a, b), Code(38012));
  }
  std::int32_t one = 1;
  EXPECT_EQ(k.VolumeOscillatorPoints_(m, v, one, b, o), Code(38003, 2, 1));

  Variant v12 = Doubles(std::vector<double>(v30.begin(), v30.begin() + 12)), e("e"), out = Blank(12);
  std::int32_t three = 3, ten = 10;
  ASSERT_EQ(k.VolumeOscillatorSinglePoints_(e, v12, out, three, ten), 0);
  for (int p = 1; p <= 9; ++p) EXPECT_TRUE(At(out, p).IsNull()) << p;
  EXPECT_EQ(At(out, 10).Type(), pa::VarType::Double);

  Variant v15 = Doubles(std::vector<double>(v30.begin(), v30.begin() + 15)), pct = Blank(15);
  std::int32_t five = 5;
  ASSERT_EQ(k.VolumeOscillatorPercentSingle_(m, v15, pct, five, ten), 0);
  for (int p = 1; p <= 9; ++p) EXPECT_TRUE(At(pct, p).IsNull()) << p;
  // In the series both windows end at the point itself: at point 12, bars 8 to 12 against bars 3
  // to 12, in percent of the longer mean.
  EXPECT_NEAR(pa::CDbl(At(pct, 12)), (mean(8, 12) - mean(3, 12)) * 100 / mean(3, 12), 1e-9);
}

TEST(VolumeOscillators, OffsetRatioRateOfChangeAndAlerts) {
  Class1 k;
  std::vector<double> v18;
  for (int i = 1; i <= 18; ++i) v18.push_back(i * 10);
  Variant v = Doubles(v18);
  std::int32_t a = 5, b = 10;
  double o = 0;
  ASSERT_EQ(k.VolumeOscillator2_(v, a, b, o), 0);
  // The divisor 55 is the mean of the first ten volumes. The upper window takes in three volumes,
  // 160 + 170 + 180 = 510, and still divides by its period 5, giving 102 / 55, about 1.85.
  EXPECT_DOUBLE_EQ(o, ((160 + 170 + 180) / 5.0) / 55.0);
  std::int32_t one = 1, twenty = 20;
  EXPECT_EQ(k.VolumeOscillator2_(v, one, b, o), Code(38003, 2, 1));
  EXPECT_EQ(k.VolumeOscillator2_(v, a, twenty, o), Code(38002, 18, 20));

  Variant r = Doubles({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}),
          out = Values({V("k"), V("k"), V("k"), V("k"), V("k"), V(), V(), V(), V(), V()});
  std::int32_t three = 3;
  ASSERT_EQ(k.AverageOfVolumeROCSingle_(r, out, three), 0);
  EXPECT_EQ(Show(At(out, 5)), "String:k");
  // Rates against the volume three points back: 40 to 10 is 300 percent, 50 to 20 is 150, 60 to 30
  // is 100. Their average is complete at point 6, twice the period: 0.5 x 225 + 0.5 x 100 = 162.5,
  // and points 1 to 5 keep their text.
  const double r4 = 300, r5 = 150, r6 = 100, al = 0.5;
  EXPECT_DOUBLE_EQ(pa::CDbl(At(out, 6)), (1 - al) * ((1 - al) * r4 + al * r5) + al * r6);
  for (std::int32_t lag : {10, 12}) {
    Variant o2 = Values({V("k"), V("k"), V("k"), V("k"), V("k"), V("k"), V("k"), V("k"), V("k"), V("k")});
    EXPECT_EQ(k.AverageOfVolumeROCSingle_(r, o2, lag), RunTime(9));
    // This run-time code does not null the output, in contrast to the on-balance oscillator above.
    EXPECT_EQ(Show(At(o2, 10)), "String:k");
  }
  Variant zeroAt4 = Doubles({10, 20, 30, 0, 50, 60, 70, 80, 90, 100}), o3 = Blank(10);
  std::int32_t two = 2;
  const double code = k.AverageOfVolumeROCSingle_(zeroAt4, o3, two);
  EXPECT_EQ(code, RunTime(94));

  struct Case {
    std::vector<double> h, l, v;
    // Highs, lows and volume all falling give -1, all rising give 1, and rising prices on falling
    // volume give 0. A single bar has nothing to compare with and ends in a run-time code.
    double expected;
  } cases[] = {{{12, 11}, {10, 9}, {100, 90}, -1},
               {{12, 13}, {10, 11}, {100, 110}, 1},
               {{12, 13}, {10, 11}, {100, 90}, 0}};
  for (const Case& t : cases) {
    Variant h = Doubles(t.h), l = Doubles(t.l), vv = Doubles(t.v);
    EXPECT_EQ(k.VolumeReversalAlerts_(h, l, vv, o), 0);
    EXPECT_EQ(o, t.expected);
  }
  Variant single = Doubles({1});
  EXPECT_EQ(k.VolumeReversalAlerts_(single, single, single, o), RunTime(9));
}

}  // namespace
}  // namespace tavex::testing
