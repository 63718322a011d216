// Small hostile files: each is refused with a 1004 that names the file and the reason, quickly
// and without the memory its content asks for, or opens; none stops the process.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::Variant;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class Hostile : public FilesTest {
 protected:
  void SetUp() override {
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = BuildWorkbook(*app, "A1 = 1\nA2 = two\n");
    wb->SaveAs(At("book.xlsx"));
    wb->Close(false);
    original = ReadAll(At("book.xlsx"));
    files::PackageReader pkg(original);
    sheet = *pkg.Read("xl/worksheets/sheet1.xml");
    workbook = *pkg.Read("xl/workbook.xml");
  }
  // The saved package with some of its parts replaced.
  std::string With(const std::map<std::string, std::string>& parts) {
    files::PackageReader pkg(original);
    return pkg.Rebuilt(parts);
  }
  std::string SheetWith(std::string_view before_end) {
    std::string s = sheet;
    s.insert(s.rfind("</worksheet>"), before_end);
    return s;
  }
  Raised Open(const std::string& bytes, const std::string& name) {
    WriteAll(At(name), bytes);
    return ErrorOf([&] { app->Workbooks()->Open(At(name)); });
  }

  Ref<Application> app = Application::Create();
  std::string original, sheet, workbook;
};

// Elements nested 50,000 deep (2 KB packed) are walked without recursion, in a sheet and in
// the workbook part, and come back from a save as they were.
TEST_F(Hostile, DeeplyNestedElementsOpenAndSave) {
  const std::string deep = Repeat("<x>", 50000) + Repeat("</x>", 50000);
  std::string book = workbook;
  book.insert(book.find("<sheets"), "<workbookProtection>" + deep + "</workbookProtection>");
  const struct {
    const char* file;
    std::map<std::string, std::string> parts;
  } cases[] = {
      {"sheet.xlsx", {{"xl/worksheets/sheet1.xml", SheetWith("<extLst>" + deep + "</extLst>")}}},
      {"protection.xlsx", {{"xl/workbook.xml", book}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteAll(At(c.file), With(c.parts));
    Ref<Workbook> wb = app->Workbooks()->Open(At(c.file));
    EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("A1"))->Value()), 1);
    wb->SaveAs(At(std::string("saved-") + c.file));
    wb->Close(false);
    const std::string saved = ReadAll(At(std::string("saved-") + c.file));
    files::PackageReader pkg(saved);
    const std::string part = *pkg.Read(c.parts.begin()->first);
    EXPECT_NE(part.find(Repeat("<x>", 1000)), std::string::npos);
  }
}

// An array formula's block is checked before the part is read: one over the whole grid in a
// file of 2 KB is refused at once; one of a real size opens with its values.
TEST_F(Hostile, AnArrayFormulaOverTheWholeGridIsRefused) {
  std::string big = sheet, fair = sheet;
  const std::string cell = "<c r=\"A1\"><f t=\"array\" ref=\"A1:IV65536\">1+1</f><v>2</v></c>";
  big.replace(big.find("<c r=\"A1\""),
              big.find("</c>", big.find("<c r=\"A1\"")) + 4 - big.find("<c r=\"A1\""), cell);
  const auto start = std::chrono::steady_clock::now();
  const Raised e = Open(With({{"xl/worksheets/sheet1.xml", big}}), "array.xlsx");
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("array.xlsx"), std::string::npos) << e.description;
  EXPECT_NE(e.description.find("array formulas span more than"), std::string::npos) << e.description;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  const std::string small = "<c r=\"A1\"><f t=\"array\" ref=\"A1:A3\">1+1</f><v>2</v></c>";
  fair.replace(fair.find("<c r=\"A1\""),
               fair.find("</c>", fair.find("<c r=\"A1\"")) + 4 - fair.find("<c r=\"A1\""), small);
  WriteAll(At("fair.xlsx"), With({{"xl/worksheets/sheet1.xml", fair}}));
  Ref<Workbook> wb = app->Workbooks()->Open(At("fair.xlsx"));
  EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("A1"))->Value()), 2);
  ASSERT_EQ(wb->ActiveSheet()->arrayFormulas.size(), 1u);
  EXPECT_EQ(wb->ActiveSheet()->arrayFormulas[0].area.bottom, 3);
}

