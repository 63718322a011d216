// MACD, TRIX, DEMA, TEMA, the rainbow, the vertical-horizontal filter and the parabolic SAR.
#include <cmath>

#include "platform/automation/dispatch.h"
#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;

// A sine of amplitude 10 around a line that starts at 50 and rises by 0.1 a point. It has no
// random part, so a test can compute its expected averages from the same vector it passes to the
// method.
std::vector<double> Wave(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(50 + 10 * std::sin(i * 0.3) + i * 0.1);
  return v;
}

// An exponential average seeded with the first value: keep and alpha as given.
std::vector<double> Ema(const std::vector<double>& x, double alpha, double keep) {
  // Both weights are passed in, and the expression keeps the order keep * previous + alpha *
  // value, because some tests compare to the last bit; an algebraically equal form could round
  // differently. With 10, 20 and weights 0.15 and 0.85 the averages are 10 and 0.85 * 10 + 0.15 *
  // 20 = 11.5.
  std::vector<double> e(x.size());
  for (std::size_t p = 0; p < x.size(); ++p) e[p] = p == 0 ? x[0] : keep * e[p - 1] + alpha * x[p];
  return e;
}
std::vector<double> Ema(const std::vector<double>& x, int lag) {
  // The general weight: lag 9 gives 2 / 10 = 0.2 and lag 13 gives 2 / 14, about 0.143.
  const double alpha = 2.0 / (lag + 1.0);
  return Ema(x, alpha, 1.0 - alpha);
}

// Reads by the array's own index and converts to Double, so the subtype is lost; where Integer and
// Double must be told apart, the tests compare the text from Show.
double D(const Variant& a, std::int32_t i) { return pa::CDbl(At(a, i)); }

// Lags 12 and 26 must use 0.15 and 0.075, not 2 / 13 (about 0.1538) and 2 / 27 (about 0.0741). The
// pair 13, 26 shows that each lag picks its weight on its own: 13 takes the general formula while
// 26 keeps 0.075.
TEST(MACDSingle, CustomaryPeriodsTakeTheFixedFractions) {
  const std::vector<double> x = Wave(60);
  const auto fast = Ema(x, 0.15, 1 - 0.15), slow = Ema(x, 0.075, 1 - 0.075), fast13 = Ema(x, 13);
  struct Case {
    std::int32_t lag2, lag3;
    // A reference, not a copy: the averages declared above must outlive the cases.
    const std::vector<double>& a;
  } cases[] = {{12, 26, fast}, {13, 26, fast13}};
  for (const Case& k : cases) {
    Class1 c;
    Variant in = Doubles(x), out = Blank(60);
    std::int32_t a = k.lag2, b = k.lag3;
    ASSERT_EQ(c.MACDSingle_(in, out, a, b), 0);
    // The line starts where the slower average has its full 26 points; the 25 elements before it
    // are Null, not Empty. Output indices count from 1 and the vectors from 0, hence p - 1 below.
    for (std::int32_t p = 1; p <= 25; ++p) EXPECT_TRUE(At(out, p).IsNull()) << p;
    for (std::int32_t p = 26; p <= 60; ++p)
      EXPECT_EQ(D(out, p), k.a[p - 1] - slow[p - 1]) << k.lag2 << " " << p;
  }
  Class1 c;
  Variant in = Doubles(x), out = Blank(60);
  // Equal lags give two identical averages, so the difference is exactly 0, first at point 9. The
  // text check also fixes its type as Double.
  std::int32_t a = 9, b = 9;
  ASSERT_EQ(c.MACDSingle_(in, out, a, b), 0);
  EXPECT_TRUE(At(out, 8).IsNull());
  EXPECT_EQ(Show(At(out, 9)), "Double:0");
}

