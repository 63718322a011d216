// Volatility: percentage change over a period, Chaikin's volatility of the bar range, and the
// historical volatility of the closes with its 10-day against 100-day indicator.
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// 100 x the square root of 365: a year of calendar days.
double Annualising() { return std::sqrt(365.0) * 100; }

// The natural logarithm of a ratio; a negative one (closes of opposite signs) is an invalid
// procedure call.
Variant LogOf(const Variant& ratio) {
  const double r = pa::CDbl(ratio);
  // A ratio of 0 would raise as well, so the callers test for 0 first and keep it as a return of
  // 0.
  if (r <= 0) Raise(pa::errnum::InvalidProcedureCall);
  return Variant(std::log(r));
}

// HistoricalVolatilitySingle_ over the closes of a plain path (input 0) into out, as long as
// they: point 1 is left as it is, then Null where the deviation of the returns is 0 and the
// annualised deviation elsewhere. False where the element path must decide.
bool HistoricalSlots(PlainPath& path, std::int32_t lag, double k, std::vector<double>& out) {
  const std::vector<double>& c = path.In(0);
  // The lag is tested before the cast, so a negative one cannot turn into a huge size. Too few
  // closes also end here, which leaves the error code to the element path.
  if (lag < 2 || c.size() < static_cast<std::size_t>(lag) + 1 || out.size() < c.size()) return false;
  std::vector<double>& r = path.Work();
  r.assign(c.size(), 0.0);
  bool positive = true;
  for (std::size_t p = 0; p + 1 < c.size(); ++p) {
    // A zero close gives the ratio 0, and a ratio of 0 gives the return 0, so neither a division
    // by zero nor the logarithm of 0 takes place.
    const double ratio = c[p] != 0 ? c[p + 1] / c[p] : 0.0;
    // The flag is gathered over the whole loop and read once afterwards. A NaN fails the first
    // comparison, and a negative ratio clears the flag, so its NaN logarithm is not used.
    positive &= ratio >= 0 && std::isfinite(ratio);
    r[p] = ratio != 0 ? std::log(ratio) : 0.0;
  }
  const auto l = static_cast<std::size_t>(lag);
  std::vector<double>& s = path.Work();
  // One window more than is needed: the last takes in the unused zero at the end of r, and the
  // loop below does not read it.
  s.resize(c.size() - l + 1);
  if (!positive || !WindowStdDevs(r.data(), l - 1, s.size(), l, s.data())) return false;
  for (std::size_t p = 1; p < c.size(); ++p) {
    // The deviation of the returns that end at close p + 1 (0-based p).
    const double dev = p >= l ? s[p - l] : 0.0;
    out[p] = dev == 0 ? mark::Null() : k * dev;
  }
  return true;
}

}  // namespace

double Class1::Volatility_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds b = BoundsOf(InpArray);
    const std::int64_t n = b.Count();
    // The element at offset Lag is read below, so Lag + 1 points are required.
    if (Lag >= n) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const SafeArray& in = InpArray.Array();
    const Variant& base = El(in, b.lower);
    // A first element of 0 cannot serve as the base; Out then stays 0 and the code is still 0.
    if (Holds(pa::Ne(base, I2(0))))
      Out = pa::CDbl(
          PercentOfBase([&]() -> const Variant& { return El(in, std::int64_t{b.lower} + Lag); }, base));
    return state_.ResultCode = 0;
  });
}

double Class1::VolatilitySingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (n != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // A series exactly as long as Lag passes, unlike in Volatility_; it has no point with a base
    // Lag places earlier, so the loops write nothing.
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // A negative Lag must not reach the cast to an unsigned size, so it is left to the element
    // path.
    if (PlainPath path{OutMas, {&InpArray}}; path && Lag >= 0) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Out();
      const auto lag = static_cast<std::size_t>(Lag);
      // The first Lag points have no base and are not written.
      for (std::size_t p = lag; p < x.size(); ++p) {
        const double b = x[p - lag];
        out[p] = b != 0 ? PercentOfBase(x[p], b) : mark::Null();
      }
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = std::int64_t{Lag} + 1; p <= n; ++p) {
      // With Lag = 3, position 4 is compared with position 1.
      const Variant& b = El(in, ib.lower + p - Lag - 1);
      if (Holds(pa::Ne(b, I2(0))))
        Put(out, ob.lower + p - 1,
            PercentOfBase([&]() -> const Variant& { return El(in, ib.lower + p - 1); }, b));
      else
        Put(out, ob.lower + p - 1, Variant::Null());
    }
    return state_.ResultCode = 0;
  });
}

