// The batch run over the ticker table: the rows it visits for each action, the sheets it makes,
// the bar, the selective run, Cancel and "StopProcess", the screen updating after every exit.
#include <gtest/gtest.h>

#include "run_test_support.h"

namespace massivo::testing {
namespace {

class BatchRunTest : public RunTest {};

TEST_F(BatchRunTest, RefreshFillsEachRowsSheet) {
  const double start = rt::DateSerial(2008, 3, 3), end = rt::DateSerial(2008, 3, 14);
  ServeHistory("IBM", start, end, Days(start, 5));
  Ref<ph::Worksheet> settings = MakeProject(
      "B2 {mm/dd/yyyy} = 3/3/2008\nC2 {mm/dd/yyyy} = 3/14/2008\n"
      "A3 = IBM\nF3 = IBM\n");
  controller_->RefreshData();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Status(*settings, 3), "Ok");
  EXPECT_EQ(Cell("IBM", "A1"), "Date");
  EXPECT_EQ(Cell("IBM", "B2"), "9.2625");  // adjusted by the adjusted close
}

}  // namespace
}  // namespace massivo::testing
