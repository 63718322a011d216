// The host program end to end (in process): steps on workbooks, add-ins and classes, dialogs,
// status texts, saving, and its exit status and one-line reasons.
#include "marketbook/program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace fs = std::filesystem;
namespace pa = platform::automation;
namespace ph = platform::host;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
  std::fclose(f);
  return text;
}

Outcome Marketbook(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome run;
  run.status = marketbook::Main(args, out, err);
  run.out = Contents(out);
  run.err = Contents(err);
  return run;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kBuiltPrices = std::string(MARKETBOOK_BUILD_DIR) + "/samples/prices.xlsx";

// A path as a step's argument: quoted, so that a checkout whose path holds a blank reads as one.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(platform::system::DataFolder()) / "program-test";
    fs::create_directories(folder_);
    log_ = (folder_ / "run.log").string();
    // The test's own copy of the built sample: runs of other tests open the built one at the same
    // time, and a workbook one run holds opens read-only in the next, with a line saying so.
    prices_ = (folder_ / "prices.xlsx").string();
    fs::copy_file(kBuiltPrices, prices_, fs::copy_options::overwrite_existing);
    ASSERT_EQ(Marketbook({"register"}).status, 0);
    ASSERT_EQ(Marketbook({"register", MARKETBOOK_PROBE_SERVER}).status, 0);
  }
  // A run with the test's log file.
  Outcome Steps(std::vector<std::string> args) {
    args.insert(args.begin(), {"--log", log_});
    return Marketbook(args);
  }

  fs::path folder_;
  std::string log_;
  std::string prices_;
};

