// The plain-number path of the series kernels: a series whose elements all convert to a Double
// exactly as the Variant arithmetic would read them is copied once into a contiguous buffer,
// and the windows are summed from there. Results are bit-identical to the element-by-element
// path; every window keeps its own order of additions.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/automation/safearray.h"

namespace tavex::detail {

// On by default; tests switch it off to compare both paths.
bool FastPathEnabled() noexcept;
void SetFastPathEnabled(bool on) noexcept;

// Copies the elements into `out` when each is a Double, or an Empty, Boolean, Byte, Integer,
// Long, Single or Date, whose sum with a Double (and product with one) the Variant arithmetic
// forms in Double precision from the same value. False for anything else (text, Null,
// Currency, error values, objects), leaving `out` unspecified.
bool ReadNumbers(const platform::automation::SafeArray& a, std::vector<double>& out);

// out[w] = (((0 + x[w]) + x[w + 1]) + ... + x[w + lag - 1]) / lag for w = 0 .. windows - 1.
void WindowAverages(const double* x, std::size_t windows, std::size_t lag, double* out);

// For the windows ending at x[e] for e = first .. first + windows - 1, summed downwards:
// mean = (((0 + x[e]) + x[e - 1]) + ... + x[e - lag + 1]) / lag, then the total of
// ((x[k] - mean)^2) / lag in the same order; out[w] = the square root of the total.
void WindowStdDevs(const double* x, std::size_t first, std::size_t windows, std::size_t lag, double* out);

bool AllFinite(const double* x, std::size_t n) noexcept;

// Work buffers of the calling thread, kept between calls so that large series do not fault in
// fresh pages on every call. Slot 0 holds the input numbers, slot 1 the results.
std::vector<double>& Buffer(int slot);

// out[offset + i] := values[i] as Doubles, for a Variant array's elements.
void StoreDoubles(std::span<platform::automation::Variant> out, std::size_t offset, const double* values,
                  std::size_t n) noexcept;

}  // namespace tavex::detail