double Class1::VolatilityChaikinSingle_(Variant& HighRange, Variant& LowRange, Variant& OutMas,
                                        std::int32_t& Lag, std::int32_t& LagROC) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    const std::int64_t n = hb.Count();
    if (lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // The sum is formed in 64 bits, so two large lags cannot overflow before Narrow sees them.
    const std::int32_t total = Narrow(std::int64_t{Lag} + LagROC);
    if (total > n) return state_.ResultCode = Pack(codes::FewerThanLagPlusLagROC, Narrow(n), total);

    // The three stages are the bar range, its average over Lag points and the percentage change of
    // that average over LagROC points. The lag limits guard the average and the unsigned cast of
    // LagROC.
    if (PlainPath path{OutMas, {&HighRange, &LowRange}}; path && Lag >= 2 && LagROC >= 0) {
      const std::vector<double>& h = path.In(0);
      const std::vector<double>& l = path.In(1);
      std::vector<double>& d = path.Work();
      std::vector<double>& e = path.Work();
      d.resize(h.size());
      e.resize(h.size());
      for (std::size_t p = 0; p < h.size(); ++p) d[p] = h[p] - l[p];
      if (EmaSlots(d.data(), d.size(), Lag, e.data())) {
        std::vector<double>& out = path.Out();
        const auto roc = static_cast<std::size_t>(LagROC);
        for (std::size_t p = roc; p < e.size(); ++p) {
          const double b = e[p - roc];
          // The average may hold a marked Integer 0 as well as a Double 0, and both count as a
          // zero base. They are tested before the division, so b is then an ordinary number.
          // Averages of 2 and later 2.5 give 25.
          out[p] = IsInt0(b) || b == 0 ? mark::Null() : 100.0 * ((Val(e[p]) - b) / b);
        }
        if (path.Commit()) {
          // The average here would run from one work array to another, both with bounds 1 to n,
          // and the check is noted with those bounds.
          NoteCheck(1, n, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    Variant d = WorkArray(n), e = WorkArray(n);
    for (std::int64_t p = 1; p <= n; ++p)
      Put(d.Array(), p, pa::Sub(El(high, hb.lower + p - 1), El(low, lb.lower + p - 1)));
    // The second stage runs only if the first succeeded, since it reads the averages in e. Both
    // write to state_.ResultCode themselves, so the outcome is kept in a local.
    double code = ExpMvAvgSingle_(d, e, Lag);
    if (code == 0) code = VolatilitySingle_(e, OutMas, LagROC);
    if (code != 0) {
      // NullMas_ comes before the code is stored, so the code returned is also the last one
      // written to state_.ResultCode.
      NullMas_(OutMas);
      return state_.ResultCode = code;
    }
    return state_.ResultCode = 0;
  });
}

double Class1::HistoricalVolatility_(Variant& CloseRange, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(CloseRange, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const Bounds b = BoundsOf(CloseRange);
    const std::int64_t n = b.Count();
    // Lag returns need Lag + 1 closes.
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    if (n < needed) return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    const SafeArray& in = CloseRange.Array();
    Variant ratios = WorkArray(needed);
    SafeArray& r = ratios.Array();
    for (std::int64_t p = 1; p <= n - 1; ++p) {
      const Variant& c = El(in, b.lower + p - 1);
      Put(r, p, Holds(pa::Ne(c, I2(0))) ? pa::Div(El(in, b.lower + p), c) : I2(0));
      // The work array has only Lag + 1 slots, so a longer input must stop here. The break comes
      // before the logarithm: with Lag = 10 and 30 closes, slots 1 to 10 hold returns and slot 11
      // a bare ratio.
      if (p >= needed) break;
      if (Holds(pa::Ne(El(r, p), I2(0)))) Put(r, p, LogOf(El(r, p)));
    }
    double s = 0;
    state_.ResultCode = StdDev_(ratios, Lag, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The factor is about 1910.5, so a deviation of 0.01 gives about 19.1 percent.
    Out = Finite(Annualising() * s);
    return state_.ResultCode = 0;
  });
}

double Class1::HistoricalVolatilityIndicator_(Variant& CloseRange, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    // Lag takes part in this check only; the periods used below are fixed at 10 and 100.
    state_.CheckCode = MyProvErrorF_(CloseRange, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const Bounds b = BoundsOf(CloseRange);
    const SafeArray& in = CloseRange.Array();
    Variant recent = WorkArray(11);
    // Copies closes 91 to 101, so that the 10 short returns end at the same close as the 100 long
    // ones. The count test stops the copy on a shorter range, for which the 100-day call below
    // fails for want of 101 closes.
    for (std::int64_t k = 1; k <= 11 && 90 + k <= b.Count(); ++k)
      Put(recent.Array(), k, RawEl(in, b.lower + 89 + k));
    double h10 = 0, h100 = 0;
    std::int32_t ten = 10, hundred = 100;
    state_.ResultCode = HistoricalVolatility_(recent, ten, h10);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = HistoricalVolatility_(CloseRange, hundred, h100);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // A long volatility of 0 gives 0 instead of a division by zero.
    Out = h100 != 0 ? DivD(h10, h100) : 0.0;
    return state_.ResultCode = 0;
  });
}

double Class1::HistoricalVolatilitySingle_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    if (n < needed) return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    if (n != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const double k = Annualising();

    // Commit is reached only if the slots could be formed; a failure of any of the three leads on
    // to the element path.
    if (PlainPath path{OutMas, {&CloseRange}};
        path && HistoricalSlots(path, Lag, k, path.Out()) && path.Commit())
      return state_.ResultCode = 0;

    const SafeArray& in = CloseRange.Array();
    Variant ratios = WorkArray(n), devs = WorkArray(ob.Count());
    SafeArray& r = ratios.Array();
    for (std::int64_t p = 1; p <= n - 1; ++p) {
      const Variant& c = El(in, ib.lower + p - 1);
      Put(r, p, Holds(pa::Ne(c, I2(0))) ? pa::Div(El(in, ib.lower + p), c) : I2(0));
      // A zero ratio is kept as the return 0, because LogOf would raise on it.
      if (Holds(pa::Ne(El(r, p), I2(0)))) Put(r, p, LogOf(El(r, p)));
    }
    state_.ResultCode = StdDevSingle_(ratios, devs, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    const Variant factor(k);
    for (std::int64_t p = 2; p <= n; ++p) {
      // Return p - 1 leads from close p - 1 to close p, so its deviation belongs to point p. Point
      // 1 has no return and is not written.
      const Variant& s = El(devs.Array(), p - 1);
      if (Holds(pa::Eq(s, I2(0))))
        Put(out, ob.lower + p - 1, Variant::Null());
      else
        Put(out, ob.lower + p - 1, pa::Mul(factor, s));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::HistoricalVolatilityIndicatorSingle_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag) {
  (void)Lag;
  // A run-time error leaves OutMas as far as it was written.
  try {
    // No count check is made against OutMas. The plain path accepts one at least as long as the
    // closes and leaves a shorter one to the element path.
    const Bounds ib = BoundsOf(CloseRange);
    const std::int64_t n = ib.Count();
    // The two volatilities as the plain path of HistoricalVolatilitySingle_ forms them, then
    // their quotient from point 101 on.
    if (PlainPath path{OutMas, {&CloseRange}}; path && path.Out().size() >= static_cast<std::size_t>(n)) {
      // These references are held while HistoricalSlots asks the path for further work vectors, so
      // they rely on Work leaving earlier ones in place.
      std::vector<double>& fast = path.Work();
      std::vector<double>& slow = path.Work();
      fast.resize(static_cast<std::size_t>(n));
      slow.resize(static_cast<std::size_t>(n));
      const double k = Annualising();
      // With fewer than 101 closes the second call returns false, and the element path then
      // reports the count error.
      if (HistoricalSlots(path, 10, k, fast) && HistoricalSlots(path, 100, k, slow)) {
        std::vector<double>& out = path.Out();
        for (std::size_t p = 100; p < static_cast<std::size_t>(n); ++p) {
          const bool zero = slow[p] != slow[p] || slow[p] == 0;  // Null does not differ from 0
          // The order matters: a missing or zero slow value gives the Integer 0 even if the fast
          // one is Null. Otherwise a Null fast value stays Null, and 15 over 20 gives 0.75.
          out[p] = zero ? mark::Integer(0) : fast[p] != fast[p] ? mark::Null() : fast[p] / slow[p];
        }
        if (path.Commit()) return state_.ResultCode = 0;
      }
    }
    // Each volatility goes to its own work array, so OutMas is not touched by this path until both
    // have succeeded.
    Variant v10 = WorkArray(n), v100 = WorkArray(n);
    std::int32_t ten = 10, hundred = 100;
    state_.ResultCode = HistoricalVolatilitySingle_(CloseRange, v10, ten);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = HistoricalVolatilitySingle_(CloseRange, v100, hundred);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const Bounds ob = BoundsOf(OutMas);
    SafeArray& out = OutMas.Array();
    // Point 101 is the first with 100 returns behind it; earlier points are not written.
    for (std::int64_t p = 101; p <= n; ++p) {
      const Variant& slow = El(v100.Array(), p);
      if (Holds(pa::Ne(slow, I2(0))))
        Put(out, ob.lower + p - 1, pa::Div(El(v10.Array(), p), slow));
      else
        Put(out, ob.lower + p - 1, I2(0));
    }
    return state_.ResultCode = 0;
  } catch (const pa::Error& e) {
    // This method has no SeriesFrame around its body, so it turns run-time errors and exhausted
    // memory into result codes itself.
    return Fail(e.Number());
  } catch (const std::bad_alloc&) {
    return Fail(pa::errnum::OutOfMemory);
  }
}

}  // namespace tavex
