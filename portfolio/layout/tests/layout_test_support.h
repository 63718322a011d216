// Fixture of the layout tests: the portfolio fixture with a settings area of the test's own,
// and readers of the colours, formats and view of cells and sheets.
#pragma once

#include <optional>
#include <string>

#include "platform/host/formats.h"
#include "platform/system/settings.h"
#include "platform/system/testing/test_home.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {

class LayoutTest : public PortfolioTest {
 protected:
  void SetUp() override {
    home_.emplace("layout");
    PortfolioTest::SetUp();
  }
  void TearDown() override {
    PortfolioTest::TearDown();
    home_.reset();
  }

  std::int32_t FontOf(const std::string& sheet, const char* address) {
    return pa::CLng(Sheet(sheet).Range(Variant(address))->Font()->Color());
  }
  std::int32_t FillOf(const std::string& sheet, const char* address) {
    return pa::CLng(Sheet(sheet).Range(Variant(address))->Interior()->Color());
  }
  std::string FormatOf(const std::string& sheet, const std::string& address) {
    return pa::CStr(Sheet(sheet).Range(Variant(address))->NumberFormat());
  }
  std::string Stored(const char* key) {
    return platform::system::GetSetting(kSettingsApplication, kSettingsSection, key, "(none)");
  }
  void StoreSetting(const char* key, const std::string& value) {
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, key, value);
  }
  // The active cell of the active sheet, as "A5".
  std::string ActiveCell() { return app_->ActiveCell()->Address(false, false); }
  std::string ActiveSheet() { return book_->ActiveSheet()->Name(); }
  // Gives the nine colours values unlike the built-in ones and unlike each other.
  void DistinctColours() {
    for (std::size_t i = 0; i < std::size(kColourKeys); ++i)
      pf_->Colour(i, static_cast<std::int32_t>(0x010101 * (i + 1)));
  }

  std::optional<platform::system::testing::ScopedTestHome> home_;
};

}  // namespace hdvo::testing
