// The wait for a row's DDE session, on the fake clock: a request, a timer and a hot link end
// the wait once the quote server answers; an unreachable server ends a request or a timer with
// the DDE error as the row's status; a hot link the server never feeds waits for Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/net/testing/dde_server.h"
#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"
#include "run_test_support.h"

namespace massivo::testing {
namespace {

using platform::net::testing::DdeTestServer;

class DdeWaitTest : public RunTest {
 protected:
  // Made before the fixture's SetUp, gone after its TearDown.
  common::testing::FakeTime clock_{rt::DateSerial(2008, 3, 14) + rt::TimeSerial(10, 30, 15)};

  // A project of DDE rows (the item "cl" of each source text), writing the quote's time.
  Ref<ph::Worksheet> Rows(const std::vector<std::string>& sources) {
    std::string cells;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string row = std::to_string(3 + i);
      cells.append("A").append(row).append(" = CL").append(row);
      cells.append("\nF").append(row).append(" = CL").append(row);
      cells.append("\nH").append(row).append(" = ").append(sources[i]);
      cells.append("\nI").append(row).append(" = t\n");
    }
    return MakeProject(cells);
  }
};

TEST_F(DdeWaitTest, RowsFinishOnceTheServerAnswers) {
  DdeTestServer server("MBFEED", "QUOTES");
  ASSERT_TRUE(server.Registered());
  server.Set("cl", "101.5\r\n");
  Ref<ph::Worksheet> settings = Rows({"DDE(MBFEED;QUOTES;CL;0;REQUEST)", "DDE(MBFEED;QUOTES;CL;5;TIMER)",
                                      "DDE(MBFEED;QUOTES;CL;0;HOTADVISE)"});
  // The hot link's first value comes a little after the link is made.
  ps::SetTimer(0, 0, 200, [&](ps::HWND, ps::UINT, ps::UINT_PTR id, ps::DWORD) {
    ps::KillTimer(0, id);
    server.Push("cl", "101.75\r\n");
  });
  controller_->RefreshData();
  EXPECT_TRUE(Boxes().empty());
  for (int row : {3, 4, 5}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Status(*settings, row), "Ok");
    EXPECT_NE(StatusColour(*settings, row), 3);
    // The quote's time, taken on the fake clock, under its caption.
    EXPECT_EQ(Cell("CL" + std::to_string(row), "A1"), Param("B15"));
    EXPECT_GE(pa::CDate(book_->FindSheet("CL" + std::to_string(row))->Range(Variant("A2"))->Value()),
              rt::DateSerial(2008, 3, 14));
  }
  // Each session was ended: the link stopped.
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), "ADVSTOP cl"), server.log.end());
}

TEST_F(DdeWaitTest, AnUnreachableServerIsTheRowsError) {
  Ref<ph::Worksheet> settings = Rows({"DDE(NOSUCH;QUOTES;CL;0;REQUEST)", "DDE(NOSUCH;QUOTES;CL;5;TIMER)"});
  controller_->RefreshData();
  EXPECT_TRUE(Boxes().empty());
  for (int row : {3, 4}) {
    SCOPED_TRACE(row);
    const std::string status = Status(*settings, row);
    EXPECT_EQ(status.rfind("Error: ", 0), 0u) << status;
    EXPECT_EQ(status, "Error: DMLERR_NO_CONV_ESTABLISHED");  // the session's text, once
    EXPECT_EQ(StatusColour(*settings, row), 3);
  }
}

TEST_F(DdeWaitTest, AHotLinkNeverFedWaitsForCancel) {
  DdeTestServer server("MBFEED", "QUOTES");
  server.Set("cl", "101.5\r\n");
  Ref<ph::Worksheet> settings =
      Rows({"DDE(MBFEED;QUOTES;CL;0;HOTADVISE)", "DDE(MBFEED;QUOTES;CL;0;REQUEST)"});
  const double before = clock_->Now();
  // Pumps 1 to 3 are the window's own; the fourth is the first download's wait, the 50th a
  // later one.
  script_.PressAtPump("CancelButton", 50);
  controller_->RefreshData();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_GT(clock_->Now(), before);  // it waited
  EXPECT_EQ(Status(*settings, 3), "");
  EXPECT_EQ(Status(*settings, 4), "");
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), "ADVSTART cl"), server.log.end());
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), "ADVSTOP cl"), server.log.end());
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "REQUEST cl"), 0);  // row 4 never ran

  // Cancel at the first download's pump: the link is made and stopped, nothing more.
  const double again = clock_->Now();
  script_.PressAtPump("CancelButton", 4);
  controller_->RefreshData();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "ADVSTART cl"), 2);
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "ADVSTOP cl"), 2);
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "REQUEST cl"), 0);
  EXPECT_LT(clock_->Now() - again, (clock_->Now() - before) / 2);  // one pass of the wait
  EXPECT_EQ(Status(*settings, 3), "");
  EXPECT_EQ(Status(*settings, 4), "");
}

}  // namespace
}  // namespace massivo::testing
