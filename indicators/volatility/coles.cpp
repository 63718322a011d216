// The two-range selector: bar patterns, the Aroon oscillator, the volatility of the 20-bar
// range, bull and bear power, and the smoothed joint direction of two series.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// Both comparisons are made, as a non-short-circuit And would.
bool Both(const Variant& a, const Variant& b) {
  // Each operand goes through Holds before they are joined; writing Holds(a) && Holds(b) would
  // skip the second test whenever the first fails.
  const bool x = Holds(a), y = Holds(b);
  return x && y;
}

// The Aroon value of the 15 bars from w on, as AroonOf forms it.
double PlainAroon(const double* w, bool up) {
  // The extreme is first sought over bars 0 to 13 alone, so that the last bar can then be tested
  // against what came before it. Highs are passed with up true, lows with up false.
  double m = w[0];
  for (int j = 0; j < 14; ++j)
    if (up ? w[j] > m : w[j] < m) m = w[j];
  // A tie counts as a new extreme: a last bar that only equals the earlier high or low still gives
  // 100.
  if (up ? w[14] >= m : w[14] <= m) return 100;
  int since = 0;
  // Among equal extremes the latest wins, because later matches overwrite since. An extreme at j =
  // 10 gives since = 4 and the value 10 * 100 / 14, about 71.4; one at j = 0 gives 0.
  for (int j = 0; j < 14; ++j)
    if (w[j] == m) since = 14 - j;
  return static_cast<double>(14 - since) * 100 / 14;
}

// The plain path of the selectors 1 to 4 and 7 over highs and lows of one length, the output as
// long as they; false (nothing written) where the element path must decide.
bool ColesSlots(int pr, PlainPath& path) {
  const std::vector<double>& h = path.In(0);
  const std::vector<double>& l = path.In(1);
  // The length minimum of each selector must have been checked by the caller: n - 19 and b.end() -
  // 2 below rely on at least 39 and 11 bars.
  const std::size_t n = h.size();
  std::vector<double>& out = path.Out();
  switch (pr) {
    case 1:
    case 2:
      // Bar 0 has no predecessor, so its slot is not written here.
      for (std::size_t p = 1; p < n; ++p) {
        const bool hit =
            pr == 1 ? (h[p] < h[p - 1]) && (l[p] < l[p - 1]) : (h[p] > h[p - 1]) && (l[p] > l[p - 1]);
        // The flag is marked as an Integer to agree with the I2 value that the element path puts.
        out[p] = mark::Integer(hit ? 1 : 0);
      }
      break;
    case 3:
      // The window that starts at s reports at its last bar, s + 14, so the first 14 slots are not
      // written. The result runs from -100 to 100.
      for (std::size_t s = 0; s + 15 <= n; ++s)
        out[s + 14] = PlainAroon(&h[s], true) - PlainAroon(&l[s], false);
      break;
    case 4: {
      // The logarithm of the 20-bar high over the 20-bar low, its deviation over 20 points.
      std::vector<double>& v = path.Work();
      // The zero fill matters twice: a bar skipped for a zero low keeps its 0, and the last 19
      // entries, which no range reaches, are defined when the deviations are formed.
      v.assign(n, 0.0);
      for (std::size_t p = 19; p < n; ++p) {
        double high = h[p], low = l[p];
        // The test is made before the decrement, so k runs from p down to p - 19, which is 20
        // bars. At p = 19 it ends on index 0 without using a wrapped value.
        for (std::size_t k = p + 1; k-- > p - 19;) {
          if (high < h[k]) high = h[k];
          if (low > l[k]) low = l[k];
        }
        if (low == 0) continue;  // the Integer 0
        const double ratio = high / low;
        // The negated test also catches a NaN. Giving up here leaves it to the element path to
        // raise the error for a ratio that is zero or negative.
        if (!(ratio > 0) || !std::isfinite(ratio)) return false;
        v[p - 19] = std::log(ratio) * 0.601;
      }
      std::vector<double>& d = path.Work();
      // Entry i of d covers v[i] to v[i + 19]. The last 19 entries take in the zero tail of v and
      // are not used.
      d.resize(n - 19);
      if (!WindowStdDevs(v.data(), 19, d.size(), 20, d.data())) return false;
      // Two windows of 20 overlap in one bar, hence 38. Slot 38 takes d[0], built from v[0] to
      // v[19], the ranges that end at bars 19 to 38.
      for (std::size_t p = 38; p < n; ++p) out[p] = d[p - 38] * 100;
      break;
    }
    default: {
      // The joint direction of each step, its 10-point average, moved on 2 points.
      std::vector<double>& a = path.Work();
      // The last bar has no following step, so its code stays 0.
      a.assign(n, 0.0);
      for (std::size_t k = 0; k + 1 < n; ++k) {
        const bool hRose = h[k + 1] > h[k], hFell = h[k + 1] < h[k];
        const bool lRose = l[k + 1] > l[k], lFell = l[k + 1] < l[k];
        // A high going from 10 to 11 while the low goes from 8 to 7 gives 2. If either series
        // stands still the code is 0.
        a[k] = hRose && lRose ? 1 : hRose && lFell ? 2 : hFell && lRose ? 4 : hFell && lFell ? 3 : 0;
      }
      std::vector<double>& b = path.Work();
      b.resize(n);
      if (!EmaSlots(a.data(), n, 10, b.data())) return false;
      // The average at k goes to slot k + 2, so the first two slots have no source and the last
      // two averages are dropped.
      out[0] = out[1] = mark::Null();
      std::copy(b.begin(), b.end() - 2, out.begin() + 2);
      break;
    }
  }
  return path.Commit();
}

}  // namespace

