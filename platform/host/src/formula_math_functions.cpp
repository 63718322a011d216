// The number and finance functions of the second table: CEILING, FLOOR, SQRT, PI, FV, PV and
// RATE.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "formula_evaluator.h"

namespace platform::host::detail {

using namespace platform::automation;

namespace {

// A number to 15 significant digits: a quotient a rounding away from a whole number is it.
double Digits15(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  return std::strtod(buf, nullptr);
}

// Growth over n periods, (1 + rate)^n, and the annuity factor ((1 + rate)^n - 1) / rate.
double Growth(double rate, double n) { return std::exp(n * std::log1p(rate)); }
double Annuity(double rate, double n) { return std::expm1(n * std::log1p(rate)) / rate; }

}  // namespace

Variant Evaluator::Multiple(const Node& n, bool up) {
  double x, step;
  Variant error;
  if (!NumberArg(n, 0, x, error) || !NumberArg(n, 1, step, error)) return error;
  if (x == 0) return 0.0;
  if (step == 0) return up ? Variant(0.0) : Err(CellError::Div0);
  if (x > 0 && step < 0) return Err(CellError::Num);
  // Negative numbers with a positive step go up towards zero (CEILING) or down away from it.
  const double q = Digits15(x / step);
  return Checked(Digits15((up ? std::ceil(q) : std::floor(q)) * step));
}

Variant Evaluator::Ceiling(const Node& n) { return Multiple(n, true); }

Variant Evaluator::Floor(const Node& n) { return Multiple(n, false); }

Variant Evaluator::Sqrt(const Node& n) {
  double x;
  Variant error;
  if (!NumberArg(n, 0, x, error)) return error;
  if (x < 0) return Err(CellError::Num);
  return std::sqrt(x);
}

Variant Evaluator::Pi(const Node&) { return 3.14159265358979323846; }

Variant Evaluator::Fv(const Node& n) {
  double rate, periods, payment, present, type;
  Variant error;
  if (!NumberArg(n, 0, rate, error) || !NumberArg(n, 1, periods, error) || !NumberArg(n, 2, payment, error) ||
      !NumberArg(n, 3, present, error) || !NumberArg(n, 4, type, error))
    return error;
  if (rate == 0) return Checked(-(present + payment * periods));
  if (rate <= -1) return Err(CellError::Num);
  const double due = type != 0 ? 1 + rate : 1;
  return Checked(-(present * Growth(rate, periods) + payment * due * Annuity(rate, periods)));
}

Variant Evaluator::Pv(const Node& n) {
  double rate, periods, payment, future, type;
  Variant error;
  if (!NumberArg(n, 0, rate, error) || !NumberArg(n, 1, periods, error) || !NumberArg(n, 2, payment, error) ||
      !NumberArg(n, 3, future, error) || !NumberArg(n, 4, type, error))
    return error;
  if (rate == 0) return Checked(-(future + payment * periods));
  if (rate <= -1) return Err(CellError::Num);
  const double due = type != 0 ? 1 + rate : 1;
  return Checked(-(future + payment * due * Annuity(rate, periods)) / Growth(rate, periods));
}

Variant Evaluator::Rate(const Node& n) {
  double periods, payment, present, future, type, guess;
  Variant error;
  if (!NumberArg(n, 0, periods, error) || !NumberArg(n, 1, payment, error) ||
      !NumberArg(n, 2, present, error) || !NumberArg(n, 3, future, error) || !NumberArg(n, 4, type, error) ||
      !NumberArg(n, 5, guess, error, 0.1))
    return error;
  if (periods <= 0) return Err(CellError::Num);
  const bool due = type != 0;
  // The balance after the periods at a rate, zero at the answer; Newton's method from the
  // guess, the slope taken numerically (the closed form loses digits near a zero rate).
  auto balance = [&](double r) {
    if (std::fabs(r) < 1e-10) return present + payment * periods + future;
    return present * Growth(r, periods) + payment * (due ? 1 + r : 1) * Annuity(r, periods) + future;
  };
  if (balance(0) == 0) return 0.0;  // the payments alone settle it
  double r = guess;
  int close = 0;
  for (int iteration = 0; iteration < 200; ++iteration) {
    if (r <= -1) return Err(CellError::Num);
    const double f = balance(r);
    const double h = std::max(1e-7, std::fabs(r) * 1e-7);
    const double slope = (balance(r + h) - balance(r - h)) / (2 * h);
    if (slope == 0 || !std::isfinite(f) || !std::isfinite(slope)) return Err(CellError::Num);
    const double next = r - f / slope;
    if (!std::isfinite(next)) return Err(CellError::Num);
    // Near the answer each step doubles the digits: two steps after a small one are exact.
    if (std::fabs(next - r) <= 1e-9 * std::max(1.0, std::fabs(next))) ++close;
    if (close == 2) return next;
    r = next;
  }
  return Err(CellError::Num);
}

}  // namespace platform::host::detail
