// The functions a user's workbook uses, computed as the reference spreadsheet program computes
// them: its results for the cases of fixtures/functions/cases.txt and for twenty workbooks of
// the kinds users make (written as pandas users' files are, without saved results) are
// recorded beside them; the host gives the same, or what a rule of the workbook format written
// beside the case gives.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "files_internal.h"
#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/detail/formula.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CDbl;
using platform::automation::Variant;
using platform::automation::VarType;

const std::string kFolder = std::string(HOST_FILES_FIXTURES) + "/functions/";

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

// One recorded result: the kind ('n' number, 's' text, 'e' error) and its text.
struct Result {
  std::string sheet, cell;
  char kind;
  std::string value;
};
std::vector<Result> Recorded(const std::string& path) {
  std::ifstream in(path);
  std::vector<Result> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = Fields(line);
    if (f.size() < 3) continue;
    out.push_back({f[0], f[1], f[2][0], f.size() > 3 ? f[3] : ""});
  }
  return out;
}

// A value written in cases.txt (123, "text", TRUE, #N/A) as a recorded result.
Result Written(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"') return {"", "", 's', text.substr(1, text.size() - 2)};
  if (text == "TRUE" || text == "FALSE") return {"", "", 'n', text == "TRUE" ? "1" : "0"};
  if (!text.empty() && text.front() == '#') return {"", "", 'e', text};
  return {"", "", 'n', text};
}

// What the host shows, as the recorder writes it.
std::string Shown(const Variant& v) {
  if (v.IsError()) return std::string("error ") + files::ErrorText(v.AsErrorCode());
  if (v.IsString()) return "text \"" + v.AsString() + "\"";
  if (v.Type() == VarType::Boolean) return v.AsBoolean() ? "TRUE" : "FALSE";
  if (v.IsEmpty()) return "blank";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", CDbl(v));
  return buf;
}

// Logical values are the numbers 1 and 0 to the reference program; numbers agree within 1e-12
// relative (its sums are compensated, the host's are not).
bool Agrees(const Variant& v, const Result& r) {
  switch (r.kind) {
    case 'e':
      return v.IsError() && r.value == files::ErrorText(v.AsErrorCode());
    case 's':
      return v.IsString() && v.AsString() == r.value;
    default: {
      double got;
      if (v.Type() == VarType::Boolean)
        got = v.AsBoolean() ? 1 : 0;
      else if (!v.IsString() && !v.IsError() && !v.IsEmpty())
        got = CDbl(v);
      else
        return false;
      const double want = std::strtod(r.value.c_str(), nullptr);
      return std::fabs(got - want) <= 1e-12 * std::max({1e-300, std::fabs(got), std::fabs(want)}) ||
             (std::fabs(want) < 1e-9 && std::fabs(got - want) < 1e-12);
    }
  }
}

std::string Text(const Result& r) { return std::string(1, r.kind) + " " + r.value; }

class Functions : public FilesTest {
 protected:
  void SetUp() override {
    app_ = Application::Create();
    InstallWorkbookFiles(*app_);
  }
  void TearDown() override { app_->Quit(); }
  Variant ValueAt(const std::string& sheet, const std::string& cell) {
    return app_->Range("'" + sheet + "'!" + cell)->Value();
  }
  Ref<Application> app_;
};

