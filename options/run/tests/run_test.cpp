// The download run over a project against the fixture server and stand-in sources: a CBOE row
// end to end, rows of one underlying and rows of one sheet, keys no source has, a failed transfer, the chosen
// rows of a selective update, the kinds of sources and what each is sent, a source that ends with nothing,
// the project sheet as a destination, Cancel in a slow reply, one walk after the error dialog, and the
// sessions kept until the last controller goes.
#include <gtest/gtest.h>

#include <memory>

#include "options/frm_selective_update_window.h"
#include "platform/net/testing/silent_server.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "run_test_support.h"

namespace options::testing {
namespace {

namespace rt = platform::runtime;

class RunRowsTest : public RunTest {
 protected:
  // A stand-in option source with these parameters, whose sessions come to `outcome`.
  Ref<FakeSource> StandIn(const std::string& name, std::vector<FakeParameterDef> parameters,
                          FakeOutcome outcome = {}) {
    Ref<FakeSource> source = OptionSource(name, std::move(parameters));
    source->outcome = std::move(outcome);
    return source;
  }
  static FakeParameterDef Text(const char* name) { return {name, kString, Variant(""), {}}; }
};

TEST_F(RunRowsTest, ACboeRowIsDownloadedLaidOutAndStamped) {
  auto clock = std::make_shared<rt::FakeClock>(rt::DateSerial(2008, 1, 31) + rt::TimeSerial(9, 5, 3));
  rt::SetClock(clock);
  ServeCboe();
  MakeProject("A3 = IBM\nC3 = IBM Options\n");
  controller_->UpdateAllStrikivo();
  rt::SetClock(nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Cell(*book_->FindSheet(kSettingsSheet), "F3"), "09:05:03 " + Param("E16"));
  EXPECT_NE(StatusColour(3), 3);
  EXPECT_EQ(At("IBM Options", "A1"), "TICKER");
  EXPECT_EQ(At("IBM Options", "A3"), "Calls");
  EXPECT_EQ(Window().ProgressShown(), 100);
  EXPECT_EQ(app_->ActiveSheet()->Name(), kSettingsSheet);
  // The underlying was asked for.
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("IBM"), std::string::npos);
}

TEST_F(RunRowsTest, RowsOfOneUnderlyingAndRowsOfOneSheetGetTheirOwnPlaces) {
  // Two AUTO rows of one underlying make IBM and IBM(1); two rows share the sheet "Shared", the
  // later one above the earlier one, so its clearing must stop short of the block below it.
  ServeCboe();
  MakeProject(
      "A3 = IBM\nC3 = AUTO\nA4 = IBM\nC4 = AUTO\nA5 = IBM\nC5 = Shared\nD5 = A30\n"
      "A6 = IBM\nC6 = Shared\nD6 = A1\n");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    controller_->UpdateAllStrikivo();
    EXPECT_TRUE(Boxes().empty());
    for (const char* sheet : {"IBM", "IBM(1)"}) {
      EXPECT_EQ(At(sheet, "A1"), "TICKER") << sheet;
      EXPECT_EQ(At(sheet, "A7"), "IBM CA-E") << sheet;
    }
    EXPECT_EQ(book_->FindSheet("IBM(2)"), nullptr);
    for (const char* cell : {"A1", "A30"}) EXPECT_EQ(At("Shared", cell), "TICKER") << cell;
    for (const char* cell : {"A7", "A36"}) EXPECT_EQ(At("Shared", cell), "IBM CA-E") << cell;
  }
}

TEST_F(RunRowsTest, KeysNoSourceHasAndAFailedTransferAreTheRowsErrors) {
  ServeCboe(0, 200);
  MakeProject("A3 = IBM\nC3 = IBM\n");
  controller_->UpdateAllStrikivo();
  EXPECT_EQ(Status(3), "Error: Download failure");
  EXPECT_EQ(StatusColour(3), 3);
  EXPECT_EQ(At("IBM", "A1"), "");

  // A manager without option sources lets any key through the check.
  UseFakeSources({});
  book_ = app_->Workbooks()->Add();
  MakeProject("A3 = IBM\nC3 = IBM\nE3 = XYZ\nA4 = IBM\nC4 = IBM\nE4 = X(A(B))\n");
  controller_->UpdateAllStrikivo();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Status(3), "Error: 404 not found XYZ");
  EXPECT_EQ(Status(4), "Error: 404 not found X");
  EXPECT_EQ(StatusColour(3), 3);
  EXPECT_EQ(StatusColour(4), 3);
}