// The array formulas' blocks are read from the parts' decoded attributes, so every spelling XML
// allows of one over the whole grid is refused at once.
TEST_F(Hostile, EverySpellingOfAWholeGridArrayFormulaIsRefused) {
  const char* spellings[] = {
      "<f t = \"array\" ref=\"A1:IV65536\">1+1</f>",
      "<f t=\"array\" ref = \"A1:IV65536\">1+1</f>",
      "<f t=\"array\" ref=\"a1:iv65536\">1+1</f>",
      "<f t=\"array\" ref=\"$A$1:$IV$65536\">1+1</f>",
      "<f t=\"array\" ref=\"A1&#58;IV65536\">1+1</f>",
      "<f t=\"&#97;rray\" ref=\"A1:IV65536\">1+1</f>",
      "<f t=\"array\" ref=\" A1:IV65536\">1+1</f>",
      "<f t='array' ref='A1:IV65536'>1+1</f>",
      "<x:f xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" t=\"array\" "
      "ref=\"A1:IV65536\">1+1</x:f>",
      // The attributes themselves prefixed, bound to the cell's namespace.
      "<f xmlns:q=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" q:t=\"array\" "
      "ref=\"A1:IV65536\">1+1</f>",
      "<f xmlns:q=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" t=\"array\" "
      "q:ref=\"A1:IV65536\">1+1</f>",
      // A small block named first and the whole grid after it.
      "<f xmlns:q=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" t=\"array\" ref=\"A1\" "
      "q:ref=\"A1:IV65536\">1+1</f>",
  };
  for (const char* f : spellings) {
    SCOPED_TRACE(f);
    std::string part = sheet;
    const auto at = part.find("<c r=\"A1\"");
    part.replace(at, part.find("</c>", at) + 4 - at, std::string("<c r=\"A1\">") + f + "<v>2</v></c>");
    const Raised e = Open(With({{"xl/worksheets/sheet1.xml", part}}), "spelling.xlsx");
    EXPECT_EQ(e.number, 1004);
    EXPECT_NE(e.description.find("array formulas span more than 262144 cells"), std::string::npos)
        << e.description;
  }
}

// A package of more than 65,535 entries (its count in the directory's end record saturated)
// goes through every check of a small one: the whole-grid array formula and a damaged part are
// refused as without the padding, and such a package that holds a real workbook opens.
TEST_F(Hostile, APackageOfMoreThan65535EntriesIsCheckedInFull) {
  std::map<std::string, std::string> padding;
  for (int i = 0; i < 65536; ++i) padding["pad/" + std::to_string(i)] = "";
  auto padded = [&](const std::map<std::string, std::string>& parts) {
    std::map<std::string, std::string> all = padding;
    all.insert(parts.begin(), parts.end());
    return With(all);
  };
  std::string array = sheet;
  const auto at = array.find("<c r=\"A1\"");
  array.replace(at, array.find("</c>", at) + 4 - at,
                "<c r=\"A1\"><f t=\"array\" ref=\"A1:IV65536\">1+1</f><v>2</v></c>");
  Raised e = Open(padded({{"xl/worksheets/sheet1.xml", array}}), "padded-array.xlsx");
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("array formulas span more than 262144 cells"), std::string::npos)
      << e.description;

  // A part that is no XML is found among the padding too.
  e = Open(padded({{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>"}}), "padded-damaged.xlsx");
  EXPECT_NE(e.description.find("its part xl/worksheets/sheet1.xml is no well-formed XML"), std::string::npos)
      << e.description;

  WriteAll(At("padded.xlsx"), padded({}));
  Ref<Workbook> wb = app->Workbooks()->Open(At("padded.xlsx"));
  EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("A1"))->Value()), 1);
  EXPECT_EQ(wb->ActiveSheet()->Range(Variant("A2"))->Value().AsString(), "two");
}

