// Convergence-divergence lines, TRIX and the double and triple exponential averages, built from
// the exponential averages of this class.
#include <cmath>
#include <span>
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// MACD's fast or slow average: the fixed fraction for its customary period, else the average of
// the period.
double MacdAverage(Class1& c, Variant& in, Variant& work, std::int32_t lag, std::int32_t customary,
                   double fraction) {
  // The fixed fractions are close to the usual 2 / (period + 1) but not equal to it: 0.15 against
  // 2 / 13 = 0.1538, and 0.075 against 2 / 27 = 0.0741. Sending the customary periods through the
  // general average would change the results.
  if (lag == customary) {
    Variant f(fraction);
    return c.ExpMvAvgDrob_(in, work, f);
  }
  return c.ExpMvAvgSingle_(in, work, lag);
}

// The same for the plain path; false where the element path must decide (a period the average
// rejects, a value that is not finite).
bool MacdAverageSlots(const std::vector<double>& x, std::int32_t lag, std::int32_t customary, double fraction,
                      std::vector<double>& out) {
  // The output needs its full size first, because the kernels below write through the raw pointer.
  out.resize(x.size());
  if (lag == customary) return DrobSlots(x.data(), x.size(), fraction, out.data());
  if (lag < 2) return false;
  return EmaSlots(x.data(), x.size(), lag, out.data());
}

// One of MACD's averages on Doubles, as MacdAverageSlots forms it: the fixed fraction for the
// customary period (a Double 0 at the first point), else the exponential average of the period
// (the Integer 0 before point lag and wherever it is 0).
struct MacdLine {
  // The members are initialised in the order of their declaration, and alpha reads `fixed` while
  // keep reads alpha. Reordering the fields at the end of the struct would make these initialisers
  // read values that are not set yet.
  MacdLine(std::int32_t lag, std::int32_t customary, double fraction)
      : lag(lag),
        fixed(lag == customary),
        alpha(fixed ? fraction : 2.0 / (static_cast<double>(lag) + 1.0)),
        keep(1.0 - alpha) {}
  // Whether the average takes the plain path (the element path decides a rejected period).
  bool Plain() const { return fixed || lag >= 2; }
  double Step(double ema, double x) const { return EmaStep(keep, ema, alpha, x); }
  // Point p's value as a number, and whether it is the Integer 0.
  double Value(std::size_t p, double ema, bool& integer0) const {
    // The fixed case returns without touching integer0, so callers must pass it in as false.
    if (fixed) return p == 0 ? 0.0 : ema;
    // p counts from 0, so p + 1 is the point number. With period 5, p = 3 is still the Integer 0
    // and p = 4, point 5, is the first real value.
    integer0 = !(p > 0 && static_cast<std::int64_t>(p) + 1 >= lag && ema != 0.0);
    return integer0 ? 0.0 : ema;
  }
  std::int32_t lag;
  bool fixed;
  double alpha, keep;
};

// Stages 1 to `stages` of period lag over x: stage k + 1 averages stage k from its point lag on,
// so it holds lag - 1 values fewer.
bool StageSlots(PlainPath& path, const std::vector<double>& x, std::int32_t lag, int stages,
                std::vector<double>* s[3]) {
  // A false result sends the caller to its element path, which then produces the codes. With 60
  // values and period 26 the stages hold 60, 35 and 10 values.
  if (lag < 2) return false;
  const double* input = x.data();
  std::size_t count = x.size();
  for (int k = 0; k < stages; ++k) {
    if (count < static_cast<std::size_t>(lag)) return false;
    // The stages stay in work buffers of the path, and both the caller and the next stage read
    // them by pointer. They must therefore stay in place while further buffers are taken, and are
    // usable only while the path exists.
    s[k] = &path.Work();
    s[k]->resize(count);
    if (!EmaSlots(input, count, lag, s[k]->data())) return false;
    // Skipping lag - 1 values drops the marks from before the average was complete; feeding them
    // on would pull the next stage toward 0.
    input = s[k]->data() + (lag - 1);
    count -= static_cast<std::size_t>(lag - 1);
  }
  return true;
}

