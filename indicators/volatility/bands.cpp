// Envelopes around a moving average and Bollinger bands with their width and percent.
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// The method letter, compared as text with both cases; 0 for anything else.
char Letter(const Variant& v, const char* letters) {
  // Only a string of exactly one character can match; longer names are rejected even if they begin
  // with a listed letter.
  if (!v.IsString() || v.AsString().size() != 1) return 0;
  const char c = v.AsString()[0];
  // The list holds both cases and a match is returned as a capital, so callers test only 'M', 'E'
  // or 'L'.
  for (const char* l = letters; *l; ++l)
    if (c == *l) return static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  return 0;
}

bool PercentOutOfRange(const Variant& percent) {
  // The value is checked before it is compared. The limits themselves are accepted: 100 and -100
  // are in range.
  Checked(percent);
  return Holds(pa::Gt(percent, I2(100))) || Holds(pa::Lt(percent, I2(-100)));
}

// A multiplier the plain path can take: a plain number whose product with a Double is formed
// from its value.
bool PlainNumber(const Variant& v, double& out) {
  switch (v.Type()) {
    case VarType::Double:
      out = v.AsDouble();
      // An infinite or NaN Double is refused here and left to the element path.
      return std::isfinite(out);
    case VarType::Integer:
      out = v.AsInteger();
      return true;
    case VarType::Long:
      out = v.AsLong();
      return true;
    default:
      // Every other type, numeric text included, goes to the element path, where the Variant
      // operations decide what it means.
      return false;
  }
}

// The averages and deviations of the windows ending at points lag .. n of a series as long as
// the output, for the plain paths of the band methods; false where the element path decides.
bool BandWindows(PlainPath& path, std::int32_t lag, std::int64_t n, std::vector<double>*& a,
                 std::vector<double>*& s) {
  const std::vector<double>& x = path.In(0);
  // These tests also protect the unsigned subtraction below: with n < lag the window count would
  // wrap to a huge size.
  if (lag < 2 || static_cast<std::int64_t>(x.size()) != n || n < lag) return false;
  const auto l = static_cast<std::size_t>(lag);
  // Ten points with lag 4 make 7 windows; window 0 ends at index 3, so the window ending at index
  // p is number p + 1 - lag.
  const std::size_t windows = x.size() - l + 1;
  // Both buffers are in use at once, so the reference from the first Work call has to stay valid
  // through the second. The callers read them only when this function returns true.
  a = &path.Work();
  s = &path.Work();
  a->resize(windows);
  s->resize(windows);
  return WindowAverages(x.data(), windows, l, a->data()) &&
         WindowStdDevs(x.data(), l - 1, windows, l, s->data());
}

}  // namespace

// Shifts the moving average of one window by a percentage. The exponential letter is not accepted
// here, though EnvelopeSingle_ takes it. Letter and percent are tested before the average, so
// their codes win over a bad window's.
double Class1::Envelope_(Variant& Method, Variant& InpArray, std::int32_t& Lag, Variant& Percent,
                         double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const char letter = Letter(Method, "MmLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    if (PercentOutOfRange(Percent)) return state_.ResultCode = Pack(codes::PercentOutOfRange, 0, 0);
    double a = 0;
    state_.ResultCode = letter == 'M' ? MvAvg_(InpArray, Lag, a) : LinWgtMvAvg_(InpArray, Lag, a);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The factor is (Percent + 100) / 100: an average of 40 with 5 percent gives 40 * 1.05 = 42,
    // and -100 percent gives 0.
    Out = pa::CDbl(pa::Mul(Variant(a), pa::Div(pa::Add(Percent, I2(100)), I2(100))));
    return state_.ResultCode = 0;
  });
}

