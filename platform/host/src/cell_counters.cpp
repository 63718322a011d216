/*
 * Tallies cell reads and writes from all threads in process-wide counters that can be read or
 * zeroed at any time.
 */
#include "platform/host/cell_counters.h"

#include <atomic>

namespace platform::host {

namespace {
std::atomic<std::uint64_t> reads{0};
std::atomic<std::uint64_t> writes{0};
thread_local int write_depth = 0;
}  // namespace

CellCounts CellCallCounts() noexcept {
  // Two separate loads: calls running meanwhile may show in one count alone.
  return {reads.load(std::memory_order_relaxed), writes.load(std::memory_order_relaxed)};
}

void ResetCellCallCounts() noexcept {
  reads.store(0, std::memory_order_relaxed);
  writes.store(0, std::memory_order_relaxed);
}

namespace detail {
void CountCellRead() noexcept { reads.fetch_add(1, std::memory_order_relaxed); }
CellWriteCall::CellWriteCall() noexcept {
  // Only a thread's outermost write counts: three nested ones take the depth 0, 1, 2 and add one.
  if (write_depth++ == 0) writes.fetch_add(1, std::memory_order_relaxed);
}
CellWriteCall::~CellWriteCall() { --write_depth; }
}  // namespace detail

}  // namespace platform::host
