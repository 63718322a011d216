// Least-squares line through the first Lag values against their positions 1 .. Lag.
#include <cmath>

#include "core/frame.h"

namespace tavex {

using namespace detail;

// Fits a straight line to the first Lag values and returns its end value, its slope or the
// correlation. Regression does the work for the three public methods, which differ in the
// RegressionOut they pass. A first pass gathers the means and the covariance, a second the spreads
// around those means, and slope and intercept follow from them.
double Class1::Regression(Variant& InpRange, std::int32_t Lag, double& Out, RegressionOut what) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds b = BoundsOf(InpRange);
    const std::int64_t count = b.Count();
    // Values beyond Lag are allowed and ignored; a range shorter than Lag is refused.
    if (count < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(count), Lag);
    const SafeArray& in = InpRange.Array();
    const double n = Lag;
    double sx = 0, sy = 0, sxy = 0;
    for (std::int64_t i = 1; i <= Lag; ++i) {
      const double x = static_cast<double>(i);
      const double y = pa::CDbl(El(in, b.lower + i - 1));
      sx = Finite(sx + x);
      sy = Finite(sy + y);
      sxy = Finite(sxy + Finite(y * x));
    }
    const double mx = DivD(sx, n), my = DivD(sy, n), mxy = DivD(sxy, n);
    const double cov = Finite(mxy - Finite(mx * my));
    double qx = 0, qy = 0;
    for (std::int64_t i = 1; i <= Lag; ++i) {
      const double dx = static_cast<double>(i) - mx;
      const double dy = Finite(pa::CDbl(El(in, b.lower + i - 1)) - my);
      qx = Finite(qx + dx * dx);
      qy = Finite(qy + Finite(dy * dy));
    }
    const double sdx = std::sqrt(DivD(qx, n)), sdy = std::sqrt(DivD(qy, n));
    double r = 0, slope = 0;
    // A flat series, or a Lag of 1, has no spread to divide by. Slope and correlation then stay 0
    // and the intercept becomes the mean, which Indicator returns.
    if (sdx != 0 && sdy != 0) {
      r = DivD(cov, Finite(sdx * sdy));
      slope = Finite(DivD(sdy, sdx) * r);
    }
    const double intercept = Finite(my - Finite(mx * slope));
    switch (what) {
      case RegressionOut::Indicator:
        // The line is read at position Lag: values 2, 4, 6 with Lag 3 give slope 2, intercept 0
        // and the result 6.
        Out = Finite(intercept + Finite(n * slope));
        break;
      case RegressionOut::Slope:
        Out = slope;
        break;
      case RegressionOut::Correlation:
        Out = r;
        break;
    }
    return state_.ResultCode = 0;
  });
}

double Class1::LinearRegressionIndicator_(Variant& InpRange, std::int32_t& Lag, double& Out) {
  return Regression(InpRange, Lag, Out, RegressionOut::Indicator);
}
double Class1::LinearRegressionSlope_(Variant& InpRange, std::int32_t& Lag, double& Out) {
  return Regression(InpRange, Lag, Out, RegressionOut::Slope);
}
// Delivers the correlation r with its sign, not its square.
double Class1::LinearRegressionSqd_(Variant& InpRange, std::int32_t& Lag, double& Out) {
  return Regression(InpRange, Lag, Out, RegressionOut::Correlation);
}

}  // namespace tavex
