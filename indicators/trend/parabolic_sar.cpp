// Parabolic stop and reverse over high and low prices.
#include <vector>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

double Class1::SarStep_(double sar, std::int16_t d, std::int16_t d0, double increment, double low,
                        double high, double ep) {
  if (d != d0) return ep;
  const double x = Finite(sar + increment);
  if (d == 1) return x >= low ? low : x;
  return x <= high ? high : x;
}

double Class1::SarAccFactor_(double af, std::int16_t d, std::int16_t d0, double ep, double ep0, double step,
                             double maximum) {
  double candidate;
  if (d != d0)
    candidate = step;
  else if (d == 1)
    candidate = ep > ep0 ? Finite(af + step) : af;
  else
    candidate = ep < ep0 ? Finite(af + step) : af;
  return candidate <= maximum ? candidate : maximum;
}

std::int16_t Class1::SarTrend_(std::int16_t d, double sar, double high, double low) {
  if (d == 1) return low > sar ? 1 : -1;
  return high >= sar ? 1 : -1;
}

double Class1::SarExtreme_(std::int16_t d, double ep, double high, double low) {
  if (d == 1) return high > ep ? high : ep;
  if (d == -1) return low < ep ? low : ep;
  return ep;
}

// Steps 3 and 4 from the start values: the stop level of every point from 6 on into stops
// (index p - 1). H(p) and L(p) give point p's prices as Doubles.
template <class HighOf, class LowOf>
void Class1::SarWalk(std::int64_t n, double sar, double ep, double step, double maximum, const HighOf& H,
                     const LowOf& L, std::vector<double>& stops) {
  std::int16_t d = 1, d0 = 1;
  double af = SarAccFactor_(0, 1, 1, ep, 0, step, maximum);
  for (std::int64_t p = 6; p <= n; ++p) {
    const double l2 = L(p - 2), l1 = L(p - 1);
    const double h2 = H(p - 2), h1 = H(p - 1);
    const double low = l1 < l2 ? l1 : l2;
    const double high = h1 > h2 ? h1 : h2;
    sar = SarStep_(sar, d, d0, Finite(Finite(ep - sar) * af), low, high, ep);
    stops[static_cast<std::size_t>(p - 1)] = sar;
    const double hp = H(p), lp = L(p);
    const double ep0 = ep;
    ep = SarExtreme_(d, ep, hp, lp);
    d0 = d;
    d = SarTrend_(d, sar, hp, lp);
    af = SarAccFactor_(af, d, d0, ep, ep0, step, maximum);
    // Point positions are 16-bit: the step past 32767 overflows.
    if (p == 32767) Raise(pa::errnum::Overflow);
  }
}

namespace {

// The walk of ParabolicSARIndicatorSingle_ on Doubles, one block of points after another: the
// private operations as they are, with their overflow checks gathered in `bad`.
struct PlainSar {
  double step, maximum;
  double sar = 0, ep = 0, af = 0;
  int d = 1, d0 = 1;
  double h1 = 0, h2 = 0, l1 = 0, l2 = 0;  // the prices one and two points back

  std::uint64_t Block(const double* h, const double* l, double* out, std::size_t count, std::size_t start) {
    // The state in locals while the block runs: the output cannot change it behind the loop.
    PlainSar s = *this;
    const std::uint64_t bad = s.Walk(
        count, start, [&](std::size_t k) { return h[k]; }, [&](std::size_t k) { return l[k]; },
        [&](std::size_t k, double v) { out[k] = v; }, [&](std::size_t k) { out[k] = mark::Keep(); });
    *this = s;
    return bad;
  }

  // The walk straight over the Variant elements: a price that is no finite Double sets bits of
  // the result, as a value that is not finite does. The first five points are left as they are.
  std::uint64_t Direct(std::span<const pa::Variant> h, std::span<const pa::Variant> l,
                       std::span<pa::Variant> out) {
    PlainSar s = *this;
    std::uint64_t read = 0;
    const std::uint64_t bad = s.Walk(
        h.size(), 0, [&](std::size_t k) { return LoadFinite(h[k], read); },
        [&](std::size_t k) { return LoadFinite(l[k], read); },
        [&](std::size_t k, double v) { out[k].SetDouble(v); }, [](std::size_t) {});
    *this = s;
    return bad | read;
  }

  template <class High, class Low, class Put, class Keep>
  std::uint64_t Walk(std::size_t count, std::size_t start, const High& high_of, const Low& low_of,
                     const Put& put, const Keep& keep) {
    std::uint64_t bad = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t p = start + k;  // point p + 1
      const double hp = high_of(k), lp = low_of(k);
      if (p < 5) {
        // The lowest low and the highest high of points 1 to 5 start the walk.
        if (p == 0) {
          sar = lp;
          ep = hp;
        } else {
          if (sar > lp) sar = lp;
          if (ep < hp) ep = hp;
        }
        if (p == 4) af = Factor(0, 1, 1, ep, 0, bad);
        keep(k);
      } else {
        const double low = l1 < l2 ? l1 : l2;
        const double high = h1 > h2 ? h1 : h2;
        const double increment = (ep - sar) * af;
        TrackFinite(bad, ep - sar);
        TrackFinite(bad, increment);
        // The step is formed and checked on a reversal too, where the extreme is taken instead.
        const double x = sar + increment;
        TrackFinite(bad, x);
        const double stepped = d == 1 ? (x >= low ? low : x) : (x <= high ? high : x);
        sar = d != d0 ? ep : stepped;
        put(k, sar);
        const double ep0 = ep;
        ep = d == 1 ? (hp > ep ? hp : ep) : (lp < ep ? lp : ep);  // d is 1 or -1
        d0 = d;
        d = d == 1 ? (lp > sar ? 1 : -1) : (hp >= sar ? 1 : -1);
        af = Factor(af, d, d0, ep, ep0, bad);
      }
      h2 = h1;
      h1 = hp;
      l2 = l1;
      l1 = lp;
    }
    return bad;
  }

