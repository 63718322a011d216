// References as files and users write them (defined names, ranges typed in A1 or R1C1): a
// text that reads as a reference, written again area by area with each edge absolute or
// relative as it was read, reads back as the same areas with the same edges.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/host/address.h"
#include "platform/host/constants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ph = platform::host;
  if (size == 0 || size > 1024) return 0;
  const std::int32_t style = (data[0] & 1) ? ph::xl::R1C1 : ph::xl::A1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto ref = ph::ParseReference(text, style);
  if (!ref) return 0;
  FUZZ_CHECK(ref->absolute.size() == ref->areas.size(), "one set of edges per area", "text", text);
  std::string again;
  for (std::size_t i = 0; i < ref->areas.size(); ++i) {
    if (i) again += ",";
    again += ph::FormatArea(ref->areas[i], ref->absolute[i], style);
  }
  const auto back = ph::ParseReference(again, style);
  FUZZ_CHECK(back.has_value(), "a written reference reads again", "text", text, "written", again);
  FUZZ_CHECK(back->areas == ref->areas, "the same areas", "text", text, "written", again);
  for (std::size_t i = 0; i < ref->areas.size(); ++i) {
    const ph::Rect& a = ref->areas[i];
    ph::AbsoluteEdges want = ref->absolute[i];
    // The rows of whole columns and the columns of whole rows are absolute by definition.
    const bool grid = a.WholeColumns() && a.WholeRows();
    if (a.WholeColumns() && !(grid && want.left && want.right)) want.top = want.bottom = true;
    if (a.WholeRows() && !(grid && !(want.left && want.right))) want.left = want.right = true;
    FUZZ_CHECK(back->absolute[i] == want, "the same edges", "text", text, "written", again);
  }
  return 0;
}