TEST(MACDDemaSmoothedSingle, SmoothsTheLineOfTheMACDAverages) {
  const std::vector<double> x = Wave(60);
  // The first pair takes the fixed fractions, the second the general weight for both averages.
  for (auto [lag2, lag3] : {std::pair{12, 26}, std::pair{5, 10}}) {
    const auto a = lag2 == 12 ? Ema(x, 0.15, 1 - 0.15) : Ema(x, lag2);
    const auto b = lag3 == 26 ? Ema(x, 0.075, 1 - 0.075) : Ema(x, lag3);
    std::vector<double> d(x.size());
    // With lags 5 and 10 the difference is 0 up to point 4, then the fast average alone (around 50
    // to 60) for points 5 to 9, and a true difference from point 10. That early hump runs through
    // the smoothing into all later values, so the expectation has to rebuild it. With 12 and 26
    // only point 1 is zeroed, where both averages equal the seed anyway.
    for (std::size_t p = 0; p < x.size(); ++p) {
      // The averages report 0 where they are not yet defined.
      const double av = p == 0 || (lag2 != 12 && static_cast<int>(p) + 1 < lag2) ? 0 : a[p];
      const double bv = p == 0 || (lag3 != 26 && static_cast<int>(p) + 1 < lag3) ? 0 : b[p];
      d[p] = av - bv;
    }
    const auto smooth = Ema(d, 9);
    Class1 c;
    Variant in = Doubles(x), out = Blank(60);
    std::int32_t lag = 9, l2 = lag2, l3 = lag3;
    ASSERT_EQ(c.MACDDemaSmoothedSingle_(in, out, lag, l2, l3), 0);
    // Before the smoothing lag is filled the element is an Integer 0, unlike the Null that
    // MACDSingle_ writes in its lead-in.
    EXPECT_EQ(Show(At(out, 8)), "Integer:0");
    for (std::int32_t p = 9; p <= 60; ++p) EXPECT_DOUBLE_EQ(D(out, p), smooth[p - 1]) << lag2 << " " << p;
  }
  Class1 c;
  Variant in = Doubles(Wave(20)), out = Blank(20);
  std::int32_t lag = 9, l2 = 12, l3 = 26;
  // The packed code carries the number, the 20 points given and the 26 needed.
  EXPECT_EQ(c.MACDDemaSmoothedSingle_(in, out, lag, l2, l3), Code(38022, 20, 26));
}

TEST(TrendComposites, CountChecksAndMinimumLengths) {
  Class1 c;
  std::int32_t lag = 5;
  {
    // The first value stands at point 51 = 2 * 26 - 1, but the call asks for 52 points, so 51 are
    // refused and the output keeps its Empty elements.
    Variant in = Doubles(Wave(52)), out = Blank(52);
    ASSERT_EQ(c.Dema26_(in, out), 0);
    EXPECT_TRUE(At(out, 50).IsEmpty());
    EXPECT_FALSE(At(out, 51).IsEmpty());
    Variant in51 = Doubles(Wave(51)), out51 = Blank(51);
    EXPECT_EQ(c.Dema26_(in51, out51), Code(38802, 51, 52));
    EXPECT_EQ(c.Dema26_MACD_(in51, out51), Code(38802, 51, 52));
    EXPECT_EQ(Elements(out51), Elements(Blank(51)));
  }
  {
    // Three chained averages of lag 5 are complete at point 3 * 5 - 2 = 13, which is also the
    // least length. For lag 6 the same rule gives 16.
    Variant in = Doubles(Wave(13)), out = Blank(13);
    ASSERT_EQ(c.Tema_(in, out, lag), 0);
    EXPECT_TRUE(At(out, 12).IsEmpty());
    EXPECT_FALSE(At(out, 13).IsEmpty());
    std::int32_t one = 1;
    // For a lag that is too small the two extra numbers are the least lag allowed, 2, and the lag
    // given, 1.
    EXPECT_EQ(c.Tema_(in, out, one), Code(38003, 2, 1));
    std::int32_t six = 6;
    EXPECT_EQ(c.Tema_(in, out, six), Code(38702, 13, 16));
  }
  {
    // One point more than the triple average needs, since the change from the previous point is
    // taken: 3 * 5 - 1 = 14.
    Variant in = Doubles(Wave(14)), out = Blank(14);
    ASSERT_EQ(c.TRIXSingle_(in, out, lag), 0);
    EXPECT_TRUE(At(out, 13).IsEmpty());
    EXPECT_FALSE(At(out, 14).IsEmpty());
    Variant in13 = Doubles(Wave(13)), out13 = Blank(13);
    EXPECT_EQ(c.TRIXSingle_(in13, out13, lag), Code(38202, 13, 14));
  }
  // 80 points satisfy the least length of each method called in the loop, the largest being 76, so
  // the differing output length is the one thing that can be reported. One element too few and one
  // too many are both tried, and neither output is written to.
  Variant in = Doubles(Wave(80));
  for (std::int32_t count : {79, 81}) {
    Variant out = Blank(count);
    std::int32_t a = 12, b = 26;
    EXPECT_EQ(c.MACDSingle_(in, out, a, b), Code(38011)) << count;
    EXPECT_EQ(c.TRIXSingle_(in, out, lag), Code(38011)) << count;
    EXPECT_EQ(c.Tema_(in, out, lag), Code(38011)) << count;
    EXPECT_EQ(c.Dema26_(in, out), Code(38011)) << count;
    EXPECT_EQ(c.Tema26_MACD_(in, out), Code(38011)) << count;
    EXPECT_EQ(Elements(out), Elements(Blank(count)));
  }
  Variant in75 = Doubles(Wave(75)), out75 = Blank(75);
  EXPECT_EQ(c.Tema26_MACD_(in75, out75), Code(38902, 75, 76));
}

