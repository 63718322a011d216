// The prediction dialog's commands, driven by a scripted user: the buttons each state allows,
// the header texts, the data-code messages, the file dialogs, and the training chart.
#include <string>
#include <vector>

#include "ctvnptr/frm_main.h"
#include "nnaddin/app_settings.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/msgbox.h"
#include "predictor_test_support.h"

namespace ctvnptr {
namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
namespace pu = platform::ui;
using pa::Variant;

// y = 2x + 1 on x = 1 .. 10 in A2:B11; x = 11 .. 13 to predict from in D2:D4; an odd cell in G2.
std::string Workbook() {
  // Row r holds x = r - 1 and y = 2(r - 1) + 1, so A11 is 10 and B11 is 21, the last target the
  // chart test looks for. The constant column on Other serves the case of ranges on two sheets.
  std::string text = "[Data]\n";
  for (int r = 2; r <= 11; ++r)
    text += "A" + std::to_string(r) + " = " + std::to_string(r - 1) + "\nB" + std::to_string(r) + " = " +
            std::to_string(2 * (r - 1) + 1) + "\n";
  return text + "D2 = 11\nD3 = 12\nD4 = 13\nG2 = x\n[Other]\nB2:B11 = 1\n";
}

// Gives each test a fresh workbook and a predictor whose four addresses are valid, so a test
// changes just the address or option it is about. User actions are queued in script_ and run when
// the dialog is shown, while direct calls on d_ act at once.
class CommandsTest : public testing::PredictorTest {
 protected:
  void SetUp() override {
    PredictorTest::SetUp();
    book_ = ph::BuildWorkbook(*app_, Workbook());
    // The predictor finds its ranges through this application object; without it the address
    // checks would raise instead of returning codes.
    p_.ExcelApplication(Variant(pa::Ref<pa::Object>(app_)));
    p_.CellInputs("Data!A2:A11");
    p_.CellOutputs("Data!B2:B11");
    p_.CellPredictInputs("Data!D2:D4");
    p_.CellPredictOutputs("Data!E2:E4");
  }
  // Enabled (1) or not (0): NEW TRAINING SAVE LOAD CLOSE | PREDICT CLOSE, and TRAINING's caption.
  std::string Buttons() {
    // "10011|01 Start training" reads as New, Load and Close enabled, Start training and Save
    // disabled, then Predict disabled and its Close enabled.
    std::string s;
    for (const char* key : {"NEW", "TRAINING", "SAVE", "LOAD", "CLOSE"})
      s += d_.suiNNButtons.Item(key).Enabled ? "1" : "0";
    s += "|";
    for (const char* key : {"PREDICT", "CLOSE"}) s += d_.suiPredictButtons.Item(key).Enabled ? "1" : "0";
    return s + " " + d_.suiNNButtons.Item("TRAINING").Caption;
  }
  std::string Header() { return d_.Chart.HeaderText(); }
  // Filters the whole history of the script, so the list keeps growing during a test. A test that
  // wants the later messages must remember the earlier count.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& shown : script_.History())
      if (shown.kind == pu::Shown::Kind::MessageBox) texts.push_back(shown.caption + ": " + shown.prompt);
    return texts;
  }
  // Queues the check between the scripted clicks; it runs when the script reaches it, not here.
  // Locals that a check captures by reference must therefore live until ShowMainForm returns.
  void Check(const char* what, const std::function<void()>& check) {
    script_.Do(what, [check](pu::Form&) { check(); });
  }
  double Cell(const char* address) {
    return pa::CDbl(book_->Worksheets()->Item(Variant("Data"))->Range(Variant(address))->Value());
  }

  pa::Ref<ph::Application> app_ = ph::Application::Create();
  pa::Ref<ph::Workbook> book_;
  Predictor3 p_;
  // Bound to the dialog of p_, so p_ has to be declared, and thereby constructed, before it.
  frmMain& d_ = *p_.Dialog();
};

