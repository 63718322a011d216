// The kinds of deal that `CPortfolio::PrimaryPut` holds while one is under way: the callers set it
// before each booking, and the deal dialog, the cost routine and the cash booking choose their
// rules by it. The values are the property's own (the host's macros read and write the number).
#pragma once

#include <cstdint>

namespace hdvo {

enum DealKind : std::int16_t {
  kDealOpen = 0,             // open a position: buy or sell short
  kDealCurrentHolding = 1,   // enter a holding as it stands (also the import's rows)
  kDealExerciseOrClose = 2,  // exercise or close a derivative
  kDealClose = 3,            // close a position: sell or buy to cover
  kDealTransfer = 4,         // move holdings or money between portfolios
};

}  // namespace hdvo