// Followers of a shared formula each hold a copy of its formula, so their copies share one
// bound of memory (1 GB): 5,000 followers of a formula of 2,000 references (some 300 KB a copy,
// 1.5 GB in all) are refused; 60,000 followers of =Q1+1 (about 500 bytes a copy, 30 MB) open
// with their values, as a million of them would (500 MB).
TEST_F(Hostile, FollowersOfSharedFormulasShareABoundOfMemory) {
  auto sheetOf = [&](const std::string& formula, int followers) {
    std::string rows = "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A" + std::to_string(followers + 1) +
                       "\" si=\"0\">" + formula + "</f><v>1</v></c></row>";
    for (int r = 2; r <= followers + 1; ++r)
      rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
              "\"><f t=\"shared\" si=\"0\"/><v>" + std::to_string(r) + "</v></c></row>";
    std::string part = sheet;
    const auto open = part.find("<sheetData>") + 11;
    part.replace(open, part.find("</sheetData>") - open, rows);
    return part;
  };
  std::string chain = "Q1";
  for (int i = 1; i < 2000; ++i) chain += "+Q1";
  const Raised e = Open(With({{"xl/worksheets/sheet1.xml", sheetOf(chain, 5000)}}), "followers.xlsx");
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(
      e.description.find("cells that follow its shared formulas would take more than 1024 MB of memory"),
      std::string::npos)
      << e.description;

  WriteAll(At("short.xlsx"), With({{"xl/worksheets/sheet1.xml", sheetOf("Q1+1", 60000)}}));
  Ref<Workbook> wb = app->Workbooks()->Open(At("short.xlsx"));
  EXPECT_EQ(platform::automation::CStr(wb->ActiveSheet()->Range(Variant("A60001"))->Formula()), "=Q60001+1");
  EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("A60001"))->Value()), 60001);
}