TEST(TrendComposites, ConstantAndZeroInputs) {
  Class1 c;
  // Averages of a constant are that constant, so the composites return 7 and the changes and
  // differences return 0, up to rounding. Point 80 is read for tm because Tema26_MACD_ needs 76
  // points; at 60 there would be no value yet.
  Variant in = Doubles(std::vector<double>(90, 7.0));
  Variant dema = Blank(90), tema = Blank(90), trix = Blank(90), dm = Blank(90), tm = Blank(90);
  std::int32_t lag = 10;
  ASSERT_EQ(c.Dema26_(in, dema), 0);
  ASSERT_EQ(c.Tema_(in, tema, lag), 0);
  ASSERT_EQ(c.TRIXSingle_(in, trix, lag), 0);
  ASSERT_EQ(c.Dema26_MACD_(in, dm), 0);
  ASSERT_EQ(c.Tema26_MACD_(in, tm), 0);
  EXPECT_NEAR(D(dema, 60), 7, 1e-9);
  EXPECT_NEAR(D(tema, 60), 7, 1e-9);
  EXPECT_NEAR(D(trix, 60), 0, 1e-9);
  EXPECT_NEAR(D(dm, 60), 0, 1e-9);
  EXPECT_NEAR(D(tm, 80), 0, 1e-9);
  // With lag 10 the first defined point is 3 * 10 - 1 = 29. The previous average is 0 there, so a
  // relative change has no quotient, and the result is an Integer 0 instead of an error.
  Variant zeros = Doubles(std::vector<double>(30, 0.0)), out = Blank(30);
  ASSERT_EQ(c.TRIXSingle_(zeros, out, lag), 0);
  EXPECT_EQ(Show(At(out, 29)), "Integer:0");
}

TEST(TrendComposites, LowerBoundsDoNotMatter) {
  Class1 c;
  const std::vector<double> x = Wave(90);
  // Each call mixes the bounds, 0-based in with 1-based out and the reverse. Elements drops the
  // indices, so equal lists mean equal values at equal positions.
  Variant a = Doubles(x, 0), b = Doubles(x, 1), outA = Blank(90, 1), outB = Blank(90, 0);
  ASSERT_EQ(c.Tema26_MACD_(a, outA), 0);
  ASSERT_EQ(c.Tema26_MACD_(b, outB), 0);
  EXPECT_EQ(Elements(outA), Elements(outB));
}

