// The nesting depth of a page's elements as the parser would build them, found before parsing.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::html::detail {

// The deepest nesting of elements in `text`; the pass stops as soon as it passes `stop_after`.
std::size_t NestingDepth(std::string_view text, std::size_t stop_after);

}  // namespace platform::html::detail
