// Results saved with a file: a formula cell shows its saved result until a calculation, and a
// formula whose function the host does not compute keeps it through calculation and save.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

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
using platform::automation::CDbl;
using platform::automation::CStr;
using platform::automation::TypeName;
using platform::automation::Variant;

// A sheet as another spreadsheet program writes it: functions the host computes and some it
// does not, each with its saved result. SUM's result is stale on purpose: a calculation shows.
const char* const kSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1"><v>7</v></c><c r="B1"><f>LOOKUP(A1,A1:A3)</f><v>7</v></c></row>
<row r="2"><c r="A2"><v>8</v></c><c r="B2"><f>STDEVP(A1:A3)</f><v>1</v></c></row>
<row r="3"><c r="A3"><v>9</v></c><c r="B3" t="b"><f>TRUE()</f><v>1</v></c></row>
<row r="4"><c r="B4" t="str"><f>DOLLAR(A1,2)</f><v>7.00</v></c></row>
<row r="5"><c r="B5"><f>B2*10</f><v>10</v></c></row>
<row r="6"><c r="B6"><f>SUM(A1:A3)</f><v>99</v></c></row>
<row r="7"><c r="B7" t="b"><f>FALSE()</f><v>0</v></c></row>
<row r="8"><c r="B8" t="e"><f>XMATCH(99,A1:A3)</f><v>#N/A</v></c></row>
</sheetData></worksheet>)";

class SavedResults : public FilesTest {
 protected:
  // The workbook of `sheet` (kSheet unless given), as a file.
  std::string Written(const char* sheet = kSheet) {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb = BuildWorkbook(*app, "[Data]\nA1 = 1\n");
    WriteWorkbookFile(*wb, At("plain.xlsx"));
    app->Quit();
    std::string path = At("saved.xlsx");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    files::CopyPackage(At("plain.xlsx"), fd, {{"xl/worksheets/sheet1.xml", sheet}});
    ::close(fd);
    return path;
  }
  static std::string Shown(Application& app, const char* cell) {
    const Variant v = app.Range(std::string("Data!") + cell)->Value();
    return std::string(TypeName(v)) + ":" + (v.IsError() ? std::to_string(v.AsErrorCode()) : CStr(v));
  }
  static void ExpectSaved(Application& app) {
    EXPECT_EQ(Shown(app, "B1"), "Double:7");
    EXPECT_EQ(Shown(app, "B2"), "Double:1");
    EXPECT_EQ(Shown(app, "B3"), "Boolean:True");
    EXPECT_EQ(Shown(app, "B4"), "String:7.00");
    EXPECT_EQ(Shown(app, "B5"), "Double:10");
    EXPECT_EQ(Shown(app, "B7"), "Boolean:False");
    EXPECT_EQ(Shown(app, "B8"),
              "Error:" + std::to_string(static_cast<int>(platform::automation::CellError::NA)));
  }
};

TEST_F(SavedResults, KeptUntilACalculationAndThroughSaves) {
  const std::string file = Written();
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  ReadWorkbookFile(*app, file);
  ExpectSaved(*app);
  EXPECT_EQ(Shown(*app, "B6"), "Double:99");  // as saved, until a calculation
  const Application::KeptResults kept = app->Calculate();
  EXPECT_EQ(kept.formulas, 4);
  EXPECT_EQ(kept.functions, (std::vector<std::string>{"LOOKUP", "STDEVP", "DOLLAR", "XMATCH"}));
  ExpectSaved(*app);
  EXPECT_EQ(Shown(*app, "B6"), "Double:24");
  EXPECT_EQ(CStr(app->Range("Data!B1")->Formula()), "=LOOKUP(A1,A1:A3)");

  // Saved and opened again: the values the file had, of the same types.
  ReadWorkbookFile(*app, file)->SaveAs(Variant(At("again.xlsx")));
  app->Quit();
  auto back = Application::Create();
  InstallWorkbookFiles(*back);
  ReadWorkbookFile(*back, At("again.xlsx"));
  ExpectSaved(*back);
  EXPECT_EQ(Shown(*back, "B6"), "Double:99");
  back->Quit();
}

