// The two-range selector: bar patterns, the Aroon oscillator, the volatility of the 20-bar
// range, bull and bear power, and the smoothed joint direction of two series.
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
  const bool x = Holds(a), y = Holds(b);
  return x && y;
}

}  // namespace

double Class1::ColesAll1_(Variant& HighRange, Variant& LowRange, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
    if (lb.Count() < 2 || hb.Count() < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(hb.Count()), 2);
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const Variant &h1 = El(h, hb.lower), &h2 = El(h, std::int64_t{hb.lower} + 1);
    const Variant &l1 = El(l, lb.lower), &l2 = El(l, std::int64_t{lb.lower} + 1);
    if (Holds(pa::Eq(Pr, I2(1)))) Out = Both(pa::Lt(h2, h1), pa::Lt(l2, l1)) ? 1 : 0;
    else if (Holds(pa::Eq(Pr, I2(2)))) Out = Both(pa::Gt(h2, h1), pa::Gt(l2, l1)) ? 1 : 0;
    return state_.ResultCode = 0;
  });
}

double Class1::ColesAll1Single_(Variant& HighRange, Variant& LowRange, Variant& OutMas, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    const std::int64_t n = hb.Count();
    if (lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    int pr = 0;
    for (int k = 1; k <= 7 && pr == 0; ++k)
      if (Holds(pa::Eq(Pr, I2(static_cast<std::int16_t>(k))))) pr = k;
    struct Minimum {
      std::int32_t code, length;
    };
    static constexpr Minimum kMinimum[] = {{codes::PeriodBelow2, 2}, {codes::PeriodBelow2, 2}, {codes::FewerThan15, 15},
                                           {codes::FewerThan39, 39},  {codes::FewerThan13, 13},  {codes::FewerThan13, 13},
                                           {codes::FewerThan11, 11}};
    if (pr == 0) return state_.ResultCode = 0;
    const Minimum& least = kMinimum[pr - 1];
    if (n < least.length) return state_.ResultCode = Pack(least.code, Narrow(n), least.length);

    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    SafeArray& out = OutMas.Array();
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
          SafeArray a = SafeArray::Vector(1, 15), b = SafeArray::Vector(1, 15);
          for (std::int32_t j = 1; j <= 15; ++j) {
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
        for (std::int64_t p = 39; p <= n; ++p) Put(out, at(p), pa::Mul(El(x.Array(), p - 19), I2(100)));
        break;
      }
      case 5:
      case 6: {
        if (PlainPath path{OutMas, {&HighRange, &LowRange}}) {
          const std::vector<double>& h = path.In(0);
          std::vector<double>& e = path.Work();
          e.resize(h.size());
          if (EmaSlots(path.In(1).data(), e.size(), 13, e.data())) {
            std::vector<double>& slots = path.Out();
            for (std::size_t p = 12; p < h.size(); ++p) slots[p] = h[p] - Val(e[p]);
            if (path.Commit()) {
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
          if (hRose && lRose) code = 1;
          else if (hRose && lFell) code = 2;
          else if (hFell && lRose) code = 4;
          else if (hFell && lFell) code = 3;
          Put(a.Array(), k, I2(code));
        }
        std::int32_t ten = 10, two = 2;
        state_.ResultCode = ExpMvAvgSingle_(a, b, ten);
        if (state_.ResultCode != 0) return state_.ResultCode;
        return state_.ResultCode = LagValueSingle_(b, OutMas, two);
      }
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
