// A save keeps every cell: formulas computed on the way while the writer walks the sheet, and
// every value read back as it was written.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/event_log.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CDbl;
using platform::automation::CStr;
using platform::automation::TypeName;
using platform::automation::Variant;

std::string Describe(const Variant& v) {
  return std::string(TypeName(v)) + ":" + (v.IsError() ? std::to_string(v.AsErrorCode()) : CStr(v));
}

class SaveKeeps : public FilesTest {
 protected:
  static std::string Shown(Application& app, const std::string& cell) {
    const Variant v = app.Range("Sheet1!" + cell)->Value();
    return std::string(TypeName(v)) + ":" + (v.IsError() ? std::to_string(v.AsErrorCode()) : CStr(v));
  }
};

// A formula not yet computed that reads past the sheet's filled columns is computed while the
// writer walks the columns; the cells after it must still be written. Each shape's values were
// worked out by hand (B1 empty: =B1+1 is 1; the price list 2*3*(1+0) is 6; VLOOKUP of 1 in C1:D5
// finds D1, 10).
TEST_F(SaveKeeps, FormulasComputedDuringTheSaveLoseNoCell) {
  struct Shape {
    const char* name;
    std::vector<std::pair<const char*, Variant>> values;  // typed before the formula
    const char* cell;
    const char* formula;
    const char* result;
  };
  const Shape shapes[] = {
      {"past the filled columns", {{"A2", 5.0}, {"A3", 6.0}}, "A1", "=B1+1", "Double:1"},
      {"price list",
       {{"A3", "x"}, {"B3", 2.0}, {"C3", 3.0}, {"A4", 7.0}, {"B4", 8.0}},
       "D3",
       "=B3*C3*(1+E3)",
       "Double:6"},
      {"look-up table",
       {{"A1", 1.0}, {"A2", 2.0}, {"A3", 3.0}},
       "B1",
       "=VLOOKUP(1,C1:D5,2,FALSE)",
       "Error:2042"},
      {"look-up table filled",
       {{"A1", 4.0}, {"C1", 1.0}, {"D1", 10.0}, {"A9", 9.0}},
       "B1",
       "=VLOOKUP(1,C1:F5,2,FALSE)+SUM(H1:Z9)",
       "Double:10"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string file = At(std::string(shape.name) + ".xlsx");
    {
      auto app = Application::Create();
      InstallWorkbookFiles(*app);
      Ref<Workbook> wb = app->Workbooks()->Add();
      for (const auto& [cell, value] : shape.values)
        app->Range(std::string("Sheet1!") + cell)->SetValue(value);
      app->Range(std::string("Sheet1!") + shape.cell)->SetFormula(Variant(shape.formula));
      wb->SaveAs(Variant(file));
      app->Quit();
    }
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    ReadWorkbookFile(*app, file);
    for (const auto& [cell, value] : shape.values)
      EXPECT_EQ(CStr(app->Range(std::string("Sheet1!") + cell)->Value()), CStr(value)) << cell;
    EXPECT_EQ(CStr(app->Range(std::string("Sheet1!") + shape.cell)->Formula()), shape.formula);
    EXPECT_EQ(Shown(*app, shape.cell), shape.result);
    app->Quit();
  }
}

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// The workbook of one sheet part (and its shared texts, when given), as another program wrote it.
std::string FileOfSheet(const std::string& path, const std::string& sheet, const std::string& scratch,
                        const std::string& sharedStrings = "") {
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = app->Workbooks()->Add();
  if (!sharedStrings.empty()) app->Range("Sheet1!A1")->SetValue(Variant("x"));
  WriteWorkbookFile(*wb, scratch);
  app->Quit();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  std::map<std::string, std::string> parts{{"xl/worksheets/sheet1.xml", sheet}};
  if (!sharedStrings.empty()) parts["xl/sharedStrings.xml"] = sharedStrings;
  files::CopyPackage(scratch, fd, parts);
  ::close(fd);
  return path;
}

std::string SheetPart(const std::string& file) {
  const std::string bytes = ReadAll(file);
  files::PackageReader package(bytes);
  return package.Read("xl/worksheets/sheet1.xml").value_or("");
}

// The doubles where 16 digits or a careless reading lose: each comes back bit for bit, as a
// constant and as a formula's result, through the host's save and its reading.
TEST_F(SaveKeeps, EveryNumberComesBackBitForBit) {
  const double cases[] = {0.1 + 0.2,
                          1e300,
                          DBL_MAX,
                          -DBL_MAX,
                          DBL_MIN,
                          std::numeric_limits<double>::denorm_min(),
                          1e-310,
                          -0.0,
                          1.0 / 3,
                          123456789012345680.0,
                          std::nextafter(1.0, 2.0),
                          std::nextafter(1.0, 0.0),
                          0x1p-1000};
  const std::string file = At("numbers.xlsx");
  {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = app->Workbooks()->Add();
    std::int32_t row = 1;
    for (const double d : cases) {
      app->Range("Sheet1!A" + std::to_string(row))->SetValue(Variant(d));
      app->Range("Sheet1!B" + std::to_string(row))->SetFormula(Variant("=A" + std::to_string(row)));
      ++row;
    }
    app->Range("Sheet1!C1")->SetFormula(Variant("=A1=0.3"));
    wb->SaveAs(Variant(file));
    app->Quit();
  }
  // By hand: 0.1 + 0.2 is 0.30000000000000004 (17 digits), the largest double 1.7976931348623157e308.
  const std::string part = SheetPart(file);
  EXPECT_NE(part.find("<v>0.30000000000000004</v>"), std::string::npos) << part;
  EXPECT_NE(part.find("<v>1.7976931348623157e+308</v>"), std::string::npos) << part;
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  ReadWorkbookFile(*app, file);
  std::int32_t row = 1;
  for (const double d : cases) {
    for (const char* column : {"A", "B"}) {
      const Variant v = app->Range("Sheet1!" + std::string(column) + std::to_string(row))->Value();
      EXPECT_EQ(Bits(CDbl(v)), Bits(d)) << column << row << " " << CDbl(v);
    }
    ++row;
  }
  EXPECT_EQ(Shown(*app, "C1"), "Boolean:False");
  app->Quit();
}

// A file another program wrote, with numbers as it prints them: each is read as its text says.
TEST_F(SaveKeeps, NumbersOfOtherWritersAreReadAsTheirTextSays) {
  const std::pair<const char*, double> texts[] = {
      {"1e+300", 1e300},
      {"5e-324", std::numeric_limits<double>::denorm_min()},
      {"2.2250738585072014e-308", DBL_MIN},
      {"1.7976931348623157E+308", DBL_MAX},
      {"0.30000000000000004", 0.1 + 0.2},
      {"-0", -0.0},
      {"9007199254740993", 9007199254740992.0},  // halfway: to the even neighbour
      {"4.35", 4.35},
  };
  std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  std::int32_t row = 1;
  for (const auto& [text, value] : texts) {
    const std::string r = std::to_string(row++);
    sheet.append("<row r=\"").append(r).append("\"><c r=\"A").append(r).append("\"><v>").append(text);
    sheet.append("</v></c><c r=\"B").append(r).append("\"><f>A").append(r).append("*1</f><v>").append(text);
    sheet.append("</v></c><c r=\"C").append(r).append("\" t=\"n\"><v>").append(text).append("</v></c></row>");
  }
  sheet += "</sheetData></worksheet>";
  const std::string file = FileOfSheet(At("written.xlsx"), sheet, At("scratch.xlsx"));
  for (const std::string& path : {file, At("saved-again.xlsx")}) {
    SCOPED_TRACE(path);
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = ReadWorkbookFile(*app, path);
    row = 1;
    for (const auto& [text, value] : texts) {
      for (const char* column : {"A", "B", "C"}) {
        const Variant v = app->Range("Sheet1!" + std::string(column) + std::to_string(row))->Value();
        EXPECT_EQ(Bits(CDbl(v)), Bits(value)) << text << " in " << column << row;
      }
      ++row;
    }
    if (path == file) wb->SaveAs(Variant(At("saved-again.xlsx")));
    app->Quit();
  }
}

// Doubles of every size, drawn from their bit patterns: written and read back, none changes.
TEST_F(SaveKeeps, RandomDoublesComeBackBitForBit) {
  std::mt19937_64 random(100);
  std::vector<double> values;
  while (values.size() < 3000) {
    const double d = std::bit_cast<double>(random());
    if (std::isfinite(d)) values.push_back(d);
  }
  const std::string file = At("random.xlsx");
  {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = app->Workbooks()->Add();
    Worksheet& ws = *wb->Worksheets()->Item(Variant(1));
    for (std::size_t i = 0; i < values.size(); ++i)
      ws.Cells()
          ->Item(static_cast<std::int32_t>(i / 10 + 1), static_cast<std::int32_t>(i % 10 + 1))
          ->SetValue(Variant(values[i]));
    wb->SaveAs(Variant(file));
    app->Quit();
  }
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = ReadWorkbookFile(*app, file);
  Worksheet& ws = *wb->Worksheets()->Item(Variant(1));
  int changed = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double back =
        CDbl(ws.Cells()
                 ->Item(static_cast<std::int32_t>(i / 10 + 1), static_cast<std::int32_t>(i % 10 + 1))
                 ->Value());
    if (Bits(back) != Bits(values[i]) && changed++ < 5) ADD_FAILURE() << values[i] << " came back " << back;
  }
  EXPECT_EQ(changed, 0);
  app->Quit();
}

