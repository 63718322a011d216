// The transpose macro: each ticker's series as one row of a shared sheet.
#include <gtest/gtest.h>

#include <vector>

#include "data_macros_test_support.h"

namespace massivo::testing {
namespace {

constexpr double kDay = 40000.0;

std::vector<double> Days(std::initializer_list<int> days) {
  std::vector<double> dates;
  for (int d : days) dates.push_back(kDay + d);
  return dates;
}

std::vector<double> Series(int first, int count) {
  std::vector<double> dates;
  for (int k = 0; k < count; ++k) dates.push_back(kDay + first + k);
  return dates;
}

class TransposeTest : public DataMacrosTest {
 protected:
  std::string D(const char* address) { return At("Data", address); }
  std::string Day(int d) { return pa::CStr(Variant::Date(kDay + d)); }
  // A row of "Data" from column B to `last` as texts joined by "|".
  std::string Line(int row, char last = 'F') {
    std::string line;
    for (char c = 'B'; c <= last; ++c) {
      if (c != 'B') line += "|";
      line += D((std::string(1, c) + std::to_string(row)).c_str());
    }
    return line;
  }
  std::string Status() { return State().StatusMessage; }
};

TEST_F(TransposeTest, FirstTickerWithoutArguments) {
  data_->Range(Variant("C3"))->Select();
  EXPECT_EQ(RunFor(3, "IBM", "transposedata"), "Ok");
  ASSERT_NE(book_->FindSheet("Data"), nullptr);
  EXPECT_EQ(D("A2"), "IBM");
  EXPECT_EQ(D("A1"), "");
  EXPECT_EQ(Line(1, 'G'),
            Cell("A2") + "|" + Cell("A3") + "|" + Cell("A4") + "|" + Cell("A5") + "|" + Cell("A6") + "|");
  EXPECT_EQ(Line(2, 'G'),
            Cell("B2") + "|" + Cell("B3") + "|" + Cell("B4") + "|" + Cell("B5") + "|" + Cell("B6") + "|");
  EXPECT_EQ(Status(), "");
  // The starting sheet is active again, with the settings sheet's noted cell selected on it.
  EXPECT_EQ(Active(), "IBM");
  EXPECT_EQ(app_->ActiveCell()->Address(), "$A$3");
}

// The run puts an AUTO row's data on a sheet named after its ticker (suffixed for a repeated
// ticker) and runs its macros there: that sheet is the source, and no sheet "AUTO" is made.
TEST_F(TransposeTest, AnAutoLocationTakesTheRowsOwnSheet) {
  AddTicker(3, "IBM(1)", Days({1, 2}));
  settings_->Range(Variant("A3"))->SetValue(Variant("IBM"));
  settings_->Range(Variant("F3"))->SetValue(Variant("auto"));
  const int sheets = Sheets();
  EXPECT_EQ(RunFor(3, "IBM(1)", "transposedata"), "Ok");
  EXPECT_EQ(book_->FindSheet("auto"), nullptr);
  EXPECT_EQ(Sheets(), sheets + 1);  // "Data" alone
  EXPECT_EQ(D("A2"), "IBM");
  EXPECT_EQ(Line(1, 'C'), Day(1) + "|" + Day(2));
  EXPECT_EQ(Line(2, 'C'), "10|20");
}

TEST_F(TransposeTest, OverlappingDatesInsertColumnsForEveryRowOfTheTable) {
  AddTicker(3, "AAA", Days({1, 2, 4, 5}));
  AddTicker(4, "BBB", Days({2, 3, 4}));
  AddTicker(5, "CCC", Days({1, 2, 4, 5}));
  EXPECT_EQ(RunFor(3, "AAA", "transposedata"), "Ok");
  EXPECT_EQ(RunFor(5, "CCC", "transposedata"), "Ok");
  EXPECT_EQ(RunFor(4, "BBB", "transposedata"), "Ok");
  EXPECT_EQ(Line(1), Day(1) + "|" + Day(2) + "|" + Day(3) + "|" + Day(4) + "|" + Day(5));
  EXPECT_EQ(D("A2") + D("A3") + D("A4"), "AAABBBCCC");
  EXPECT_EQ(Line(2), "10|20||30|40");
  EXPECT_EQ(Line(3), "|10|20|30|");
  EXPECT_EQ(Line(4), "10|20||30|40");  // the row below BBB's moves too
  EXPECT_EQ(D("G1"), "");
}

TEST_F(TransposeTest, ArgumentsNameTheSheetTheRowAndTheFormat) {
  AddTicker(4, "BBB", Days({1, 2, 3}));
  EXPECT_EQ(RunFor(4, "BBB", "transposedata(Prices/2005, A10, 0.00)"), "Ok");
  EXPECT_EQ(book_->FindSheet("Data"), nullptr);
  ASSERT_NE(book_->FindSheet("Prices_2005"), nullptr);
  EXPECT_EQ(At("Prices_2005", "A10"), "BBB");
  EXPECT_EQ(At("Prices_2005", "D10"), "30");
  EXPECT_EQ(At("Prices_2005", "D1"), Day(3));
  // An empty first argument is "Data"; a word that is no address follows the table position.
  EXPECT_EQ(RunFor(4, "BBB", "transposedata(,x)"), "Ok");
  EXPECT_EQ(D("A3"), "BBB");
  EXPECT_EQ(D("B3"), "10");
}

TEST_F(TransposeTest, TheFormatCoversTheTickersOwnRecordsOnly) {
  AddTicker(3, "AAA", Days({1, 2, 4, 5}));
  AddTicker(4, "BBB", Days({1, 2, 4}));
  EXPECT_EQ(RunFor(3, "AAA", "transposedata"), "Ok");
  EXPECT_EQ(RunFor(4, "BBB", "transposedata(Data,,0.00)"), "Ok");
  Ref<ph::Worksheet> data = book_->FindSheet("Data");
  EXPECT_EQ(pa::CStr(data->Range(Variant("B3:D3"))->NumberFormat()), "0.00");
  EXPECT_EQ(pa::CStr(data->Range(Variant("E3"))->NumberFormat()), "General");
  EXPECT_EQ(pa::CStr(data->Range(Variant("B2:E2"))->NumberFormat()), "General");
}

TEST_F(TransposeTest, ALongSeriesIsCutToTheSheetsWidth) {
  struct Case {
    const char* direction;
    int first_day;  // of the records placed
  };
  for (const Case c : {Case{"FTB", 46}, Case{"FBT", 1}}) {
    SCOPED_TRACE(c.direction);
    if (Ref<ph::Worksheet> old = book_->FindSheet("Data")) old->Delete();
    State().StatusMessage.clear();
    State().StatusIsError = false;
    settings_->Range(Variant("E2"))->SetValue(Variant(c.direction));
    AddTicker(4, "LONG", Series(1, 300));
    EXPECT_EQ(RunFor(4, "LONG", "transposedata"), "Ok");
    EXPECT_EQ(D("B1"), Day(c.first_day));
    EXPECT_EQ(D("B3"), std::to_string(10 * c.first_day));
    EXPECT_EQ(D("IV1"), Day(c.first_day + 254));
    EXPECT_EQ(D("IV3"), std::to_string(10 * (c.first_day + 254)));
    EXPECT_EQ(Status(), " Data truncated to 255 records.");
    EXPECT_TRUE(State().StatusIsError);
  }
  // With the last column filled, a date that needs a new column fails and moves nothing.
  AddTicker(5, "EARLY", Days({0}));
  EnterRow(5, "EARLY");
  std::string sheet = "Data", address, format;
  auto runner = Runner();
  EXPECT_EQ(Failure([&] { TransposeData(*runner, sheet, address, format); }), Raised("TransposeData"));
  EXPECT_EQ(D("B1"), Day(1));
  EXPECT_EQ(D("IV1"), Day(255));
  EXPECT_EQ(D("A4"), "EARLY");
}

TEST_F(TransposeTest, ADateLaterThanTheLastColumnIsNotPlaced) {
  AddTicker(4, "LONG", Series(1, 255));
  EXPECT_EQ(RunFor(4, "LONG", "transposedata"), "Ok");
  EXPECT_EQ(Status(), "");
  AddTicker(5, "LATE", Days({255, 400}));
  EXPECT_EQ(RunFor(5, "LATE", "transposedata"), "Ok");
  EXPECT_EQ(D("IV4"), "10");
  EXPECT_EQ(D("IV1"), Day(255));
}

TEST_F(TransposeTest, MissingEmptyOrHeadingOnlySources) {
  struct Case {
    const char* location;
    const char* cells;  // of the source sheet
  };
  const Case cases[] = {{"Nowhere", nullptr}, {"Blank", ""}, {"Headings", "A1 = Date\nB1 = Close\n"}};
  int row = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    if (c.cells) {
      Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
      sheet->SetName(c.location);
      ph::FillSheet(*sheet, c.cells);
    }
    settings_->Cells(row, 1)->SetValue(Variant(std::string("T") + c.location));
    settings_->Cells(row, 6)->SetValue(Variant(c.location));
    EXPECT_EQ(RunFor(row, "IBM", "transposedata"), "Ok");
    EXPECT_NE(book_->FindSheet(c.location), nullptr);
    EXPECT_EQ(D(("A" + std::to_string(row - 1)).c_str()), std::string("T") + c.location);
    EXPECT_EQ(Line(row - 1), "||||");
    EXPECT_EQ(D("B1"), "");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Active(), "IBM");
    ++row;
  }
}

TEST_F(TransposeTest, ATableBelowRowOne) {
  settings_->Range(Variant("G2"))->SetValue(Variant("A5"));
  AddTicker(4, "LOW", Days({1, 2, 3}), "A5");
  EXPECT_EQ(RunFor(4, "LOW", "transposedata"), "Ok");
  EXPECT_EQ(D("A7"), "LOW");
  EXPECT_EQ(Line(5), Day(1) + "|" + Day(2) + "|" + Day(3) + "||");
  EXPECT_EQ(Line(7), "10|20|30||");
  EXPECT_EQ(D("B1"), "");
  // 300 records below A5: the latest 255.
  AddTicker(5, "LONG", Series(1, 300), "A5");
  EXPECT_EQ(RunFor(5, "LONG", "transposedata"), "Ok");
  EXPECT_EQ(Status(), " Data truncated to 255 records.");
  // Kept from day 46 on, placed after LOW's three dates: the sheet ends at day 297.
  EXPECT_EQ(D("B8"), "");
  EXPECT_EQ(D("E5"), Day(46));
  EXPECT_EQ(D("E8"), "460");
  EXPECT_EQ(D("IV8"), "2970");
}

}  // namespace
}  // namespace massivo::testing
