// Market breadth from the daily counts of advancing, declining and unchanged issues: they arrive
// under the price names, advances as OpenRange, declines as HighRange, unchanged issues as
// LowRange and net advances as CloseRange.
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// Both shares divide by all issues of the day; the choice changes just the numerator.
enum class Share { Unchanged, Net };

// One day's share: unchanged issues or net advances over all issues, 0 for a day without issues.
double DayShare(double a, double d, double u, Share share) {
  // Finite is applied after each operation, so an overflow is met at the step where it happens and
  // not hidden by the division.
  const double total = Finite(Finite(d + a) + u);
  if (total == 0) return 0;
  // With 1200 advances, 800 declines and 100 unchanged issues, the net share is 400 / 2100, about
  // 0.19, and the unchanged share 100 / 2100, about 0.048.
  return share == Share::Unchanged ? DivD(u, Finite(u + Finite(d + a))) : DivD(Finite(a - d), total);
}

}  // namespace

double Class1::FosbackUnchangedIssues_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                       double& Out) {
  // Out is cleared before any price is read, so no earlier value remains in it if reading one
  // fails.
  Out = 0;
  return WindowFrame(Out, [&] {
    Out = DayShare(PriceOf(OpenRange), PriceOf(HighRange), PriceOf(LowRange), Share::Unchanged);
    return state_.ResultCode = 0;
  });
}

double Class1::HughesBreadthIndex_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    Out = DayShare(PriceOf(OpenRange), PriceOf(HighRange), PriceOf(LowRange), Share::Net);
    return state_.ResultCode = 0;
  });
}

namespace {

// The series forms of both shares: each day at the index of the advances.
double SeriesShares(Variant& A, Variant& D, Variant& U, Variant& OutMas, Share share, double& result) {
  const Bounds ab = BoundsOf(A), db = BoundsOf(D), ub = BoundsOf(U), ob = BoundsOf(OutMas);
  // This is a free function without access to state_, so the caller passes its ResultCode as
  // result, and each exit both sets and returns it.
  if (!SameCounts({ab, db, ub, ob})) return result = Pack(codes::CountsDiffer, 0, 0);
  // The element path uses the index of the advances for all four arrays. Working by position gives
  // the same pairs only if all of them start at the same index.
  if (PlainPath path{OutMas, {&A, &D, &U}}; path && SameLower({db, ub, ob}, ab.lower)) {
    const auto& a = path.In(0);
    const auto& d = path.In(1);
    const auto& u = path.In(2);
    std::vector<double>& out = path.Slots();
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The sum is grouped as on the element path, unchanged plus (declines plus advances), so
      // both round alike.
      const double total = u[i] + (d[i] + a[i]);
      // The total is tracked before the zero test because that branch skips the check at the end
      // of the loop.
      TrackFinite(bad, total);
      if (total == 0) {
        out[i] = mark::Integer(0);
        continue;
      }
      out[i] = (share == Share::Unchanged ? u[i] : a[i] - d[i]) / total;
      TrackFinite(bad, out[i]);
    }
    if (bad == 0) {
      path.CommitChecked();
      return result = 0;
    }
  }
  const SafeArray& a = A.Array();
  const SafeArray& d = D.Array();
  const SafeArray& u = U.Array();
  SafeArray& out = OutMas.Array();
  for (std::int64_t i = ab.lower; i <= ab.upper; ++i) {
    const Variant& adv = El(a, i);
    const Variant& dec = El(d, i);
    const Variant& unch = El(u, i);
    const Variant total = pa::Add(unch, pa::Add(dec, adv));
    // The zero test comes before the division, and an Integer 0 is stored for a day without
    // issues, matching the mark used above.
    if (Differ(total, I2(0)))
      Put(out, i, pa::Div(share == Share::Unchanged ? unch : pa::Sub(adv, dec), total));
    else
      Put(out, i, I2(0));
  }
  return result = 0;
}

}  // namespace

double Class1::FosbackUnchangedIssuesSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                             Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    return SeriesShares(OpenRange, HighRange, LowRange, OutMas, Share::Unchanged, state_.ResultCode);
  });
}

double Class1::HughesBreadthIndexSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                         Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    return SeriesShares(OpenRange, HighRange, LowRange, OutMas, Share::Net, state_.ResultCode);
  });
}

double Class1::McClellanOscilatorSingle_(Variant& CloseRange, Variant& OutMas) {
  // Errors of the averages come back as their codes; OutMas is then as they left it.
  try {
    // The oscillator is the difference of two exponential averages of the net advances with fixed
    // periods, so the caller passes no Lag.
    std::int32_t fast = 19, slow = 39;
    return state_.ResultCode = ExpMvAvgDiffSingle_(CloseRange, OutMas, fast, slow);
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  }
}

// First writes the oscillator into OutMas and then turns it into its running sum in place, so
// OutMas is both output and intermediate store.
double Class1::McClellanSummationIndexSingle_(Variant& CloseRange, Variant& OutMas) {
  try {
    std::int32_t fast = 19, slow = 39;
    const double code = ExpMvAvgDiffSingle_(CloseRange, OutMas, fast, slow);
    if (code == 0) {
      // Running sums from the first point with a value: the points before it are Null.
      SummaIndex_(OutMas);
    }
    // The code is kept in a local and stored last, so the result reported is that of the averages
    // whatever the summation did to state_.
    return state_.ResultCode = code;
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  }
}

// The running sum of net advances, counting the first day: 300, -100, 50 give 300, 200, 250.
double Class1::AdvanceDeclineLineSingle_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // No lower bounds are compared here. The element path gives OutMas its own counter too, so
    // both routes pair the arrays by position.
    if (PlainPath path{OutMas, {&CloseRange}}) {
      const auto& c = path.In(0);
      std::vector<double>& out = path.Slots();
      std::uint64_t bad = 0;
      double running = 0;
      for (std::size_t i = 0; i < c.size(); ++i) {
        running = c[i] + running;
        TrackFinite(bad, running);
        out[i] = running;
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }
    const SafeArray& c = CloseRange.Array();
    SafeArray& out = OutMas.Array();
    double running = 0;
    std::int64_t j = ob.lower;
    for (std::int64_t i = cb.lower; i <= cb.upper; ++i, ++j) {
      // The sum is stored first and read back as a Double, so a value that cannot be added or
      // converted stops the series at its own day.
      Put(out, j, pa::Add(El(c, i), Variant(running)));
      running = pa::CDbl(El(out, j));
    }
    return state_.ResultCode = 0;
  });
}

