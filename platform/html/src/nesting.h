// What a page will cost the parser, found in one cheap pass before parsing: how deep its
// elements nest and how much work the parser's scans of its open elements and of its list of
// formatting elements will take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::html::detail {

struct PageCost {
  std::size_t depth = 0;   // the deepest nesting of elements
  std::uint64_t work = 0;  // open elements scanned, summed over the page's tags
  // An element of SVG or MathML content takes the name of a table part, select, template or one
  // of the document's own elements. The parser picks its insertion mode by such names whatever
  // the namespace, then looks for an HTML element of the name that is not open and stops the
  // process (`<table><svg><select><foreignObject><select><tr>`).
  bool foreign_mode_name = false;
};

// The cost of parsing `text`; the pass stops as soon as the depth passes `max_depth` or the work
// passes `max_work` (the result then passes that limit), or at an element of foreign content
// that would stop the parser.
PageCost MeasurePage(std::string_view text, std::size_t max_depth, std::uint64_t max_work);

}  // namespace platform::html::detail
