// Fibonacci retracements and extensions and the fifty-percent principle: levels dividing the
// range of the whole input, from its lowest low upward.
#include <algorithm>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// Divides the span between the highest high and the lowest low of the input into fixed ratios and
// writes the resulting prices to the output. The three public methods pass a LevelSet to
// FibonacciLevels, which checks the counts, finds the extremes and lets Levels build the list.
// Extremes come from PlainHighLow when the output is large enough and the data suits it, otherwise
// from two element loops. The close series takes part in the count check alone.
enum class LevelSet { Retracement, Extensions, FiftyPercent };

// Levels rise from the low. For a high of 110 and a low of 100, Retracement gives 100, 102.36,
// 103.82, 105, 106.18 and 110. The end points are the extremes themselves, not computed, so they
// carry no rounding.
std::vector<double> Levels(LevelSet set, double maxH, double minL) {
  const double range = Finite(maxH - minL);
  const auto level = [&](double r) { return Finite(Finite(range * r) + minL); };
  switch (set) {
    case LevelSet::Retracement:
      return {minL, level(0.236), level(0.382), level(0.5), level(0.618), maxH};
    case LevelSet::FiftyPercent:
      return {minL, level(0.5), maxH};
    case LevelSet::Extensions:
      break;
  }
  std::vector<double> v;
  for (double r : {1.236, 1.382, 1.5, 1.618}) v.push_back(level(r));
  // The ratio 2 is formed by addition and pushed between 1.618 and 2.236 to keep the list
  // ascending; the example range of 10 above 100 gives 120.
  v.push_back(Finite(Finite(range + range) + minL));
  for (double r :
       {2.236, 2.382, 2.5, 2.618, 3.0, 3.236, 3.382, 3.5, 3.618, 4.0, 4.236, 4.382, 4.5, 4.618, 5.0})
    v.push_back(level(r));
  return v;
}

}  // namespace

double Class1::FibonacciLevels(Variant& HighRange, Variant& LowRange, Variant& CloseRange, Variant& OutMas,
                               int set) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas),
                 cb = BoundsOf(CloseRange);
    if (hb.Count() != lb.Count() || hb.Count() != ob.Count() || hb.Count() != cb.Count())
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // The set arrives as an int because LevelSet is local to this file; the wrappers below cast it
    // the same way.
    const auto kind = static_cast<LevelSet>(set);
    // Must equal the number of values Levels returns for the same set, as the output is sized by
    // this number but filled by the length of that list.
    const std::int32_t size = kind == LevelSet::Retracement ? 6 : kind == LevelSet::Extensions ? 20 : 3;
    if (ob.Count() >= size) {
      double maxH = 0, minL = 0;
      if (PlainHighLow(HighRange, LowRange, maxH, minL)) {
        // The whole list exists before the first slot is written, so a failure while forming a
        // level leaves the output as it was.
        const std::vector<double> levels = Levels(kind, maxH, minL);
        SafeArray& out = OutMas.Array();
        for (std::size_t e = 0; e < levels.size(); ++e)
          PutDouble(out, ob.lower + static_cast<std::int64_t>(e), levels[e]);
        return state_.ResultCode = 0;
      }
    } else {
      // Counts already agree, so this happens when the input has fewer bars than the set has
      // levels: 4 bars with Retracement get a new array of 6 slots.
      OutMas = Variant(SafeArray::Vector(1, size));
    }
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    // The extremes start from the first value given, so that series of any level count.
    double maxH = StartOfExtreme(high, hb.lower, hb.upper, 0);
    for (std::int64_t i = hb.lower; i <= hb.upper; ++i) {
      const Variant& h = El(high, i);
      if (Holds(pa::Lt(Variant(maxH), h))) maxH = pa::CDbl(h);
    }
    double minL = StartOfExtreme(low, lb.lower, lb.upper, 9999999999.0);
    for (std::int64_t i = lb.lower; i <= lb.upper; ++i) {
      const Variant& l = El(low, i);
      if (Holds(pa::Gt(Variant(minL), l))) minL = pa::CDbl(l);
    }
    const std::vector<double> levels = Levels(kind, maxH, minL);
    SafeArray& out = OutMas.Array();
    for (std::size_t e = 0; e < levels.size(); ++e)
      PutDouble(out, ob.lower + static_cast<std::int64_t>(e), levels[e]);
    return state_.ResultCode = 0;
  });
}

double Class1::FibonacciRetracementSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                           Variant& OutMas) {
  return FibonacciLevels(HighRange, LowRange, CloseRange, OutMas, static_cast<int>(LevelSet::Retracement));
}
double Class1::FibonacciExtensionsSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                          Variant& OutMas) {
  return FibonacciLevels(HighRange, LowRange, CloseRange, OutMas, static_cast<int>(LevelSet::Extensions));
}
double Class1::FiftyPercentPrincipleSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                            Variant& OutMas) {
  return FibonacciLevels(HighRange, LowRange, CloseRange, OutMas, static_cast<int>(LevelSet::FiftyPercent));
}

}  // namespace tavex
