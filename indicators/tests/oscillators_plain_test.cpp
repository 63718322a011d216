// The oscillator series methods give, on their plain-number paths, exactly what their
// element-by-element paths give: the same code, the same elements bit for bit, the same
// instance fields, over inputs and outputs of several shapes.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/fast_path.h"
#include "oscillators/wide_kernels.h"
#include "support.h"

namespace tavex::testing {
namespace {

// Runs each oscillator series method twice on equal inputs, once with the fast path on and once
// with it off, and demands the same result text, output elements and instance state. Methods()
// supplies the calls, Input and Output build the arrays, RunOnce performs one call and
// ExpectPathsAgree compares the pairs. The path choice is a process-wide setting: PathSwitch sets
// it for one scope and turns the fast path back on at the end, also when an exception leaves the
// scope. Further tests repeat the comparison under lower vector width limits and with values near
// the largest Double.
struct PathSwitch {
  explicit PathSwitch(bool on) { detail::SetFastPathEnabled(on); }
  ~PathSwitch() { detail::SetFastPathEnabled(true); }
};

using V = std::vector<Variant>;
using Call = std::function<double(Class1&, V&, Variant&)>;

// The name labels failures and also selects methods: VectorKernelsMatchAtEveryWidth picks its
// entries by the start of this text, so the member's name has to come first.
struct Method {
  std::string name;
  Call call;
};

// Builds the list of calls, each bound to fixed parameters. Captured values are const inside these
// lambdas, so each call copies them into locals that the method may take by reference and change.
// The lag of 1 is there on purpose: several methods, WilderRSISingle_ among them, answer it with
// an error code, and that code must agree on both paths too.
std::vector<Method> Methods() {
  std::vector<Method> m;
  const auto add = [&](std::string name, Call call) { m.push_back({std::move(name), std::move(call)}); };
  // Inputs: 0 close, 1 high, 2 low, 3 open.
  for (std::int32_t lag : {1, 3, 14}) {
    const std::string l = " " + std::to_string(lag);
    add("MomentumSingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      return c.MomentumSingle_(in[0], o, g);
    });
    add("WilliamsRSingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      return c.WilliamsRSingle_(in[0], in[1], in[2], o, g);
    });
    add("WilderRSISingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      return c.WilderRSISingle_(in[0], o, g);
    });
    add("CutlerRSISingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      return c.CutlerRSISingle_(in[0], o, g);
    });
    add("RSI3070CrossoverSingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      // One threshold is an Integer and the other a Double, so both paths have to convert mixed
      // Variant types alike.
      Variant lo(std::int16_t{40}), hi(60.0);
      return c.RSI3070CrossoverSingle_(in[0], o, g, lo, hi);
    });
    add("DXSingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      return c.DXSingle_(in[0], in[1], in[2], o, g);
    });
    add("CCISingle_" + l, [=](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag;
      return c.CCISingle_(in[0], in[1], in[2], o, g);
    });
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
        // The lag runs against a fixed 5, so the first period is the shorter one for 1 and 3 and
        // the longer one for 14. The percent form below swaps the two roles.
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
    add("StochasticOscillatorSingle_", [lag = lag, slowing = slowing](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag, s = slowing;
      return c.StochasticOscillatorSingle_(in[1], in[2], in[0], o, g, s);
    });
    add("ALERT_D8020_And_RSISingle_", [lag = lag, slowing = slowing](Class1& c, V& in, Variant& o) {
      std::int32_t g = lag, s = slowing;
      // The closes serve as the fourth input as well, where the member takes its RSI series.
      return c.ALERT_D8020_And_RSISingle_(in[1], in[2], in[0], in[0], o, g, s);
    });
  }
  add("MartinPringStFilteringSystem_", [](Class1& c, V& in, Variant& o) {
    std::int32_t g = 9, r = 14;
    Variant lo(30.0), hi(std::int32_t{70});
    return c.MartinPringStFilteringSystem_(in[0], o, g, r, lo, hi);
  });
  add("UltimateOscillatorSingle_",
      [](Class1& c, V& in, Variant& o) { return c.UltimateOscillatorSingle_(in[1], in[2], in[0], o); });
  add("UltimateOscillatorAlert6040Single_", [](Class1& c, V& in, Variant& o) {
    std::int32_t lo = 40, hi = 60;
    return c.UltimateOscillatorAlert6040Single_(in[1], in[2], in[0], o, lo, hi);
  });
  add("DMRKmaxSingle_",
      [](Class1& c, V& in, Variant& o) { return c.DMRKmaxSingle_(in[3], in[1], in[2], in[0], o); });
  add("DMRKminSingle_",
      [](Class1& c, V& in, Variant& o) { return c.DMRKminSingle_(in[3], in[1], in[2], in[0], o); });
  add("AroonUpSingle_", [](Class1& c, V& in, Variant& o) { return c.AroonUpSingle_(in[1], o); });
  add("AroonDownSingle_", [](Class1& c, V& in, Variant& o) { return c.AroonDownSingle_(in[2], o); });
  add("DMIADX20Single_",
      [](Class1& c, V& in, Variant& o) { return c.DMIADX20Single_(in[0], in[1], in[2], o); });
  add("CCI20Single_", [](Class1& c, V& in, Variant& o) { return c.CCI20Single_(in[0], in[1], in[2], o); });
  return m;
}

