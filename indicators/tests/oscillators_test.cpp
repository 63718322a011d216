// Momentum, Williams %R, Qstick, the stochastic and price oscillators, the RSI family, the
// ultimate oscillator, DeMark's extremes, Aroon, directional movement, the channel index and
// swing points.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/fast_path.h"
#include "core/interface_order.h"
#include "oscillators/wide_kernels.h"
#include "platform/automation/dispatch.h"
#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;

// Checks the oscillator members against small series worked out by hand, independent reference
// calculations and exact error codes. Many members come in two forms: a window form that returns
// one number and a form ending in Single_ that fills an output array, and several tests tie the
// two together. Outputs usually start from Marked, so a test can tell an element that was left
// alone from one set to Null or to a number. The fast path switch and the vector width limit are
// process-wide, so a test that changes them must restore them. The last test calls the whole
// family through the member table.
double D(const Variant& a, std::int32_t i) { return pa::CDbl(At(a, i)); }

// An output whose every element says it was not written.
Variant Marked(std::int32_t count, std::int32_t lower = 1) {
  // The lower bound is passed on, so outputs that do not start at 1 can be marked too.
  Variant o = Blank(count, lower);
  for (Variant& v : o.Array().MutableElements()) v = Variant("kept");
  return o;
}

// Momentum is the newest value as a percentage of the one Lag places earlier: 12 against 10 gives
// 120. A failing call also sets out to 0, which is why out starts at -1 or is reset to it.
TEST(Momentum, WindowAndSeries) {
  Class1 c;
  double out = -1;
  std::int32_t two = 2, one = 1, zero = 0;
  Variant rising = Doubles({10, 11, 12}), shortIn = Doubles({10, 11});
  EXPECT_EQ(c.Momentum_(rising, two, out), 0);
  EXPECT_DOUBLE_EQ(out, 120);
  // The window needs Lag + 1 values.
  EXPECT_EQ(c.Momentum_(shortIn, two, out), RunTime(9));
  EXPECT_EQ(out, 0);
  // A base of 0 and an empty base cannot be divided by; both count as success with the value 0.
  for (Variant base : {Doubles({0, 5, 6}), Values({Variant(), Variant(5.0), Variant(6.0)})}) {
    out = -1;
    EXPECT_EQ(c.Momentum_(base, two, out), 0);
    EXPECT_EQ(out, 0);
  }
  EXPECT_EQ(c.Momentum_(rising, zero, out), 38001000001.0);

  Variant in = Doubles({10, 0, 5, 10}), series = Marked(4);
  ASSERT_EQ(c.MomentumSingle_(in, series, one), 0);
  EXPECT_EQ(Elements(series), (Strings{"String:kept", "Double:0", "Integer:0", "Double:200"}));
  EXPECT_EQ(c.MomentumSingle_(in, series, zero), 38003000001.0);
  Variant three = Blank(3);
  EXPECT_EQ(c.MomentumSingle_(in, three, one), Code(38011));
}

// The scale runs from 0 at the highest high to -100 at the lowest low. Here these are 12 and 7, so
// a close of 9 gives -100 * (12 - 9) / (12 - 7) = -60.
TEST(WilliamsR, WindowScaleAndFlatRange) {
  Class1 c;
  Variant high = Doubles({10, 12, 11}), low = Doubles({8, 9, 7});
  std::int32_t lag = 3;
  struct Case {
    double close, expected;
  } cases[] = {{9, -60}, {12, 0}, {7, -100}};
  for (const Case& k : cases) {
    // Only the close of the last bar counts, so the zeros before it must not influence the result.
    Variant close = Doubles({0, 0, k.close});
    double out = 1;
    ASSERT_EQ(c.WilliamsR_(close, high, low, lag, out), 0);
    EXPECT_DOUBLE_EQ(out, k.expected) << k.close;
    Variant series = Marked(3);
    ASSERT_EQ(c.WilliamsRSingle_(close, high, low, series, lag), 0);
    EXPECT_DOUBLE_EQ(D(series, 3), k.expected);
    EXPECT_EQ(Show(At(series, 2)), "String:kept");
  }
  // A window without range lies in the middle of the scale, -50.
  Variant flat = Doubles({5, 5, 5});
  double out = 0;
  ASSERT_EQ(c.WilliamsR_(flat, flat, flat, lag, out), 0);
  EXPECT_EQ(out, -50);
  Variant series = Blank(3);
  ASSERT_EQ(c.WilliamsRSingle_(flat, flat, flat, series, lag), 0);
  // The series stores the flat-range value as an Integer, unlike the Doubles it calculates.
  EXPECT_EQ(Show(At(series, 3)), "Integer:-50");

  std::int32_t one = 1;
  // Codes are compared exactly. Doubles of this size are about 0.0000076 apart, so a difference of
  // one in the fifth decimal is just representable, and code and literal must round to the same
  // Double.
  EXPECT_EQ(c.WilliamsR_(flat, flat, flat, one, out), 38003000002.00001);
  Variant two = Blank(2);
  EXPECT_EQ(c.WilliamsRSingle_(flat, flat, flat, two, lag), Code(38011));
}

// Qstick is the average of close less open over Lag bars. The differences are 1, 3, 5, 7 and 9, so
// the simple averages over three bars are 3, 5 and 7.
TEST(Qstick, LettersLayoutsAndLengths) {
  Class1 c;
  Variant close = Doubles({2, 4, 6, 8, 10}), open = Doubles({1, 1, 1, 1, 1});
  std::int32_t lag = 3;
  double out = 0;
  Variant e("E"), x("x"), m("m"), big("M"), l("L");
  // The window form refuses the letter E with 38112, while the series form below accepts it and
  // answers an unknown letter with 38012.
  EXPECT_EQ(c.QstickIndicator_(e, close, open, lag, out), Code(38112));
  ASSERT_EQ(c.QstickIndicator_(m, close, open, lag, out), 0);
  // The window form reads the first Lag bars: (2 + 4 + 6) / 3 - 1 = 3. The last three bars would
  // give 7.
  EXPECT_DOUBLE_EQ(out, 3);
  ASSERT_EQ(c.QstickIndicator_(l, close, open, lag, out), 0);
  // Linear weights 1, 2 and 3 over the closes 2, 4 and 6, divided by their sum of 6; the opens
  // average to 1 under any weights.
  EXPECT_DOUBLE_EQ(out, (2 + 8 + 18) / 6.0 - 1);

  Variant series = Marked(5);
  EXPECT_EQ(c.QstickIndicatorSingle_(x, close, open, series, lag), Code(38012));
  // The letter works in both cases, and the points before the first full window are set to Null
  // instead of being left alone.
  for (Variant* letter : {&m, &big}) {
    ASSERT_EQ(c.QstickIndicatorSingle_(*letter, close, open, series, lag), 0);
    EXPECT_EQ(Elements(series), (Strings{"Null", "Null", "Double:3", "Double:5", "Double:7"}));
  }
  ASSERT_EQ(c.QstickIndicatorSingle_(e, close, open, series, lag), 0);
  EXPECT_TRUE(At(series, 2).IsNull());
  EXPECT_FALSE(At(series, 3).IsNull());

  Variant shortOpen = Doubles({1, 1, 1, 1}), kept = Marked(5);
  EXPECT_EQ(c.QstickIndicatorSingle_(big, close, shortOpen, kept, lag), Code(38011));
  // The length check comes before any writing, so the last mark survives.
  EXPECT_EQ(Show(At(kept, 5)), "String:kept");
}