// Walks one network through its life in a single showing of the dialog and records header and
// buttons after each step. The expectations are compared afterwards, once the script has run out.
TEST_F(CommandsTest, NewTrainSaveLoadPredictFollowTheState) {
  EXPECT_EQ(Header(), "No network");
  EXPECT_EQ(Buttons(), "10011|01 Start training");
  const std::string file = File("net.Ctvn");
  std::vector<std::string> seen;
  // Captures the label by value, since the queued step runs long after this call has returned.
  const auto record = [&](const char* what) {
    Check(what, [&, what] { seen.push_back(std::string(what) + ": " + Header() + " / " + Buttons()); });
  };
  // Five decimals in the limit are what the epoch header is measured against below. The 500 epochs
  // are not reached, because the training is stopped in the third.
  script_.EditItem("suiNN", "EPOCHS", "500").EditItem("suiNN", "WEIGHTDELTA", "0.00005");
  script_.ClickItem("suiNNButtons", "NEW");
  record("new");
  Check("train", [&] {
    int pumps = 0;
    // Training pumps events while it runs, and the hook uses that to act as the user in the middle
    // of it. At the third pump it notes the state and clicks the same button, which by then reads
    // Stop training.
    ps::SetDoEventsHook([&] {
      if (++pumps == 3) {
        seen.push_back("training: " + Header() + " / " + Buttons());
        d_.suiNNButtons.UserClickItem("TRAINING");  // Stop training
      }
    });
    d_.suiNNButtons.UserClickItem("TRAINING");
    // The hook refers to the local pumps, so it must be gone before this step returns.
    ps::SetDoEventsHook({});
  });
  record("trained");
  script_.ClickItem("suiNNButtons", "SAVE").ChooseFile(file);
  record("saved");
  script_.ClickItem("suiNNButtons", "LOAD").ChooseFile(file);
  record("loaded");
  script_.ClickItem("suiPredictButtons", "PREDICT").ClickItem("suiPredictButtons", "CLOSE");
  // The queued steps run inside this call.
  EXPECT_EQ(p_.ShowMainForm(), "CLOSE");
  EXPECT_EQ(script_.Pending(), 0u);

  // Stops the test here if a step was lost, since the lines below index into the list.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "new: Network created / 11111|11 Start training");
  // The first 36 characters end just after "0.", so the text is fixed up to the point where the
  // computed digits start.
  EXPECT_EQ(seen[1].substr(0, 36), "training: Epoch: 3  Weight Delta: 0.");
  EXPECT_NE(seen[1].find(" / 01000|00 Stop training"), std::string::npos) << seen[1];
  // The final delta is not known beforehand, so six characters of it are copied from the text
  // itself. What is tested is the wording around them and the width, as in 0.1234.
  EXPECT_EQ(seen[2], "trained: Training complete. Epochs: 3  Weight Delta: " +
                         seen[2].substr(seen[2].find("Delta: ") + 7, 6) + " / 11111|11 Start training");
  EXPECT_EQ(seen[3], "saved: Network saved / 11111|11 Start training");
  // A loaded network can be saved and used for predictions, but Start training is disabled.
  EXPECT_EQ(seen[4], "loaded: Network loaded / 10111|11 Start training");
  // The epoch's delta shows as many decimals as the typed limit.
  const std::string epoch = seen[1].substr(0, seen[1].find(" / "));
  // Counts the characters after the decimal point: 0.00005 was typed, so five are expected.
  EXPECT_EQ(epoch.size() - epoch.find('.') - 1, 5u) << epoch;
  // The file dialogs as the commands ask for them.
  ASSERT_EQ(script_.FileDialogs().size(), 2u);
  for (const auto& request : script_.FileDialogs()) {
    EXPECT_EQ(request.title, "Cortivo Predictor");
    EXPECT_EQ(request.default_ext, "Ctvn");
    EXPECT_EQ(request.filter_index, 1);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[1].description + "|" + request.filters[1].pattern, "All Files (*.*)|*.*");
  }
  // The first request came from Save and the second from Load.
  EXPECT_TRUE(script_.FileDialogs()[0].save);
  EXPECT_FALSE(script_.FileDialogs()[1].save);
  EXPECT_EQ(script_.FileDialogs()[1].flags & (pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY),
            pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY);
  // Predictions of the loaded network in the sheet, near 2x + 1.
  EXPECT_NE(Cell("E2"), 0);
  // E4 takes the last of the three predictions, the row before which Predict takes its data a
  // second time.
  EXPECT_NE(Cell("E4"), 0);
  // The chart: targets beside the network's answers, one point per pattern.
  const pu::ChartGroup& group = d_.Chart.ChartGroups(1);
  ASSERT_EQ(group.SeriesCount(), 2);
  EXPECT_EQ(group.PointsCount(), 10);
  // Series 1 holds the targets; its tenth point is B11, 2 * 10 + 1.
  EXPECT_DOUBLE_EQ(group.Y(1, 10), 21);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// Drives each code of CheckRanges through New, Start training and Predict and compares the
