// The ultimate oscillator and its alert.
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "oscillators/oscillators.h"

namespace tavex {

using namespace detail;

namespace {

// The oscillator from buying pressures and true ranges (0 at the first bar): slots 28 on hold
// ((2 A14 + 4 A7) + A28) x 100 / 7, each average of period P the sum of P pressures over the
// sum of their true ranges, both added from the newest bar back; Null where a range sum is 0.
bool UltimateFrom(const std::vector<double>& bp, const std::vector<double>& tr, std::vector<double>& out) {
  // Gathers any non-finite sum, quotient or result over the whole run, so that one test at the end
  // decides whether the series can be used.
  std::uint64_t bad = 0;
  // Needs i + 1 >= period, or the unsigned start of the window would wrap. It only ever sets flat
  // and never clears it, so one empty range among the three periods is enough to make the point
  // Null.
  const auto average = [&](std::size_t i, std::size_t period, bool& flat) {
    double b = 0, t = 0;
    // The test sees k before the decrement and the body sees it after, so for i = 28 and period 7
    // the bars run from 28 down to 22. Turning the direction round could change the rounding of
    // the sums.
    for (std::size_t k = i + 1; k-- > i + 1 - period;) {
      b += bp[k];
      t += tr[k];
    }
    TrackFinite(bad, b);
    TrackFinite(bad, t);
    // Leaving before the division keeps 0 / 0 out of the finite check; otherwise one flat stretch
    // would make the whole run count as failed.
    if (t == 0) {
      flat = true;
      return 0.0;
    }
    const double a = b / t;
    TrackFinite(bad, a);
    return a;
  };
  // Slot 28 is the first whose 28-bar window, slots 1 to 28, leaves out slot 0, which has no
  // previous close and holds only a filler 0.
  for (std::size_t i = 28; i < bp.size(); ++i) {
    bool flat = false;
    const double a7 = average(i, 7, flat), a14 = average(i, 14, flat), a28 = average(i, 28, flat);
    if (flat) {
      out[i] = mark::Null();
      continue;
    }
    // The order of the operations fixes the rounding and must stay as it is. With all three
    // averages at 0.5 the sum is 1 + 2 + 0.5 = 3.5, and 3.5 x 100 / 7 = 50.
    const double v = ((((a14 * 2) + (a7 * 4)) + a28) * 100) / 7;
    TrackFinite(bad, v);
    out[i] = v;
  }
  return bad == 0;
}

// Buying pressure and true range of bar i against the previous close c.
void BarPressure(double c, double high, double low, double close, double& bp, double& tr) {
  // The previous close widens the bar on whichever side it lies outside. With c = 10, high 12, low
  // 11 and close 11.5 the pressure is 11.5 - 10 = 1.5 and the range 12 - 10 = 2.
  bp = c < low ? close - c : close - low;
  const double th = c < high ? high : c, tl = c > low ? low : c;
  tr = th - tl;
}

}  // namespace

namespace detail {

// All four vectors must have the same length, since h.size() alone bounds the loops. A false
// result can leave out partly filled, so the caller must not use it then.
bool UltimateSlots(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c,
                   std::vector<double>& out) {
  std::vector<double> bp(h.size(), 0.0), tr(h.size(), 0.0);
  for (std::size_t i = 1; i < h.size(); ++i) BarPressure(c[i - 1], h[i], l[i], c[i], bp[i], tr[i]);
  return UltimateFrom(bp, tr, out);
}

}  // namespace detail

double Class1::UltimateOscillatorSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                         Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), cb = BoundsOf(CloseRange),
                 ob = BoundsOf(OutMas);
    const std::int64_t n = hb.Count();
    if (lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // Exactly 28 bars pass this test, yet the first value belongs to offset 28, the 29th bar, so
    // such a call succeeds without computing a value.
    if (n < 28) return state_.ResultCode = Pack(codes::FewerThanStochastic, Narrow(n), 28);
    // All four arrays are addressed with the high's index values.
    if (PlainPath path{OutMas, {&HighRange, &LowRange, &CloseRange}};
        path && lb.lower == hb.lower && cb.lower == hb.lower && ob.lower == hb.lower && cb.Count() == n) {
      // If the kernel meets a non-finite number or the commit fails, control falls through to the
      // element path below, which works everything out again and settles the result or the error.
      if (UltimateSlots(path.In(0), path.In(1), path.In(2), path.Out()) && path.Commit())
        return state_.ResultCode = 0;
    }
    const SafeArray &high = HighRange.Array(), &low = LowRange.Array(), &close = CloseRange.Array();
    std::vector<double> bp(static_cast<std::size_t>(n), 0.0), tr(static_cast<std::size_t>(n), 0.0);
    for (std::int64_t i = std::int64_t{hb.lower} + 1; i <= hb.upper; ++i) {
      const Variant &c = El(close, i - 1), &h = El(high, i), &l = El(low, i);
      const auto k = static_cast<std::size_t>(i - hb.lower);
      // Makes the same choices as BarPressure, but with Variant comparison and subtraction, so
      // elements that are not Doubles follow the Variant rules. On a tie either operand gives the
      // same difference.
      bp[k] = pa::CDbl(Holds(pa::Lt(c, l)) ? pa::Sub(El(close, i), c) : pa::Sub(El(close, i), l));
      const Variant& th = Holds(pa::Lt(c, h)) ? h : c;
      const Variant& tl = Holds(pa::Gt(c, l)) ? l : c;
      tr[k] = pa::CDbl(pa::Sub(th, tl));
    }
    std::vector<double> values(static_cast<std::size_t>(n), mark::Keep());
    // Raised before the first Put, so no oscillator value from a failed run reaches the output.
    if (!UltimateFrom(bp, tr, values)) Raise(pa::errnum::Overflow);
    SafeArray& out = OutMas.Array();
    // Starts at offset 28 because the earlier slots hold only the filler and must not be copied
    // out.
    for (std::int64_t i = std::int64_t{hb.lower} + 28; i <= hb.upper; ++i) {
      const double v = values[static_cast<std::size_t>(i - hb.lower)];
      // Null travels through the vector as a specially marked Double, so the mark has to be tested
      // before the slot is written as a number.
      if (mark::TagOf(v) == mark::kNull)
        Put(out, i, Variant::Null());
      else
        PutDouble(out, i, v);
    }
    return state_.ResultCode = 0;
  });
}

