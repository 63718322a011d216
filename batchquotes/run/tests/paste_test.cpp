// The paste of a row's sheet array: the fields in the add-in's order with captions and
// formats, the time formats, the update's row arithmetic in both directions, the statuses, and
// the block and array helpers.
#include <gtest/gtest.h>

#include <functional>

#include "platform/automation/safearray.h"
#include "run_test_support.h"

namespace massivo::testing {
namespace {

class PasteTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    settings_ = MakeProject("A3 = IBM\nF3 = IBM\n");
    sheet_ = book_->Worksheets()->Add();
    sheet_->SetName("IBM");
    settings_->Activate();
    Window().Owner(controller_.get());
  }
  void TearDown() override {
    Window().Owner(nullptr);
    RunTest::TearDown();
  }

  // A sheet array of n records (rows from 0, columns 1 to 16); `value` gives each cell.
  static Variant SheetArray(int n, const std::function<Variant(int row, int column)>& value) {
    pa::SafeArray block(pa::VarType::Variant, {{0, n - 1}, {1, 16}});
    for (int r = 0; r < n; ++r)
      for (int c = 1; c <= 16; ++c) block.Set(r, c, value(r, c));
    return Variant(std::move(block));
  }
  // Daily records from `first`: date, open 1 + i, high, low, close 10 + i, volume.
  static Variant Records(double first, int n) {
    return SheetArray(n, [first](int r, int c) -> Variant {
      switch (c) {
        case 1:
          return Variant::Date(first + r);
        case 3:
          return Variant(1.0 + r);
        case 4:
          return Variant(2.0 + r);
        case 5:
          return Variant(0.5 + r);
        case 6:
          return Variant(10.0 + r);
        case 7:
          return Variant(100.0 * (r + 1));
        default:
          return Variant();
      }
    });
  }
  void Fields(const std::string& fields, const std::string& beginning = "A1") {
    ph::FillSheet(*settings_, "I3 = " + fields + "\nG3 = " + beginning + "\n");
  }
  void Paste(const std::string& action, const Variant& array, int next_row = 0,
             const std::string& direction = "") {
    Parameters().Range(Variant("H2"))->SetValue(Variant(action));
    sheet_->Activate();
    Window().PasteMyData(action, array, *book_, *settings_, "IBM", 3, next_row, direction);
  }
  // Writes the pending status down, as the run does after the row.
  std::string RowStatus() {
    controller_->WriteLastStatusMsg(18, 3, settings_.get(), Variant("WriteDownTheStatus"));
    return Status(*settings_, 3);
  }
  double DateAt(const std::string& address) { return pa::CDate(sheet_->Range(Variant(address))->Value()); }
  std::string Format(const std::string& address) {
    return pa::CStr(sheet_->Range(Variant(address))->NumberFormat());
  }

  const double day_ = rt::DateSerial(2008, 3, 3);
  Ref<ph::Worksheet> settings_;
  Ref<ph::Worksheet> sheet_;
};

TEST_F(PasteTest, FieldsGoInTheAddinsOrderWithCaptionsAndFormats) {
  Fields("c;O;d");
  Paste("Refresh", Records(day_, 3));
  EXPECT_EQ(Cell("IBM", "A1"), Param("B14"));
  EXPECT_EQ(Cell("IBM", "B1"), Param("B16"));
  EXPECT_EQ(Cell("IBM", "C1"), Param("B19"));
  EXPECT_EQ(Cell("IBM", "D1"), "");
  EXPECT_EQ(DateAt("A2"), day_);
  EXPECT_EQ(DateAt("A4"), day_ + 2);
  EXPECT_EQ(sheet_->Range(Variant("A2"))->Value().Type(), pa::VarType::Date);
  EXPECT_EQ(Cell("IBM", "B4"), "3");
  EXPECT_EQ(Cell("IBM", "C2"), "10");
  EXPECT_EQ(Format("A2:A4"), Param("B2"));
  EXPECT_EQ(Format("B2:C4"), "0.00");
  EXPECT_EQ(Cell("IBM", "A5"), "");
  // The date column is fitted to its dates, the prices keep the standard width.
  EXPECT_NE(pa::CDbl(sheet_->Range(Variant("A1"))->ColumnWidth()),
            pa::CDbl(sheet_->Range(Variant("B1"))->ColumnWidth()));
  EXPECT_EQ(State().StatusMessage, "");  // a refresh that wrote something adds no message
}