// The array formulas of a workbook share one budget of cells, counted before any is read: one
// block of 2^20 cells, eight sheets of 2^17 each and 16 blocks tiling the grid are refused;
// 100,000 one-cell array formulas open (their overlaps looked for in n log n), and two that
// overlap are refused.
TEST_F(Hostile, ArrayFormulasShareOneBudgetOfCells) {
  auto row = [](int r, const std::string& cells) {
    return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
  };
  auto block = [&](int top, const std::string& ref) {
    return row(
        top, "<c r=\"A" + std::to_string(top) + "\"><f t=\"array\" ref=\"" + ref + "\">1+1</f><v>2</v></c>");
  };
  auto sheetData = [&](const std::string& rows) {
    std::string part = sheet;
    const auto open = part.find("<sheetData>") + 11;
    part.replace(open, part.find("</sheetData>") - open, rows);
    return part;
  };
  std::string tiles;
  for (int i = 0; i < 16; ++i)
    tiles +=
        block(i * 4096 + 1, "A" + std::to_string(i * 4096 + 1) + ":IV" + std::to_string(i * 4096 + 4096));
  Raised e = Open(With({{"xl/worksheets/sheet1.xml", sheetData(block(1, "A1:IV4096"))}}), "block.xlsx");
  EXPECT_NE(e.description.find("array formulas span more than 262144 cells"), std::string::npos)
      << e.description;
  e = Open(With({{"xl/worksheets/sheet1.xml", sheetData(tiles)}}), "tiles.xlsx");
  EXPECT_NE(e.description.find("array formulas span more than 262144 cells"), std::string::npos)
      << e.description;

  // Eight sheets, each under the budget alone.
  Ref<Workbook> eight = app->Workbooks()->Add();
  while (eight->Worksheets()->Count() < 8) eight->Worksheets()->Add();
  eight->SaveAs(At("eight.xlsx"));
  eight->Close(false);
  std::map<std::string, std::string> parts;
  for (int i = 1; i <= 8; ++i)
    parts["xl/worksheets/sheet" + std::to_string(i) + ".xml"] = sheetData(block(1, "A1:IV512"));
  {
    const std::string base = ReadAll(At("eight.xlsx"));
    files::PackageReader pkg(base);
    e = Open(pkg.Rebuilt(parts), "eight-blocks.xlsx");
  }
  EXPECT_NE(e.description.find("array formulas span more than 262144 cells"), std::string::npos)
      << e.description;

  std::string ones;
  for (int r = 1; r <= 10000; ++r) {
    std::string cells;
    for (char c = 'A'; c <= 'J'; ++c) {
      const std::string at = c + std::to_string(r);
      const std::string n = std::to_string(r);
      cells.append("<c r=\"").append(at).append("\"><f t=\"array\" ref=\"").append(at).append("\">");
      cells.append(n).append("</f><v>").append(n).append("</v></c>");
    }
    ones += row(r, cells);
  }
  WriteAll(At("ones.xlsx"), With({{"xl/worksheets/sheet1.xml", sheetData(ones)}}));
  Ref<Workbook> wb = app->Workbooks()->Open(At("ones.xlsx"));
  EXPECT_EQ(wb->ActiveSheet()->arrayFormulas.size(), 100000u);
  EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("J10000"))->Value()), 10000);
  wb->Close(false);

  // The second block's corner lies outside the first (one inside is taken for a cell of it).
  const std::string overlapping =
      ones + row(10001, "<c r=\"B10001\"><f t=\"array\" ref=\"B10001:C10002\">1</f><v>1</v></c>") +
      row(10002, "<c r=\"A10002\"><f t=\"array\" ref=\"A10002:B10002\">2</f><v>2</v></c>");
  e = Open(With({{"xl/worksheets/sheet1.xml", sheetData(overlapping)}}), "overlap.xlsx");
  EXPECT_NE(e.description.find("holds array formulas that overlap"), std::string::npos) << e.description;
}

// What unpacked bytes may cost is bounded under the package's caps: parts of blanks that
// hold no cells (each under the size past which the ratio is checked) and more shared strings
// than a grid holds cells are refused with the reason, while a real workbook of a million
// numbers opens.
TEST_F(Hostile, BombsUnderThePackageCapsAreRefused) {
  Ref<Workbook> six = app->Workbooks()->Add();
  while (six->Worksheets()->Count() < 6) six->Worksheets()->Add();
  six->SaveAs(At("six.xlsx"));
  six->Close(false);
  const std::string blanks = SheetWith(std::string((16u << 20) - 2048, ' '));
  std::map<std::string, std::string> parts;
  for (int i = 1; i <= 6; ++i) parts["xl/worksheets/sheet" + std::to_string(i) + ".xml"] = blanks;
  Raised e;
  {
    const std::string base = ReadAll(At("six.xlsx"));
    files::PackageReader pkg(base);
    e = Open(pkg.Rebuilt(parts), "blanks.xlsx");
  }
  parts.clear();
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("its parts unpack to more than"), std::string::npos) << e.description;
  EXPECT_NE(e.description.find("64 MB and 256 bytes a cell at most"), std::string::npos) << e.description;

  // 17 million strings, a few of them numbers so that they pack less than 100 to 1.
  std::string strings =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/"
      "spreadsheetml/2006/main\">";
  std::uint32_t seed = 1;
  for (int i = 0; i < 17000000; ++i) {
    seed = seed * 1103515245u + 12345u;
    strings += (seed >> 16) % 32 ? "<si/>" : "<si><t>" + std::to_string(seed) + "</t></si>";
  }
  strings += "</sst>";
  e = Open(With({{"xl/sharedStrings.xml", strings}}), "strings.xlsx");
  strings = std::string();
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("more than 16777216 cells and strings"), std::string::npos) << e.description;

  // A million numbers in 50,000 rows of 20 columns.
  std::string rows;
  for (int r = 1; r <= 50000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (char c = 'A'; c <= 'T'; ++c)
      rows += std::string("<c r=\"") + c + std::to_string(r) + "\"><v>" + std::to_string(r * 7) + "." +
              std::to_string(r % 97) + "</v></c>";
    rows += "</row>";
  }
  std::string million = sheet;
  const auto open = million.find("<sheetData>") + 11;
  million.replace(open, million.find("</sheetData>") - open, rows);
  rows = std::string();
  WriteAll(At("million.xlsx"), With({{"xl/worksheets/sheet1.xml", million}}));
  million = std::string();
  Ref<Workbook> wb = app->Workbooks()->Open(At("million.xlsx"));
  EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("T50000"))->Value()), 350000.45);
  wb->Close(false);
}