// The first value needs Lag + Slowing + 1 bars: with 3 and 1 that is point 5, and the points
// before it become Null. With a slowing of 2 the five bars are one short, and both forms return
// the same code.
TEST(Stochastic, SeriesWindowAndCodes) {
  Class1 c;
  Variant high = Doubles({10, 12, 11, 13, 14}), low = Doubles({8, 9, 7, 10, 11}),
          close = Doubles({9, 11, 8, 12, 12});
  std::int32_t lag = 3, slowing = 1;
  Variant series = Blank(5);
  ASSERT_EQ(c.StochasticOscillatorSingle_(high, low, close, series, lag, slowing), 0);
  for (int p = 1; p <= 4; ++p) EXPECT_TRUE(At(series, p).IsNull()) << p;
  // Window 3 to 5: highest 14, lowest 7.
  EXPECT_DOUBLE_EQ(D(series, 5), 100 * (12 - 7) / 7.0);
  double out = 0;
  ASSERT_EQ(c.StochasticOscillator_(high, low, close, lag, slowing, out), 0);
  // Exact equality: the window form must come to the same Double as the last point of the series.
  EXPECT_EQ(out, D(series, 5));

  std::int32_t two = 2;
  EXPECT_EQ(c.StochasticOscillatorSingle_(high, low, close, series, lag, two), 38019000005.00006);
  EXPECT_EQ(c.StochasticOscillator_(high, low, close, lag, two, out), 38019000005.00006);
  std::int32_t one = 1;
  EXPECT_EQ(c.StochasticOscillatorSingle_(high, low, close, series, one, slowing), 38003000002.00001);
  Variant longer = Blank(6);
  EXPECT_EQ(c.StochasticOscillatorSingle_(high, low, close, longer, lag, slowing), Code(38011));

  Variant flat = Doubles({5, 5, 5, 5, 5});
  ASSERT_EQ(c.StochasticOscillatorSingle_(flat, flat, flat, series, lag, slowing), 0);
  // A window without range gives 0 here, not the middle of the scale as in WilliamsR_, and the
  // series stores it as an Integer.
  EXPECT_EQ(Show(At(series, 5)), "Integer:0");
  ASSERT_EQ(c.StochasticOscillator_(flat, flat, flat, lag, slowing, out), 0);
  EXPECT_EQ(out, 0);
}

// The window averages are 15 over the first two values and 25 over all four. Lags 2 and 4 give (25
// - 15) * 100 / 25 = 40; lags 4 and 2 give (15 - 25) * 100 / 15, about -66.67.
TEST(PriceOscillator, PointsAndPercent) {
  Class1 c;
  Variant in = Doubles({10, 20, 30, 40}), m("M"), e("E"), x("x");
  double out = 0;
  struct Case {
    std::int32_t lag, lag2;
    double percent;
  } cases[] = {{2, 4, 40}, {4, 2, -10 * 100 / 15.0}};
  for (const Case& k : cases) {
    std::int32_t a = k.lag, b = k.lag2;
    ASSERT_EQ(c.PriceOscillatorPercentDiff_(m, in, a, b, out), 0);
    EXPECT_DOUBLE_EQ(out, k.percent);
    ASSERT_EQ(c.PriceOscillatorPointsDiff_(m, in, a, b, out), 0);
    EXPECT_DOUBLE_EQ(out, a < b ? 10 : -10);
  }
  std::int32_t two = 2, four = 4;
  EXPECT_EQ(c.PriceOscillatorPointsDiff_(e, in, two, four, out), Code(38112));
  EXPECT_EQ(c.PriceOscillatorPercentDiff_(e, in, two, four, out), Code(38112));
  Variant series = Blank(4);
  EXPECT_EQ(c.PriceOscillatorPointsDiffSingle_(x, in, series, two, four), Code(38012));
  EXPECT_EQ(c.PriceOscillatorPercentDiffSingle_(x, in, series, two, four), Code(38012));
  ASSERT_EQ(c.PriceOscillatorPercentDiffSingle_(m, in, series, two, four), 0);
  // Only point 4 has both averages: 35 over the last two values and 25 over four, a difference of
  // 10 and 40 percent of 25.
  EXPECT_EQ(Elements(series), (Strings{"Null", "Null", "Null", "Double:40"}));
  ASSERT_EQ(c.PriceOscillatorPointsDiffSingle_(m, in, series, two, four), 0);
  EXPECT_EQ(Elements(series), (Strings{"Null", "Null", "Null", "Double:10"}));

  // An average of 0: Null in the series, 0 in the window.
  Variant around = Doubles({-10, 10, -10, 10});
  ASSERT_EQ(c.PriceOscillatorPercentDiffSingle_(m, around, series, two, four), 0);
  EXPECT_TRUE(At(series, 4).IsNull());
  out = 1;
  ASSERT_EQ(c.PriceOscillatorPercentDiff_(m, around, two, four, out), 0);
  EXPECT_EQ(out, 0);
}