// Averages over Lag days the share of advances in advances plus declines. Each day weighs the same
// however many issues it had: 60 against 40 counts 0.6, as does 600 against 400.
double Class1::BreadthAdvanceDeclineSingle_(Variant& OpenRange, Variant& HighRange, Variant& OutMas,
                                            std::int32_t& Lag) {
  try {
    const Bounds ab = BoundsOf(OpenRange), db = BoundsOf(HighRange), ob = BoundsOf(OutMas);
    if (!SameCounts({ab, db, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = ab.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);

    // OutMas may start elsewhere, since the element path leaves it to MvAvgSingle_ and gives that
    // call a 1-based work array. The two inputs do need a common start, because both are read at
    // one index.
    if (PlainPath path{OutMas, {&OpenRange, &HighRange}}; path && Lag >= 2 && db.lower == ab.lower) {
      const auto& a = path.In(0);
      const auto& d = path.In(1);
      std::vector<double>& ratio = path.Work();
      ratio.resize(a.size());
      std::uint64_t bad = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        const double both = d[i] + a[i];
        TrackFinite(bad, both);
        // A plain 0.0 is enough for a day without issues. The ratios feed the average and are not
        // output themselves, so the Integer mark is not needed.
        ratio[i] = both == 0 ? 0.0 : a[i] / (a[i] + d[i]);
        TrackFinite(bad, ratio[i]);
      }
      const auto lag = static_cast<std::size_t>(Lag);
      std::vector<double>& out = path.Out();
      // The averages go straight into the output from position lag - 1: 10 days with a lag of 4
      // give 7 averages at positions 3 to 9. bad is tested first, so no window is computed from
      // ratios that are not finite.
      if (bad == 0 && WindowAverages(ratio.data(), a.size() - lag + 1, lag, out.data() + lag - 1)) {
        path.CommitChecked();
        NoteCheck(1, n, ob.lower, ob.upper);
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& a = OpenRange.Array();
    const SafeArray& d = HighRange.Array();
    Variant ratio = WorkArray(n);
    for (std::int64_t i = ab.lower; i <= ab.upper; ++i) {
      const Variant& adv = El(a, i);
      const Variant& dec = El(d, i);
      // The ratios are stored from 1 whatever the first index of the inputs is.
      Put(ratio.Array(), i - ab.lower + 1,
          Differ(pa::Add(dec, adv), I2(0)) ? pa::Div(adv, pa::Add(adv, dec)) : I2(0));
    }
    return state_.ResultCode = MvAvgSingle_(ratio, OutMas, Lag);
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  }
}

// Divides the average of advances by the average of declines, so busy days weigh more than in an
// average of daily ratios. Advances 10 and 90 against declines 10 and 30 give 50 / 20 = 2.5 for a
// Lag of 2, where the daily ratios 1 and 3 would average 2.
double Class1::NicoskiSingle_(Variant& OpenRange, Variant& HighRange, Variant& OutMas, std::int32_t& Lag) {
  try {
    const Bounds ab = BoundsOf(OpenRange), db = BoundsOf(HighRange), ob = BoundsOf(OutMas);
    if (!SameCounts({ab, db, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = ab.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);

    // Unlike the averaged share above, this writes OutMas at the index of the advances, so OutMas
    // has to start at the same index as well.
    if (PlainPath path{OutMas, {&OpenRange, &HighRange}}; path && Lag >= 2 && SameLower({db, ob}, ab.lower)) {
      const auto& a = path.In(0);
      const auto& d = path.In(1);
      const auto lag = static_cast<std::size_t>(Lag);
      const std::size_t windows = a.size() - lag + 1;
      std::vector<double>& adv = path.Work();
      std::vector<double>& dec = path.Work();
      adv.resize(windows);
      dec.resize(windows);
      if (WindowAverages(a.data(), windows, lag, adv.data()) &&
          WindowAverages(d.data(), windows, lag, dec.data())) {
        std::vector<double>& out = path.Out();
        std::uint64_t bad = 0;
        for (std::size_t w = 0; w < windows; ++w) {
          // A day whose declines average is 0 has no ratio.
          out[w + lag - 1] = dec[w] != 0 ? adv[w] / dec[w] : mark::Null();
          // The Null mark is no computed number and must not count as an overflow, so it is left
          // out of the check.
          if (dec[w] != 0) TrackFinite(bad, out[w + lag - 1]);
        }
        if (bad == 0) {
          path.CommitChecked();
          NoteCheck(db.lower, db.upper, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant advances = WorkArray(n), declines = WorkArray(n);
    double code = MvAvgSingle_(OpenRange, advances, Lag);
    // The second average is taken only after the first succeeded, so the code returned is that of
    // the first failure.
    if (code == 0) code = MvAvgSingle_(HighRange, declines, Lag);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = ab.lower; i <= ab.upper; ++i) {
      // The averages are held from 1 to n while i runs over the caller's indexes, hence the shift.
      // Elements skipped below keep what OutMas held.
      const Variant& dec = El(declines.Array(), i - ab.lower + 1);
      if (dec.IsEmpty()) continue;  // before the first full window
      if (Differ(dec, I2(0)))
        Put(out, i, pa::Div(El(advances.Array(), i - ab.lower + 1), dec));
      else
        Put(out, i, Variant::Null());
    }
    return state_.ResultCode = 0;
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  }
}

}  // namespace tavex
