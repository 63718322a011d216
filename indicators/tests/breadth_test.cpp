// Market breadth: one day's shares, the McClellan averages, the advance/decline line and the
// averaged ratios of advances and declines.
#include "support.h"

namespace tavex::testing {
namespace {

using V = Variant;

// The first case has 1000 issues in all: (600 - 300) / 1000 is 0.3 and 100 / 1000 is 0.1. The
// second has none, and both shares must come back as 0 rather than fail on the division.
TEST(Breadth, OneDayShares) {
  Class1 k;
  struct Case {
    double a, d, u, hughes, fosback;
  } cases[] = {{600, 300, 100, 0.3, 0.1}, {0, 0, 0, 0, 0}};
  for (const Case& t : cases) {
    Variant a(t.a), d(t.d), u(t.u);
    double o = 9;
    EXPECT_EQ(k.HughesBreadthIndex_(a, d, u, o), 0);
    EXPECT_DOUBLE_EQ(o, t.hughes);
    EXPECT_EQ(k.FosbackUnchangedIssues_(a, d, u, o), 0);
    EXPECT_DOUBLE_EQ(o, t.fosback);
  }
  // In the array forms a day without issues yields an Integer 0, not a Double, so the type prefix
  // is part of what is checked.
  Variant a = Doubles({600, 0}), d = Doubles({300, 0}), u = Doubles({100, 0}), out = Blank(2);
  ASSERT_EQ(k.HughesBreadthIndexSingle_(a, d, u, out), 0);
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"Double:0.3", "Integer:0"}));
  ASSERT_EQ(k.FosbackUnchangedIssuesSingle_(a, d, u, out), 0);
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"Double:0.1", "Integer:0"}));
  Variant shortOut = Blank(1);
  EXPECT_EQ(k.HughesBreadthIndexSingle_(a, d, u, shortOut), Code(38011));
  Variant text(std::string("many"));
  // A nonzero start value shows that a failed conversion also resets the result to 0.
  double o = 4;
  EXPECT_EQ(k.HughesBreadthIndex_(text, d, u, o), RunTime(13));
  EXPECT_EQ(o, 0);
}

// Repeatable values from -90 to 109 with changing sign: -90, -53, -16 and so on.
std::vector<double> NetAdvances(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back((i * 37) % 200 - 90);
  return v;
}

TEST(Breadth, McClellanOscillatorAndSummation) {
  Class1 k;
  // The slow average needs 39 values, so 41 leave three positions, 39 to 41, with an oscillator
  // value.
  Variant c = Doubles(NetAdvances(41)), osc = Blank(41), sum = Blank(41);
  ASSERT_EQ(k.McClellanOscilatorSingle_(c, osc), 0);
  for (int p = 1; p <= 38; ++p) EXPECT_TRUE(At(osc, p).IsNull()) << p;
  Variant fast = Blank(41), slow = Blank(41);
  std::int32_t a = 19, b = 39;
  ASSERT_EQ(k.ExpMvAvgSingle_(c, fast, a), 0);
  ASSERT_EQ(k.ExpMvAvgSingle_(c, slow, b), 0);
  // Exact equality holds the oscillator to the same arithmetic as the two separate averages, fast
  // minus slow.
  EXPECT_EQ(pa::CDbl(At(osc, 39)), pa::CDbl(At(fast, 39)) - pa::CDbl(At(slow, 39)));

  ASSERT_EQ(k.McClellanSummationIndexSingle_(c, sum), 0);
  EXPECT_TRUE(At(sum, 38).IsNull());
  EXPECT_EQ(pa::CDbl(At(sum, 39)), pa::CDbl(At(osc, 39)));
  // The index is a running total that starts at the first oscillator value, so position 41 holds
  // three terms.
  EXPECT_DOUBLE_EQ(pa::CDbl(At(sum, 41)),
                   pa::CDbl(At(osc, 39)) + pa::CDbl(At(osc, 40)) + pa::CDbl(At(osc, 41)));

  Variant c30 = Doubles(NetAdvances(30)), o30 = Blank(30);
  // The marker proves that a refused call leaves the output as it was.
  o30.Array().At(1) = V("k");
  EXPECT_EQ(k.McClellanOscilatorSingle_(c30, o30), Code(38002, 30, 39));
  EXPECT_EQ(Show(At(o30, 1)), "String:k");
  // Ten values are too few for either period and the code names 19; the 30 values above satisfy
  // 19, so there it names 39.
  Variant c10 = Doubles(NetAdvances(10)), o10 = Blank(10);
  EXPECT_EQ(k.McClellanSummationIndexSingle_(c10, o10), Code(38002, 10, 19));
}

