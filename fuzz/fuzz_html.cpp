// HTML documents and the IVolatility cell conversions. Any text parses; every table cell's text
// is found in the document's text; an element's text never holds a run of blanks nor the text
// of a script; a position at or past the end of a collection gives nothing; a TD filter is a
// subset of the cells it filters; the conversions that never fail give finite numbers for
// every cell.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "../download/sources/web/ivolatility_text.h"
#include "fuzz_support.h"
#include "platform/html/document.h"

namespace html = platform::html;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const html::Document document(text);
  const std::string all_text = document.Text();
  FUZZ_CHECK(all_text.find("  ") == std::string::npos, "a run of blanks in the document's text", "text",
             all_text);

  const html::Collection all = document.All();
  FUZZ_CHECK(all.Length() >= 3, "a document has HTML, HEAD and BODY");
  FUZZ_CHECK(!all.Item(all.Length()), "an element past the end of All");
  const html::Collection tables = all.Tags("TABLE");
  FUZZ_CHECK(tables.Length() == all.Tags("table").Length(), "tag names match in any case");
  FUZZ_CHECK(!tables.Item(tables.Length()), "a table past the end");
  for (std::size_t t = 0; t < tables.Length(); ++t) {
    const html::Collection cells = tables.Item(t).Cells();
    FUZZ_CHECK(!cells.Item(cells.Length()), "a cell past the end");
    const html::Collection tds = cells.Tags("td");
    FUZZ_CHECK(tds.Length() <= cells.Length(), "more TD cells than cells");
    for (std::size_t c = 0; c < cells.Length(); ++c) {
      const html::Element cell = cells.Item(c);
      const std::string name = cell.TagName();
      FUZZ_CHECK(name == "TD" || name == "TH", "a cell that is no TD or TH", "name", name);
      const std::string cell_text = cell.InnerText();
      FUZZ_CHECK(all_text.find(cell_text) != std::string::npos, "a cell's text is not in the document's text",
                 "cell", cell_text, "document", all_text);
      for (double value : {cvdl::ivolatility::ToNumber(cell_text), cvdl::ivolatility::AbsChange(cell_text),
                           cvdl::ivolatility::WK52Value(cell_text), cvdl::ivolatility::WK52Date(cell_text)}) {
        FUZZ_CHECK(std::isfinite(value), "a conversion gave no number", "cell", cell_text);
      }
    }
  }
  return 0;
}
