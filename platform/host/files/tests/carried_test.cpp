// What a workbook file holds beyond the object model survives an open and a save: each case
// is a small workbook made by libxlsxwriter with one item, read, saved and compared part by
// part (the item's elements, ids of relationships aside, and the bytes of its media). A save
// that cannot keep something names it, and the host program refuses to write it over the file
// it came from without --lossy.
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <pugixml.hpp>

#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;

// A name without a prefix comes back whole, and "x:row" gives "row", so two files that bind the
// same namespace to different prefixes still compare equal.
std::string Local(std::string_view n) {
  const auto colon = n.find(':');
  return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

// An element as comparable text: local names, attributes sorted, ids left out.
std::string Canonical(const pugi::xml_node& n) {
  std::vector<std::string> attrs;
  for (auto a : n.attributes()) {
    const std::string name = a.name();
    // Covers both the default declaration and prefixed ones such as xmlns:r. They say how names
    // are spelled in the file, and Local has already taken the prefixes out of the comparison.
    if (name.rfind("xmlns", 0) == 0) continue;
    // The value test catches references under other names, such as r:embed="rId1"; the name test
    // catches ids of other shapes. A save may number its relationships afresh without failing a
    // case, but an element that holds nothing except such an id is compared by its presence alone.
    if (std::string_view(a.value()).rfind("rId", 0) == 0 || Local(name) == "id")
      continue;  // ids, not content
    attrs.push_back(Local(name) + "=" + a.value());
  }
  std::sort(attrs.begin(), attrs.end());
  // The result looks like <mergeCell ref=D1:F2>: no quotes, no end tag, nothing escaped. It is
  // meant for comparing and for failure messages and cannot be parsed back. Expected strings in
  // the tests below are written in this form.
  std::string out = "<" + Local(n.name());
  for (const auto& a : attrs) out += " " + a;
  out += ">";
  // Children keep their document order, unlike attributes, so a save that reorders the children of
  // a compared element fails. Comments and processing instructions inside it are passed over.
  for (auto c : n.children()) {
    if (c.type() == pugi::node_element)
      out += Canonical(c);
    else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.value();
  }
  return out;
}

// Every element named `element` in the package's parts whose names start with `prefix`
// (the bytes of each such part when `element` is empty), sorted.
std::vector<std::string> Elements(const std::string& bytes, const std::string& prefix,
                                  const std::string& element) {
  files::PackageReader pkg(bytes);
  std::vector<std::string> out;
  for (const auto& name : pkg.Names()) {
    // The prefix is matched from the start of the part name: "xl/worksheets/sheet" takes in
    // sheet1.xml but not the parts under xl/worksheets/_rels/, which need a prefix of their own.
    if (name.rfind(prefix, 0) != 0) continue;
    const auto text = pkg.Read(name);
    if (!text) continue;
    if (element.empty()) {
      out.push_back(*text);
      continue;
    }
    pugi::xml_document doc;
    // A part that does not parse adds nothing, so a caller has to check that the list it expects
    // is not empty, or two unreadable packages would compare equal.
    if (!doc.load_buffer(text->data(), text->size())) continue;
    // "name[predicate]/step" as a query on local names.
    const auto bracket = element.find_first_of("[/");
    const std::string query = "//*[local-name()='" + element.substr(0, bracket) + "']" +
                              (bracket == std::string::npos ? std::string() : element.substr(bracket));
    for (auto n : doc.select_nodes(query.c_str())) out.push_back(Canonical(n.node()));
  }
  // Sorting makes the order of parts and of elements irrelevant, while repeats stay in the list,
  // so an item written twice or lost once still shows as a difference.
  std::sort(out.begin(), out.end());
  return out;
}

// One thing to compare between two packages, in the terms Elements takes: the start of the part
// names, and the element query, or an empty string for the raw bytes of the parts.
struct Compared {
  std::string prefix, element;
};

// One row of the table: `make` adds the item to a sheet that already holds the cells of Data, and
// `compared` lists where the item shows in the file. `item` labels failures and also names the
// kept workbook.
struct Case {
  const char* item;
  // Gets the test's directory as well, because the library takes pictures and the VBA project by
  // file path, so such a case first writes its file there.
  std::function<void(lxw_workbook*, lxw_worksheet*, const std::string& dir)> make;
  std::vector<Compared> compared;
  const char* extension = ".xlsx";
};

// Fills A1:B6 with 0 to 5 in column A and 0 to 10 by twos in column B. The autofilter, the print
// area and the chart series $B$1:$B$6 in the cases refer to these cells, so a change of size here
// has to be followed there.
void Data(lxw_worksheet* ws) {
  for (lxw_row_t r = 0; r < 6; ++r) {
    worksheet_write_number(ws, r, 0, r, nullptr);
    worksheet_write_number(ws, r, 1, r * 2.0, nullptr);
  }
}

// A one-pixel PNG.
std::string Png() {
  static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                      0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                      0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                      0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00,
                                      0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed because the bytes include zeros; built from the pointer alone, the string
  // would end at the first of them.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// NOLINTNEXTLINE(readability-function-size): the table of cases
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"merged cells",
       [](auto*, auto* ws, auto&) { worksheet_merge_range(ws, 1, 3, 2, 5, "merged", nullptr); },
       {{"xl/worksheets/sheet", "mergeCell"}}},
      {"widths and heights",
       [](auto*, auto* ws, auto&) {
         // The library counts rows and columns from zero: this is column B, and the height below
         // goes to row 3. The default height is kept apart from both, in sheetFormatPr, which is
         // why that element is compared too.
         worksheet_set_column(ws, 1, 1, 25, nullptr);
         worksheet_set_row(ws, 2, 40, nullptr);
         worksheet_set_default_row(ws, 22, LXW_FALSE);
       },
       {{"xl/worksheets/sheet", "col"}, {"xl/worksheets/sheet", "sheetFormatPr"}}},
      {"hyperlinks",
       [](auto*, auto* ws, auto&) {
         // An outside address is stored as a relationship of the sheet and the hyperlink element
         // holds just its id, which Canonical leaves out. The relationships part is therefore
         // compared as well, or a lost address would go unnoticed. The internal link below keeps
         // its place in the element itself.
         worksheet_write_url(ws, 0, 4, "https://example.com/a?b=1", nullptr);
         worksheet_write_url(ws, 1, 4, "internal:Sheet1!A1", nullptr);
       },
       {{"xl/worksheets/sheet", "hyperlink"},
        {"xl/worksheets/_rels/", "Relationship[@TargetMode='External']"}}},
      {"comments",
       [](auto*, auto* ws, auto&) {
         lxw_comment_options o{};
         o.author = const_cast<char*>("Ann");
         worksheet_write_comment_opt(ws, 0, 0, "a note", &o);
       },
       {{"xl/comments", "comment"}, {"xl/comments", "author"}, {"xl/worksheets/sheet", "legacyDrawing"}}},
      {"freeze panes",
       [](auto*, auto* ws, auto&) { worksheet_freeze_panes(ws, 1, 1); },
       {{"xl/worksheets/sheet", "pane"}}},
      {"zoom",
       [](auto*, auto* ws, auto&) { worksheet_set_zoom(ws, 150); },
       {{"xl/worksheets/sheet", "sheetView"}}},
      {"tab colour",
       [](auto*, auto* ws, auto&) { worksheet_set_tab_color(ws, 0xFF0000); },
       {{"xl/worksheets/sheet", "tabColor"}}},
      {"autofilter",
       [](auto*, auto* ws, auto&) { worksheet_autofilter(ws, 0, 0, 5, 1); },
       {{"xl/worksheets/sheet", "autoFilter"}, {"xl/workbook.xml", "definedName"}}},
      {"data validation",
       [](auto*, auto* ws, auto&) {
         // The rule covers E1:E5 and takes whole numbers from 1 to 10.
         lxw_data_validation v{};
         v.validate = LXW_VALIDATION_TYPE_INTEGER;
         v.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
         v.minimum_number = 1;
         v.maximum_number = 10;
         worksheet_data_validation_range(ws, 0, 4, 4, 4, &v);
       },
       {{"xl/worksheets/sheet", "dataValidation"}}},
      {"page setup, margins and breaks",
       [](auto*, auto* ws, auto&) {
         worksheet_set_landscape(ws);
         worksheet_set_paper(ws, 9);
         worksheet_set_margins(ws, 0.5, 0.5, 1, 1);
         worksheet_fit_to_pages(ws, 1, 0);
         // The library reads page breaks up to a zero, so each array ends in one: a single break
         // after row 3 and a single one after column B. Both kinds are brk elements and one query
         // finds them.
         static lxw_row_t rows[] = {3, 0};
         static lxw_col_t cols[] = {2, 0};
         worksheet_set_h_pagebreaks(ws, rows);
         worksheet_set_v_pagebreaks(ws, cols);
         // The print area and the repeated rows are stored as defined names of the workbook, not
         // in the sheet part, hence the definedName entry in the list for this case.
         worksheet_print_area(ws, 0, 0, 5, 1);
         worksheet_repeat_rows(ws, 0, 0);
         worksheet_center_horizontally(ws);
       },
       {{"xl/worksheets/sheet", "pageSetup"},
        {"xl/worksheets/sheet", "pageMargins"},
        {"xl/worksheets/sheet", "brk"},
        {"xl/worksheets/sheet", "printOptions"},
        {"xl/worksheets/sheet", "pageSetUpPr"},
        {"xl/workbook.xml", "definedName"}}},
      {"headers and footers",
       [](auto*, auto* ws, auto&) {
         worksheet_set_header(ws, "&CPage &P of &N");
         worksheet_set_footer(ws, "&RFooter");
       },
       {{"xl/worksheets/sheet", "headerFooter"}}},
      {"outline levels",
       [](auto*, auto* ws, auto&) {
         // Row 2 gets level 1 and stays visible, row 3 gets level 1 hidden, and columns B and C
         // get level 2. The deepest levels are also recorded in sheetFormatPr, so a save has to
         // keep the two in step.
         lxw_row_col_options o{};
         o.level = 1;
         worksheet_set_row_opt(ws, 1, LXW_DEF_ROW_HEIGHT, nullptr, &o);
         o.hidden = 1;
         worksheet_set_row_opt(ws, 2, LXW_DEF_ROW_HEIGHT, nullptr, &o);
         lxw_row_col_options c{};
         c.level = 2;
         worksheet_set_column_opt(ws, 1, 2, LXW_DEF_COL_WIDTH, nullptr, &c);
       },
       {{"xl/worksheets/sheet", "row[@outlineLevel]"}, {"xl/worksheets/sheet", "sheetFormatPr"}}},
      {"protection",
       [](auto* wb, auto* ws, auto&) {
         lxw_protection p{};
         p.format_cells = 1;
         // The file holds a hash of the password as an attribute of sheetProtection, so comparing
         // the element also shows that the hash came through unchanged.
         worksheet_protect(ws, "secret", &p);
         (void)wb;
       },
       {{"xl/worksheets/sheet", "sheetProtection"}}},
      {"document properties",
       [](auto* wb, auto*, auto&) {
         // Some fields go under other names in the file: `author` is the creator element and
         // `comments` the description element of docProps/core.xml, while company and manager go
         // to docProps/app.xml.
         static lxw_doc_properties p{};
         p.title = const_cast<char*>("Title");
         p.author = const_cast<char*>("Ann Author");
         p.company = const_cast<char*>("A Company");
         p.manager = const_cast<char*>("Bob");
         p.keywords = const_cast<char*>("one, two");
         p.comments = const_cast<char*>("A comment");
         workbook_set_properties(wb, &p);
       },
       {{"docProps/core.xml", "creator"},
        {"docProps/core.xml", "title"},
        {"docProps/core.xml", "keywords"},
        {"docProps/core.xml", "description"},
        {"docProps/app.xml", "Company"},
        {"docProps/app.xml", "Manager"}}},
      {"images",
       [](auto*, auto* ws, auto& dir) {
         WriteAll(dir + "/dot.png", Png());
         lxw_image_options o{};
         // Scaling stretches the one pixel to 20 by 20, and with the offset the `from` and `to`
         // anchors hold more than zeros, so a save that drops size or offset fails.
         o.x_scale = 20;
         o.y_scale = 20;
         o.x_offset = 5;
         worksheet_insert_image_opt(ws, 1, 4, (dir + "/dot.png").c_str(), &o);
       },
       {{"xl/media/", ""},
        {"xl/drawings/drawing", "from"},
        {"xl/drawings/drawing", "to"},
        {"xl/drawings/drawing", "blip"}}},
      {"images beside a chart",
       [](auto* wb, auto* ws, auto& dir) {
         WriteAll(dir + "/dot.png", Png());
         // The picture and the chart of one sheet share a single drawing part, so a save has to
         // write both into it; a save that writes the drawing for the chart alone would lose the
         // pic element compared here.
         worksheet_insert_image(ws, 10, 4, (dir + "/dot.png").c_str());
         lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
         chart_add_series(chart, nullptr, "=Sheet1!$B$1:$B$6");
         worksheet_insert_chart(ws, 1, 4, chart);
       },
       {{"xl/media/", ""}, {"xl/drawings/drawing", "pic"}, {"xl/charts/chart", "f"}}},
      {"a chart whose series the host cannot hold",
       [](auto* wb, auto* ws, auto&) {
         // The series refers to a defined name instead of a cell range. The comparison of the f
         // elements requires that reference to come back as the same text, not resolved to
         // $B$1:$B$6.
         workbook_define_name(wb, "Vals", "=Sheet1!$B$1:$B$6");
         lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_LINE);
         chart_add_series(chart, nullptr, "=Sheet1!Vals");
         worksheet_insert_chart(ws, 1, 4, chart);
       },
       {{"xl/charts/chart", "f"}, {"xl/drawings/drawing", "from"}}},
      {"tables",
       [](auto*, auto* ws, auto&) {
         lxw_table_column a{}, b{}, sum{};
         a.header = const_cast<char*>("A");
         b.header = const_cast<char*>("B");
         sum.header = const_cast<char*>("Sum");
         sum.formula = const_cast<char*>("=[@A]+[@B]");
         // The list of columns ends in a null pointer; its order gives the columns A, B and Sum of
         // the table at A11:C14.
         lxw_table_column* columns[] = {&a, &b, &sum, nullptr};
         lxw_table_options o{};
         o.name = const_cast<char*>("Sales");
         o.style_type = LXW_TABLE_STYLE_TYPE_MEDIUM;
         o.style_type_number = 9;
         o.columns = columns;
         worksheet_add_table(ws, 10, 0, 13, 2, &o);
         worksheet_write_number(ws, 11, 0, 1, nullptr);
         worksheet_write_number(ws, 11, 1, 2, nullptr);
         // The library does not calculate, so the result is given by hand: row 12 holds 1 and 2,
         // their sum is 3, and the other rows of the table are empty. This is cell A16, the one
         // the last query picks out.
         worksheet_write_formula_num(ws, 15, 0, "=SUM(Sales[Sum])", nullptr, 3);
       },
       {{"xl/tables/", "table"},
        {"xl/worksheets/sheet", "tablePart"},
        {"xl/worksheets/sheet", "c[@r='A16']"}}},
      {"fonts of the cell formats",
       [](auto* wb, auto* ws, auto&) {
         // Three formats with different font properties, each used by a cell. The whole font
         // elements are compared, the workbook's default font included, so a save that adds or
         // merges fonts fails as well as one that loses a property.
         lxw_format* strike = workbook_add_format(wb);
         format_set_font_strikeout(strike);
         lxw_format* raised = workbook_add_format(wb);
         format_set_font_script(raised, LXW_FONT_SUPERSCRIPT);
         format_set_font_name(raised, "Arial");
         lxw_format* lowered = workbook_add_format(wb);
         format_set_font_script(lowered, LXW_FONT_SUBSCRIPT);
         format_set_bold(lowered);
         format_set_font_color(lowered, 0x0000FF);
         worksheet_write_string(ws, 0, 4, "struck", strike);
         worksheet_write_string(ws, 1, 4, "raised", raised);
         worksheet_write_string(ws, 2, 4, "lowered", lowered);
       },
       {{"xl/styles.xml", "font"}}},
      {"the VBA project",
       [](auto* wb, auto*, auto& dir) {
         // The project is compared byte for byte and nothing here needs it to be a working one.
         // The content type of the workbook part is compared too, since it is what marks a package
         // as macro-enabled.
         WriteAll(dir + "/vbaProject.bin", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 project bytes", 22));
         workbook_add_vba_project(wb, (dir + "/vbaProject.bin").c_str());
         workbook_set_vba_name(wb, "ThisWorkbook");
       },
       {{"xl/vbaProject.bin", ""},
        {"xl/workbook.xml", "workbookPr"},
        {"[Content_Types].xml", "Override[@PartName='/xl/workbook.xml']"}},
       ".xlsm"},
  };
  return cases;
}