double Class1::UltimateOscillatorAlert6040Single_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                                  Variant& OutMas, std::int32_t& aboveMin,
                                                  std::int32_t& aboveMax) {
  return SeriesFrame(OutMas, [&] {
    // Sell is tested first and wins if both flags are set, which can happen when aboveMin is
    // greater than aboveMax.
    const auto signal = [&](bool sell, bool buy) { return Variant(sell ? "Sell" : buy ? "Buy" : "Hold"); };
    {
      const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), cb = BoundsOf(CloseRange),
                   ob = BoundsOf(OutMas);
      const std::int64_t n = hb.Count();
      // The path serves only for reading the inputs and as scratch space for the oscillator. The
      // signals are text, so they are put into the output directly and Commit is not called.
      PlainPath path{OutMas, {&HighRange, &LowRange, &CloseRange}};
      // Inputs that fail these tests, such as fewer than 28 bars, go to the fallback, whose call
      // to UltimateOscillatorSingle_ reports the matching code.
      if (path && n >= 28 && lb.Count() == n && ob.Count() == n && cb.Count() == n && lb.lower == hb.lower &&
          cb.lower == hb.lower && ob.lower == hb.lower) {
        std::vector<double>& values = path.Out();
        if (UltimateSlots(path.In(0), path.In(1), path.In(2), values)) {
          // A point without a value gives no signal.
          SafeArray& out = OutMas.Array();
          for (std::size_t p = 28; p < values.size(); ++p) {
            const double v = values[p];
            const bool value = mark::TagOf(v) != mark::kNull;
            Put(out, ob.lower + static_cast<std::int64_t>(p),
                signal(value && v > aboveMax, value && v < aboveMin));
          }
          return state_.ResultCode = 0;
        }
      }
    }
    // The fallback first fills OutMas with oscillator values and then replaces them in place by
    // signals. A non-zero code is passed on before any signal is written.
    state_.ResultCode = UltimateOscillatorSingle_(HighRange, LowRange, CloseRange, OutMas);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const Bounds ob = BoundsOf(OutMas);
    SafeArray& out = OutMas.Array();
    const Variant above(aboveMax), below(aboveMin);
    for (std::int64_t i = std::int64_t{ob.lower} + 28; i <= ob.upper; ++i) {
      const Variant& v = El(out, i);
      // Both limits are exclusive: with aboveMin 40 and aboveMax 60, 61 gives Sell, 39 gives Buy,
      // and 40 or 60 gives Hold.
      const bool sell = Holds(pa::Gt(v, above));
      Put(out, i, signal(sell, !sell && Holds(pa::Lt(v, below))));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
