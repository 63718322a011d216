// Massivon.xla: its workbook from the shipped text, and its menu commands run through
// Massivo.CMassivo, created by ProgID from the registered server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/msgbox.h"
#include "shipped_addin_test.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

class MassivonTest : public ShippedAddinTest {
 protected:
  // The name goes to the fixture, whose SetUp looks it up; an unknown name fails there, before a
  // test body runs.
  MassivonTest() : ShippedAddinTest("massivon.xla") {}
};

TEST_F(MassivonTest, ParametersSheetHoldsTheTemplateAndLists) {
  // Addresses name the add-in's workbook and sheet, because the fixture adds the user's workbook
  // after opening the add-in.
  auto cell = [&](const char* address) {
    return pa::CStr(app_->Range(std::string("'[Massivon.xla]Parameters'!") + address)->Value());
  };
  EXPECT_EQ(cell("I1"), "Ticker");
  EXPECT_EQ(cell("J1"), "StartDate");
  EXPECT_EQ(cell("S1"), "Status");
  EXPECT_EQ(cell("D3"), "FTB|FBT");
  EXPECT_EQ(cell("D5"), "d|t|o|h|l|c|v|oi|a|ls|pc|ch|chp|bid|ask|di");
  // Every message, question and status text the library shows.
  for (int n : {2,  3,  4,  5,  6,  8,  10, 11, 13, 14, 16, 18, 19, 20, 21, 22, 27,
                28, 29, 30, 32, 47, 48, 50, 51, 53, 61, 67, 70, 71, 72, 77, 87})
    EXPECT_FALSE(cell(("E" + std::to_string(n)).c_str()).empty()) << n;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(addin_->Path()) / "Settivo.ini"));
}

TEST_F(MassivonTest, MenuCommandsRunTheController) {
  app_->Run("Massivon.xla!CreateNewDownloaderProject");
  // The command builds its sheet in the user's workbook, not in the add-in; the later steps need
  // it, hence the ASSERT.
  ASSERT_TRUE(book_->FindSheet("Massivon Settings"));
  EXPECT_EQ(pa::CStr(app_->Range("'Massivon Settings'!A1")->Value()), "Ticker");
  // Queued before the command runs, because the message box opens inside UpdateData and takes its
  // answer from the script.
  script_.Answer(platform::ui::vbOK);  // the table has no ticker rows
  app_->Run("Massivon.xla!UpdateData");
  // Exactly one prompt may have been shown; the ASSERT also guards the index below. The expected
  // words come from cell E4, so rewording the sheet does not break the test.
  ASSERT_EQ(script_.History().size(), 1u);
  EXPECT_EQ(script_.History()[0].prompt, pa::CStr(app_->Range("'[Massivon.xla]Parameters'!E4")->Value()));
  EXPECT_EQ(pa::CStr(app_->Range("'[Massivon.xla]Parameters'!H2")->Value()), "Update");
}

}  // namespace
