// Every workbook of a varied set (the host's own kind, and files other programs wrote) is
// opened, saved and opened again: every cell comes back with its formula and its value.
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CStr;
using platform::automation::TypeName;
using platform::automation::Variant;
using platform::automation::VarType;

// Each stored cell with content, by place: its formula (if any) and its value, a number as
// its shortest exact text, so that a changed double shows.
std::map<std::string, std::string> Cells(Workbook& wb) {
  std::map<std::string, std::string> out;
  for (const auto& ws : wb.SheetList()) {
    const CellStore& store = std::as_const(ws->Store());
    for (std::int32_t c = 1; c <= store.LastColumnHeld(); ++c)
      for (const auto& [row, cell] : store.ColumnCells(c)) {
        if (!cell.HasContent()) continue;
        Ref<Range> at = ws->Cells(row, c);
        const Variant v = at->Value();
        std::string text;
        if (v.Type() == VarType::Double) {
          char buf[32];
          text.assign(buf, std::to_chars(buf, buf + sizeof buf, v.AsDouble()).ptr);
        } else {
          text = v.IsError() ? std::to_string(v.AsErrorCode()) : CStr(v);
        }
        const std::string formula = platform::automation::CBool(at->HasFormula()) ? CStr(at->Formula()) : "";
        out[std::string(ws->Name()).append("!").append(ColumnLetters(c)).append(std::to_string(row))] =
            std::string(formula).append(" -> ").append(TypeName(v)).append(":").append(text);
      }
  }
  return out;
}

// The files the host refuses to open, each for a reason a person checked: an entry of the
// package that is damaged, a cell naming a text the file lacks, a package of the strict
// format (no sheet the host knows), a cell part liborcus cannot take, an encrypted file, a
// part that is no well-formed XML.
const std::set<std::string> kRefused = {
    "calamine-issue252.xlsx",         "calamine-issue_419.xlsx",      "calamine-issue_530.xlsx",
    "calamine-issues.xlsx",           "calamine-pass_protected.xlsx", "calamine-pivots.xlsx",
    "calamine-strict_iso_paths.xlsx",
};

class WorkbookSet : public FilesTest {};

TEST_F(WorkbookSet, EveryCellComesBackThroughOpenAndSave) {
  const std::filesystem::path folder = std::filesystem::path(HOST_FILES_FIXTURES) / "workbooks";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".xlsx") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 60u);
  std::size_t opened = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    auto app = Application::Create();
    InstallWorkbookFiles(*app);
    Ref<Workbook> wb;
    const Raised refused = ErrorOf([&] { wb = ReadWorkbookFile(*app, path.string()); });
    if (kRefused.count(name)) {
      // A refusal says which file and that it cannot be opened.
      EXPECT_EQ(refused.number, 1004);
      EXPECT_NE(refused.description.find("cannot be opened"), std::string::npos) << refused.description;
      app->Quit();
      continue;
    }
    ASSERT_EQ(refused.number, 0) << refused.description;
    ++opened;
    const auto before = Cells(*wb);
    const std::string saved = At("saved-" + name);
    wb->SaveAs(Variant(saved));
    app->Quit();

    auto again = Application::Create();
    InstallWorkbookFiles(*again);
    Ref<Workbook> back = ReadWorkbookFile(*again, saved);
    const auto after = Cells(*back);
    for (const auto& [place, cell] : before) {
      const auto it = after.find(place);
      EXPECT_TRUE(it != after.end() && it->second == cell)
          << place << ": " << cell << " came back " << (it == after.end() ? "missing" : it->second);
    }
    for (const auto& [place, cell] : after)
      EXPECT_TRUE(before.count(place)) << place << " appeared: " << cell;
    again->Quit();
  }
  EXPECT_EQ(opened + kRefused.size(), files.size());
}

}  // namespace
}  // namespace platform::host
