// The ticker record commands: a record written into a row of the table, appended below the
// settings sheet's last used cell, and the dialog commands' frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_test_support.h"
#include "platform/runtime/dates.h"

namespace massivo::testing {
namespace {

namespace pr = platform::runtime;
using Texts = std::vector<std::string>;

class RecordCommandsTest : public EditorTest {
 protected:
  void Replace(const std::string& ticker, double start, double end, std::optional<std::int32_t> row) {
    if (row) {
      controller_->ReplaceTickerOnProject(ticker, start, end, "Daily", "FTB", "IBM", "A1", "YAHOOHIST", "D;C",
                                          *row);
    } else {
      pa::CallByName(*controller_, "ReplaceTickerOnProject", pa::MemberKind::Method, ticker,
                     Variant::Date(start), Variant::Date(end), "Daily", "FTB", "IBM", "A1", "YAHOOHIST",
                     "D;C");
    }
  }
};

TEST_F(RecordCommandsTest, ReplaceTickerOnProjectWritesTheRowItIsGiven) {
  Ref<ph::Worksheet> settings = MakeProject();
  const double start = pr::DateSerial(2005, 1, 3);
  const double end = pr::DateSerial(2005, 12, 30);
  const Texts defaults = TableRow(*settings, 2);
  app_->ScreenUpdating = true;
  Replace("ibm", start, end, 3);
  EXPECT_EQ(TableRow(*settings, 3),
            (Texts{"IBM", "1/3/2005", "12/30/2005", "Daily", "FTB", "IBM", "A1", "YAHOOHIST", "D;C"}));
  EXPECT_TRUE(app_->ScreenUpdating);
  // Left out, the row is the first ticker row; zero dates are written as empty texts.
  Replace("msft", 0, 0, std::nullopt);
  EXPECT_EQ(TableRow(*settings, 3), (Texts{"MSFT", "", "", "Daily", "FTB", "IBM", "A1", "YAHOOHIST", "D;C"}));
  EXPECT_TRUE(settings->Cells(3, 2)->Value().IsEmpty() || pa::CStr(settings->Cells(3, 2)->Value()).empty());
  // A ticker of digits stays text.
  Replace("0700", start, end, 4);
  EXPECT_TRUE(settings->Cells(4, 1)->Value().IsString());
  EXPECT_EQ(pa::CStr(settings->Cells(4, 1)->Value()), "0700");
  EXPECT_EQ(TableRow(*settings, 2), defaults);
  // Row 2 is the defaults row, and it is overwritten.
  Replace("DEF", start, end, 2);
  EXPECT_EQ(TableRow(*settings, 2)[0], "DEF");
  // Row 1 is the header itself.
  Replace("HDR", start, end, 1);
  EXPECT_EQ(TableRow(*settings, 1)[0], "HDR");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(RecordCommandsTest, ReplaceTickerOnProjectLeavesAWorkbookWithoutTheSheet) {
  book_->Worksheets()->Item(Variant(1))->Range(Variant("A3"))->SetValue(Variant("kept"));
  Replace("ibm", 1, 2, 3);
  EXPECT_EQ(pa::CStr(book_->Worksheets()->Item(Variant(1))->Range(Variant("A3"))->Value()), "kept");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(RecordCommandsTest, AddNewRecordAppendsBelowTheLastUsedCell) {
  Ref<ph::Worksheet> settings = MakeProject();
  controller_->ActivateWorkBookName(book_->Name());
  controller_->AddNewRecord("ibm", "1/3/2005", "", "Daily", "FTB", "IBM", "", "YAHOOHIST", "D;C");
  EXPECT_EQ(TableRow(*settings, 3),
            (Texts{"IBM", "1/3/2005", "", "Daily", "FTB", "IBM", "", "YAHOOHIST", "D;C"}));
  // A note further down: the next record goes below it, not below the table.
  settings->Range(Variant("C9"))->SetValue(Variant("a note"));
  // The project need not be the active workbook.
  app_->Workbooks()->Add();
  controller_->AddNewRecord("0700", "", "", "", "", "HK", "", "", "");
  EXPECT_EQ(pa::CStr(settings->Cells(4, 1)->Value()), "");
  EXPECT_EQ(pa::CStr(settings->Cells(10, 1)->Value()), "0700");
  EXPECT_TRUE(settings->Cells(10, 1)->Value().IsString());
  EXPECT_EQ(pa::CStr(settings->Cells(10, 6)->Value()), "HK");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(RecordCommandsTest, ShowRefEditInterfaceWithoutTheSettingsSheet) {
  script_.Answer(pu::vbOK);
  EXPECT_EQ(controller_->ShowRefEditInterface(), "");
  const std::vector<pu::Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt, Message(22));
  EXPECT_EQ(script_.History().size(), 1u);  // no editor
}

TEST_F(RecordCommandsTest, MembersByNameAndDispatchIdentifier) {
  const std::pair<const char*, pa::DispId> members[] = {{"ReplaceTickerOnProject", 0x60030008},
                                                        {"ShowRefEditInterface", 0x6003000c},
                                                        {"MasterMassivo", 0x6003001f},
                                                        {"AddNewRecord", 0x60030020},
                                                        {"UnloadfrmMaster", 0x60030022}};
  for (const auto& [name, id] : members) EXPECT_EQ(controller_->GetClassInfo()->IdOfName(name), id) << name;
  // ShowRefEditInterface by its identifier: no settings sheet, message 22 and "".
  script_.Answer(pu::vbOK);
  std::vector<Variant> none;
  EXPECT_EQ(pa::CStr(pa::Invoke(*controller_, 0x6003000c, pa::MemberKind::Method, none)), "");
}

}  // namespace
}  // namespace massivo::testing