// messages. The Answer calls come before the command, because the message box takes its reply from
// the script while the command is running.
TEST_F(CommandsTest, DataCodesBecomeMessages) {
  struct Case {
    std::int16_t code;
    const char* in;
    const char* out;
    const char* training;
    const char* prediction;
  };
  // The absolute address gives 3 and not 6: the host accepts it, but it cannot be split into sheet
  // and cells. For 5 the outputs have 9 rows against 10. A null prediction text leaves the case
  // out of the second loop.
  const std::vector<Case> cases = {
      {1, "Data!A2:A11", "Other!B2:B11", "Input and output data must be located on the same spreadsheet.",
       nullptr},
      {2, "Data!A2:A11", "Data!B2:B6,Data!B7:B11", "It is not possible to use discrete range as the output.",
       nullptr},
      {3, "Data!$A$2:$A$11", "Data!B2:B11", "Invalid data", "Invalid data"},
      {5, "Data!A2:A11", "Data!B2:B10", "Input and output ranges are not aligned",
       "Input and output ranges are not aligned"},
      {6, "no range", "Data!B2:B11", "Range Address Error (Training inputs)",
       "Range Address Error (Prediction inputs)"},
      {7, "Data!A2:A11", "no range", "Range Address Error (Training outputs)",
       "Range Address Error (Prediction outputs)"},
      {8, "Data!G2:G11", "Data!B2:B11", "Only numeric cells are allowed (Training inputs)",
       "Only numeric cells are allowed (Prediction inputs)"},
      {9, "Data!A2:A11", "Data!G2:G11", "Only numeric cells are allowed (Training outputs)",
       "Only numeric cells are allowed (Prediction outputs)"},
      {10, "", "Data!B2:B11", "Please enter training inputs", "Please enter prediction inputs"},
      {11, "Data!A2:A11", "", "Please enter training outputs", "Please enter prediction outputs"},
  };
  for (const Case& c : cases) {
    // New: the network goes first, then the message.
    p_.CellInputs("Data!A2:A11");
    p_.CellOutputs("Data!B2:B11");
    // A network is made from valid data first, so the later NO_NETWORK shows that the failed New
    // removed it.
    d_.NewNetwork();
    ASSERT_EQ(p_.State(), NEW_NETWORK);
    p_.CellInputs(c.in);
    p_.CellOutputs(c.out);
    script_.Answer(pu::vbOK);
    d_.NewNetwork();
    EXPECT_EQ(p_.State(), NO_NETWORK) << c.code;
    EXPECT_EQ(Header(), "No network");
    // Start training: a message for 1, 2, 3 and 5 only.
    if (c.code <= 5) script_.Answer(pu::vbOK);
    d_.StartTraining();
    // An answer left over would mean that an expected message did not appear.
    EXPECT_EQ(script_.Pending(), 0u) << c.code;
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    expected.push_back(std::string("Cortivo Predictor: ") + c.training);
    // Codes up to 5 are expected twice, once from New and once from Start training. That makes 4 *
    // 2 + 6 = 14 messages for the ten cases.
    if (c.code <= 5) expected.push_back(std::string("Cortivo Predictor: ") + c.training);
  }
  EXPECT_EQ(Messages(), expected);

  // The prediction checks, with a network of one input and one output.
  p_.CellInputs("Data!A2:A11");
  p_.CellOutputs("Data!B2:B11");
  d_.NewNetwork();
  // Marks where the training messages end, so that the prediction messages can be cut out of the
  // full history below.
  const std::size_t before = Messages().size();
  expected.clear();
  for (const Case& c : cases) {
    if (!c.prediction) continue;
    p_.CellPredictInputs(c.in);
    p_.CellPredictOutputs(c.out);
    script_.Answer(pu::vbOK);
    d_.PredictValues();
    expected.push_back(std::string("Cortivo Predictor: ") + c.prediction);
  }
  const std::vector<std::string> all = Messages();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), expected);
}

