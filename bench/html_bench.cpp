// What a user waits for when an options page arrives: the page (about 1 MB, 2,000 option rows
// of 13 cells after 44 small tables) parsed into a document, its tables listed, the options
// table's cells and TD filter taken and every cell's text read. Beside it, gumbo's parse of the
// same page alone (its own allocator, tree built and freed): the document should stay within
// 1.5 times of it. The half page (1,000 rows) shows the reads are linear: the full page within
// 2.5 times of the half.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

#include "platform/html/document.h"

namespace {

std::string OptionsPage(int rows) {
  std::string page = "<html><head><title>Options</title></head><body>\n";
  for (int i = 0; i < 44; ++i) page += "<table><tr><td>filler " + std::to_string(i) + "</td></tr></table>\n";
  page += "<table class=\"options\">\n<tr>";
  for (int c = 0; c < 13; ++c) page += "<td class=\"head\">column " + std::to_string(c) + "</td>";
  page += "</tr>\n";
  for (int r = 0; r < rows; ++r) {
    const std::string s = std::to_string(100 + r);
    const std::string cells[] = {"21.5%", "0.51", "1.25",          "+0.10 (2.5%)", "3.50",  "Mar 08", s,
                                 "11",    "4.50", "-0.20 (-1.5%)", "5.25",         "-0.41", "31.0%"};
    page += "<tr bgcolor=\"#F0F0F0\">";
    for (const std::string& cell : cells) page += "<td align=\"right\">&nbsp;" + cell + "</td>";
    page += "</tr>\n";
  }
  return page + "</table></body></html>";
}

const std::string& Page(int rows) {
  static const std::string full = OptionsPage(2000);
  static const std::string half = OptionsPage(1000);
  return rows == 2000 ? full : half;
}

void BM_GumboParseAlone(benchmark::State& state) {
  const std::string& page = Page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_GumboParseAlone)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DocumentParseAndRead(benchmark::State& state) {
  const std::string& page = Page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const platform::html::Document document(page);
    const platform::html::Collection cells = document.All().Tags("TABLE").Item(44).Cells();
    const platform::html::Collection tds = cells.Tags("TD");
    std::size_t length = 0;
    for (std::size_t i = 0; i < tds.Length(); ++i) length += tds.Item(i).InnerText().size();
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_DocumentParseAndRead)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Pages of 1 MB in the shapes a hostile or broken server could send; each should parse (or be
// refused) well under a second. 0: 1 MB of paragraphs and inline elements in 83 nested tables
// (refused: the parser's scans); 1: nested 100,000 levels deep (refused); 2: one element with
// 100,000 children; 3: flat text with entities; 4: 100,000 unclosed cells in one row; 5: the
// filler of 0 alone, not nested; 6: 1,990 levels deep, then text (taken); 7: formatting
// elements with their own attributes, each closed by a paragraph and all reopened at every
// text (refused); 8: 1,000 levels, then end tags the parser looks for through all of them
// (refused); 9: the filler of 0 under 110 levels (taken).
std::string ShapedPage(int shape) {
  constexpr std::size_t kSize = 1 << 20;
  std::string page;
  auto fill = [&](const std::string& piece) {
    while (page.size() + piece.size() <= kSize) page += piece;
  };
  const std::string filler = "<p>text <b>bold</b> <i>x</i> <a href=\"#\">link</a>";
  switch (shape) {
    case 0:
      for (int i = 0; i < 83; ++i) page += "<table><tr><td>";
      for (int i = 0; i < 250 - 83 * 3; ++i) page += "<div>";
      fill(filler);
      break;
    case 1:
      fill("<div>");
      break;
    case 2:
      page = "<ul>";
      fill("<li>item</li>");
      break;
    case 3:
      fill("plain text &amp; more &lt;text&gt; ");
      break;
    case 4:
      page = "<table><tr>";
      fill("<td>cell");
      break;
    case 5:
      fill(filler);
      break;
    case 6:
      for (int i = 0; i < 1990; ++i) page += "<div>";
      fill("plain text &amp; more ");
      break;
    case 7:
      for (int i = 0; page.size() < kSize - 32; ++i) page += "<b id=" + std::to_string(i) + "><p>x";
      break;
    case 8:
      for (int i = 0; i < 1000; ++i) page += "<div>";
      fill("x</h1>");
      break;
    case 9:
      for (int i = 0; i < 110; ++i) page += "<div>";
      fill(filler);
      break;
  }
  return page;
}

void BM_ShapedPage(benchmark::State& state) {
  const std::string page = ShapedPage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const platform::html::Document document(page);
    benchmark::DoNotOptimize(document.All().Length());
    state.counters["refused"] = document.Refused() ? 1 : 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ShapedPage)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
