// Where the ticker's data lie, and how an indicator's output is laid into the sheet.
#include <gtest/gtest.h>

#include <string>

#include "macro_test_support.h"

namespace massivo::testing {
namespace {

class DataTest : public MacroRunnerTest {
 protected:
  std::string FindText(std::string field) { return Describe(Runner()->fnFindData(field)); }
  void Put(const char* address, const Variant& value) { data_->Range(Variant(address))->SetValue(value); }
};

TEST_F(DataTest, FindData) {
  // A: Date, B: Open, C: High, D: Low, E: Close, F: Volume, records in rows 2 to 6.
  Put("H5", Variant("Header"));
  for (int r = 6; r <= 40; ++r) data_->Cells(r, 8)->SetValue(Variant(1.0 * r));
  Put("J5", Variant(3.0));
  Put("J6", Variant(4.0));
  Put("K5", Variant::Date(36526.0));
  Put("K6", Variant(4.0));
  Put("L5", Variant("12.5"));
  Put("L6", Variant(1.0));
  Put("N5", Variant(1.0));
  struct Case {
    const char* field;
    const char* expected;
    const char* field_after;
  };
  const Case cases[] = {
      {"Close", "String:$E$2:$E$6", "close"},
      {"CLOSE", "String:$E$2:$E$6", "close"},
      {"date", "String:$A$2:$A$6", "date"},
      {"Time", "Empty", "time"},
      {"Open Interest", "Empty", "open interest"},
      {"B5:B9", "String:B5:B9", "B5:B9"},
      {"H5", "String:$H$6:$H$40", "H5"},
      {"J5", "String:$J$5:$J$6", "J5"},  // a number in the first cell: it is data
      {"K5", "String:$K$6:$K$6", "K5"},  // a date is skipped like a header
      {"L5", "String:$L$5:$L$6", "L5"},  // a text that reads as a number counts as one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string field = c.field;
    EXPECT_EQ(Describe(Runner()->fnFindData(field)), c.expected);
    EXPECT_EQ(field, c.field_after);
  }
  EXPECT_EQ(State().StatusMessage, "");
  // A cell with nothing below: message 48 joins the row's status as an error.
  EXPECT_EQ(FindText("N5"), "Empty");
  EXPECT_EQ(State().StatusMessage, " " + Param("E48"));
  EXPECT_TRUE(State().StatusIsError);
  // The data sheet is active again afterwards.
  EXPECT_EQ(app_->ActiveSheet()->Name(), "IBM");
}

TEST_F(DataTest, FindDataFailures) {
  auto raises = [&](std::string field) {
    SCOPED_TRACE(field);
    try {
      Runner()->fnFindData(field);
      ADD_FAILURE() << "no error";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), kCtavexFailure);
      EXPECT_EQ(e.Description(), "Ctavex component failure");
      EXPECT_EQ(e.Source(), "Massivo.Ctavex.fnFindData");
    }
  };
  raises("Adj Close");                              // holds a field name but is none of them
  data_->Range(Variant("A2:F6"))->ClearContents();  // headers without data
  raises("close");
}

TEST_F(DataTest, DataRangesAndTheirLimits) {
  // Of two Close columns the right-hand one.
  settings_->Range(Variant("I3"))->SetValue(Variant("d;o;h;l;c;v;a"));
  data_->Range(Variant("G1"))->SetValue(Variant("Close"));
  for (int r = 2; r <= 6; ++r) data_->Cells(r, 7)->SetValue(Variant(1.0));
  EXPECT_EQ(FindText("close"), "String:$G$2:$G$6");
  // Only as many columns as the data fields list.
  settings_->Range(Variant("I3"))->SetValue(Variant("d;o;h;l"));
  EXPECT_EQ(FindText("close"), "Empty");
  EXPECT_EQ(FindText("volume"), "Empty");
  EXPECT_EQ(FindText("low"), "String:$D$2:$D$6");
  // Codes counted as substrings: "d;oi" examines three columns (d, o, oi).
  settings_->Range(Variant("I3"))->SetValue(Variant("d;oi"));
  EXPECT_EQ(FindText("high"), "String:$C$2:$C$6");
  EXPECT_EQ(FindText("low"), "Empty");
  // The nine-element form.
  const Variant ranges = Runner()->fnDataRanges();
  ASSERT_TRUE(ranges.IsArray());
  EXPECT_EQ(pa::CStr(ranges.Array().Get(0)), "IBM");
  EXPECT_EQ(pa::CLng(ranges.Array().Get(3).Array().Get(2)), 3);
  EXPECT_TRUE(ranges.Array().Get(4).IsEmpty());
}

TEST_F(DataTest, DataDirection) {
  auto direction = [&] { return Describe(Runner()->fnDataDirection()); };
  EXPECT_EQ(direction(), "Integer:0");
  Put("A2", Variant::Date(40000.0));
  EXPECT_EQ(direction(), "Integer:1");
  Put("A2", data_->Range(Variant("A6"))->Value());
  EXPECT_EQ(direction(), "Integer:0");
  Put("A1", Variant("When"));
  EXPECT_EQ(direction(), "Integer:1");
}

