// The download of one row: the data-source string, the session's request, the statuses of a
// download, the quote-block check, the sheet array of the downloaded fields, and the update's
// dates found on the sheet.
#include <gtest/gtest.h>

#include "../../src/late_bound.h"
#include "platform/automation/safearray.h"
#include "run_test_support.h"

namespace massivo::testing {
namespace {

// Most tests here call the window's methods directly, so the fixture keeps it loaded with the
// controller as its owner. Tests that go through the controller's commands unload it first and
// load it again at the end, so that TearDown finds it as SetUp left it.
class DownloadTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // Row 3 is the first ticker row, with IBM as both ticker and sheet name; the dates in row 2
    // serve it as long as it has none of its own.
    settings_ = MakeProject("A3 = IBM\nF3 = IBM\nB2 {mm/dd/yyyy} = 3/3/2008\nC2 {mm/dd/yyyy} = 3/14/2008\n");
    Window().Owner(controller_.get());
    pu::Load(Window());  // the manager and the session collection
  }
  void TearDown() override {
    // The window goes first, because its owner is the controller held by the base fixture.
    pu::Unload(Window());
    RunTest::TearDown();
  }

  // The last session of the run, and a parameter of it ("<none>" when it has none).
  Variant LastSession() {
    Variant last;
    // Each pass overwrites the one before, so the last session remains; with no sessions the
    // result stays Empty.
    ForEach(*Window().Sessions(), [&](const Variant& s) { last = s; });
    return last;
  }
  std::string Parameter(const char* name) {
    const Variant session = LastSession();
    pa::Object& parameters = ObjectIn(Get(ObjectIn(session), "Parameters"));
    // Asked first, so that a missing parameter can be told from one whose value is an empty text.
    if (!pa::CBool(pa::CallByName(parameters, "Exists", pa::MemberKind::Method, name))) return "<none>";
    const Variant parameter = pa::CallByName(parameters, "Item", pa::MemberKind::Method, name);
    const Variant value = Get(ObjectIn(parameter), "Value");
    // The "date " prefix makes the type part of the comparison: a date passed on as text would not
    // match.
    return value.Type() == pa::VarType::Date ? "date " + std::to_string(pa::CDate(value)) : pa::CStr(value);
  }

  const double start_ = rt::DateSerial(2008, 3, 3);
  const double end_ = rt::DateSerial(2008, 3, 14);
  Ref<ph::Worksheet> settings_;
};

