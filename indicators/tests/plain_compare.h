// Runs series methods once on their plain-number path and once element by element, over inputs
// of one and two dimensions, typed and Variant arrays, plain and unusual elements, and outputs
// likewise, and expects the same code (or the same failure of the call), the same elements bit
// for bit and the same instance fields.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/fast_path.h"
#include "support.h"

namespace tavex::testing::plain_compare {

struct PathSwitch {
  explicit PathSwitch(bool on) { detail::SetFastPathEnabled(on); }
  ~PathSwitch() { detail::SetFastPathEnabled(true); }
};

// A method under test: its inputs (copies are made), its output, the call.
using Call = std::function<double(Class1&, std::vector<Variant>&, Variant&)>;

struct Method {
  std::string name;
  int inputs;
  Call call;
};

// Prices that wander up and down, with a flat stretch, different for each input.
inline std::vector<double> Prices(int n, int which) {
  std::vector<double> v;
  double p = 100 + which * 3;
  for (int i = 0; i < n; ++i) {
    if (i < 20 || i > 30) p += std::sin(i * 0.37 + which) * 2.5 + (which == 1 ? -1.5 : 0.2);
    v.push_back(p);
  }
  return v;
}

enum class Shape { Variant1D, Typed1D, Column2D, Mixed, Nan, Infinity, Zeros };

inline Variant Input(Shape shape, int n, int which) {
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
    case Shape::Zeros:
      return Doubles(std::vector<double>(static_cast<std::size_t>(n), 0.0));
    default:
      break;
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

inline Variant Output(OutShape shape, int n) {
  switch (shape) {
    case OutShape::Variant1D:
      return Blank(n);
    case OutShape::Lower0: {
      Variant o = Blank(n, 0);
      o.Array().At(3) = Variant("kept");
      return o;
    }
    case OutShape::Typed1D:
      return Variant(SafeArray::Vector(1, n, pa::VarType::Double));
    case OutShape::Column2D:
      return Variant(SafeArray::Matrix(n, 1));
    case OutShape::Short:
      return Blank(n - 1);
  }
  return Variant();
}

struct Outcome {
  std::string result;  // the code, or the error the call failed with
  Variant out;
  Class1::State state;
};

inline Outcome RunBoth(const Method& m, Shape shape, OutShape outShape, int n, bool fast) {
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

inline std::string Bits(const Variant& v) {
  if (v.Type() != pa::VarType::Double) return Show(v);
  const double d = v.AsDouble();
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return "Double:" + std::to_string(b);
}

// The comparison over every method, input shape and output shape.
inline void ExpectBothPathsAgree(const std::vector<Method>& methods, bool nan_is_overflow) {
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
  for (const Method& m : methods)
    for (const auto& [shape, shapeName] : shapes)
      for (const auto& [outShape, outName] : outs) {
        const std::string what = std::string(m.name) + ", " + shapeName + ", " + outName;
        const Outcome fast = RunBoth(m, shape, outShape, n, true);
        const Outcome slow = RunBoth(m, shape, outShape, n, false);
        EXPECT_EQ(fast.result, slow.result) << what;
        if (fast.out.IsArray() && slow.out.IsArray()) {
          const auto a = fast.out.Array().Elements(), b = slow.out.Array().Elements();
          ASSERT_EQ(a.size(), b.size()) << what;
          for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(Bits(a[i]), Bits(b[i])) << what << " at " << i;
        }
        EXPECT_EQ(std::memcmp(&fast.state, &slow.state, sizeof fast.state), 0) << what;
        // Where every method of the table that gets past its checks reads the point, a NaN or
        // an infinity is an overflow.
        if (nan_is_overflow && (shape == Shape::Nan || shape == Shape::Infinity) &&
            outShape == OutShape::Variant1D &&
            RunBoth(m, Shape::Variant1D, outShape, n, false).result == "0.000000") {
          EXPECT_EQ(fast.result, std::to_string(RunTime(6))) << what;
        }
      }
}

}  // namespace tavex::testing::plain_compare