TEST_F(DataTest, OutPutRangeOverAColumn) {
  for (int r = 3; r <= 250; ++r) data_->Cells(r, 3)->SetValue(Variant(1.0 * r));
  std::string out = "H1";
  Variant values = Variant("values");
  Runner()->fnOutPutRange("$C$3:$C$250", out, "Title(1)", values);
  EXPECT_EQ(out, "$H$2:$H$249");
  EXPECT_EQ(Cell("H1"), "Title(1)");
  EXPECT_EQ(pa::CStr(data_->Range(Variant("H2:H249"))->NumberFormat()), "0.00");
  EXPECT_EQ(pa::CInt(data_->Range(Variant("H2:H249"))->Font()->ColorIndex()), 3);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].macro, "UslFormat");
  EXPECT_EQ(calls_[0].args, std::vector<std::string>{"String:$H$2:$H$249"});
  EXPECT_EQ(calls_[1].macro, "MyOutPut");
  EXPECT_EQ(calls_[1].args, (std::vector<std::string>{"String:values", "String:$H$2:$H$249"}));
  // An address the host cannot resolve: nothing at all.
  calls_.clear();
  std::string bad = "junk";
  Runner()->fnOutPutRange("$C$3:$C$250", bad, "T", values);
  EXPECT_EQ(bad, "junk");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(DataTest, OutPutRangeClearsWhatAnEarlierOutputLeft) {
  struct Case {
    const char* name;
    int from, to;          // an earlier output's values in column H
    const char* title_at;  // the title of another output stacked below, "" for none
    int cleared_to;        // the last row emptied (0: nothing)
    int kept_from;         // the first row left as it was (0: none)
  };
  const Case cases[] = {
      {"longer output", 2, 400, "", 400, 0},
      {"gap below the new values", 10, 300, "", 300, 0},
      {"nothing below", 0, 0, "", 0, 0},
      {"stacked block", 2, 249, "H260", 249, 260},
      {"a title after the gap", 0, 0, "H10", 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->Range(Variant("H1:H500"))->ClearContents();
    for (int r = c.from; c.from && r <= c.to; ++r) data_->Cells(r, 8)->SetValue(Variant(1.0 * r));
    if (*c.title_at) {
      data_->Range(Variant(c.title_at))->SetValue(Variant("Other(5)"));
      const int row = data_->Range(Variant(c.title_at))->Row();
      for (int r = row + 1; r <= row + 20; ++r) data_->Cells(r, 8)->SetValue(Variant(2.0));
    }
    std::string out = "H1";
    Variant values;
    Runner()->fnOutPutRange("$E$2:$E$3", out, "New", values);  // the new values go to H2:H3
    EXPECT_EQ(Cell("H1"), "New");
    for (int r = 3; c.cleared_to && r <= c.cleared_to; ++r)
      ASSERT_TRUE(data_->Cells(r, 8)->Value().IsEmpty()) << "row " << r;
    if (c.kept_from) {
      EXPECT_EQ(pa::CStr(data_->Cells(c.kept_from, 8)->Value()), "Other(5)");
      EXPECT_EQ(pa::CStr(data_->Cells(c.kept_from + 1, 8)->Value()), "2");
    }
  }
}

TEST_F(DataTest, OutPutRangeTwo) {
  book_->Worksheets()->Add()->SetName("Price Levels");
  EnterRow(3, "IBM");
  auto array = [](int n) {
    pa::SafeArray a = pa::SafeArray::Vector(1, n);
    for (int i = 1; i <= n; ++i) a.Set(i, Variant(1.0 * i));
    return Variant(std::move(a));
  };
  struct Case {
    const char* out;
    const char* sheet;
    int values;
    std::int16_t decimals;
    const char* colour;
    const char* format;
    int colour_index;
  };
  const Case cases[] = {
      {"B5", "IBM", 6, 2, "3", "0.00", 3},
      {"'Price Levels'!B5", "Price Levels", 6, 0, "15", "0", 1},
      {"'Price Levels'!B5", "Price Levels", 4, 3, "3", "0.000", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.out) + " " + std::to_string(c.decimals));
    calls_.clear();
    Runner()->fnOutPutRange2(c.out, "Ratios", Variant("Fib"), array(6), array(c.values), c.decimals, c.colour,
                             true, true);
    Ref<ph::Worksheet> sheet = book_->FindSheet(c.sheet);
    EXPECT_EQ(pa::CStr(sheet->Range(Variant("B5"))->Value()), "Ratios");
    EXPECT_EQ(pa::CStr(sheet->Range(Variant("C5"))->Value()), "Fib");
    const auto outputs = CallsOf("MyOutPut");
    ASSERT_EQ(outputs.size(), 2u);
    const std::string prefix = std::string(c.sheet) == "IBM" ? "" : "'Price Levels'!";
    const std::string values_block = "C6:C" + std::to_string(5 + c.values);
    EXPECT_EQ(outputs[0].args[1], "String:" + prefix + "B6:B11");
    EXPECT_EQ(outputs[1].args[1], std::string("String:").append(prefix).append(values_block));
    EXPECT_EQ(pa::CStr(sheet->Range(Variant("B6:B11"))->NumberFormat()), "0.0%");
    EXPECT_EQ(pa::CStr(sheet->Range(Variant(values_block))->NumberFormat()), c.format);
    EXPECT_EQ(pa::CInt(sheet->Range(Variant(values_block))->Font()->ColorIndex()), c.colour_index);
  }
}

TEST_F(DataTest, DelSimQvor) {
  auto runner = Runner();
  EXPECT_EQ(runner->DelSimQvor("'My Sheet'", "'"), "My Sheet");
  EXPECT_EQ(runner->DelSimQvor("Abcabc", "a"), "Abcbc");
  EXPECT_EQ(runner->DelSimQvor("abc", "ab"), "abc");
  EXPECT_EQ(runner->DelSimQvor("abc", ""), "abc");
  try {
    runner->DelSimQvor(std::string(32768, 'x'), "x");
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Source(), "Massivo.Ctavex.DelSimQvor");
  }
}

}  // namespace
}  // namespace massivo::testing