// The first value stands at point Lag and uses the Lag - 1 changes up to there. After that each
// average becomes (average * (Lag - 1) + new change) / Lag.
TEST(WilderRSI, WalkAndWindowsWithoutLosses) {
  Class1 c;
  std::int32_t lag = 3, one = 1;
  Variant in = Doubles({1, 2, 3, 2, 3, 4}), out = Marked(6);
  EXPECT_EQ(c.WilderRSISingle_(in, out, one), 38023000002.00001);
  ASSERT_EQ(c.WilderRSISingle_(in, out, lag), 0);
  EXPECT_EQ(Show(At(out, 1)), "String:kept");
  EXPECT_EQ(Show(At(out, 2)), "String:kept");
  // Gains without losses give 100.
  EXPECT_EQ(D(out, 3), 100);
  // At point 3 the averages are a gain of 1 and a loss of 0. The fall at point 4 makes them 2/3
  // and 1/3, so 66.67; the rise at point 5 makes them 7/9 and 2/9, so 77.78; the next gives 23/27,
  // so 85.19.
  EXPECT_NEAR(D(out, 4), 66.67, 0.005);
  EXPECT_NEAR(D(out, 5), 77.78, 0.005);
  EXPECT_NEAR(D(out, 6), 85.19, 0.005);

  struct Case {
    Variant series;
    // Only gains give 100, no change at all gives 50 and only losses give 0, from point 3 to the
    // end.
    double expected;
  } cases[] = {
      {Ramp(8), 100}, {Doubles({4, 4, 4, 4, 4, 4, 4, 4}), 50}, {Doubles({8, 7, 6, 5, 4, 3, 2, 1}), 0}};
  for (Case& k : cases) {
    Variant o = Blank(8);
    ASSERT_EQ(c.WilderRSISingle_(k.series, o, lag), 0);
    for (int p = 3; p <= 8; ++p) EXPECT_EQ(D(o, p), k.expected) << p;
  }

  // Running totals beyond the Double range are an overflow, not an RSI of infinities.
  for (bool fast : {true, false}) {
    detail::SetFastPathEnabled(fast);
    Variant huge = Doubles({-1.5e308, 1.5e308, -1.5e308, 1.5e308, -1.5e308, 1.5e308}), o = Blank(6);
    EXPECT_EQ(c.WilderRSISingle_(huge, o, lag), RunTime(6)) << fast;
    EXPECT_TRUE(AllNull(o)) << fast;
  }
  detail::SetFastPathEnabled(true);
}

// Here gains and losses are plain sums without smoothing. The changes +1, +1 and -1 give 100 * 2 /
// 3 = 66.67.
TEST(CutlerRSI, WindowAndSeries) {
  Class1 c;
  Variant in = Doubles({1, 2, 3, 2});
  std::int32_t two = 2, three = 3, five = 5;
  double out = 0;
  ASSERT_EQ(c.CutlerRSI_(in, two, out), 0);
  EXPECT_NEAR(out, 66.67, 0.005);
  // A lag of 5 is more than the four values given, which is an error code and not a shorter
  // window.
  EXPECT_EQ(c.CutlerRSI_(in, five, out), 38002000004.00005);
  for (auto [series, expected] : {std::pair{Ramp(5), 100.0}, std::pair{Doubles({3, 3, 3}), 50.0}}) {
    ASSERT_EQ(c.CutlerRSI_(series, two, out), 0);
    EXPECT_EQ(out, expected);
  }
  Variant series = Marked(4);
  ASSERT_EQ(c.CutlerRSISingle_(in, series, three), 0);
  // With Lag 3 each point sees two changes: +1 and +1 at point 3 give 100, +1 and -1 at point 4
  // give 50.
  EXPECT_EQ(Elements(series), (Strings{"String:kept", "String:kept", "Double:100", "Double:50"}));
  // A window of exactly Lag values gives the series' value there.
  Variant last = Doubles({2, 3, 2});
  ASSERT_EQ(c.CutlerRSI_(last, three, out), 0);
  EXPECT_EQ(out, D(series, 4));
}

// A signal compares the RSI of a point with that of the point before. Sell needs the earlier value
// above the upper threshold and the new one at or below it; Buy is the mirror image at the lower
// threshold.
TEST(RSICrossover, SignalsAtTheThresholds) {
  Class1 c;
  // Period 2: each RSI sees one change, 100 after a rise, 0 after a fall, 50 after none.
  Variant in = Doubles({1, 2, 2, 1, 1, 2, 3});  // RSI from point 2: 100, 50, 0, 50, 100, 100
  std::int32_t two = 2;
  struct Case {
    double lo, hi;
    Strings expected;
  } cases[] = {
      {30, 70, {"Sell", "Hold", "Buy", "Hold", "Hold"}},
      {50, 50, {"Sell", "Hold", "Buy", "Hold", "Hold"}},
      {0, 100, {"Hold", "Hold", "Hold", "Hold", "Hold"}},
  };
  for (const Case& k : cases) {
    Variant out = Marked(7), lo(k.lo), hi(k.hi);
    ASSERT_EQ(c.RSI3070CrossoverSingle_(in, out, two, lo, hi), 0);
    const Strings all = Elements(out);
    EXPECT_EQ(all[0], "String:kept");
    EXPECT_EQ(all[1], "String:kept");
    Strings signals;
    // Drops the seven characters of "String:" that Show puts before the text.
    for (std::size_t p = 2; p < all.size(); ++p) signals.push_back(all[p].substr(7));
    EXPECT_EQ(signals, k.expected) << k.lo << " " << k.hi;
  }
  std::int32_t one = 1;
  Variant out = Blank(7), lo(30.0), hi(70.0);
  EXPECT_EQ(c.RSI3070CrossoverSingle_(in, out, one, lo, hi), 38023000002.00001);
}

// Twelve steps up hold the RSI at its top, and two drops of 100 each then pull it down. The marks
// at the last two points show that the two averages react at different speeds.
TEST(MartinPring, MarksOfBothAverages) {
  Class1 c;
  std::vector<double> x;
  for (int i = 1; i <= 12; ++i) x.push_back(i);
  x.push_back(-88);
  x.push_back(-188);
  Variant in = Doubles(x), out = Blank(14), lo(30.0), hi(70.0);
  std::int32_t lag = 3, lagRsi = 5;
  ASSERT_EQ(c.MartinPringStFilteringSystem_(in, out, lag, lagRsi, lo, hi), 0);
  const Strings all = Elements(out);
  // Points without a mark receive an empty text, not Null, and the index p counts from 0 here.
  for (int p = 0; p < 5; ++p) EXPECT_EQ(all[p], "String:") << p;
  for (int p = 5; p < 12; ++p) EXPECT_EQ(all[p], "String:+") << p;
  // The simple average comes back inside the band from above; then the exponential one falls
  // below it.
  EXPECT_EQ(all[12], "String: <");
  EXPECT_EQ(all[13], "String:-");
  Variant shorter = Blank(13);
  EXPECT_EQ(c.MartinPringStFilteringSystem_(in, shorter, lag, lagRsi, lo, hi), Code(38011));
}