// The cell element of `cell` in a sheet part, as written.
std::string CellElement(const std::string& part, const std::string& cell) {
  const std::size_t at = part.find("<c r=\"" + cell + "\"");
  if (at == std::string::npos) return "";
  const std::size_t self = part.find("/>", at), close = part.find("</c>", at),
                    next = part.find("<c ", at + 1);
  if (self != std::string::npos && self < std::min(close, next)) return part.substr(at, self + 2 - at);
  return part.substr(at, close + 4 - at);
}

// Results the host cannot compute, as another program saved them: each shows what the file held
// and is written as it was; the one without a result is written without one, never as 0.
TEST_F(SaveKeeps, ResultsTheHostCannotComputeKeepWhatTheFileHeld) {
  const std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      R"(<row r="1"><c r="A1" t="e"><f>ABS()</f><v>#VALUE!</v></c><c r="B1" t="b"><f>ISERROR(A1)</f><v>1</v></c></row>)"
      R"(<row r="2"><c r="A2" t="e"><f>MATCH("z",{"a","b"},0)</f><v>#N/A</v></c></row>)"
      R"(<row r="3"><c r="A3"><f>SUBTOTAL(109,[Column8])</f></c><c r="B3"><f>SUBTOTAL(109,[Column8])</f><v>12.5</v></c></row>)"
      R"(<row r="4"><c r="A4" t="e"><v>#N/A</v></c>)"
      R"(<c r="B4" t="str"><f t="array" ref="B4">IF(SUM(C1:C2)&gt;0,"yes","no")</f><v>yes &amp; no</v></c>)"
      R"(<c r="C4" t="b"><f t="array" ref="C4">C1&lt;1</f><v>1</v></c>)"
      R"(<c r="D4" t="e"><f t="array" ref="D4">1/C1</f><v>#DIV/0!</v></c></row>)"
      R"(</sheetData></worksheet>)";
  const std::string file = FileOfSheet(At("others.xlsx"), sheet, At("scratch.xlsx"));
  struct Expected {
    const char* cell;
    const char* shown;
    const char* element;  // as the host writes the cell
  };
  const Expected cells[] = {
      {"A1", "Error:2015", R"(<c r="A1" t="e"><f>ABS()</f><v>#VALUE!</v></c>)"},
      {"B1", "Boolean:True", R"(<c r="B1" t="b"><f>ISERROR(A1)</f><v>1</v></c>)"},
      {"A2", "Error:2042", R"(<c r="A2" t="e"><f>MATCH("z",{"a","b"},0)</f><v>#N/A</v></c>)"},
      {"A3", "Empty:", R"(<c r="A3"><f>SUBTOTAL(109,[Column8])</f></c>)"},
      {"B3", "Double:12.5", R"(<c r="B3"><f>SUBTOTAL(109,[Column8])</f><v>12.5</v></c>)"},
      {"A4", "Error:2042", R"(<c r="A4" t="e"><v>#N/A</v></c>)"},
      {"B4", "String:yes & no",
       R"(<c r="B4" t="str"><f t="array" ref="B4">IF(SUM(C1:C2)&gt;0,"yes","no")</f><v>yes &amp; no</v></c>)"},
      {"C4", "Boolean:True", R"(<c r="C4" t="b"><f t="array" ref="C4">C1&lt;1</f><v>1</v></c>)"},
      {"D4", "Error:2007", R"(<c r="D4" t="e"><f t="array" ref="D4">1/C1</f><v>#DIV/0!</v></c>)"},
  };
  const std::string saved = At("saved.xlsx");
  for (const std::string& path : {file, saved}) {
    SCOPED_TRACE(path);
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = ReadWorkbookFile(*app, path);
    for (const Expected& e : cells) EXPECT_EQ(Shown(*app, e.cell), e.shown) << e.cell;
    app->Calculate();
    // ISERROR over the saved error of a formula the host cannot read stays TRUE.
    EXPECT_EQ(Shown(*app, "B1"), "Boolean:True");
    if (path == file) {
      wb->SaveAs(Variant(saved));
      EXPECT_EQ(LastSaveWithoutResults(), 1);  // A3
    }
    app->Quit();
  }
  const std::string part = SheetPart(saved);
  for (const Expected& e : cells) EXPECT_EQ(CellElement(part, e.cell), e.element);
}

