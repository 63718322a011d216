/*
 * Swaps the two dimensions of an array, each keeping its own bounds; an array with any other
 * number of dimensions raises an error.
 */
#include "common/transposed.h"

#include "platform/automation/error.h"

namespace common {

namespace pa = platform::automation;

pa::SafeArray Transposed(const pa::SafeArray& a) {
  if (a.Dimensions() != 2) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  // Source bounds (1 to 2, 0 to 3) become (0 to 3, 1 to 2).
  pa::SafeArray t(pa::VarType::Variant,
                  {pa::ArrayBound{a.LBound(2), a.UBound(2)}, pa::ArrayBound{a.LBound(1), a.UBound(1)}});
  for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i)
    for (std::int32_t j = a.LBound(2); j <= a.UBound(2); ++j) t.Set(j, i, a.Get(i, j));
  return t;
}

}  // namespace common