TEST_F(RunRowsTest, ASelectiveUpdateRunsTheChosenRowsOnly) {
  std::vector<int> bar_at_start;
  std::vector<std::string> messages;
  FakeOutcome outcome;
  outcome.data = MakeData({{"TICKER", MakeFields({{"TICKER", Variant("IBM")}, {"PRICE", Variant(1.5)}})}});
  outcome.started = [&] {
    bar_at_start.push_back(Window().C1ElaProgressBar.Value());
    messages.push_back(Window().lblMessage.Caption());
  };
  UseFakeSources({StandIn("STANDIN", {Text("TICKER")}, outcome)});
  std::string cells;
  for (int row = 3; row <= 7; ++row) {
    const std::string r = std::to_string(row);
    cells.append("A").append(r).append(" = T").append(r);
    cells.append("\nC").append(r).append(" = S").append(r).append("\nE").append(r).append(" = STANDIN\n");
  }
  MakeProject(cells);
  for (int row = 3; row <= 7; ++row) book_->Worksheets()->Add()->SetName("S" + std::to_string(row));
  script_.SelectRows("TDBList1", {2, 4}).Press("cmdUpdate").Press("cmdCancel");
  controller_->SelectiveUpdateStrikivo();
  EXPECT_EQ(bar_at_start, (std::vector<int>{0, 40}));
  EXPECT_EQ(messages, (std::vector<std::string>{"T4  Sheet: \"S4\"", "T6  Sheet: \"S6\""}));
  EXPECT_EQ(Window().ProgressShown(), 80);
  for (int row : {3, 5, 7}) {
    EXPECT_EQ(Status(row), "") << row;
    EXPECT_EQ(At("S" + std::to_string(row), "A1"), "") << row;
  }
  for (int row : {4, 6}) {
    EXPECT_EQ(Status(row), "Error: " + Message(24, "T" + std::to_string(row))) << row;  // a quote, no options
    EXPECT_EQ(At("S" + std::to_string(row), "A1"), "TICKER") << row;
  }
}

TEST_F(RunRowsTest, EachKindOfSourceIsSentWhatItTakes) {
  // CBOE: the underlying, not column 2; INOOPTIONS with its exchange.
  ServeCboe();
  MakeProject("A3 = IBM\nB3 = MSFT\nC3 = IBM\nA4 = CL\nC4 = CL\nE4 = INOOPTIONS(NYMEX)\n");
  controller_->UpdateAllStrikivo();
  std::vector<std::string> targets;
  for (const auto& request : server_.Requests()) targets.push_back(request.method + " " + request.target);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_NE(server_.Requests()[0].body.find("IBM"), std::string::npos);
  EXPECT_EQ(server_.Requests()[0].body.find("MSFT"), std::string::npos);
  EXPECT_EQ(targets[1].rfind("GET /options/", 0), 0u) << targets[1];
  EXPECT_NE(targets[1].find("NYMEX_CL"), std::string::npos) << targets[1];
  // Column 2 names one option (kind 1): MSFT is none of the reply's, so no option is written.
  EXPECT_EQ(Status(3), "Error: " + Message(24, "IBM"));

  // Stand-ins: a source with a period, one whose only parameter is its exchange, and one that
  // ends Done with neither an error nor data.
  Ref<FakeSource> period = StandIn("PERIODIC", {Text("TICKER"), {"PERIOD", kNumber, Variant(60), {}}});
  Ref<FakeSource> exchange = StandIn("XCH", {{"EXCHANGE", kList, Variant("CME"), {"CME", "NYMEX"}}});
  Ref<FakeSource> nothing = StandIn("NOTHING", {Text("TICKER")});
  UseFakeSources({period, exchange, nothing});
  book_ = app_->Workbooks()->Add();
  MakeProject(
      "A3 = ES\nC3 = ES\nE3 = PERIODIC\nA4 = CL\nC4 = CL\nE4 = XCH(NYMEX)\nA5 = IBM\nC5 = IBM\nE5 = "
      "NOTHING\n");
  book_->Worksheets()->Add()->SetName("IBM");
  book_->FindSheet("IBM")->Range(Variant("A1"))->SetValue(Variant("kept"));
  controller_->UpdateAllStrikivo();
  EXPECT_TRUE(Boxes().empty());
  // The run's session of each is its last (the table check makes some of its own).
  EXPECT_EQ(pa::CLng(period->made.back()->Value("PERIOD")), 0);
  EXPECT_EQ(pa::CStr(period->made.back()->Value("TICKER")), "ES");
  EXPECT_EQ(Status(3), Param("E16"));  // a period keeps the success text
  EXPECT_EQ(pa::CStr(exchange->made.back()->Value("EXCHANGE")), "NYMEX");
  EXPECT_EQ(Status(5), "Error: " + Message(24, "IBM"));
  EXPECT_EQ(StatusColour(5), 3);
  EXPECT_EQ(At("IBM", "A1"), "kept");
  for (const Ref<FakeSource>& source : {period, exchange, nothing})
    EXPECT_EQ(source->made.back()->done_calls, 1);
}

