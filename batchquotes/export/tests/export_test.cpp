// The export macro: its checks and messages, the export folder, the data table it finds, and
// where it leaves the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../export_data.h"
#include "../writers.h"
#include "export_test_support.h"
#include "platform/automation/class_registry.h"
#include "platform/system/file_system_object.h"

namespace massivo::testing {
namespace {

const char* const kCsvLine1 = "20040102,12.5,13.25,12,13.1,1000,0\r\n";

void WriteFileOf(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::size_t CountEntries(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST_F(ExportTest, MessagesEndTheMacroBeforeAnyFolderOrFile) {
  struct Case {
    const char* item;
    int message;
    const char* info;
  } cases[] = {
      {"exportdata(metastock_x, C:\\Export)", 30, ""},  // contains a key, equals none
      {"exportdata(, C:\\Export)", 30, ""},
      {"exportdata(pdf, C:\\Export)", 30, ""},
      {"exportdata(csv, Export)", 27, "Export"},
      {"exportdata(csv, D:Export)", 27, "DExport"},
      {"exportdata(csv, \\\\srv\\share)", 27, ""},
      {"exportdata(csv, Q:\\Export)", 27, "Q"},  // no folder for drive Q:
      {"exportdata(csv, /tmp)", 27, "/tmp"},
  };
  for (const Case& c : cases) {
    const std::size_t before = Boxes().size();
    EXPECT_EQ(RunAnswered(c.item), "Ok") << c.item;
    ASSERT_EQ(Boxes().size(), before + 1) << c.item;
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.info)) << c.item;
  }
  EXPECT_TRUE(fs::is_empty(Drive()));
}

TEST_F(ExportTest, AKeyOutsideTheAddinsListIsRefused) {
  Parameters().Range(Variant("D8"))->SetValue(Variant("csv"));
  RunAnswered("exportdata(tsv, C:\\Export)");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().prompt, Message(30));
  // An empty entry in the list lets any key pass the list.
  Parameters().Range(Variant("D8"))->SetValue(Variant("csv||prn"));
  Run("exportdata(TSV, C:\\Export)");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(ExportedExists("Export/IBM_D-tsv.txt"));
}

TEST_F(ExportTest, AWorkbookWithoutProjectGetsMessage2) {
  EnterRow(3, "IBM");
  Ref<ph::Workbook> other = app_->Workbooks()->Add();
  other->Activate();
  std::string list = "exportdata(csv, C:\\Export)";
  script_.Answer(pu::vbOK);
  Runner()->RunMyMacro(list);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().prompt, Message(2));
}

TEST_F(ExportTest, AFolderThatCannotBeMadeGetsMessage28AndKeepsTheFoldersMade) {
  fs::create_directories(Drive() + "/Quotes");
  WriteFileOf(Drive() + "/Quotes/Export", "a file in the way");
  RunAnswered("exportdata(csv, C:\\Quotes\\Export\\Daily)");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().prompt, Message(28, "C:\\Quotes\\Export\\"));
  EXPECT_TRUE(fs::is_directory(Drive() + "/Quotes"));
  EXPECT_EQ(app_->ActiveSheet()->Name(), "IBM");
}

TEST_F(ExportTest, TheFolderIsMadePieceByPieceAndTheUserIsBackWhereHeWas) {
  data_->Range(Variant("C4"))->Select();
  EXPECT_EQ(Run("exportdata(METASTOCK, C:\\Quo:tes\\Export)"), "Ok");
  EXPECT_TRUE(Boxes().empty());
  const std::string text = Exported("Quotes/Export/IBM_D.prn");
  EXPECT_EQ(Lines(text).size(), 6u);
  EXPECT_EQ(app_->ActiveSheet()->Name(), "IBM");
  EXPECT_EQ(app_->ActiveCell()->Address(), "$C$4");
}