  // Every candidate is formed and checked, the one the rule picks kept: no branch on the prices.
  // A check that fails on a candidate the rule would not pick only hands the series over.
  double Factor(double a, int dir, int before, double e, double e0, std::uint64_t& bad) const {
    const double grown = a + step;
    TrackFinite(bad, grown);
    const bool extends = dir == 1 ? e > e0 : e < e0;
    const double candidate = dir != before ? step : (extends ? grown : a);
    return candidate <= maximum ? candidate : maximum;
  }
};

}  // namespace

double Class1::ParabolicSARIndicatorSingle_(Variant& HighPrices, Variant& LowPrices, Variant& OutMas,
                                            Variant AccFactor, Variant MaxFactor, bool& Expert) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighPrices);
    const Bounds lb = BoundsOf(LowPrices);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = hb.Count();
    if (lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    std::vector<double> stops(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));

    // Stop levels straight from the prices to the output, the walk on Doubles in blocks, its
    // checks gathered instead of raised. Point positions past 32766 overflow on the element path.
    if (!Expert && n >= 5 && n <= 32766) {
      if (DirectPath path{OutMas, {&HighPrices, &LowPrices}}) {
        // The factors are converted once the start values are read, as on the element path.
        std::uint64_t start = 0;
        for (std::size_t p = 0; p < 5; ++p)
          LoadFinite(path.In(0)[p], start), LoadFinite(path.In(1)[p], start);
        if (start == 0) {
          PlainSar walk{pa::CDbl(Checked(AccFactor)), 0};
          walk.maximum = pa::CDbl(Checked(MaxFactor));
          if (walk.Direct(path.In(0), path.In(1), path.Out()) == 0) return state_.ResultCode = 0;
        }
      }
      if (BlockPath path{OutMas, {&HighPrices, &LowPrices}}) {
        PlainSar walk{0, 0};
        const auto kernel = [&](const double* const* in, double* o, std::size_t count, std::size_t start) {
          // The factors are converted once the start values are read, as on the element path.
          if (start == 0) {
            walk.step = pa::CDbl(Checked(AccFactor));
            walk.maximum = pa::CDbl(Checked(MaxFactor));
          }
          return walk.Block(in[0], in[1], o, count, start);
        };
        if (path.Run(0, static_cast<std::size_t>(n), {0, 0}, 0, kernel)) return state_.ResultCode = 0;
      }
    }

    bool done = false;
    if (PlainPath path{OutMas, {&HighPrices, &LowPrices}}; path && n >= 5) {
      const std::vector<double>& h = path.In(0);
      const std::vector<double>& l = path.In(1);
      double sar = l[0], ep = h[0];
      for (std::size_t p = 1; p < 5; ++p) {
        if (sar > l[p]) sar = l[p];
        if (ep < h[p]) ep = h[p];
      }
      const double step = pa::CDbl(Checked(AccFactor)), maximum = pa::CDbl(Checked(MaxFactor));
      SarWalk(
          n, sar, ep, step, maximum, [&](std::int64_t p) { return h[static_cast<std::size_t>(p - 1)]; },
          [&](std::int64_t p) { return l[static_cast<std::size_t>(p - 1)]; }, stops);
      if (!Expert) {
        std::vector<double>& out = path.Out();
        for (std::size_t p = 5; p < out.size(); ++p) out[p] = stops[p];
        if (!path.Commit()) Raise(pa::errnum::Overflow);
        return state_.ResultCode = 0;
      }
      done = true;
    }

    const SafeArray& high = HighPrices.Array();
    const SafeArray& low = LowPrices.Array();
    const auto H = [&](std::int64_t p) { return pa::CDbl(El(high, hb.lower + p - 1)); };
    const auto L = [&](std::int64_t p) { return pa::CDbl(El(low, lb.lower + p - 1)); };
    if (!done) {
      double sar = L(1), ep = H(1);
      for (std::int64_t p = 2; p <= 5; ++p) {
        const Variant& lp = El(low, lb.lower + p - 1);
        if (Holds(pa::Gt(Variant(sar), lp))) sar = pa::CDbl(lp);
        const Variant& hp = El(high, hb.lower + p - 1);
        if (Holds(pa::Lt(Variant(ep), hp))) ep = pa::CDbl(hp);
      }
      const double step = pa::CDbl(Checked(AccFactor));
      const double maximum = pa::CDbl(Checked(MaxFactor));
      SarWalk(n, sar, ep, step, maximum, H, L, stops);
    }
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 6; p <= n; ++p) {
      const double stop = stops[static_cast<std::size_t>(p - 1)];
      if (!Expert)
        PutDouble(out, ob.lower + p - 1, stop);
      else
        Put(out, ob.lower + p - 1, Variant(L(p) < stop && stop < H(p) ? "Close" : "Hold"));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