TEST_F(PasteTest, VolumeAndDateAreFittedAndFormatted) {
  Fields("d;v");
  Paste("Refresh", Records(day_, 2));
  EXPECT_EQ(Format("B2:B3"), Param("B5"));
  EXPECT_EQ(Cell("IBM", "B3"), "200");
}

TEST_F(PasteTest, TheTimeFormatFollowsTheFirstTime) {
  struct Case {
    double first_time;
    const char* format_cell;
  };
  const Case cases[] = {{0, "B2"}, {rt::TimeSerial(10, 30, 15), "B33"}, {rt::TimeSerial(10, 0, 0), "B3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format_cell);
    sheet_->Range(Variant("A1:H20"))->Clear();
    Fields("d;t");
    Paste("Refresh", SheetArray(2, [&](int r, int col) -> Variant {
            if (col == 1) return Variant::Date(day_ + r);
            if (col == 2) return Variant::Date(c.first_time + r * rt::TimeSerial(0, 1, 0));
            return Variant();
          }));
    EXPECT_EQ(Format("B2:B3"), Param(c.format_cell));
  }
}

TEST_F(PasteTest, AFieldIsMissingOnlyWhenNoRecordHoldsIt) {
  // The open's and the time's first values are empty; the high is empty throughout.
  Fields("d;t;o;h;c");
  Paste("Refresh", SheetArray(3, [&](int r, int c) -> Variant {
          if (c == 1) return Variant::Date(day_ + r);
          if (c == 2 && r > 0) return Variant::Date(rt::TimeSerial(10, 30, 15));
          if (c == 3 && r > 0) return Variant(5.0 + r);
          if (c == 6) return Variant(10.0 + r);
          return Variant();
        }));
  EXPECT_EQ(Cell("IBM", "B1"), Param("B15"));
  EXPECT_EQ(Format("B2:B4"), Param("B33"));  // from the first time there is
  EXPECT_EQ(Cell("IBM", "C1"), Param("B16"));
  EXPECT_EQ(Cell("IBM", "C2"), "0");  // an empty value is written as 0
  EXPECT_EQ(Cell("IBM", "C3"), "6");
  EXPECT_EQ(Cell("IBM", "D1"), Param("B19"));  // the high takes no column
  EXPECT_EQ(Cell("IBM", "E1"), "");
}

TEST_F(PasteTest, AnUpdatePlacesTheNewRecordsAgainstTheNewest) {
  struct Case {
    const char* direction;
    int n;  // the repeated newest record and n - 1 new ones
  };
  const Case cases[] = {{"FTB", 1}, {"FTB", 2}, {"FTB", 6}, {"FBT", 1}, {"FBT", 2}, {"FBT", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + std::to_string(c.n));
    sheet_->Range(Variant("A1:H30"))->Clear();
    Fields("d;c");
    const bool ftb = std::string(c.direction) == "FTB";
    // Five records on the sheet, rows 2 to 6, and a note below them in another column.
    Paste("Refresh", Records(day_, 5));
    if (!ftb) Paste("Refresh", ProgressBarWindow::ReverseArray(Records(day_, 5)));
    sheet_->Range(Variant("D7"))->SetValue(Variant("note"));
    Variant update = Records(day_ + 4, c.n);
    if (!ftb) update = ProgressBarWindow::ReverseArray(update);
    Paste("Update", update, 7, c.direction);
    const int added = c.n - 1;
    for (int i = 0; i < 5 + added; ++i) {
      const int row = 2 + i;
      const double expected = ftb ? day_ + i : day_ + 4 + added - i;
      EXPECT_EQ(DateAt("A" + std::to_string(row)), expected) << "row " << row;
    }
    EXPECT_EQ(Cell("IBM", "A" + std::to_string(7 + added)), "");
    EXPECT_EQ(Cell("IBM", "D7"), "note");  // other columns do not move
    EXPECT_EQ(Cell("IBM", "A1"), Param("B14"));
    EXPECT_EQ(RowStatus(), " " + Param("E16"));
  }
}

TEST_F(PasteTest, StatusesOfAPaste) {
  struct Case {
    const char* what;
    const char* fields;
    const char* beginning;
    Variant array;
    std::string status;
    bool red;
  };
  const Case cases[] = {
      {"nothing requested came", "oi", "A1", Records(day_, 2), " " + Param("E77"), false},
      {"an empty download", "d", "A1", Variant(), "Ok " + Param("E51"), true},
      {"a text instead of an array", "d", "A1", Variant("no data"), "Ok: no data.", false},
      {"a block past the sheet's last column", "d;o;c", "IU1", Records(day_, 2), "Ok " + Param("E87"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheet_->Cells(1, 1)->EntireColumn()->Clear();
    sheet_->Range(Variant("A1"))->SetValue(Variant("kept"));
    Fields(c.fields, c.beginning);
    State().StatusMessage = "Ok";
    Paste("Refresh", c.array);
    const std::string pending = State().StatusMessage;
    EXPECT_EQ(RowStatus(), c.status) << pending;
    EXPECT_EQ(StatusColour(*settings_, 3) == 3, c.red);
    EXPECT_EQ(Cell("IBM", "A1"), "kept");  // nothing came or nothing fitted: the old block stays
  }
  // The block past the last column keeps the columns written before it.
  EXPECT_EQ(Cell("IBM", "IU1"), Param("B14"));
  EXPECT_EQ(Cell("IBM", "IV1"), Param("B16"));
}

TEST_F(PasteTest, TheBlockOnTheSheet) {
  sheet_->Activate();
  EXPECT_EQ(Window().DataColumns("A1", "d;o"), "A1");  // nothing below the start cell
  Fields("d;o;c");
  Paste("Refresh", Records(day_, 5));
  sheet_->Activate();
  // One column per entry that is a code: "oi" is one column, not also "o".
  EXPECT_EQ(Window().DataColumns("A1", "d;oi"), "A1:B6");
  EXPECT_EQ(Window().DataColumns("A1", "D;O;C"), "A1:C6");
  EXPECT_EQ(Window().DataColumns("A1", "zz;x"), "");
  // A refresh empties the block it finds first.
  Fields("d");
  Paste("Refresh", Records(day_, 2));
  EXPECT_EQ(Cell("IBM", "A4"), "");
  EXPECT_EQ(Cell("IBM", "B2"), "1");  // "d" owns one column only

  Window().ClearRangeSheet(*book_, *settings_, "IBM", 3);
  EXPECT_EQ(Cell("IBM", "A1"), "");
  EXPECT_EQ(Cell("IBM", "B2"), "1");
}

TEST_F(PasteTest, RowsReversedAndDatesCut) {
  const Variant reversed =
      ProgressBarWindow::ReverseArray(SheetArray(5, [](int r, int c) { return Variant(r * 100 + c); }));
  for (int r = 0; r < 5; ++r)
    for (int c : {1, 16}) EXPECT_EQ(pa::CLng(reversed.Array().Get(r, c)), (4 - r) * 100 + c);
  const Variant one = ProgressBarWindow::ReverseArray(SheetArray(1, [](int, int c) { return Variant(c); }));
  EXPECT_EQ(pa::CLng(one.Array().Get(0, 7)), 7);
  EXPECT_EQ(pa::CStr(ProgressBarWindow::ReverseArray(Variant("text"))), "text");
  EXPECT_EQ(pa::CStr(Window().FormatMyDate(rt::DateSerial(2004, 3, 5) + rt::TimeSerial(14, 20, 0))),
            "2004-03-05");
  EXPECT_EQ(pa::CStr(Window().FormatMyDate(rt::DateSerial(2010, 12, 31))), "2010-12-31");
}

}  // namespace
}  // namespace massivo::testing