class Carried : public FilesTest {
 protected:
  Ref<Application> app = Application::Create();
};

// Takes each case through two generations: the made file is read and saved, then the saved file is
// read and saved again. The first comparison shows what the host loses from a file of the library,
// the second what it loses from a file of its own.
TEST_F(Carried, EachItemSurvivesAnOpenAndASave) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.item);
    const std::string made = At(std::string("made") + c.extension),
                      saved = At(std::string("saved") + c.extension);
    lxw_workbook* wb = workbook_new(made.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    Data(ws);
    c.make(wb, ws, Dir());
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    // MARKETBOOK_CENSUS_OUT keeps the workbooks made here, for scripts/roundtrip-census.
    if (const char* keep = std::getenv("MARKETBOOK_CENSUS_OUT")) {
      std::string name = c.item;
      // Turns the label into a file name, one dash for each character that is no letter or digit:
      // "page setup, margins and breaks" becomes page-setup--margins-and-breaks.
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
          '-');
      WriteAll(std::string(keep) + "/" + name + c.extension, ReadAll(made));
    }
    Ref<Workbook> book = ReadWorkbookFile(*app, made);
    // An empty answer claims that nothing will be dropped; the comparisons below hold the save to
    // that claim.
    EXPECT_EQ(SaveLosses(*book, saved), "");
    WriteWorkbookFile(*book, saved);
    book->Close(Variant(false));
    const std::string before = ReadAll(made), after = ReadAll(saved);
    for (const auto& [prefix, element] : c.compared) {
      SCOPED_TRACE(::testing::Message() << prefix << " " << element);
      const auto want = Elements(before, prefix, element);
      // Without this, a misspelt query would find nothing on both sides and the case would pass
      // without testing a thing.
      EXPECT_FALSE(want.empty());
      EXPECT_EQ(Elements(after, prefix, element), want);
    }
    // The saved file opens again and saves to the same items.
    Ref<Workbook> again = ReadWorkbookFile(*app, saved);
    WriteWorkbookFile(*again, At(std::string("again") + c.extension));
    again->Close(Variant(false));
    for (const auto& [prefix, element] : c.compared)
      EXPECT_EQ(Elements(ReadAll(At(std::string("again") + c.extension)), prefix, element),
                Elements(after, prefix, element));
  }
}