// The result is a two-element array counted from 1, the key and then the parameters, both in the
// case they were written; an empty source gives Empty instead of an array.
TEST_F(DownloadTest, SplitDataSources) {
  struct Case {
    const char* text;
    const char* key;
    const char* parameters;
  };
  // The third case fixes what happens with more than one bracket pair: the parameters are the text
  // between the first and second "(" without its ")", so "bc" is kept and "d" is lost.
  const Case cases[] = {
      {"YAHOOHIST", "YAHOOHIST", ""},
      {"yahoohist(adjust values)", "yahoohist", "adjust values"},
      {"a(b)c(d)", "a", "bc"},
      {"dde(mbfeed;quotes;cl;0;request)", "dde", "mbfeed;quotes;cl;0;request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Variant split = ProgressBarWindow::SplitDataSources(Variant(c.text));
    ASSERT_TRUE(split.IsArray());
    EXPECT_EQ(split.Array().LBound(1), 1);
    EXPECT_EQ(split.Array().UBound(1), 2);
    EXPECT_EQ(pa::CStr(split.Array().Get(1)), c.key);
    EXPECT_EQ(pa::CStr(split.Array().Get(2)), c.parameters);
  }
  EXPECT_TRUE(ProgressBarWindow::SplitDataSources(Variant("")).IsEmpty());
}

// Follows the arguments of DownloadData into the session's parameters: dates stay dates, the
// periodicity is put in upper case, and the text in brackets sets both ADJUST VALUES and EXCHANGE.
TEST_F(DownloadTest, TheSessionsRequest) {
  struct Case {
    const char* source;
    const char* adjust;
    const char* exchange;
  };
  const Case cases[] = {
      {"yahoohist(adjust values)", "True", "adjust values"},
      {"yahoohist(no adjust values)", "False", "no adjust values"},
      {"yahoohist", "<keep>", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Window().DownloadData("IBM", start_, end_, "Weekly", c.source);
    EXPECT_EQ(Parameter("TICKER"), "IBM");
    EXPECT_EQ(Parameter("STARTDATE"), "date " + std::to_string(start_));
    EXPECT_EQ(Parameter("ENDDATE"), "date " + std::to_string(end_));
    EXPECT_EQ(Parameter("PERIODICITY"), "WEEKLY");
    if (std::string(c.adjust) != "<keep>") {
      EXPECT_EQ(Parameter("ADJUST VALUES"), c.adjust);
    }
    EXPECT_EQ(Parameter("EXCHANGE"), c.exchange);
  }
  // Each session is kept under its identifier in upper-case hexadecimal.
  const Variant session = LastSession();
  char key[16];
  // The cast gives %X the unsigned argument it expects; a 32-bit number needs at most eight
  // digits, well within the buffer.
  std::snprintf(key, sizeof key, "%X", static_cast<unsigned>(pa::CLng(Get(ObjectIn(session), "ID"))));
  EXPECT_TRUE(pa::CBool(pa::CallByName(*Window().Sessions(), "Exists", pa::MemberKind::Method, key)));
  // One session for each of the three cases: an earlier one is neither replaced nor dropped by the
  // next download.
  EXPECT_EQ(pa::CLng(Get(*Window().Sessions(), "Count")), 3);
}

// The order matters: the good download leaves data behind, so the null checks after the failing
// ones show that old data is not kept.
TEST_F(DownloadTest, TheStatusOfADownload) {
  ServeHistory("IBM", start_, end_, Days(start_, 2));
  FixtureReply broken;
  broken.body = HistoryReply(Days(start_, 50));
  // The reply breaks off early, so the request reaches the service but the download cannot be
  // completed.
  broken.close_after = 10;
  server_.Serve(HistoryTarget("BRK", start_, end_), broken);

  Window().DownloadData("IBM", start_, end_, "Daily", "yahoohist");
  EXPECT_EQ(State().StatusMessage, Param("E16"));
  EXPECT_FALSE(State().StatusIsError);
  EXPECT_NE(Window().Data(), nullptr);

  Window().DownloadData("IBM", start_, end_, "Daily", "yahoox(adjust values)");
  // The text names the key alone, without the brackets and what they held.
  EXPECT_EQ(State().StatusMessage, "Error: 404 not found yahoox");
  EXPECT_TRUE(State().StatusIsError);
  EXPECT_EQ(Window().Data(), nullptr);
  EXPECT_TRUE(Boxes().empty());  // the unknown key is not the download library's error

  Window().DownloadData("BRK", start_, end_, "Daily", "yahoohist");
  // Searching back from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(State().StatusMessage.rfind("Error: ", 0), 0u) << State().StatusMessage;
  // The prefix "Error: " is seven characters long, so some text has to follow it.
  EXPECT_GT(State().StatusMessage.size(), 7u);
  EXPECT_TRUE(State().StatusIsError);
  EXPECT_EQ(Window().Data(), nullptr);
}

TEST_F(DownloadTest, ADownloadCutsItsDatesToTheDay) {
  ServeHistory("IBM", start_, end_, Days(start_, 2));
  ph::FillSheet(*settings_, "I3 = d;c\nH3 = YAHOOHIST(NO ADJUST VALUES)\n");
  book_->Worksheets()->Add()->SetName("IBM");
  // Variables of their own, since the method writes the cut dates back: 14:20 on 3/3 becomes 3/3
  // at midnight, and 23:59 on 3/14 stays on 3/14.
  double start = start_ + rt::TimeSerial(14, 20, 0), end = end_ + rt::TimeSerial(23, 59, 0);
  Window().DownloadAndPasteMyData("Refresh", start, end, *book_, *settings_, "IBM", 3, 0, "");
  EXPECT_EQ(start, start_);
  EXPECT_EQ(end, end_);
  EXPECT_EQ(Parameter("STARTDATE"), "date " + std::to_string(start_));
  // Captions take row 1 and the first day row 2, so B3 holds the second day's close.
  EXPECT_EQ(Cell("IBM", "B3"), "11");
}

// Neither "zz" nor "q" is a known field code, so there would be no column to fill. The session
// count of 0 shows that the stop comes before a session is made.
TEST_F(DownloadTest, NoFieldCodeStopsBeforeTheDownload) {
  ph::FillSheet(*settings_, "I3 = zz;q\n");
  book_->Worksheets()->Add()->SetName("IBM");
  double start = start_, end = end_;
  Window().DownloadAndPasteMyData("Refresh", start, end, *book_, *settings_, "IBM", 3, 0, "");
  EXPECT_EQ(pa::CLng(Get(*Window().Sessions(), "Count")), 0);
  // The leading space belongs to the expected status.
  EXPECT_EQ(State().StatusMessage, " " + Param("E50"));
  EXPECT_TRUE(State().StatusIsError);
}

TEST_F(DownloadTest, AFailedDownloadLeavesTheSheetAsItWas) {
  // The row's sheet holds an earlier download; the service now breaks off its replies.
  Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
  sheet->SetName("IBM");
  ph::FillSheet(
      *sheet,
      "A1 = Date\nA2 {mm/dd/yyyy} = 3/3/2008\nA3 {mm/dd/yyyy} = 3/4/2008\nB1 = Close\nB2 = 10\nB3 = 11\n");
  ph::FillSheet(*settings_, "I3 = d;c\n");
  FixtureReply broken;
  broken.body = HistoryReply(Days(start_, 50));
  broken.close_after = 10;
  server_.Serve("/table.csv", broken);
  // The commands below run the window themselves, so the fixture's owner and load are undone here
  // and restored at the end.
  Window().Owner(nullptr);
  pu::Unload(Window());
  // Both ways of downloading are tried on the same sheet: the refresh would replace the block and
  // the update would continue after 3/4, yet a failure of either must leave the old cells
  // standing.
  for (auto command : {&CMassivo::RefreshData, &CMassivo::UpdateData}) {
    (controller_.get()->*command)();
    // The download's error text, once.
    EXPECT_EQ(Status(*settings_, 3), "Error: Download failure");
    EXPECT_EQ(StatusColour(*settings_, 3), 3);
    EXPECT_EQ(Cell("IBM", "B3"), "11");
    EXPECT_EQ(Cell("IBM", "A1"), "Date");
  }
  EXPECT_TRUE(Boxes().empty());
  Window().Owner(controller_.get());
  pu::Load(Window());
}

// Runs the update command on sheets whose dates run up, run down or consist of one row, and judges
// the direction by the cell in which the next day appears.
TEST_F(DownloadTest, AnUpdateFindsTheDirectionOfTheDatesOnTheSheet) {
  struct Case {
    const char* what;
    const char* cells;  // the sheet's block, captions in row 1
    double newest;
    // Only printed when the check fails; the test itself rests on new_cell.
    const char* direction_seen;  // where the new record lands
    const char* new_cell;
  };
  // Rising dates take the new record below the last row, A3 after one dated row and A4 after two;
  // falling dates take it at the top, in A2 under the caption.
  const Case cases[] = {
      {"one dated row", "A1 = Date\nA2 {mm/dd/yyyy} = 3/3/2008\nB1 = Close\nB2 = 10\n",
       rt::DateSerial(2008, 3, 3), "FTB", "A3"},
      {"newest at the top",
       "A1 = Date\nA2 {mm/dd/yyyy} = 3/4/2008\nA3 {mm/dd/yyyy} = 3/3/2008\nB1 = Close\nB2 = 11\nB3 = 10\n",
       rt::DateSerial(2008, 3, 4), "FBT", "A2"},
      {"newest at the bottom",
       "A1 = Date\nA2 {mm/dd/yyyy} = 3/3/2008\nA3 {mm/dd/yyyy} = 3/4/2008\nB1 = Close\nB2 = 10\nB3 = 11\n",
       rt::DateSerial(2008, 3, 4), "FTB", "A4"},
  };
  Window().Owner(nullptr);
  pu::Unload(Window());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new workbook for each case keeps the rows and the status of the one before out of the
    // result.
    book_ = app_->Workbooks()->Add();
    settings_ = MakeProject(
        "A3 = IBM\nF3 = IBM\nB2 {mm/dd/yyyy} = 3/3/2008\nC2 {mm/dd/yyyy} = 3/14/2008\nI3 = d;c\n"
        "H3 = YAHOOHIST(NO ADJUST VALUES)\n");
    Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
    sheet->SetName("IBM");
    ph::FillSheet(*sheet, c.cells);
    // Served for the period from the sheet's newest date, so the update gets its data only if it
    // found that date. Of the two days in the reply the first is already on the sheet.
    ServeHistory("IBM", c.newest, end_, Days(c.newest, 2, 50));
    controller_->UpdateData();
    EXPECT_EQ(pa::CDate(sheet->Range(Variant(c.new_cell))->Value()), c.newest + 1) << c.direction_seen;
    EXPECT_EQ(Status(*settings_, 3), "Ok " + Param("E16"));
  }
  // An end date the sheet already reaches downloads the whole period again.
  ph::FillSheet(*settings_, "C3 {mm/dd/yyyy} = 3/4/2008\n");
  ServeHistory("IBM", start_, rt::DateSerial(2008, 3, 4), Days(start_, 2, 70));
  controller_->UpdateData();
  EXPECT_EQ(Cell("IBM", "B2"), "70");
  // The row that held 3/5 is empty again: the shorter full download leaves nothing of the old
  // block below it.
  EXPECT_EQ(Cell("IBM", "A4"), "");
  Window().Owner(controller_.get());
  pu::Load(Window());
}

// A one-row block counts as a quote only if some cell holds a meaningful value; anything other
// than a one-row array passes without being looked into.
TEST_F(DownloadTest, ChecktmpValueJudgesAOneRowBlock) {
  auto block = [](std::vector<Variant> cells, int rows = 1) {
    // Rows count from 0 and columns from 1, the same bounds the sheet array of vectors has.
    pa::SafeArray a(pa::VarType::Variant, {{0, rows - 1}, {1, static_cast<std::int32_t>(cells.size())}});
    for (std::size_t j = 0; j < cells.size(); ++j) a.Set(0, static_cast<std::int32_t>(j + 1), cells[j]);
    return Variant(std::move(a));
  };
  // One blank or zero of each kind: Empty, an empty text, the text "0", a Double, an Integer and a
  // date.
  const std::vector<Variant> empty_ones = {
      Variant(),       Variant(""), Variant("0"), Variant(0.0), Variant(static_cast<std::int16_t>(0)),
      Variant::Date(0)};
  EXPECT_FALSE(ProgressBarWindow::ChecktmpValue(block(empty_ones)));
  EXPECT_FALSE(
      ProgressBarWindow::ChecktmpValue(block({Variant(), Variant(static_cast<std::int32_t>(5))})));  // a Long
  // True and Null do not count as meaningful either, although neither is a zero.
  EXPECT_FALSE(ProgressBarWindow::ChecktmpValue(block({Variant(true), Variant::Null()})));
  struct Meaningful {
    const char* what;
    Variant value;
  };
  const Meaningful meaningful[] = {{"a Double", Variant(1.5)},
                                   {"a text", Variant("x")},
                                   {"an Integer", Variant(static_cast<std::int16_t>(2))},
                                   {"a date", Variant::Date(3)}};
  for (const Meaningful& m : meaningful) {
    SCOPED_TRACE(m.what);
    std::vector<Variant> cells = empty_ones;
    // Put behind all the empty values, so the check passes only if it reads on to the last cell.
    cells.push_back(m.value);
    EXPECT_TRUE(ProgressBarWindow::ChecktmpValue(block(cells)));
  }
  EXPECT_TRUE(ProgressBarWindow::ChecktmpValue(block(empty_ones, 2)));  // two rows: not inspected
  EXPECT_TRUE(ProgressBarWindow::ChecktmpValue(Variant("text")));
}

TEST_F(DownloadTest, TheSheetArrayOfTheDownloadedFields) {
  // CLOSE appears twice in different case, with columns 6 and 5, to show that names match without
  // regard to case and which pair wins.
  const FieldPlacement placement = {{"DATE", 1}, {"CLOSE", 6}, {"ADJ.CLOSE", 9}, {"Close", 5}};
  auto vector = [](std::vector<Variant> values) {
    pa::SafeArray a = pa::SafeArray::Vector(0, static_cast<std::int32_t>(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i) a.Set(static_cast<std::int32_t>(i), values[i]);
    return Variant(std::move(a));
  };
  const std::vector<DownloadedField> fields = {
      {"date", vector({Variant::Date(10), Variant::Date(11), Variant::Date(12)})},
      {"CLOSE", vector({Variant(1.0), Variant(2.0), Variant(3.0)})},  // the last matching pair: column 5
      {"UNPLACED", vector({Variant(7.0), Variant(8.0), Variant(9.0)})},
  };
  const Variant ftb = SheetArrayOf(fields, placement, "FTB");
  ASSERT_TRUE(ftb.IsArray());
  const pa::SafeArray& a = ftb.Array();
  EXPECT_EQ(a.LBound(1), 0);
  EXPECT_EQ(a.UBound(1), 2);
  EXPECT_EQ(a.LBound(2), 1);
  // The block is 16 columns wide although the highest column placed here is 9.
  EXPECT_EQ(a.UBound(2), 16);
  EXPECT_EQ(pa::CDate(a.Get(0, 1)), 10);
  EXPECT_EQ(pa::CDbl(a.Get(2, 5)), 3.0);
  EXPECT_TRUE(a.Get(2, 6).IsEmpty());
  // Covers column 9, which is placed but was not downloaded, and shows that the values of the
  // field without a placement went nowhere.
  for (int c = 1; c <= 16; ++c)
    if (c != 1 && c != 5) {
      EXPECT_TRUE(a.Get(1, c).IsEmpty()) << c;
    }
  // The direction is read without regard to case. Reversing moves whole records, so date 12 and
  // its close 3.0 come first together.
  const Variant fbt = SheetArrayOf(fields, placement, "fbt");
  EXPECT_EQ(pa::CDate(fbt.Array().Get(0, 1)), 12);
  EXPECT_EQ(pa::CDbl(fbt.Array().Get(0, 5)), 3.0);

  // Single values make one record from 1; a quote block without a meaningful value is dropped.
  const Variant single =
      SheetArrayOf({{"DATE", Variant::Date(5)}, {"CLOSE", Variant(9.5)}}, placement, "FTB");
  ASSERT_TRUE(single.IsArray());
  // Records built from single values count from 1, whereas those built from vectors count from 0.
  EXPECT_EQ(single.Array().LBound(1), 1);
  EXPECT_EQ(pa::CDbl(single.Array().Get(1, 5)), 9.5);
  EXPECT_TRUE(SheetArrayOf({{"CLOSE", vector({Variant(0.0)})}}, placement, "FTB").IsEmpty());
  EXPECT_TRUE(SheetArrayOf({}, placement, "FTB").IsEmpty());

  // A field longer than the first: the block grows, no record is dropped.
  const Variant longer =
      SheetArrayOf({{"DATE", vector({Variant::Date(1)})}, {"CLOSE", vector({Variant(1.0), Variant(2.0)})}},
                   placement, "FTB");
  ASSERT_TRUE(longer.IsArray());
  // An upper bound of 1 means two records, from 0: the length comes from CLOSE with its two
  // values, not from DATE with one.
  EXPECT_EQ(longer.Array().UBound(1), 1);
  EXPECT_EQ(pa::CDbl(longer.Array().Get(1, 5)), 2.0);
}

}  // namespace
}  // namespace massivo::testing