double Class1::ColesAll1_(Variant& HighRange, Variant& LowRange, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
    // Two bars are needed in both ranges because elements 1 and 2 are read below; further bars are
    // not looked at.
    if (lb.Count() < 2 || hb.Count() < 2)
      return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(hb.Count()), 2);
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    // The index is widened before 1 is added, so a lower bound near the 32-bit limit cannot
    // overflow.
    const Variant &h1 = El(h, hb.lower), &h2 = El(h, std::int64_t{hb.lower} + 1);
    const Variant &l1 = El(l, lb.lower), &l2 = El(l, std::int64_t{lb.lower} + 1);
    // A selector that equals neither 1 nor 2 leaves Out at 0 and still ends with code 0.
    if (Holds(pa::Eq(Pr, I2(1))))
      Out = Both(pa::Lt(h2, h1), pa::Lt(l2, l1)) ? 1 : 0;
    else if (Holds(pa::Eq(Pr, I2(2))))
      Out = Both(pa::Gt(h2, h1), pa::Gt(l2, l1)) ? 1 : 0;
    return state_.ResultCode = 0;
  });
}

double Class1::ColesAll1Single_(Variant& HighRange, Variant& LowRange, Variant& OutMas, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    const std::int64_t n = hb.Count();
    if (lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    int pr = 0;
    // The Variant selector is matched by value against 1 to 7 and becomes a plain int; pr stays 0
    // when none matches.
    for (int k = 1; k <= 7 && pr == 0; ++k)
      if (Holds(pa::Eq(Pr, I2(static_cast<std::int16_t>(k))))) pr = k;
    struct Minimum {
      std::int32_t code, length;
    };
    // Indexed by pr - 1. The 39 for selector 4 is 20 bars for the first range plus 19 more to fill
    // a window of 20 such ranges.
    static constexpr Minimum kMinimum[] = {{codes::PeriodBelow2, 2}, {codes::PeriodBelow2, 2},
                                           {codes::FewerThan15, 15}, {codes::FewerThan39, 39},
                                           {codes::FewerThan13, 13}, {codes::FewerThan13, 13},
                                           {codes::FewerThan11, 11}};
    // This must precede the table lookup, which would otherwise read index -1.
    if (pr == 0) return state_.ResultCode = 0;
    const Minimum& least = kMinimum[pr - 1];
    if (n < least.length) return state_.ResultCode = Pack(least.code, Narrow(n), least.length);

    // Selectors 5 and 6 open their own plain path inside the switch, as ColesSlots would treat
    // them as selector 7.
    if (pr != 5 && pr != 6) {
      if (PlainPath path{OutMas, {&HighRange, &LowRange}}; path && ColesSlots(pr, path)) {
        if (pr == 7) NoteCheck(1, n, 1, n);  // as the average's check leaves them
        return state_.ResultCode = 0;
      }
    }
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    SafeArray& out = OutMas.Array();
    // H, L and at take positions from 1 to n whatever the lower bounds of the caller's arrays are.
    const auto H = [&](std::int64_t p) -> const Variant& { return El(high, hb.lower + p - 1); };
    const auto L = [&](std::int64_t p) -> const Variant& { return El(low, lb.lower + p - 1); };
    const auto at = [&](std::int64_t p) { return ob.lower + p - 1; };
    switch (pr) {
      case 1:
      case 2:
        for (std::int64_t p = 2; p <= n; ++p) {
          const bool hit = pr == 1 ? Both(pa::Lt(H(p), H(p - 1)), pa::Lt(L(p), L(p - 1)))
                                   : Both(pa::Gt(H(p), H(p - 1)), pa::Gt(L(p), L(p - 1)));
          Put(out, at(p), I2(hit ? 1 : 0));
        }
        break;
      case 3:
        for (std::int64_t s = 1; s <= n - 14; ++s) {
          // The arrays are moved into Variants below, so each window needs fresh ones.
          SafeArray a = SafeArray::Vector(1, 15), b = SafeArray::Vector(1, 15);
          for (std::int32_t j = 1; j <= 15; ++j) {
            // With s = 3, j = 1 to 15 reads positions 3 to 17, and the result goes to position 17.
            a.At(j) = RawEl(high, hb.lower + s + j - 2);
            b.At(j) = RawEl(low, lb.lower + s + j - 2);
          }
          // A failed window ends the run with its code; the values written so far stay.
          double up = 0, down = 0;
          Variant wa(std::move(a)), wb(std::move(b));
          state_.ResultCode = AroonUp_(wa, up);
          if (state_.ResultCode != 0) return state_.ResultCode;
          state_.ResultCode = AroonDown_(wb, down);
          if (state_.ResultCode != 0) return state_.ResultCode;
          PutDouble(out, at(s + 14), up - down);
        }
        break;
      case 4: {
        // x serves twice: it holds the 20-bar highs until v is built, then receives the deviations
        // of v.
        Variant x = WorkArray(n), y = WorkArray(n), v = WorkArray(n);
        std::int32_t twenty = 20;
        state_.ResultCode = HighValSingle_(HighRange, x, twenty);
        if (state_.ResultCode != 0) return state_.ResultCode;
        state_.ResultCode = LowValSingle_(LowRange, y, twenty);
        if (state_.ResultCode != 0) return state_.ResultCode;
        for (std::int64_t p = 20; p <= n; ++p) {
          const Variant& yp = El(y.Array(), p);
          if (Holds(pa::Ne(yp, I2(0)))) {
            const double ratio = pa::CDbl(pa::Div(El(x.Array(), p), yp));
            if (ratio <= 0) Raise(pa::errnum::InvalidProcedureCall);
            Put(v.Array(), p - 19, pa::Mul(Variant(std::log(ratio)), Variant(0.601)));
          } else {
            Put(v.Array(), p - 19, I2(0));
          }
        }
        state_.ResultCode = StdDevSingle_(v, x, twenty);
        if (state_.ResultCode != 0) return state_.ResultCode;
        // Position 39 takes x(20), the deviation of v(1) to v(20), whose ranges together reach
        // back to bar 1.
        for (std::int64_t p = 39; p <= n; ++p) Put(out, at(p), pa::Mul(El(x.Array(), p - 19), I2(100)));
        break;
      }
      case 5:
      // Both selectors give the first series less the 13-point average of the second, so they
      // differ only in what the caller passes.
      case 6: {
        if (PlainPath path{OutMas, {&HighRange, &LowRange}}) {
          const std::vector<double>& h = path.In(0);
          std::vector<double>& e = path.Work();
          e.resize(h.size());
          if (EmaSlots(path.In(1).data(), e.size(), 13, e.data())) {
            std::vector<double>& slots = path.Out();
            for (std::size_t p = 12; p < h.size(); ++p) slots[p] = h[p] - Val(e[p]);
            if (path.Commit()) {
              // These are the bounds of LowRange and of a work array, the pair that
              // ExpMvAvgSingle_ receives on the element path. For selector 7 both are 1 to n.
              NoteCheck(lb.lower, lb.upper, 1, n);
              return state_.ResultCode = 0;
            }
          }
        }
        Variant e = WorkArray(n);
        std::int32_t thirteen = 13;
        state_.ResultCode = ExpMvAvgSingle_(LowRange, e, thirteen);
        if (state_.ResultCode != 0) return state_.ResultCode;
        for (std::int64_t p = 13; p <= n; ++p) Put(out, at(p), pa::Sub(H(p), El(e.Array(), p)));
        break;
      }
      default: {
        Variant a = WorkArray(n), b = WorkArray(n);
        for (std::int64_t k = 1; k <= n - 1; ++k) {
          const bool hRose = Holds(pa::Gt(H(k + 1), H(k))), hFell = Holds(pa::Lt(H(k + 1), H(k)));
          const bool lRose = Holds(pa::Gt(L(k + 1), L(k))), lFell = Holds(pa::Lt(L(k + 1), L(k)));
          std::int16_t code = 0;
          if (hRose && lRose)
            code = 1;
          else if (hRose && lFell)
            code = 2;
          else if (hFell && lRose)
            code = 4;
          else if (hFell && lFell)
            code = 3;
          Put(a.Array(), k, I2(code));
        }
        std::int32_t ten = 10, two = 2;
        state_.ResultCode = ExpMvAvgSingle_(a, b, ten);
        if (state_.ResultCode != 0) return state_.ResultCode;
        // The lag writes straight into OutMas, and its code becomes the result of the run.
        return state_.ResultCode = LagValueSingle_(b, OutMas, two);
      }
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
