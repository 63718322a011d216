// Counters of the calls that read or write cells through ranges, for benchmarks that want to
// see how many trips to the grid an operation makes. A read is a call of `Value`, `Value2`,
// `Formula` or `Text`; a write is a call of `SetValue` (and the setters that go through it), or
// a change of formats or borders. A call counts once, whatever the number of cells it covers.
#pragma once

#include <cstdint>

namespace platform::host {

struct CellCounts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
};

// The counts since the process started or since the last reset (one set for the process).
CellCounts CellCallCounts() noexcept;
void ResetCellCallCounts() noexcept;

namespace detail {
void CountCellRead() noexcept;
// Counts a write call; the writes it makes on the way (a border's edges through the formats)
// do not count again.
class CellWriteCall {
 public:
  CellWriteCall() noexcept;
  ~CellWriteCall();
  CellWriteCall(const CellWriteCall&) = delete;
  CellWriteCall& operator=(const CellWriteCall&) = delete;
};
}  // namespace detail

}  // namespace platform::host
