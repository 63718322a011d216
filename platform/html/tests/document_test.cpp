#include "platform/html/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::html {
namespace {

using Texts = std::vector<std::string>;

Texts TextsOf(const Collection& elements) {
  Texts out;
  for (std::size_t i = 0; i < elements.Length(); ++i) out.push_back(elements.Item(i).InnerText());
  return out;
}

Texts NamesOf(const Collection& elements) {
  Texts out;
  for (std::size_t i = 0; i < elements.Length(); ++i) out.push_back(elements.Item(i).TagName());
  return out;
}

// The cells of the page's `table`-th table (from 0).
Texts CellTexts(const std::string& page, std::size_t table = 0) {
  return TextsOf(Document(page).All().Tags("table").Item(table).Cells());
}

TEST(HtmlDocument, ListsEveryElementInDocumentOrder) {
  const Document page("<p>one<b>two</b></p><table><tr><td>x</td></tr></table>");
  EXPECT_EQ(NamesOf(page.All()), (Texts{"HTML", "HEAD", "BODY", "P", "B", "TABLE", "TBODY", "TR", "TD"}));
  // Text that is no HTML still has the three elements.
  EXPECT_EQ(NamesOf(Document("").All()), (Texts{"HTML", "HEAD", "BODY"}));
  EXPECT_EQ(NamesOf(Document("just text, <<< & >>>").All()), (Texts{"HTML", "HEAD", "BODY"}));
}

TEST(HtmlDocument, TablesNestedInTablesComeInDocumentOrder) {
  const std::string page =
      "<table id=a><tr><td>a1<table><tr><td>b1</td></tr></table></td>"
      "<td>a2<table><tr><td>c1<table><tr><td>d1</td></tr></table></td></tr></table></td></tr></table>"
      "<table><tr><td>e1</td></tr></table>";
  const Collection tables = Document(page).All().Tags("TABLE");
  ASSERT_EQ(tables.Length(), 5u);
  Texts first_cells;
  for (std::size_t i = 0; i < tables.Length(); ++i) {
    first_cells.push_back(tables.Item(i).Cells().Item(0).InnerText());
  }
  EXPECT_EQ(first_cells, (Texts{"a1b1", "b1", "c1d1", "d1", "e1"}));
}

TEST(HtmlDocument, ItemPastTheEndIsNothing) {
  const Collection tables = Document("<table><tr><td>x</td></tr></table>").All().Tags("table");
  ASSERT_EQ(tables.Length(), 1u);
  EXPECT_TRUE(tables.Item(0));
  for (std::size_t index : {std::size_t{1}, std::size_t{44}, static_cast<std::size_t>(-1)}) {
    const Element missing = tables.Item(index);
    EXPECT_FALSE(missing) << index;
    EXPECT_EQ(missing.TagName(), "");
    EXPECT_EQ(missing.InnerText(), "");
    EXPECT_EQ(missing.Cells().Length(), 0u);
  }
  EXPECT_FALSE(Document("").All().Tags("td").Item(0));
}

// A table's cells are those of its own rows, also inside THEAD, TBODY and TFOOT, in document
// order; the cells of a nested table belong to that table only.
TEST(HtmlDocument, CellsAreThoseOfTheTablesOwnRows) {
  struct Case {
    const char* what;
    const char* page;
    Texts cells;
  } cases[] = {
      {"plain rows", "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", {"1", "2", "3"}},
      {"sections in document order",
       "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>b</td></tr></tbody>"
       "<tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>b2</td></tr></tbody></table>",
       {"h", "b", "f", "b2"}},
      {"nested table's cells left out",
       "<table><tr><td>a<table><tr><td>inner</td><td>inner2</td></tr></table></td><td>b</td></tr></table>",
       {"ainnerinner2", "b"}},
      {"caption and text outside rows", "<table><caption>cap</caption><tr><td>1</td></tr></table>", {"1"}},
      {"unclosed td and tr", "<table><tr><td>1<td>2<tr><td>3<th>4</table><p>after", {"1", "2", "3", "4"}},
      {"mixed-case tags", "<TaBlE><Tr><tD>1</Td><TH>2</th></TR></tAbLe>", {"1", "2"}},
      {"no rows", "<table></table>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CellTexts(c.page), c.cells) << c.what;
  // Only a TABLE has cells.
  EXPECT_EQ(Document("<table><tr><td>1</td></tr></table>").All().Tags("tr").Item(0).Cells().Length(), 0u);
}

TEST(HtmlDocument, TagsFiltersByNameInAnyCase) {
  const Document page(
      "<table><tr><th>h1</th><td>d1</td><TH>h2</TH><Td>d2</Td></tr></table><x-Unit>u</X-unit>");
  const Collection cells = page.All().Tags("table").Item(0).Cells();
  EXPECT_EQ(TextsOf(cells), (Texts{"h1", "d1", "h2", "d2"}));
  for (const char* name : {"TD", "td", "tD"})
    EXPECT_EQ(TextsOf(cells.Tags(name)), (Texts{"d1", "d2"})) << name;
  EXPECT_EQ(TextsOf(cells.Tags("th")), (Texts{"h1", "h2"}));
  EXPECT_EQ(cells.Tags("p").Length(), 0u);
  EXPECT_EQ(cells.Tags("").Length(), 0u);
  // A tag the parser does not know is found by its name too.
  const Collection units = page.All().Tags("X-UNIT");
  ASSERT_EQ(units.Length(), 1u);
  EXPECT_EQ(units.Item(0).TagName(), "X-UNIT");
  EXPECT_EQ(units.Item(0).InnerText(), "u");
}

TEST(HtmlDocument, InnerTextIsTheRenderedText) {
  struct Case {
    const char* what;
    const char* cell;
    std::string text;
  } cases[] = {
      {"white space runs as one blank", " \t 12.5\r\n\n  %\f", " 12.5 % "},
      {"runs across elements", "a <b> b </b>  c", "a b c"},
      {"br as line feed", "one<br>two<BR/> three", "one\ntwo\n three"},
      {"entities decoded", "&lt;&amp;&gt; &quot;x&quot; &#65;&#x42; &eacute;", "<&> \"x\" AB \xC3\xA9"},
      {"nbsp stays U+00A0", "&nbsp;", "\xC2\xA0"},
      {"nbsp among blanks", " 1&nbsp;2 ",
       " 1\xC2\xA0"
       "2 "},
      {"comments left out", "1<!-- 2 -->3", "13"},
      {"script and style left out", "a<script>var x = '<td>b</td>';</script><style>td{}</style>c", "ac"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    const std::string page = std::string("<table><tr><td>") + c.cell + "</td></tr></table>";
    EXPECT_EQ(CellTexts(page), (Texts{c.text})) << c.what;
  }
}

// Nothing of the page runs: a script's writes and an image's address change nothing.
TEST(HtmlDocument, ScriptsAreInert) {
  const Document page(
      "<script>document.write('<table><tr><td>added</td></tr></table>');</script>"
      "<img src='http://127.0.0.1:1/x.png' onerror='document.body.innerHTML=\"\"'>"
      "<table><tr><td>kept</td></tr></table>");
  const Collection tables = page.All().Tags("table");
  ASSERT_EQ(tables.Length(), 1u);
  EXPECT_EQ(TextsOf(tables.Item(0).Cells()), (Texts{"kept"}));
  EXPECT_EQ(page.Text(), "kept");
  EXPECT_EQ(page.All().Tags("script").Length(), 1u);
}

// Handles share the tree, so they outlive the document object.
TEST(HtmlDocument, HandlesOutliveTheDocument) {
  Collection cells;
  {
    const Document page("<table><tr><td>x</td></tr></table>");
    cells = page.All().Tags("table").Item(0).Cells();
  }
  EXPECT_EQ(TextsOf(cells), (Texts{"x"}));
}

// A deeply nested page is parsed, listed, read and released without recursion.
TEST(HtmlDocument, DeepNestingIsHandled) {
  std::string page = "<table><tr><td>";
  for (int i = 0; i < 1900; ++i) page += "<div>";
  page += "deep";
  const Document document(page);
  EXPECT_FALSE(document.Refused());
  EXPECT_EQ(document.All().Tags("div").Length(), 1900u);
  EXPECT_EQ(CellTexts(page), (Texts{"deep"}));
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Numbered(const std::string& before, const std::string& after, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(before).append(std::to_string(i)).append(after);
  return out;
}

// A page nested deeper than kMaxDepth, or whose tags would make the parser scan more than
// kMaxWork open elements, is refused before the parser sees it, however the depth or the work
// is made; pages that are only sloppy (unclosed cells, items, paragraphs and inline elements,
// end tags out of place, formatting elements around blocks, many self-closed SVG shapes) are
// not, however long.
TEST(HtmlDocument, PagesTooDeepOrTooCostlyAreRefused) {
  const struct {
    const char* what;
    std::string page;
    bool refused;
  } cases[] = {
      {"divs", Repeat("<div>", 2001), true},
      {"divs written self-closed", Repeat("<div/>", 2001), true},
      {"tables in cells", "<table><tr><td>" + Repeat("<table><tr><td>x", 500), true},
      {"end tags the parser ignores", "<div>" + Repeat("<table><tr><td></div>", 500), true},
      {"items in sections", Repeat("<li><section>", 1001), true},
      {"paragraphs in divs", Repeat("<p><div>", 2001), true},
      {"SVG left for HTML", Repeat("<svg><g/><div/>", 2001), true},
      {"HTML in foreignObject", "<svg><foreignObject>" + Repeat("<div/>", 2001), true},
      {"tags in any case", Repeat("<DiV class=\"a>b\">", 2001), true},
      {"formatting elements reopened after each paragraph", Numbered("<p><b id=", "></p>x", 2001), true},
      {"blocks in formatting elements", Repeat("<b><div></b>", 2001), true},
      {"inline end tags past a block", Repeat("<span><div></span>", 1001), true},
      {"item end tags past a list", Repeat("<li><ul></li>", 1001), true},
      {"heading end tags past a block", Repeat("<h1><div><h2></h1>", 1001), true},
      {"form end tags inside a block", Repeat("<form><div></form>", 1001), true},
      {"cells outside any table", Repeat("<td><font>x", 2001), true},
      {"end tags scanning 1,000 levels", Repeat("<div>", 1000) + Repeat("x</h1>", 100000), true},
      {"formatting elements all reopened at each text (14 KB)", Numbered("<b id=", "><p>x", 1000), true},
      {"just deep enough", Repeat("<div>", 1990) + "x", false},
      {"closed divs", Repeat("<div>x</div>", 20000), false},
      {"unclosed cells and rows", "<table>" + Repeat("<tr><td>a<td><font>b", 5000) + "</table>", false},
      {"tables left with a cell open", Repeat("<table><tr><td>a</table>", 5000), false},
      {"unclosed items", "<ul>" + Repeat("<li><span>a", 5000) + "</ul>", false},
      {"unclosed paragraphs", Repeat("<p>a<b>b</b>", 5000), false},
      {"inline elements closed by their block", Repeat("<div><a>x</div>", 5000), false},
      {"formatting elements around blocks", Repeat("<font><div></font></div>", 5000), false},
      {"unclosed fonts in paragraphs", Repeat("<p><font size=2>a", 5000), false},
      {"options", "<select>" + Repeat("<option>a", 5000) + "</select>", false},
      {"SVG shapes", "<svg>" + Repeat("<path d='M0 0'/>", 5000) + "</svg>", false},
      {"one element of 1 MiB of attributes", "<div " + Numbered(" a", "=1", 150000) + ">x", true},
      {"attributes of html start tags, all merged into one element", Numbered("<html a", "=1>", 20000), true},
      {"attributes of body start tags, all merged into one element", Numbered("<body b", "=1>", 20000), true},
      {"a script of 1 MiB of attributes", "<script " + Numbered(" a", "=1", 150000) + "></script>", true},
      {"many elements with a few attributes each",
       Repeat("<td class='c' id=x style=\"a:b\" width=1 height=2>y</td>", 20000), false},
      {"an element with a thousand attributes", "<div " + Numbered(" a", "='1'", 1000) + ">x", false},
      {"tags in comments and scripts",
       "<!--" + Repeat("<div>", 5000) + "--><script>" + Repeat("<div>", 5000) + "</script>x", false},
  };
  for (const auto& c : cases) {
    const Document document(c.page);
    EXPECT_EQ(document.Refused(), c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(document.All().Length(), 3u) << c.what;  // HTML, HEAD and BODY
      EXPECT_EQ(document.Text(), "") << c.what;
    }
  }
}

// The parser takes an SVG or MathML element named like a table part or a select for the HTML
// one when it chooses how to read what follows, and then stops the process: such a page is
// refused before the parser sees it. SVG and MathML that hold no such names are read as ever,
// and so is a page whose SVG ended before its tables.
TEST(HtmlDocument, ForeignElementsNamedLikeTablePartsAreRefused) {
  const struct {
    const char* page;
    bool refused;
  } cases[] = {
      {"<table><svg><select><foreignObject><select><tr>", true},
      {"<table><math><select><mi><select><tr>", true},
      {"<table><tr><td><svg><td>x</td></svg></td></tr></table>", true},
      {"<svg><foreignObject><table><tr><td>x</table></foreignObject></svg>", true},
      {"<math><annotation-xml><caption>x</caption></annotation-xml></math>", true},
      // What the parser reads as markup is read so here too: "</<" starts a comment up to '>',
      // a title in a select is dropped, quotes open a value only after '=', a style in SVG holds
      // markup, a CDATA section that is text in SVG and a comment elsewhere.
      {"<TABLE><TH></<script><svg><select><foreignObject><table><table>", true},
      {"<table><select><title></select><svg><select><foreignObject><select><tr>", true},
      {"<table><div =\"x><svg><select><foreignObject><select><tr>\">", true},
      {"<table><math><annotation-xml><style><select><mi><select><tr>", true},
      {"<table><!--><svg><select><foreignObject><select><tr>-->", true},
      {"<table><svg x=1/><select><foreignObject><select><tr>", true},
      {"<table><svg><![CDATA[><tt ]]><select><desc><select><table>", true},
      {"<svg/><table><tr><td>x</td></tr></table>", false},
      {"<svg><style><![CDATA[g > a { fill: red }]]></style></svg><table><tr><td>x</td></tr></table>", false},
      {"<table><tr><td><svg><path d='M0 0'/><text>1.5</text></svg>2</td></tr></table>", false},
      {"<svg><g><rect/></g></svg><table><tr><td>x</td></tr></table>", false},
      {"<table><tr><td><svg><table><tr><td>x</td></tr></table></td></tr></table>", false},
  };
  for (const auto& c : cases) {
    const Document document(c.page);
    EXPECT_EQ(document.Refused(), c.refused) << c.page;
    if (!c.refused) {
      EXPECT_NE(document.All().Tags("td").Length(), 0u) << c.page;
    }
  }
  EXPECT_EQ(CellTexts("<table><tr><td><svg><path d='M0 0'/><text>1.5</text></svg>2</td></tr></table>"),
            (Texts{"1.52"}));
}

}  // namespace
}  // namespace platform::html