// Bars that wander, with a flat stretch (equal highs, lows and closes) in the middle.
std::vector<double> Prices(int n, int which) {
  std::vector<double> v;
  double p = 100;
  for (int i = 0; i < n; ++i) {
    // The price stands still for bars 40 to 52, and the spread is 0 there, so ranges and gains
    // vanish for 13 bars. That takes a window of up to 13 bars through its zero-divisor branches.
    // The open still moves by its cosine term.
    if (i < 40 || i > 52) p += std::sin(i * 0.37) * 2.5 + 0.2;
    // Outside the flat stretch the spread stays between 0.5 and 1.5, so high is above low. The
    // phase depends on which, so highs and lows do not mirror each other.
    const double spread = i >= 40 && i <= 52 ? 0 : 1 + 0.5 * std::sin(i * 0.7 + which);
    v.push_back(which == 1 ? p + spread : which == 2 ? p - spread : which == 3 ? p - 0.3 * std::cos(i) : p);
  }
  return v;
}

// How the inputs are stored or filled; RunOnce gives all four inputs of a call the same shape.
enum class Shape { Doubles, Lower0, Typed, Mixed, Nan, Zeros };
enum class OutShape { Variants, Lower0, Typed, Short };

// Builds input number which in the given shape. The special elements sit at fixed subscripts up to
// 60, so n must be at least 60.
Variant Input(Shape shape, int n, int which) {
  std::vector<double> v = Prices(n, which);
  if (shape == Shape::Zeros) v.assign(v.size(), 0.0);
  if (shape == Shape::Typed) {
    // An array whose element type is Double, in contrast to the Variant arrays that Doubles builds
    // for the other shapes.
    SafeArray a = SafeArray::Vector(1, n, pa::VarType::Double);
    for (int i = 0; i < n; ++i) a.Set(i + 1, Variant(v[static_cast<std::size_t>(i)]));
    return Variant(std::move(a));
  }
  Variant a = Doubles(v, shape == Shape::Lower0 ? 0 : 1);
  if (shape == Shape::Mixed) {
    // An Integer and a numeric text among Doubles: elements that are not plain Doubles but still
    // convert to numbers.
    a.Array().At(30) = Variant(std::int16_t{101});
    a.Array().At(35) = Variant("102.5");
  }
  if (shape == Shape::Nan) a.Array().At(60) = Variant(std::numeric_limits<double>::quiet_NaN());
  return a;
}