TEST_F(ExportTest, WithoutTheFileObjectTheDriveCannotBeFound) {
  auto& registry = pa::ClassRegistry::Instance();
  registry.Unregister(platform::system::kFileSystemObjectProgId);
  RunAnswered("exportdata(csv, C:\\Export)");
  registry.Register(platform::system::kFileSystemObjectProgId, "",
                    [] { return Ref<pa::Object>(pa::MakeRef<platform::system::FileSystemObject>()); });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().prompt, Message(27, "C"));
}

TEST_F(ExportTest, ATableThatCannotBeFoundOrReachesBelowRow65000GivesStatus47) {
  struct Case {
    const char* beginning;
    int lastRow;  // of the Date column, 0 to leave the fixture
  } cases[] = {{"no address", 0}, {"A64990", 65001}, {"H1", 0}};  // H1: a heading with nothing below
  for (const Case& c : cases) {
    settings_->Range(Variant("G3"))->SetValue(Variant(c.beginning));
    if (c.lastRow) {
      data_->Range(Variant("A64990"))->SetValue(Variant("Date"));
      data_->Range(Variant("A64991"))->Resize(Variant(c.lastRow - 64990))->SetValue(Variant::Date(37988));
    }
    data_->Range(Variant("H1"))->SetValue(Variant("Date"));
    Run("exportdata(csv, C:\\Export)");
    EXPECT_TRUE(Boxes().empty()) << c.beginning;
    EXPECT_FALSE(ExportedExists("Export/IBM_D.csv")) << c.beginning;
    EXPECT_EQ(app_->ActiveSheet()->Name(), kSettingsSheet);
    controller_->WriteLastStatusMsg(18, 3, settings_.get(), Variant("WriteDownTheStatus"));
    const std::string status = pa::CStr(settings_->Cells(3, 11)->Value());
    EXPECT_NE(status.find(Param("E47")), std::string::npos) << status;
    EXPECT_EQ(pa::CInt(settings_->Cells(3, 11)->Font()->ColorIndex()), 3);
  }
}

TEST_F(ExportTest, ATableEndingOnRow65000IsExportedWhole) {
  settings_->Range(Variant("G3"))->SetValue(Variant("A64990"));
  data_->Range(Variant("A64990"))->SetValue(Variant("Date"));
  data_->Range(Variant("A64991:A65000"))->SetValue(Variant::Date(37988));
  Run("exportdata(csv, C:\\Export)");
  const std::vector<std::string> lines = Lines(Exported("Export/IBM_D.csv"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), "20040102,0,0");  // the columns right of A64990 hold no headings
}

TEST_F(ExportTest, FieldColumnsComeFromTheFirstNHeadings) {
  struct Case {
    const char* fields;
    const char* firstLine;
  } cases[] = {
      {"d;o;h;l;c;v", kCsvLine1},
      {"D;O;H;L;C;V", kCsvLine1},                     // the codes compare without regard to case
      {"d;o;h;l", "20040102,12.5,13.25,12,0,0\r\n"},  // N = 4: Close and Volume are not looked at
  };
  for (const Case& c : cases) {
    settings_->Range(Variant("I3"))->SetValue(Variant(c.fields));
    Run("exportdata(csv, C:\\Export)");
    EXPECT_EQ(Lines(Exported("Export/IBM_D.csv")).front() + "\r\n", c.firstLine) << c.fields;
  }
}

TEST_F(ExportTest, HeadingsCompareExactlyAndAGapEndsTheTable) {
  data_->Range(Variant("B1"))->SetValue(Variant("open"));
  data_->Range(Variant("C1"))->SetValue(Variant::ErrorValue(pa::CellError::NA));
  data_->Range(Variant("A4"))->ClearContents();
  Run("exportdata(csv, C:\\Export)");
  EXPECT_EQ(Exported("Export/IBM_D.csv"), "20040102,12,13.1,1000,0\r\n20040105,12.75,,2500,0\r\n");
}

