// Series longer than one block of the plain-number path, which reads, computes and writes a block
// of points at a time: an element it cannot take, or a result it cannot vouch for, in a later
// block makes it hand over to the element path after the earlier blocks are written. Both paths
// must still give the same code, the same elements bit for bit and the same instance fields.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "plain_compare.h"

namespace tavex::testing {
namespace {

using namespace plain_compare;

constexpr int kPoints = 1300;  // a little over two blocks and a half
constexpr int kLate = 1100;    // a point in the third block

enum class Late { None, Text, Null, Nan, Huge, StringInOutput };

struct Case {
  Late late;
  const char* name;
};

constexpr Case kCases[] = {{Late::None, "doubles"},       {Late::Text, "numeric text late"},
                           {Late::Null, "Null late"},     {Late::Nan, "NaN late"},
                           {Late::Huge, "overflow late"}, {Late::StringInOutput, "text in the output"}};

Variant LongInput(Late late, int which) {
  std::vector<double> v = Prices(kPoints, which);
  // Volumes and prices of the last input stay positive, so that ratios have divisors.
  Variant a = Doubles(v, 1);
  SafeArray& s = a.Array();
  switch (late) {
    case Late::Text:
      s.At(kLate) = Variant("102.5");
      break;
    case Late::Null:
      s.At(kLate) = Variant::Null();
      break;
    case Late::Nan:
      s.At(kLate) = Variant(std::numeric_limits<double>::quiet_NaN());
      break;
    case Late::Huge:
      s.At(kLate) = Variant(1.7e308);
      s.At(kLate + 1) = Variant(-1.7e308);
      s.At(kLate + 2) = Variant(1.7e308);
      break;
    default:
      break;
  }
  return a;
}

Outcome RunLong(const Method& m, Late late, bool fast) {
  PathSwitch path(fast);
  std::vector<Variant> in;
  for (int k = 0; k < m.inputs; ++k) in.push_back(LongInput(late, k));
  Outcome o{"", Blank(kPoints), {}};
  if (late == Late::StringInOutput) {
    o.out.Array().At(900) = Variant("kept");
    o.out.Array().At(5) = Variant("kept too");
  }
  Class1 c;
  try {
    o.result = std::to_string(m.call(c, in, o.out));
  } catch (const pa::Error& e) {
    o.result = "error " + std::to_string(e.Number());
  }
  o.state = c.InstanceState();
  return o;
}

std::vector<Method> LongMethods() {
  using V = std::vector<Variant>;
  std::vector<Method> m;
  for (std::int32_t lag : {3, 200}) {
    const std::string l = " " + std::to_string(lag);
    using Series = double (Class1::*)(Variant&, Variant&, std::int32_t&);
    for (auto [name, method] : {std::pair<const char*, Series>{"LagValueSingle_", &Class1::LagValueSingle_},
                                {"ChangeSingle_", &Class1::ChangeSingle_},
                                {"PercentChangeSingle_", &Class1::PercentChangeSingle_},
                                {"VelocitySingle_", &Class1::VelocitySingle_}})
      m.push_back({name + l, 1, [=, method = method](Class1& c, V& in, Variant& out) {
                     std::int32_t p = lag;
                     return (c.*method)(in[0], out, p);
                   }});
    m.push_back({"ClVolAll1Single_ Pr 2" + l, 2, [=](Class1& c, V& in, Variant& out) {
                   std::int32_t p = lag;
                   Variant pr(std::int16_t{2});
                   return c.ClVolAll1Single_(in[0], in[1], out, p, pr);
                 }});
    m.push_back({"VolumeAll7Single_ Pr 4" + l, 1, [=](Class1& c, V& in, Variant& out) {
                   std::int32_t p = lag;
                   Variant pr(std::int16_t{4});
                   return c.VolumeAll7Single_(in[0], out, p, pr);
                 }});
  }
  m.push_back({"MedianPriceSingle_", 2,
               [](Class1& c, V& in, Variant& out) { return c.MedianPriceSingle_(in[0], in[1], out); }});
  for (int s = 1; s <= 13; ++s)
    m.push_back({"HiLoClAll1Single_ Pr " + std::to_string(s), 3, [=](Class1& c, V& in, Variant& out) {
                   Variant pr(static_cast<std::int16_t>(s)), name;
                   return c.HiLoClAll1Single_(in[1], in[2], in[0], out, pr, name);
                 }});
  m.push_back({"UlcerIndexSingle_", 1,
               [](Class1& c, V& in, Variant& out) { return c.UlcerIndexSingle_(in[0], out); }});
  m.push_back({"ParabolicSARIndicatorSingle_", 2, [](Class1& c, V& in, Variant& out) {
                 bool expert = false;
                 return c.ParabolicSARIndicatorSingle_(in[1], in[0], out, Variant(0.02), Variant(0.2),
                                                       expert);
               }});
  using Levels = double (Class1::*)(Variant&, Variant&, Variant&, Variant&);
  for (auto [name, method] :
       {std::pair<const char*, Levels>{"FibonacciRetracementSingle_", &Class1::FibonacciRetracementSingle_},
        {"FibonacciExtensionsSingle_", &Class1::FibonacciExtensionsSingle_},
        {"FiftyPercentPrincipleSingle_", &Class1::FiftyPercentPrincipleSingle_}})
    m.push_back({name, 3, [method = method](Class1& c, V& in, Variant& out) {
                   return (c.*method)(in[1], in[0], in[2], out);
                 }});
  m.push_back({"DeMarksPivotPointsSingle_", 4, [](Class1& c, V& in, Variant& out) {
                 return c.DeMarksPivotPointsSingle_(in[3], in[1], in[0], in[2], out);
               }});
  m.push_back({"OnBalanceVolumeSingle_", 2,
               [](Class1& c, V& in, Variant& out) { return c.OnBalanceVolumeSingle_(in[0], in[1], out); }});
  return m;
}

TEST(LongSeries, BothPathsAgreeWhateverBlockTheUnusualPointIsIn) {
  for (const Method& m : LongMethods())
    for (const Case& k : kCases) {
      const std::string what = m.name + ", " + k.name;
      const Outcome fast = RunLong(m, k.late, true);
      const Outcome slow = RunLong(m, k.late, false);
      EXPECT_EQ(fast.result, slow.result) << what;
      const auto a = fast.out.Array().Elements(), b = slow.out.Array().Elements();
      ASSERT_EQ(a.size(), b.size()) << what;
      for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(Bits(a[i]), Bits(b[i])) << what << " at " << i;
      EXPECT_EQ(std::memcmp(&fast.state, &slow.state, sizeof fast.state), 0) << what;
    }
}

// A late Null stops the up-down volume ratio before it writes anything: the element path reads
// every bar first, and the block path must leave the output as untouched as it does.
TEST(LongSeries, UpDownVolumeRatioWritesNothingBeforeABadBar) {
  PathSwitch path(true);
  Variant close = LongInput(Late::None, 0), volume = LongInput(Late::Null, 1), out = Blank(kPoints);
  std::int32_t lag = 3;
  Variant pr(std::int16_t{2});
  Class1 c;
  EXPECT_EQ(c.ClVolAll1Single_(close, volume, out, lag, pr), RunTime(94));
  for (const Variant& e : out.Array().Elements()) ASSERT_TRUE(e.IsEmpty());
}

// The extremes of the level methods keep the first of two equal values, which tells the two
// zeros apart: highs whose greatest is -0 before +0 give -0 at the top of the set.
TEST(LongSeries, LevelSetsKeepTheFirstOfTwoZeros) {
  std::vector<double> highs(kPoints, -5.0), lows(kPoints, -9.0);
  highs[12] = -0.0;
  highs[kLate - 2] = 0.0;
  for (bool fast : {true, false}) {
    PathSwitch path(fast);
    Variant h = Doubles(highs), l = Doubles(lows), cl = Doubles(lows), out = Blank(kPoints);
    Class1 c;
    ASSERT_EQ(c.FiftyPercentPrincipleSingle_(h, l, cl, out), 0.0);
    const double top = out.Array().At(3).AsDouble();
    EXPECT_EQ(top, 0.0);
    EXPECT_TRUE(std::signbit(top)) << (fast ? "plain path" : "element path");
  }
}

// Up and down moves that are each finite but whose total is not: the element path fails with
// the overflow, and so must the plain path, although the share it would form from them is 0.
TEST(LongSeries, UpDownMomentumFailsWhenTheTotalOverflows) {
  for (bool fast : {true, false}) {
    PathSwitch path(fast);
    Variant close = Doubles({1, 0, 1.5e308, 0, 0, 0}), out = Blank(6);
    std::int32_t lag = 3;
    Variant pr(std::int16_t{4});
    Class1 c;
    EXPECT_EQ(c.VolumeAll7Single_(close, out, lag, pr), RunTime(6)) << (fast ? "plain path" : "element path");
    for (const Variant& e : out.Array().Elements()) EXPECT_TRUE(e.IsNull());
  }
}

// The stop-and-reverse factors are converted in the order of the parameters: a text that is no
// number as the step is reported before a Null maximum.
TEST(LongSeries, StopAndReverseConvertsTheStepFirst) {
  for (bool fast : {true, false}) {
    PathSwitch path(fast);
    Variant high = LongInput(Late::None, 0), low = LongInput(Late::None, 1), out = Blank(kPoints);
    bool expert = false;
    Class1 c;
    EXPECT_EQ(c.ParabolicSARIndicatorSingle_(high, low, out, Variant("step"), Variant::Null(), expert),
              RunTime(13))
        << (fast ? "plain path" : "element path");
  }
}

}  // namespace
}  // namespace tavex::testing