TEST_F(RunRowsTest, TheProjectSheetIsNoDestination) {
  ServeCboe();
  MakeProject(std::string("A3 = IBM\nC3 = ") + kSettingsSheet + "\nA4 = MSFT\nC4 = MSFT\n");
  script_.Answer(pu::vbOK);
  controller_->UpdateAllStrikivo();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt, Message(5, kSettingsSheet));
  EXPECT_EQ(Cell(*book_->FindSheet(kSettingsSheet), "A1"), Param("I1"));
  EXPECT_EQ(Status(3), "");
  EXPECT_EQ(Status(4), "");  // the walk stopped
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(RunRowsTest, CancelInASlowReplyLeavesTheRowAndClosesTheWindow) {
  ServeCboe(300);
  MakeProject("A3 = IBM\nC3 = IBM\nA4 = MSFT\nC4 = MSFT\n");
  book_->Worksheets()->Add()->SetName("IBM");
  script_.PressAtPump("cmdCancel", 6);
  // The pumps of the transfer's steps: the sixth is the one after the request went out.
  controller_->UpdateAllStrikivo();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(At("IBM", "A1"), "");
  EXPECT_EQ(Status(3), "");
  EXPECT_EQ(Status(4), "");
  EXPECT_FALSE(Window().IsLoaded());
  ASSERT_NE(Window().Sessions(), nullptr);
}

// A server that never answers is waited for with the messages running: Cancel ends the wait
// at once instead of after the source's time-out of 300 seconds.
TEST_F(RunRowsTest, CancelEndsTheWaitForASilentServer) {
  platform::net::testing::SilentServer silent;
  common::testing::SetDownloadHost("CboeHost", silent.HostWithPort());
  MakeProject("A3 = IBM\nC3 = IBM\n");
  book_->Worksheets()->Add()->SetName("IBM");
  script_.PressAtPump("cmdCancel", 6);
  controller_->UpdateAllStrikivo();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_EQ(At("IBM", "A1"), "");
  EXPECT_FALSE(Window().IsLoaded());
}

TEST_F(RunRowsTest, AnErrorDialogOverTheWindowStartsNoSecondWalk) {
  int starts = 0;
  FakeOutcome counted;
  counted.started = [&] { ++starts; };
  UseFakeSources({StandIn("STANDIN", {Text("TICKER")}, counted)});
  // DDE with too few parts fails; the error dialog answers Ignore and the walk goes on.
  MakeProject("A3 = CL\nC3 = CL\nE3 = DDE(S;T;I)\nA4 = IBM\nC4 = IBM\nE4 = STANDIN\n");
  ErrHandler().ErrorHandlerActions(common::ehaErrorDialog);
  script_.Press("btnIgnore");
  controller_->UpdateAllStrikivo();
  EXPECT_EQ(starts, 1);
  EXPECT_NE(Status(4), "");  // the walk went on
}

TEST_F(RunRowsTest, TheSessionsGoWithTheLastController) {
  UseFakeSources({StandIn("STANDIN", {Text("TICKER")})});
  MakeProject("A3 = IBM\nC3 = IBM\nE3 = STANDIN\n");
  controller_->UpdateAllStrikivo();
  ASSERT_NE(Window().Sessions(), nullptr);
  Ref<COptions> second = NewController();
  second = nullptr;
  EXPECT_NE(Window().Sessions(), nullptr);  // one controller is left
  controller_ = nullptr;
  EXPECT_EQ(Window().Sessions(), nullptr);
}

}  // namespace
}  // namespace options::testing