TEST(Breadth, AdvanceDeclineLineAndAverages) {
  Class1 k;
  Variant c = Doubles({100, -50, 25}), out = Blank(3);
  ASSERT_EQ(k.AdvanceDeclineLineSingle_(c, out), 0);
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"Double:100", "Double:50", "Double:75"}));

  std::vector<double> adv, dec;
  for (int i = 0; i < 12; ++i) {
    // Day 4 has neither advances nor declines, which puts a zero total inside the first window.
    adv.push_back(i == 4 ? 0 : 100 + 10 * i);
    dec.push_back(i == 4 ? 0 : 50 + 5 * (i % 3));
  }
  Variant A = Doubles(adv), D = Doubles(dec), ratio = Blank(12);
  // Positions before the first full window keep their old contents here, while the oscillator sets
  // them to Null.
  for (int p = 1; p <= 9; ++p) ratio.Array().At(p) = V("kept");
  std::int32_t lag = 10;
  ASSERT_EQ(k.BreadthAdvanceDeclineSingle_(A, D, ratio, lag), 0);
  for (int p = 1; p <= 9; ++p) EXPECT_EQ(Show(At(ratio, p)), "String:kept") << p;
  double s = 0;
  // The empty day adds 0 but still counts in the divisor of 10.
  for (int i = 0; i < 10; ++i) s += adv[i] + dec[i] == 0 ? 0 : adv[i] / (adv[i] + dec[i]);
  EXPECT_DOUBLE_EQ(pa::CDbl(At(ratio, 10)), s / 10);
  std::int32_t one = 1;
  EXPECT_EQ(k.BreadthAdvanceDeclineSingle_(A, D, ratio, one), Code(38003, 2, 1));
  std::int32_t many = 13;
  EXPECT_EQ(k.BreadthAdvanceDeclineSingle_(A, D, ratio, many), Code(38002, 12, 13));
}

TEST(Breadth, NicoskiLeavesNoRatioWhereNothingDeclined) {
  Class1 k;
  Variant a = Doubles({10, 20, 30, 40, 50}), d = Doubles({5, 5, 0, 0, 0});
  Variant out = Values({V("k"), V("k"), V("k"), V("k"), V("k")});
  std::int32_t lag = 2;
  // The result is a ratio of window averages, not an average of daily ratios: position 2 is 15 / 5
  // = 3 and position 3 is 25 / 2.5 = 10. From position 4 the average of declines is 0, which gives
  // Null.
  ASSERT_EQ(k.NicoskiSingle_(a, d, out, lag), 0);
  EXPECT_EQ(Elements(out), (std::vector<std::string>{"String:k", "Double:3", "Double:10", "Null", "Null"}));
  // Every day without declines: no point has a ratio, and the call still succeeds.
  Variant none = Doubles({0, 0, 0, 0, 0}), out2 = Blank(5);
  ASSERT_EQ(k.NicoskiSingle_(a, none, out2, lag), 0);
  EXPECT_EQ(Elements(out2), (std::vector<std::string>{"Empty", "Null", "Null", "Null", "Null"}));
  Variant shortOut = Blank(4);
  EXPECT_EQ(k.NicoskiSingle_(a, d, shortOut, lag), Code(38011));
  std::int32_t one = 1;
  EXPECT_EQ(k.NicoskiSingle_(a, d, out, one), Code(38003, 2, 1));
}

}  // namespace
}  // namespace tavex::testing