TEST(RainbowAll1, LinesAndSelectors) {
  Class1 c;
  double out = -1;
  Variant rising = Ramp(12), pr(std::int16_t{1});
  // Line r at point 11 of 1 .. 11 is 11 - r / 2.
  ASSERT_EQ(c.RainbowAll1_(rising, pr, out), 0);
  EXPECT_EQ(out, 10.5);
  pr = Variant(std::int16_t{2});
  ASSERT_EQ(c.RainbowAll1_(rising, pr, out), 0);
  EXPECT_EQ(out, 6);
  pr = Variant(std::int16_t{3});
  ASSERT_EQ(c.RainbowAll1_(rising, pr, out), 0);
  // The ten lines average 11 - 5.5 / 2 = 8.25, and the divisor is the range of the last ten
  // values, 2 to 11. The result is about 30.56.
  EXPECT_DOUBLE_EQ(out, 100 * (11 - 8.25) / (11 - 2));
  Variant flat = Doubles(std::vector<double>(11, 4.0));
  for (int k : {3, 4, 5, 6, 0}) {
    pr = Variant(static_cast<std::int16_t>(k));
    ASSERT_EQ(c.RainbowAll1_(flat, pr, out), 0);
    EXPECT_EQ(out, 0) << k;
  }
  Variant ten = Ramp(10);
  // pr still holds 0 from the loop above; the missing eleventh point is reported all the same.
  EXPECT_EQ(c.RainbowAll1_(ten, pr, out), Code(38016, 10, 11));
  Variant series = Ramp(11), one = Blank(11);
  pr = Variant(std::int16_t{5});
  ASSERT_EQ(c.RainbowAll1Single_(series, one, pr), 0);
  ASSERT_EQ(c.RainbowAll1_(series, pr, out), 0);
  EXPECT_EQ(D(one, 11), out);
  EXPECT_TRUE(At(one, 10).IsEmpty());
}

TEST(VHFAll1, WindowAndSeries) {
  Class1 c;
  // The three changes 1, 2 and 1 add up to 4, while the range covers just the last three values 2,
  // 4, 3, so the result is 2 / 4. The 100 lies behind the window and must not count.
  Variant in = Doubles({1, 2, 4, 3, 100}), pr(std::int16_t{0});
  std::int32_t lag = 3;
  double out = -1;
  ASSERT_EQ(c.VHFAll1_(in, lag, pr, out), 0);
  EXPECT_EQ(out, 0.5);
  Variant series = Blank(5);
  ASSERT_EQ(c.VHFAll1Single_(in, series, lag, pr), 0);
  EXPECT_EQ(D(series, 4), 0.5);
  EXPECT_TRUE(At(series, 3).IsEmpty());
  // A window without movement reports 0 in both forms.
  Variant flat = Doubles(std::vector<double>(6, 5.0)), flatOut = Blank(6);
  ASSERT_EQ(c.VHFAll1_(flat, lag, pr, out), 0);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(c.VHFAll1Single_(flat, flatOut, lag, pr), 0);
  EXPECT_EQ(Elements(flatOut), (Strings{"Empty", "Empty", "Empty", "Double:0", "Double:0", "Double:0"}));
  // After a zero value the window form leaves the change out; the series form takes it.
  Variant zero = Doubles({0, 2, 4, 3});
  ASSERT_EQ(c.VHFAll1_(zero, lag, pr, out), 0);
  EXPECT_EQ(out, 2.0 / 3.0);
  Variant zeroOut = Blank(4);
  ASSERT_EQ(c.VHFAll1Single_(zero, zeroOut, lag, pr), 0);
  EXPECT_EQ(D(zeroOut, 4), 2.0 / 5.0);
  std::int32_t one = 1;
  EXPECT_EQ(c.VHFAll1Single_(zero, zeroOut, one, pr), Code(38003, 2, 1));
}

struct Sar {
  Variant high, low, out;
  double code;
};

Sar RunSar(const std::vector<double>& h, const std::vector<double>& l, bool expert = false) {
  Class1 c;
  Sar s{Doubles(h), Doubles(l), Blank(static_cast<std::int32_t>(h.size())), 0};
  s.code = c.ParabolicSARIndicatorSingle_(s.high, s.low, s.out, Variant(0.02), Variant(0.2), expert);
  return s;
}

