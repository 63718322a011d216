// Convergence-divergence lines, TRIX and the double and triple exponential averages, built from
// the exponential averages of this class.
#include <vector>

#include "core/frame.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// MACD's fast or slow average: the fixed fraction for its customary period, else the average of
// the period.
double MacdAverage(Class1& c, Variant& in, Variant& work, std::int32_t lag, std::int32_t customary,
                   double fraction) {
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
  out.resize(x.size());
  if (lag == customary) return DrobSlots(x.data(), x.size(), fraction, out.data());
  if (lag < 2) return false;
  return EmaSlots(x.data(), x.size(), lag, out.data());
}

// Stages 1 to `stages` of period lag over x: stage k + 1 averages stage k from its point lag on,
// so it holds lag - 1 values fewer.
bool StageSlots(PlainPath& path, const std::vector<double>& x, std::int32_t lag, int stages,
                std::vector<double>* s[3]) {
  if (lag < 2) return false;
  const double* input = x.data();
  std::size_t count = x.size();
  for (int k = 0; k < stages; ++k) {
    if (count < static_cast<std::size_t>(lag)) return false;
    s[k] = &path.Work();
    s[k]->resize(count);
    if (!EmaSlots(input, count, lag, s[k]->data())) return false;
    input = s[k]->data() + (lag - 1);
    count -= static_cast<std::size_t>(lag - 1);
  }
  return true;
}

// 2 x S1 - S2 and 3 x S1 - 3 x S2 + S3 over slots, with the Variant result types.
double DemaSlot(double s1, double s2) {
  if (IsInt0(s1) && IsInt0(s2)) return mark::Integer(0);
  return 2.0 * Val(s1) - Val(s2);
}
double TemaSlot(double s1, double s2, double s3) {
  if (IsInt0(s1) && IsInt0(s2) && IsInt0(s3)) return mark::Integer(0);
  const double a = 3.0 * Val(s1);
  const double b = 3.0 * Val(s2);
  return (a - b) + Val(s3);
}

Variant DemaValue(const Variant& s1, const Variant& s2) { return pa::Sub(pa::Mul(I2(2), s1), s2); }
Variant TemaValue(const Variant& s1, const Variant& s2, const Variant& s3) {
  return pa::Add(pa::Sub(pa::Mul(I2(3), s1), pa::Mul(I2(3), s2)), s3);
}

}  // namespace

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

double Class1::MACDSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& LagExp2, std::int32_t& LagExp3) {
  return SeriesFrame(OutMas, [&] {
    const std::int32_t M = LagExp2 > LagExp3 ? LagExp2 : LagExp3;
    const Bounds ib = BoundsOf(InpArray);
    const std::int64_t n = ib.Count();
    if (n < M) return state_.ResultCode = Pack(codes::FewerThanLargerExpPeriod, Narrow(n), M);
    const Bounds ob = BoundsOf(OutMas);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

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

double Class1::MACDDemaSmoothedSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                       std::int32_t& LagExp2, std::int32_t& LagExp3) {
  return SeriesFrame(OutMas, [&] {
    const std::int32_t M = LagExp2 > LagExp3 ? LagExp2 : LagExp3;
    const Bounds ib = BoundsOf(InpArray);
    const std::int64_t n = ib.Count();
    if (n < M) return state_.ResultCode = Pack(codes::FewerThanLargerExpPeriod, Narrow(n), M);
    const Bounds ob = BoundsOf(OutMas);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&InpArray}}; path && Lag >= 2 && n >= Lag) {
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      const std::vector<double>& x = path.In(0);
      if (MacdAverageSlots(x, LagExp2, 12, 0.15, a) && MacdAverageSlots(x, LagExp3, 26, 0.075, b)) {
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
        for (std::size_t j = 0; j < count; ++j) moved[j] = j + lag - 1 < count ? Val(s[j + lag - 1]) : 0.0;
        ok = EmaSlots(moved.data(), count, Lag, s.data());
      }
      if (ok) {
        std::vector<double>& out = path.Out();
        for (std::int64_t p = needed; p <= n; ++p) {
          const double t = Val(s[static_cast<std::size_t>(p - shift - 1)]);
          const double u = Val(s[static_cast<std::size_t>(p - shift - 2)]);
          out[static_cast<std::size_t>(p - 1)] = u == 0 ? mark::Integer(0) : (100.0 * (t - u)) / u;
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
        Put(out, ob.lower + p - 1, pa::Div(pa::Mul(I2(100), pa::Sub(t, u)), u));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::Dema26_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (ob.Count() < 52 || n < 52)
      return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 52);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&CloseRange}}) {
      std::vector<double>* s[3];
      if (StageSlots(path, path.In(0), 26, 2, s)) {
        std::vector<double>& out = path.Out();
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
      Put(out, ob.lower + p - 1, DemaValue(El(s[0].Array(), p), El(s[1].Array(), p - 25)));
    return state_.ResultCode = 0;
  });
}

double Class1::Tema_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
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
          TemaValue(El(s[0].Array(), p), El(s[1].Array(), p - back), El(s[2].Array(), p - 2 * back)));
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

    Variant dema26 = WorkArray(n);
    state_.ResultCode = Dema26_(CloseRange, dema26);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Variant s[2];
    state_.ResultCode = Stages(CloseRange, n, 12, 2, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 51; p <= n; ++p)
      Put(out, ob.lower + p - 1,
          pa::Sub(DemaValue(El(s[0].Array(), p), El(s[1].Array(), p - 11)), El(dema26.Array(), p)));
    return state_.ResultCode = 0;
  });
}

double Class1::Tema26_MACD_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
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
    std::int32_t slowLag = 26;
    state_.ResultCode = Tema_(CloseRange, tema26, slowLag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Variant s[3];
    state_.ResultCode = Stages(CloseRange, n, 12, 3, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 76; p <= n; ++p)
      Put(out, ob.lower + p - 1,
          pa::Sub(TemaValue(El(s[0].Array(), p), El(s[1].Array(), p - 11), El(s[2].Array(), p - 22)),
                  El(tema26.Array(), p)));
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
