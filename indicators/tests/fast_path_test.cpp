// The plain-number path gives exactly what the element-by-element path gives.
#include <cstring>

#include "core/fast_path.h"
#include "support.h"

namespace tavex::testing {
namespace {

using SeriesMethod = double (Class1::*)(Variant&, Variant&, std::int32_t&);

struct PathSwitch {
  explicit PathSwitch(bool on) { detail::SetFastPathEnabled(on); }
  ~PathSwitch() { detail::SetFastPathEnabled(true); }
};

// A series with values of very different sizes, so that the order of additions shows.
Variant Series(int n, bool mixed) {
  SafeArray a = SafeArray::Vector(1, n);
  std::uint64_t s = 88172645463325252ull;
  for (int i = 1; i <= n; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    const double v = static_cast<double>(s % 1000003) / 7.0 * ((i % 5 == 0) ? 1e9 : 1e-3);
    if (mixed && i % 7 == 0) a.At(i) = Variant(static_cast<std::int16_t>(i % 300));
    else if (mixed && i % 11 == 0) a.At(i) = Variant();
    else a.At(i) = Variant(v);
  }
  return Variant(std::move(a));
}

void ExpectIdentical(const Variant& a, const Variant& b, const char* what) {
  const auto ea = a.Array().Elements(), eb = b.Array().Elements();
  ASSERT_EQ(ea.size(), eb.size());
  for (std::size_t i = 0; i < ea.size(); ++i) {
    ASSERT_EQ(ea[i].Type(), eb[i].Type()) << what << " at " << i;
    if (ea[i].Type() == pa::VarType::Double) {
      const double x = ea[i].AsDouble(), y = eb[i].AsDouble();
      ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what << " at " << i << ": " << x << " vs " << y;
    }
  }
}

TEST(FastPath, BitIdenticalToTheVariantPath) {
  const std::pair<const char*, SeriesMethod> methods[] = {
      {"MvAvgSingle_", &Class1::MvAvgSingle_},
      {"ExpMvAvgSingle_", &Class1::ExpMvAvgSingle_},
      {"StdDevSingle_", &Class1::StdDevSingle_},
  };
  for (bool mixed : {false, true})
    for (std::int32_t lag : {2, 3, 14, 33})
      for (const auto& [name, method] : methods) {
        Variant in = Series(150, mixed);
        Variant fast = Blank(150), slow = Blank(150);
        Class1 c;
        std::int32_t l = lag;
        double codeFast, codeSlow;
        {
          PathSwitch on(true);
          codeFast = (c.*method)(in, fast, l);
        }
        {
          PathSwitch off(false);
          codeSlow = (c.*method)(in, slow, l);
        }
        EXPECT_EQ(codeFast, 0) << name;
        EXPECT_EQ(codeFast, codeSlow) << name;
        ExpectIdentical(fast, slow, name);
      }
}

TEST(FastPath, OverflowAndShortOutputsBehaveAsTheVariantPath) {
  for (bool on : {true, false}) {
    PathSwitch path(on);
    Class1 c;
    Variant huge = Doubles({1e308, 1e308, 1.0, 2.0}), out = Blank(4);
    std::int32_t lag = 2;
    EXPECT_EQ(c.MvAvgSingle_(huge, out, lag), RunTime(6)) << on;
    EXPECT_TRUE(AllNull(out));
    Variant o2 = Blank(4);
    EXPECT_EQ(c.StdDevSingle_(huge, o2, lag), RunTime(6)) << on;
    Variant in = Ramp(10), shortOut = Blank(8, 0);
    EXPECT_EQ(c.MvAvgSingle_(in, shortOut, lag), RunTime(9)) << on;
    EXPECT_TRUE(AllNull(shortOut));
  }
}

}  // namespace
}  // namespace tavex::testing
