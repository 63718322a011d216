// Clustering a worksheet: "Clusterize" in the dialog reads and checks the input range, runs the
// map, writes the report and selects the output; refused data and abandoned runs write nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ctvncls/classifier3.h"
#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/servers.h"
#include "platform/system/testing/test_home.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/scripted_driver.h"

namespace ctvncls {
namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
namespace pu = platform::ui;
using pa::Variant;

// Plays a user clustering a worksheet through the main form and checks what is left on the sheet.
// SetUp builds a workbook from a text fixture and points the classifier at its input and output
// cells; a test queues edits and clicks in script_, then calls ShowMainForm, which consumes them
// and returns a closing word. Clicks and answers must therefore be queued before the call. The
// tests cover a full report, refused ranges and data, a run aborted after an error, outputs of
// several sizes, and failures that must keep their cause.
std::string Fixture(const char* name) {
  std::ifstream in(std::string(CTVNCLS_FIXTURES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ClassifyTest : public ::testing::Test {
 protected:
  // Also called by hand inside a test to get a fresh workbook and classifier. script_ is not
  // renewed, so its history goes on growing.
  void SetUp() override {
    ps::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    pa::Err().Clear();
    book_ = ph::BuildWorkbook(*app_, Fixture("two_blobs.txt"));
    Data().Activate();
    classifier_.emplace();
    classifier_->ExcelApplication(Variant(app_));
    classifier_->CellInputs("Data!B2:C41");
    classifier_->CellOutputs("Data!E2");
    // Set to something other than the default, so that finding vbDefault afterwards shows that the
    // form has reset the pointer.
    pu::TheScreen().MousePointer(pu::vbArrow);
  }
  void TearDown() override { pa::Err().Clear(); }

  ph::Worksheet& Data() { return *book_->Sheets()->Item(Variant("Data")); }
  // The text as displayed, with its number format applied: a share of 0.5 reads "50.00%".
  std::string Text(const char* address) { return pa::CStr(Data().Range(Variant(address))->Text()); }
  // Clusterize with two clusters, then whatever the test adds.
  pu::ScriptedDriver& Clusterize() {
    return script_.EditItem("suiOptions", "CLUSTERS", "2").ClickItem("suiButtons", "CLASSIFY");
  }

  // Members are destroyed in reverse order: the classifier goes before the workbook and the
  // application it works on, and the scoped driver before the script it refers to.
  ps::testing::ScopedTestHome home_{"classify"};
  pu::ScriptedDriver script_;
  pu::ScopedModalDriver use_script_{script_};
  pa::Ref<ph::Application> app_ = ph::Application::Create();
  pa::Ref<ph::Workbook> book_;
  std::optional<Classifier3> classifier_;
};

TEST_F(ClassifyTest, ClusterizeWritesTheReportAndSelectsTheOutput) {
  // Deliberately different from the dialog's own values, so that the checks below can tell which
  // of the two the run used.
  classifier_->EpochCount(500);
  classifier_->InitialWeights(Variant(0.7));
  Clusterize();
  EXPECT_EQ(classifier_->ShowMainForm(), "CLOSE");
  EXPECT_EQ(script_.Pending(), 0u);
  // The dialog's values replaced those set before.
  EXPECT_EQ(classifier_->EpochCount(), 100);
  EXPECT_DOUBLE_EQ(classifier_->InitialWeights(), 0.3);
  EXPECT_EQ(classifier_->Clusters(), 2);
  // The dialog sorts by cluster by default: the rows of one group first (column A's point
  // numbers moved with them), then the other's, each with its cluster number.
  EXPECT_EQ(Text("E1"), "Clusters");
  // The map may give number 1 to either group, so the test takes the order from the first sorted
  // row instead of assuming it.
  const bool low_first = pa::CDbl(Data().Range(Variant("B2"))->Value2()) < 5;
  for (int row = 2; row <= 41; ++row) {
    // Each group has 20 points, so rows 2 to 21 belong to cluster 1 and rows 22 to 41 to cluster
    // 2.
    EXPECT_EQ(pa::CStr(Data().Cells(row, 5)->Text()), row <= 21 ? "1" : "2") << row;
    const double x = pa::CDbl(Data().Cells(row, 2)->Value2());
    EXPECT_EQ(x < 5, (row <= 21) == low_first) << row;
    const auto point = pa::CLng(Data().Cells(row, 1)->Value2());
    // Odd point numbers belong to the low group. The match proves that column A, which lies
    // outside the input range, moved together with its row.
    EXPECT_EQ(point % 2 == 1, x < 5) << row;
  }
  // The tables below the input, the charts beside the output, the output selected.
  EXPECT_EQ(Text("D42"), "Cluster 1 average");
  EXPECT_EQ(Text("D50"), "Cluster 1 weight (%)");
  EXPECT_EQ(Text("C50"), "50.00%");
  // One chart for the weighted averages and one for the cluster weights.
  EXPECT_EQ(Data().ChartObjects()->Count(), 2);
  // The numbers are top, left, bottom and right: row 2, column 5 is the output cell E2.
  EXPECT_EQ(Data().selection, (std::vector<ph::Rect>{ph::Rect{2, 5, 2, 5}}));
  EXPECT_EQ(pu::TheScreen().MousePointer(), pu::vbDefault);
  EXPECT_TRUE(app_->ScreenUpdating);
}

TEST_F(ClassifyTest, RefusedDataShowItsMessageAndWriteNothing) {
  struct Case {
    const char* inputs;
    const char* outputs;
    const char* cell;  // a cell of Data changed first
    const char* value;
    const char* message;
  };
  // A null cell leaves the sheet as built. In the last case only column C is made constant while B
  // still varies, so a single column of equal values is enough for a refusal.
  const std::vector<Case> cases = {
      {"Data!$B$2:$C$41", "Data!E2", nullptr, nullptr, "Invalid cell reference."},
      {"B65536", "Data!E2", nullptr, nullptr, "Invalid cell reference."},
      {"Missing!B2:C41", "Data!E2", nullptr, nullptr, "Invalid cell reference."},
      {"Data!B2:C41", "Data!$E$2", nullptr, nullptr, "Invalid cell reference."},
      {"Data!B2:C41", "Nowhere!E2", nullptr, nullptr, "Invalid cell reference."},
      {"Data!B2:C41", "Data!E2", "B7", "x", "Only numbers are allowed for clusterization"},
      {"Data!IV2:IW41", "Data!E2", nullptr, nullptr, "mTools component failure"},  // past column IV
      {"Data!B2:C41", "Data!E2", "C2:C41", "5", "Cannot clusterize equal values"},
  };
  for (const Case& c : cases) {
    // Starts every case from an untouched sheet, so a changed cell or output cannot carry over
    // into the next one.
    SetUp();
    if (c.cell) Data().Range(Variant(c.cell))->SetValue(Variant(std::string(c.value)));
    classifier_->CellInputs(c.inputs);
    classifier_->CellOutputs(c.outputs);
    // The history holds the dialogs of earlier cases too, so the two new entries are counted from
    // here.
    const auto shown = script_.History().size();
    // The OK for the message box is queued behind the click that causes it.
    Clusterize().Answer(pu::vbOK);
    EXPECT_EQ(classifier_->ShowMainForm(), "INVALIDDATA") << c.inputs << " " << c.outputs;
    ASSERT_EQ(script_.History().size(), shown + 2) << c.inputs;  // the dialog, then the box
    EXPECT_EQ(script_.History().back().prompt, c.message) << c.inputs << " " << c.outputs;
    EXPECT_EQ(script_.History().back().buttons, pu::vbOKOnly);
    // The joined text is empty only if all three cells are: the heading, the first cluster number
    // and the first table label.
    EXPECT_EQ(Text("E1") + Text("E2") + Text("D42"), "") << c.inputs;
    EXPECT_EQ(pu::TheScreen().MousePointer(), pu::vbDefault) << c.inputs;
  }
}

TEST_F(ClassifyTest, ARunAbandonedAfterAnErrorWritesNothing) {
  // The handler fails inside the run, which brings up the error dialog. The ABORT queued below
  // answers it, and the form must then report invalid data and leave sheet and charts alone.
  classifier_->Events().Advise([](const pa::EventInfo&, std::vector<Variant>&) {
    pa::RaiseError(5, "Invalid procedure call or argument");
  });
  Clusterize().ClickItem("suiButtons", "ABORT");
  EXPECT_EQ(classifier_->ShowMainForm(), "INVALIDDATA");
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(classifier_->RunFailed());
  EXPECT_EQ(Text("E1") + Text("E2") + Text("D42"), "");
  EXPECT_EQ(Data().ChartObjects()->Count(), 0);
  EXPECT_EQ(pu::TheScreen().MousePointer(), pu::vbDefault);
}

TEST_F(ClassifyTest, EmptyCellsReadAsZeroAndOutputsOfAnySizeAreValid) {
  Data().Range(Variant("B9"))->ClearContents();
  // The same sheet and classifier serve all four runs, so later runs start from rows already
  // sorted by earlier ones. The sizes range from one cell to more cells than there are rows, and
  // the last output is on another sheet.
  for (const char* outputs : {"Data!E2", "Data!E2:E100", "Data!E2:E3", "Other!A2"}) {
    classifier_->CellOutputs(outputs);
    Clusterize();
    EXPECT_EQ(classifier_->ShowMainForm(), "CLOSE") << outputs;
    // The rows are sorted after each run, so the empty cell wanders down column B.
    int zeros = 0;
    const Variant held = classifier_->Inputs();
    const pa::SafeArray& inputs = held.Array();
    // The comparison adds 1 for a zero and 0 otherwise, so exactly one cell of the column may have
    // been read as zero.
    for (int row = 1; row <= 40; ++row) zeros += inputs.Get(row, 1).AsSingle() == 0.0f;
    EXPECT_EQ(zeros, 1) << outputs;
  }
  // The output on the sheet that is not active was written but not selected.
  EXPECT_EQ(pa::CStr(book_->Sheets()->Item(Variant("Other"))->Range(Variant("A1"))->Text()), "Clusters");
  // Still the selection from the third run, E2:E3, because the fourth wrote to the other sheet.
  EXPECT_EQ(Data().selection, (std::vector<ph::Rect>{ph::Rect{2, 5, 3, 5}}));
}

TEST_F(ClassifyTest, RangeWordsPassThroughAndAnUnloadedObjectFails) {
  // Asking to pick a range ends the form with the name of the field, and no clustering takes
  // place.
  script_.BrowseItem("suiOptions", "INPUTS");
  EXPECT_EQ(classifier_->ShowMainForm(), "INPUTS");
  script_.BrowseItem("suiOptions", "OUTPUTS");
  EXPECT_EQ(classifier_->ShowMainForm(), "OUTPUTS");
  EXPECT_EQ(Text("E2"), "");

  // After this the dialog is gone. Reading a property fails with an automation error, and
  // ShowMainForm reports the component failure with the underlying cause appended to its
  // description.
  classifier_->UnloadfrmMain();
  EXPECT_THROW(classifier_->CellInputs(), pa::Error);
  try {
    classifier_->ShowMainForm();
    ADD_FAILURE() << "ShowMainForm ran without its dialog";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), -2147221404);
    EXPECT_EQ(e.Description(),
              "Classifier3 component failure: Object variable or With block variable not set");
    EXPECT_EQ(e.Source(), "CtvnClass3.Classifier3.ShowMainForm");
  }
}

// A script naming an item or a key the dialog lacks: the component failure keeps its cause.
void ExpectCauseNamed(Classifier3& classifier, const char* named) {
  try {
    classifier.ShowMainForm();
    ADD_FAILURE() << "the script's mistake went unnoticed";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), -2147221404);
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(e.Description().rfind("Classifier3 component failure: ", 0), 0u) << e.Description();
    EXPECT_NE(e.Description().find(named), std::string::npos) << e.Description();
  }
}

TEST_F(ClassifyTest, AScriptClickingAnItemTheDialogLacksKeepsItsCause) {
  // One letter short of the real button name CLASSIFY, and the wrong name has to turn up in the
  // error text.
  script_.ClickItem("suiButtons", "CLASIFY");
  ExpectCauseNamed(*classifier_, "CLASIFY");
}

TEST_F(ClassifyTest, AScriptTypingIntoAKeyTheDialogLacksKeepsItsCause) {
  // The real key is CLUSTERS. A key that does not match exactly must fail by name and not be
  // ignored.
  script_.EditItem("suiOptions", "CLUSTER", "3");
  ExpectCauseNamed(*classifier_, "CLUSTER");
}

}  // namespace
}  // namespace ctvncls