// 2 x S1 - S2 and 3 x S1 - 3 x S2 + S3 over slots, with the Variant result types.
// Slots hold the Integer 0 as a mark: the result is the Integer 0 when every stage is.
double DemaSlot(double s1, double s2) {
  // A stage that holds a number makes the result a Double, even if the arithmetic gives 0. Val
  // turns the slots into plain numbers first, so that no mark enters the formula.
  if (IsInt0(s1) && IsInt0(s2)) return mark::Integer(0);
  return DemaOf(Val(s1), Val(s2));
}
double TemaSlot(double s1, double s2, double s3) {
  if (IsInt0(s1) && IsInt0(s2) && IsInt0(s3)) return mark::Integer(0);
  return TemaOf(Val(s1), Val(s2), Val(s3));
}

}  // namespace

// The plain paths skip the average methods that would record these bounds, so they call this with
// the bounds of the last such average on the element path. For Dema26_ with 60 closes that is the
// second stage, 1 to 35. The fields then read the same whichever path ran.
void Class1::NoteCheck(std::int64_t inL, std::int64_t inU, std::int64_t outL, std::int64_t outU) {
  state_.InpUBound = Narrow(inU);
  state_.InpLBound = Narrow(inL);
  state_.OutUBound = Narrow(outU);
  state_.OutLBound = Narrow(outL);
  state_.InpKol = Narrow(inU - inL + 1);
  state_.OutKol = static_cast<double>(outU) - static_cast<double>(outL) + 1;
  state_.CheckCode = 0;
}

// Stages of period lag over a series into work arrays numbered from 1: stage k + 1 averages
// the values of stage k from its point lag on. The first code that is not 0 is returned.
double Class1::Stages(Variant& in, std::int64_t n, std::int32_t lag, int stages, Variant* s) {
  // `input` points first at the caller's series and later at `slice`, which is refilled for each
  // stage. Period 26 over 60 values gives stages of 60, 35 and 10 values. After a failure the
  // later entries of s are not filled, so callers must look at the code before reading them.
  Variant* input = &in;
  std::int64_t count = n;
  Variant slice;
  for (int k = 0; k < stages; ++k) {
    if (k > 0) {
      count -= std::int64_t{lag} - 1;
      slice = Slice(s[k - 1], lag, count);
      input = &slice;
    }
    s[k] = WorkArray(count);
    const double code = ExpMvAvgSingle_(*input, s[k], lag);
    if (code != 0) return code;
  }
  return 0;
}