// Texts and dates as other programs write them. A line end written as CR LF (or CR) is LF, as
// XML readers and spreadsheets read it; a carriage return written as &#13; or _x000D_ is one,
// and is written &#13;. A date in ISO 8601 (t="d") is the date's serial; an empty shared text
// stays an empty text (liborcus hands on the text before it in its place).
TEST_F(SaveKeeps, LineEndsAndIsoDatesAsOtherProgramsWriteThem) {
  const std::string shared =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">)"
      "<si><t>one\r\ntwo\rthree</t></si><si><t>ref&#13;\nerence</t></si><si><t>esc_x000D_ape</t></si>"
      "<si><t></t></si><si/><si><r><t/></r></si><si><t>after</t></si></sst>";
  const std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
      "<c r=\"D1\" t=\"inlineStr\"><is><t>in\r\nline</t></is></c><c r=\"E1\" t=\"s\"><v>3</v></c>"
      "<c r=\"F1\" t=\"s\"><v>4</v></c><c r=\"G1\" t=\"s\"><v>5</v></c><c r=\"H1\" t=\"s\"><v>6</v></c></row>"
      R"(<row r="2"><c r="A2" t="d"><v>2021-01-01</v></c><c r="B2" t="d"><v>2021-01-01T10:10:10</v></c>)"
      R"(<c r="C2" t="d"><v>10:10:10</v></c><c r="D2" t="d"><v>no date</v></c></row>)"
      R"(</sheetData></worksheet>)";
  const std::string file = FileOfSheet(At("texts.xlsx"), sheet, At("scratch.xlsx"), shared);
  // By hand: 2021-01-01 is serial 44197; 10:10:10 is 36610 of 86400 seconds.
  const std::pair<const char*, Variant> cells[] = {
      {"A1", Variant("one\ntwo\nthree")}, {"B1", Variant("ref\r\nerence")},
      {"C1", Variant("esc\rape")},        {"D1", Variant("in\nline")},
      {"A2", Variant(44197.0)},           {"B2", Variant(44197 + 36610.0 / 86400)},
      {"C2", Variant(36610.0 / 86400)},
  };
  const std::string saved = At("texts-saved.xlsx");
  for (const std::string& path : {file, saved}) {
    SCOPED_TRACE(path);
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = ReadWorkbookFile(*app, path);
    Worksheet& ws = *wb->Worksheets()->Item(Variant(1));
    for (const auto& [cell, value] : cells) {
      const Variant v = ws.Range(Variant(cell))->Value2();
      if (value.IsString())
        EXPECT_EQ(CStr(v), value.AsString()) << cell;
      else
        EXPECT_NEAR(CDbl(v), CDbl(value), 1e-9) << cell;
    }
    EXPECT_TRUE(ws.Range(Variant("D2"))->Value().IsEmpty());  // no date: nothing is made up
    // An empty text is a cell holding a text, not a blank one, nor the text before it.
    for (const char* cell : {"E1", "F1", "G1"})
      EXPECT_EQ(Describe(ws.Range(Variant(cell))->Value()), "String:") << cell;
    EXPECT_EQ(Describe(ws.Range(Variant("H1"))->Value()), "String:after");
    if (path == file) wb->SaveAs(Variant(saved));
    app->Quit();
  }
  const std::string bytes = ReadAll(saved);
  files::PackageReader package(bytes);
  const std::string texts = package.Read("xl/sharedStrings.xml").value_or("");
  EXPECT_NE(texts.find("ref&#13;\nerence"), std::string::npos) << texts;
  EXPECT_NE(texts.find("esc&#13;ape"), std::string::npos) << texts;
  EXPECT_EQ(texts.find('\r'), std::string::npos) << texts;
}

