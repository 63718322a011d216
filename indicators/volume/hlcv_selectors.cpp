// Selectable indicators of close, high, low and volume: smoothed money-flow terms, a money flow
// index with exponential smoothing and a smoothed weighted price-volume sum (with a period), and
// seven volume accumulations and bar values (without one).
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// Close and low are added before the high in both overloads. Floating sums depend on their
// grouping, so changing one overload alone could make the two branches differ in the last digits.
Variant Typical(const Variant& c, const Variant& h, const Variant& l) {
  return pa::Div(pa::Add(pa::Add(c, l), h), I2(3));
}
double Typical(double c, double h, double l) { return ((c + l) + h) / 3; }

Variant Mid(const Variant& h, const Variant& l) { return pa::Div(pa::Add(h, l), I2(2)); }
double Mid(double h, double l) { return (h + l) / 2; }

}  // namespace

// Selectors 1 and 2 average one term per bar, exponentially and simply, and write at the bar
// itself. Selectors 3 and 4 work on pairs of neighbouring bars, so their averages are written one
// bar later and they need one bar more than the period.
double Class1::VolumeAll3Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                 Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = cb.Count();
    const int pr = WholeSelector(Pr, 4);
    if ((pr == 1 || pr == 2) && n < Lag)
      return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    if ((pr == 3 || pr == 4) && n < needed)
      return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    // A selector that comes back as 0 ends the call with code 0 and no output written, but only
    // after the counts have been found equal.
    if (pr == 0) return state_.ResultCode = 0;

    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange, &VolumeRange}};
        path && Lag >= 2 && SameLower({cb, hb, lb, vb, ob}, 1)) {
      const auto& c = path.In(0);
      const auto& h = path.In(1);
      const auto& l = path.In(2);
      const auto& v = path.In(3);
      const std::size_t count = c.size();
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      std::vector<double>& ea = path.Work();
      std::vector<double>& eb = path.Work();
      a.assign(count, 0.0);  // the last element of the bar-pair arrays stays empty: 0
      b.assign(count, 0.0);
      ea.resize(count);
      eb.resize(count);
      std::uint64_t bad = 0;
      for (std::size_t k = 0; k < count; ++k) {
        // A bar whose high equals its low would divide by a zero range in the money-flow term, so
        // it gets a zero instead and skips the finiteness check.
        if (pr <= 2) {
          // A bar without a term is the Integer 0, which the simple average adds as 0.
          a[k] = h[k] != l[k] ? MoneyFlowTerm(c[k], v[k], h[k], l[k]) : pr == 1 ? mark::Integer(0) : 0.0;
          if (h[k] != l[k]) TrackFinite(bad, a[k]);
        } else if (k + 1 < count) {
          // Slot k belongs to the pair of bars k and k + 1. A rise of the typical price puts the
          // flow in a, a fall puts it in b, and an unchanged price leaves the Integer 0 in both.
          if (pr == 3) {
            const double now = Typical(c[k + 1], h[k + 1], l[k + 1]), before = Typical(c[k], h[k], l[k]);
            const double change = now - before, flow = now - before * v[k + 1];
            a[k] = change > 0 ? flow : mark::Integer(0);
            b[k] = change < 0 ? flow : mark::Integer(0);
            TrackFinite(bad, flow);
          } else {
            // A bar with close 10, high 11, low 9 and volume 2 after a bar with high 10 and low 8
            // gives 40 + 11 + 9 + 2 * 18 = 96.
            a[k] = 4 * c[k + 1] + h[k + 1] + l[k + 1] + v[k + 1] * (h[k] + l[k]);
            TrackFinite(bad, a[k]);
          }
        }
      }
      bool ok = bad == 0;
      const auto lag = static_cast<std::size_t>(Lag);
      if (ok && pr == 1) {
        ok = EmaSlots(a.data(), count, Lag, path.Slots().data());
        if (ok) path.CommitChecked();
      } else if (ok && pr == 2) {
        std::vector<double>& out = path.Out();
        // The period can't exceed the count here, as checked above, so the unsigned window count
        // is at least 1. The first average lands at the last bar of the first window.
        ok = WindowAverages(a.data(), count - lag + 1, lag, out.data() + lag - 1);
        if (ok) path.CommitChecked();
      } else if (ok) {
        // Selector 4 has no falling side, so its second average is skipped and eb is not read.
        ok = EmaSlots(a.data(), count, Lag, ea.data()) &&
             (pr == 4 || EmaSlots(b.data(), count, Lag, eb.data()));
        if (ok) {
          std::vector<double>& out = path.Out();
          // With a period of 3 the first result is out[3], taken from ea[2]: the third pair ends
          // at the fourth bar.
          for (std::size_t p = lag; p < count; ++p) {
            if (pr == 4) {
              out[p] = ea[p - 1];
              continue;
            }
            const double below = Val(eb[p - 1]);
            // Without a falling average there is no ratio; the result is the Integer 0, not 100.
            if (below == 0) {
              out[p] = mark::Integer(0);
              continue;
            }
            // Averages of 3 and 1 give 100 - 100 / 4 = 75. A ratio of -1 makes the divisor 0, and
            // the infinite result is then caught by the tracking.
            out[p] = 100 - 100 / (1 + Val(ea[p - 1]) / below);
            TrackFinite(bad, out[p]);
          }
          // The finiteness test is repeated because the index itself can overflow even when its
          // averages did not; nothing has been committed yet.
          ok = bad == 0;
          if (ok) path.CommitChecked();
        }
      }
      if (ok) {
        NoteCheck(1, n, pr <= 2 ? ob.lower : 1, pr <= 2 ? ob.upper : n);
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& v = VolumeRange.Array();
    Variant values = WorkArray(n), negative = WorkArray(n);
    if (pr <= 2) {
      for (std::int64_t i = vb.lower; i <= vb.upper; ++i) {
        const Variant& hi = El(h, i);
        const Variant& lo = El(l, i);
        Put(values.Array(), i - vb.lower + 1,
            Differ(hi, lo) ? MoneyFlowTerm(El(c, i), El(v, i), hi, lo) : I2(0));
      }
      // The averaging method writes OutMas itself, so its code is also the code of this call.
      return state_.ResultCode =
                 pr == 1 ? ExpMvAvgSingle_(values, OutMas, Lag) : MvAvgSingle_(values, OutMas, Lag);
    }
    // There is one pair fewer than there are bars, so element n of the work arrays is not set
    // here.
    for (std::int64_t k = 1; k <= n - 1; ++k) {
      const std::int64_t i = cb.lower + k;  // bar k + 1
      if (pr == 3) {
        const Variant now = Typical(El(c, i), El(h, i), El(l, i));
        const Variant before = Typical(El(c, i - 1), El(h, i - 1), El(l, i - 1));
        const Variant change = pa::Sub(now, before);
        const Variant flow = pa::Sub(now, pa::Mul(before, El(v, i)));
        Put(values.Array(), k, Greater(change, I2(0)) ? flow : I2(0));
        Put(negative.Array(), k, Less(change, I2(0)) ? flow : I2(0));
      } else {
        const Variant bar = pa::Add(pa::Add(pa::Mul(I2(4), El(c, i)), El(h, i)), El(l, i));
        Put(values.Array(), k, pa::Add(bar, pa::Mul(El(v, i), pa::Add(El(h, i - 1), El(l, i - 1)))));
      }
    }
    Variant ea = WorkArray(n), eb = WorkArray(n);
    // The second average runs only for selector 3 and only after the first succeeded; a failure of
    // either returns before OutMas is touched.
    double code = ExpMvAvgSingle_(values, ea, Lag);
    if (code == 0 && pr == 3) code = ExpMvAvgSingle_(negative, eb, Lag);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    // p counts bars from 1 and i is the same bar in the output's numbering. A period of 3 starts
    // at bar 4 with element 3 of the averages.
    for (std::int64_t p = std::int64_t{Lag} + 1; p <= n; ++p) {
      const std::int64_t i = cb.lower + p - 1;
      if (pr == 4) {
        Put(out, i, Variant(El(ea.Array(), p - 1)));
        continue;
      }
      const Variant& below = El(eb.Array(), p - 1);
      if (Differ(below, I2(0)))
        Put(out, i,
            pa::Sub(I2(100), pa::Div(I2(100), pa::Add(I2(1), pa::Div(El(ea.Array(), p - 1), below)))));
      else
        Put(out, i, I2(0));
    }
    return state_.ResultCode = 0;
  });
}