TEST_F(ProgramTest, FillsMovingAveragesThroughTheAddinAndSavesTheWorkbook) {
  const std::string saved = (folder_ / "out" / "prices.xlsx").string();
  fs::create_directories(folder_ / "out");
  const Outcome run =
      Steps({"-e", "open " + Quoted(prices_), "-e", "addin Chartivo.xla", "-e", "set Prices!G1 'SMA 5'", "-e",
             "formula Prices!G6:G61 =MvAvg(E$2:E6,5)", "-e", "formula Prices!H6:H61 =ExpMvAvg(E$2:E6,5)",
             "-e", "calculate", "-e", "saveas " + Quoted(saved), "-e", "print Prices!E1:G6"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("calculated 112 formulas, 0 with an error value"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("saved " + saved), std::string::npos);
  EXPECT_NE(run.out.find("SMA 5"), std::string::npos);

  // The file holds the formulas; opened again with the add-in they give the averages.
  auto app = ph::Application::Create();
  ph::ReadWorkbookFile(*app, saved);
  EXPECT_EQ(pa::CStr(app->Range("Prices!G6")->Formula()), "=MvAvg(E$2:E6,5)");
  EXPECT_EQ(pa::CStr(app->Range("Prices!H61")->Formula()), "=ExpMvAvg(E$2:E61,5)");
  app->Quit();
  const double closes[] = {47.17, 46.94, 45.83, 47.08, 46.96};
  double sum = 0;
  for (double c : closes) sum += c;
  const Outcome check =
      Steps({"-e", "open " + Quoted(saved), "-e", "addin Chartivo.xla", "-e", "print Prices!G6"});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NEAR(std::stod(check.out), sum / 5, 1e-9);
}

// The host's version is 11.0 unless the command line plays another; steps reach the host's
// Application object by that name.
TEST_F(ProgramTest, HostVersionAndTheApplicationObject) {
  const Outcome plain = Steps({"-e", "get Application Version"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "Application.Version = 11.0\n");
  const Outcome newer = Steps({"--host-version", "12.0", "-e", "get Application Version"});
  ASSERT_EQ(newer.status, 0) << newer.err;
  EXPECT_EQ(newer.out, "Application.Version = 12.0\n");
}

TEST_F(ProgramTest, CreatesAClassWithTheHostPropertiesAndCallsIt) {
  const Outcome run = Steps({"--locale", "de-DE",
                             "-e",       "addin Chartivo.xla",
                             "-e",       "create p MarketbookProbe.Probe",
                             "-e",       "get p Locale",
                             "-e",       "get p Path",
                             "-e",       "call p ShowStatus 'Downloading MSFT'",
                             "-e",       "call p ShowProgress 40 'Prices of 2 symbols'",
                             "-e",       "create t Tavex6.Class1",
                             "-e",       "call t MvAvg_ =Prices!A1:A3 2 0.5",
                             "-e",       "new",
                             "-e",       "set A1 1.5",
                             "-e",       "set A2 2",
                             "-e",       "set A3 3.5",
                             "-e",       "call t MvAvg_ =A1:A3 2 0"});
  ASSERT_EQ(run.status, 1);  // Prices!A1:A3 does not exist before `new`: the step fails
  EXPECT_NE(run.err.find("call t MvAvg_ =Prices!A1:A3"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("p.Locale = de-DE"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("p.Path = " + std::string(MARKETBOOK_BUILD_DIR) + "/addins"), std::string::npos)
      << run.out;
  EXPECT_NE(ReadText(log_).find("status: Downloading MSFT"), std::string::npos);
  EXPECT_NE(ReadText(log_).find("status: Probe 40% Prices of 2 symbols"), std::string::npos);

  const Outcome ok = Steps({"--locale", "de-DE", "-e", "new", "-e", "set A1 1.5", "-e", "set A2 2", "-e",
                            "set A3 3.5", "-e", "create t Tavex6.Class1", "-e", "call t MvAvg_ =A1:A3 2 0"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  // The average comes back through the by-reference argument Out, in the regional notation.
  EXPECT_NE(ok.out.find("t.MvAvg_ = 0\n  argument 3 = 1,75"), std::string::npos) << ok.out;
}

// An output array kept from cells is filled by a series method and goes down a column.
TEST_F(ProgramTest, ASeriesMethodFillsAKeptArray) {
  const Outcome run = Steps({"-e", "new",
                             "-e", "set A1 10",
                             "-e", "set A2 11",
                             "-e", "set A3 10",
                             "-e", "set B1 100",
                             "-e", "set B2 200",
                             "-e", "set B3 300",
                             "-e", "create t Tavex6.Class1",
                             "-e", "keep obv =C1:C3",
                             "-e", "call t OnBalanceVolumeSingle_ =A1:A3 =B1:B3 $obv",
                             "-e", "set C1:C3 $obv",
                             "-e", "print C1:C3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("   0\n 200\n-100"), std::string::npos) << run.out;
}

// Objects a call returns are kept by name for later steps; values kept go in as $NAME.
TEST_F(ProgramTest, KeepsWhatACallReturnsForLaterSteps) {
  const Outcome run =
      Steps({"-e", "create m cvdl.CManager", "-e", "keep sources m DataSources", "-e",
             "keep options sources Item INOOPTIONS", "-e", "get options Name", "-e",
             "keep count sources Count", "-e", "new", "-e", "set A1 $count", "-e", "print A1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("options.Name = INOOPTIONS\n15\n"), std::string::npos) << run.out;

  const Outcome value = Steps({"-e", "create m cvdl.CManager", "-e", "keep count m DataSources", "-e",
                               "keep count count Count", "-e", "get count Item 1"});
  EXPECT_EQ(value.status, 1);
  EXPECT_NE(value.err.find("count is no object: 15"), std::string::npos) << value.err;
}

// A value given to a parameter kept as a password never reaches the log in clear, nor the
// one-line reason of a step that fails.
TEST_F(ProgramTest, ThePasswordGivenToASourceIsMaskedInTheLog) {
  const Outcome run = Steps({"-e", "create m cvdl.CManager", "-e", "create q cvdl.CDataSourcePCQuote", "-e",
                             "keep settings q Parameters", "-e", "keep pw settings Item PASSWORD", "-e",
                             "let pw Value Hidden-77", "-e", "keep user settings Item USER", "-e",
                             "let user Value shown-user", "-e", "let pw NoSuchMember Hidden-77"});
  EXPECT_EQ(run.status, 1);
  const std::string log = ReadText(log_);
  EXPECT_NE(log.find("let pw Value ********"), std::string::npos) << log;
  EXPECT_NE(log.find("let user Value shown-user"), std::string::npos) << log;
  EXPECT_EQ(log.find("Hidden-77"), std::string::npos) << log;
  EXPECT_EQ(run.err.find("Hidden-77"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Hidden-77"), std::string::npos) << run.out;
}

// A one-dimensional array set into one column goes down it; into a row, along it.
TEST_F(ProgramTest, SetsASeriesDownAColumn) {
  const Outcome run = Steps({"-e", "new", "-e", "set A1 1", "-e", "set A2 2", "-e", "set A3 3", "-e",
                             "set B1:B3 =A1:A3", "-e", "set C1:E1 =A1:A3", "-e", "print A1:E3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1  1  1  2  3\n2  2\n3  3\n");
}

// calculate over a running balance Bi = B(i-1) + Ai of Ai = i, a text in A1500: by hand, rows
// 1 to 1499 read i(i+1)/2 (1499 * 1500 / 2 = 1124250), rows 1500 to 2000 (501 of them) #VALUE!.
// Beside it a cycle that reads as numbers from either end (D1 5, E1 6), as each cell alone does.
TEST_F(ProgramTest, CalculateCountsARunningBalancesErrorsAsEachCellReads) {
  const Outcome run = Steps({"-e", "new",
                             "-e", "formula A1:A2000 =ROW()",
                             "-e", "set A1500 'x'",
                             "-e", "formula B1 =A1",
                             "-e", "formula B2:B2000 =B1+A2",
                             "-e", "formula D1 =IFERROR(E1,5)",
                             "-e", "formula E1 =D1+1",
                             "-e", "calculate",
                             "-e", "print B1499:B1500",
                             "-e", "print D1:E1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "calculated 4001 formulas, 501 with an error value\n1124250\n#VALUE!\n5  6\n");
}

TEST_F(ProgramTest, RegsetWritesAStringValue) {
  namespace ps = platform::system;
  const Outcome run = Steps({"-e", "regset 'HKCU\\SOFTWARE\\Maker\\Tool' Host 127.0.0.1:8080"});
  ASSERT_EQ(run.status, 0) << run.err;
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Tool", 0, ps::KEY_READ, &key),
            ps::ERROR_SUCCESS);
  ps::RegValue value;
  EXPECT_EQ(ps::RegReadValue(key, "Host", &value), ps::ERROR_SUCCESS);
  ps::RegCloseKey(key);
  EXPECT_EQ(value.type, ps::REG_SZ);
  EXPECT_EQ(value.Text(), "127.0.0.1:8080");

  const Outcome bad = Steps({"-e", "regset 'HKXX\\SOFTWARE' Host x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("the key must start with HKCU"), std::string::npos) << bad.err;
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Maker");
}

TEST_F(ProgramTest, ReggetAndReglistPrintValuesWithTheirTypes) {
  namespace ps = platform::system;
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Tool", ps::KEY_WRITE, &key),
            ps::ERROR_SUCCESS);
  ps::RegWriteDword(key, "Runs", 7);
  ps::RegWriteString(key, "", "the tool");
  ps::RegCloseKey(key);
  const Outcome run =
      Steps({"-e", "regset 'HKCU\\SOFTWARE\\Maker\\Tool' Host 127.0.0.1:8080", "-e",
             "regget 'HKCU\\SOFTWARE\\Maker\\Tool' Host", "-e", "regget 'HKCU\\SOFTWARE\\Maker\\Tool' Runs",
             "-e", "reglist 'HKCU\\SOFTWARE\\Maker\\Tool'"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "HKCU\\SOFTWARE\\Maker\\Tool Host = REG_SZ 127.0.0.1:8080\n"
            "HKCU\\SOFTWARE\\Maker\\Tool Runs = REG_DWORD 7\n"
            "HKCU\\SOFTWARE\\Maker\\Tool: 3 values\n"
            "  Runs = REG_DWORD 7\n"
            "  (default) = REG_SZ the tool\n"
            "  Host = REG_SZ 127.0.0.1:8080\n");

  const struct {
    const char* step;
    int status;
    const char* reason;
  } failures[] = {
      {"regget 'HKCU\\SOFTWARE\\Maker\\Tool' Nothing", 1, "no value Nothing in HKCU\\SOFTWARE\\Maker\\Tool"},
      {"reglist 'HKCU\\SOFTWARE\\Maker\\None'", 1, "no registry key HKCU\\SOFTWARE\\Maker\\None"},
      {"reglist 'HKXX\\SOFTWARE'", 2, "reglist: the key must start with HKCU"},
      {"regget 'HKCU\\SOFTWARE'", 2, "usage: regget KEY NAME"},
  };
  for (const auto& f : failures) {
    const Outcome bad = Steps({"-e", f.step});
    EXPECT_EQ(bad.status, f.status) << f.step;
    EXPECT_NE(bad.err.find(f.reason), std::string::npos) << bad.err;
  }
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Maker");
}

TEST_F(ProgramTest, TodayFixesTheClocksDateForTheRun) {
  const Outcome run =
      Steps({"--today", "2008-03-14", "-e", "create probe MarketbookProbe.Probe", "-e", "get probe Now"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The probe gives the clock's Now as a number: 14 March 2008 is day 39521.
  auto day = [](const std::string& out) {
    return std::floor(std::atof(out.substr(out.find('=') + 1).c_str()));
  };
  EXPECT_EQ(day(run.out), 39521.0) << run.out;
  // The next run has the system's clock again.
  const Outcome plain = Steps({"-e", "create probe MarketbookProbe.Probe", "-e", "get probe Now"});
  EXPECT_GT(day(plain.out), 46000.0) << plain.out;
  // A day written wrong, and a day written right that does not exist (2008 is a leap year,
  // 2007 is not; April has 30 days), each say which.
  const std::pair<const char*, const char*> refusals[] = {
      {"14.03.2008", "--today needs a day written YYYY-MM-DD (not '14.03.2008')"},
      {"2008-3-14", "--today needs a day written YYYY-MM-DD"},
      {"", "--today needs a day written YYYY-MM-DD"},
      {"2008-02-30", "--today 2008-02-30 is no day: month 2 of 2008 has 29 days"},
      {"2007-02-29", "--today 2007-02-29 is no day: month 2 of 2007 has 28 days"},
      {"2008-04-31", "--today 2008-04-31 is no day: month 4 of 2008 has 30 days"},
  };
  for (const auto& [bad, says] : refusals) {
    const Outcome refused = Steps({"--today", bad, "-e", "new"});
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find(says), std::string::npos) << refused.err;
  }
}

TEST_F(ProgramTest, AnswersDialogsFromTheScriptThenByTheirDefaults) {
  const fs::path script = folder_ / "dialogs.txt";
  std::ofstream(script) << "# the first question only\nanswer No\n";
  const Outcome run = Steps({"--dialogs", script.string(), "-e", "create p MarketbookProbe.Probe", "-e",
                             "call p Ask First?", "-e", "call p Ask Second?"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("p.Ask = 7\np.Ask = 6\n"), std::string::npos) << run.out;
  const std::string log = ReadText(log_);
  EXPECT_NE(log.find("First?"), std::string::npos);
  EXPECT_NE(log.find("-> No (from the script)"), std::string::npos) << log;
  EXPECT_NE(log.find("-> Yes"), std::string::npos);
}

TEST_F(ProgramTest, EachMessageBoxIsOneLineOnStderrUnlessQuiet) {
  const fs::path script = folder_ / "dialogs.txt";
  std::ofstream(script) << "answer No\n";
  const std::vector<std::string> steps = {"--dialogs", script.string(),
                                          "-e",        "create p MarketbookProbe.Probe",
                                          "-e",        "call p Ask 'Go on?\r\nReally?'",
                                          "-e",        "call p Ask Again?",
                                          "-e",        "call p Ask Untitled? ''"};
  const Outcome run = Steps(steps);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Probe: Go on? Really? -> No (from the script)\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Probe: Again? -> Yes\n"), std::string::npos) << run.err;
  // A box without a title has the host's.
  EXPECT_NE(run.err.find("\nMarketbook: Untitled? -> Yes\n"), std::string::npos) << run.err;
  std::vector<std::string> quiet = steps;
  quiet.insert(quiet.begin(), "--quiet");
  const Outcome silent = Steps(quiet);
  ASSERT_EQ(silent.status, 0) << silent.err;
  EXPECT_EQ(silent.err.find("Probe:"), std::string::npos) << silent.err;
  EXPECT_NE(ReadText(log_).find("Again?"), std::string::npos);  // the log has them still
}

TEST_F(ProgramTest, AnswersAFileDialogWithAFileName) {
  const fs::path script = folder_ / "dialogs.txt";
  std::ofstream(script) << "file 'C:\\Nets\\my model'\nnofile\n";
  const Outcome run = Steps({"--dialogs", script.string(), "-e", "create p MarketbookProbe.Probe", "-e",
                             "call p ChooseFile", "-e", "call p ChooseFile", "-e", "call p ChooseFile"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The default extension is added; the cancelled and the unscripted dialogs give no name.
  EXPECT_NE(run.out.find("p.ChooseFile = C:\\Nets\\my model.Ctvn\np.ChooseFile = \np.ChooseFile = \n"),
            std::string::npos)
      << run.out;
  const std::string log = ReadText(log_);
  EXPECT_NE(log.find("save dialog \"Probe\""), std::string::npos) << log;
  EXPECT_NE(log.find("-> C:\\Nets\\my model (from the script)"), std::string::npos) << log;  // as typed
  EXPECT_NE(log.find("-> Cancel (from the script)"), std::string::npos) << log;
}

TEST_F(ProgramTest, TheDialogScriptChoosesListEntriesAndPressesCancelAtAMessagePump) {
  const fs::path script = folder_ / "dialogs.txt";
  std::ofstream(script) << "choose cmbKind 'put option'\npress cmdOK\npump 3 CancelButton\n";
  const Outcome run = Steps({"--dialogs", script.string(), "-e", "create p MarketbookProbe.Probe", "-e",
                             "call p Pick", "-e", "call p Work 10"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("p.Pick = Put Option\np.Work = 2\n"), std::string::npos) << run.out;
  EXPECT_NE(ReadText(log_).find("frmPick"), std::string::npos);
}

TEST_F(ProgramTest, TheDialogScriptPressesKeysInADatePicker) {
  const fs::path script = folder_ / "dialogs.txt";
  std::ofstream(script) << "text DatePicker 3/4/2007\nkey DatePicker 38\nkey DatePicker 13\n"
                           "text DatePicker 5/6/2007\nkey DatePicker 27\n";
  const Outcome run = Steps({"--dialogs", script.string(), "-e", "create p MarketbookProbe.Probe", "-e",
                             "call p PickDate", "-e", "call p PickDate"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("p.PickDate = 3/4/2007 (keys 38 13)\np.PickDate = cancelled (keys 27)\n"),
            std::string::npos)
      << run.out;

  // A key for a control that is no date picker fails the step with the script's complaint.
  std::ofstream(script) << "key cmdOK 13\n";
  const Outcome wrong =
      Steps({"--dialogs", script.string(), "-e", "create p MarketbookProbe.Probe", "-e", "call p PickDate"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("no date picker"), std::string::npos) << wrong.err;
}

TEST_F(ProgramTest, AQuotedSheetNameWorksAsTheHelpWritesIt) {
  const Outcome run =
      Steps({"-e", "new", "-e", "keep sheet application ActiveSheet", "-e", "let sheet Name 'Empty sheet'",
             "-e", "set 'Empty sheet'!A1 7", "-e", "print 'Empty sheet'!A1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find('7'), std::string::npos) << run.out;
}

// The demo's averages saved, then opened without the add-in, calculated and saved again: the
// calculation says once which functions it left, and every value is kept.
TEST_F(ProgramTest, SavedValuesOfFunctionsTheHostDoesNotComputeAreKept) {
  const std::string first = (folder_ / "averages.xlsx").string(), second = (folder_ / "again.xlsx").string();
  const Outcome made =
      Steps({"-e", "open " + Quoted(prices_), "-e", "addin Chartivo.xla", "-e",
             "formula Prices!G11:G61 \"=MvAvg(E$2:E11, 10)\"", "-e",
             "formula Prices!H11:H61 \"=ExpMvAvg(E$2:E11, 10)\"", "-e", "saveas " + Quoted(first)});
  ASSERT_EQ(made.status, 0) << made.err;
  const Outcome again =
      Steps({"-e", "open " + Quoted(first), "-e", "calculate", "-e", "saveas " + Quoted(second)});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find(
                "102 formulas use functions the host does not compute (MvAvg, ExpMvAvg); their saved values "
                "are kept\ncalculated 102 formulas, 0 with an error value"),
            std::string::npos)
      << again.out;
  auto app = ph::Application::Create();
  ph::ReadWorkbookFile(*app, first);
  auto before = app->Range("Prices!G11:H61")->Value2();
  app->Quit();
  auto other = ph::Application::Create();
  ph::ReadWorkbookFile(*other, second);
  auto after = other->Range("Prices!G11:H61")->Value2();
  other->Quit();
  for (std::int32_t r = 1; r <= 51; ++r)
    for (std::int32_t c = 1; c <= 2; ++c) {
      ASSERT_TRUE(before.Array().Get(r, c).IsNumber()) << r << "," << c;
      EXPECT_EQ(pa::CDbl(after.Array().Get(r, c)), pa::CDbl(before.Array().Get(r, c))) << r << "," << c;
    }
}

// The sample chart stands beside the price table (columns A to F), not over it.
TEST_F(ProgramTest, TheSampleChartStandsBesideItsTable) {
  std::ifstream in(std::string(MARKETBOOK_SOURCE_DIR) + "/samples/chart.steps");
  std::stringstream text;
  text << in.rdbuf();
  std::string steps = text.str();
  const std::string sample = "build/release/samples/prices.xlsx";
  steps.replace(steps.find(sample), sample.size(), Quoted(prices_));
  const std::string file = (folder_ / "chart.steps").string(), saved = (folder_ / "chart.xlsx").string();
  std::ofstream(file) << steps;
  const Outcome run = Steps({"--steps", file, "-e", "saveas " + Quoted(saved)});
  ASSERT_EQ(run.status, 0) << run.err;
  auto app = ph::Application::Create();
  ph::InstallWorkbookFiles(*app);
  auto wb = ph::ReadWorkbookFile(*app, saved);
  auto ws = wb->Worksheets()->Item(pa::Variant("Prices"));
  ASSERT_EQ(ws->shapes.size(), 1u);
  const ph::Rect used = ws->UsedRange()->AreaRects().front();
  EXPECT_EQ(used.right, 6);
  EXPECT_GE(ws->shapes[0]->left, ws->ColumnLeft(used.right + 1));
  app->Quit();
}

// A download that gets no data says so, with its ticker, where it went and what came back, and
// its step fails rather than a later step finding nothing where its result should be.
TEST_F(ProgramTest, AFailedDownloadSaysSoWithItsSourceAndStatus) {
  platform::net::testing::FixtureServer server;  // serves nothing: every request gets 404
  const std::string steps = std::string(MARKETBOOK_SOURCE_DIR) + "/samples/ino-options.steps";
  Outcome run = Steps(
      {"-e", "regset 'HKCU\\SOFTWARE\\Wemmo\\Wmvo' InoQuoteHost " + server.HostWithPort(), "--steps", steps});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("marketbook: the download for CL from http://" + server.HostWithPort() +
                         "/options/ failed with HTTP status 404\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("ino-options.steps:19 (call session Start): its download failed\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("?s="), std::string::npos) << run.err;  // no query shown
  // Nothing listening: the reason the connection failed.
  const std::string closed =
      "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort());
  run = Steps({"-e", "regset 'HKCU\\SOFTWARE\\Wemmo\\Wmvo' InoQuoteHost " + closed, "--steps", steps});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the download for CL from http://" + closed + "/options/ failed: "),
            std::string::npos)
      << run.err;
}

// A value written in its fill's colour is not seen on the sheet: print gives the value itself
// (a portfolio's symbol row hides its mark 1 under a date format so), not a date nobody sees;
// a seen cell keeps its formatted text.
TEST_F(ProgramTest, PrintGivesAHiddenValueAsItselfAndASeenOneAsFormatted) {
  const Outcome run = Steps({"-e", "new", "-e", "set A1:B1 1", "-e", "format A1:B1 \"m/d/yyyy hh:mm:ss\"",
                             "-e", "keep font Application Range A1", "-e", "keep font font Font", "-e",
                             "let font Color 16777215", "-e", "print A1:B1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1  1/1/1900 00:00:00\n");
}

// The option-chain library writes its error traps' reports into "Error Log.txt" of the data
// folder (its error handler logs as well as showing its dialog), made private; the run fails its
// step. Provoked by a settings file the download manager cannot write (a folder in its place).
TEST_F(ProgramTest, ATrappedErrorOfTheOptionLibraryGoesToItsPrivateErrorLog) {
  const fs::path data = platform::system::DataFolder();
  const fs::path log = data / "Error Log.txt", settings = data / "drives/c/CVDL.Settings.xml";
  fs::remove(log);
  const std::string kept = fs::is_regular_file(settings) ? ReadText(settings) : std::string();
  fs::remove(settings);
  fs::create_directories(settings);
  const fs::path project = folder_ / "strikivo.xlsx";
  fs::copy_file(std::string(MARKETBOOK_BUILD_DIR) + "/samples/strikivo-project.xlsx", project,
                fs::copy_options::overwrite_existing);
  const Outcome run = Steps({"-e", "addin Strikivo.xla", "-e", "open " + Quoted(project.string()), "-e",
                             "create o Options.COptions", "-e", "call o UpdateAllStrikivo"});
  fs::remove(settings);
  if (!kept.empty()) std::ofstream(settings) << kept;
  EXPECT_EQ(run.status, 1) << run.err;
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0) << run.err;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string report = ReadText(log);
  EXPECT_NE(report.find("Options.ProgressBarWindow.QuiryOptions"), std::string::npos) << report;
  EXPECT_NE(ReadText(log_).find("error log: "), std::string::npos);  // the program's log shows it too
  fs::remove(log);
}

TEST_F(ProgramTest, DryRunSavesNothing) {
  const std::string target = (folder_ / "dry.xlsx").string();
  const Outcome run = Steps({"--dry-run", "-e", "new", "-e", "set A1 5", "-e", "saveas " + Quoted(target)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("dry run"), std::string::npos);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(ProgramTest, FailuresGiveTheirStatusAndOneLineReason) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string reason;
  };
  const Case cases[] = {
      {{"-e", "open /nonexistent/book.xlsx"}, 1, "could not be found"},
      {{"-e", "new", "-e", "saveas /nonexistent/folder/out.xlsx"}, 1, "does not exist"},
      {{"-e", "create x Nobody.Class"}, 1, "no such class is registered"},
      {{"-e", "call x Run"}, 1, "no object named x"},
      {{"-e", "frobnicate"}, 2, "unknown step"},
      {{"-e", "set A1"}, 2, "usage: set RANGE VALUE"},
      // A sheet name with a blank left unquoted: the usage and the quotes it needs.
      {{"-e", "open " + Quoted(prices_), "-e", "print Massivon Settings!A1:B2"},
       2,
       "usage: print RANGE (a sheet name with a blank goes in quotes: \"'Massivon Settings'!A1:B2\")"},
      // A workbook's text form is no workbook file; convert makes one of it.
      {{"-e", "open " + Quoted(std::string(MARKETBOOK_SOURCE_DIR) + "/samples/prices.xlsx.txt")},
       1,
       "it is no workbook file. A workbook text is made a workbook by marketbook convert "},
      {{"-e", "wait"}, 2, "usage: wait MILLISECONDS"},
      {{"-e", "wait 1.5"}, 2, "MILLISECONDS must be a whole number"},
      {{"-e", "wait -1"}, 2, "MILLISECONDS must be a whole number"},
      {{"--locale", "xx-YY", "-e", "new"}, 2, "unknown locale"},
      {{"--bogus"}, 2, "unknown option"},
      {{"--host-version", "latest", "-e", "new"}, 2, "needs a version number"},
      {{}, 2, "nothing to do"},
      {{"--dialogs", "/nonexistent/script", "-e", "new"}, 1, "cannot read dialog script"},
      // Ranges the host cannot find say why; the host's error stays 1004.
      {{"-e", "open " + Quoted(prices_), "-e", "print Nosuch!A1"},
       1,
       "error 1004: no sheet 'Nosuch' (sheets: Prices)"},
      {{"-e", "open " + Quoted(prices_), "-e", "print 'No such'!A1:B2"},
       1,
       "no sheet 'No such' (sheets: Prices)"},
      {{"-e", "open " + Quoted(prices_), "-e", "print Prices!A65537"},
       1,
       "error 1004: row 65537 is beyond the sheet's 65,536 rows"},
      {{"-e", "open " + Quoted(prices_), "-e", "set A1:IW2 1"},
       1,
       "column IW is beyond the sheet's 256 columns"},
      {{"-e", "open " + Quoted(prices_), "-e", "print A1::"}, 1, "error 1004: 'A1::' is no range"},
      // Without a workbook there is nothing a reference could name.
      {{"-e", "print A1"}, 1, "error 1004: no workbook is open"},
      {{"-e", "set B2:C3 1"}, 1, "error 1004: no workbook is open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const Outcome run = Steps(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// Mistakes whose cause the libraries' own handling used to hide: each says it in one line of its
// own (a failed download a line each), and what the mistake must not lead to is not said.
TEST_F(ProgramTest, MistakesNameTheirCause) {
  const std::string built = std::string(MARKETBOOK_BUILD_DIR) + "/samples/";
  const std::string samples = std::string(MARKETBOOK_SOURCE_DIR) + "/samples/";
  const auto copy = [&](const std::string& name) {
    const fs::path to = folder_ / name;
    fs::copy_file(built + name, to, fs::copy_options::overwrite_existing);
    return to.string();
  };
  int scripts = 0;
  const auto script = [&](const std::string& text) {
    const fs::path path = folder_ / ("mistake" + std::to_string(++scripts) + ".dialogs");
    std::ofstream(path) << text;
    return path.string();
  };
  const std::string wmvo = "regset 'HKCU\\SOFTWARE\\Wemmo\\Wmvo' ";
  const std::string closed =
      "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort());
  platform::net::testing::FixtureServer nothing;  // every request gets 404
  // A settings file the download manager cannot write: a folder where root may write anything,
  // else a drive folder without write permission.
  const bool root = ::geteuid() == 0;
  const fs::path drive = platform::system::DriveRoot('C');
  const fs::path settings = drive / "CVDL.Settings.xml";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;  // each a line of stderr, in order; no other line
    std::string absent;              // what must not be said
    std::function<void()> before = {}, after = {};
  };
  const std::string positions = copy("portfolio-positions.xlsx");
  const std::string unchanged = ReadText(positions);
  const Case cases[] = {
      {"a control the record editor does not have",
       {"--dialogs", script("choose ComDataSourc YAHOOHIST\n"), "--steps", samples + "massivon-editor.steps"},
       1,
       {"marketbook: " + samples +
        "massivon-editor.steps:9 (call m MasterMassivo): dialog script line 1 (choose ComDataSourc "
        "YAHOOHIST): "
        "The form frmMaster has no control ComDataSourc; the controls a script can answer there: "
        "ComDataSource, "
        "VSFlexGrid1, cmdInsert, cmdInsertNew, cmdCancel, cmdHelp"},
       "component failure"},
      {"a control the create dialog does not have",
       {"--dialogs", script("# the name\n\ntext txtPortfolioNam Growth2\n"), "-e", "addin Holdivo.xla", "-e",
        "new", "-e", "create pf Hdvo4.CPortfolio", "-e", "call pf ShowCreatePortfolio"},
       1,
       {"marketbook: step 4 (call pf ShowCreatePortfolio): dialog script line 3 (text txtPortfolioNam "
        "Growth2): "
        "The form frmCreate has no control txtPortfolioNam; the controls a script can answer there: "
        "txtPortfolioName, txtDefaultCommission, txtOpenBalance, txtCurrency, cmdCreate, cmdCancel, cmdHelp"},
       "component failure"},
      // The dialog turned Buy off for 500 of 15 held, and its message went when the price was
      // typed: the press fails its step and nothing after it is saved.
      {"selling more than is held",
       {"--dialogs",
        script("text DTPDate 6/2/2023\ntext DTPTime \"11:00:00 AM\"\nchoose cmbGroupNameL Tech\n"
               "choose cmbTikkerL MSFT\ntext txtNumber 500\ntext txtPrice 56\npress cmdBuy\n"),
        "-e", "open " + Quoted(positions), "-e", "addin Holdivo.xla", "-e", "activate P1", "-e",
        "create pf Hdvo4.CPortfolio", "-e", "call pf Sell", "-e", "save"},
       1,
       {"marketbook: step 5 (call pf Sell): dialog script line 7 (press cmdBuy): The control cmdBuy of "
        "frmBuy is "
        "disabled; the form said \"The quantity is more than is held.\""},
       "",
       {},
       [&] { EXPECT_EQ(ReadText(positions), unchanged); }},
      // The box came up on New; the script's next action stopped there, and that is said once.
      {"a text in the training range",
       {"--dialogs",
        script("item suiNNButtons NEW\nitem suiNNButtons TRAINING\nitem suiPredictButtons CLOSE\n"), "-e",
        "open " + Quoted(copy("linear.xlsx")), "-e", "set Data!A5 abc", "--steps",
        samples + "prediction-dialog.steps"},
       1,
       {"marketbook: " + samples +
        "prediction-dialog.steps:11 (call net ShowMainForm): dialog script line 2 (item suiNNButtons "
        "TRAINING): "
        "The script wants to click the item TRAINING of suiNNButtons but the message box \"Only numeric "
        "cells are "
        "allowed (Training inputs)\" is shown"},
       "Cortivo Predictor:"},
      {"training that stops before its epochs",
       {"--dialogs",
        script("edit suiNN EPOCHS 3000\nedit suiNN WEIGHTDELTA 0.01\nitem suiNNButtons NEW\n"
               "item suiNNButtons TRAINING\nitem suiPredictButtons CLOSE\n"),
        "-e", "open " + Quoted(copy("linear.xlsx")), "--steps", samples + "prediction-dialog.steps"},
       0,
       {"CtvnPtr.Predictor3: Training stopped after "},
       "of 3000 epochs: it was cancelled"},
      // The cause of each failed download is a line of its own, naming its ticker; a step whose
      // every download failed did not do its work, and the run ends there.
      {"downloads that fail",
       {"-e", wmvo + "CboeHost " + closed, "-e", wmvo + "InoQuoteHost " + nothing.HostWithPort(), "-e",
        "addin Strikivo.xla", "-e", "open " + Quoted(copy("strikivo-project.xlsx")), "-e",
        "create o Options.COptions", "-e", "call o UpdateAllStrikivo", "-e",
        "print \"'Strikivo Settings'!F3:F4\""},
       1,
       {"marketbook: the download for IBM from http://" + closed +
            "/DelayedQuote/QuoteTableDownload.aspx failed: ",
        "marketbook: the download for CL from http://" + nothing.HostWithPort() +
            "/options/ failed with HTTP status 404",
        "marketbook: step 6 (call o UpdateAllStrikivo): every one of its downloads failed"},
       "?s="},
      {"a settings folder the download manager cannot write",
       {"-e", "addin Massivon.xla", "-e", "open " + Quoted(copy("batchquotes-project.xlsx")), "-e",
        "create m Massivo.CMassivo", "-e", "call m RefreshData"},
       1,
       {"An error occurred in cvdl: Error: -2147203818, (CXMLSettings component failure: cannot write " +
            settings.string() + ": " + (root ? "Path/File access error" : "Permission denied") +
            ") in cvdl.CManager.Class_Initialize at line 0 -> Abort",
        "marketbook: step 4 (call m RefreshData): cvdl reported an error: CXMLSettings component failure: "
        "cannot "
        "write " +
            settings.string()},
       "is not known",
       [&] {
         fs::remove(settings);
         if (root)
           fs::create_directory(settings);
         else
           fs::permissions(drive, fs::perms::owner_read | fs::perms::owner_exec);
       },
       [&] {
         fs::permissions(drive, fs::perms::owner_all);
         fs::remove(settings);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before();
    const Outcome run = Steps(c.args);
    if (c.after) c.after();
    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << run.err;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    if (!c.absent.empty()) EXPECT_EQ(run.err.find(c.absent), std::string::npos) << run.err;
  }
}

// A batch run whose every download failed names the ticker of each and ends with its step:
// nothing after it runs, the save included.
TEST_F(ProgramTest, ABatchRunWhoseDownloadsAllFailEndsTheRun) {
  const fs::path book = folder_ / "project.xlsx";
  fs::copy_file(std::string(MARKETBOOK_BUILD_DIR) + "/samples/batchquotes-project.xlsx", book,
                fs::copy_options::overwrite_existing);
  const std::string closed =
      "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort());
  const Outcome run =
      Steps({"-e", "regset 'HKCU\\SOFTWARE\\Wemmo\\Wmvo' YahooHistoryHost " + closed, "-e",
             "addin Massivon.xla", "-e", "open " + Quoted(book.string()), "-e", "create m Massivo.CMassivo",
             "-e", "call m RefreshData", "-e", "saveas " + Quoted((folder_ / "saved.xlsx").string())});
  ASSERT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("marketbook: the download for IBM from http://" + closed + "/"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("(call m RefreshData): every one of its downloads failed\n"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(folder_ / "saved.xlsx"));
}

TEST_F(ProgramTest, UnregisterMakesTheClassesUnknown) {
  ASSERT_EQ(Marketbook({"unregister"}).status, 0);
  EXPECT_FALSE(platform::system::FindRegisteredClass("Tavex6.Class1"));
  const Outcome run = Steps({"-e", "create t Tavex6.Class1"});
  EXPECT_EQ(run.status, 1);
}

// A save that would drop something the file held says so first, and over that file it needs
// --lossy.
TEST_F(ProgramTest, ASaveNamesWhatItDropsAndNeedsLossyOverItsOwnFile) {
  const fs::path file = folder_ / "keepsakes.xlsx";
  fs::copy_file(std::string(MARKETBOOK_SOURCE_DIR) + "/samples/keepsakes.xlsx", file,
                fs::copy_options::overwrite_existing);
  const std::string before = ReadText(file);
  const Outcome refused = Steps({"-e", "open " + Quoted(file.string()), "-e", "save"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(
                "not saved: saving over keepsakes.xlsx drops an unsupported conditional format of Data; "
                "save --lossy saves anyway"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadText(file), before);
  const Outcome other = Steps(
      {"-e", "open " + Quoted(file.string()), "-e", "saveas " + Quoted((folder_ / "copy.xlsx").string())});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("keepsakes.xlsx: the save drops an unsupported conditional format of Data"),
            std::string::npos)
      << other.out;
  const Outcome lossy = Steps({"-e", "open " + Quoted(file.string()), "-e", "save --lossy"});
  EXPECT_EQ(lossy.status, 0) << lossy.err;
  // Saved once, the file holds nothing the next save drops.
  const Outcome again = Steps({"-e", "open " + Quoted(file.string()), "-e", "save"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("drops"), std::string::npos) << again.out;
}

// What a run leaves in a data folder it makes is this user's alone: the folder 0700, the log
// and the registry 0600, whatever the umask lets others have.
TEST_F(ProgramTest, TheDataFolderAndItsFilesArePrivate) {
  const std::string home = platform::system::DataFolder();
  const std::string fresh = (folder_ / "fresh" / "home").string();
  setenv("MARKETBOOK_HOME", fresh.c_str(), 1);
  const mode_t mask = ::umask(022);
  const Outcome run =
      Marketbook({"-e", "regset 'HKCU\\SOFTWARE\\Maker' n x", "-e", "get Application Version"});
  ::umask(mask);
  setenv("MARKETBOOK_HOME", home.c_str(), 1);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(fresh)) {
    if (!entry.is_regular_file()) continue;
    files.insert(entry.path().filename().string());
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
  }
  EXPECT_TRUE(files.count("marketbook.log"));
  EXPECT_TRUE(files.count("registry.db"));
}

TEST(ProgramText, HelpDocumentsTheSteps) {
  const Outcome run = Marketbook({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* step :
       {"open FILE", "addin NAME", "create NAME PROGID", "call NAME MEMBER", "keep NAME OBJECT MEMBER",
        "regset KEY NAME TEXT", "regget KEY NAME", "reglist KEY", "--today", "wait MILLISECONDS", "calculate",
        "saveas [--lossy] FILE", "--locale", "--dry-run", "--dialogs", "register"})
    EXPECT_NE(run.out.find(step), std::string::npos) << step;
}

// --help lists every step of the table under a group of its own.
TEST(ProgramText, HelpGroupsEveryStep) {
  const std::string help = Marketbook({"--help"}).out;
  for (const char* group : {"Workbooks and files:", "Cells:", "Objects and macros:", "Registry:"})
    EXPECT_NE(help.find(std::string("\n") + group + "\n"), std::string::npos) << group;
  EXPECT_EQ(help.find("Other steps:"), std::string::npos) << help;
  for (const std::string& usage : marketbook::StepUsages())
    EXPECT_NE(help.find("  " + usage), std::string::npos) << usage;
  EXPECT_NE(help.find("docs/host-program.md"), std::string::npos);
}

// The user guide's page of the host program names every step of the table by its usage, and
// every option --help lists, so the two cannot drift apart.
TEST(ProgramText, TheGuideNamesEveryStepAndOption) {
  std::ifstream file(std::string(MARKETBOOK_SOURCE_DIR) + "/docs/host-program.md");
  ASSERT_TRUE(file) << "docs/host-program.md";
  std::stringstream page;
  page << file.rdbuf();
  const std::string text = page.str();
  for (const std::string& usage : marketbook::StepUsages()) {
    // In a Markdown table a | is written \|.
    std::string escaped;
    for (const char c : usage) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
    EXPECT_TRUE(text.find("`" + usage + "`") != std::string::npos ||
                text.find("`" + escaped + "`") != std::string::npos)
        << "docs/host-program.md lacks the step `" << usage << "`";
  }
  const std::string help = Marketbook({"--help"}).out;
  const std::string options =
      help.substr(help.find("Options:"), help.find("\nSteps") - help.find("Options:"));
  std::istringstream lines(options);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word && word[0] == '-';) {
      if (word.back() == ',') word.pop_back();
      ++count;
      EXPECT_NE(text.find("`" + word), std::string::npos) << "docs/host-program.md lacks the option " << word;
    }
  }
  EXPECT_GT(count, 10u);
}

// The guide's page of dialog scripts has a line of its table for every word --help lists.
TEST(ProgramText, TheGuideNamesEveryDialogScriptWord) {
  std::ifstream file(std::string(MARKETBOOK_SOURCE_DIR) + "/docs/dialog-scripts.md");
  ASSERT_TRUE(file) << "docs/dialog-scripts.md";
  std::stringstream page;
  page << file.rdbuf();
  const std::string help = Marketbook({"--help"}).out;
  const std::string title = "Dialog script lines";
  const auto from = help.find(title);
  ASSERT_NE(from, std::string::npos);
  std::string lines = help.substr(from, help.find("\n\n", from) - from);
  lines = lines.substr(lines.find(':') + 1);
  std::size_t count = 0;
  for (std::size_t start = 0; start <= lines.size();) {
    const std::size_t bar = std::min(lines.find('|', start), lines.size());
    std::istringstream words(lines.substr(start, bar - start));
    std::string word;
    words >> word;
    start = bar + 1;
    // A piece that does not start with a word of lower-case letters continues the one before
    // ("answer OK|Cancel", "[on|off]").
    if (word.empty() ||
        !std::all_of(word.begin(), word.end(), [](unsigned char c) { return c >= 'a' && c <= 'z'; }))
      continue;
    ++count;
    EXPECT_NE(page.str().find("| `" + word), std::string::npos)
        << "docs/dialog-scripts.md has no line for the word " << word;
  }
  EXPECT_GE(count, 20u);
}

// A step given the wrong words names its usage as --help lists it.
TEST(ProgramText, UsageErrorsNameTheUsageTheHelpLists) {
  const std::string help = Marketbook({"--help"}).out;
  for (const char* step : {"set A1", "format A1", "call x", "let x y", "keep x", "regget k", "run",
                           "save a b", "saveas", "close a b", "new extra"}) {
    const Outcome run = Marketbook({"-e", step});
    EXPECT_EQ(run.status, 2) << step;
    const auto at = run.err.find("usage: ");
    ASSERT_NE(at, std::string::npos) << step << ": " << run.err;
    const std::string usage = run.err.substr(at + 7, run.err.find('\n', at) - at - 7);
    EXPECT_NE(help.find("  " + usage + (usage.size() < 26 ? " " : "\n")), std::string::npos) << usage;
  }
}

TEST(ProgramText, StepWords) {
  using marketbook::SplitWords;
  const auto w = SplitWords(R"x(  formula  'Prices'!A1 "=MvAvg(E$2:E6, 5)" a\ b "" )x");
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1].text, "'Prices'!A1");  // a quoted sheet name stays as the host reads it
  EXPECT_FALSE(w[1].quoted);
  EXPECT_EQ(w[2].text, "=MvAvg(E$2:E6, 5)");
  EXPECT_EQ(w[3].text, "a b");
  EXPECT_FALSE(w[3].quoted);
  EXPECT_EQ(w[4].text, "");
  const auto r = SplitWords(R"x(print 'Empty sheet'!A1 ='O''Brien'!B2:C3 '[Book.xlsx]Sheet 1'!A1 'it''s')x");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[1].text, "'Empty sheet'!A1");
  EXPECT_EQ(r[2].text, "='O''Brien'!B2:C3");
  EXPECT_FALSE(r[2].quoted);
  EXPECT_EQ(r[3].text, "'[Book.xlsx]Sheet 1'!A1");
  EXPECT_EQ(r[4].text, "it's");
  EXPECT_TRUE(r[4].quoted);
  EXPECT_TRUE(SplitWords("  # a comment").empty());
  EXPECT_THROW(SplitWords("set A1 \"open"), pa::Error);
  // Inside double quotes a backslash escapes only a double quote and itself; outside quotes it
  // escapes any character.
  struct Case {
    const char* line;
    const char* word;
  } cases[] = {
      {R"x(set A1 "exportdata(csv, C:\Export)")x", R"x(exportdata(csv, C:\Export))x"},
      {R"x(set A1 "exportdata(csv, C:\\Export)")x", R"x(exportdata(csv, C:\Export))x"},
      {R"x(set A1 "say \"hi\" \n")x", R"x(say "hi" \n)x"},
      {R"x(set A1 "ends with \\")x", R"x(ends with \)x"},
      {R"x(set A1 C:\\Export)x", R"x(C:\Export)x"},
      {R"x(set A1 'C:\Export')x", R"x(C:\Export)x"},
  };
  for (const Case& c : cases) {
    const auto words = SplitWords(c.line);
    ASSERT_EQ(words.size(), 3u) << c.line;
    EXPECT_EQ(words[2].text, c.word) << c.line;
  }
}

TEST(ProgramText, DialogScripts) {
  platform::ui::ScriptedDriver script;
  marketbook::LoadDialogScript(script,
                               "press cmdOK\ntext txtPrice \"12.5\"\n\ntick chbAll off\nanswer yes\nclose\n"
                               "file a.xls b.xls\nnofile\n");
  EXPECT_EQ(script.Pending(), 7u);
  marketbook::LoadDialogScript(script,
                               "choose cmbKind Stock\nselect lstRows 0 2\ncell grdSplit 1 5 66\ntab C1Tab1 "
                               "Colours\npump 2 CancelButton\n"
                               "key DatePicker 27\nshift lstRows 4\n");
  EXPECT_EQ(script.Pending(), 13u);
  EXPECT_EQ(script.PendingAtPump(), 1u);
  marketbook::LoadDialogScript(
      script,
      "item suiOptions DEFAULTS\nedit suiOptions CLUSTERS 3\nedit suiOptions INPUTS ''\n"
      "browse suiOptions INPUTS\nentry suiOptions ACTIVATIONFUNCTION 'Log-Sigmoid Function'\n");
  EXPECT_EQ(script.Pending(), 18u);
  for (const char* bad : {"item suiOptions",
                          "item suiOptions A B",
                          "edit suiOptions CLUSTERS",
                          "browse suiOptions",
                          "entry suiOptions ACTIVATIONFUNCTION",
                          "answer maybe",
                          "press",
                          "tick chbAll sideways",
                          "jump cmdOK",
                          "file",
                          "nofile x",
                          "select lstRows",
                          "select lstRows x",
                          "shift lstRows",
                          "shift lstRows -1",
                          "cell grdSplit 1 -5 6",
                          "cell grdSplit 1 5",
                          "pump 0 CancelButton",
                          "pump CancelButton",
                          "tab C1Tab1",
                          "key DatePicker",
                          "key DatePicker 0",
                          "key DatePicker 256",
                          "key DatePicker Escape",
                          "key DatePicker 13 1"}) {
    platform::ui::ScriptedDriver other;
    EXPECT_THROW(marketbook::LoadDialogScript(other, std::string("enter\n") + bad), pa::Error) << bad;
  }
}

// Step and dialog files are read as files of text: a device or a FIFO is refused at once
// instead of read without end or waited on, so is a file larger than the bound or one holding
// a NUL byte; a UTF-8 byte-order mark before line 1 is no part of its step.
TEST_F(ProgramTest, StepAndDialogFilesAreReadAsFilesOfText) {
  const std::string fifo = (folder_ / "steps.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = (folder_ / "large.steps").string();
  { std::ofstream f(large); }
  fs::resize_file(large, (64ull << 20) + 1);  // sparse: costs the disk nothing
  const std::string nul = (folder_ / "nul.steps").string();
  {
    std::ofstream f(nul, std::ios::binary);
    f << "new" << '\0' << "\n";
  }
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } refused[] = {
      {{"--dialogs", "/dev/zero", "-e", "new"}, "cannot read dialog script /dev/zero: it is no file"},
      {{"--steps", fifo}, "it is no file"},
      {{"--steps", large}, "it is larger than 64 MB"},
      {{"--steps", nul}, "it is no text (a NUL byte at byte 4)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.reason);
    const Outcome run = Steps(c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }

  const std::string marked = (folder_ / "marked.steps").string();
  {
    std::ofstream f(marked, std::ios::binary);
    f << "\xEF\xBB\xBFnew\nset A1 7\nprint A1\n";
  }
  const Outcome run = Steps({"--steps", marked});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "7\n");
}

}  // namespace

TEST_F(ProgramTest, MakesABatchQuotesProjectThroughTheAddin) {
  const std::string source = MARKETBOOK_SOURCE_DIR;
  const std::string saved = (folder_ / "project.xlsx").string();
  const Outcome run =
      Steps({"--dialogs", source + "/samples/massivon.dialogs", "--steps", source + "/samples/massivon.steps",
             "-e", "saveas " + Quoted(saved), "-e", "close", "-e", "open " + Quoted(saved), "-e",
             "call m Successor", "-e", "print \"'Massivon Settings'!A1:A4\""});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("m.FetchivoSettingsAreOk = False"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("m.Successor = True\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Ticker\nDefaults\nIBM\nMSFT"), std::string::npos) << run.out;
  const std::string log = ReadText(log_);
  // Question 21 answered Yes from the script; the bad row reported by the check and by the run.
  EXPECT_NE(log.find("Replace its ticker table with a new one? [Yes/No] -> Yes (from the script)"),
            std::string::npos)
      << log;
  const std::string message = "No destination sheet (DataLocation) is given for the ticker MSFT.";
  const auto first = log.find(message);
  ASSERT_NE(first, std::string::npos) << log;
  const auto refresh = log.find("step: call m RefreshData");
  ASSERT_NE(refresh, std::string::npos);
  EXPECT_NE(log.find(message, refresh), std::string::npos) << log;
}

TEST_F(ProgramTest, CreatesAndDeletesPortfoliosThroughTheAddinAndKeepsThemInTheFile) {
  const std::string source = MARKETBOOK_SOURCE_DIR;
  const std::string saved = (folder_ / "portfolio.xlsx").string();
  const Outcome first = Steps({"--dialogs", source + "/samples/portfolio.dialogs", "--steps",
                               source + "/samples/portfolio.steps", "-e", "saveas " + Quoted(saved)});
  ASSERT_EQ(first.status, 0) << first.err;
  // The second run saves over the file it opened, without --lossy: the save keeps everything.
  const Outcome second = Steps({"--dialogs", source + "/samples/portfolio-more.dialogs",
                                "-e",        "open " + Quoted(saved),
                                "--steps",   source + "/samples/portfolio-more.steps",
                                "-e",        "save",
                                "-e",        "close",
                                "-e",        "open " + Quoted(saved),
                                "-e",        "create pf Hdvo4.CPortfolio",
                                "-e",        "call pf GetProperty portfolio.xlsx kolPortfolio",
                                "-e",        "call pf GetProperty portfolio.xlsx NamePortfolio_P3",
                                "-e",        "print Total!A3:D9",
                                "-e",        "keep d9 Application Range Total!D9",
                                "-e",        "get d9 Formula"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("pf.GetProperty = 3\npf.DeletePortfolio = (empty)\npf.GetProperty = 2"),
            std::string::npos)
      << second.out;
  // Read back from the file: the count, no P3, the two blocks and the summary formula.
  EXPECT_NE(second.out.find("pf.GetProperty = 2\npf.GetProperty = \nP1 "), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("P1     $    1.00  10000.00"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("P2     EUR  1.00   5000.00"), std::string::npos) << second.out;
  // The summary in dollars: 10000 + 5000 euros at 1 euro for 1.25 dollars.
  EXPECT_NE(second.out.find("Total  $          16250.00"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("d9.Formula = =Holdivo.xla!SumTotalTotal($A$3:$A$8,$D$3:$D$8)"),
            std::string::npos)
      << second.out;
  const std::string log = ReadText(log_);
  EXPECT_NE(log.find("form frmDel \"Delete Portfolio\""), std::string::npos) << log;
}

// An error a library's trap reports in its error dialog is one line on the terminal, its cause
// kept when the script's next action waits for a later message box; --verbose shows the whole
// report with its call stack.
TEST_F(ProgramTest, ATrappedErrorIsOneLineWithItsCause) {
  const fs::path script = folder_ / "converter.dialogs";
  std::ofstream(script)
      << "text txtFileName 'C:\\Missing.xls'\ntext cmbPortfolioName Growth\npress cmdCreate\n"
         "answer ok\n";
  const std::vector<std::string> steps = {"--dialogs", script.string(),
                                          "-e",        "addin Holdivo.xla",
                                          "-e",        "new",
                                          "-e",        "create pf Hdvo4.CPortfolio",
                                          "-e",        "call pf ShowConverterFromPrt1IntoPrt2"};
  const Outcome run = Steps(steps);
  // The trapped error fails its step: the command did not do its work.
  ASSERT_EQ(run.status, 1) << run.err;
  EXPECT_NE(
      run.err.find("marketbook: step 4 (call pf ShowConverterFromPrt1IntoPrt2): Hdvo4 reported an error: "
                   "'C:\\Missing.xls' could not be found."),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("An error occurred in Hdvo4: Error: 1004, ('C:\\Missing.xls' could not be found."),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(") in Hdvo4.CPortfolio.RunConverter at line 0 -> Abort\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("component failure"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("call stack"), std::string::npos) << run.err;
  std::vector<std::string> verbose = steps;
  verbose.insert(verbose.begin(), "--verbose");
  const Outcome detailed = Steps(verbose);
  ASSERT_EQ(detailed.status, 1) << detailed.err;
  EXPECT_NE(detailed.err.find("could not be found"), std::string::npos) << detailed.err;
  EXPECT_NE(detailed.err.find("The call stack is:"), std::string::npos) << detailed.err;
  EXPECT_EQ(detailed.err.find("-> Abort\n"), std::string::npos) << detailed.err;
}

TEST_F(ProgramTest, TheClusteringDialogIsAnsweredFromItsScriptAndKeepsItsOptions) {
  const std::string source = MARKETBOOK_SOURCE_DIR;
  const Outcome run =
      Steps({"-e", "open " + Quoted(std::string(MARKETBOOK_BUILD_DIR) + "/samples/clusters.xlsx"),
             "--dialogs", source + "/samples/clustering-dialog.dialogs", "--steps",
             source + "/samples/clustering-dialog.steps", "-e", "print Data!D1:D2", "-e", "print Data!D42"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string key = "HKCU\\Software\\Corvane\\CtvnCls3\\values";
  // Clusterize clustered the rows and wrote the report.
  EXPECT_NE(run.out.find("Clusters\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Cluster 1 average"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("cls.CellInputs = Data!B2:C41\ncls.ShowMainForm = CLOSE\n" + key +
                         " CLUSTERS = REG_SZ 3\n" + key + " ACTIVATIONFUNCTION = REG_SZ 2\n" + key +
                         ": 24 values\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  INPUTS = REG_SZ Data!B2:C41\n  OUTPUTS = REG_SZ Data!D2\n"), std::string::npos)
      << run.out;
  // The refused epoch count left the field as it was.
  EXPECT_NE(run.out.find("  EPOCHS = REG_SZ 100\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  height = REG_DWORD 2055\n"), std::string::npos) << run.out;
  const std::string log = ReadText(log_);
  EXPECT_NE(log.find("beep"), std::string::npos) << log;
  EXPECT_NE(log.find("form frmMain \"Cortivo Clusterizer\""), std::string::npos) << log;

  // A script line for an item the list lacks fails the step, naming the line and the item (not
  // the add-in's own error that came of it).
  const fs::path script = folder_ / "dialogs.txt";
  std::ofstream(script) << "item suiOptions NOSUCHITEM\n";
  const Outcome wrong = Steps({"--dialogs", script.string(), "-e", "create cls CtvnClass3.Classifier3", "-e",
                               "call cls ShowMainForm"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(
      wrong.err.find("dialog script line 1 (item suiOptions NOSUCHITEM): The option list suiOptions has no "
                     "item NOSUCHITEM"),
      std::string::npos)
      << wrong.err;
  EXPECT_EQ(wrong.err.find("component failure"), std::string::npos) << wrong.err;
}

TEST_F(ProgramTest, AddsATickerRecordThroughTheRecordEditor) {
  const std::string source = MARKETBOOK_SOURCE_DIR;
  const std::string saved = (folder_ / "records.xlsx").string();
  const Outcome run =
      Steps({"--dialogs", source + "/samples/massivon-editor.dialogs", "--steps",
             source + "/samples/massivon-editor.steps", "-e", "saveas " + Quoted(saved), "-e", "close", "-e",
             "open " + Quoted(saved), "-e", "print \"'Massivon Settings'!A3:I3\""});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("m.FetchivoSettingsAreOk = True"), std::string::npos) << run.out;
  EXPECT_NE(
      run.out.find("IBM  1/3/2005  12/30/2005  WEEKLY    IBM    YAHOOHIST(ADJUST VALUES)  D;O;H;L;C;V;A"),
      std::string::npos)
      << run.out;
  const std::string log = ReadText(log_);
  EXPECT_NE(log.find("form frmMaster \"Massivon Wizard\""), std::string::npos) << log;
}

// A Range given to a property that takes values is assigned by its cells' values: one column
// stays a block of rows, as a plain assignment in the workbook's code gives it.
TEST_F(ProgramTest, ARangeGivenToAValuePropertyGivesItsCells) {
  const Outcome run =
      Steps({"-e", "new", "-e", "set A1 1", "-e", "set A2 2", "-e", "set A3 4", "-e",
             "create p CtvnPtr.Predictor3", "-e", "let p inputs @A1:A3", "-e", "get p PatternsCount", "-e",
             "call p getMaxInputValue 1", "-e", "call p UnloadfrmMain"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("p.PatternsCount = 3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("p.getMaxInputValue = 4"), std::string::npos) << run.out;
}
