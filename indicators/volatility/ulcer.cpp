// The ulcer index: the root mean square of the drawdowns from the highest close so far.
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

double Class1::UlcerIndexSingle_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count(), m = ob.Count();
    if (m < 3 || n < 3) return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 3);
    if (m != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // Position p divides by p - 1: the first close's drawdown (always 0) is left out.
    const auto walk = [&](auto&& close, auto&& put) {
      double highest = close(0), squares = 0;
      for (std::int64_t p = 1; p < n; ++p) {
        const double c = close(p);
        if (c > highest) highest = c;
        const double r = Finite(100 * DivD(Finite(c - highest), highest));
        squares = Finite(squares + std::pow(r, 2));
        put(p, std::pow(squares / static_cast<double>(p), 0.5));
      }
    };
    if (PlainPath path{OutMas, {&CloseRange}}) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Slots();
      out[0] = mark::Null();
      std::uint64_t bad = 0;
      // The same walk on Doubles, its checks gathered instead of raised.
      double highest = x[0], squares = 0;
      for (std::size_t p = 1; p < x.size(); ++p) {
        const double c = x[p];
        if (c > highest) highest = c;
        const double r = 100 * ((c - highest) / highest);
        squares = squares + std::pow(r, 2);
        TrackFinite(bad, r);
        TrackFinite(bad, squares);
        out[p] = std::pow(squares / static_cast<double>(p), 0.5);
        TrackFinite(bad, out[p]);
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }
    const SafeArray& in = CloseRange.Array();
    SafeArray& out = OutMas.Array();
    const double first = pa::CDbl(El(in, ib.lower));
    Put(out, ob.lower, Variant::Null());
    walk([&](std::int64_t p) { return p == 0 ? first : pa::CDbl(El(in, ib.lower + p)); },
         [&](std::int64_t p, double v) { PutDouble(out, ob.lower + p, v); });
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