namespace {

// The seven volume accumulations on the plain-number path: true when every value came out
// finite and the results in `path` may be committed. 5 and 6 go on from the output's first
// value, which must be Empty or a finite Double.
bool VolumeAll5Plain(PlainPath& path, int pr, const SafeArray& out_array, std::int64_t out_lower) {
  const auto& c = path.In(0);
  const auto& h = path.In(1);
  const auto& l = path.In(2);
  const auto& v = path.In(3);
  std::vector<double>& out = path.Out();
  std::uint64_t bad = 0;
  bool ok = true;
  // The running value is the Integer 0 until its first change.
  bool integer = true;
  double r = 0;
  double line = 0;
  bool empty = false;
  if (pr == 5 || pr == 6) {
    const Variant& first = out_array.Get(out_lower);
    empty = first.IsEmpty();
    ok = empty || (first.Type() == VarType::Double && std::isfinite(first.AsDouble()));
    line = empty ? 0.0 : first.AsDouble();
  }
  // The walk stops as soon as ok turns false, since the whole result is then dropped.
  for (std::size_t p = 0; ok && p < c.size(); ++p) {
    const double C = c[p], H = h[p], L = l[p], V = v[p];
    switch (pr) {
      case 1:
        // The close is held against the middle of the bar: with high 12, low 8 and close 11, a
        // volume of 50 is added. A close exactly at the middle leaves the total alone.
        if (C > Mid(H, L))
          r = r + V, integer = false;
        else if (C < Mid(H, L))
          r = r - V, integer = false;
        out[p] = integer ? mark::Integer(0) : r;
        break;
      case 2:
        // A flat bar repeats the total. Otherwise high 12, low 8, close 11 and volume 2 add (3 -
        // 1) / (4 * 2) = 0.25. A zero divisor, as from a zero volume, gives the bar up to the
        // general branch.
        if (H != L) {
          const double divisor = (H - L) * V;
          ok &= divisor != 0;
          r = r + ((C - L) - (H - C)) / divisor;
          integer = false;
        }
        out[p] = integer ? mark::Integer(0) : r;
        break;
      case 3:
        r = r + V * (C - Mid(H, L));
        out[p] = r;
        break;
      case 4:
        out[p] = C != 0 ? V * ((C - L) / C - (H - C) / C) : mark::Integer(0);
        break;
      case 5:
        // High, close and low each vote 1, 0 or -1 against the previous bar, so volume counts from
        // -3 to 3 times. Two rises and one fall add it once.
        if (p > 0) {
          int s = 0;
          s += h[p] > h[p - 1] ? 1 : h[p] < h[p - 1] ? -1 : 0;
          s += c[p] > c[p - 1] ? 1 : c[p] < c[p - 1] ? -1 : 0;
          s += l[p] > l[p - 1] ? 1 : l[p] < l[p - 1] ? -1 : 0;
          line = line + V * s;
          out[p] = line;
        }
        break;
      case 6:
        if (p > 0) {
          // The two tests use different references: the previous middle for a rise, the previous
          // close for a fall. When neither holds the line is carried on, which a plain number can
          // do only once it is no longer Empty.
          if (Mid(H, L) > Mid(h[p - 1], l[p - 1]))
            line = line + V, empty = false;
          else if (Mid(H, L) < c[p - 1])
            line = line - V, empty = false;
          else
            ok &= !empty;  // an Empty start copied on
          out[p] = line;
        }
        break;
      default:
        // The order of additions and subtractions is the one used in VolumeAll5Variants, so both
        // round alike.
        out[p] = (((((V - H) + V) - L) + V) - C) / 2;
        break;
    }
    TrackFinite(bad, r);
    TrackFinite(bad, line);
    // A NaN slot does not equal itself and is passed over here; the running values r and line have
    // their own checks above.
    if (out[p] == out[p]) TrackFinite(bad, out[p]);
  }
  return ok && bad == 0;
}

// The same element by element, over `walk` (the volume's bounds for 1 to 3, the close's for the
// others).
void VolumeAll5Variants(const SafeArray& c, const SafeArray& h, const SafeArray& l, const SafeArray& v,
                        SafeArray& out, const Bounds& walk, int pr) {
  Variant r(std::int16_t{0});
  const Variant two(std::int16_t{2});
  const auto sign = [](const Variant& now, const Variant& before) {
    return Greater(now, before) ? 1 : Less(now, before) ? -1 : 0;
  };
  for (std::int64_t i = walk.lower; i <= walk.upper; ++i) {
    // Selectors 5 and 6 read the previous bar and the previous output, so the first bar is skipped
    // and its output element serves as the starting value.
    if ((pr == 5 || pr == 6) && i == walk.lower) continue;
    const Variant& C = El(c, i);
    const Variant& H = El(h, i);
    const Variant& L = El(l, i);
    const Variant& V = El(v, i);
    switch (pr) {
      case 1: {
        const Variant mid = Mid(H, L);
        if (Greater(C, mid))
          r = pa::Add(r, V);
        else if (Less(C, mid))
          r = pa::Sub(r, V);
        Put(out, i, r);
        break;
      }
      case 2:
        if (Differ(H, L))
          r = pa::Add(r, pa::Div(pa::Sub(pa::Sub(C, L), pa::Sub(H, C)), pa::Mul(pa::Sub(H, L), V)));
        Put(out, i, r);
        break;
      case 3:
        Put(out, i, pa::Add(r, pa::Mul(V, pa::Sub(C, Mid(H, L)))));
        // The total is read back from the output, so the next bar goes on from the stored value.
        r = El(out, i);
        break;
      case 4:
        Put(out, i,
            Differ(C, I2(0)) ? pa::Mul(V, pa::Sub(pa::Div(pa::Sub(C, L), C), pa::Div(pa::Sub(H, C), C)))
                             : I2(0));
        break;
      case 5: {
        const int s = sign(H, El(h, i - 1)) + sign(C, El(c, i - 1)) + sign(L, El(l, i - 1));
        // The output array itself is the running line: each element builds on the one before, so
        // the bars must be walked in rising order.
        Put(out, i, pa::Add(El(out, i - 1), pa::Mul(V, I2(static_cast<std::int16_t>(s)))));
        break;
      }
      case 6: {
        const Variant mid = Mid(H, L);
        if (Greater(mid, Mid(El(h, i - 1), El(l, i - 1))))
          Put(out, i, pa::Add(El(out, i - 1), V));
        else if (Less(mid, El(c, i - 1)))
          Put(out, i, pa::Sub(El(out, i - 1), V));
        else
          Put(out, i, Variant(El(out, i - 1)));
        break;
      }
      default:
        Put(out, i, pa::Div(pa::Sub(pa::Add(pa::Sub(pa::Add(pa::Sub(V, H), V), L), V), C), two));
        break;
    }
  }
}

}  // namespace

// Tries the plain numbers first and repeats the selected calculation on Variants when they can't
// give every value. Selector 0 returns code 0 with no output written.
double Class1::VolumeAll5Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                 Variant& VolumeRange, Variant& OutMas, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const int pr = WholeSelector(Pr, 7);
    if (pr == 0) return state_.ResultCode = 0;

    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange, &VolumeRange}};
        path && SameLower({cb, hb, lb, ob}, vb.lower)) {
      if (VolumeAll5Plain(path, pr, OutMas.Array(), ob.lower)) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    VolumeAll5Variants(CloseRange.Array(), HighRange.Array(), LowRange.Array(), VolumeRange.Array(),
                       OutMas.Array(), pr <= 3 ? vb : cb, pr);
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