// Prices fall by 1 on each bar and the close equals the low, so the close is the lowest low of its
// window and the stochastic is 0. The RSI argument is also a falling price series, from which the
// method works out an RSI of 0.
TEST(AlertD8020, SignalsAndCodes) {
  Class1 c;
  constexpr int n = 20;
  std::vector<double> high, low;
  for (int i = 0; i < n; ++i) {
    high.push_back(100 - i + 1);
    low.push_back(100 - i);
  }
  Variant h = Doubles(high), l = Doubles(low), close = Doubles(low), rsi = Doubles(low);
  std::int32_t lag = 3, slowing = 1;
  Variant out = Marked(n);
  ASSERT_EQ(c.ALERT_D8020_And_RSISingle_(h, l, close, rsi, out, lag, slowing), 0);
  const Strings all = Elements(out);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(all[p], "Null") << p;
  // The stochastic is 0 from point 5, the RSI exists from point 14.
  for (int p = 4; p < 13; ++p) EXPECT_EQ(all[p], "String:Hold") << p;
  for (int p = 13; p < n; ++p) EXPECT_EQ(all[p], "String:Buy") << p;

  Variant thirteen = Doubles(std::vector<double>(low.begin(), low.begin() + 13)), kept = Marked(n);
  // The RSI input has to hold at least 14 values whatever Lag is. The check runs before any
  // writing.
  EXPECT_EQ(c.ALERT_D8020_And_RSISingle_(h, l, close, thirteen, kept, lag, slowing), 38002000013.00014);
  EXPECT_EQ(Show(At(kept, 20)), "String:kept");
  Variant longer = Blank(n + 1);
  EXPECT_EQ(c.ALERT_D8020_And_RSISingle_(h, l, close, rsi, longer, lag, slowing), Code(38011));
}

// Bars for the ultimate oscillator.
struct Bars {
  std::vector<double> high, low, close;
};

Bars Wave(int n) {
  Bars b;
  for (int i = 0; i < n; ++i) {
    const double mid = 50 + 6 * std::sin(i * 0.4) + 0.1 * i;
    b.high.push_back(mid + 1 + (i % 3) * 0.5);
    b.low.push_back(mid - 1 - (i % 2) * 0.5);
    b.close.push_back(mid + 0.5 * std::cos(i * 0.9));
  }
  return b;
}

// The oscillator at 0-based bar i, from its textbook definition.
double Ultimate(const Bars& b, std::size_t i) {
  const auto avg = [&](std::size_t p) {
    double bp = 0, tr = 0;
    // Reads the close before the window as well, so i must be at least p. For the 28-bar average
    // the first usable bar is i = 28, which is the 29th.
    for (std::size_t k = i + 1 - p; k <= i; ++k) {
      const double pc = b.close[k - 1];
      bp += b.close[k] - std::min(b.low[k], pc);
      tr += std::max(b.high[k], pc) - std::min(b.low[k], pc);
    }
    return bp / tr;
  };
  // The weights 4, 2 and 1 add up to 7, which the final division takes out again.
  return (4 * avg(7) + 2 * avg(14) + avg(28)) * 100 / 7;
}

// Three lengths matter. With 27 bars the call returns a code, with 28 it succeeds but writes
// nothing, because no bar has 28 predecessors, and with 29 the last point gets the first value.
TEST(UltimateOscillator, LengthsValuesAndFlatStretches) {
  Class1 c;
  Bars b = Wave(29);
  Variant h = Doubles(b.high), l = Doubles(b.low), close = Doubles(b.close);
  Variant out = Marked(29);
  ASSERT_EQ(c.UltimateOscillatorSingle_(h, l, close, out), 0);
  for (int p = 1; p <= 28; ++p) EXPECT_EQ(Show(At(out, p)), "String:kept") << p;
  EXPECT_NEAR(D(out, 29), Ultimate(b, 28), 1e-9);

  Bars s = Wave(28);
  Variant h28 = Doubles(s.high), l28 = Doubles(s.low), c28 = Doubles(s.close), o28 = Marked(28);
  ASSERT_EQ(c.UltimateOscillatorSingle_(h28, l28, c28, o28), 0);
  EXPECT_EQ(Show(At(o28, 28)), "String:kept");

  Variant h27 = Doubles(std::vector<double>(s.high.begin(), s.high.end() - 1)), o27 = Marked(27);
  Variant l27 = Doubles(std::vector<double>(s.low.begin(), s.low.end() - 1));
  EXPECT_EQ(c.UltimateOscillatorSingle_(h27, l27, c28, o27), 38019000027.00028);
  std::int32_t lo = 40, hi = 60;
  EXPECT_EQ(c.UltimateOscillatorAlert6040Single_(h27, l27, c28, o27, lo, hi), 38019000027.00028);
  EXPECT_EQ(Show(At(o27, 1)), "String:kept");

  Variant o30 = Blank(30), c27 = l27;
  EXPECT_EQ(c.UltimateOscillatorSingle_(h, l, close, o30), Code(38011));
  Variant shortClose = Doubles(std::vector<double>(b.close.begin(), b.close.end() - 1));
  // A close array that is too short is found only while reading, as run-time error 9, and the
  // output is then Null throughout, including points that held marks before.
  EXPECT_EQ(c.UltimateOscillatorSingle_(h, l, shortClose, out), RunTime(9));
  EXPECT_TRUE(AllNull(out));

  // Seven flat bars from point 31 on: the points whose 7-bar window is flat get Null, the
  // others their values.
  Bars f = Wave(45);
  for (int i = 30; i < 37; ++i) f.high[i] = f.low[i] = f.close[i] = f.close[29];
  Variant fh = Doubles(f.high), fl = Doubles(f.low), fc = Doubles(f.close), fo = Blank(45);
  ASSERT_EQ(c.UltimateOscillatorSingle_(fh, fl, fc, fo), 0);
  for (int p = 29; p <= 45; ++p) {
    // Point 37 covers bars 31 to 37, whose previous close is the same price too, so its 7-bar true
    // range is 0. Point 36 still includes bar 30 and point 38 already bar 38, so both have a
    // range.
    if (p == 37)
      EXPECT_TRUE(At(fo, p).IsNull());
    else
      EXPECT_NEAR(D(fo, p), Ultimate(f, static_cast<std::size_t>(p - 1)), 1e-9) << p;
  }
}