// Refusals say what is wrong with the file in the user's words; a parser's own words go to the
// log. The fixtures are a blank workbook of the host with two sheets of one name listed, and
// with its sheet part moved to a name the pre-read does not check, holding an unquoted value.
TEST_F(SaveKeeps, RefusalsSayWhatIsWrongAndTheLogKeepsTheDetail) {
  struct Sink : platform::system::EventLogSink {
    std::string seen;
    void Write(platform::system::EventType, std::string_view, std::string_view text) override {
      seen.append(text).append("\n");
    }
  };
  auto sink = std::make_shared<Sink>();
  platform::system::SetEventLogSink(sink);
  const std::pair<const char*, const char*> files[] = {
      {"two_sheets.xlsx", "cannot be opened: it lists two sheets named 'sheet1'."},
      {"bad_part.xlsx",
       "cannot be opened: the file is damaged (a part of it cannot be read as a workbook part)."},
  };
  for (const auto& [name, words] : files) {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    const std::string path = std::string(HOST_FILES_FIXTURES) + "/" + name;
    const Raised e = ErrorOf([&] { ReadWorkbookFile(*app, path); });
    EXPECT_EQ(e.number, 1004) << name;
    EXPECT_NE(e.description.find(words), std::string::npos) << e.description;
    for (const char* parser : {"malformed", "offset", "rename"})
      EXPECT_EQ(e.description.find(parser), std::string::npos) << e.description;
    app->Quit();
  }
  platform::system::SetEventLogSink(nullptr);
  EXPECT_NE(sink->seen.find("malformed_xml_error"), std::string::npos) << sink->seen;
}