// The result is the LagExp2 average minus the LagExp3 average, Null before the longer period; with
// 12 and 26, points 1 to 25 are Null. Three routes are tried in turn: one pass over the Variants,
// the slot vectors, then the class's own average methods, which also supply the failure codes. A
// route that gives up must leave the output unchanged for the next one.
double Class1::MACDSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& LagExp2, std::int32_t& LagExp3) {
  return SeriesFrame(OutMas, [&] {
    const std::int32_t M = LagExp2 > LagExp3 ? LagExp2 : LagExp3;
    const Bounds ib = BoundsOf(InpArray);
    const std::int64_t n = ib.Count();
    if (n < M) return state_.ResultCode = Pack(codes::FewerThanLargerExpPeriod, Narrow(n), M);
    const Bounds ob = BoundsOf(OutMas);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    // Both averages and their difference in one pass over the Variants, which checks each
    // element as it reads it. The element path leaves the output alone when an average fails,
    // so the differences are kept aside and written only once every element has proved a Double
    // of moderate size (an average then stays within the elements' range, and a difference
    // within twice that, all finite).
    const MacdLine fast(LagExp2, 12, 0.15), slow(LagExp3, 26, 0.075);
    if (DirectPath path{OutMas, {&InpArray}}; path && fast.Plain() && slow.Plain()) {
      const std::span<const Variant> x = path.In(0);
      std::vector<double>& values = Buffer(1);
      values.resize(x.size());
      std::uint64_t bad = 0;
      // Below 2^1000 in magnitude exactly when x * 2^24 is finite.
      const auto load = [&](std::size_t p) __attribute__((always_inline)) {
        const double v = LoadDouble(x[p], bad);
        TrackFinite(bad, v * 0x1p24);
        return v;
      };
      // Both averages start from the first value. The count check above guarantees at least M
      // values, so this read and the loop to `first` stay in range.
      double a = load(0), b = a;
      const std::size_t first = static_cast<std::size_t>(M - 1);  // M >= 2 here
      const auto step = [&](std::size_t p) __attribute__((always_inline)) {
        const double xp = load(p);
        a = fast.Step(a, xp);
        b = slow.Step(b, xp);
      };
      // These points only advance the averages; their output is Null, so no difference is stored.
      for (std::size_t p = 1; p < first; ++p) step(p);
      if (fast.fixed && slow.fixed) {
        // Both fractions fixed: every value from point 2 on is a Double.
        for (std::size_t p = first; p < x.size(); ++p) {
          step(p);
          values[p] = a - b;
          // Bad elements are collected in one word instead of branching at each point, and this
          // occasional look ends a hopeless pass early. Stopping leaves `values` incomplete, which
          // does no harm because the nonzero word also blocks the write below.
          if (p % kGiveUpCheck == 0 && bad != 0) break;
        }
      } else {
        for (std::size_t p = first; p < x.size(); ++p) {
          step(p);
          bool zeroA = false, zeroB = false;
          const double va = fast.Value(p, a, zeroA), vb = slow.Value(p, b, zeroB);
          // The Integer 0 results only when both sides are one. A fixed average never sets its
          // flag, so a pair with one fixed side gives a Double throughout.
          values[p] = zeroA && zeroB ? mark::Integer(0) : va - vb;
          if (p % kGiveUpCheck == 0 && bad != 0) break;
        }
      }
      if (bad == 0) {
        const std::span<Variant> out = path.Out();
        for (std::size_t p = 0; p < first; ++p) out[p] = Variant::Null();
        const std::span<const double> written(values.data() + first, x.size() - first);
        // Two fixed fractions leave no marks among the values, so they can be written as plain
        // Doubles; otherwise the marks have to be turned back into Integer zeros.
        if (fast.fixed && slow.fixed)
          pa::WriteDoubles(out.subspan(first), written.data());
        else
          WriteSlots(out.subspan(first), written);
        // The pair 12 and 26 runs no general average on the element path, so no bounds are
        // recorded for it here either.
        if (LagExp2 != 12 || LagExp3 != 26) NoteCheck(ib.lower, ib.upper, 1, n);
        return state_.ResultCode = 0;
      }
    }

    // Second route, for input the direct pass did not take. Nothing counts as done until Commit
    // succeeds; if it does not, control falls through to the element path.
    if (PlainPath path{OutMas, {&InpArray}}) {
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      const std::vector<double>& x = path.In(0);
      if (MacdAverageSlots(x, LagExp2, 12, 0.15, a) && MacdAverageSlots(x, LagExp3, 26, 0.075, b)) {
        std::vector<double>& out = path.Out();
        for (std::size_t p = 0; p < x.size(); ++p)
          out[p] = static_cast<std::int64_t>(p) + 1 < M ? mark::Null() : SubSlots(a[p], b[p]);
        if (path.Commit()) {
          if (LagExp2 != 12 || LagExp3 != 26) NoteCheck(ib.lower, ib.upper, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    // The work arrays are numbered from 1 while the output keeps the caller's lower bound, hence
    // ob.lower + p - 1 below. Both averages must succeed before the first Put, so a refused period
    // leaves the output as it was.
    Variant a = WorkArray(n), b = WorkArray(n);
    state_.ResultCode = MacdAverage(*this, InpArray, a, LagExp2, 12, 0.15);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = MacdAverage(*this, InpArray, b, LagExp3, 26, 0.075);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const SafeArray& wa = a.Array();
    const SafeArray& wb = b.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 1; p <= n; ++p)
      Put(out, ob.lower + p - 1, p < M ? Variant::Null() : pa::Sub(El(wa, p), El(wb, p)));
    return state_.ResultCode = 0;
  });
}

// Smooths the difference of the two averages with a further exponential average of period Lag.
// Unlike MACDSingle_, it puts no Null before the longer period: the differences from point 1 on
// all enter the smoothing.
double Class1::MACDDemaSmoothedSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                       std::int32_t& LagExp2, std::int32_t& LagExp3) {
  return SeriesFrame(OutMas, [&] {
    const std::int32_t M = LagExp2 > LagExp3 ? LagExp2 : LagExp3;
    const Bounds ib = BoundsOf(InpArray);
    const std::int64_t n = ib.Count();
    if (n < M) return state_.ResultCode = Pack(codes::FewerThanLargerExpPeriod, Narrow(n), M);
    const Bounds ob = BoundsOf(OutMas);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    // A Lag below 2 or above the count skips the plain path, so the final average itself decides
    // the code.
    if (PlainPath path{OutMas, {&InpArray}}; path && Lag >= 2 && n >= Lag) {
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      const std::vector<double>& x = path.In(0);
      if (MacdAverageSlots(x, LagExp2, 12, 0.15, a) && MacdAverageSlots(x, LagExp3, 26, 0.075, b)) {
        // The difference overwrites the first average in place, as that average is not needed
        // again.
        for (std::size_t p = 0; p < x.size(); ++p) a[p] = SubSlots(a[p], b[p]);
        if (EmaSlots(a.data(), a.size(), Lag, path.Out().data()) && path.Commit()) {
          NoteCheck(1, n, ob.lower, ob.upper);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant a = WorkArray(n), b = WorkArray(n), d = WorkArray(n);
    state_.ResultCode = MacdAverage(*this, InpArray, a, LagExp2, 12, 0.15);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = MacdAverage(*this, InpArray, b, LagExp3, 26, 0.075);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const SafeArray& wa = a.Array();
    const SafeArray& wb = b.Array();
    SafeArray& wd = d.Array();
    for (std::int64_t p = 1; p <= n; ++p) Put(wd, p, pa::Sub(El(wa, p), El(wb, p)));
    return state_.ResultCode = ExpMvAvgSingle_(d, OutMas, Lag);
  });
}

double Class1::TRIXSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // Three chained averages give their first value at 3 x Lag - 2, and the change needs the value
    // before it as well. With Lag 5 the stages begin at points 5, 9 and 13, so the first result is
    // at point 14.
    const std::int32_t needed = Narrow(3 * std::int64_t{Lag} - 1);
    if (n < needed) return state_.ResultCode = Pack(codes::FewerThanTrix, Narrow(n), needed);
    // Stage k's value of point p lies at p - k (Lag - 1) of its array.
    const std::int64_t shift = 2 * (std::int64_t{Lag} - 1);

    if (PlainPath path{OutMas, {&InpArray}}; path && Lag >= 2) {
      const std::vector<double>& x = path.In(0);
      const std::size_t count = x.size(), lag = static_cast<std::size_t>(Lag);
      std::vector<double>& s = path.Work();
      std::vector<double>& moved = path.Work();
      s.resize(count);
      moved.resize(count);
      bool ok = EmaSlots(x.data(), count, Lag, s.data());
      for (int stage = 2; stage <= 3 && ok; ++stage) {
        // Drops the first lag - 1 values and pads the end with 0 to keep the length. An average
        // looks only backwards, so the padding cannot reach earlier places. The last one read
        // below is n - shift, just where the real values end: with 20 points and Lag 5, place 12.
        for (std::size_t j = 0; j < count; ++j) moved[j] = j + lag - 1 < count ? Val(s[j + lag - 1]) : 0.0;
        ok = EmaSlots(moved.data(), count, Lag, s.data());
      }
      if (ok) {
        std::vector<double>& out = path.Out();
        for (std::int64_t p = needed; p <= n; ++p) {
          const double t = Val(s[static_cast<std::size_t>(p - shift - 1)]);
          const double u = Val(s[static_cast<std::size_t>(p - shift - 2)]);
          // A previous value of 0 would be the divisor, so the result is the Integer 0 instead.
          out[static_cast<std::size_t>(p - 1)] = u == 0 ? mark::Integer(0) : TrixOf(t, u);
        }
        if (path.Commit()) {
          NoteCheck(1, n, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant s1 = WorkArray(n);
    state_.ResultCode = ExpMvAvgSingle_(InpArray, s1, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The same steps as above on Variants: LagPlus_ moves each stage forward by Lag - 1 before the
    // next average runs.
    std::int32_t moveBy = Lag - 1;
    Variant moved = LagPlus_(s1, moveBy);
    Variant s2 = WorkArray(n);
    state_.ResultCode = ExpMvAvgSingle_(moved, s2, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    moved = LagPlus_(s2, moveBy);
    Variant s3 = WorkArray(n);
    state_.ResultCode = ExpMvAvgSingle_(moved, s3, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const SafeArray& w = s3.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = needed; p <= n; ++p) {
      const Variant& t = El(w, p - shift);
      const Variant& u = El(w, p - shift - 1);
      if (Holds(pa::Eq(u, I2(0))))
        Put(out, ob.lower + p - 1, I2(0));
      else
        Put(out, ob.lower + p - 1, TrixOf(t, u));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::Dema26_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    // Either count below 52 leads to this code, but it carries the input's count. With 60 closes
    // and 40 output points it reports 60 and 52, not a count mismatch.
    if (ob.Count() < 52 || n < 52)
      return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 52);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&CloseRange}}) {
      std::vector<double>* s[3];
      if (StageSlots(path, path.In(0), 26, 2, s)) {
        std::vector<double>& out = path.Out();
        // Stage 2 starts at point 26 of stage 1, so point p lies at its place p - 25, index p -
        // 26. At p = 51 that is place 26, the first complete value. Nothing is assigned to points
        // 1 to 50 here.
        for (std::size_t p = 51; p <= out.size(); ++p) out[p - 1] = DemaSlot((*s[0])[p - 1], (*s[1])[p - 26]);
        if (path.Commit()) {
          NoteCheck(1, n - 25, 1, n - 25);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant s[2];
    state_.ResultCode = Stages(CloseRange, n, 26, 2, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 51; p <= n; ++p)
      Put(out, ob.lower + p - 1, DemaOf(El(s[0].Array(), p), El(s[1].Array(), p - 25)));
    return state_.ResultCode = 0;
  });
}

double Class1::Tema_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    // The third stage is complete from 3 x Lag - 2 on. With Lag 5 that is point 13, which reads
    // place 13 of stage 1, place 9 of stage 2 and place 5 of stage 3.
    const std::int32_t first = Narrow(3 * std::int64_t{Lag} - 2);
    if (first > ob.Count() || first > n)
      return state_.ResultCode = Pack(codes::FewerThanTema, Narrow(n), first);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t back = std::int64_t{Lag} - 1;

    if (PlainPath path{OutMas, {&CloseRange}}) {
      std::vector<double>* s[3];
      if (StageSlots(path, path.In(0), Lag, 3, s)) {
        std::vector<double>& out = path.Out();
        for (std::int64_t p = first; p <= n; ++p)
          out[static_cast<std::size_t>(p - 1)] = TemaSlot(
              (*s[0])[static_cast<std::size_t>(p - 1)], (*s[1])[static_cast<std::size_t>(p - back - 1)],
              (*s[2])[static_cast<std::size_t>(p - 2 * back - 1)]);
        if (path.Commit()) {
          NoteCheck(1, n - 2 * back, 1, n - 2 * back);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant s[3];
    state_.ResultCode = Stages(CloseRange, n, Lag, 3, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = first; p <= n; ++p)
      Put(out, ob.lower + p - 1,
          TemaOf(El(s[0].Array(), p), El(s[1].Array(), p - back), El(s[2].Array(), p - 2 * back)));
    return state_.ResultCode = 0;
  });
}

double Class1::Dema26_MACD_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (ob.Count() < 52 || n < 52)
      return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 52);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&CloseRange}}) {
      std::vector<double>*slow[3], *fast[3];
      // The same path supplies four work buffers here, and the slow pair is still read after the
      // fast pair has been made. Point p lies at place p - 11 of the fast second stage and p - 25
      // of the slow one. The slow side sets the start at point 51.
      if (StageSlots(path, path.In(0), 26, 2, slow) && StageSlots(path, path.In(0), 12, 2, fast)) {
        std::vector<double>& out = path.Out();
        for (std::size_t p = 51; p <= out.size(); ++p)
          out[p - 1] = SubSlots(DemaSlot((*fast[0])[p - 1], (*fast[1])[p - 12]),
                                DemaSlot((*slow[0])[p - 1], (*slow[1])[p - 26]));
        if (path.Commit()) {
          NoteCheck(1, n - 11, 1, n - 11);
          return state_.ResultCode = 0;
        }
      }
    }

    // The slow line goes through Dema26_ into a work array, so a failure there returns before the
    // caller's output is written. The fast stages run last, which is why the plain path records n
    // - 11.
    Variant dema26 = WorkArray(n);
    state_.ResultCode = Dema26_(CloseRange, dema26);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Variant s[2];
    state_.ResultCode = Stages(CloseRange, n, 12, 2, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 51; p <= n; ++p)
      Put(out, ob.lower + p - 1,
          pa::Sub(DemaOf(El(s[0].Array(), p), El(s[1].Array(), p - 11)), El(dema26.Array(), p)));
    return state_.ResultCode = 0;
  });
}

double Class1::Tema26_MACD_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    // 76 is 3 x 26 - 2, the first point at which the slow third stage is complete: place 76 - 50 =
    // 26. The fast side is complete from 3 x 12 - 2 = 34 on.
    if (ob.Count() < 76 || n < 76) return state_.ResultCode = Pack(codes::FewerThan76, Narrow(n), 76);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&CloseRange}}) {
      std::vector<double>*slow[3], *fast[3];
      if (StageSlots(path, path.In(0), 26, 3, slow) && StageSlots(path, path.In(0), 12, 3, fast)) {
        std::vector<double>& out = path.Out();
        for (std::size_t p = 76; p <= out.size(); ++p)
          out[p - 1] = SubSlots(TemaSlot((*fast[0])[p - 1], (*fast[1])[p - 12], (*fast[2])[p - 23]),
                                TemaSlot((*slow[0])[p - 1], (*slow[1])[p - 26], (*slow[2])[p - 51]));
        if (path.Commit()) {
          NoteCheck(1, n - 22, 1, n - 22);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant tema26 = WorkArray(n);
    // Tema_ takes its period by non-const reference, so the 26 needs a variable of its own.
    std::int32_t slowLag = 26;
    state_.ResultCode = Tema_(CloseRange, tema26, slowLag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Variant s[3];
    state_.ResultCode = Stages(CloseRange, n, 12, 3, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    // The first 75 points of tema26 are not filled by Tema_, so starting earlier would subtract
    // from work-array contents that are no result.
    for (std::int64_t p = 76; p <= n; ++p)
      Put(out, ob.lower + p - 1,
          pa::Sub(TemaOf(El(s[0].Array(), p), El(s[1].Array(), p - 11), El(s[2].Array(), p - 22)),
                  El(tema26.Array(), p)));
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