TEST(UltimateOscillator, AlertSignals) {
  Class1 c;
  Bars b = Wave(40);
  Variant h = Doubles(b.high), l = Doubles(b.low), close = Doubles(b.close);
  struct Case {
    std::int32_t lo, hi;
    // The oscillator of these bars lies between 0 and 100, so thresholds of 0 put it above the
    // band, 101 below it, and 0 and 100 inside.
    const char* signal;
  } cases[] = {{0, 0, "Sell"}, {101, 101, "Buy"}, {0, 100, "Hold"}};
  for (const Case& k : cases) {
    Variant out = Marked(40);
    std::int32_t lo = k.lo, hi = k.hi;
    ASSERT_EQ(c.UltimateOscillatorAlert6040Single_(h, l, close, out, lo, hi), 0);
    EXPECT_EQ(Show(At(out, 28)), "String:kept");
    for (int p = 29; p <= 40; ++p) EXPECT_EQ(Show(At(out, p)), std::string("String:") + k.signal) << p;
  }
  // A run-time error in the signal pass (an output based one place later, whose last element,
  // never written by the oscillator, holds a NaN) comes back as the packed code.
  Variant shifted = Blank(40, 2);
  // The array runs from 2 to 41, so subscript 41 is its last element.
  shifted.Array().At(41) = Variant(std::numeric_limits<double>::quiet_NaN());
  std::int32_t lo = 40, hi = 60;
  EXPECT_EQ(c.UltimateOscillatorAlert6040Single_(h, l, close, shifted, lo, hi), RunTime(6));
  EXPECT_TRUE(AllNull(shifted));
}

// The relation of close to open picks which price counts twice in a sum X. The projected high is X
// / 2 less the low, the projected low X / 2 less the high.
TEST(DeMarkExtremes, BarsWindowsAndSeries) {
  Class1 c;
  struct Case {
    double o, h, l, cl, high, low;
  } cases[] = {{10, 12, 8, 9, 10.5, 6.5}, {9, 12, 8, 11, 13.5, 9.5}, {10, 12, 8, 10, 12, 8}};
  for (const Case& k : cases) {
    // The window methods read the first bar only.
    Variant o = Doubles({k.o, 1}), h = Doubles({k.h, 100}), l = Doubles({k.l, -100}), cl = Doubles({k.cl, 7});
    double out = 0;
    ASSERT_EQ(c.DMRKmax_(o, h, l, cl, out), 0);
    EXPECT_EQ(out, k.high);
    ASSERT_EQ(c.DMRKmin_(o, h, l, cl, out), 0);
    EXPECT_EQ(out, k.low);
  }
  Variant o = Doubles({10, 9, 10, 10, 9}), h = Doubles({12, 12, 12, 12, 12}), l = Doubles({8, 8, 8, 8, 8});
  Variant cl = Doubles({9, 11, 10, 9, 11});
  Variant one = Doubles({12});
  double out = 1;
  EXPECT_EQ(c.DMRKmax_(o, one, l, cl, out), 38003000005.00002);
  EXPECT_EQ(out, 0);
  Variant hi = Marked(5), lo = Marked(5);
  ASSERT_EQ(c.DMRKmaxSingle_(o, h, l, cl, hi), 0);
  ASSERT_EQ(c.DMRKminSingle_(o, h, l, cl, lo), 0);
  // Each value is a projection for the next bar, so it stands one place after the bar it comes
  // from. The first element stays unwritten and the last bar is not used, which is why a single
  // bar is an error.
  EXPECT_EQ(Elements(hi), (Strings{"String:kept", "Double:10.5", "Double:13.5", "Double:12", "Double:10.5"}));
  EXPECT_EQ(Elements(lo), (Strings{"String:kept", "Double:6.5", "Double:9.5", "Double:8", "Double:6.5"}));
  Variant single = Doubles({1}), singleOut = Marked(1), shorter = Marked(4);
  EXPECT_EQ(c.DMRKmaxSingle_(single, single, single, single, singleOut), 38003000001.00002);
  EXPECT_EQ(c.DMRKminSingle_(o, h, l, cl, shorter), Code(38011));
  EXPECT_EQ(Show(At(shorter, 1)), "String:kept");
}

// 15 highs of 1 with the given highest values placed at 1-based positions.
Variant Peaks(std::initializer_list<std::pair<int, double>> peaks, int n = 15) {
  std::vector<double> v(static_cast<std::size_t>(n), 1.0);
  // Positions count from 1 as in the arrays of the interface, the vector from 0.
  for (auto [p, x] : peaks) v[static_cast<std::size_t>(p - 1)] = x;
  return Doubles(v);
}

