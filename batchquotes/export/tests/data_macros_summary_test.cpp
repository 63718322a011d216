// The summary macro: every ticker's latest record on the sheet "Summary".
#include <gtest/gtest.h>

#include "data_macros_test_support.h"

namespace massivo::testing {
namespace {

class SummaryTest : public DataMacrosTest {
 protected:
  // A second ticker (row 4) with its own headings and records from `at`.
  Ref<ph::Worksheet> Second(const char* headers, int rows, const char* at = "A1") {
    settings_->Range(Variant("A4"))->SetValue(Variant("MSFT"));
    settings_->Range(Variant("F4"))->SetValue(Variant("MSFT"));
    Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
    sheet->SetName("MSFT");
    FillAt(*sheet, rows, headers, at);
    return sheet;
  }
  // FillData's block with its top-left cell at `at`.
  static void FillAt(ph::Worksheet& sheet, int rows, const char* headers, const char* at) {
    Ref<ph::Workbook> scratch_book = sheet.Parent();
    Ref<ph::Worksheet> scratch = scratch_book->Worksheets()->Add();
    FillData(*scratch, rows, headers);
    scratch->UsedRange()->Copy(Variant(sheet.Range(Variant(at))));
    scratch->Delete();
  }
  std::string S(const char* address) { return At("Summary", address); }
  std::string Format(const char* address) {
    return pa::CStr(book_->FindSheet("Summary")->Range(Variant(address))->NumberFormat());
  }
};

TEST_F(SummaryTest, FirstAndSecondTicker) {
  data_->Range(Variant("E2:E6"))->SetNumberFormat(Variant("0.00"));
  EXPECT_EQ(RunFor(3, "IBM", "createsummary(ignored)"), "Ok");
  EXPECT_EQ(Active(), "IBM");
  const char* headings[] = {"Ticker", "Date", "Open", "High", "Low", "Close", "Volume"};
  const char* columns = "ABCDEFG";
  for (int c = 0; c < 7; ++c) EXPECT_EQ(S((std::string(1, columns[c]) + "1").c_str()), headings[c]);
  EXPECT_EQ(S("H1"), "");
  EXPECT_EQ(S("A2"), "IBM");
  EXPECT_EQ(S("B2"), Cell("A6"));
  EXPECT_EQ(S("F2"), Cell("E6"));
  EXPECT_EQ(Format("F2"), "General");  // the first line takes no formats
  EXPECT_EQ(pa::CBool(book_->FindSheet("Summary")->Range(Variant("D1"))->Font()->Bold()), true);
  EXPECT_EQ(pa::CLng(book_->FindSheet("Summary")->Range(Variant("D1"))->HorizontalAlignment()),
            ph::xl::HAlignCenter);

  Ref<ph::Worksheet> msft = Second("Date|Open|High|Low|Close|Volume", 3);
  msft->Range(Variant("E2:E4"))->SetNumberFormat(Variant("0.000"));
  EXPECT_EQ(RunFor(4, "MSFT", "createsummary"), "Ok");
  EXPECT_EQ(Active(), "MSFT");
  EXPECT_EQ(S("A3"), "MSFT");
  EXPECT_EQ(S("F3"), pa::CStr(msft->Range(Variant("E4"))->Value()));
  EXPECT_EQ(Format("F3"), "0.000");
  EXPECT_EQ(S("A2"), "IBM");  // other lines stay
  EXPECT_EQ(S("H1"), "");
}

TEST_F(SummaryTest, NewestFirstTakesTheFirstRecord) {
  Ref<ph::Worksheet> msft = Second("Date|Close", 4);
  for (int r = 2; r <= 5; ++r) msft->Cells(r, 1)->SetValue(Variant::Date(40000.0 - r));
  EXPECT_EQ(RunFor(4, "MSFT", "createsummary"), "Ok");
  EXPECT_EQ(S("C3"), pa::CStr(msft->Range(Variant("B2"))->Value()));
}

TEST_F(SummaryTest, HeadingsAreMergedWithoutRegardToCase) {
  EXPECT_EQ(RunFor(3, "IBM", "createsummary"), "Ok");
  // close matches Close further right; Adj is new and goes after the last heading.
  Ref<ph::Worksheet> msft = Second("Date|close|Adj|volume", 3);
  book_->FindSheet("Summary")->Range(Variant("C3"))->SetValue(Variant("old"));
  EXPECT_EQ(RunFor(4, "MSFT", "createsummary"), "Ok");
  EXPECT_EQ(S("F1"), "Close");
  EXPECT_EQ(S("F3"), pa::CStr(msft->Range(Variant("B4"))->Value()));
  EXPECT_EQ(S("H1"), "Adj");
  EXPECT_EQ(S("H3"), pa::CStr(msft->Range(Variant("C4"))->Value()));
  EXPECT_EQ(S("G3"), pa::CStr(msft->Range(Variant("D4"))->Value()));
  EXPECT_EQ(S("I1"), "");
  // Fewer columns than the summary: the rest of the line keeps what it held.
  EXPECT_EQ(S("C3"), "old");
}

TEST_F(SummaryTest, NothingToSummarise) {
  EXPECT_EQ(RunFor(3, "IBM", "createsummary"), "Ok");
  // A sheet with its headings alone: the summary is not touched, the data sheet is active.
  Ref<ph::Worksheet> msft = Second("Date|Close", 1);
  msft->Range(Variant("A2:B2"))->ClearContents();
  msft->Range(Variant("B1"))->Select();
  EXPECT_EQ(RunFor(4, "MSFT", "createsummary"), "Ok");
  EXPECT_EQ(S("A3"), "");
  EXPECT_EQ(Active(), "MSFT");
  EXPECT_EQ(app_->ActiveCell()->Address(), "$B$1");
  // An incomplete ticker table: nothing is written, the settings sheet stays active.
  book_->FindSheet("Summary")->Delete();
  settings_->Range(Variant("B1"))->ClearContents();
  EXPECT_EQ(RunFor(3, "IBM", "createsummary"), "Ok");
  EXPECT_EQ(Active(), kSettingsSheet);
  ASSERT_NE(book_->FindSheet("Summary"), nullptr);
  EXPECT_EQ(S("A1"), "");
}

TEST_F(SummaryTest, ATableThatDoesNotStartInColumnA) {
  settings_->Range(Variant("G2"))->SetValue(Variant("B2"));
  // IBM's data from B2.
  data_->Cells()->Clear();
  FillAt(*data_, 5, "Date|Open|High|Low|Close|Volume", "B2");
  EXPECT_EQ(RunFor(3, "IBM", "createsummary"), "Ok");
  EXPECT_EQ(S("B2"), "Ticker");
  EXPECT_EQ(S("G2"), "Close");
  EXPECT_EQ(S("B3"), "IBM");
  EXPECT_EQ(S("G3"), Cell("F7"));
  Ref<ph::Worksheet> msft = Second("Date|Volume|Adj", 3, "B2");
  EXPECT_EQ(RunFor(4, "MSFT", "createsummary"), "Ok");
  EXPECT_EQ(S("B4"), "MSFT");
  EXPECT_EQ(S("H4"), pa::CStr(msft->Range(Variant("C5"))->Value()));  // Volume under Volume
  EXPECT_EQ(S("I2"), "Adj");                                          // right after the last heading
  EXPECT_EQ(S("I4"), pa::CStr(msft->Range(Variant("D5"))->Value()));
  EXPECT_EQ(S("J2"), "");
}

TEST_F(SummaryTest, ARefusedSummaryNameFails) {
  book_->Worksheets()->Add()->SetName("summary");
  EnterRow(3, "IBM");
  auto runner = Runner();
  EXPECT_EQ(Failure([&] { CreateSummary(*runner); }), Raised("CreateSummary"));
}

}  // namespace
}  // namespace massivo::testing
