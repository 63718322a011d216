// The oscillator series methods give, on their plain-number paths, exactly what their
// element-by-element paths give: the same code, the same elements bit for bit, the same
// instance fields, over inputs and outputs of several shapes.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/fast_path.h"
#include "support.h"

namespace tavex::testing {
namespace {

struct PathSwitch {
  explicit PathSwitch(bool on) { detail::SetFastPathEnabled(on); }
  ~PathSwitch() { detail::SetFastPathEnabled(true); }
};

using V = std::vector<Variant>;
using Call = std::function<double(Class1&, V&, Variant&)>;

struct Method {
  std::string name;
  Call call;
};

std::vector<Method> Methods() {
  std::vector<Method> m;
  const auto add = [&](std::string name, Call call) { m.push_back({std::move(name), std::move(call)}); };
  // Inputs: 0 close, 1 high, 2 low, 3 open.
  for (std::int32_t lag : {1, 3, 14}) {
    const std::string l = " " + std::to_string(lag);
    add("MomentumSingle_" + l, [=](Class1& c, V& in, Variant& o) { std::int32_t g = lag; return c.MomentumSingle_(in[0], o, g); });
    add("WilliamsRSingle_" + l,
        [=](Class1& c, V& in, Variant& o) { std::int32_t g = lag; return c.WilliamsRSingle_(in[0], in[1], in[2], o, g); });
    add("WilderRSISingle_" + l, [=](Class1& c, V& in, Variant& o) { std::int32_t g = lag; return c.WilderRSISingle_(in[0], o, g); });
    add("CutlerRSISingle_" + l, [=](Class1& c, V& in, Variant& o) { std::int32_t g = lag; return c.CutlerRSISingle_(in[0], o, g); });
    add("RSI3070CrossoverSingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      Variant lo(std::int16_t{40}), hi(60.0);
      return c.RSI3070CrossoverSingle_(in[0], o, g, lo, hi);
    });
    add("DXSingle_" + l, [=](Class1& c, V& in, Variant& o) { std::int32_t g = lag; return c.DXSingle_(in[0], in[1], in[2], o, g); });
    add("CCISingle_" + l, [=](Class1& c, V& in, Variant& o) { std::int32_t g = lag; return c.CCISingle_(in[0], in[1], in[2], o, g); });
    for (int pr : {1, 2, 3}) {
      add("SwingSingle_" + l + " " + std::to_string(pr), [=](Class1& c, V& in, Variant& o) {
        std::int32_t g = lag;
        Variant p(static_cast<std::int16_t>(pr));
        return c.SwingSingle_(in[0], o, g, p);
      });
    }
    for (const char* letter : {"M", "e", "L"}) {
      const std::string t = l + " " + letter;
      add("QstickIndicatorSingle_" + t, [=](Class1& c, V& in, Variant& o) {
        std::int32_t g = lag;
        Variant x(letter);
        return c.QstickIndicatorSingle_(x, in[0], in[3], o, g);
      });
      add("PriceOscillatorPointsDiffSingle_" + t, [=](Class1& c, V& in, Variant& o) {
        std::int32_t g = lag, g2 = 5;
        Variant x(letter);
        return c.PriceOscillatorPointsDiffSingle_(x, in[0], o, g, g2);
      });
      add("PriceOscillatorPercentDiffSingle_" + t, [=](Class1& c, V& in, Variant& o) {
        std::int32_t g = 5, g2 = lag;
        Variant x(letter);
        return c.PriceOscillatorPercentDiffSingle_(x, in[0], o, g, g2);
      });
    }
  }
  for (auto [lag, slowing] : {std::pair{14, 3}, std::pair{5, 1}, std::pair{1, 3}}) {
    add("StochasticOscillatorSingle_", [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag, s = slowing;
      return c.StochasticOscillatorSingle_(in[1], in[2], in[0], o, g, s);
    });
    add("ALERT_D8020_And_RSISingle_", [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag, s = slowing;
      return c.ALERT_D8020_And_RSISingle_(in[1], in[2], in[0], in[0], o, g, s);
    });
  }
  add("MartinPringStFilteringSystem_", [](Class1& c, V& in, Variant& o) {
    std::int32_t g = 9, r = 14;
    Variant lo(30.0), hi(std::int32_t{70});
    return c.MartinPringStFilteringSystem_(in[0], o, g, r, lo, hi);
  });
  add("UltimateOscillatorSingle_", [](Class1& c, V& in, Variant& o) { return c.UltimateOscillatorSingle_(in[1], in[2], in[0], o); });
  add("UltimateOscillatorAlert6040Single_", [](Class1& c, V& in, Variant& o) {
    std::int32_t lo = 40, hi = 60;
    return c.UltimateOscillatorAlert6040Single_(in[1], in[2], in[0], o, lo, hi);
  });
  add("DMRKmaxSingle_", [](Class1& c, V& in, Variant& o) { return c.DMRKmaxSingle_(in[3], in[1], in[2], in[0], o); });
  add("DMRKminSingle_", [](Class1& c, V& in, Variant& o) { return c.DMRKminSingle_(in[3], in[1], in[2], in[0], o); });
  add("AroonUpSingle_", [](Class1& c, V& in, Variant& o) { return c.AroonUpSingle_(in[1], o); });
  add("AroonDownSingle_", [](Class1& c, V& in, Variant& o) { return c.AroonDownSingle_(in[2], o); });
  add("DMIADX20Single_", [](Class1& c, V& in, Variant& o) { return c.DMIADX20Single_(in[0], in[1], in[2], o); });
  add("CCI20Single_", [](Class1& c, V& in, Variant& o) { return c.CCI20Single_(in[0], in[1], in[2], o); });
  return m;
}

// Bars that wander, with a flat stretch (equal highs, lows and closes) in the middle.
std::vector<double> Prices(int n, int which) {
  std::vector<double> v;
  double p = 100;
  for (int i = 0; i < n; ++i) {
    if (i < 40 || i > 52) p += std::sin(i * 0.37) * 2.5 + 0.2;
    const double spread = i >= 40 && i <= 52 ? 0 : 1 + 0.5 * std::sin(i * 0.7 + which);
    v.push_back(which == 1 ? p + spread : which == 2 ? p - spread : which == 3 ? p - 0.3 * std::cos(i) : p);
  }
  return v;
}

enum class Shape { Doubles, Lower0, Typed, Mixed, Nan, Zeros };
enum class OutShape { Variants, Lower0, Typed, Short };

Variant Input(Shape shape, int n, int which) {
  std::vector<double> v = Prices(n, which);
  if (shape == Shape::Zeros) v.assign(v.size(), 0.0);
  if (shape == Shape::Typed) {
    SafeArray a = SafeArray::Vector(1, n, pa::VarType::Double);
    for (int i = 0; i < n; ++i) a.Set(i + 1, Variant(v[static_cast<std::size_t>(i)]));
    return Variant(std::move(a));
  }
  Variant a = Doubles(v, shape == Shape::Lower0 ? 0 : 1);
  if (shape == Shape::Mixed) {
    a.Array().At(30) = Variant(std::int16_t{101});
    a.Array().At(35) = Variant("102.5");
  }
  if (shape == Shape::Nan) a.Array().At(60) = Variant(std::numeric_limits<double>::quiet_NaN());
  return a;
}

Variant Output(OutShape shape, int n) {
  switch (shape) {
    case OutShape::Variants: {
      Variant o = Blank(n);
      o.Array().At(2) = Variant("kept");
      return o;
    }
    case OutShape::Lower0: return Blank(n, 0);
    case OutShape::Typed: return Variant(SafeArray::Vector(1, n, pa::VarType::Double));
    case OutShape::Short: return Blank(n - 1);
  }
  return Variant();
}

struct Outcome {
  std::string result;
  Variant out;
  Class1::State state;
};

Outcome RunOnce(const Method& m, Shape shape, OutShape outShape, int n, bool fast) {
  PathSwitch path(fast);
  V in;
  for (int k = 0; k < 4; ++k) in.push_back(Input(shape, n, k));
  Outcome o{"", Output(outShape, n), {}};
  Class1 c;
  try {
    o.result = std::to_string(m.call(c, in, o.out));
  } catch (const pa::Error& e) {
    o.result = "error " + std::to_string(e.Number());
  }
  o.state = c.InstanceState();
  return o;
}

std::string Bits(const Variant& v) {
  if (v.Type() != pa::VarType::Double) return Show(v);
  const double d = v.AsDouble();
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return "Double:" + std::to_string(b);
}

TEST(OscillatorPlainPath, EverySeriesMethodMatchesItsElementPath) {
  const Shape shapes[] = {Shape::Doubles, Shape::Lower0, Shape::Typed, Shape::Mixed, Shape::Nan, Shape::Zeros};
  const OutShape outs[] = {OutShape::Variants, OutShape::Lower0, OutShape::Typed, OutShape::Short};
  for (int n : {120})
    for (const Method& m : Methods())
      for (Shape shape : shapes)
        for (OutShape outShape : outs) {
          const std::string what = m.name + ", shape " + std::to_string(static_cast<int>(shape)) + ", out " +
                                   std::to_string(static_cast<int>(outShape)) + ", n " + std::to_string(n);
          const Outcome fast = RunOnce(m, shape, outShape, n, true);
          const Outcome slow = RunOnce(m, shape, outShape, n, false);
          EXPECT_EQ(fast.result, slow.result) << what;
          if (fast.out.IsArray() && slow.out.IsArray()) {
            const auto a = fast.out.Array().Elements(), b = slow.out.Array().Elements();
            ASSERT_EQ(a.size(), b.size()) << what;
            for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(Bits(a[i]), Bits(b[i])) << what << " at " << i;
          }
          EXPECT_EQ(std::memcmp(&fast.state, &slow.state, sizeof fast.state), 0) << what;
        }
}

}  // namespace
}  // namespace tavex::testing
