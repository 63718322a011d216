// The transposed copy of a two-dimensional table, as the add-ins' `TransMatrix` makes it.
#pragma once

#include "platform/automation/safearray.h"

namespace common {

// Rows become columns: element (j, i) of the copy is element (i, j) of `table`, each dimension
// keeping its bounds. A table of other than two dimensions is out of range (9).
platform::automation::SafeArray Transposed(const platform::automation::SafeArray& a);

}  // namespace common