TEST_F(SavedResults, AChangedPrecedentCalculatesAndTypedFormulasGiveName) {
  auto app = Application::Create();
  Ref<Workbook> wb = ReadWorkbookFile(*app, Written());
  app->Range("Data!A1")->SetValue(Variant(10.0));
  EXPECT_EQ(Shown(*app, "B6"), "Double:27");
  EXPECT_EQ(Shown(*app, "B1"), "Double:7");  // LOOKUP: the saved value, never an invented #NAME?
  EXPECT_EQ(Shown(*app, "B5"), "Double:10");
  // Typed in the host, a function it does not know gives #NAME?.
  app->Range("Data!C1")->SetFormula(Variant("=LOOKUP(A1,A1:A3)"));
  EXPECT_EQ(Shown(*app, "C1"),
            "Error:" + std::to_string(static_cast<int>(platform::automation::CellError::Name)));
  // So does a copy of a cell that keeps a saved result: the result was the source's.
  app->Range("Data!B1")->Copy(Variant(app->Range("Data!D1")));
  EXPECT_EQ(Shown(*app, "D1"),
            "Error:" + std::to_string(static_cast<int>(platform::automation::CellError::Name)));
  EXPECT_EQ(Shown(*app, "B1"), "Double:7");
  app->Quit();
}

TEST_F(SavedResults, ACopiedSheetKeepsThemUntilACalculation) {
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = ReadWorkbookFile(*app, Written());
  wb->Worksheets()->Item(Variant("Data"))->Copy();
  Ref<Workbook> copy = app->ActiveWorkbook();
  ASSERT_NE(copy.get(), wb.get());
  Ref<Range> sum = copy->Worksheets()->Item(Variant("Data"))->Range(Variant("B6"));
  EXPECT_EQ(CDbl(sum->Value()), 99.0);
  EXPECT_EQ(app->Calculate().formulas, 8);  // both workbooks' LOOKUP, STDEVP, DOLLAR and XMATCH
  EXPECT_EQ(CDbl(sum->Value()), 24.0);
  app->Quit();
}

// The demo's averages: the add-in's functions registered, the workbook saved; opened without
// them, calculated and saved again, every value is kept; with them, they are computed again.
TEST_F(SavedResults, FunctionsOfAnAddinNotLoaded) {
  auto sma = [](std::vector<Variant>& args) -> Variant {
    auto* r = dynamic_cast<Range*>(args.at(0).AsObject());
    return CDbl(r->Item(r->Count())->Value()) * 2 + CDbl(args.at(1));
  };
  std::vector<Variant> before;
  {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    app->RegisterFunction("MvAvg", sma);
    app->RegisterFunction("ExpMvAvg", sma);
    std::string text = "[Prices]\n";
    for (int r = 2; r <= 61; ++r) text += "E" + std::to_string(r) + " = " + std::to_string(40 + r % 7) + "\n";
    Ref<Workbook> wb = BuildWorkbook(*app, text);
    app->Range("Prices!G11:G61")->SetFormula(Variant("=MvAvg(E$2:E11, 10)"));
    app->Range("Prices!H11:H61")->SetFormula(Variant("=ExpMvAvg(E$2:E11, 10)"));
    for (int r = 11; r <= 61; ++r)
      for (const char* c : {"G", "H"})
        before.push_back(app->Range(std::string("Prices!") + c + std::to_string(r))->Value());
    WriteWorkbookFile(*wb, At("averages.xlsx"));
    app->Quit();
  }
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  ReadWorkbookFile(*app, At("averages.xlsx"));
  const Application::KeptResults kept = app->Calculate();
  EXPECT_EQ(kept.formulas, 102);
  EXPECT_EQ(kept.functions, (std::vector<std::string>{"MvAvg", "ExpMvAvg"}));
  ReadWorkbookFile(*app, At("averages.xlsx"))->SaveAs(Variant(At("resaved.xlsx")));
  app->Quit();
  auto back = Application::Create();
  InstallWorkbookFiles(*back);
  ReadWorkbookFile(*back, At("resaved.xlsx"));
  std::size_t i = 0;
  for (int r = 11; r <= 61; ++r)
    for (const char* c : {"G", "H"}) {
      const Variant v = back->Range(std::string("Prices!") + c + std::to_string(r))->Value();
      ASSERT_TRUE(v.IsNumber()) << c << r;
      EXPECT_EQ(CDbl(v), CDbl(before[i++])) << c << r;
    }
  // With the add-in's functions the next calculation computes them.
  back->RegisterFunction("MvAvg", [](std::vector<Variant>&) -> Variant { return 1.0; });
  back->RegisterFunction("ExpMvAvg", [](std::vector<Variant>&) -> Variant { return 2.0; });
  EXPECT_NE(CDbl(back->Range("Prices!G11")->Value()), 1.0);
  EXPECT_EQ(back->Calculate().formulas, 0);
  EXPECT_EQ(CDbl(back->Range("Prices!G11")->Value()), 1.0);
  EXPECT_EQ(CDbl(back->Range("Prices!H61")->Value()), 2.0);
  back->Quit();
}