// Entries that unpack far beyond what they hold packed, or all together beyond any workbook,
// are refused from the sizes the package declares, before anything is unpacked.
TEST_F(Hostile, DecompressionBombsAreRefusedBeforeUnpacking) {
  // 20 MB of blanks in a sheet pack to about 20 KB.
  const std::string blanks = SheetWith(std::string(20u << 20, ' '));
  Raised e = Open(With({{"xl/worksheets/sheet1.xml", blanks}}), "ratio.xlsx");
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("more than 100 times its packed size"), std::string::npos) << e.description;

  // Every entry declaring 400 MB packed to 100 MB: together more than 1 GB.
  std::string bytes = original;
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
       at = bytes.find("PK\x01\x02", at + 4)) {
    bytes.replace(at + 20, 4, "\x00\x00\x40\x06", 4);  // 100 MB packed
    bytes.replace(at + 24, 4, "\x00\x00\x00\x19", 4);  // 400 MB unpacked
  }
  e = ErrorOf([&] { ReadWorkbookBytes(*app, bytes, "total.xlsx"); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("unpack to more than 1 GB"), std::string::npos) << e.description;

  // A real sheet of 100,000 numbers still opens.
  std::string rows;
  for (int r = 1; r <= 10000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (char c = 'A'; c <= 'J'; ++c)
      rows += std::string("<c r=\"") + c + std::to_string(r) + "\"><v>" + std::to_string(r * 7 % 1000) +
              "</v></c>";
    rows += "</row>";
  }
  std::string many = sheet;
  const auto open = many.find("<sheetData>") + 11;
  many.replace(open, many.find("</sheetData>") - open, rows);
  WriteAll(At("many.xlsx"), With({{"xl/worksheets/sheet1.xml", many}}));
  Ref<Workbook> wb = app->Workbooks()->Open(At("many.xlsx"));
  EXPECT_EQ(platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("J10000"))->Value()), 70000 % 1000);
}

// A FIFO or a device named like a workbook is refused at once instead of holding the open.
TEST_F(Hostile, AFifoNamedLikeAWorkbookIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(At("pipe.xlsx").c_str(), 0600), 0);
  const Raised e = ErrorOf([&] { app->Workbooks()->Open(At("pipe.xlsx")); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("'" + At("pipe.xlsx") + "' cannot be opened: it is no file."),
            std::string::npos)
      << e.description;
  EXPECT_EQ(ErrorOf([&] { app->Workbooks()->Open("/dev/zero"); }).number, 1004);
}