// Builds the output array. Short has one element fewer than the inputs, which brings in the length
// checks.
Variant Output(OutShape shape, int n) {
  switch (shape) {
    case OutShape::Variants: {
      Variant o = Blank(n);
      // A text near the start shows whether both paths leave or overwrite the same early element.
      o.Array().At(2) = Variant("kept");
      return o;
    }
    case OutShape::Lower0:
      return Blank(n, 0);
    case OutShape::Typed:
      return Variant(SafeArray::Vector(1, n, pa::VarType::Double));
    case OutShape::Short:
      return Blank(n - 1);
  }
  return Variant();
}

struct Outcome {
  std::string result;
  Variant out;
  Class1::State state;
};

// Makes one call with new inputs, a new output and a new instance, so nothing carries over from
// one path to the other. The path is switched before anything else and stays switched until the
// return.
Outcome RunOnce(const Method& m, Shape shape, OutShape outShape, int n, bool fast) {
  PathSwitch path(fast);
  V in;
  for (int k = 0; k < 4; ++k) in.push_back(Input(shape, n, k));
  Outcome o{"", Output(outShape, n), {}};
  Class1 c;
  try {
    // std::to_string keeps six decimals, so the fractional part of codes such as 38003000002.00001
    // takes part in the comparison.
    o.result = std::to_string(m.call(c, in, o.out));
  } catch (const pa::Error& e) {
    // A failed call becomes text, so two paths that fail with the same number count as equal.
    o.result = "error " + std::to_string(e.Number());
  }
  o.state = c.InstanceState();
  return o;
}

// Gives a Double as its 64-bit pattern, so 0 and -0 differ and a NaN equals a NaN with the same
// bits; a plain == would do neither. Other types keep their Show text.
std::string Bits(const Variant& v) {
  if (v.Type() != pa::VarType::Double) return Show(v);
  const double d = v.AsDouble();
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return "Double:" + std::to_string(b);
}

// Goes through 6 input shapes and 4 output shapes, 24 pairs of runs for each method and length. A
// differing element ends this helper at once, because ASSERT returns from the function it stands
// in.
void ExpectPathsAgree(const std::vector<Method>& methods) {
  const Shape shapes[] = {Shape::Doubles, Shape::Lower0, Shape::Typed,
                          Shape::Mixed,   Shape::Nan,    Shape::Zeros};
  const OutShape outs[] = {OutShape::Variants, OutShape::Lower0, OutShape::Typed, OutShape::Short};
  for (int n : {120})
    for (const Method& m : methods)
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
            for (std::size_t i = 0; i < a.size(); ++i)
              ASSERT_EQ(Bits(a[i]), Bits(b[i])) << what << " at " << i;
          }
          // The state is compared as raw bytes, so a field holding NaN still matches when its bits
          // do.
          EXPECT_EQ(std::memcmp(&fast.state, &slow.state, sizeof fast.state), 0) << what;
        }
}

TEST(OscillatorPlainPath, EverySeriesMethodMatchesItsElementPath) { ExpectPathsAgree(Methods()); }

// The methods whose kernels run in vector lanes, at every width they may take.
TEST(OscillatorPlainPath, VectorKernelsMatchAtEveryWidth) {
  std::vector<Method> wide;
  for (const Method& m : Methods())
    for (const char* name :
         {"DMRKmaxSingle_", "DMRKminSingle_", "DXSingle_", "DMIADX20Single_", "SwingSingle_"})
      if (m.name.rfind(name, 0) == 0) wide.push_back(m);
  // Three DXSingle_ lags, nine SwingSingle_ combinations, and one entry each for DMRKmaxSingle_,
  // DMRKminSingle_ and DMIADX20Single_ make 15. Adding a lag to Methods() changes this count.
  ASSERT_EQ(wide.size(), 15u);
  for (detail::Isa isa : {detail::Isa::Baseline, detail::Isa::Avx2}) {
    SCOPED_TRACE(static_cast<int>(isa));
    detail::SetOscillatorIsaLimit(isa);
    ExpectPathsAgree(wide);
    // Puts the limit back to the widest setting for later tests. An ASSERT failing inside
    // ExpectPathsAgree leaves only that helper, so this line is still reached.
    detail::SetOscillatorIsaLimit(detail::Isa::Avx512);
  }
}