TEST_F(ExportTest, AnEmptyDateIsTheZeroDate) {
  // The table's rows end where its first column does, so the Date column may have a hole.
  data_->Cells()->Clear();
  data_->Range(Variant("A1"))->SetValue(Variant("Close"));
  data_->Range(Variant("B1"))->SetValue(Variant("Date"));
  data_->Range(Variant("A2"))->SetValue(Variant(13.1));
  data_->Range(Variant("A3"))->SetValue(Variant(13.5));
  data_->Range(Variant("B3"))->SetValue(Variant::Date(37988));
  Run("exportdata(csv, C:\\Export)");
  EXPECT_EQ(Exported("Export/IBM_D.csv"), "18991230,13.1,0,0\r\n20040102,13.5,0,0\r\n");
}

TEST_F(ExportTest, TheTickerAndPeriodicityAreCleanedForFiles) {
  settings_->Range(Variant("A3"))->SetValue(Variant("brk/a"));
  settings_->Range(Variant("D3"))->SetValue(Variant("/weekly"));
  Run("exportdata(ascii, C:\\Export)");
  const std::vector<std::string> lines = Lines(Exported("Export/BRK_A__.asc"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "01/02/2004\tbrk_a\t12.5\t13.25\t12\t13.1\t1000\t0");
}

// Each of the twelve formats writes a file of its own; one exported again replaces its file.
TEST_F(ExportTest, EveryFormatWritesAFileOfItsOwn) {
  std::string list;
  for (std::string_view key : kExportKeys)
    list += (list.empty() ? "" : ";") + ("exportdata(" + std::string(key) + ", C:\\Export)");
  Run(list);
  EXPECT_EQ(CountEntries(Drive() + "/Export"), kExportKeys.size());
  EXPECT_EQ(Lines(Exported("Export/IBM_D.prn")).front(),
            "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>");
  EXPECT_EQ(Lines(Exported("Export/IBM_D-metastockdb.prn")).front(),
            "TICKER,PER,DATE,TIME,OPEN,HIGH,LOW,CLOSE,VOL,OPENINT");
  EXPECT_EQ(Exported("Export/IBM_D.csv").substr(0, 36), kCsvLine1);
  EXPECT_EQ(Lines(Exported("Export/IBM_D-quicken.csv")).front(), "\"IBM\",\"13,1\",\"02/01/04\"");
  EXPECT_EQ(Lines(Exported("Export/IBM_D-walmaster.txt")).front(), "IBM;02/01/04;12.5;13.25;12;13.1;1000;0");
  // metastock_r leaves the periodicity out of its name.
  settings_->Range(Variant("D3"))->SetValue(Variant("Weekly"));
  data_->Range(Variant("E2"))->SetValue(Variant(99.0));
  Run("exportdata(metastock_r, C:\\Export)");
  EXPECT_EQ(Lines(Exported("Export/IBM.prn")).front(), "01/02/04 99");
  EXPECT_EQ(CountEntries(Drive() + "/Export"), kExportKeys.size());
}

// A value never adds a field or a line: quoted where the format quotes, refused with message 31
// where it cannot; a text that a spreadsheet would take for a formula reads as text; a file
// name holds no control character.
TEST_F(ExportTest, ValuesNeverAddFieldsLinesOrFormulas) {
  struct Case {
    const char* key;
    const char* ticker;  // in A3 of the settings
    const char* high;    // the first High cell, a text
    const char* file;
    const char* line;  // the first data line; empty when refused with message 31 for `refused`
    const char* refused;
  } cases[] = {
      {"csv", "IBM", "=2+5", "IBM_D.csv", "20040102,12.5,'=2+5,12,13.1,1000,0", ""},
      {"csv", "IBM", "a,\"b\"", "IBM_D.csv", "20040102,12.5,\"a,\"\"b\"\"\",12,13.1,1000,0", ""},
      {"csv", "IBM", "x\r\ny", "", "", "x\r\ny"},
      {"csv", "A\nB", "13.25", "A_B_D.csv", "20040102,12.5,13.25,12,13.1,1000,0", ""},
      {"tsv", "IBM", "+cmd|' /C calc'!A0", "IBM_D-tsv.txt",
       "010204\t12.5\t'+cmd|' /C calc'!A0\t12\t13.1\t1000", ""},
      {"tsv", "IBM", "a\tb", "IBM_D-tsv.txt", "010204\t12.5\t\"a\tb\"\t12\t13.1\t1000", ""},
      {"excel", "@SUM(1+1)", "\"q\"", "@SUM(1+1)_D.xls",
       "\"'@SUM(1+1)\" \"02/01/04\" \"12.5\" \"\"\"q\"\"\" \"12\" \"13.1\" \"1000\" \"0\"", ""},
      {"quicken", "-X", "13.25", "-X_D-quicken.csv", "\"'-X\",\"13,1\",\"02/01/04\"", ""},
      {"metastock", "A,B", "13.25", "", "", "A,B"},
      {"metastock_d", "BRK A", "13.25", "", "", "BRK A"},
      {"walmaster", "IBM", "1;2", "", "", "1;2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.ticker + " " + c.high);
    fs::remove_all(Drive() + "/Export");
    // Entered as texts, as a download writes them.
    settings_->Range(Variant("A3"))->SetValue(Variant("'" + std::string(c.ticker)));
    data_->Range(Variant("C2"))->SetValue(Variant("'" + std::string(c.high)));
    const std::string list = "exportdata(" + std::string(c.key) + ", C:\\Export)";
    if (*c.line) {
      Run(list);
      ASSERT_TRUE(ExportedExists("Export/" + std::string(c.file)));
      const std::vector<std::string> lines = Lines(Exported("Export/" + std::string(c.file)));
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[std::string(c.key) == "tsv" ? 1 : 0], c.line);  // after the header of tsv
      EXPECT_EQ(lines.size(), std::string(c.key) == "tsv" ? 6u : 5u);
      EXPECT_EQ(CountEntries(Drive() + "/Export"), 1u);
    } else {
      const std::size_t shown = Boxes().size();
      RunAnswered(list);
      ASSERT_EQ(Boxes().size(), shown + 1);
      EXPECT_EQ(Boxes().back().prompt, Message(31, c.refused, c.key));
      EXPECT_EQ(CountEntries(Drive() + "/Export"), 0u);
    }
  }
}

// A format that writes the ticker without an apostrophe before a text cannot write one that a
// spreadsheet reads as a formula, nor any format an error value as ticker: the row's status
// says so (message 33) and no file is made. Formats that guard texts, or leave the ticker out,
// still write it.
TEST_F(ExportTest, TickersReadAsFormulasOrErrorsAreRefusedWithTheRowsStatus) {
  struct Case {
    const char* key;
    Variant ticker;    // in A3 of the settings
    const char* file;  // the file written; empty when refused
  } cases[] = {
      {"metastock", Variant("=2+5"), ""},
      {"metastockdb", Variant("@SUM(1+1)"), ""},
      {"ascii", Variant("=2+5"), ""},
      {"metastock_d", Variant("+X"), ""},
      {"walmaster", Variant("-X"), ""},
      {"csv", Variant::ErrorValue(pa::CellError::Name), ""},
      {"metastock", Variant::ErrorValue(pa::CellError::NA), ""},
      {"metastock_r", Variant("=2+5"), "=2+5.prn"},
      {"csv", Variant("=2+5"), "=2+5_D.csv"},
      {"metastock", Variant("IBM-A"), "IBM-A_D.prn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + pa::CStr(c.ticker));
    fs::remove_all(Drive() + "/Export");
    settings_->Range(Variant("K3"))->ClearContents();
    settings_->Range(Variant("A3"))
        ->SetValue(c.ticker.IsString() ? Variant("'" + pa::CStr(c.ticker)) : c.ticker);
    Run("exportdata(" + std::string(c.key) + ", C:\\Export)");
    EXPECT_TRUE(Boxes().empty());
    controller_->WriteLastStatusMsg(18, 3, settings_.get(), Variant("WriteDownTheStatus"));
    const std::string status = pa::CStr(settings_->Cells(3, 11)->Value());
    if (*c.file) {
      EXPECT_TRUE(ExportedExists("Export/" + std::string(c.file)));
      EXPECT_EQ(status.find(Param("E33")), std::string::npos) << status;
    } else {
      EXPECT_EQ(CountEntries(Drive() + "/Export"), 0u);
      EXPECT_NE(status.find(Param("E33")), std::string::npos) << status;
      EXPECT_EQ(pa::CInt(settings_->Cells(3, 11)->Font()->ColorIndex()), 3);
    }
  }
}

TEST_F(ExportTest, NothingIsWrittenOutsideTheDrivesFolder) {
  const std::string outside = home_->Path() + "/outside";
  fs::create_directories(outside);
  // ".." stops at the drive's root folder.
  Run("exportdata(csv, C:\\..\\..\\Export)");
  EXPECT_TRUE(ExportedExists("Export/IBM_D.csv"));
  // A link out of the drive's folder is neither followed for a folder nor for the file.
  fs::create_directory_symlink(outside, Drive() + "/Linked");
  RunAnswered("exportdata(csv, C:\\Linked\\Export)");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().prompt, Message(28, "C:\\Linked\\"));
  WriteFileOf(outside + "/kept.txt", "kept");
  fs::remove(Drive() + "/Export/IBM_D.csv");
  fs::create_symlink(outside + "/kept.txt", Drive() + "/Export/IBM_D.csv");
  Run("exportdata(csv, C:\\Export)");
  EXPECT_EQ(ReadText(outside + "/kept.txt"), "kept");
  EXPECT_EQ(CountEntries(outside), 1u);
  // A dangling link out of the drive is replaced by the file, not followed to make one outside.
  fs::remove(Drive() + "/Export/IBM_D.csv");
  fs::create_symlink(outside + "/made.csv", Drive() + "/Export/IBM_D.csv");
  Run("exportdata(csv, C:\\Export)");
  EXPECT_FALSE(fs::exists(outside + "/made.csv"));
  EXPECT_FALSE(fs::is_symlink(Drive() + "/Export/IBM_D.csv"));
  EXPECT_EQ(Exported("Export/IBM_D.csv").substr(0, 36), kCsvLine1);
}

TEST(ExportFolderPlan, PiecesAndDrive) {
  struct Case {
    const char* argument;
    const char* drive;
    std::vector<std::string> folders;
  } cases[] = {
      {"C:\\Quotes\\Export", "C", {"C:\\", "C:\\Quotes\\", "C:\\Quotes\\Export\\"}},
      {"C:\\Quo:tes", "C", {"C:\\", "C:\\Quotes\\"}},
      {"D:Export", "DExport", {"DExport:\\"}},
      {"\\\\srv\\share", "", {":\\", ":\\\\", ":\\\\srv\\", ":\\\\srv\\share\\"}},
      {"", "", {":\\"}},
  };
  for (const Case& c : cases) {
    const ExportFolderPlan plan = PlanExportFolder(c.argument);
    EXPECT_EQ(plan.drive, c.drive) << c.argument;
    EXPECT_EQ(plan.folders, c.folders) << c.argument;
  }
}

TEST(DotToComma, EveryPointBecomesAComma) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"12.5", "12,5"}, {"125", "125"}, {"1,234.56", "1,234,56"}, {"1.2.3", "1,2,3"}, {"", ""}};
  for (const Case& c : cases) {
    std::string value = c.in;
    const Variant result = DotToComma(value);
    ASSERT_TRUE(result.IsString());
    EXPECT_EQ(result.AsString(), c.out);
    EXPECT_EQ(value, c.in);
  }
}

}  // namespace
}  // namespace massivo::testing
