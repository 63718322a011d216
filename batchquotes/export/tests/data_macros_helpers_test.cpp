// The sheet and row helpers of the data macros: AddSheet, fnSourceSheetName, fnDestRow.
#include <gtest/gtest.h>

#include "data_macros_test_support.h"

namespace massivo::testing {
namespace {

class SheetHelpersTest : public DataMacrosTest {
 protected:
  void SetUp() override {
    DataMacrosTest::SetUp();
    AddTicker(4, "MSFT", {36527.0});
    AddTicker(5, "ORCL", {36527.0});
    book_->Worksheets()->Add()->SetName("Dest");
  }
};

TEST_F(SheetHelpersTest, DestRow) {
  struct Case {
    int row;
    const char* address;
    const char* defaults_beginning;
    std::int32_t offset;
    const char* labelled;  // the cell of "Dest" that gets the ticker
  };
  const Case cases[] = {
      {3, "", "A1", 1, "A2"},  // the first ticker row
      {5, "", "A1", 3, "A4"},  // the third
      {5, "", "C2", 3, "C5"},
      {3, "A10", "A2", 8, "A10"},  // from the address, counted from the defaults row's beginning
      {4, "D10", "B2", 8, "B10"},  // only the address's row counts
      {3, "A1", "A2", -1, "A1"},
      {5, "junk", "A1", 3, "A4"},  // no address: the ticker position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.address + " " + c.defaults_beginning);
    book_->FindSheet("Dest")->Cells()->ClearContents();
    settings_->Range(Variant("G2"))->SetValue(Variant(c.defaults_beginning));
    settings_->Cells(c.row, 1)->Font()->SetColorIndex(Variant(5));
    settings_->Cells(c.row, 7)->SetValue(Variant("H40"));  // the row's own beginning is not used
    EnterRow(c.row, "IBM");
    std::string sheet = "Dest", address = c.address;
    auto runner = Runner();
    EXPECT_EQ(fnDestRow(*runner, sheet, address), c.offset);
    EXPECT_EQ(Active(), "Dest");
    const std::string ticker = pa::CStr(settings_->Cells(c.row, 1)->Value());
    EXPECT_EQ(At("Dest", c.labelled), ticker);
    EXPECT_EQ(pa::CLng(book_->FindSheet("Dest")->Range(Variant(c.labelled))->Font()->ColorIndex()), 5);
  }
}

TEST_F(SheetHelpersTest, DestRowFailures) {
  auto runner = Runner();
  std::string dest = "Dest", missing = "Nowhere", none, address = "A10";
  EnterRow(3, "IBM");
  EXPECT_EQ(Failure([&] { fnDestRow(*runner, missing, none); }), Raised("fnDestRow"));
  // A label below the sheet's last row.
  settings_->Range(Variant("G2"))->SetValue(Variant("A65536"));
  EXPECT_EQ(Failure([&] { fnDestRow(*runner, dest, none); }), Raised("fnDestRow"));
  // An address but no defaults-row beginning to count from.
  settings_->Range(Variant("G2"))->ClearContents();
  EXPECT_EQ(Failure([&] { fnDestRow(*runner, dest, address); }), Raised("fnDestRow"));
}

TEST_F(SheetHelpersTest, SourceSheetName) {
  auto runner = Runner();
  EnterRow(4, "MSFT");
  EXPECT_EQ(fnSourceSheetName(*runner), "MSFT");
  EXPECT_EQ(Active(), kSettingsSheet);
  // An empty DataLocation: the defaults row's.
  settings_->Range(Variant("F4"))->ClearContents();
  settings_->Range(Variant("F2"))->SetValue(Variant("Shared"));
  EnterRow(4, "MSFT");
  EXPECT_EQ(fnSourceSheetName(*runner), "Shared");
  settings_->Range(Variant("F2"))->ClearContents();
  EXPECT_EQ(fnSourceSheetName(*runner), "");
  // Without a settings sheet.
  settings_->SetName("Renamed");
  EXPECT_EQ(Failure([&] { fnSourceSheetName(*runner); }), Raised("fnSourceSheetName"));
}

TEST_F(SheetHelpersTest, AddSheet) {
  auto runner = Runner();
  const int sheets = Sheets();
  AddSheet(*runner, *book_, Variant("Extra"));
  EXPECT_EQ(Sheets(), sheets + 1);
  EXPECT_EQ(Active(), "Extra");
  EnterRow(3, "IBM");
  EXPECT_TRUE(AddSheet(*runner, *book_, Variant("Extra")).IsEmpty());
  EXPECT_EQ(Sheets(), sheets + 1);
  EXPECT_EQ(Active(), "IBM");
  // The names compare exactly: "Summary" is not "summary", and the host refuses the new name.
  book_->Worksheets()->Add()->SetName("summary");
  EnterRow(3, "IBM");
  EXPECT_EQ(Failure([&] { AddSheet(*runner, *book_, Variant("Summary")); }), Raised("AddSheet"));
  EXPECT_EQ(Sheets(), sheets + 3);
  EXPECT_NE(Active(), "IBM");
  EXPECT_NE(Active(), "summary");
  EXPECT_EQ(book_->FindSheet("Summary")->Name(), "summary");
}

}  // namespace
}  // namespace massivo::testing