// Computes the shifted average for a whole series. The plain path needs input and output of equal
// length, an average that AverageSlots can form and a factor of type Double; otherwise the element
// path works through the matching series method and a work array.
double Class1::EnvelopeSingle_(Variant& Metod, Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                               Variant& Procent) {
  return SeriesFrame(OutMas, [&] {
    const std::int64_t n = BoundsOf(OutMas).Count();
    const char letter = Letter(Metod, "MmEeLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);
    if (PercentOutOfRange(Procent)) return state_.ResultCode = Pack(codes::PercentOutOfRange, 0, 0);
    if (PlainPath path{OutMas, {&InpArray}}; path && static_cast<std::int64_t>(path.In(0).size()) == n) {
      std::vector<double>& w = path.Work();
      w.resize(path.In(0).size());
      const Average kind = letter == 'M'   ? Average::Simple
                           : letter == 'E' ? Average::Exponential
                                           : Average::Linear;
      if (AverageSlots(kind, path.In(0).data(), w.size(), Lag, w.data())) {
        const Bounds ib = BoundsOf(InpArray);
        NoteCheck(ib.lower, ib.upper, 1, n);
        // The factor is formed, as on the element path, once the average has passed its check.
        const Variant f = pa::Div(pa::Add(Procent, I2(100)), I2(100));
        // The plain product is only formed with a Double factor; with another type the element
        // path multiplies the Variants.
        if (f.Type() == VarType::Double) {
          const double factor = f.AsDouble();
          // The self-comparison below is false for NaN, so a slot without an average becomes Null
          // instead of passing NaN on. An average of exactly 0 also becomes Null, as in the
          // element loop.
          std::vector<double>& out = path.Slots();
          // Empty and the Integer 0 both equal 0.
          for (std::size_t p = 0; p < out.size(); ++p)
            out[p] = w[p] == w[p] && w[p] != 0 ? factor * w[p] : mark::Null();
          if (path.Commit()) return state_.ResultCode = 0;
        }
      }
    }
    // The work array is addressed from 1 to n whatever the bounds of OutMas, so only the writes
    // add its lower bound.
    Variant a = WorkArray(n);
    state_.ResultCode = letter == 'M'   ? MvAvgSingle_(InpArray, a, Lag)
                        : letter == 'E' ? ExpMvAvgSingle_(InpArray, a, Lag)
                                        : LinWgtMvAvgSingle_(InpArray, a, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const Variant f = pa::Div(pa::Add(Procent, I2(100)), I2(100));
    const SafeArray& w = a.Array();
    SafeArray& out = OutMas.Array();
    const std::int64_t lower = BoundsOf(OutMas).lower;
    for (std::int64_t p = 1; p <= n; ++p) {
      const Variant& v = El(w, p);
      if (Holds(pa::Ne(v, I2(0))))
        PutDouble(out, lower + p - 1, pa::CDbl(pa::Mul(f, v)));
      else
        Put(out, lower + p - 1, Variant::Null());
    }
    return state_.ResultCode = 0;
  });
}

// Adds a multiple of the standard deviation to the average of the same window. The sign of
// Deviations picks the side: average 10, deviation 2 and multiple 2 give 14, multiple -2 gives 6.
// The width and percent methods obtain their lower band that way.
double Class1::BollingerBand_(Variant& InpArray, std::int32_t& Lag, Variant& Deviations, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    Checked(Deviations);  // a NaN multiple is an overflow, as a NaN element is
    double a = 0, s = 0;
    state_.ResultCode = MvAvg_(InpArray, Lag, a);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = StdDev_(InpArray, Lag, s);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Out = pa::CDbl(pa::Add(Variant(a), pa::Mul(Deviations, Variant(s))));
    return state_.ResultCode = 0;
  });
}

// Expresses the distance between the bands as a percentage of the average. Each band call works
// out the average and deviation again, so the first code that is not 0 from any of the three calls
// ends the method.
double Class1::BollingerBandWidth_(Variant& InpArray, std::int32_t& Lag, Variant& Deviations, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    Checked(Deviations);  // a NaN multiple is an overflow, as a NaN element is
    // The lower band lies as many deviations below as the upper one above.
    Variant d = pa::Neg(Deviations);
    double a = 0, u = 0, w = 0;
    state_.ResultCode = MvAvg_(InpArray, Lag, a);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = BollingerBand_(InpArray, Lag, Deviations, u);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = BollingerBand_(InpArray, Lag, d, w);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // With average 10 and bands 14 and 6 the width is (14 - 6) * 100 / 10 = 80. An average of 0
    // cannot be a divisor and gives 0 here, while the series method stores Null.
    Out = a != 0 ? DivD(Finite(Finite(u - w) * 100), a) : 0.0;
    return state_.ResultCode = 0;
  });
}

