// What the run's files share: trace names of the window and texts as automation arrays.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"
#include "platform/runtime/strings.h"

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

// Whether a row's DataFields text asks for the field code: one of its ";"-entries, trimmed,
// equals the code without regard to case.
inline bool AsksFor(const std::string& data_fields, const std::string& code) {
  const std::string wanted = platform::runtime::LCase(code);
  for (const std::string& entry : platform::runtime::Split(data_fields, ";"))
    if (platform::runtime::LCase(platform::runtime::Trim(entry)) == wanted) return true;
  return false;
}

// The number of the add-in's field codes (cell D5) a row's DataFields asks for, each once: the
// paste writes one column for each, so the data block a row owns is that wide. A repeated code
// or a code inside another entry ("o" in "oi") adds nothing.
inline std::int32_t RequestedWidth(const std::string& data_fields, const std::vector<std::string>& codes) {
  std::vector<std::string> seen;
  for (const std::string& code : codes) {
    const std::string key = platform::runtime::LCase(code);
    if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    if (AsksFor(data_fields, code)) seen.push_back(key);
  }
  return static_cast<std::int32_t>(seen.size());
}

}  // namespace massivo::run