TEST_F(CommandsTest, AlignMessagesAndOwnerErrors) {
  p_.CellInputs("Data!A2:A6,Data!A8:A11");
  // One reply for each of the three direct calls that follow: two alignments and a prediction.
  script_.Answer(pu::vbOK).Answer(pu::vbOK).Answer(pu::vbOK);
  d_.AlignRanges(true);
  // The host accepts this address, but it cannot be split, so AlignRange returns 2, shown as
  // "Invalid data".
  p_.CellInputs("Data!$A$2:$A$11");
  d_.AlignRanges(false);
  // Predicting without a network: the owner's error, described.
  d_.PredictValues();
  const std::vector<std::string> shown = Messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(
      shown[0],
      "Cortivo Predictor: Discrete range in the 'Training inputs' or 'Training outputs' fields can\u2019t be "
      "aligned automatically.\r\nPlease align the range manually.");
  EXPECT_EQ(shown[1], "Cortivo Predictor: Invalid data");
  EXPECT_EQ(shown[2], "Cortivo Predictor: Object variable or With block variable not set");
  // A network file that cannot be read: its error, and the dialog goes on.
  script_.ClickItem("suiNNButtons", "LOAD")
      .ChooseFile(File("missing.Ctvn"), 0)
      .Answer(pu::vbOK)
      .CloseByFrame();
  // The close by frame is queued after the failed load, so reaching it shows that the dialog
  // outlived the error.
  EXPECT_EQ(p_.ShowMainForm(), "CLOSE");
}

// The format gets as many decimals as the typed limit needs. The number counts and not its
// spelling: 1E-4 gives four decimals, just as 0.0001 does.
TEST_F(CommandsTest, WeightDeltaFormat) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.00005", "# ##0.00000"}, {"0.0001", "# ##0.0000"}, {"1E-4", "# ##0.0000"}, {"0.5", "# ##0.0"}};
  for (auto [typed, format] : cases) {
    d_.suiNN.Item("WEIGHTDELTA").Value = typed;
    EXPECT_EQ(d_.WeightDeltaFormat(), format) << typed;
  }
  // Without a value the format falls back to four decimals.
  d_.suiNN.Item("WEIGHTDELTA").Value = Variant::Null();
  EXPECT_EQ(d_.WeightDeltaFormat(), "# ##0.0000");
}

