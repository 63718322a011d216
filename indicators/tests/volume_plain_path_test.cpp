// The volume, money-flow and breadth series methods give, on their plain-number path, exactly
// what their element-by-element path gives: code, elements bit for bit, instance fields.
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

using Call = std::function<double(Class1&, std::vector<Variant>&, Variant&)>;

struct Method {
  std::string name;
  int inputs;
  Call call;
};

Variant P(int v) { return Variant(static_cast<std::int16_t>(v)); }

std::vector<Method> Methods() {
  using V = std::vector<Variant>;
  std::vector<Method> m;
  const auto add = [&](std::string name, int inputs, Call call) { m.push_back({std::move(name), inputs, std::move(call)}); };
  for (std::int32_t lag : {1, 3, 14}) {
    const std::string l = " " + std::to_string(lag);
    add("ChaikinMoneyFlowSingle_" + l, 4, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.ChaikinMoneyFlowSingle_(in[0], in[1], in[2], in[3], out, g); });
    add("OBVOscillatorSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.OBVOscillatorSingle_(in[0], in[1], out, g); });
    add("OBVwithAverageVolumeSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.OBVwithAverageVolumeSingle_(in[0], in[1], out, g); });
    add("WhippleVolumeAverageSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.WhippleVolumeAverageSingle_(in[0], in[1], out, g); });
    add("MorrisDailyPressureSingle_" + l, 4, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.MorrisDailyPressureSingle_(in[0], in[1], in[2], in[3], out, g); });
    add("BreadthAdvanceDeclineSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.BreadthAdvanceDeclineSingle_(in[0], in[1], out, g); });
    add("NicoskiSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.NicoskiSingle_(in[0], in[1], out, g); });
    add("AverageOfVolumeROCSingle_" + l, 1, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; return c.AverageOfVolumeROCSingle_(in[0], out, g); });
    for (const char* letter : {"M", "e", "L"}) {
      add(std::string("EaseOfMovementSingle_ ") + letter + l, 3, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; Variant t(letter); return c.EaseOfMovementSingle_(t, in[0], in[1], in[2], out, g); });
      add(std::string("VolumeOscillatorPercentSingle_ ") + letter + l, 1, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag, g2 = 10; Variant t(letter); return c.VolumeOscillatorPercentSingle_(t, in[0], out, g, g2); });
    }
    for (int pr : {1, 2}) {
      const std::string s = l + " Pr " + std::to_string(pr);
      add("VolumeAll1Single_" + s, 1, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; Variant p = P(pr); return c.VolumeAll1Single_(in[0], out, g, p); });
      add("VolumeAll4Single_" + s, 1, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag, g2 = 5; Variant p = P(pr); return c.VolumeAll4Single_(in[0], out, g, g2, p); });
      add("ClVolAll1Single_" + s, 2, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; Variant p = P(pr); return c.ClVolAll1Single_(in[0], in[1], out, g, p); });
      add("TotalVolatilityUpDownSingle_" + s, 3, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; Variant p = P(pr); return c.TotalVolatilityUpDownSingle_(in[0], in[1], in[2], out, g, p); });
    }
    for (int pr : {1, 2, 3, 4, 5})
      add("VolumeAll7Single_" + l + " Pr " + std::to_string(pr), 1, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; Variant p = P(pr); return c.VolumeAll7Single_(in[0], out, g, p); });
    for (int pr : {1, 2, 3, 4})
      add("VolumeAll3Single_" + l + " Pr " + std::to_string(pr), 4, [=](Class1& c, V& in, Variant& out) { std::int32_t g = lag; Variant p = P(pr); return c.VolumeAll3Single_(in[0], in[1], in[2], in[3], out, g, p); });
  }
  add("ChaikinADOscillatorSingle_", 4, [](Class1& c, V& in, Variant& out) { std::int32_t a = 3, b = 10; return c.ChaikinADOscillatorSingle_(in[0], in[1], in[2], in[3], out, a, b); });
  add("AccumDistSingle_", 4, [](Class1& c, V& in, Variant& out) { return c.AccumDistSingle_(in[0], in[1], in[2], in[3], out); });
  add("MoneyFlowIndexSingle_", 4, [](Class1& c, V& in, Variant& out) { return c.MoneyFlowIndexSingle_(in[0], in[1], in[2], in[3], out); });
  add("OnBalanceVolumeSingle_", 2, [](Class1& c, V& in, Variant& out) { return c.OnBalanceVolumeSingle_(in[0], in[1], out); });
  add("PriceVolumeTrendSingle_", 2, [](Class1& c, V& in, Variant& out) { return c.PriceVolumeTrendSingle_(in[0], in[1], out); });
  add("SquatBarVariablesSingle_", 3, [](Class1& c, V& in, Variant& out) { return c.SquatBarVariablesSingle_(in[0], in[1], in[2], out); });
  add("BillWilliamsProfitunitySingle_", 3, [](Class1& c, V& in, Variant& out) { return c.BillWilliamsProfitunitySingle_(in[0], in[1], in[2], out); });
  add("FosbackUnchangedIssuesSingle_", 3, [](Class1& c, V& in, Variant& out) { return c.FosbackUnchangedIssuesSingle_(in[0], in[1], in[2], out); });
  add("HughesBreadthIndexSingle_", 3, [](Class1& c, V& in, Variant& out) { return c.HughesBreadthIndexSingle_(in[0], in[1], in[2], out); });
  add("McClellanOscilatorSingle_", 1, [](Class1& c, V& in, Variant& out) { return c.McClellanOscilatorSingle_(in[0], out); });
  add("McClellanSummationIndexSingle_", 1, [](Class1& c, V& in, Variant& out) { return c.McClellanSummationIndexSingle_(in[0], out); });
  add("AdvanceDeclineLineSingle_", 1, [](Class1& c, V& in, Variant& out) { return c.AdvanceDeclineLineSingle_(in[0], out); });
  for (const char* letter : {"M", "E", "l"})
    add(std::string("VolumeOscillatorSinglePoints_ ") + letter, 1, [=](Class1& c, V& in, Variant& out) { std::int32_t g = 5, g2 = 20; Variant t(letter); return c.VolumeOscillatorSinglePoints_(t, in[0], out, g, g2); });
  for (int pr : {1, 2, 3})
    add("VolumeAll6Single_ Pr " + std::to_string(pr), 2, [=](Class1& c, V& in, Variant& out) { Variant p = P(pr); return c.VolumeAll6Single_(in[0], in[1], out, p); });
  for (int pr : {1, 2})
    add("VolumeAll2Single_ Pr " + std::to_string(pr), 3, [=](Class1& c, V& in, Variant& out) { Variant p = P(pr); return c.VolumeAll2Single_(in[0], in[1], in[2], out, p); });
  for (int pr : {1, 2, 3, 4, 5, 6, 7})
    add("VolumeAll5Single_ Pr " + std::to_string(pr), 4, [=](Class1& c, V& in, Variant& out) { Variant p = P(pr); return c.VolumeAll5Single_(in[0], in[1], in[2], in[3], out, p); });
  return m;
}