// A saved result of every type is the cell's value until a calculation, whatever the function:
// those the host computes (ISNUMBER, ISERROR, with results it would not give) and those it
// does not (ISLOGICAL, ISODD, ISEVEN, ISNONTEXT). A formula over such a cell computes from its saved value.
const char* const kLogical = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="b"><f>ISLOGICAL(1)</f><v>0</v></c><c r="B1"><f>ISLOGICAL(1)</f><v>4</v></c><c r="C1" t="str"><f>ISLOGICAL(1)</f><v>x</v></c><c r="D1" t="e"><f>ISLOGICAL(1)</f><v>#DIV/0!</v></c></row>
<row r="2"><c r="A2" t="b"><f>ISODD(0)</f><v>1</v></c><c r="B2"><f>ISODD(0)</f><v>5</v></c><c r="C2" t="str"><f>ISODD(0)</f><v>y</v></c><c r="D2" t="e"><f>ISODD(0)</f><v>#N/A</v></c></row>
<row r="3"><c r="A3" t="b"><f>ISEVEN(0)</f><v>1</v></c><c r="B3"><f>ISEVEN(0)</f><v>6</v></c><c r="C3" t="str"><f>ISEVEN(0)</f><v>z</v></c><c r="D3" t="e"><f>ISEVEN(0)</f><v>#REF!</v></c></row>
<row r="4"><c r="A4" t="b"><f>ISNONTEXT(1)</f><v>1</v></c><c r="B4"><f>ISNONTEXT(1)</f><v>7</v></c><c r="C4" t="str"><f>ISNONTEXT(1)</f><v>w</v></c><c r="D4" t="e"><f>ISNONTEXT(1)</f><v>#VALUE!</v></c></row>
<row r="5"><c r="A5" t="b"><f>ISNUMBER(1)</f><v>0</v></c><c r="B5"><f>ISNUMBER(1)</f><v>8</v></c><c r="C5" t="str"><f>ISNUMBER(1)</f><v>v</v></c><c r="D5" t="e"><f>ISNUMBER(1)</f><v>#NUM!</v></c></row>
<row r="6"><c r="A6" t="b"><f>ISERROR(1/0)</f><v>0</v></c><c r="B6"><f>ISERROR(1/0)</f><v>9</v></c><c r="C6" t="str"><f>ISERROR(1/0)</f><v>u</v></c><c r="D6" t="e"><f>ISERROR(1/0)</f><v>#NULL!</v></c></row>
<row r="7"><c r="A7" t="str"><f>IF(A1,"yes","no")</f><v>no</v></c></row>
</sheetData></worksheet>)";

