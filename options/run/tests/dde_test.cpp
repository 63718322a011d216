// DDE rows on the fake clock: a request and a timer end their wait at the quote server's value
// (a result with no options item: message 24); a hot link the server never feeds waits until
// Cancel, which ends its session and the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/net/testing/dde_server.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/system/message_loop.h"
#include "run_test_support.h"

namespace options::testing {
namespace {

namespace rt = platform::runtime;
using platform::net::testing::DdeTestServer;

class DdeRowsTest : public RunTest {
 protected:
  // Made before the fixture's SetUp, gone after its TearDown.
  common::testing::FakeTime clock_{rt::DateSerial(2008, 3, 14) + rt::TimeSerial(10, 30, 15)};

  void Rows(const std::vector<std::string>& sources) {
    std::string cells;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string row = std::to_string(3 + i);
      cells.append("A").append(row).append(" = CL").append(row);
      cells.append("\nC").append(row).append(" = CL").append(row);
      cells.append("\nE").append(row).append(" = ").append(sources[i]).append("\n");
    }
    MakeProject(cells);
  }
};

TEST_F(DdeRowsTest, ARequestAndATimerEndAtTheirValue) {
  DdeTestServer server("MBFEED", "QUOTES");
  ASSERT_TRUE(server.Registered());
  server.Set("CL", "101.5\r\n");
  Rows({"DDE(MBFEED;QUOTES;CL;0;REQUEST)", "DDE(MBFEED;QUOTES;CL;5;TIMER)"});
  controller_->UpdateAllStrikivo();
  EXPECT_TRUE(Boxes().empty());
  for (int row : {3, 4}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Status(row), "Error: " + Message(24, "CL" + std::to_string(row)));
    EXPECT_EQ(StatusColour(row), 3);
  }
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), "REQUEST CL"), server.log.end());
}

TEST_F(DdeRowsTest, AHotLinkNeverFedWaitsForCancel) {
  DdeTestServer server("MBFEED", "QUOTES");
  server.Set("CL", "101.5\r\n");
  Rows({"DDE(MBFEED;QUOTES;CL;0;HOTADVISE)", "DDE(MBFEED;QUOTES;CL;0;REQUEST)"});
  const double before = clock_->Now();
  script_.PressAtPump("cmdCancel", 40);
  controller_->UpdateAllStrikivo();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_GT(clock_->Now(), before);  // it waited
  EXPECT_EQ(Status(3), "");
  EXPECT_EQ(Status(4), "");
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), "ADVSTART CL"), server.log.end());
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), "ADVSTOP CL"), server.log.end());
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "REQUEST CL"), 0);  // row 4 never ran
}

TEST_F(DdeRowsTest, TooFewPartsGoToTheHandler) {
  Rows({"DDE(S;T;I)"});
  script_.Answer(pu::vbIgnore);
  controller_->UpdateAllStrikivo();
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].prompt.find("Subscript out of range"), std::string::npos) << boxes[0].prompt;
}

}  // namespace
}  // namespace options::testing