// The workbook has no table called Sales, so 21 can come only from the result stored in the file.
// The test requires that value to be readable, the formula and value to be saved unchanged, and
// both to give way once the cell is set.
TEST_F(Carried, ATableFormulaKeepsItsTextAndSavedValue) {
  lxw_workbook* wb = workbook_new(At("made.xlsx").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  worksheet_write_formula_num(ws, 0, 0, "=SUM(Sales[Sum])", nullptr, 21);
  worksheet_write_formula_num(ws, 1, 0, "=A1*2", nullptr, 42);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  Ref<Workbook> book = ReadWorkbookFile(*app, At("made.xlsx"));
  Ref<Worksheet> sheet = book->FindSheet("Sheet1");
  EXPECT_EQ(platform::automation::CDbl(sheet->Range(Variant("A1"))->Value()), 21);
  WriteWorkbookFile(*book, At("saved.xlsx"));
  // The whole cell is compared, formula and stored value together, so keeping one without the
  // other fails.
  EXPECT_EQ(Elements(ReadAll(At("saved.xlsx")), "xl/worksheets/sheet", "c[@r='A1']"),
            Elements(ReadAll(At("made.xlsx")), "xl/worksheets/sheet", "c[@r='A1']"));
  // A new value in the cell is the user's: the formula goes with the old value.
  sheet->Range(Variant("A1"))->SetValue(Variant(5.0));
  WriteWorkbookFile(*book, At("edited.xlsx"));
  // The query steps from the cell to its f child; an empty list means that the cell was saved as a
  // plain value.
  EXPECT_TRUE(
      Elements(ReadAll(At("edited.xlsx")), "xl/worksheets/sheet", "c[@r='A1']/*[local-name()='f']").empty());
}

TEST_F(Carried, AFormulaWithAnEmptySavedResultOpens) {
  // openpyxl writes every formula with an empty result (<v></v>).
  lxw_workbook* wb = workbook_new(At("made.xlsx").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  worksheet_write_number(ws, 0, 0, 21, nullptr);
  worksheet_write_formula_num(ws, 1, 0, "=A1*2", nullptr, 42);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const std::string made = ReadAll(At("made.xlsx"));
  files::PackageReader pkg(made);
  std::string sheet = *pkg.Read("xl/worksheets/sheet1.xml");
  const auto at = sheet.find("<v>42</v>");
  ASSERT_NE(at, std::string::npos);
  // Nine is the length of "<v>42</v>". The assertion above stops the test if the library writes
  // the result in another form, before a bad position is used.
  sheet.replace(at, 9, "<v></v>");
  WriteAll(At("empty.xlsx"), pkg.Rebuilt({{"xl/worksheets/sheet1.xml", sheet}}));
  Ref<Workbook> book = ReadWorkbookFile(*app, At("empty.xlsx"));
  Ref<Range> cell = book->FindSheet("Sheet1")->Range(Variant("A2"));
  EXPECT_EQ(platform::automation::CStr(cell->Formula()), "=A1*2");
  // The stored result was emptied above, so 42 has to be calculated on opening, from 21 in A1.
  EXPECT_EQ(platform::automation::CDbl(cell->Value()), 42);
}

// Asks for the losses before and after an edit and for two target types, because the answer
// depends on both. It then saves and checks that the file agrees with what was named.
TEST_F(Carried, WhatASaveCannotKeepIsNamed) {
  lxw_workbook* wb = workbook_new(At("made.xlsm").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
  Data(ws);
  worksheet_merge_range(ws, 1, 3, 2, 5, "merged", nullptr);
  lxw_conditional_format scale{};
  scale.type = LXW_CONDITIONAL_3_COLOR_SCALE;
  worksheet_conditional_format_range(ws, 0, 0, 5, 0, &scale);
  lxw_data_validation whole{};
  whole.validate = LXW_VALIDATION_TYPE_INTEGER;
  whole.criteria = LXW_VALIDATION_CRITERIA_GREATER_THAN;
  whole.value_number = 0;
  worksheet_data_validation_cell(ws, 0, 0, &whole);
  WriteAll(At("vbaProject.bin"), "not really a project");
  workbook_add_vba_project(wb, At("vbaProject.bin").c_str());
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  Ref<Workbook> book = ReadWorkbookFile(*app, At("made.xlsm"));
  EXPECT_TRUE(IsSourceFile(*book, At("made.xlsm")));
  EXPECT_FALSE(IsSourceFile(*book, At("other.xlsm")));
  // The file has a merge, a colour scale, a validation rule and a VBA project, yet one loss is
  // named: the other three can be kept while no cell has moved and the target is an .xlsm file.
  EXPECT_EQ(SaveLosses(*book, At("other.xlsm")), "drops an unsupported conditional format of Data");
  EXPECT_EQ(SaveLosses(*book, At("other.xlsx")),
            "drops the VBA project (a .xlsx file holds no macros; save as .xlsm) and an unsupported "
            "conditional format of Data");
  // Cells moved by a deleted row: the merged cells move with them; what stands at cell
  // positions and cannot move (the data validation rules) is named.
  book->FindSheet("Data")->Range(Variant("A1"))->EntireRow()->Delete();
  EXPECT_EQ(SaveLosses(*book, At("other.xlsm")),
            "drops an unsupported conditional format and a set of data validation rules of Data");
  WriteWorkbookFile(*book, At("other.xlsm"));
  // The merge was made at D2:F3, and deleting row 1 moves it up to D1:F2.
  EXPECT_EQ(Elements(ReadAll(At("other.xlsm")), "xl/worksheets/sheet", "mergeCell"),
            std::vector<std::string>{"<mergeCell ref=D1:F2>"});
  EXPECT_TRUE(Elements(ReadAll(At("other.xlsm")), "xl/worksheets/sheet", "dataValidation").empty());
  // Raw parts are counted here: the VBA project is still in the package after the edit, although
  // the validation rules are gone.
  EXPECT_EQ(Elements(ReadAll(At("other.xlsm")), "xl/vbaProject.bin", "").size(), 1u);
}

// What the saved sheet part says of merges, hyperlinks and outline levels, as text.
struct Placed {
  // Merges and links are cell references, rows read "8=1" for row 8 at level 1, and columns
  // "8-8=2" for columns 8 to 8 at level 2. Merges are sorted by PlacedIn; the other lists keep the
  // order of the file, so the expected values have to follow it.
  std::vector<std::string> merges, links, rows, columns;
  bool operator==(const Placed&) const = default;
};

// GoogleTest finds this by its name and the argument's type and uses it in failure messages, which
// would otherwise show the bytes of the struct.
void PrintTo(const Placed& p, std::ostream* os) {
  for (const auto* list : {&p.merges, &p.links, &p.rows, &p.columns}) {
    *os << "[";
    for (const auto& s : *list) *os << s << " ";
    *os << "] ";
  }
}

Placed PlacedIn(const std::string& bytes) {
  files::PackageReader pkg(bytes);
  const auto text = pkg.Read("xl/worksheets/sheet1.xml");
  pugi::xml_document doc;
  Placed p;
  // A sheet that is absent or does not parse gives empty lists, which match none of the expected
  // values below, so the test fails instead of passing over it.
  if (!text || !doc.load_buffer(text->data(), text->size())) return p;
  for (const auto& n : doc.select_nodes("//*[local-name()='mergeCell']"))
    p.merges.push_back(n.node().attribute("ref").value());
  std::sort(p.merges.begin(), p.merges.end());
  for (const auto& n : doc.select_nodes("//*[local-name()='hyperlink']"))
    p.links.push_back(n.node().attribute("ref").value());
  for (const auto& n : doc.select_nodes("//*[local-name()='row'][@outlineLevel]"))
    p.rows.push_back(std::string(n.node().attribute("r").value()) + "=" +
                     n.node().attribute("outlineLevel").value());
  for (const auto& n : doc.select_nodes("//*[local-name()='col'][@outlineLevel]"))
    p.columns.push_back(std::string(n.node().attribute("min").value()) + "-" +
                        n.node().attribute("max").value() + "=" + n.node().attribute("outlineLevel").value());
  return p;
}

// The steps run one after another on the same open workbook, so each expected placement starts
// from the one before it. Adding, removing or reordering a step shifts the expectations of those
// that follow.
TEST_F(Carried, MergesHyperlinksAndOutlinesMoveWithTheirCells) {
  lxw_workbook* wb = workbook_new(At("made.xlsx").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
  Data(ws);
  worksheet_merge_range(ws, 2, 1, 3, 2, "m1", nullptr);            // B3:C4
  worksheet_merge_range(ws, 1, 4, 1, 5, "m2", nullptr);            // E2:F2
  worksheet_write_url(ws, 5, 3, "https://example.com/", nullptr);  // D6
  worksheet_write_url(ws, 9, 0, "internal:Data!A1", nullptr);      // A10
  lxw_row_col_options row{};
  row.level = 1;
  worksheet_set_row_opt(ws, 7, LXW_DEF_ROW_HEIGHT, nullptr, &row);  // row 8
  lxw_row_col_options column{};
  column.level = 2;
  worksheet_set_column_opt(ws, 7, 7, LXW_DEF_COL_WIDTH, nullptr, &column);  // H
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  Ref<Workbook> book = ReadWorkbookFile(*app, At("made.xlsx"));
  Ref<Worksheet> data = book->FindSheet("Data");
  // Checks the starting placement in the library's own file first, so that a later mismatch can be
  // put down to the host's moves.
  EXPECT_EQ(PlacedIn(ReadAll(At("made.xlsx"))),
            (Placed{{"B3:C4", "E2:F2"}, {"D6", "A10"}, {"8=1"}, {"8-8=2"}}));
  struct Step {
    const char* what;
    std::function<void()> run;
    Placed after;
    const char* losses;
  };
  // Deleting column A in the second step also removes the link in A11, which leaves one link, and
  // takes the outlined column from 8 to 7.
  const Step steps[] = {
      {"a row inserted above",
       [&] { data->Range(Variant("A1"))->EntireRow()->Insert(); },
       {{"B4:C5", "E3:F3"}, {"D7", "A11"}, {"9=1"}, {"8-8=2"}},
       ""},
      {"column A deleted",
       [&] { data->Range(Variant("A1"))->EntireColumn()->Delete(); },
       {{"A4:B5", "D3:E3"}, {"C7"}, {"9=1"}, {"7-7=2"}},
       ""},
      {"a row inside a merge inserted, another deleted",
       [&] {
         // The new row 5 falls inside A4:B5 and stretches it to A4:B6, and pushes the outlined row
         // from 9 to 10. Deleting row 10 then removes that row, so no outlined row is expected
         // from here on.
         data->Range(Variant("A5"))->EntireRow()->Insert();
         data->Range(Variant("A10"))->EntireRow()->Delete();
       },
       {{"A4:B6", "D3:E3"}, {"C8"}, {}, {"7-7=2"}},
       ""},
      // Cells of column D pushed down cut the merge D3:E3 across it: it is left out and named.
      {"cells of one column pushed down",
       [&] { data->Range(Variant("D1"))->Insert(Variant(xl::ShiftDown)); },
       {{"A4:B6"}, {"C8"}, {}, {"7-7=2"}},
       "drops a merged range cut by moved cells of Data"},
      {"the rows of a merge deleted but its first",
       [&] { data->Range(Variant("A5:A6"))->EntireRow()->Delete(); },
       {{"A4:B4"}, {"C6"}, {}, {"7-7=2"}},
       "drops a merged range cut by moved cells of Data"},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    const std::string saved = At("step" + std::to_string(++n) + ".xlsx");
    // The last two steps expect the same words, because the loss of D3:E3 is still reported on the
    // next save. The last step adds none of its own: its merge shrinks to A4:B4 without being cut.
    EXPECT_EQ(SaveLosses(*book, saved), step.losses);
    WriteWorkbookFile(*book, saved);
    EXPECT_EQ(PlacedIn(ReadAll(saved)), step.after);
  }
  // The moved hyperlink still leads where it did.
  const std::string rels =
      *files::PackageReader(ReadAll(At("step5.xlsx"))).Read("xl/worksheets/_rels/sheet1.xml.rels");
  // PlacedIn sees only where a link stands. Its address is in the relationships part, so that is
  // searched separately, in the file of the last step.
  EXPECT_NE(rels.find("https://example.com/"), std::string::npos) << rels;
}

// The library would not write such merges itself, so they are put into the sheet's XML by hand,
// straight after the cell data, where the file format expects them.
TEST_F(Carried, OnlyMergesAReaderAcceptsAreWritten) {
  lxw_workbook* wb = workbook_new(At("made.xlsx").c_str());
  Data(workbook_add_worksheet(wb, "Data"));
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const std::string made = ReadAll(At("made.xlsx"));
  files::PackageReader pkg(made);
  std::string sheet = *pkg.Read("xl/worksheets/sheet1.xml");
  // Kept: a plain block, a reversed one (the same cells, which some readers refuse as they
  // stand), one on the file format's grid past the host's; left out: a single cell and a
  // block over one kept.
  sheet.insert(sheet.find("</sheetData>") + 12,
               "<mergeCells count=\"5\"><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"D6:C5\"/>"
               "<mergeCell ref=\"A70000:XFD1048576\"/><mergeCell ref=\"E1:E1\"/>"
               "<mergeCell ref=\"B2:C3\"/></mergeCells>");
  WriteAll(At("damaged.xlsx"), pkg.Rebuilt({{"xl/worksheets/sheet1.xml", sheet}}));
  Ref<Workbook> book = ReadWorkbookFile(*app, At("damaged.xlsx"));
  // The two are E1:E1, a single cell, and B2:C3, which shares B2 with A1:B2. The earlier of two
  // overlapping merges is kept.
  EXPECT_EQ(SaveLosses(*book, At("saved.xlsx")), "drops 2 damaged merged ranges of Data");
  WriteWorkbookFile(*book, At("saved.xlsx"));
  // D6:C5 comes back with its corners in order, as C5:D6. The list is sorted as text, which puts
  // A70000 before C5.
  EXPECT_EQ(PlacedIn(ReadAll(At("saved.xlsx"))).merges,
            (std::vector<std::string>{"A1:B2", "A70000:XFD1048576", "C5:D6"}));
}

TEST_F(Carried, PartsOfUnknownKindsAreCarriedOrNamed) {
  // A pivot table the host cannot carry (its cache lives in the workbook part) is named; a
  // sheet element of a kind the host does not know is carried as it stands.
  lxw_workbook* wb = workbook_new(At("made.xlsx").c_str());
  Data(workbook_add_worksheet(wb, "Data"));
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const std::string made = ReadAll(At("made.xlsx"));
  files::PackageReader pkg(made);
  std::string sheet = *pkg.Read("xl/worksheets/sheet1.xml");
  // Inserted before the last closing tag, so the element becomes the final child of the worksheet.
  sheet.insert(sheet.rfind("</worksheet>"),
               "<ignoredErrors><ignoredError sqref=\"A1:B6\" numberStoredAsText=\"1\"/></ignoredErrors>");
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId9\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotTable\" "
      "Target=\"../pivotTables/pivotTable1.xml\"/></Relationships>";
  // Replaces the sheet and adds two parts: the sheet's relationships and the pivot table they
  // point to. The pivot table is an empty element, as the test needs only its kind to be
  // recognised.
  WriteAll(At("extra.xlsx"), pkg.Rebuilt({{"xl/worksheets/sheet1.xml", sheet},
                                          {"xl/worksheets/_rels/sheet1.xml.rels", rels},
                                          {"xl/pivotTables/pivotTable1.xml", "<pivotTableDefinition/>"}}));
  Ref<Workbook> book = ReadWorkbookFile(*app, At("extra.xlsx"));
  // Just the pivot table is named. The ignoredErrors element is not reported, so the comparison
  // below has to find it unchanged.
  EXPECT_EQ(SaveLosses(*book, At("saved.xlsx")), "drops a pivot table of Data");
  WriteWorkbookFile(*book, At("saved.xlsx"));
  EXPECT_EQ(Elements(ReadAll(At("saved.xlsx")), "xl/worksheets/sheet", "ignoredError"),
            Elements(ReadAll(At("extra.xlsx")), "xl/worksheets/sheet", "ignoredError"));
}

}  // namespace
}  // namespace platform::host

namespace platform::host {
namespace {

using namespace files_testing;

// Uses one sheet for each kind of item, because the answer is given per sheet: the picture, merge
// and comment of its neighbours must not make the plain sheet report true.
TEST_F(Carried, ASheetSaysWhetherItCarriesItemsOfItsFile) {
  lxw_workbook* wb = workbook_new(At("items.xlsx").c_str());
  WriteAll(Dir() + "/dot.png", Png());
  lxw_worksheet* picture = workbook_add_worksheet(wb, "Picture");
  worksheet_insert_image(picture, 1, 1, (Dir() + "/dot.png").c_str());
  lxw_worksheet* merged = workbook_add_worksheet(wb, "Merged");
  worksheet_merge_range(merged, 1, 3, 2, 5, "merged", nullptr);
  lxw_worksheet* note = workbook_add_worksheet(wb, "Note");
  worksheet_write_comment(note, 0, 0, "a note");
  lxw_worksheet* plain = workbook_add_worksheet(wb, "Plain");
  Data(plain);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  Ref<Workbook> book = ReadWorkbookFile(*app, At("items.xlsx"));
  // The first entry spells out its type and the others take it from there, so it has to stay a
  // full std::pair.
  for (const auto& [sheet, carries] :
       {std::pair{"Picture", true}, {"Merged", true}, {"Note", true}, {"Plain", false}})
    EXPECT_EQ(CarriesFileItems(*book->FindSheet(sheet)), carries) << sheet;
  // A sheet made in memory carries nothing.
  EXPECT_FALSE(CarriesFileItems(*book->Worksheets()->Add()));
  book->Close(Variant(false));
}

}  // namespace
}  // namespace platform::host
