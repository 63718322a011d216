// Parts as other programs write them, small enough to show one thing each: where namespaces are
// declared, texts stored without a shared string, shared formulas with white space. Each is
// read as the file holds it and written back so.
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "carried.h"
#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/address.h"
#include "platform/host/application.h"
#include "platform/host/cell_format.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CStr;
using platform::automation::TypeName;
using platform::automation::Variant;

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

class WrittenElsewhere : public FilesTest {
 protected:
  void SetUp() override { InstallWorkbookFiles(*app); }
  void TearDown() override { app->Quit(); }

  // A workbook of one sheet "Data" written by the host, its parts replaced by `parts`.
  std::string Package(const std::string& name, const std::map<std::string, std::string>& parts,
                      const char* book = "[Data]\nA1 = 1\n") {
    {
      auto plain = Application::Create();
      InstallWorkbookFiles(*plain);
      WriteWorkbookFile(*BuildWorkbook(*plain, book), At("plain-" + name));
      plain->Quit();
    }
    std::string path = At(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    files::CopyPackage(At("plain-" + name), fd, parts);
    ::close(fd);
    return path;
  }
  static std::string Sheet(const std::string& cells, const std::string& tail = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain +
           "\"><sheetData>" + cells + "</sheetData>" + tail + "</worksheet>";
  }
  std::string Shown(const char* cell) {
    const Variant v = app->Range(std::string("Data!") + cell)->Value();
    return std::string(TypeName(v)) + ":" + CStr(v);
  }
  // The workbook saved and opened again in a new application.
  void Again(const std::string& name) {
    app->ActiveWorkbook()->SaveAs(Variant(At(name)));
    app->Quit();
    app = Application::Create();
    InstallWorkbookFiles(*app);
    ReadWorkbookFile(*app, At(name));
  }
  std::string Part(const std::string& file, const std::string& part) {
    const std::string bytes = ReadAll(At(file));
    files::PackageReader reader(bytes);
    return reader.Read(part).value_or("");
  }

  Ref<Application> app = Application::Create();
};

// The workbook part as a .NET library writes it: x:-prefixed elements, r:id written before the
// declaration of r: on the same element.
TEST_F(WrittenElsewhere, ANamespaceDeclaredAfterItsUse) {
  const std::string book = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><x:workbook xmlns:x=\"") +
                           kMain +
                           "\"><x:sheets><x:sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\" xmlns:r=\"" +
                           kRels + "\" /></x:sheets></x:workbook>";
  const std::string sheet = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><x:worksheet xmlns:x=\"") +
                            kMain +
                            "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1.5</x:v></x:c>"
                            "<x:c r=\"B1\" t=\"str\"><x:v>Move &amp; samples</x:v></x:c></x:row>"
                            "<x:row r=\"2\"><x:c r=\"C2\"><x:f>A1*2</x:f><x:v>3</x:v></x:c>"
                            "<x:c t=\"b\" r=\"D2\"><x:f>NOT(1)</x:f><x:v>0</x:v></x:c></x:row>"
                            "</x:sheetData></x:worksheet>";
  ReadWorkbookFile(*app,
                   Package("late.xlsx", {{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", sheet}}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Shown("A1"), "Double:1.5");
    EXPECT_EQ(Shown("B1"), "String:Move & samples");
    EXPECT_EQ(Shown("C2"), "Double:3");
    EXPECT_EQ(CStr(app->Range("Data!C2")->Formula()), "=A1*2");
    EXPECT_EQ(Shown("D2"), "Boolean:False");  // its type written before its reference
    if (round == 0) Again("late-again.xlsx");
  }
}

// Inline texts in the spellings writers use: runs (their first <t> each), CDATA, a prefixed
// sheet, references and line ends in the text, a text of blanks alone, phonetic runs left out;
// only a cell's first <is> counts.
TEST_F(WrittenElsewhere, InlineTextsReadAsTheirItems) {
  const std::string sheet =
      std::string("<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"") + kMain +
      "\"><x:sheetData><x:row r=\"1\">"
      "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:r><x:rPr><x:b/></x:rPr><x:t>bold</x:t><x:t>no</x:t></x:r>"
      "<x:r><x:t xml:space=\"preserve\"> plain</x:t></x:r></x:is></x:c>"
      "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t><![CDATA[<a&b>]]> &amp; c</x:t></x:is></x:c>"
      "<x:c r=\"C1\" t=\"inlineStr\"><x:is><x:t>one\r\ntwo&#13;</x:t></x:is></x:c>"
      "<x:c r=\"D1\" t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\">  </x:t></x:is></x:c>"
      "<x:c r=\"E1\" t=\"inlineStr\"><x:is><x:t>kana</x:t><x:rPh sb=\"0\" "
      "eb=\"1\"><x:t>KA</x:t></x:rPh></x:is>"
      "<x:is><x:t>second</x:t></x:is></x:c>"
      "</x:row></x:sheetData></x:worksheet>";
  ReadWorkbookFile(*app, Package("inline.xlsx", {{"xl/worksheets/sheet1.xml", sheet}}));
  EXPECT_EQ(Shown("A1"), "String:bold plain");
  EXPECT_EQ(Shown("B1"), "String:<a&b> & c");
  EXPECT_EQ(Shown("C1"), "String:one\ntwo\r");
  EXPECT_EQ(Shown("D1"), "String:  ");
  EXPECT_EQ(Shown("E1"), "String:kana");
}

// An inline text cell without a reference makes the file damaged.
TEST_F(WrittenElsewhere, AnInlineTextWithoutAReferenceIsRefused) {
  const std::string file = Package(
      "noref.xlsx",
      {{"xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>")}});
  const Raised e = ErrorOf([&] { ReadWorkbookFile(*app, file); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("text cell without a cell reference"), std::string::npos) << e.description;
}

// A listed sheet part whose cells cannot be taken is refused, never opened empty.
TEST_F(WrittenElsewhere, AListedSheetThatCannotBeReadIsRefused) {
  // The sheet's elements in a namespace no reader of the main one takes for cells.
  const std::string sheet =
      "<?xml version=\"1.0\"?><worksheet xmlns=\"urn:other\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
      "</row></sheetData></worksheet>";
  const std::string file = Package("foreign.xlsx", {{"xl/worksheets/sheet1.xml", sheet}});
  const Raised e = ErrorOf([&] { ReadWorkbookFile(*app, file); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("'Data'"), std::string::npos) << e.description;
}

// Texts stored in the cell: t="str" without a formula, a text of CR LF alone, empty inline
// texts and inline text cells without a text; a shared formula's follower holding white space.
TEST_F(WrittenElsewhere, TextsAndFollowersAsTheFileHoldsThem) {
  const std::string sheet = Sheet(
      "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>plain</v></c><c r=\"B1\" "
      "t=\"inlineStr\"><is><t>&#13;&#10;</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">_x000D_\n</t></is></c>"
      "<c r=\"D1\" t=\"inlineStr\"><is><t></t></is></c><c t=\"inlineStr\" r=\"E1\"><is><t "
      "xml:space=\"preserve\"/></is></c>"
      "<c r=\"F1\" t=\"inlineStr\"></c><c r=\"G1\" t=\"inlineStr\"/></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" ref=\"B2:B4\" "
      "si=\"0\">A2*10</f><v>20</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"> </f><v>30</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><v>4</v></c><c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>40</v></c></row>");
  ReadWorkbookFile(*app, Package("texts.xlsx", {{"xl/worksheets/sheet1.xml", sheet}}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Shown("A1"), "String:plain");
    EXPECT_EQ(Shown("B1"), "String:\r\n");
    EXPECT_EQ(Shown("C1"), "String:\r\n");
    EXPECT_EQ(Shown("D1"), "String:");  // an empty text is a text, not a blank cell
    EXPECT_EQ(Shown("E1"), "String:");
    EXPECT_EQ(Shown("F1"), "Empty:");  // no text at all, as pandas writes a missing value: blank
    EXPECT_EQ(Shown("G1"), "Empty:");
    EXPECT_EQ(CStr(app->Range("Data!B3")->Formula()), "=A3*10");
    EXPECT_EQ(Shown("B3"), "Double:30");
    EXPECT_EQ(CStr(app->Range("Data!B4")->Formula()), "=A4*10");
    if (round == 0) Again("texts-again.xlsx");
  }
  const std::string saved = Part("texts-again.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_EQ(saved.find("<f> </f>"), std::string::npos) << saved;
}

// A picture whose drawing is named with the relationships prefix declared on <drawing> itself
// (as openpyxl writes it), not on the sheet's root.
TEST_F(WrittenElsewhere, APictureDeclaredOnItsDrawingElement) {
  static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                      0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                      0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                      0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00,
                                      0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  WriteAll(At("dot.png"), std::string(reinterpret_cast<const char*>(png), sizeof png));
  lxw_workbook* wb = workbook_new(At("picture-lib.xlsx").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
  worksheet_write_number(ws, 0, 0, 1, nullptr);
  worksheet_insert_image(ws, 2, 2, At("dot.png").c_str());
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  std::string sheet = Part("picture-lib.xlsx", "xl/worksheets/sheet1.xml");
  const std::string declaration = std::string(" xmlns:r=\"") + kRels + "\"";
  const auto root = sheet.find(declaration);
  ASSERT_NE(root, std::string::npos);
  sheet.erase(root, declaration.size());
  const auto drawing = sheet.find("<drawing ");
  ASSERT_NE(drawing, std::string::npos);
  sheet.insert(drawing + 8, declaration);
  const std::string path = At("picture.xlsx");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  files::CopyPackage(At("picture-lib.xlsx"), fd, {{"xl/worksheets/sheet1.xml", sheet}});
  ::close(fd);
  ReadWorkbookFile(*app, path)->SaveAs(Variant(At("picture-again.xlsx")));
  EXPECT_NE(Part("picture-again.xlsx", "xl/media/image1.png"), "");
  EXPECT_NE(Part("picture-again.xlsx", "xl/drawings/drawing1.xml").find("pic"), std::string::npos);
}

// A pane frozen with state="frozenSplit" (as some programs write a frozen pane) stays frozen.
TEST_F(WrittenElsewhere, APaneFrozenAsASplit) {
  const std::string sheet =
      std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain +
      "\"><sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"1\" ySplit=\"2\" topLeftCell=\"B3\" "
      "activePane=\"bottomRight\" state=\"frozenSplit\"/></sheetView></sheetViews><sheetData><row r=\"1\">"
      "<c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
  ReadWorkbookFile(*app, Package("frozen.xlsx", {{"xl/worksheets/sheet1.xml", sheet}}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Ref<Worksheet> ws = app->ActiveWorkbook()->ActiveSheet();
    EXPECT_TRUE(ws->freezePanes);
    EXPECT_EQ(ws->splitRow, 2);
    EXPECT_EQ(ws->splitColumn, 1);
    if (round == 0) Again("frozen-again.xlsx");
  }
}

// A column width past the grid of this host version (column IV under 11.0) has no column of
// the model: it is carried into the saved file, and whole columns inserted or deleted move it
// as they move the cells. Pushed past the format's last column it is lost, and a save names it;
// pulled back into the grid it is the column's width.
TEST_F(WrittenElsewhere, AWidthBeyondTheGridIsKeptAndMoved) {
  const std::string sheet = std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain +
                            "\"><cols><col min=\"3\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/>"
                            "<col min=\"300\" max=\"301\" width=\"30.7109375\" customWidth=\"1\"/>"
                            "<col min=\"16383\" max=\"16384\" width=\"12.7109375\" customWidth=\"1\"/></cols>"
                            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
  Ref<Workbook> wb = ReadWorkbookFile(*app, Package("wide.xlsx", {{"xl/worksheets/sheet1.xml", sheet}}));
  EXPECT_EQ(wb->ActiveSheet()->ColumnWidth(3), 20.0);  // the package width of 20 characters
  EXPECT_TRUE(files::SaveLossPhrases(*wb, At("wide-again.xlsx")).empty());
  for (const char* name : {"wide-again.xlsx", "wide-twice.xlsx"}) {
    SCOPED_TRACE(name);
    Again(name);
    const std::string saved = Part(name, "xl/worksheets/sheet1.xml");
    EXPECT_NE(saved.find("<col min=\"3\" max=\"3\" width=\"20.7109375\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<col min=\"300\" max=\"301\" width=\"30.7109375\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<col min=\"16383\" max=\"16384\" width=\"12.7109375\""), std::string::npos)
        << saved;
  }
  // Rows inserted and deleted leave the widths as they are.
  Ref<Worksheet> data = app->ActiveWorkbook()->ActiveSheet();
  data->Rows()->Item(1)->Insert();
  data->Rows()->Item(3)->Delete();
  EXPECT_TRUE(files::SaveLossPhrases(*app->ActiveWorkbook(), At("wide-rows.xlsx")).empty());
  // One column inserted: the widths move one column on, the last goes past column 16,384.
  data->Columns()->Item(1)->Insert();
  EXPECT_EQ(data->ColumnWidth(4), 20.0);
  EXPECT_EQ(files::SaveLossPhrases(*app->ActiveWorkbook(), At("wide-moved.xlsx")),
            (std::vector<std::string>{"a column width beyond the grid of Data"}));
  Again("wide-moved.xlsx");
  std::string saved = Part("wide-moved.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(saved.find("<col min=\"4\" max=\"4\" width=\"20.7109375\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<col min=\"301\" max=\"302\" width=\"30.7109375\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<col min=\"16384\" max=\"16384\" width=\"12.7109375\""), std::string::npos) << saved;
  // Fifty columns deleted: 301 and 302 come into the grid as columns 251 and 252.
  data = app->ActiveWorkbook()->ActiveSheet();
  data->Range(Variant("A1:AX1"))->EntireColumn()->Delete();
  EXPECT_EQ(data->ColumnWidth(251), 30.0);
  EXPECT_EQ(data->ColumnWidth(252), 30.0);
  EXPECT_TRUE(files::SaveLossPhrases(*app->ActiveWorkbook(), At("wide-back.xlsx")).empty());
  Again("wide-back.xlsx");
  saved = Part("wide-back.xlsx", "xl/worksheets/sheet1.xml");
  for (const char* column : {"251", "252"})
    EXPECT_NE(
        saved.find(std::string("<col min=\"") + column + "\" max=\"" + column + "\" width=\"30.7109375\""),
        std::string::npos)
        << saved;
  EXPECT_NE(saved.find("<col min=\"16334\" max=\"16334\" width=\"12.7109375\""), std::string::npos) << saved;
}

// Rotated text (up, down, stacked) and unlocked cells are kept through a save; the active sheet
// the workbook view names is the active sheet.
TEST_F(WrittenElsewhere, RotatedAndUnlockedCellsAreKeptTheActiveTabKept) {
  const std::string styles =
      std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kMain +
      "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyAlignment=\"1\"><alignment textRotation=\"90\"/></xf>"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyProtection=\"1\"><protection locked=\"0\"/></xf>"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyAlignment=\"1\"><alignment textRotation=\"135\"/></xf>"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyAlignment=\"1\"><alignment textRotation=\"255\"/></xf>"
      "</cellXfs></styleSheet>";
  const std::string first = Sheet(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c><c r=\"C1\" "
      "s=\"2\"><v>3</v></c>"
      "<c r=\"D1\" s=\"3\"><v>4</v></c><c r=\"E1\" s=\"4\"><v>5</v></c></row>");
  const std::string second = Sheet("<row r=\"1\"><c r=\"A1\"><v>4</v></c></row>");
  const std::string file = Package(
      "tabs.xlsx",
      {{"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", first}, {"xl/worksheets/sheet2.xml", second}},
      "[Data]\nA1 = 1\n[Second]\nA1 = 2\n");
  std::string book = Part("tabs.xlsx", "xl/workbook.xml");
  const auto view = book.find("<workbookView");
  ASSERT_NE(view, std::string::npos);
  book.insert(view + 13, " activeTab=\"1\"");
  const int fd = ::open(At("tabs2.xlsx").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  files::CopyPackage(file, fd, {{"xl/workbook.xml", book}});
  ::close(fd);
  Ref<Workbook> wb = ReadWorkbookFile(*app, At("tabs2.xlsx"));
  EXPECT_EQ(wb->ActiveSheet()->Name(), "Second");
  EXPECT_TRUE(files::SaveLossPhrases(*wb, At("tabs-again.xlsx")).empty());
  // (cell, rotation, locked)
  const std::tuple<const char*, std::int32_t, bool> cells[] = {
      {"A1", 90, true}, {"B1", 0, false}, {"C1", 0, false}, {"D1", 135, true}, {"E1", 255, true}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Ref<Worksheet> data = app->ActiveWorkbook()->FindSheet("Data");
    ASSERT_TRUE(data);
    for (const auto& [cell, rotation, locked] : cells) {
      SCOPED_TRACE(cell);
      const auto at = ParseReference(cell, xl::A1);
      const CellFormat& f = FormatOf(data->Store().StyleAt(at->areas[0].top, at->areas[0].left));
      EXPECT_EQ(f.textRotation, rotation);
      EXPECT_EQ(f.locked, locked);
    }
    if (round == 0) Again("tabs-again.xlsx");
  }
  EXPECT_EQ(app->ActiveWorkbook()->ActiveSheet()->Name(), "Second");
  const std::string saved = Part("tabs-again.xlsx", "xl/styles.xml");
  for (const char* kept :
       {"textRotation=\"90\"", "textRotation=\"135\"", "textRotation=\"255\"", "locked=\"0\""})
    EXPECT_NE(saved.find(kept), std::string::npos) << saved;
}

// A cell holding a picture (an error value with value metadata) keeps its cell, its value and
// its metadata index, and the parts the metadata refers to (down to the picture) go with it;
// once an edit moved the cells, a save names it. An error constant without a formula is read
// as it stands.
TEST_F(WrittenElsewhere, ACellHoldingAPictureKeepsItsCellAndParts) {
  const std::string sheet = Sheet(
      "<row r=\"1\"><c r=\"A1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c><c r=\"B1\" "
      "t=\"e\"><v>#N/A</v></c></row>");
  const std::string first = Package("pictured-1.xlsx", {{"xl/worksheets/sheet1.xml", sheet}});
  std::string rels = Part("pictured-1.xlsx", "xl/_rels/workbook.xml.rels");
  std::string types = Part("pictured-1.xlsx", "[Content_Types].xml");
  const auto rels_end = rels.rfind("</Relationships>");
  const auto types_end = types.rfind("</Types>");
  ASSERT_NE(rels_end, std::string::npos);
  ASSERT_NE(types_end, std::string::npos);
  rels.insert(
      rels_end,
      "<Relationship Id=\"rId90\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "sheetMetadata\" Target=\"metadata.xml\"/><Relationship Id=\"rId91\" "
      "Type=\"http://schemas.microsoft.com/"
      "office/2022/10/relationships/richValueRel\" Target=\"richData/richValueRel.xml\"/>");
  types.insert(
      types_end,
      "<Default Extension=\"png\" ContentType=\"image/png\"/><Override PartName=\"/xl/metadata.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml\"/>");
  const std::map<std::string, std::string> parts = {
      {"xl/_rels/workbook.xml.rels", rels},
      {"[Content_Types].xml", types},
      {"xl/metadata.xml",
       "<?xml version=\"1.0\"?><metadata xmlns=\"" + std::string(kMain) +
           "\"><valueMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></valueMetadata></metadata>"},
      {"xl/richData/richValueRel.xml",
       "<?xml version=\"1.0\"?><richValueRels xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2022/"
       "richvaluerel\" xmlns:r=\"" +
           std::string(kRels) + "\"><rel r:id=\"rId1\"/></richValueRels>"},
      {"xl/richData/_rels/richValueRel.xml.rels",
       "<?xml version=\"1.0\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
       "Target=\"../media/image1.png\"/></Relationships>"},
      {"xl/media/image1.png", "\x89PNG picture bytes"},
  };
  const int fd = ::open(At("pictured.xlsx").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  files::CopyPackage(first, fd, parts);
  ::close(fd);
  Ref<Workbook> wb = ReadWorkbookFile(*app, At("pictured.xlsx"));
  EXPECT_TRUE(files::SaveLossPhrases(*wb, At("pictured-again.xlsx")).empty());
  for (const char* name : {"pictured-again.xlsx", "pictured-twice.xlsx"}) {
    SCOPED_TRACE(name);
    const Variant a1 = app->Range("Data!A1")->Value();
    ASSERT_TRUE(a1.IsError());
    EXPECT_EQ(a1.AsErrorCode(), static_cast<int>(platform::automation::CellError::Value));
    const Variant b1 = app->Range("Data!B1")->Value();
    ASSERT_TRUE(b1.IsError());
    EXPECT_EQ(b1.AsErrorCode(), static_cast<int>(platform::automation::CellError::NA));
    Again(name);
    const std::string saved = Part(name, "xl/worksheets/sheet1.xml");
    EXPECT_NE(saved.find("<c r=\"A1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c>"), std::string::npos) << saved;
    const std::string saved_rels = Part(name, "xl/_rels/workbook.xml.rels");
    EXPECT_NE(saved_rels.find("relationships/sheetMetadata\" Target=\"/xl/metadata.xml\""), std::string::npos)
        << saved_rels;
    EXPECT_NE(saved_rels.find("relationships/richValueRel\" Target=\"/xl/richData/richValueRel.xml\""),
              std::string::npos)
        << saved_rels;
    EXPECT_NE(Part(name, "xl/metadata.xml").find("<rc t=\"1\" v=\"0\"/>"), std::string::npos);
    EXPECT_EQ(Part(name, "xl/media/image1.png"), "\x89PNG picture bytes");
    EXPECT_NE(Part(name, "[Content_Types].xml").find("sheetMetadata+xml"), std::string::npos);
  }
  // Moved by inserts and deletes, the cell keeps its picture; deleted, the picture goes with it.
  Ref<Worksheet> data = app->ActiveWorkbook()->ActiveSheet();
  data->Rows()->Item(1)->Insert();
  data->Columns()->Item(1)->Insert();
  data->Range(Variant("A1"))->Delete(Variant(xl::ShiftUp));
  EXPECT_TRUE(files::SaveLossPhrases(*app->ActiveWorkbook(), At("pictured-moved.xlsx")).empty());
  Again("pictured-moved.xlsx");
  std::string saved = Part("pictured-moved.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(saved.find("<c r=\"B2\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c>"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("vm=\"1\"", saved.find("vm=\"1\"") + 1), std::string::npos) << saved;
  app->ActiveWorkbook()->ActiveSheet()->Range(Variant("B2"))->EntireRow()->Delete();
  EXPECT_TRUE(files::SaveLossPhrases(*app->ActiveWorkbook(), At("pictured-gone.xlsx")).empty());
  Again("pictured-gone.xlsx");
  saved = Part("pictured-gone.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_EQ(saved.find(" vm="), std::string::npos) << saved;
}

// Defined names with relative references are written as the file held them; an absolute one
// and a name given in the host are written as the host has them.
TEST_F(WrittenElsewhere, RelativeDefinedNamesAreWrittenAsRead) {
  const std::string file = Package("names.xlsx", {});
  std::string book = Part("names.xlsx", "xl/workbook.xml");
  const auto sheets_end = book.find("</sheets>");
  ASSERT_NE(sheets_end, std::string::npos);
  book.insert(sheets_end + 9,
              "<definedNames><definedName name=\"Here\">Data!A1</definedName>"
              "<definedName name=\"Mixed\">Data!$A2:B$3</definedName>"
              "<definedName name=\"Fixed\">Data!$C$1</definedName>"
              "<definedName name=\"Local\" localSheetId=\"0\">Data!B2</definedName></definedNames>");
  const int fd = ::open(At("names2.xlsx").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  files::CopyPackage(file, fd, {{"xl/workbook.xml", book}});
  ::close(fd);
  Ref<Workbook> wb = ReadWorkbookFile(*app, At("names2.xlsx"));
  EXPECT_TRUE(files::SaveLossPhrases(*wb, At("names-again.xlsx")).empty());
  wb->Names()->Add(Variant("Given"), Variant("=Data!D4"));
  // (name, RefersTo, RefersToR1C1): relative parts count from A1, as the file has them.
  const std::tuple<const char*, const char*, const char*> shown[] = {
      {"Here", "=Data!A1", "=Data!RC"},      {"Mixed", "=Data!$A2:B$3", "=Data!R[1]C1:R3C[1]"},
      {"Fixed", "=Data!$C$1", "=Data!R1C3"}, {"Data!Local", "=Data!B2", "=Data!R[1]C[1]"},
      {"Given", "=Data!$D$4", "=Data!R4C4"},
  };
  for (const char* name : {"names-again.xlsx", "names-twice.xlsx"}) {
    SCOPED_TRACE(name);
    for (const auto& [n, a1, r1c1] : shown) {
      Ref<Name> defined = app->ActiveWorkbook()->Names()->Item(Variant(n));
      EXPECT_EQ(defined->RefersTo(), a1) << n;
      EXPECT_EQ(defined->RefersToR1C1(), r1c1) << n;
    }
    Again(name);
    const std::string saved = Part(name, "xl/workbook.xml");
    for (const char* kept : {">Data!A1<", ">Data!$A2:B$3<", ">Data!$C$1<", ">Data!B2<", ">Data!$D$4<"})
      EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
  }
  // Used in a formula, a relative name counts from the formula's cell: Here is the cell itself,
  // Local the one below and to the right; Fixed stays C1.
  Ref<Workbook> again = app->ActiveWorkbook();
  Ref<Worksheet> data = again->FindSheet("Data");
  data->Range(Variant("C1"))->SetValue(Variant(7.0));
  data->Range(Variant("F6"))->SetValue(Variant(5.0));
  data->Range(Variant("E5"))->SetFormula(Variant("=Local*2+Fixed"));
  data->Range(Variant("E2"))->SetFormula(Variant("=SUM(Mixed)"));
  data->Range(Variant("B3"))->SetValue(Variant(4.0));
  data->Range(Variant("F3"))->SetValue(Variant(6.0));
  data->Range(Variant("G3"))->SetValue(Variant(100.0));
  EXPECT_EQ(CStr(data->Range(Variant("E5"))->Value()), "17");
  // Mixed ($A2:B$3) from E2: its relative row counts one below E2 and its relative column one
  // right of it: $A3:F$3.
  EXPECT_EQ(CStr(data->Range(Variant("E2"))->Value()), "10");
  // Moved by an insert, a relative name stays relative; given anew, it is absolute.
  data->Range(Variant("A1:G6"))->ClearContents();
  again->FindSheet("Data")->Rows()->Item(1)->Insert();
  EXPECT_EQ(again->Names()->Item(Variant("Here"))->RefersTo(), "=Data!A2");
  EXPECT_EQ(again->Names()->Item(Variant("Mixed"))->RefersTo(), "=Data!$A3:B$4");
  again->Names()->Item(Variant("Data!Local"))->SetRefersTo(Variant("=Data!C3"));
  EXPECT_EQ(again->Names()->Item(Variant("Data!Local"))->RefersTo(), "=Data!$C$3");
  Again("names-moved.xlsx");
  const std::string moved = Part("names-moved.xlsx", "xl/workbook.xml");
  for (const char* kept : {">Data!A2<", ">Data!$A3:B$4<", ">Data!$C$3<"})
    EXPECT_NE(moved.find(kept), std::string::npos) << kept << "\n" << moved;
}

}  // namespace
}  // namespace platform::host