// With the extreme at place p of the 15 the value is 100 * (p - 1) / 14, so place 8 gives 50. Of
// equal extremes the latest counts: with peaks at 3 and 11 the result is 1000 / 14.
TEST(Aroon, WindowsAndTies) {
  Class1 c;
  struct Case {
    Variant high;
    double up;
  } cases[] = {{Ramp(15), 100},       {Peaks({{4, 9}, {15, 9}}), 100},
               {Peaks({{8, 9}}), 50}, {Peaks({{3, 9}, {11, 9}}), 1000.0 / 14},
               {Peaks({{1, 9}}), 0},  {Peaks({{14, 9}}), 1300.0 / 14}};
  for (Case& k : cases) {
    double out = -1;
    ASSERT_EQ(c.AroonUp_(k.high, out), 0);
    EXPECT_DOUBLE_EQ(out, k.up);
  }
  std::vector<double> falling;
  for (int i = 15; i >= 1; --i) falling.push_back(i);
  Variant low = Doubles(falling), high = Ramp(15);
  double out = 0;
  ASSERT_EQ(c.AroonDown_(low, out), 0);
  EXPECT_EQ(out, 100);
  Variant lowAtOne = Doubles({1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  // Aroon up is 100, as the highest high is the last one, and Aroon down is 0, as the lowest low
  // is the first, so the difference is 100.
  ASSERT_EQ(c.AroonOscillator_(high, lowAtOne, out), 0);
  EXPECT_EQ(out, 100);
  Variant fourteen = Ramp(14);
  out = 1;
  EXPECT_EQ(c.AroonUp_(fourteen, out), 38102000014.00015);
  EXPECT_EQ(out, 0);
  // Only elements 1 to 15 count.
  Variant thirty = Peaks({{8, 9}, {20, 50}}, 30);
  ASSERT_EQ(c.AroonUp_(thirty, out), 0);
  EXPECT_EQ(out, 50);
}

// The output may be shorter than the input here, unlike in most series methods of this test set:
// 16 elements are filled as far as they go. Below 15 elements there is no room for a first value
// and the call returns a code.
TEST(Aroon, SeriesLayout) {
  Class1 c;
  std::vector<double> x;
  for (int i = 0; i < 20; ++i) x.push_back(std::sin(i * 1.3) * 10);
  Variant in = Doubles(x), out = Marked(20), shorter = Marked(16);
  ASSERT_EQ(c.AroonUpSingle_(in, out), 0);
  for (int p = 1; p <= 14; ++p) EXPECT_EQ(Show(At(out, p)), "String:kept");
  for (int p = 15; p <= 20; ++p) {
    // The 15 values that end at point p, taken as a half-open range counted from 0.
    Variant window = Doubles(std::vector<double>(x.begin() + p - 15, x.begin() + p));
    double expected = 0;
    ASSERT_EQ(c.AroonUp_(window, expected), 0);
    EXPECT_EQ(D(out, p), expected) << p;
  }
  ASSERT_EQ(c.AroonDownSingle_(in, shorter), 0);
  EXPECT_EQ(Show(At(shorter, 14)), "String:kept");
  EXPECT_FALSE(At(shorter, 15).IsString());
  EXPECT_FALSE(At(shorter, 16).IsString());
  Variant fourteen = Marked(14);
  EXPECT_EQ(c.AroonUpSingle_(in, fourteen), 38102000020.00015);
}

// The index is signed: plus movement less minus movement, over their sum. The first point is left
// alone and the second is Null.
TEST(DirectionalIndex, WalkAndDirectionalRule) {
  Class1 c;
  Variant high = Doubles({10, 12, 11, 13}), low = Doubles({8, 9, 7, 8}), close = Doubles({9, 11, 8, 12});
  std::int32_t two = 2, one = 1;
  Variant out = Marked(4);
  ASSERT_EQ(c.DXSingle_(close, high, low, out, two), 0);
  EXPECT_EQ(Show(At(out, 1)), "String:kept");
  EXPECT_TRUE(At(out, 2).IsNull());
  // The plus movements are 2, 0, 2 and the minus movements 0, 2, 0. Exponential smoothing with Lag
  // 2 gives the newest bar a weight of 2/3: point 3 has 2/3 and 4/3, so -1/3, and point 4 has 14/9
  // and 4/9, so 5/9.
  EXPECT_NEAR(D(out, 3), -1.0 / 3, 1e-12);
  EXPECT_NEAR(D(out, 4), 5.0 / 9, 1e-12);

  // A high that falls by more than the low falls is minus movement, not plus movement: the
  // index after such bars is -1.
  Variant fh = Doubles({10, 7, 4}), fl = Doubles({8, 7.5, 3.9}), fc = Doubles({9, 7.2, 4});
  Variant fo = Blank(3);
  ASSERT_EQ(c.DXSingle_(fc, fh, fl, fo, two), 0);
  EXPECT_EQ(D(fo, 3), -1);

  Variant same = Doubles({5, 5, 5, 5}), so = Marked(4);
  ASSERT_EQ(c.DXSingle_(same, same, same, so, two), 0);
  // Without any movement or range there is nothing to divide by, so each point is Null while the
  // call still returns 0.
  for (int p = 2; p <= 4; ++p) EXPECT_TRUE(At(so, p).IsNull());
  Variant kept = Marked(4), shorter = Blank(3);
  EXPECT_EQ(c.DXSingle_(close, high, low, kept, one), 38003000002.00001);
  EXPECT_EQ(Show(At(kept, 2)), "String:kept");
  EXPECT_EQ(c.DXSingle_(close, high, low, shorter, two), Code(38011));
}

// DMIADX20Single_ with every smoothed value from a full exponential run of period i.
std::vector<double> AdxByFullRuns(Class1& c, const Bars& b) {
  const std::size_t n = b.high.size();
  std::vector<double> hc(n, 0.0), lc(n, 0.0), tr(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) {
    hc[i] = b.high[i] - b.high[i - 1];
    lc[i] = b.low[i] - b.low[i - 1];
    tr[i] = std::max(b.high[i], b.close[i - 1]) - std::min(b.low[i], b.close[i - 1]);
  }
  Variant vh = Doubles(hc), vl = Doubles(lc), vt = Doubles(tr);
  std::vector<double> out(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) {
    auto run = [&](Variant& x) {
      Variant o = Blank(static_cast<std::int32_t>(n));
      std::int32_t lag = static_cast<std::int32_t>(i + 1);
      // EXPECT is needed here because ASSERT returns without a value and this lambda returns a
      // number.
      EXPECT_EQ(c.ExpMvAvgSingle_(x, o, lag), 0);
      return D(o, static_cast<std::int32_t>(i + 1));
    };
    // The smoothed range cancels out on paper, but the divisions must stay: they affect rounding,
    // and the caller compares bits.
    const double st = run(vt), a = run(vh) / st, d = run(vl) / st;
    out[i] = std::fabs((a - d) / (a + d)) * 100;
  }
  return out;
}

TEST(DirectionalIndex, GrowingPeriodsEqualFullRunsBitForBit) {
  Class1 c;
  // Long enough for many groups of periods side by side, and a length that leaves a group part
  // filled.
  Bars b = Wave(300);
  // Adds a slow drift to the highs alone, so their changes follow a different course from those of
  // the lows.
  for (std::size_t i = 0; i < b.high.size(); ++i) b.high[i] += 0.3 * std::sin(i * 0.05);
  Variant h = Doubles(b.high), l = Doubles(b.low), close = Doubles(b.close);
  const std::vector<double> expected = AdxByFullRuns(c, b);
  // Every vector width the runs may take.
  for (detail::Isa isa : {detail::Isa::Baseline, detail::Isa::Avx2, detail::Isa::Avx512}) {
    detail::SetOscillatorIsaLimit(isa);
    Variant out = Marked(300);
    const double code = c.DMIADX20Single_(close, h, l, out);
    // Restored before the ASSERT on the code, so a failing call does not leave the narrower limit
    // in force for other tests.
    detail::SetOscillatorIsaLimit(detail::Isa::Avx512);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Show(At(out, 1)), "String:kept");
    for (std::size_t i = 1; i < expected.size(); ++i) {
      const double v = D(out, static_cast<std::int32_t>(i + 1));
      // Bit patterns are compared, so a kernel that changes the order of additions fails even when
      // the values differ in the last bit only.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(expected[i]))
          << "width " << static_cast<int>(isa) << ", point " << i << ": " << v;
    }
  }
}

// Twelve bars are refused and thirteen are enough, as the flat case further down shows.
TEST(DirectionalIndex, AdxCodesAndFlatSeries) {
  Class1 c;
  Bars b = Wave(12);
  Variant h = Doubles(b.high), l = Doubles(b.low), close = Doubles(b.close), out = Marked(12);
  EXPECT_EQ(c.DMIADX20Single_(close, h, l, out), 38802000012.00003);
  Variant o13 = Blank(13);
  EXPECT_EQ(c.DMIADX20Single_(close, h, l, o13), Code(38011));

  // Highs and lows rising by one step: equal smoothed changes, index 0.
  std::vector<double> up, down, mid;
  for (int i = 0; i < 20; ++i) {
    up.push_back(10 + i);
    down.push_back(8 + i);
    mid.push_back(9 + i);
  }
  // Highs and lows both change by 1 per bar. Signed changes are smoothed, so the two sides are
  // equal and their difference is 0, where the movement rule of DXSingle_ would see plus movement
  // only.
  Variant uh = Doubles(up), ul = Doubles(down), uc = Doubles(mid), uo = Blank(20);
  ASSERT_EQ(c.DMIADX20Single_(uc, uh, ul, uo), 0);
  for (int p = 2; p <= 20; ++p) EXPECT_EQ(D(uo, p), 0) << p;

  // Identical bars have no range: Null at every point, and the call succeeds.
  Variant same = Doubles(std::vector<double>(13, 5.0)), so = Marked(13);
  ASSERT_EQ(c.DMIADX20Single_(same, same, same, so), 0);
  EXPECT_EQ(Show(At(so, 1)), "String:kept");
  for (int p = 2; p <= 13; ++p) EXPECT_TRUE(At(so, p).IsNull()) << p;

  // Only arrays numbered from 1 run through: the period i is the bar's index value.
  Bars w = Wave(15);
  // With lower bound 0 the second bar has index 1, below the least period of 2. With lower bound 2
  // the last bar has index 16, more than the 15 values there are.
  for (auto [lower, code] : {std::pair{0, 38003000002.00001}, std::pair{2, 38002000015.00016}}) {
    Variant wh = Doubles(w.high, lower), wl = Doubles(w.low, lower), wc = Doubles(w.close, lower);
    Variant wo = Marked(15, lower);
    EXPECT_EQ(c.DMIADX20Single_(wc, wh, wl, wo), code) << lower;
    EXPECT_EQ(Show(At(wo, lower + 3)), "String:kept");
  }
}

// Ties the window form to the series form. CCISingle_ sets the points before the first full window
// to Null, while CCI20Single_ in the next test leaves them as they were.
TEST(CommodityChannel, WindowAndSeries) {
  Class1 c;
  Bars b = Wave(8);
  Variant h = Doubles(b.high), l = Doubles(b.low), close = Doubles(b.close);
  std::int32_t three = 3, one = 1;
  Variant series = Marked(8);
  ASSERT_EQ(c.CCISingle_(close, h, l, series, three), 0);
  EXPECT_TRUE(At(series, 1).IsNull());
  EXPECT_TRUE(At(series, 2).IsNull());
  // The window over the last three bars equals the series at its last index; bars after the
  // window change nothing.
  const auto tail = [&](const std::vector<double>& v, int from, int to) {
    return Doubles(std::vector<double>(v.begin() + from, v.begin() + to));
  };
  // Bars 6 to 8, the window that ends at the last point of the series.
  Variant th = tail(b.high, 5, 8), tl = tail(b.low, 5, 8), tc = tail(b.close, 5, 8);
  double out = 0;
  ASSERT_EQ(c.CCI_(tc, th, tl, three, out), 0);
  EXPECT_EQ(out, D(series, 8));
  // Guards against an empty success, since two zeros would also have been equal.
  EXPECT_NE(out, 0);
  Variant lh = tail(b.high, 5, 8), ll = tail(b.low, 5, 8), lc = tail(b.close, 5, 8);
  for (Variant* v : {&lh, &ll, &lc}) {
    Variant longer = Blank(5);
    for (int i = 1; i <= 3; ++i) longer.Array().At(i) = At(*v, i);
    // The two extra values differ strongly from the prices, so reading past Lag would show in the
    // result.
    longer.Array().At(4) = Variant(99.0);
    longer.Array().At(5) = Variant(1.0);
    *v = longer;
  }
  double more = 0;
  ASSERT_EQ(c.CCI_(lc, lh, ll, three, more), 0);
  EXPECT_EQ(more, out);

  Variant flat = Doubles({10, 10, 10});
  out = 1;
  ASSERT_EQ(c.CCI_(flat, flat, flat, three, out), 0);
  // Without any deviation from the mean the divisor is 0, and the result is 0 with a success code.
  EXPECT_EQ(out, 0);

  // Flat windows give 0 in the series too.
  std::vector<double> fh = b.high, fl = b.low, fc = b.close;
  for (int i = 3; i < 8; ++i) fh[i] = fl[i] = fc[i] = 10;
  Variant vh = Doubles(fh), vl = Doubles(fl), vc = Doubles(fc), fo = Marked(8);
  ASSERT_EQ(c.CCISingle_(vc, vh, vl, fo, three), 0);
  // Bars 4 to 8 are flat, so the first window of three flat bars ends at point 6. Point 5 still
  // includes bar 3.
  for (int p = 6; p <= 8; ++p) EXPECT_EQ(Show(At(fo, p)), "Double:0") << p;
  EXPECT_FALSE(At(fo, 5).IsString());

  Variant kept = Marked(8);
  EXPECT_EQ(c.CCISingle_(close, h, l, kept, one), 38003000002.00001);
  EXPECT_EQ(Show(At(kept, 1)), "String:kept");
  Variant seven = Doubles(std::vector<double>(7, 1.0));
  EXPECT_EQ(c.CCISingle_(seven, h, l, kept, three), Code(38011));
}

TEST(CommodityChannel, TwentyPoints) {
  Class1 c;
  Bars b = Wave(25);
  Variant h = Doubles(b.high), l = Doubles(b.low), close = Doubles(b.close), out = Marked(25);
  ASSERT_EQ(c.CCI20Single_(close, h, l, out), 0);
  for (int p = 1; p <= 19; ++p) EXPECT_EQ(Show(At(out, p)), "String:kept");
  // Point 25 from its definition.
  double tp[25], ma = 0, dev = 0;
  // The reference uses the typical price, the mean of close, high and low, and the average
  // absolute deviation from its 20-bar mean. The window for point 25 is indices 5 to 24.
  for (int i = 0; i < 25; ++i) tp[i] = (b.close[i] + b.high[i] + b.low[i]) / 3;
  for (int i = 5; i < 25; ++i) ma += tp[i] / 20;
  for (int i = 5; i < 25; ++i) dev += std::fabs(ma - tp[i]) / 20;
  EXPECT_NEAR(D(out, 25), (tp[24] - ma) / (0.015 * dev), 1e-9);

  Variant n19 = Doubles(std::vector<double>(19, 1.0)), o19 = Blank(19);
  EXPECT_EQ(c.CCI20Single_(n19, n19, n19, o19), 38802000019.00003);
  Variant flat = Doubles(std::vector<double>(20, 10.0)), fo = Marked(20);
  // Twenty bars are the least that works, and they yield a single value at the last point.
  ASSERT_EQ(c.CCI20Single_(flat, flat, flat, fo), 0);
  EXPECT_EQ(Show(At(fo, 20)), "Double:0");
  EXPECT_EQ(Show(At(fo, 19)), "String:kept");
}

// A swing low (Pr 1) must be strictly below its Lag neighbours on either side and a swing high (Pr
// 2) strictly above them. The window form returns the latest match, or 0 if there is none.
TEST(Swing, LowsHighsAndTies) {
  Class1 c;
  struct Case {
    std::vector<double> input;
    std::int32_t lag;
    std::int16_t pr;
    double window;
    std::vector<int> written;  // 1-based positions copied into the series
  } cases[] = {
      {{5, 4, 3, 4, 5}, 2, 1, 3, {3}},
      {{5, 4, 3, 4, 5}, 2, 2, 0, {}},
      {{5, 4, 3, 3, 4, 5}, 2, 1, 0, {}},
      {{1, 2, 5, 2, 1, 1, 2, 7, 2, 1}, 2, 2, 7, {3, 8}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 3, 8, {3, 4, 5, 6, 7, 8}},
      {{1, 2, 3, 4}, 2, 1, 0, {}},
  };
  for (const Case& k : cases) {
    Variant in = Doubles(k.input), pr(k.pr), out = Marked(static_cast<std::int32_t>(k.input.size()));
    std::int32_t lag = k.lag;
    double window = -1;
    ASSERT_EQ(c.Swing_(in, lag, pr, window), 0);
    EXPECT_EQ(window, k.window);
    ASSERT_EQ(c.SwingSingle_(in, out, lag, pr), 0);
    for (int p = 1; p <= static_cast<int>(k.input.size()); ++p) {
      const bool written = std::find(k.written.begin(), k.written.end(), p) != k.written.end();
      EXPECT_EQ(Show(At(out, p)), written ? "Double:" + pa::CStr(Variant(k.input[p - 1])) : "String:kept")
          << p;
    }
  }
  Variant in = Doubles({1, 3, 1, 5, 1, 2, 1}), pr(std::int16_t{2});
  std::int32_t one = 1;
  double out = 0;
  EXPECT_EQ(c.Swing_(in, one, pr, out), 38003000002.00001);
}

// Every member of these families through the member table, by name and by DISPID, on a
// 120-bar series: each returns a code and none fails the call.
TEST(Oscillators, SweepThroughTheMemberTable) {
  const char* members[] = {"Momentum_",
                           "MomentumSingle_",
                           "WilliamsR_",
                           "WilliamsRSingle_",
                           "QstickIndicator_",
                           "QstickIndicatorSingle_",
                           "StochasticOscillator_",
                           "StochasticOscillatorSingle_",
                           "PriceOscillatorPointsDiff_",
                           "PriceOscillatorPercentDiff_",
                           "PriceOscillatorPointsDiffSingle_",
                           "PriceOscillatorPercentDiffSingle_",
                           "WilderRSISingle_",
                           "CutlerRSI_",
                           "CutlerRSISingle_",
                           "RSI3070CrossoverSingle_",
                           "MartinPringStFilteringSystem_",
                           "ALERT_D8020_And_RSISingle_",
                           "UltimateOscillatorSingle_",
                           "UltimateOscillatorAlert6040Single_",
                           "DMRKmax_",
                           "DMRKmin_",
                           "DMRKmaxSingle_",
                           "DMRKminSingle_",
                           "AroonUp_",
                           "AroonDown_",
                           "AroonOscillator_",
                           "AroonUpSingle_",
                           "AroonDownSingle_",
                           "DXSingle_",
                           "DMIADX20Single_",
                           "CCI_",
                           "CCISingle_",
                           "CCI20Single_",
                           "Swing_",
                           "SwingSingle_"};
  constexpr int n = 120;
  Bars b = Wave(n);
  std::vector<double> open;
  for (int i = 0; i < n; ++i) open.push_back(b.close[i] - 0.3 * std::sin(i));
  Class1 c;
  const pa::ClassInfo& info = *c.GetClassInfo();
  for (const char* name : members) {
    const pa::MemberInfo* m = info.Find(name, pa::MemberKind::Method);
    ASSERT_NE(m, nullptr) << name;
    // Checks the bound DISPID against the one derived from the interface order, so a member bound
    // under the wrong number fails before it is called.
    ASSERT_EQ(m->id, *InterfaceDispId(name)) << name;
    for (bool byId : {false, true}) {
      // New arrays for each of the two calls, so the second does not see what the first wrote.
      std::vector<Variant> args;
      for (const pa::ParamInfo& p : m->params) {
        const std::string& q = p.name;
        if (q == "InpArray" || q == "CloseRange" || q == "Range" || q == "RSIRange")
          args.push_back(Doubles(b.close));
        else if (q == "HighRange")
          args.push_back(Doubles(b.high));
        else if (q == "LowRange")
          args.push_back(Doubles(b.low));
        else if (q == "OpenRange")
          args.push_back(Doubles(open));
        else if (q == "OutMas")
          args.push_back(Blank(n));
        else if (q == "Lag" || q == "Lag2" || q == "LagRsi")
          args.push_back(Variant(std::int32_t{q == "Lag" ? 14 : 9}));
        else if (q == "Slowing")
          args.push_back(Variant(std::int32_t{3}));
        else if (q == "Pr")
          args.push_back(Variant(std::int16_t{1}));
        else if (q == "Method" || q == "Metod")
          args.push_back(Variant("L"));
        else if (q == "MyMin" || q == "aboveMin")
          args.push_back(Variant(std::int32_t{30}));
        else if (q == "MyMax" || q == "aboveMax")
          args.push_back(Variant(std::int32_t{70}));
        else
          args.push_back(Variant());
      }
      Variant r;
      try {
        r = byId ? pa::Invoke(c, m->id, pa::MemberKind::Method, args)
                 : pa::Invoke(c, name, pa::MemberKind::Method, args);
      } catch (const pa::Error& e) {
        ADD_FAILURE() << name << " failed the call with " << e.Number();
        continue;
      }
      // Stricter than the sweep over the whole interface: these arguments are valid for the listed
      // members, so any code other than 0 is a failure.
      EXPECT_EQ(pa::CDbl(r), 0) << name;
    }
  }
}

}  // namespace
}  // namespace tavex::testing
