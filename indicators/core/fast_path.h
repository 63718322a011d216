// The plain-number path of the series kernels: a series whose elements all convert to a Double
// exactly as the Variant arithmetic would read them is read into a contiguous buffer of numbers,
// and many windows are summed side by side from there in vector lanes. Results are
// bit-identical to the element-by-element path; every window keeps its own order of additions.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/automation/safearray.h"

namespace tavex::detail {

// On by default; tests switch it off to compare both paths.
bool FastPathEnabled() noexcept;
void SetFastPathEnabled(bool on) noexcept;

// The vector width the window sums use: the widest the processor has, up to a limit that tests
// lower to check every width against the element-by-element path.
enum class Isa { Baseline, Avx2, Avx512 };
void SetIsaLimit(Isa limit) noexcept;

// Copies the elements into `out` when each is a Double, or an Empty, Boolean, Byte, Integer,
// Long, Single or Date, whose sum with a Double (and product with one) the Variant arithmetic
// forms in Double precision from the same value. False for anything else (text, Null,
// Currency, error values, objects), leaving `out` unspecified.
bool ReadNumbers(const platform::automation::SafeArray& a, std::vector<double>& out);

// out[w] = (((0 + x[w]) + x[w + 1]) + ... + x[w + lag - 1]) / lag for w = 0 .. windows - 1;
// true when every result is finite.
bool WindowAverages(const double* x, std::size_t windows, std::size_t lag, double* out);

// For the windows ending at x[e] for e = first .. first + windows - 1, summed downwards:
// mean = (((0 + x[e]) + x[e - 1]) + ... + x[e - lag + 1]) / lag, then the total of
// ((x[k] - mean)^2) / lag in the same order; out[w] = the square root of the total. True when
// every result is finite.
bool WindowStdDevs(const double* x, std::size_t first, std::size_t windows, std::size_t lag, double* out);

// MvAvgSingle_ straight from Variant elements to Variant outputs, in rounds that stay in the
// cache: out[w] := the average of window w (WindowAverages) for w = 0 .. windows - 1; `out` has
// at least `windows` elements. Short periods read, sum and write in one pass, with vector moves
// of the Variants themselves. False when an element is no plain number (as ReadNumbers) or an
// average is not finite; the outputs of earlier rounds are then written already (the caller's
// element-by-element run writes every one of them again).
bool MovingAverages(const platform::automation::SafeArray& in, std::size_t lag, std::size_t windows,
                    std::span<platform::automation::Variant> out);

// StdDevSingle_ the same way: out[w] := the deviation of the window ending at element
// w + lag - 1 (WindowStdDevs), for every such window of `in`.
bool MovingStdDevs(const platform::automation::SafeArray& in, std::size_t lag,
                   std::span<platform::automation::Variant> out);

// Long series of MovingAverages are split into contiguous runs of windows that a few threads
// compute at once (one thread's memory bandwidth bounds the short periods), no more than the
// cores the process may run on. Workers handle a block of windows only when its inputs are all
// Doubles and its outputs hold no heap value; other blocks go to the calling thread after the
// join, in series order. The route is taken
// when windows x (lag + 16) reaches `min_work` and there is more than one block; `threads`
// threads at most in all (1: never), `block` windows checked and computed at a time. Tests
// lower the limits so that small arrays take the route.
struct ParallelLimits {
  std::size_t min_work;
  unsigned threads;
  std::size_t block;
};
ParallelLimits DefaultParallelLimits() noexcept;
void SetParallelLimits(const ParallelLimits& limits) noexcept;

// Work buffers of the calling thread, kept between calls so that large series do not fault in
// fresh pages on every call. Slot 0 holds the input numbers, slot 1 the results.
std::vector<double>& Buffer(int slot);

}  // namespace tavex::detail
