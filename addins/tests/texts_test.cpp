// The texts of every add-in's sheet "Parameters" that its library shows: each message of column E
// is a sentence of its own (no numbered stand-in text), and holds the markers
// "AdditionalInformation1" to "AdditionalInformation3" only where the library passes texts for
// them; a status that the library quotes whole holds none.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "addins/addins.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;

// For each add-in, the messages whose callers pass additional texts, with how many; every other
// message of the add-in holds no marker.
const std::map<std::string, std::map<int, int>>& MarkersUsed() {
  static const std::map<std::string, std::map<int, int>> used = {
      {"Massivon.xla",
       {{5, 1},
        {6, 1},
        {8, 3},
        {10, 2},
        {11, 2},
        {13, 2},
        {14, 1},
        {27, 1},
        {28, 1},
        {29, 1},
        {31, 2},
        {32, 1},
        {61, 1},
        {67, 1},
        {71, 1},
        {72, 2}}},
      {"Holdivo.xla",
       {{9, 1},   {16, 1},  {49, 2},  {50, 2},  {51, 2},  {56, 3},  {58, 1}, {60, 3}, {65, 1}, {68, 1},
        {69, 1},  {70, 1},  {71, 1},  {72, 1},  {73, 1},  {74, 1},  {75, 1}, {76, 1}, {77, 1}, {78, 1},
        {79, 1},  {80, 1},  {81, 1},  {82, 1},  {84, 2},  {85, 2},  {95, 1}, {98, 3}, {99, 2}, {113, 1},
        {115, 1}, {116, 2}, {117, 1}, {118, 1}, {119, 1}, {120, 2}, {121, 1}}},
  };
  return used;
}

TEST(AddinTexts, EveryMessageIsASentenceWithTheMarkersItsCallersFill) {
  const std::regex numbered("message +[0-9]+", std::regex::icase);
  const std::regex marker("AdditionalInformation([0-9])");
  for (const addins::Addin& addin : addins::KnownAddins()) {
    SCOPED_TRACE(addin.workbookName);
    pa::Ref<ph::Application> app = ph::Application::Create();
    pa::Ref<ph::Workbook> book = addins::OpenAddinFromText(
        *app, addin, std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin.textFile);
    pa::Ref<ph::Worksheet> parameters = book->FindSheet("Parameters");
    if (!parameters) continue;
    const auto table = MarkersUsed().find(addin.workbookName);
    for (int row = 1; row <= 200; ++row) {
      const std::string text = pa::CStr(parameters->Cells(row, 5)->Value());
      if (text.empty()) continue;
      SCOPED_TRACE("E" + std::to_string(row) + " = " + text);
      EXPECT_FALSE(std::regex_search(text, numbered));
      if (table == MarkersUsed().end()) continue;
      const auto passed = table->second.find(row);
      const int allowed = passed == table->second.end() ? 0 : passed->second;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator();
           ++it)
        EXPECT_LE(std::stoi((*it)[1].str()), allowed) << "a marker no caller fills";
    }
    app->Quit();
  }
}

// A cell written twice in an add-in's text keeps only its last text: one of the two uses reads
// the other's words.
TEST(AddinTexts, NoCellIsWrittenTwice) {
  const std::regex cell_line("^([A-Z]+[0-9]+)( \\{[^}]*\\})? = ");
  for (const addins::Addin& addin : addins::KnownAddins()) {
    SCOPED_TRACE(addin.workbookName);
    std::ifstream in(std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin.textFile);
    ASSERT_TRUE(in);
    std::string sheet, line;
    std::set<std::string> seen;
    for (int n = 1; std::getline(in, line); ++n) {
      if (!line.empty() && line.front() == '[') sheet = line;
      std::smatch cell;
      if (std::regex_search(line, cell, cell_line)) {
        EXPECT_TRUE(seen.insert(sheet + cell[1].str()).second)
            << "line " << n << ": " << sheet << " " << cell[1];
      }
    }
  }
}

}  // namespace