TEST_F(SavedResults, EveryTypeOfSavedResultWhateverTheFunction) {
  using platform::automation::CellError;
  auto err = [](CellError e) { return "Error:" + std::to_string(static_cast<int>(e)); };
  const char* const rows[] = {"ISLOGICAL", "ISODD", "ISEVEN", "ISNONTEXT", "ISNUMBER", "ISERROR"};
  const std::string expected[][4] = {
      {"Boolean:False", "Double:4", "String:x", err(CellError::Div0)},
      {"Boolean:True", "Double:5", "String:y", err(CellError::NA)},
      {"Boolean:True", "Double:6", "String:z", err(CellError::Ref)},
      {"Boolean:True", "Double:7", "String:w", err(CellError::Value)},
      {"Boolean:False", "Double:8", "String:v", err(CellError::Num)},
      {"Boolean:False", "Double:9", "String:u", err(CellError::Null)},
  };
  auto check = [&](Application& app) {
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 4; ++c) {
        const std::string at = std::string(1, char('A' + c)) + std::to_string(r + 1);
        EXPECT_EQ(Shown(app, at.c_str()), expected[r][c]) << rows[r] << " " << at;
      }
  };
  const std::string file = Written(kLogical);
  {
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    ReadWorkbookFile(*app, file)->SaveAs(Variant(At("logical-again.xlsx")));
    check(*app);
    app->Quit();
  }
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  ReadWorkbookFile(*app, At("logical-again.xlsx"));
  check(*app);
  EXPECT_EQ(Shown(*app, "A7"), "String:no");
  const Application::KeptResults kept = app->Calculate();
  for (const char* name : {"ISLOGICAL", "ISODD", "ISEVEN", "ISNONTEXT"})
    EXPECT_NE(std::find(kept.functions.begin(), kept.functions.end(), name), kept.functions.end()) << name;
  EXPECT_EQ(Shown(*app, "A1"), "Boolean:False");
  EXPECT_EQ(Shown(*app, "A7"), "String:no");  // IF over the saved FALSE
  app->Quit();
}

// A formula whose function the host does not compute, and any formula computed from it, is
// saved without a result when it came without one, so that no program shows the host's
// #NAME? as its result; the formulas the host computed keep theirs. A calculation names them.
TEST_F(SavedResults, NoResultSavedThatTheHostDidNotCompute) {
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app, "[Data]\nA1 = 3\n");
  const char* const formulas[][2] = {{"B1", "=FORECAST.LINEAR(1,A1:A2,A1:A2)"},
                                     {"B2", "=B1+1"},
                                     {"B3", "=IFERROR(B2,5)"},
                                     {"B4", "=A1*2"},
                                     {"B5", "=ROW()*1.5"}};
  for (const auto& [cell, formula] : formulas)
    app->Range(std::string("Data!") + cell)->SetFormula(Variant(formula));
  const Application::KeptResults kept = app->Calculate();
  EXPECT_EQ(kept.formulas, 0);
  EXPECT_EQ(kept.uncomputed, 1);  // B1 names the function; B2 and B3 only read it
  EXPECT_EQ(kept.uncomputedFunctions, (std::vector<std::string>{"FORECAST.LINEAR"}));
  const std::string file = At("uncomputed.xlsx");
  wb->SaveAs(Variant(file));
  app->Quit();

  const std::string bytes = ReadAll(file);
  files::PackageReader package(bytes);
  const std::string sheet = package.Read("xl/worksheets/sheet1.xml").value_or("");
  for (const char* cell : {"B1", "B2", "B3"}) {
    const std::size_t at = sheet.find(std::string("<c r=\"") + cell + "\"");
    ASSERT_NE(at, std::string::npos) << cell;
    const std::string element = sheet.substr(at, sheet.find("</c>", at) - at);
    EXPECT_EQ(element.find("<v>"), std::string::npos) << element;
    EXPECT_EQ(element.find(" t=\""), std::string::npos) << element;
    EXPECT_NE(element.find("<f>"), std::string::npos) << element;
  }
  EXPECT_NE(sheet.find("<v>6</v>"), std::string::npos) << sheet;    // B4
  EXPECT_NE(sheet.find("<v>7.5</v>"), std::string::npos) << sheet;  // B5

  // Read back, the formulas are as they were, and a second save writes no result either.
  auto back = Application::Create();
  InstallWorkbookFiles(*back);
  Ref<Workbook> again = ReadWorkbookFile(*back, file);
  EXPECT_EQ(CStr(back->Range("Data!B1")->Formula()), "=FORECAST.LINEAR(1,A1:A2,A1:A2)");
  EXPECT_EQ(Shown(*back, "B4"), "Double:6");
  again->SaveAs(Variant(At("uncomputed-again.xlsx")));
  back->Quit();
  const std::string bytes2 = ReadAll(At("uncomputed-again.xlsx"));
  files::PackageReader second(bytes2);
  const std::string sheet2 = second.Read("xl/worksheets/sheet1.xml").value_or("");
  EXPECT_EQ(sheet2.find("#NAME?"), std::string::npos) << sheet2;
}