// Panes are written as read: frozen with the split lines shown, and split without freezing
// (a place in twips the model does not hold), each kept through a save.
TEST_F(SaveKeeps, PanesAsRead) {
  const std::pair<const char*, const char*> panes[] = {
      {R"(<pane xSplit="1" ySplit="2" topLeftCell="B3" activePane="bottomRight" state="frozenSplit"/>)",
       R"(<pane xSplit="1" ySplit="2" topLeftCell="B3" activePane="bottomRight" state="frozenSplit"/>)"},
      {R"(<pane xSplit="2000" ySplit="1500.5" topLeftCell="C5" activePane="bottomRight" state="split"/>)",
       R"(<pane xSplit="2000" ySplit="1500.5" topLeftCell="C5" activePane="bottomRight" state="split"/>)"},
      {R"(<pane ySplit="900" topLeftCell="A4" activePane="bottomLeft"/>)",
       R"(<pane ySplit="900" topLeftCell="A4" activePane="bottomLeft" state="split"/>)"},
  };
  for (const auto& [read, written] : panes) {
    SCOPED_TRACE(read);
    const std::string sheet =
        std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                    R"(<sheetViews><sheetView workbookViewId="0">)") +
        read +
        R"(</sheetView></sheetViews><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)";
    const std::string file = FileOfSheet(At("panes.xlsx"), sheet, At("scratch.xlsx"));
    std::string saved = file;
    for (int round = 0; round < 2; ++round) {
      auto app = Application::Create();
      InstallWorkbookFiles(*app);
      Ref<Workbook> wb = ReadWorkbookFile(*app, saved);
      saved = At("panes-" + std::to_string(round) + ".xlsx");
      wb->SaveAs(Variant(saved));
      app->Quit();
      const std::string part = SheetPart(saved);
      EXPECT_NE(part.find(written), std::string::npos) << part;
    }
  }
}

// A number property comes back as the same double, and its text is the shortest that does.
TEST_F(SaveKeeps, NumberPropertiesComeBackBitForBit) {
  const double values[] = {0.1 + 0.2, 1e300, DBL_MAX, std::numeric_limits<double>::denorm_min(), -0.0, 2.5};
  const std::string file = At("properties.xlsx");
  {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = app->Workbooks()->Add();
    int i = 0;
    for (const double d : values)
      wb->CustomDocumentProperties()->Add(Variant("p" + std::to_string(i++)), Variant(false),
                                          Variant(xl::PropertyTypeFloat), Variant(d));
    wb->SaveAs(Variant(file));
    app->Quit();
  }
  const std::string bytes = ReadAll(file);
  files::PackageReader package(bytes);
  const std::string custom = package.Read("docProps/custom.xml").value_or("");
  EXPECT_NE(custom.find(">0.30000000000000004<"), std::string::npos) << custom;
  EXPECT_NE(custom.find(">2.5<"), std::string::npos) << custom;
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = ReadWorkbookFile(*app, file);
  int i = 0;
  for (const double d : values) {
    const Variant v = wb->CustomDocumentProperties()->Item(Variant("p" + std::to_string(i++)))->Value();
    EXPECT_EQ(Bits(CDbl(v)), Bits(d)) << d << " came back " << CDbl(v);
  }
  app->Quit();
}

}  // namespace
}  // namespace platform::host
