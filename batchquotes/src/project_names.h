// The two workbook names that mark a batch-quotes project.
#pragma once

#include <cstdint>

#include "platform/host/fwd.h"

namespace massivo::detail {

// Defines `Massivo_RangeTicker` as the settings sheet's cell at (row, column), in the form
// "='Massivon Settings'!R1C1", and `Massivo_RangeDataSource` as the defaults row's data-source
// cell one row below and seven columns right of it.
void AddProjectNames(platform::host::Workbook& book, std::int32_t row = 1, std::int32_t column = 1);

}  // namespace massivo::detail