// A formula whose result is the empty text is saved with a mark another program keeps as the
// saved result (a zero-width space kept by xml:space="preserve": an empty <v></v> makes such a
// program compute the cell itself, and an add-in function it lacks then shows #NAME?). Read back,
// the mark is the empty text again; a text result of one space stays one space.
TEST_F(SavedResults, AnEmptyTextResultIsSavedAsAResultOtherProgramsKeep) {
  auto app = Application::Create();
  InstallWorkbookFiles(*app);
  app->RegisterFunction("NOTHING", [](std::vector<Variant>&) -> Variant { return Variant(""); });
  Ref<Workbook> wb = BuildWorkbook(*app, "[Data]\nA1 = 3\n");
  app->Range("Data!B1")->SetFormula(Variant("=NOTHING(A1)"));
  app->Range("Data!B2")->SetFormula(Variant("=IF(A1=3,\"\",\"x\")"));
  app->Range("Data!B3")->SetFormula(Variant("=IF(A1=3,\" \",\"x\")"));
  app->Range("Data!B4")->SetFormula(Variant("=LEN(B1)"));
  app->Calculate();
  const std::string file = At("empty-results.xlsx");
  wb->SaveAs(Variant(file));
  app->Quit();

  const std::string sheet = files::PackageReader(ReadAll(file)).Read("xl/worksheets/sheet1.xml").value_or("");
  for (const char* cell : {"B1", "B2"}) {
    const std::size_t at = sheet.find(std::string("<c r=\"") + cell + "\"");
    ASSERT_NE(at, std::string::npos) << cell;
    const std::string element = sheet.substr(at, sheet.find("</c>", at) - at);
    EXPECT_NE(element.find(" t=\"str\""), std::string::npos) << element;
    EXPECT_NE(element.find("<v xml:space=\"preserve\">\xE2\x80\x8B</v>"), std::string::npos) << element;
  }

  auto back = Application::Create();
  InstallWorkbookFiles(*back);
  Ref<Workbook> again = ReadWorkbookFile(*back, file);
  EXPECT_EQ(Shown(*back, "B1"), "String:");
  EXPECT_EQ(Shown(*back, "B2"), "String:");
  EXPECT_EQ(Shown(*back, "B3"), "String: ");
  EXPECT_EQ(Shown(*back, "B4"), "Double:0");
  EXPECT_EQ(CStr(back->Range("Data!B1")->Formula()), "=NOTHING(A1)");
  // Saved again without the function, B1 keeps its result and its mark.
  again->SaveAs(Variant(At("empty-results-again.xlsx")));
  back->Quit();
  const std::string sheet2 = files::PackageReader(ReadAll(At("empty-results-again.xlsx")))
                                 .Read("xl/worksheets/sheet1.xml")
                                 .value_or("");
  const std::size_t b1 = sheet2.find("<c r=\"B1\"");
  ASSERT_NE(b1, std::string::npos);
  EXPECT_NE(sheet2.substr(b1, sheet2.find("</c>", b1) - b1).find("\xE2\x80\x8B</v>"), std::string::npos)
      << sheet2;
}

}  // namespace
}  // namespace platform::host
