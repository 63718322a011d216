// For the targets that read the lines of a history reply (a header line, then a row a line).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "cvdl/history_rows.h"

namespace fuzz {

// The lines with the rows after the header in the other order.
inline std::vector<std::string_view> Reversed(std::vector<std::string_view> lines) {
  if (lines.size() > 2) std::reverse(lines.begin() + 1, lines.end());
  return lines;
}

// The lines after the header that are not blank.
inline std::size_t RowLines(const std::vector<std::string_view>& lines) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) n += cvdl::IsBlankLine(lines[i]) ? 0 : 1;
  return n;
}

}  // namespace fuzz