TEST(ParabolicSAR, ShortSeries) {
  // Four points fail and turn the output to Null, five succeed but leave it Empty, and six give
  // the first stop. That stop starts from the low 0 with the high 5 as extreme point: 0 + 5 * 0.02
  // = 0.1.
  Sar four = RunSar({1, 2, 3, 4}, {0, 1, 2, 3});
  EXPECT_EQ(four.code, RunTime(9));
  EXPECT_TRUE(AllNull(four.out));
  Sar five = RunSar({1, 2, 3, 4, 5}, {0, 1, 2, 3, 4});
  EXPECT_EQ(five.code, 0);
  EXPECT_EQ(Elements(five.out), Elements(Blank(5)));
  Sar six = RunSar({1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(six.code, 0);
  EXPECT_TRUE(At(six.out, 5).IsEmpty());
  EXPECT_EQ(D(six.out, 6), 0 + (5 - 0) * 0.02);
  Class1 c;
  Variant h = Ramp(6), l = Ramp(6), out = Blank(7);
  bool expert = false;
  EXPECT_EQ(c.ParabolicSARIndicatorSingle_(h, l, out, Variant(0.02), Variant(0.2), expert), Code(38011));
}

// Rises for two points past the start, then falls through the stop level at point 8: the
// reversal takes effect at point 9, whose stop is the rising trend's extreme point.
TEST(ParabolicSAR, HandTracedReversal) {
  const std::vector<double> h{10, 11, 12, 13, 14, 15, 16, 12, 11, 10};
  const std::vector<double> l{9, 10, 11, 12, 13, 14, 15, 8, 7, 6};
  Sar s = RunSar(h, l);
  ASSERT_EQ(s.code, 0);
  // The stops come to 9.1, 9.336 and about 9.736, and the low of 8 at point 8 breaks the last one.
  // After the turn the extreme point is the low 7 of point 9, a new low that has already raised
  // the factor to 0.04, so s10 is 15.64.
  const double s6 = 9 + (14 - 9) * 0.02;
  const double s7 = s6 + (15 - s6) * 0.04;
  const double s8 = s7 + (16 - s7) * 0.06;
  const double s10 = 16 + (7 - 16) * 0.04;
  EXPECT_EQ(D(s.out, 6), s6);
  EXPECT_EQ(D(s.out, 7), s7);
  EXPECT_EQ(D(s.out, 8), s8);
  EXPECT_EQ(D(s.out, 9), 16);
  EXPECT_EQ(D(s.out, 10), s10);
  // In expert mode the word Close falls on point 8, where the stop is broken, one point before the
  // numeric stop jumps to 16.
  Sar e = RunSar(h, l, true);
  EXPECT_EQ(Elements(e.out), (Strings{"Empty", "Empty", "Empty", "Empty", "Empty", "String:Hold",
                                      "String:Hold", "String:Close", "String:Hold", "String:Hold"}));
}

TEST(ParabolicSAR, RisingMarketAndLimits) {
  std::vector<double> h, l;
  for (int i = 0; i < 20; ++i) {
    h.push_back(10 + i);
    l.push_back(9 + i);
  }
  Sar s = RunSar(h, l);
  ASSERT_EQ(s.code, 0);
  // The factor grows by 0.02 at every new high up to 0.2; the stop never passes the lows.
  double sar = 9, ep = 14, af = 0.02;
  for (std::int32_t p = 6; p <= 20; ++p) {
    sar = std::min(sar + (ep - sar) * af, std::min(l[p - 3], l[p - 2]));
    EXPECT_EQ(D(s.out, p), sar) << p;
    ep = h[p - 1];
    af = std::min(af + 0.02, 0.2);
  }
  // Highs of 0 or below: the starting factor is 0, so the stop stays put.
  Sar flat = RunSar({-1, -1, -1, -1, -1, -1, -1}, {-2, -2, -2, -2, -2, -2, -2});
  EXPECT_EQ(D(flat.out, 6), -2);
  // Left out, the factors are 0.02 and 0.2.
  pa::Ref<pa::Object> obj = pa::CreateObject("Tavex6.Class1");
  std::vector<Variant> args{Doubles(h), Doubles(l), Blank(20)};
  EXPECT_EQ(pa::CDbl(pa::Invoke(*obj, "ParabolicSARIndicatorSingle_", pa::MemberKind::Method, args)), 0);
  EXPECT_EQ(Elements(args[2]), Elements(s.out));
}

// The constructor of this namespace-scope object registers the classes before the tests run;
// CreateObject above looks its class up by name and depends on that.
struct Registered {
  Registered() { RegisterClasses(); }
} const registered;

}  // namespace
}  // namespace tavex::testing
