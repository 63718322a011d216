// Envelopes, Bollinger bands, volatility measures, the two-range selector and the ulcer index.
#include <cmath>

#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;

double D(const Variant& a, std::int32_t i) { return pa::CDbl(At(a, i)); }

TEST(Envelope, WindowLettersAndPercent) {
  Class1 c;
  // The window form reads the first three values and ignores the 40. The plain mean is 20, and 10
  // percent more is 22; the linear weights give (10 + 2 * 20 + 3 * 30) / 6 = 140 / 6. Letters
  // count in either case.
  Variant in = Doubles({10, 20, 30, 40}), ten(std::int16_t{10});
  std::int32_t lag = 3;
  double out = -1;
  Variant m("m"), l("L"), x("x");
  ASSERT_EQ(c.Envelope_(m, in, lag, ten, out), 0);
  EXPECT_DOUBLE_EQ(out, 22);
  ASSERT_EQ(c.Envelope_(l, in, lag, ten, out), 0);
  EXPECT_DOUBLE_EQ(out, 140.0 / 6 * 1.1);
  // -100 percent scales the average to exactly 0 and is still accepted, while 100.5 is out of
  // range.
  Variant minus(std::int16_t{-100}), over(100.5);
  ASSERT_EQ(c.Envelope_(m, in, lag, minus, out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(c.Envelope_(m, in, lag, over, out), Code(38014));
  // Letter and percentage are both wrong here, and the letter is the one reported. EnvelopeSingle_
  // uses a different number, 38012, for the same mistake.
  EXPECT_EQ(c.Envelope_(x, in, lag, over, out), Code(38112));
  EXPECT_EQ(out, 0);
  Variant series = Blank(4), e("E");
  EXPECT_EQ(c.EnvelopeSingle_(x, in, series, lag, ten), Code(38012));
  for (Variant letter : {Variant("E"), Variant("M")}) {
    ASSERT_EQ(c.EnvelopeSingle_(letter, in, series, lag, ten), 0);
    EXPECT_TRUE(At(series, 2).IsNull());
    EXPECT_FALSE(At(series, 3).IsNull());
  }
}

TEST(BollingerBand, WindowBandsWidthAndPercent) {
  Class1 c;
  // The mean is 5 and the squared distances add up to 32, so dividing by all 8 values gives a
  // deviation of exactly 2; a divisor of 7 would break the exact comparisons. The band is 5 + 2 *
  // 2 = 9 and the width 100 * (9 - 1) / 5 = 160. A negative multiple yields the lower band and a
  // negative width.
  Variant in = Doubles({2, 4, 4, 4, 5, 5, 7, 9});
  std::int32_t lag = 8;
  double out = -1;
  struct Case {
    double deviations, band, width;
  } cases[] = {{2, 9, 160}, {-2, 1, -160}, {2.5, 10, 200}};
  for (const Case& k : cases) {
    Variant d(k.deviations);
    ASSERT_EQ(c.BollingerBand_(in, lag, d, out), 0);
    EXPECT_EQ(out, k.band) << k.deviations;
    ASSERT_EQ(c.BollingerBandWidth_(in, lag, d, out), 0);
    EXPECT_EQ(out, k.width) << k.deviations;
  }
  // A NaN multiple is an overflow, as a NaN element is.
  Variant nan(std::nan(""));
  EXPECT_EQ(c.BollingerBand_(in, lag, nan, out), RunTime(6));
  Variant nanOut = Blank(8);
  // The series form returns the same code and also sets the whole output to Null.
  EXPECT_EQ(c.BollingerBandSingle_(in, nanOut, lag, nan), RunTime(6));
  EXPECT_TRUE(AllNull(nanOut));
  Variant two(2.0);
  // The last value, 9, lies on the upper band, so its place between 1 and 9 is 100 percent. Flat
  // values have bands of no width: the window form then answers 50, or 0 if the values themselves
  // are 0.
  ASSERT_EQ(c.BollingerBandPercent_(in, lag, two, out), 0);
  EXPECT_EQ(out, 100);
  Variant flat = Doubles(std::vector<double>(8, 3.0)), zeros = Doubles(std::vector<double>(8, 0.0));
  ASSERT_EQ(c.BollingerBandPercent_(flat, lag, two, out), 0);
  EXPECT_EQ(out, 50);
  ASSERT_EQ(c.BollingerBandPercent_(zeros, lag, two, out), 0);
  EXPECT_EQ(out, 0);
}

TEST(BollingerBand, SeriesForms) {
  Class1 c;
  std::vector<double> x{2, 4, 4, 4, 5, 5, 7, 9, 3, 6};
  Variant in = Doubles(x), out = Blank(10), lower = Blank(10), d(2.5), minus(-2.5);
  std::int32_t lag = 3;
  ASSERT_EQ(c.BollingerBandSingle_(in, out, lag, d), 0);
  ASSERT_EQ(c.BollingerBandSingle_(in, lower, lag, minus), 0);
  EXPECT_TRUE(At(out, 2).IsNull());
  EXPECT_FALSE(At(out, 3).IsNull());
  // The width is the distance of the two bands of +-2.5 deviations, as given.
  Variant width = Blank(10);
  ASSERT_EQ(c.BollingerBandWidthSingle_(in, width, lag, d), 0);
  // The last window is 9, 3, 6 with mean 6 and deviation sqrt(6), so the bands are about 6 plus
  // and minus 6.12 and the width about 204. The upper and lower bands come from separate calls,
  // hence the small tolerance.
  const double mean = (9.0 + 3.0 + 6.0) / 3;
  EXPECT_NEAR(D(width, 10), (D(out, 10) - D(lower, 10)) * 100 / mean, 1e-12);
  EXPECT_NEAR(D(out, 10) - mean, mean - D(lower, 10), 1e-12);
  Variant flat = Doubles(std::vector<double>(10, 3.0)), zeros = Doubles(std::vector<double>(10, 0.0));
  Variant percent = Blank(10), nulls = Blank(10);
  ASSERT_EQ(c.BollingerBandPercentSingle_(flat, percent, lag, d), 0);
  // A flat window gives an Integer 50, as in the window form, but zeros give Null here where the
  // window form gives 0.
  EXPECT_EQ(Show(At(percent, 3)), "Integer:50");
  ASSERT_EQ(c.BollingerBandPercentSingle_(zeros, nulls, lag, d), 0);
  EXPECT_TRUE(AllNull(nulls));
  // Twelve values do not fit an output of ten. The -1 filling would show any element written
  // before the length check.
  Variant twelve = Doubles(std::vector<double>(12, 1.0)), kept = Doubles(std::vector<double>(10, -1.0));
  EXPECT_NE(c.BollingerBandSingle_(twelve, kept, lag, d), 0);
  EXPECT_EQ(D(kept, 10), -1);
}

TEST(Volatility, PlainAndChaikin) {
  Class1 c;
  double out = -1;
  std::int32_t two = 2, three = 3, one = 1;
  Variant in = Doubles({50, 55, 60}), zero = Doubles({0, 55, 60});
  // The change over two steps is 100 * (60 - 50) / 50 = 20. A starting value of 0 cannot be a
  // divisor and gives 0 without an error.
  ASSERT_EQ(c.Volatility_(in, two, out), 0);
  EXPECT_EQ(out, 20);
  ASSERT_EQ(c.Volatility_(zero, two, out), 0);
  EXPECT_EQ(out, 0);
  // The packed code written out: 38002 times a million, plus the 3 values given, plus the lag 3 in
  // the fifth decimal place.
  EXPECT_EQ(c.Volatility_(in, three, out), 38002000003.00003);
  Variant s = Doubles({10, 0, 12, 15}), so = Blank(4);
  ASSERT_EQ(c.VolatilitySingle_(s, so, one), 0);
  // The step from 0 to 12 has no percentage and becomes Null, where Volatility_ reports 0. The
  // first element has no predecessor and stays Empty.
  EXPECT_EQ(Elements(so), (Strings{"Empty", "Double:-100", "Null", "Double:25"}));
  Variant five = Blank(5);
  EXPECT_EQ(c.VolatilitySingle_(s, five, one), Code(38011));

  std::vector<double> h, l;
  for (int i = 0; i < 25; ++i) {
    // The highs stay within 17 to 23 and the lows within 9 to 11, so the range between them is at
    // least 6 and never a zero divisor.
    h.push_back(20 + std::sin(i) * 3);
    l.push_back(10 + std::cos(i));
  }
  Variant hs = Doubles(h), ls = Doubles(l), ch = Blank(25);
  std::int32_t lag = 10, roc = 10;
  ASSERT_EQ(c.VolatilityChaikinSingle_(hs, ls, ch, lag, roc), 0);
  // The first value comes at point lag + roc = 20. The elements before it differ: point 10 is left
  // Empty, points 11 to 19 are set to Null.
  EXPECT_TRUE(At(ch, 10).IsEmpty());
  EXPECT_TRUE(At(ch, 11).IsNull());
  EXPECT_TRUE(At(ch, 19).IsNull());
  EXPECT_EQ(Show(At(ch, 20)).substr(0, 7), "Double:");
  h.resize(19);
  l.resize(19);
  Variant h19 = Doubles(h), l19 = Doubles(l), c19 = Blank(19);
  // 19 points where 20 are needed; the fraction .00020 is printed here without its last zero.
  EXPECT_EQ(c.VolatilityChaikinSingle_(h19, l19, c19, lag, roc), 38004000019.0002);
}

TEST(HistoricalVolatility, WindowAndSeries) {
  Class1 c;
  double out = -1;
  std::int32_t two = 2, twenty = 20, lag = 14;
  Variant closes = Doubles({100, 110, 99});
  ASSERT_EQ(c.HistoricalVolatility_(closes, two, out), 0);
  // The two logarithmic changes are ln 1.1 and ln 0.9. The deviation of two numbers, dividing by
  // their count, is half their distance, about 0.1003; times 100 and the root of 365 days this is
  // 191.69.
  EXPECT_NEAR(out, 191.690, 5e-4);
  EXPECT_NEAR(out, std::sqrt(365.0) * 100 * (std::log(1.1) - std::log(0.9)) / 2, 1e-9);
  Variant pair = Doubles({100, 110});
  // Two changes need three closes, so the code names 2 given and 3 needed.
  EXPECT_EQ(c.HistoricalVolatility_(pair, two, out), 38302000002.00003);

  std::vector<double> x;
  // The remainder is taken before 100 is added, so the first nine closes wander between 100 and
  // 104, and all from point 10 on are 120. Point 21 still covers those early moves; point 30
  // covers 20 changes that are all 0, and a deviation of 0 is stored as Null.
  for (int i = 0; i < 30; ++i) x.push_back(i < 9 ? 100 + i * i % 7 : 120);
  Variant series = Doubles(x), hv = Blank(30);
  ASSERT_EQ(c.HistoricalVolatilitySingle_(series, hv, twenty), 0);
  EXPECT_TRUE(At(hv, 1).IsEmpty());
  for (std::int32_t p = 2; p <= 20; ++p) EXPECT_TRUE(At(hv, p).IsNull()) << p;
  EXPECT_GT(D(hv, 21), 0);
  EXPECT_TRUE(At(hv, 30).IsNull());  // the last 21 closes are equal

  std::vector<double> hundred;
  for (int i = 0; i < 120; ++i) hundred.push_back(100 + std::sin(i * 0.7) * 5);
  // 100 closes are one short of the 101 that both forms ask for, although the lag is only 14.
  Variant h100 = Doubles(std::vector<double>(hundred.begin(), hundred.begin() + 100)), o100 = Blank(100);
  EXPECT_EQ(c.HistoricalVolatilityIndicator_(h100, lag, out), 38302000100.00101);
  EXPECT_EQ(c.HistoricalVolatilityIndicatorSingle_(h100, o100, lag), 38302000100.00101);
  // Filled with -1 to show that a successful call leaves the elements before point 101 as they
  // were.
  Variant h120 = Doubles(hundred), o120 = Doubles(std::vector<double>(120, -1.0));
  ASSERT_EQ(c.HistoricalVolatilityIndicatorSingle_(h120, o120, lag), 0);
  EXPECT_EQ(D(o120, 100), -1);
  EXPECT_GT(D(o120, 101), 0);
  ASSERT_EQ(c.HistoricalVolatilityIndicator_(h120, lag, out), 0);
  EXPECT_GT(out, 0);
}

TEST(ColesAll1, WindowAndMinimumLengths) {
  Class1 c;
  double out = -1;
  Variant h = Doubles({10, 9}), l = Doubles({5, 4}), l2 = Doubles({5, 6}), one = Doubles({10});
  Variant pr1(std::int16_t{1}), pr2(std::int16_t{2}), pr5(std::int16_t{5});
  // Selector 1 answers 1 when both the high and the low are below those of the bar before. With l2
  // the low rises, so the pair no longer counts.
  ASSERT_EQ(c.ColesAll1_(h, l, pr1, out), 0);
  EXPECT_EQ(out, 1);
  ASSERT_EQ(c.ColesAll1_(h, l, pr2, out), 0);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(c.ColesAll1_(h, l2, pr1, out), 0);
  EXPECT_EQ(out, 0);
  // Selector 5 on two bars returns 0 without an error, while the series form below refuses even 12
  // bars for it.
  ASSERT_EQ(c.ColesAll1_(h, l, pr5, out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(c.ColesAll1_(one, l, pr1, out), 38003000001.00002);

  struct Case {
    int pr, length;
    double code;
  } cases[] = {{3, 14, 38102000014.00015},
               {4, 38, 38402000038.00039},
               {5, 12, 38502000012.00013},
               {7, 10, 38602000010.00011}};
  // Each length is the longest one refused, and the end of its code names one bar more. The second
  // call uses exactly that length and must fill its last element, which pins the limit from both
  // sides.
  for (const Case& k : cases) {
    Variant hs = Ramp(k.length), ls = Ramp(k.length), o = Blank(k.length),
            pr(static_cast<std::int16_t>(k.pr));
    EXPECT_EQ(c.ColesAll1Single_(hs, ls, o, pr), k.code) << k.pr;
    Variant hl = Ramp(k.length + 1), ll = Ramp(k.length + 1), ol = Blank(k.length + 1);
    ASSERT_EQ(c.ColesAll1Single_(hl, ll, ol, pr), 0) << k.pr;
    EXPECT_FALSE(At(ol, k.length + 1).IsEmpty()) << k.pr;
  }
  Variant five = Ramp(5), six = Blank(6), pr8(std::int16_t{8});
  EXPECT_EQ(c.ColesAll1Single_(five, five, six, pr8), Code(38011));
}

TEST(ColesAll1Single, SeriesSelectors) {
  Class1 c;
  Variant h = Doubles({10, 9, 11, 8, 12}), l = Doubles({5, 4, 6, 3, 2}), out = Blank(5), pr1(std::int16_t{1});
  ASSERT_EQ(c.ColesAll1Single_(h, l, out, pr1), 0);
  // Bars 2 and 4 have a lower high and a lower low. Bar 5 has a lower low but a higher high and
  // gives 0.
  EXPECT_EQ(Elements(out), (Strings{"Empty", "Integer:1", "Integer:0", "Integer:1", "Integer:0"}));
  // Pr 4 over constant highs and lows: no movement, deviation 0.
  Variant flatH = Doubles(std::vector<double>(39, 12.0)), flatL = Doubles(std::vector<double>(39, 10.0));
  Variant vol = Blank(39), pr4(std::int16_t{4});
  ASSERT_EQ(c.ColesAll1Single_(flatH, flatL, vol, pr4), 0);
  EXPECT_TRUE(At(vol, 38).IsEmpty());
  EXPECT_NEAR(D(vol, 39), 0, 1e-12);
  // Pr 7 with closes and volumes rising together.
  Variant rising = Ramp(11), joint = Blank(11), pr7(std::int16_t{7});
  ASSERT_EQ(c.ColesAll1Single_(rising, rising, joint, pr7), 0);
  EXPECT_TRUE(At(joint, 1).IsNull());
  EXPECT_TRUE(At(joint, 2).IsNull());
  for (std::int32_t p = 3; p <= 11; ++p) EXPECT_EQ(D(joint, p), 0) << p;
  // Pr 3: the Aroon oscillator of the window.
  Variant up = Ramp(15), down = Doubles({15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}),
          aroon = Blank(15);
  Variant pr3(std::int16_t{3});
  ASSERT_EQ(c.ColesAll1Single_(up, down, aroon, pr3), 0);
  EXPECT_EQ(D(aroon, 15), 0);  // both 100
  ASSERT_EQ(c.ColesAll1Single_(up, up, aroon, pr3), 0);
  EXPECT_EQ(D(aroon, 15), 100);  // up 100, down 0 (lowest at bar 1)
}

TEST(UlcerIndex, DrawdownsFromTheHighestClose) {
  Class1 c;
  // The drawdowns in percent are 0, 10, 0, 10, measured from the highest close so far. The squares
  // are summed and divided by the point number less one: 100 / 1, 100 / 2 and 200 / 3 under the
  // root. Point 1 would divide by 0 and is Null.
  Variant in = Doubles({100, 90, 110, 99}), out = Blank(4);
  ASSERT_EQ(c.UlcerIndexSingle_(in, out), 0);
  EXPECT_TRUE(At(out, 1).IsNull());
  EXPECT_DOUBLE_EQ(D(out, 2), 10);
  EXPECT_DOUBLE_EQ(D(out, 3), std::sqrt(50.0));
  EXPECT_DOUBLE_EQ(D(out, 4), std::sqrt(200.0 / 3));
  Variant rising = Ramp(4), r = Blank(4);
  ASSERT_EQ(c.UlcerIndexSingle_(rising, r), 0);
  EXPECT_EQ(Elements(r), (Strings{"Null", "Double:0", "Double:0", "Double:0"}));
  Variant two = Ramp(2), three = Ramp(3), o2 = Blank(2), o3 = Blank(2), o4 = Blank(4);
  EXPECT_EQ(c.UlcerIndexSingle_(two, o2), 38802000002.00003);
  // Three closes are enough, as the last call of this test shows; here the output is one element
  // too short. An output that is too long gets a different number, 38011.
  EXPECT_EQ(c.UlcerIndexSingle_(three, o3), 38802000003.00003);
  EXPECT_EQ(c.UlcerIndexSingle_(three, o4), Code(38011));
  // The -1 does not replace 0 as the highest close, so the drawdown at point 2 has a zero divisor.
  // The run-time error leaves no partial results: all elements are Null.
  Variant zero = Doubles({0, -1, 2}), z = Blank(3);
  EXPECT_EQ(c.UlcerIndexSingle_(zero, z), RunTime(11));
  EXPECT_TRUE(AllNull(z));
}

}  // namespace
}  // namespace tavex::testing
