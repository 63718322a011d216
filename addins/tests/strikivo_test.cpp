// Strikivo.xla: its workbook from the shipped text, and its menu commands run through one
// Options.COptions, created by ProgID from the registered server.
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

class StrikivoTest : public ShippedAddinTest {
 protected:
  StrikivoTest() : ShippedAddinTest("strikivo.xla") {}
};

TEST_F(StrikivoTest, ParametersSheetHoldsTheTextsAndTheTemplate) {
  auto cell = [&](const char* address) {
    return pa::CStr(app_->Range(std::string("'[Strikivo.xla]Parameters'!") + address)->Value());
  };
  EXPECT_EQ(cell("I1"), "Underline Ticker");
  EXPECT_EQ(cell("N1"), "Status");
  for (const char* text : {"E2",  "E3",  "E4",  "E5",  "E6",  "E11", "E12", "E13", "E16", "E17", "E21",
                           "E22", "E24", "E25", "E26", "E27", "E28", "C2",  "T5",  "T6",  "B2",  "B3"})
    EXPECT_FALSE(cell(text).empty()) << text;
  EXPECT_EQ(cell("E16").find("AdditionalInformation"), std::string::npos);  // quoted as it stands
}

TEST_F(StrikivoTest, MenuCommandsRunOneController) {
  app_->Run("Strikivo.xla!CreateNewDownloaderProject");
  ASSERT_TRUE(book_->FindSheet("Strikivo Settings"));
  EXPECT_EQ(pa::CStr(app_->Range("'Strikivo Settings'!A1")->Value()), "Underline Ticker");
  script_.Answer(platform::ui::vbOK);  // the table has no underlying to choose
  app_->Run("Strikivo.xla!SelectiveUpdateStrikivo");
  ASSERT_EQ(script_.History().size(), 1u);
  EXPECT_EQ(script_.History()[0].prompt, pa::CStr(app_->Range("'[Strikivo.xla]Parameters'!E25")->Value()));
}

}  // namespace