// Places the window's last price between the bands: 0 at the lower, 100 at the upper, and beyond
// these when the price lies outside. With bands 6 and 14 a price of 12 gives (12 - 6) * 100 / 8 =
// 75.
double Class1::BollingerBandPercent_(Variant& InpArray, std::int32_t& Lag, Variant& Deviations, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    Checked(Deviations);  // a NaN multiple is an overflow, as a NaN element is
    Variant d = pa::Neg(Deviations);
    const std::int32_t lb = pa::LBound(InpArray);
    double u = 0, w = 0;
    state_.ResultCode = BollingerBand_(InpArray, Lag, Deviations, u);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = BollingerBand_(InpArray, Lag, d, w);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The order of the cases matters: an upper band of 0 gives 0 even when the width is 0 too.
    // Bands that coincide elsewhere give 50, the middle, instead of a division by zero.
    if (u == 0)
      Out = 0;
    else if (u - w == 0)
      Out = 50;
    else
      Out = pa::CDbl(
          pa::Div(pa::Mul(pa::Sub(El(InpArray.Array(), std::int64_t{lb} + Lag - 1), Variant(w)), I2(100)),
                  Variant(u - w)));
    return state_.ResultCode = 0;
  });
}

// Stores one band for every point, Null where no full window ends yet. The width and percent
// series call this twice on their element paths, with the multiple and its negation, so those
// Nulls reach them as well.
double Class1::BollingerBandSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                    Variant& Deviations) {
  return SeriesFrame(OutMas, [&] {
    Checked(Deviations);  // a NaN multiple is an overflow, as a NaN element is
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ob.Count();
    double deviations = 0;
    if (PlainPath path{OutMas, {&InpArray}}; path && PlainNumber(Deviations, deviations) && Lag >= 2 &&
                                             static_cast<std::int64_t>(path.In(0).size()) == n && n >= Lag) {
      const std::vector<double>& x = path.In(0);
      const auto lag = static_cast<std::size_t>(Lag);
      // Safe from wrapping only because n >= Lag was tested in the condition above.
      const std::size_t windows = x.size() - lag + 1;
      std::vector<double>& a = path.Work();
      std::vector<double>& s = path.Work();
      a.resize(windows);
      s.resize(windows);
      if (WindowAverages(x.data(), windows, lag, a.data()) &&
          WindowStdDevs(x.data(), lag - 1, windows, lag, s.data())) {
        std::vector<double>& out = path.Out();
        // For p = lag - 1 the index p - lag + 1 passes through an unsigned wrap and still comes
        // out as 0, the first window. Smaller p take the Null branch and never reach it.
        for (std::size_t p = 0; p < out.size(); ++p)
          out[p] = p + 1 < lag ? mark::Null() : a[p - lag + 1] + deviations * s[p - lag + 1];
        if (path.Commit()) {
          // The check is noted only once the outputs are committed; otherwise the element path
          // runs and its average method meets the input itself.
          const Bounds ib = BoundsOf(InpArray);
          NoteCheck(ib.lower, ib.upper, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }
    Variant a = WorkArray(n), s = WorkArray(n);
    state_.ResultCode = MvAvgSingle_(InpArray, a, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = StdDevSingle_(InpArray, s, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    // The work arrays are Empty where the lag is not yet filled. Empty would count as 0 in the
    // sum, so it is tested for and turned into Null.
    for (std::int64_t p = 1; p <= n; ++p) {
      const Variant& av = El(a.Array(), p);
      const Variant& sv = El(s.Array(), p);
      if (av.IsEmpty() || sv.IsEmpty())
        Put(out, ob.lower + p - 1, Variant::Null());
      else
        Put(out, ob.lower + p - 1, pa::Add(av, pa::Mul(Deviations, sv)));
    }
    return state_.ResultCode = 0;
  });
}

// Gives the band width in percent of the average for every point. The plain path forms both bands
// from one set of averages and deviations; the element path builds three work arrays through the
// series methods.
double Class1::BollingerBandWidthSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                         Variant& Deviations) {
  return SeriesFrame(OutMas, [&] {
    Checked(Deviations);  // a NaN multiple is an overflow, as a NaN element is
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ob.Count();
    // Negated before a path is chosen, so an error raised by the negation appears whichever path
    // would have run.
    Variant d = pa::Neg(Deviations);
    double deviations = 0;
    // Left unset on purpose of the condition below: BandWindows assigns them, and the && chain
    // lets the block run only after it has returned true.
    std::vector<double>*avg, *dev;
    if (PlainPath path{OutMas, {&InpArray}};
        path && PlainNumber(Deviations, deviations) && BandWindows(path, Lag, n, avg, dev)) {
      const auto lag = static_cast<std::size_t>(Lag);
      std::vector<double>& out = path.Slots();
      for (std::size_t p = 0; p < out.size(); ++p) {
        if (p + 1 < lag) {
          out[p] = mark::Null();
          continue;
        }
        const double av = (*avg)[p + 1 - lag], sv = (*dev)[p + 1 - lag];
        // Both bands are formed and then subtracted, as on the element path; shortening this to 2
        // * deviations * sv could round differently.
        const double upper = av + deviations * sv, lower = av + -deviations * sv;
        out[p] = av != 0 ? ((upper - lower) * 100) / av : mark::Null();
      }
      if (path.Commit()) {
        const Bounds ib = BoundsOf(InpArray);
        NoteCheck(ib.lower, ib.upper, 1, n);
        return state_.ResultCode = 0;
      }
    }
    Variant a = WorkArray(n), u = WorkArray(n), w = WorkArray(n);
    state_.ResultCode = MvAvgSingle_(InpArray, a, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = BollingerBandSingle_(InpArray, u, Lag, Deviations);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = BollingerBandSingle_(InpArray, w, Lag, d);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 1; p <= n; ++p) {
      const Variant& av = El(a.Array(), p);
      // An Empty average equals 0, so the points before the first full window take the Null branch
      // and their Null bands are not used.
      if (Holds(pa::Ne(av, I2(0))))
        Put(out, ob.lower + p - 1,
            pa::Div(pa::Mul(pa::Sub(El(u.Array(), p), El(w.Array(), p)), I2(100)), av));
      else
        Put(out, ob.lower + p - 1, Variant::Null());
    }
    return state_.ResultCode = 0;
  });
}

// Gives the position of each price between its bands. Here an upper band of 0 is stored as Null,
// whereas the window method returns 0.
double Class1::BollingerBandPercentSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                           Variant& Deviations) {
  return SeriesFrame(OutMas, [&] {
    Checked(Deviations);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ob.Count();
    Variant d = pa::Neg(Deviations);
    double deviations = 0;
    std::vector<double>*avg, *dev;
    if (PlainPath path{OutMas, {&InpArray}};
        path && PlainNumber(Deviations, deviations) && BandWindows(path, Lag, n, avg, dev)) {
      const std::vector<double>& x = path.In(0);
      const auto lag = static_cast<std::size_t>(Lag);
      std::vector<double>& out = path.Slots();
      for (std::size_t p = 0; p < out.size(); ++p) {
        if (p + 1 < lag) {
          out[p] = mark::Null();
          continue;
        }
        const double av = (*avg)[p + 1 - lag], sv = (*dev)[p + 1 - lag];
        const double upper = av + deviations * sv, lower = av + -deviations * sv;
        const double width = upper - lower;
        // A flat series of 5 has both bands at 5 and gives 50; a flat series of 0 has an upper
        // band of 0 and gives Null, since that test comes first. The 50 is marked as an Integer to
        // match the I2(50) of the element path.
        out[p] = upper == 0 ? mark::Null() : width == 0 ? mark::Integer(50) : ((x[p] - lower) * 100) / width;
      }
      if (path.Commit()) {
        const Bounds ib = BoundsOf(InpArray);
        NoteCheck(ib.lower, ib.upper, 1, n);
        return state_.ResultCode = 0;
      }
    }
    Variant u = WorkArray(n), w = WorkArray(n);
    state_.ResultCode = BollingerBandSingle_(InpArray, u, Lag, Deviations);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = BollingerBandSingle_(InpArray, w, Lag, d);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const Bounds ib = BoundsOf(InpArray);
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 1; p <= n; ++p) {
      const Variant& uv = El(u.Array(), p);
      const Variant& wv = El(w.Array(), p);
      // Written as "not unequal" because a comparison with Null does not hold: a Null band then
      // lands in this branch along with 0. Testing for equality would let Null through to the
      // arithmetic below.
      if (!Holds(pa::Ne(uv, I2(0)))) {
        Put(out, ob.lower + p - 1, Variant::Null());
        continue;
      }
      const Variant width = pa::Sub(uv, wv);
      // Equal bands would make the divisor 0, so the middle value is stored instead.
      if (Holds(pa::Eq(width, I2(0))))
        Put(out, ob.lower + p - 1, I2(50));
      else
        Put(out, ob.lower + p - 1, pa::Div(pa::Mul(pa::Sub(El(in, ib.lower + p - 1), wv), I2(100)), width));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
