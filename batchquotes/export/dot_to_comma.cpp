// Ctavex.DotToComma: the decimal point of a value's text turned into a comma, for the files
// whose readers expect one.
#include <algorithm>
#include <string>

#include "../macros/ctavex_failure.h"
#include "writers.h"

namespace massivo {

Variant DotToComma(std::string& value) {
  return detail::Raising("DotToComma", [&] {
    std::string text = value;
    std::replace(text.begin(), text.end(), '.', ',');
    return Variant(std::move(text));
  });
}

}  // namespace massivo
