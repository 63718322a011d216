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
    // Position p divides by p - 1: the first close's drawdown (always 0) is left out. The
    // square is the product and the power 0.5 the square root, both correctly rounded; the
    // mean of the squares is never below 0.
    const auto walk = [&](auto&& close, auto&& put) {
      double highest = close(0), squares = 0;
      for (std::int64_t p = 1; p < n; ++p) {
        const double c = close(p);
        if (c > highest) highest = c;
        const double r = Finite(100 * DivD(Finite(c - highest), highest));
        squares = Finite(squares + r * r);
        put(p, std::sqrt(squares / static_cast<double>(p)));
      }
    };
    if (BlockPath path{OutMas, {&CloseRange}}) {
      // The same walk on Doubles, its checks gathered instead of raised.
      double state[2] = {0, 0};  // the highest close so far, the sum of squares
      const auto step = [&](const double* const* in, double* o, std::size_t count, std::size_t start) {
        const double* __restrict x = in[0];
        double* __restrict v = o;
        std::uint64_t bad = 0;
        double highest = state[0], squares = state[1];
        std::size_t k = 0;
        if (start == 0) {
          highest = x[0];
          v[0] = mark::Null();
          k = 1;
        }
        for (; k < count; ++k) {
          const double c = x[k];
          if (c > highest) highest = c;
          const double r = 100 * ((c - highest) / highest);
          squares = squares + r * r;
          TrackFinite(bad, r);
          TrackFinite(bad, squares);
          v[k] = std::sqrt(squares / static_cast<double>(start + k));
        }
        state[0] = highest;
        state[1] = squares;
        return bad;
      };
      if (path.Run(0, path.InCount(0), {0}, 0, step)) return state_.ResultCode = 0;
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