// Prices that wander up and down, with a flat stretch, different for each input.
std::vector<double> Prices(int n, int which) {
  std::vector<double> v;
  double p = 100 + which * 3;
  for (int i = 0; i < n; ++i) {
    if (i < 20 || i > 30) p += std::sin(i * 0.37 + which) * 2.5 + (which == 1 ? -1.5 : 0.2);
    v.push_back(p);
  }
  return v;
}

enum class Shape { Variant1D, Typed1D, Column2D, Mixed, Nan, Infinity, Zeros };

Variant Input(Shape shape, int n, int which) {
  const std::vector<double> v = Prices(n, which);
  switch (shape) {
    case Shape::Typed1D: {
      SafeArray a = SafeArray::Vector(0, n - 1, pa::VarType::Double);
      for (int i = 0; i < n; ++i) a.Set(i, Variant(v[static_cast<std::size_t>(i)]));
      return Variant(std::move(a));
    }
    case Shape::Column2D: {
      SafeArray a = SafeArray::Matrix(n, 1);
      for (int i = 1; i <= n; ++i) a.At(i, 1) = Variant(v[static_cast<std::size_t>(i - 1)]);
      return Variant(std::move(a));
    }
    case Shape::Zeros: return Doubles(std::vector<double>(static_cast<std::size_t>(n), 0.0));
    default: break;
  }
  Variant a = Doubles(v, 1);
  if (shape == Shape::Mixed) {
    a.Array().At(40) = Variant(std::int16_t{101});
    a.Array().At(50) = Variant("102.5");
  }
  if (shape == Shape::Nan) a.Array().At(60) = Variant(std::numeric_limits<double>::quiet_NaN());
  if (shape == Shape::Infinity) a.Array().At(70) = Variant(-std::numeric_limits<double>::infinity());
  return a;
}

enum class OutShape { Variant1D, Lower0, Typed1D, Column2D, Short };

Variant Output(OutShape shape, int n) {
  switch (shape) {
    case OutShape::Variant1D: return Blank(n);
    case OutShape::Lower0: {
      Variant o = Blank(n, 0);
      o.Array().At(3) = Variant("kept");
      return o;
    }
    case OutShape::Typed1D: return Variant(SafeArray::Vector(1, n, pa::VarType::Double));
    case OutShape::Column2D: return Variant(SafeArray::Matrix(n, 1));
    case OutShape::Short: return Blank(n - 1);
  }
  return Variant();
}

struct Outcome {
  std::string result;  // the code, or the error the call failed with
  Variant out;
  Class1::State state;
};

Outcome RunBoth(const Method& m, Shape shape, OutShape outShape, int n, bool fast) {
  PathSwitch path(fast);
  std::vector<Variant> in;
  for (int k = 0; k < m.inputs; ++k) in.push_back(Input(shape, n, k));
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

TEST(VolumePlainPath, EverySeriesMethodMatchesItsElementPath) {
  const std::pair<Shape, const char*> shapes[] = {
      {Shape::Variant1D, "doubles"}, {Shape::Typed1D, "typed"}, {Shape::Column2D, "column"},
      {Shape::Mixed, "mixed"},       {Shape::Nan, "NaN"},       {Shape::Infinity, "infinity"},
      {Shape::Zeros, "zeros"}};
  const std::pair<OutShape, const char*> outs[] = {{OutShape::Variant1D, "out"},
                                                   {OutShape::Lower0, "out from 0"},
                                                   {OutShape::Typed1D, "typed out"},
                                                   {OutShape::Column2D, "column out"},
                                                   {OutShape::Short, "short out"}};
  constexpr int n = 120;
  for (const Method& m : Methods())
    for (const auto& [shape, shapeName] : shapes)
      for (const auto& [outShape, outName] : outs) {
        const std::string what = m.name + ", " + shapeName + ", " + outName;
        const Outcome fast = RunBoth(m, shape, outShape, n, true);
        const Outcome slow = RunBoth(m, shape, outShape, n, false);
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