// Every case of a cases file: as recorded, or as its host= value with the rule that differs;
// and as computed by hand where the case says.
void CheckCases(Application& app, const std::string& folder, const std::string& cases,
                const std::string& book) {
  ReadWorkbookFile(app, folder + book + ".xlsx");
  std::map<std::string, Result> calc;
  for (Result& r : Recorded(folder + book + ".calc.txt")) calc[r.cell] = r;
  std::ifstream in(folder + cases);
  int row = 0, count = 0, byHand = 0, differing = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '=') continue;
    const auto f = Fields(line);
    const std::string cell = "J" + std::to_string(++row);
    const Variant got = app.Range("'Cases'!" + cell)->Value();
    std::string hand, host, why;
    for (std::size_t i = 1; i < f.size(); ++i) {
      if (f[i].rfind("hand=", 0) == 0) hand = f[i].substr(5);
      if (f[i].rfind("host=", 0) == 0) host = f[i].substr(5);
      if (f[i].rfind("# ", 0) == 0) why = f[i].substr(2);
    }
    ++count;
    SCOPED_TRACE(cell + " " + f[0] + " gives " + Shown(got));
    if (!hand.empty()) {
      ++byHand;
      EXPECT_TRUE(Agrees(got, Written(hand))) << "by hand: " << hand;
    }
    if (!host.empty()) {
      ++differing;
      EXPECT_FALSE(why.empty()) << "a case that differs says which rule";
      EXPECT_TRUE(Agrees(got, Written(host))) << "the workbook format's rule: " << why;
      continue;
    }
    ASSERT_TRUE(calc.count(cell)) << "no recorded result";
    EXPECT_TRUE(Agrees(got, calc[cell])) << "recorded: " << Text(calc[cell]);
  }
  const auto recorded =
      std::count_if(calc.begin(), calc.end(), [](const auto& r) { return r.first[0] == 'J'; });
  EXPECT_EQ(row, recorded) << "a case for every recorded result of column J";
  std::printf("%s: %d cases, %d checked by hand, %d differing by a rule of the workbook format\n",
              cases.c_str(), count, byHand, differing);
}

TEST_F(Functions, CasesAsTheReferenceProgramComputesThem) {
  CheckCases(*app_, kFolder, "cases.txt", "functions");
}

// The second table of cases: arrays inside functions, texts that are numbers, approximate
// look-ups by halving, empty arguments and the functions of the second table.
TEST_F(Functions, MoreCasesAsTheReferenceProgramComputesThem) {
  CheckCases(*app_, std::string(HOST_FILES_FIXTURES) + "/calc-cases/", "cases.txt", "cases");
}

// The twenty workbooks: every formula as recorded.
TEST_F(Functions, UsersWorkbooksAsTheReferenceProgramComputesThem) {
  int books = 0, formulas = 0;
  for (const auto& e : std::filesystem::directory_iterator(kFolder + "user-workbooks")) {
    if (e.path().extension() != ".xlsx") continue;
    ++books;
    Ref<Workbook> wb = ReadWorkbookFile(*app_, e.path().string());
    std::string recorded = e.path().string();
    recorded.replace(recorded.size() - 5, 5, ".calc.txt");
    for (const Result& r : Recorded(recorded)) {
      ++formulas;
      const Variant got = ValueAt(r.sheet, r.cell);
      EXPECT_TRUE(Agrees(got, r)) << e.path().filename().string() << " " << r.sheet << "!" << r.cell
                                  << " gives " << Shown(got) << ", recorded " << Text(r);
    }
    wb->Close(Variant(false));
  }
  EXPECT_EQ(books, 20);
  std::printf("%d formulas of %d workbooks\n", formulas, books);
}

// The user guide lists the functions the host computes: the names in backquotes of the item
// that begins "Formulas are computed with", up to its first semicolon, are the host's table.
TEST(FunctionsGuide, ListsTheFunctionsTheHostComputes) {
  const std::string page = ReadAll(std::string(MARKETBOOK_DOCS) + "/workbook-files.md");
  const std::size_t from = page.find("Formulas are computed with");
  ASSERT_NE(from, std::string::npos);
  const std::string list = page.substr(from, page.find(';', from) - from);
  std::vector<std::string> listed;
  for (std::size_t at = list.find('`'); at != std::string::npos; at = list.find('`', at + 1)) {
    const std::size_t end = list.find('`', at + 1);
    listed.push_back(list.substr(at + 1, end - at - 1));
    at = end;
  }
  EXPECT_EQ(listed, detail::BuiltinFunctionNames());
}

}  // namespace
}  // namespace platform::host
