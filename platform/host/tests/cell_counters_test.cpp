// The counters of cell calls: one a call, whatever the cells it covers.
#include "platform/host/cell_counters.h"

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "platform/host/formats.h"

namespace platform::host::testing {
namespace {

// The counts are reset after the book is built, so whatever building it adds stays out of the
// figures.
TEST(CellCounters, CountReadsAndWritesByTheCall) {
  Book book("[Sheet1]\nA1 = 1\nA2 = 2\n");
  ResetCellCallCounts();
  book.R("A1:A2")->Value();
  book.R("A1")->Value2();
  book.R("A1")->Text();
  book.R("A1")->Formula();
  // Value over two cells counts once, as do Value2, Text and Formula: 4, not 5.
  EXPECT_EQ(CellCallCounts().reads, 4u);
  EXPECT_EQ(CellCallCounts().writes, 0u);
  book.R("B1:B100")->SetValue(Variant(3.0));
  book.R("B1")->Interior()->SetColorIndex(Variant(3));
  book.R("B1:C2")->Borders()->Item(7)->SetWeight(Variant(2));
  // One each for the hundred-cell fill, the colour and the border weight.
  EXPECT_EQ(CellCallCounts().writes, 3u);
  ResetCellCallCounts();
  EXPECT_EQ(CellCallCounts().reads + CellCallCounts().writes, 0u);
}

}  // namespace
}  // namespace platform::host::testing