TEST_F(CommandsTest, HidingTheChartStoresItsRowAndShrinksTheWindow) {
  // Filled by the first queued step and read by the later ones, so it has to outlive the whole
  // showing.
  float height = 0;
  script_.Do("row", [&](pu::Form&) {
    d_.elaControls.RowHeight(2, 2500);
    height = d_.Height();
  });
  // The option is ticked by default, so this first click hides the chart and the second brings it
  // back.
  script_.ClickItem("suiNN", "SHOWPROCESS");
  Check("hidden", [&] {
    EXPECT_FALSE(d_.Chart.Visible());
    EXPECT_FLOAT_EQ(d_.Height(), height - 2500);
    EXPECT_FLOAT_EQ(d_.elaControls.RowHeight(2), 0);
    // Read while the dialog is still open, so the row height must have been stored at the moment
    // of hiding, not when the window closes.
    nnaddin::CAppSettings settings("CtvnPtr");
    settings.Init("Corvane", "CtvnPtr3");
    EXPECT_EQ(pa::CLng(settings.GetSetting("window", "ROW2")), 2500);
  });
  script_.ClickItem("suiNN", "SHOWPROCESS");
  Check("shown", [&] {
    EXPECT_TRUE(d_.Chart.Visible());
    EXPECT_FLOAT_EQ(d_.Height(), height);
    EXPECT_FLOAT_EQ(d_.elaControls.RowHeight(2), 2500);
  });
  script_.CloseByFrame();
  p_.ShowMainForm();
  EXPECT_EQ(script_.Pending(), 0u);
}

// Drawing without patterns still sets up both series, with no points in them.
TEST_F(CommandsTest, NoPatternsGiveTwoEmptySeries) {
  d_.DrawChart("Header");
  EXPECT_EQ(d_.Chart.ChartGroups(1).SeriesCount(), 2);
  EXPECT_EQ(d_.Chart.ChartGroups(1).PointsCount(), 0);
  EXPECT_EQ(Header(), "Header");
  d_.ShowState(7);  // not a state: nothing changes
  EXPECT_EQ(Header(), "Header");
  EXPECT_EQ(d_.Chart.ChartGroups(1).SeriesCount(), 2);
}

TEST(FileDialog, TheNetworkFilterAsTheCommandsUseIt) {
  // This test has no fixture, so it brings its own script. The script is declared before the
  // object that uses it and is therefore destroyed after it.
  platform::ui::ScriptedDriver script;
  platform::ui::ScopedModalDriver use(script);
  const std::string path = ps::DataFolder() + "/a.Ctvn";
  // Two outcomes for two calls: the first picks the path under the second filter, the second
  // cancels.
  script.ChooseFile(path, 2).CancelFileDialog();
  std::string name, title, filter = "Cortivo Network (*.Ctvn)|*.Ctvn|All Files (*.*)|*.*";
  bool read_only = false;
  std::int32_t index = 1, flags = 0;
  EXPECT_TRUE(pu::ShowFileDialog(name, title, false, false, read_only, false, filter, index, "",
                                 "Cortivo Predictor", "Ctvn", -1, flags, 1));
  EXPECT_EQ(name, path);
  EXPECT_EQ(index, 2);
  // What comes back is the chosen filter, with a NUL between description and pattern. The length
  // is needed because the NUL would end a plain literal: 15 + 1 + 3 = 19 characters.
  EXPECT_EQ(filter, std::string("All Files (*.*)\0*.*", 19));
  EXPECT_FALSE(pu::ShowFileDialog(name, title, true, false, read_only, true, filter, index, "",
                                  "Cortivo Predictor", "Ctvn", -1, flags, 0));
  // Cancelling clears the name chosen before and sets the index to -1, so a caller cannot mistake
  // the old values for a new choice.
  EXPECT_EQ(name, "");
  EXPECT_EQ(index, -1);
  // A name of 300 characters must raise error 5 and not be cut short.
  std::string long_name(300, 'a');
  filter = "Cortivo Network (*.Ctvn)|*.Ctvn";
  EXPECT_EQ(testing::ErrorOf([&] {
              pu::ShowFileDialog(long_name, title, true, false, read_only, true, filter, index, "", "",
                                 "Ctvn", -1, flags, 0);
            }),
            5);
}

}  // namespace
}  // namespace ctvnptr