// Values near the largest Double: sums that overflow on the way fail the call on both paths, and
// so does an overflow in a candidate that the bar's relation does not keep.
TEST(OscillatorPlainPath, OverflowsNearTheLargestDouble) {
  // The largest Double is about 1.797e308, so either value is finite by itself, while twice either
  // one is not.
  const double big = 1e308, huge = 1.5e308;
  struct Case {
    const char* name;
    std::vector<double> close, high, low, open;
    Call call;
    std::string expected;  // the code both paths return ("" when either may do)
  };
  const auto series = [](int n, auto f) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(f(i));
    return v;
  };
  const auto flat = [&](double x) { return series(20, [=](int) { return x; }); };
  const Call dmrk = [](Class1& c, V& in, Variant& o) {
    return c.DMRKmaxSingle_(in[3], in[1], in[2], in[0], o);
  };
  const Call dx = [](Class1& c, V& in, Variant& o) {
    std::int32_t lag = 2;
    // The shortest lag DXSingle_ accepts, so the large movements enter the result early.
    return c.DXSingle_(in[0], in[1], in[2], o, lag);
  };
  const Call adx = [](Class1& c, V& in, Variant& o) { return c.DMIADX20Single_(in[0], in[1], in[2], o); };
  const std::vector<double> swinging = series(20, [=](int i) { return i % 2 ? huge : 0.0; });
  const Case cases[] = {
      // Close equals open, so the value is H + L + 2C over 2 less L; but H + 2L overflows first.
      {"DeMark, an overflowing candidate", flat(-0.6 * big), flat(big), flat(0.5 * big), flat(-0.6 * big),
       dmrk, "6000000.000000"},
      {"DeMark, values near the limit", flat(big), flat(big), flat(big), flat(1.0), dmrk, "6000000.000000"},
      {"DX, movements above 1e308", swinging, swinging, series(20, [=](int) { return 0.0; }), {}, dx, ""},
      {"DX, a rise that overflows",
       flat(0),
       series(20, [=](int i) { return i % 2 ? huge : -huge; }),
       flat(-huge),
       {},
       dx,
       "6000000.000000"},
      {"ADX, changes above 1e308",
       series(20, [=](int i) { return i % 3 ? 0.0 : huge; }),
       swinging,
       flat(0),
       {},
       adx,
       ""},
  };
  for (const Case& k : cases) {
    std::string results[2];
    Variant outs[2];
    for (bool fast : {true, false}) {
      PathSwitch path(fast);
      // Cases without opens pass the closes in that place; the DX and ADX calls do not read in[3].
      V in = {Doubles(k.close), Doubles(k.high), Doubles(k.low), Doubles(k.open.empty() ? k.close : k.open)};
      Variant& out = outs[fast ? 0 : 1];
      out = Blank(20);
      Class1 c;
      results[fast ? 0 : 1] = std::to_string(k.call(c, in, out));
    }
    EXPECT_EQ(results[0], results[1]) << k.name;
    if (!k.expected.empty()) {
      EXPECT_EQ(results[0], k.expected) << k.name;
    }
    // Outputs are compared bit for bit after failing calls as well, so both paths must leave the
    // same elements behind.
    for (std::int32_t i = 1; i <= 20; ++i)
      EXPECT_EQ(Bits(outs[0].Array().Get(i)), Bits(outs[1].Array().Get(i))) << k.name << " at " << i;
  }
}

}  // namespace
}  // namespace tavex::testing
