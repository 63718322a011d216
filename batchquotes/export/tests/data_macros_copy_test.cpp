// The copy-data and ticker-header macros.
#include <gtest/gtest.h>

#include "data_macros_test_support.h"

namespace massivo::testing {
namespace {

using CopyDataTest = DataMacrosTest;

TEST_F(CopyDataTest, CopiesColumnsToEachSheetAndAddsMissingOnes) {
  Ref<ph::Worksheet> existing = book_->Worksheets()->Add();
  existing->SetName("Copy1");
  // F1 lies just right of the copied A:E, so its survival shows that a reused sheet is not cleared
  // first.
  existing->Range(Variant("F1"))->SetValue(Variant("kept"));
  data_->Range(Variant("B2"))->SetNumberFormat(Variant("0.000"));
  const int sheets = Sheets();
  EXPECT_EQ(RunFor(3, "IBM", "copydata(A:E, Copy1*Copy2, A1)"), "Ok");
  EXPECT_EQ(Sheets(), sheets + 1);  // Copy2 added, Copy1 reused
  for (const char* name : {"Copy1", "Copy2"}) {
    SCOPED_TRACE(name);
    // The four corners of A1:E6 stand for the whole block; B2 is the cell whose number format must
    // travel with its value.
    for (const char* cell : {"A1", "E1", "A6", "E6", "B2"}) EXPECT_EQ(At(name, cell), Cell(cell)) << cell;
    EXPECT_EQ(pa::CStr(book_->FindSheet(name)->Range(Variant("B2"))->NumberFormat()), "0.000");
  }
  EXPECT_EQ(At("Copy1", "F1"), "kept");
  EXPECT_EQ(At("Copy2", "F1"), "");
  EXPECT_EQ(Active(), "IBM");
  // One column by its letter, to another place of the row.
  EXPECT_EQ(RunFor(3, "IBM", "copydata(C, Copy2, H1)"), "Ok");
  // Column C starting at H1 keeps its rows, so C4 lands in H4.
  EXPECT_EQ(At("Copy2", "H4"), Cell("C4"));
}

TEST_F(CopyDataTest, NothingIsCopiedWithoutDataOrWithDataToRow65000) {
  struct Case {
    int filled_to;  // 0: column A empty
    bool copied;
  };
  // The last two cases sit on either side of the limit: data down to row 64999 is copied, one row
  // more is not.
  for (const Case c : {Case{0, false}, Case{64999, true}, Case{65000, false}}) {
    SCOPED_TRACE(c.filled_to);
    // Column A alone is emptied and refilled, so the outcome hangs on it, whatever the other
    // columns hold.
    data_->Range(Variant("A:A"))->ClearContents();
    if (c.filled_to > 0) data_->Range(Variant("A1:A" + std::to_string(c.filled_to)))->SetValue(Variant(1.0));
    // A name per case, such as Copy64999, keeps a sheet made by one case from deciding the check
    // of another.
    const std::string name = "Copy" + std::to_string(c.filled_to);
    EXPECT_EQ(RunFor(3, "IBM", "copydata(A:B," + name + ",A1)"), "Ok");
    EXPECT_EQ(book_->FindSheet(name) != nullptr, c.copied);
    EXPECT_EQ(Active(), "IBM");
  }
}

TEST_F(CopyDataTest, AnEmptyNameFailsAfterTheNamesBeforeIt) {
  const int sheets = Sheets();
  const std::size_t boxes = Boxes().size();
  // The answer is queued before the run, because the failing macro shows a message box while it
  // runs.
  script_.Answer(pu::vbOK);
  EXPECT_EQ(RunFor(3, "IBM", "CopyData(A:E,Copy1**Copy2,A1)"), "CopyData");
  ASSERT_EQ(Boxes().size(), boxes + 1);
  // The number is 0x80040064 read as a signed 32-bit value: 2147745892 - 4294967296 = -2147221404.
  EXPECT_EQ(Boxes().back().prompt, "Error Function :CopyData\r\n-2147221404 - Ctavex component failure");
  EXPECT_EQ(At("Copy1", "A1"), "Date");
  EXPECT_EQ(book_->FindSheet("Copy2"), nullptr);
  // The sheet added for the empty name stays under the host's name, active.
  EXPECT_EQ(Sheets(), sheets + 2);
  EXPECT_NE(Active(), "IBM");
  EXPECT_NE(Active(), "Copy1");
}

TEST_F(CopyDataTest, ANameMatchingOnlyWithoutCaseFails) {
  book_->Worksheets()->Add()->SetName("copy1");
  // Adding a sheet makes it active, so the ticker row is entered afterwards to bring the IBM sheet
  // back to the front.
  EnterRow(3, "IBM");
  const int sheets = Sheets();
  std::string columns = "A:E", names = "Copy1", destination = "A1";
  auto runner = Runner();
  // Called directly and not through RunFor, so that the raised error itself can be compared.
  EXPECT_EQ(Failure([&] { CopyData(*runner, columns, names, destination); }), Raised("CopyData"));
  EXPECT_EQ(Sheets(), sheets + 1);
  const std::string added = Active();
  EXPECT_NE(added, "copy1");
  EXPECT_NE(added, "IBM");
  EXPECT_EQ(At(added, "A1"), "");
  EXPECT_EQ(At("copy1", "A1"), "");
}

TEST_F(CopyDataTest, ADestinationBelowRowOneIsRefused) {
  EnterRow(3, "IBM");
  std::string columns = "A:E", names = "Copy1", destination = "A2";
  auto runner = Runner();
  EXPECT_EQ(Failure([&] { CopyData(*runner, columns, names, destination); }), Raised("CopyData"));
  // The sheet is there although the call failed: it is added before the destination is refused,
  // and nothing takes it away again.
  EXPECT_NE(book_->FindSheet("Copy1"), nullptr);
}

TEST_F(CopyDataTest, TickerHeader) {
  struct Case {
    const char* beginning;
    const char* written_at;  // nullptr: nothing written
  };
  // A beginning of A1 puts the ticker one column to the right, in B1; C5 is used as it stands; an
  // unusable or empty one writes nothing.
  const Case cases[] = {{"A1", "B1"}, {"C5", "C5"}, {"junk", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beginning);
    data_->Range(Variant("H1:H9"))->ClearContents();
    FillData(*data_, 5);
    // Set after FillData, so that a 7 still in C5 later proves the cell was not overwritten.
    data_->Range(Variant("C5"))->SetValue(Variant(7.0));
    settings_->Range(Variant("G3"))->SetValue(Variant(c.beginning));
    settings_->Range(Variant("G2"))->SetValue(Variant("D4"));  // no fallback on the defaults row
    EXPECT_EQ(RunFor(3, "IBM", "tickerheader(ignored)"), "Ok");
    EXPECT_EQ(Active(), kSettingsSheet);
    if (c.written_at) {
      EXPECT_EQ(Cell(c.written_at), "IBM");
    } else {
      EXPECT_EQ(Cell("B1"), "Open");
      EXPECT_EQ(Cell("C5"), "7");
      EXPECT_NE(Cell("D4"), "IBM");
    }
  }
}

}  // namespace
}  // namespace massivo::testing

namespace massivo::testing {
namespace {

TEST(DataMacroEntries, TheFourNamesAreInTheDispatchTable) {
  struct Case {
    const char* name;
    void (*run)(Ctavex&, MacroSlots&, const MacroEntry&);
  };
  for (const Case c : {Case{"copydata", RunCopyData}, Case{"tickerheader", RunTickerHeader},
                       Case{"createsummary", RunCreateSummary}, Case{"transposedata", RunTransposeData}}) {
    SCOPED_TRACE(c.name);
    const MacroEntry* entry = FindBuiltInMacro(c.name);
    // ASSERT stops the test on a missing name, since the next line dereferences the entry; the
    // names after it then go unchecked.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->run, c.run);
  }
}

}  // namespace
}  // namespace massivo::testing
