// Aroon up, down and oscillator over 15 bars.
#include <vector>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// 100 when bar 15 reaches the extreme of bars 1 to 14 (ties included), else
// (14 - bars since the latest occurrence of that extreme) x 100 / 14.
template <class At, class Beats, class Equal>
double AroonValue(At at, Beats beats, Equal equal) {
  // The seed is bar 1 and beats is strict, so an equal later bar leaves m as it is. The loop
  // settles only the value of the extreme; where it last occurs is found by the second loop.
  double m = at(1);
  for (std::int32_t j = 1; j <= 14; ++j)
    if (beats(j, m)) m = at(j);
  // Bar 15 is kept out of the scan above so that it can be tested against the 14 bars before it.
  // Reaching their extreme ends the search with the top score.
  if (beats(15, m) || equal(15, m)) return 100;
  std::int32_t since = 0;
  // Running upward and overwriting since on each match leaves the distance of the latest match.
  // With the extreme at bars 4 and 10, since is first 11 and then 5.
  for (std::int32_t j = 1; j <= 14; ++j)
    if (equal(j, m)) since = 15 - j;
  // The cast comes before the division, so the fraction is kept: since = 5 gives 9 x 100 / 14,
  // about 64.3. An extreme last seen at bar 1 has since = 14 and gives 0.
  return static_cast<double>(14 - since) * 100 / 14;
}

// The window method on an array read at its literal indices 1 to 15.
double AroonOfVariants(const SafeArray& w, bool up) {
  // The running extreme is held as a Double, but each comparison goes back to the stored element
  // and sets it against that Double under the Variant rules.
  return AroonValue([&](std::int32_t j) { return pa::CDbl(El(w, j)); },
                    [&](std::int32_t j, double m) {
                      return Holds(up ? pa::Gt(El(w, j), Variant(m)) : pa::Lt(El(w, j), Variant(m)));
                    },
                    [&](std::int32_t j, double m) { return Holds(pa::Eq(El(w, j), Variant(m))); });
}

// The same over x[s .. s + 15).
double AroonOfDoubles(const double* x, bool up) {
  // AroonValue counts bars from 1 and x from 0, hence j - 1 in all three callbacks.
  return AroonValue([&](std::int32_t j) { return x[j - 1]; },
                    [&](std::int32_t j, double m) { return up ? x[j - 1] > m : x[j - 1] < m; },
                    [&](std::int32_t j, double m) { return x[j - 1] == m; });
}

}  // namespace

// Only the count is checked here, while the values are read at indices 1 to 15 whatever the lower
// bound is. In a longer array numbered from 1, the values after the fifteenth have no effect.
double Class1::AroonUp_(Variant& HighRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const std::int64_t n = BoundsOf(HighRange).Count();
    if (n < 15) return state_.ResultCode = Pack(codes::FewerThan15, Narrow(n), 15);
    Out = AroonOfVariants(HighRange.Array(), true);
    return state_.ResultCode = 0;
  });
}

double Class1::AroonDown_(Variant& LowRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const std::int64_t n = BoundsOf(LowRange).Count();
    if (n < 15) return state_.ResultCode = Pack(codes::FewerThan15, Narrow(n), 15);
    Out = AroonOfVariants(LowRange.Array(), false);
    return state_.ResultCode = 0;
  });
}

// Both window methods run on the caller's arrays and write to locals, so Out stays 0 unless both
// succeed. A high at its extreme (100) with a low whose extreme was last at bar 1 (0) gives 100.
double Class1::AroonOscillator_(Variant& HighRange, Variant& LowRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const std::int64_t nh = BoundsOf(HighRange).Count(), nl = BoundsOf(LowRange).Count();
    if (nh < 15 || nl < 15) return state_.ResultCode = Pack(codes::FewerThan15, Narrow(nh), 15);
    double up = 0, down = 0;
    state_.ResultCode = AroonUp_(HighRange, up);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = AroonDown_(LowRange, down);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Out = up - down;
    return state_.ResultCode = 0;
  });
}

// Up drives the Double path and Window the element path, so the two arguments must describe the
// same direction. If the plain path is unavailable or Commit returns false, the element loop
// computes the windows again. It copies 15 elements into a work array numbered from 1, because
// Window reads literal indices. With 20 inputs and 20 outputs, both numbered from 1, s runs from 1
// to 6 and k from 15 to 20; outputs 1 to 14 are not written.
#define TAVEX_AROON_SERIES(Name, Range, Window, Up)                                                  \
  double Class1::Name(Variant& Range, Variant& OutMas) {                                             \
    return SeriesFrame(OutMas, [&] {                                                                 \
      const Bounds ib = BoundsOf(Range), ob = BoundsOf(OutMas);                                      \
      if (ob.Count() < 15 || ib.Count() < 15)                                                        \
        return state_.ResultCode = Pack(codes::FewerThan15, Narrow(ib.Count()), 15);                 \
      /* The window ending at input point p lands at output point p; a shorter output ends early. */ \
      if (PlainPath path{OutMas, {&Range}}) {                                                        \
        const std::vector<double>& x = path.In(0);                                                   \
        std::vector<double>& out = path.Out();                                                       \
        for (std::size_t s = 0; s + 15 <= x.size() && s + 15 <= out.size(); ++s)                     \
          out[s + 14] = AroonOfDoubles(x.data() + s, Up);                                            \
        if (path.Commit()) return state_.ResultCode = 0;                                             \
      }                                                                                              \
      const SafeArray& in = Range.Array();                                                           \
      SafeArray& out = OutMas.Array();                                                               \
      Variant window = WorkArray(15);                                                                \
      for (std::int64_t s = ib.lower, k = std::int64_t{ob.lower} + 14;                               \
           s <= std::int64_t{ib.upper} - 14 && k <= ob.upper; ++s, ++k) {                            \
        for (std::int32_t j = 1; j <= 15; ++j) window.Array().At(j) = RawEl(in, s + j - 1);          \
        double value = 0;                                                                            \
        /* A window that fails ends the run with its code; the values written so far stay. */        \
        state_.ResultCode = Window(window, value);                                                   \
        if (state_.ResultCode != 0) return state_.ResultCode;                                        \
        PutDouble(out, k, value);                                                                    \
      }                                                                                              \
      return state_.ResultCode = 0;                                                                  \
    });                                                                                              \
  }

TAVEX_AROON_SERIES(AroonUpSingle_, HighRange, AroonUp_, true)
TAVEX_AROON_SERIES(AroonDownSingle_, LowRange, AroonDown_, false)

#undef TAVEX_AROON_SERIES

}  // namespace tavex
