#include "platform/host/cell_counters.h"

#include <atomic>

namespace platform::host {

namespace {
std::atomic<std::uint64_t> reads{0};
std::atomic<std::uint64_t> writes{0};
}  // namespace

CellCounts CellCallCounts() noexcept {
  return {reads.load(std::memory_order_relaxed), writes.load(std::memory_order_relaxed)};
}

void ResetCellCallCounts() noexcept {
  reads.store(0, std::memory_order_relaxed);
  writes.store(0, std::memory_order_relaxed);
}

namespace detail {
void CountCellRead() noexcept { reads.fetch_add(1, std::memory_order_relaxed); }
void CountCellWrite() noexcept { writes.fetch_add(1, std::memory_order_relaxed); }
}  // namespace detail

}  // namespace platform::host
