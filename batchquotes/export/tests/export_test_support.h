// Fixture of the export tests: the macro-runner project (ticker IBM in row 3, its data sheet
// "IBM" active) with drive C: mapped to a fresh folder, and the price table every format is
// checked on: Date, Open, High, Low, Close and Volume from A1, no Open Interest, five records
// with an empty Close, an error value in Open, a date with a time of day, a Date text that is
// no date and an empty Volume.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "../../macros/tests/macro_test_support.h"
#include "platform/system/paths.h"
#include "platform/system/testing/test_home.h"

namespace massivo::testing {

namespace fs = std::filesystem;

class ExportTest : public MacroRunnerTest {
 protected:
  void SetUp() override {
    MacroRunnerTest::SetUp();
    home_.emplace("export");
    fs::create_directories(Drive());
    FillPrices(*data_);
  }
  void TearDown() override {
    MacroRunnerTest::TearDown();
    home_.reset();
  }

  static std::string Drive() { return platform::system::DriveRoot('C'); }

  // 2 to 8 January 2004.
  static void FillPrices(ph::Worksheet& sheet, bool withOpen = true) {
    sheet.Cells()->ClearContents();
    const char* headings[] = {"Date", "Open", "High", "Low", "Close", "Volume"};
    const Variant rows[5][6] = {
        {Variant::Date(37988), Variant(12.5), Variant(13.25), Variant(12.0), Variant(13.1), Variant(1000.0)},
        {Variant::Date(37991.6458333333), Variant(13.1), Variant(13.5), Variant(12.75), Variant(),
         Variant(2500.0)},
        {Variant::Date(37992), Variant::ErrorValue(pa::CellError::NA), Variant(14.0), Variant(13.0),
         Variant(13.75), Variant(1800.0)},
        {Variant("not a date"), Variant(14.25), Variant(14.5), Variant(14.0), Variant(14.125),
         Variant(900.0)},
        {Variant::Date(37994), Variant(1234.5678901234), Variant(15.0), Variant(14.5), Variant(14.75),
         Variant()},
    };
    int column = 1;
    for (int c = 0; c < 6; ++c) {
      if (c == 1 && !withOpen) continue;
      sheet.Cells(1, column)->SetValue(Variant(headings[c]));
      for (int r = 0; r < 5; ++r) sheet.Cells(r + 2, column)->SetValue(rows[r][c]);
      ++column;
    }
  }

  // Runs one macro list on the ticker row, as the run does.
  std::string Run(std::string list) {
    EnterRow(3, "IBM");
    return Runner()->RunMyMacro(list);
  }

  // The same for a list whose one message the user closes with OK.
  std::string RunAnswered(std::string list) {
    script_.Answer(platform::ui::vbOK);
    std::string verdict = Run(std::move(list));
    EXPECT_EQ(script_.Pending(), 0u) << "no message was shown";
    return verdict;
  }

  std::string Exported(const std::string& name) { return ReadText(Drive() + "/" + name); }
  bool ExportedExists(const std::string& name) { return fs::exists(Drive() + "/" + name); }

  std::optional<platform::system::testing::ScopedTestHome> home_;
};

}  // namespace massivo::testing