// A text longer than a cell holds (32,767 characters) is cut at open, and the open says which
// cell; what opens is saved. The limit counts characters, not bytes.
TEST_F(Hostile, ATextLongerThanACellHoldsIsCutAtOpenAndSaves) {
  files::PackageReader pkg(original);
  const std::string strings = *pkg.Read("xl/sharedStrings.xml");
  const struct {
    const char* file;
    std::string text;
    std::size_t kept;  // characters
    bool noticed;
  } cases[] = {
      {"long.xlsx", std::string(40000, 'x'), 32767, true},
      {"accents.xlsx", Repeat("\xC3\xA9", 32767), 32767, false},
      {"accents-more.xlsx", Repeat("\xC3\xA9", 32768), 32767, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string part = strings;
    part.replace(part.find("two"), 3, c.text);
    WriteAll(At(c.file), With({{"xl/sharedStrings.xml", part}}));
    Ref<Workbook> wb = app->Workbooks()->Open(At(c.file));
    if (c.noticed) {
      EXPECT_NE(wb->openNotice.find("the text of cell 'Sheet1'!A2 was cut to 32767 characters"),
                std::string::npos)
          << wb->openNotice;
    } else {
      EXPECT_EQ(wb->openNotice, "");
    }
    const std::size_t bytes = c.kept * (c.text[0] == 'x' ? 1 : 2);
    EXPECT_EQ(wb->ActiveSheet()->Range(Variant("A2"))->Value().AsString(), c.text.substr(0, bytes));
    wb->SaveAs(At(std::string("saved-") + c.file));
    wb->Close(false);
    Ref<Workbook> again = app->Workbooks()->Open(At(std::string("saved-") + c.file));
    EXPECT_EQ(again->ActiveSheet()->Range(Variant("A2"))->Value().AsString().size(), bytes);
    EXPECT_EQ(again->openNotice, "");
    again->Close(false);
  }
}

// Opens grow with the parts, names and properties a workbook holds, not with their square: a
// workbook of 1,000 sheets, 20,000 defined names and 20,000 custom
// properties opens with all of them, the names in the host's order (by hand: "nm_00000" first,
// "NM_19999" last, case not counted).
TEST_F(Hostile, ManySheetsNamesAndPropertiesOpenWhole) {
  Ref<Workbook> big = app->Workbooks()->Add();
  while (big->Worksheets()->Count() < 1000) big->Worksheets()->Add();
  big->Worksheets()->Item(Variant(1000))->Range(Variant("A1"))->SetValue(Variant(1000.0));
  char text[24];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(text, sizeof text, i % 2 ? "NM_%05d" : "nm_%05d", i);
    big->Names()->Add(Variant(std::string(text)), Variant("=1"));
  }
  for (int i = 0; i < 20000; ++i)
    big->CustomDocumentProperties()->Add(Variant("p" + std::to_string(i)), Variant(false),
                                         Variant(xl::PropertyTypeNumber), Variant(static_cast<double>(i)));
  big->SaveAs(At("many.xlsx"));
  big->Close(false);

  Ref<Workbook> wb = app->Workbooks()->Open(At("many.xlsx"));
  EXPECT_EQ(wb->Worksheets()->Count(), 1000);
  EXPECT_EQ(platform::automation::CDbl(wb->Worksheets()->Item(Variant(1000))->Range(Variant("A1"))->Value()),
            1000);
  ASSERT_EQ(wb->Names()->Count(), 20000);
  EXPECT_EQ(wb->Names()->Item(Variant(1))->BareName(), "nm_00000");
  EXPECT_EQ(wb->Names()->Item(Variant(20000))->BareName(), "NM_19999");
  EXPECT_EQ(wb->Names()->Item(Variant("nm_12345"))->BareName(), "NM_12345");
  ASSERT_EQ(wb->CustomDocumentProperties()->Count(), 20000);
  EXPECT_EQ(platform::automation::CDbl(wb->CustomDocumentProperties()->Item(Variant("P19999"))->Value()),
            19999);
  // A name already there is still refused.
  EXPECT_NE(ErrorOf([&] {
              wb->CustomDocumentProperties()->Add(Variant("P5"), Variant(false),
                                                  Variant(xl::PropertyTypeNumber), Variant(1.0));
            }).number,
            0);
}

}  // namespace
}  // namespace platform::host
