// Median price, weighted close, price action, the high-low-close selector and pivot levels,
// DeMark pivots, the average range selector and the Fibonacci levels.
#include "support.h"

namespace tavex::testing {
namespace {

using Strings = std::vector<std::string>;

// Reads elements from through to, both included, by the array's own index. CDbl also converts
// numeric Variants of other types, and the result is empty when to is below from.
std::vector<double> Numbers(const Variant& a, std::int32_t from, std::int32_t to) {
  std::vector<double> v;
  for (std::int32_t i = from; i <= to; ++i) v.push_back(pa::CDbl(At(a, i)));
  return v;
}

// The size assertion returns from this helper before the loop could index past the shorter vector,
// but the calling test goes on. The tolerance absorbs rounding in levels built from decimal
// fractions.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " element " << i;
}

TEST(BarPrices, WindowMethods) {
  Class1 c;
  double out = -1;
  // A scalar and an array may be mixed. Only the first element of the array counts: (12 + 8) / 2 =
  // 10, and the 100 plays no part.
  Variant twelve(12.0), lows = Doubles({8, 100});
  ASSERT_EQ(c.MedianPrice_(twelve, lows, out), 0);
  EXPECT_EQ(out, 10);
  Variant close(10.0), high(12.0), low(8.0), open(9.0), eleven(11.0);
  ASSERT_EQ(c.WeightedClose_(close, high, low, out), 0);
  EXPECT_EQ(out, 10);
  ASSERT_EQ(c.PAIN_(open, high, low, eleven, out), 0);
  EXPECT_EQ(out, 2);
  ASSERT_EQ(c.PAIN_(open, open, open, open, out), 0);
  EXPECT_EQ(out, 0);
  Variant text("abc");
  EXPECT_EQ(c.MedianPrice_(text, low, out), RunTime(13));
  EXPECT_EQ(out, 0);
}

TEST(BarPrices, SeriesMethods) {
  Class1 c;
  Variant h = Values({12.0, 14.0, Variant::Null(), 10.0}), l = Doubles({8, 10, 6, 6}), out = Blank(4);
  ASSERT_EQ(c.MedianPriceSingle_(h, l, out), 0);
  // A Null bar gives Null at its own place and the call still succeeds, unlike the moving
  // averages, where a Null ends the call with error 94.
  EXPECT_EQ(Elements(out), (Strings{"Double:10", "Double:12", "Null", "Double:8"}));
  Variant shortOut = Values({1.0, 2.0, 3.0});
  EXPECT_EQ(c.MedianPriceSingle_(h, l, shortOut), Code(38011));
  EXPECT_EQ(Elements(shortOut), (Strings{"Double:1", "Double:2", "Double:3"}));
  Variant shifted = Doubles({8, 10, 6, 6}, 0);
  // The lengths agree, but the lows run from 0 to 3 while the highs run from 1 to 4. Elements are
  // matched by index, so this ends in a subscript error and an output of Null.
  EXPECT_EQ(c.MedianPriceSingle_(h, shifted, out), RunTime(9));
  EXPECT_TRUE(AllNull(out));

  // Here the bounds may differ: five closes numbered from 0 give results in output elements 1 to
  // 5, and the places beyond them keep their -1.
  Variant close = Doubles({10, 10, 10, 10, 10}, 0), highs = Doubles(std::vector<double>(10, 12.0)),
          lowsW = Doubles(std::vector<double>(10, 8.0)), weighted = Doubles(std::vector<double>(10, -1.0));
  ASSERT_EQ(c.WeightedCloseSingle_(close, highs, lowsW, weighted), 0);
  EXPECT_EQ(Numbers(weighted, 1, 10), (std::vector<double>{10, 10, 10, 10, 10, -1, -1, -1, -1, -1}));
}

TEST(HiLoClAll1, WindowValuesOfEverySelector) {
  Class1 c;
  Variant h = Doubles({12, 99}), l = Doubles({8, 1}), cl = Doubles({10, 50});
  // Expected results for selectors 1 to 13 with high 12, low 8 and close 10; the second elements
  // are decoys. Selector 1 is (12 + 8 + 10) / 3 = 10, selector 2 is (12 - 8) / 10 = 0.4 and
  // selector 3 the same as a percentage.
  const double want[] = {10, 0.4, 40, 12, 8, 14, 6, 16, 2, 7, 9, 11, 13};
  for (int pr = 1; pr <= 13; ++pr) {
    Variant p(static_cast<std::int16_t>(pr));
    double out = -1;
    ASSERT_EQ(c.HiLoClAll1_(h, l, cl, p, out), 0) << pr;
    EXPECT_NEAR(out, want[pr - 1], 1e-12) << pr;
  }
  // A selector that matches no case gives 0 without an error. 2.5 is not rounded to 2, which would
  // have given 0.4.
  for (Variant p : {Variant(std::int16_t{18}), Variant(2.5), Variant()}) {
    double out = -1;
    ASSERT_EQ(c.HiLoClAll1_(h, l, cl, p, out), 0);
    EXPECT_EQ(out, 0);
  }
  Variant zero(0.0), two(std::int16_t{2}), text("x");
  double out = -1;
  // Selector 2 divides by the close, so a zero close must give 0 and not a division error.
  ASSERT_EQ(c.HiLoClAll1_(h, l, zero, two, out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(c.HiLoClAll1_(h, l, cl, text, out), RunTime(13));
}

TEST(HiLoClAll1Single, PivotSetsOfTwoBars) {
  struct Case {
    int pr;
    // The highest high 14, lowest low 8 and last close 11 give the pivot 33 / 3 = 11. Around it
    // lie 2 * 11 - 8 = 14 and 2 * 11 - 14 = 8, then 11 + 6 = 17 and 11 - 6 = 5.
    std::vector<double> levels;
  } cases[] = {{14, {20, 17, 14, 11, 8, 5, 2}},
               {15, {17, 14, 11, 8, 5}},
               {16, {14.3, 12.65, 12.1, 11.55, 10.45, 9.9, 9.35, 7.7}},
               {17, {6.5, 9.5, 11, 12.5, 15.5}}};
  for (const Case& k : cases) {
    Class1 c;
    Variant h = Doubles({12, 14}), l = Doubles({9, 8}), cl = Doubles({10, 11}), out = Blank(2), name;
    Variant pr(static_cast<std::int16_t>(k.pr));
    ASSERT_EQ(c.HiLoClAll1Single_(h, l, cl, out, pr, name), 0) << k.pr;
    // The two-element output is replaced by one that has exactly as many elements as the set has
    // levels.
    ASSERT_EQ(pa::UBound(out), static_cast<std::int32_t>(k.levels.size())) << k.pr;
    ExpectNear(Numbers(out, 1, pa::UBound(out)), k.levels, "Pr " + std::to_string(k.pr));
  }
  Class1 c;
  Variant h = Doubles({12, 14}), l = Doubles({9, 8}), cl = Doubles({10, 11}), name;
  Variant ten = Doubles(std::vector<double>(10, -1.0)), pr(std::int16_t{14});
  ASSERT_EQ(c.HiLoClAll1Single_(h, l, cl, ten, pr, name), 0);
  // An output with room for all seven levels keeps its size, and the places after them are not
  // touched.
  EXPECT_EQ(Numbers(ten, 8, 10), (std::vector<double>{-1, -1, -1}));
  Variant shortLow = Doubles({9}), out = Blank(2);
  EXPECT_EQ(c.HiLoClAll1Single_(h, shortLow, cl, out, pr, name), Code(38011));
  // The length check comes before the output is replaced, so a refused call leaves its bounds
  // alone.
  EXPECT_EQ(pa::UBound(out), 2);
}

// Bar i's own high and low, not the extremes of the bars before it.
TEST(HiLoClAll1Single, TypicalPriceUsesTheBarsOwnExtremes) {
  Class1 c;
  Variant h = Doubles({14, 12}), l = Doubles({8, 9}), cl = Doubles({10, 11}), out = Blank(2), name;
  Variant pr(std::int16_t{1});
  ASSERT_EQ(c.HiLoClAll1Single_(h, l, cl, out, pr, name), 0);
  // Bar 2 gives (12 + 9 + 11) / 3 = 32 / 3. With the extremes of both bars it would be (14 + 8 +
  // 11) / 3 = 11.
  ExpectNear(Numbers(out, 1, 2), {32.0 / 3, 32.0 / 3}, "typical price");
  Variant five(std::int16_t{5}), shortOut = Blank(1), none(std::int16_t{0}), keep = Doubles({1, 2});
  EXPECT_EQ(c.HiLoClAll1Single_(h, l, cl, shortOut, five, name), Code(38011));
  EXPECT_EQ(c.HiLoClAll1Single_(h, l, cl, keep, none, name), 0);
  EXPECT_EQ(Numbers(keep, 1, 2), (std::vector<double>{1, 2}));
  // The output length is checked before the selector, so even a selector that writes nothing
  // reports a short output.
  EXPECT_EQ(c.HiLoClAll1Single_(h, l, cl, shortOut, none, name), Code(38011));
}

// Levels of series below -1 come from their own extremes.
TEST(HiLoClAll1Single, NegativeSeriesGiveTheirOwnLevels) {
  Class1 c;
  Variant h = Doubles({-5, -6}), l = Doubles({-9, -8}), cl = Doubles({-7, -7}), out = Blank(2), name;
  Variant pr(std::int16_t{14});
  ASSERT_EQ(c.HiLoClAll1Single_(h, l, cl, out, pr, name), 0);
  // The pivot is (-5 - 9 - 7) / 3 = -7 and the top level -5 + 2 * (-7 + 9) = -1. Extremes that
  // started from 0 would miss the high of -5.
  ExpectNear(Numbers(out, 1, 7), {-1, -3, -5, -7, -9, -11, -13}, "floor levels");
}

TEST(DeMarksPivotPoints, ThreeRelationsOfCloseAndOpen) {
  struct Case {
    double lastClose;
    // The last close against the open decides which price counts twice. Close 9 below open 10
    // doubles the low: 13 + 2 * 8 + 9 = 38, so the levels are 38 / 2 - 8 = 11, 38 / 4 = 9.5 and 38
    // / 2 - 13 = 6. A higher close doubles the high, an equal one the close.
    std::vector<double> want;
  } cases[] = {{9, {11, 9.5, 6}}, {11, {14.5, 11.25, 9.5}}, {10, {12.5, 10.25, 7.5}}};
  for (const Case& k : cases) {
    Class1 c;
    Variant o = Doubles({10, 10}), h = Doubles({12, 13}), l = Doubles({8, 9}),
            cl = Doubles({11, k.lastClose});
    Variant out = Blank(2);
    ASSERT_EQ(c.DeMarksPivotPointsSingle_(o, h, l, cl, out), 0);
    EXPECT_EQ(Numbers(out, 1, 3), k.want) << k.lastClose;
  }
  Class1 c;
  Variant one = Doubles({10}), out = Blank(1);
  EXPECT_EQ(c.DeMarksPivotPointsSingle_(one, one, one, one, out), 38003000001.00002);
  // The output is already replaced by three Empty elements when the single bar is refused, whereas
  // unequal lengths are refused before the replacement.
  EXPECT_EQ(Elements(out), (Strings{"Empty", "Empty", "Empty"}));
  Variant o = Doubles({10, 10}), h = Doubles({12, 13}), l = Doubles({8, 9}), shortClose = Doubles({11});
  Variant kept = Doubles({1, 2});
  EXPECT_EQ(c.DeMarksPivotPointsSingle_(o, h, l, shortClose, kept), Code(38011));
  EXPECT_EQ(Numbers(kept, 1, 2), (std::vector<double>{1, 2}));
}

TEST(ClHiLoAll2Single, PercentRangeAndTrueRange) {
  Class1 c;
  Variant pr1(std::int16_t{1}), pr2(std::int16_t{2});
  std::int32_t lag = 2;
  Variant h = Doubles({14, 24, 14, 24}), l = Doubles({10, 20, 10, 20}), cl = Doubles({10, 20, 10, 20});
  Variant out = Values({-1.0, -1.0, -1.0, -1.0});
  ASSERT_EQ(c.ClHiLoAll2Single_(cl, h, l, out, lag, pr1), 0);
  // The ranges are 40 and 20 percent of the closes in turn, so each average over two bars is 30.
  // Element 1 precedes the first full period and keeps its -1.
  EXPECT_EQ(Numbers(out, 1, 4), (std::vector<double>{-1, 30, 30, 30}));
  Variant cl0 = Doubles({10, 20, 10, 0});
  ASSERT_EQ(c.ClHiLoAll2Single_(cl0, h, l, out, lag, pr1), 0);
  // A bar with a zero close counts as 0 percent: (40 + 0) / 2 = 20.
  EXPECT_EQ(pa::CDbl(At(out, 4)), 20);

  Variant th = Doubles({12, 13, 15}), tl = Doubles({8, 10, 11}), tc = Doubles({10, 12, 14});
  Variant atr = Values({-1.0, -1.0, -1.0});
  ASSERT_EQ(c.ClHiLoAll2Single_(tc, th, tl, atr, lag, pr2), 0);
  // True ranges are 4, 3 and 4. The first average is (4 + 3) / 2 = 3.5; the next is smoothed with
  // the weights 13 and 1 over 14, although the period is 2.
  EXPECT_EQ(Numbers(atr, 1, 3), (std::vector<double>{-1, 3.5, (4 + 3.5 * 13) / 14}));

  std::int32_t one = 1, five = 5;
  EXPECT_EQ(c.ClHiLoAll2Single_(tc, th, tl, atr, one, pr2), 38003000002.00001);
  EXPECT_EQ(c.ClHiLoAll2Single_(tc, th, tl, atr, five, pr2), 38002000003.00005);
  Variant h0 = Doubles({12, 13, 15}, 0), l0 = Doubles({8, 10, 11}, 0), c0 = Doubles({10, 12, 14}, 0);
  EXPECT_EQ(c.ClHiLoAll2Single_(c0, h0, l0, atr, lag, pr2), RunTime(9));
  EXPECT_TRUE(AllNull(atr));
}

TEST(Fibonacci, LevelSetsWithOutputReplacement) {
  using Method = double (Class1::*)(Variant&, Variant&, Variant&, Variant&);
  struct Case {
    Method method;
    std::vector<double> want;
  } cases[] = {
      {&Class1::FibonacciRetracementSingle_, {5, 8.54, 10.73, 12.5, 14.27, 20}},
      {&Class1::FibonacciExtensionsSingle_, {23.54, 25.73, 27.5, 29.27, 35, 38.54, 40.73, 42.5, 44.27, 50,
                                             53.54, 55.73, 57.5, 59.27, 65, 68.54, 70.73, 72.5, 74.27, 80}},
      {&Class1::FiftyPercentPrincipleSingle_, {5, 12.5, 20}}};
  for (const Case& k : cases) {
    Class1 c;
    // The highest high 20 and lowest low 5 span 15, so the 0.236 level is 5 + 0.236 * 15 = 8.54
    // and the first extension 20 + 3.54 = 23.54. The closes are text to show that their values are
    // not used as numbers.
    Variant h = Doubles({10, 20, 15}), l = Doubles({5, 8, 9}), cl = Values({"a", "b", "c"}), out = Blank(3);
    ASSERT_EQ((c.*k.method)(h, l, cl, out), 0);
    ASSERT_EQ(pa::LBound(out), 1);
    ExpectNear(Numbers(out, 1, pa::UBound(out)), k.want, "set of " + std::to_string(k.want.size()));
    Variant six = Blank(6);
    // Six elements would hold two of the three sets, yet the call is refused because there are
    // only three bars.
    EXPECT_EQ((c.*k.method)(h, l, cl, six), Code(38011));
    Variant h2 = Doubles({1, 2}), l2 = Doubles({0, 1}), c2 = Doubles({1, 1}), from0 = Blank(2, 0);
    EXPECT_EQ((c.*k.method)(h2, l2, c2, from0), RunTime(9));
    // The output started at 0 and now starts at 1, so it was replaced before the subscript error,
    // and the handler filled the new array with Null.
    EXPECT_EQ(pa::LBound(from0), 1);
    EXPECT_TRUE(AllNull(from0));
  }
}

// Series below 0 or above ten nines give levels of their own range.
TEST(Fibonacci, ExtremesOfAnyLevel) {
  Class1 c;
  Variant h = Doubles({-3, -2}), l = Doubles({-5, -4}), cl = Doubles({0, 0}), out = Blank(2);
  ASSERT_EQ(c.FiftyPercentPrincipleSingle_(h, l, cl, out), 0);
  EXPECT_EQ(Numbers(out, 1, 3), (std::vector<double>{-5, -3.5, -2}));
  Variant bh = Doubles({4e10, 5e10}), bl = Doubles({2e10, 3e10}), big = Blank(2);
  ASSERT_EQ(c.FiftyPercentPrincipleSingle_(bh, bl, cl, big), 0);
  EXPECT_EQ(Numbers(big, 1, 3), (std::vector<double>{2e10, 3.5e10, 5e10}));
  std::vector<double> many(100, 7.0);
  Variant mh = Doubles(many), ml = Doubles(many), mc = Doubles(many),
          mout = Doubles(std::vector<double>(100, -1.0));
  ASSERT_EQ(c.FibonacciRetracementSingle_(mh, ml, mc, mout), 0);
  EXPECT_EQ(pa::CDbl(At(mout, 6)), 7);
  // A hundred elements already have room for the six levels, so the array is kept and element 7
  // still holds its marker.
  EXPECT_EQ(pa::CDbl(At(mout, 7)), -1);
}

}  // namespace
}  // namespace tavex::testing
