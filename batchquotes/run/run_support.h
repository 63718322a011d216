// What the run's files share: trace names of the window and texts as automation arrays.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"

namespace massivo::run {

inline std::string Trace(const char* procedure) {
  return std::string("Massivo.ProgressBarWindow.") + procedure;
}

// The texts as a one-dimensional array of Variants from 0.
inline platform::automation::Variant TextList(const std::vector<std::string>& texts) {
  auto list = platform::automation::SafeArray::Vector(0, static_cast<std::int32_t>(texts.size()) - 1);
  for (std::size_t i = 0; i < texts.size(); ++i)
    list.Set(static_cast<std::int32_t>(i), platform::automation::Variant(texts[i]));
  return platform::automation::Variant(std::move(list));
}

}  // namespace massivo::run
