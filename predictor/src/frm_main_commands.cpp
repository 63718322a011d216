// The prediction dialog's commands: the buttons and links that call the owner, the texts that
// tell the user what happened, the buttons the user may use in each state of the network, and
// the training chart (targets beside the network's answers, redrawn after each epoch).
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ctvnptr/frm_main.h"
#include "ctvnptr/predictor3.h"
#include "nnaddin/app_settings.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/safearray.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/msgbox.h"

namespace ctvnptr {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;
using pu::OptionItem;

namespace {

constexpr const char* kTitle = "Cortivo Predictor";
constexpr const char* kNetworkFilter = "Cortivo Network (*.Ctvn)|*.Ctvn|All Files (*.*)|*.*";
// Carries its own blanks on both sides, and the callers add one more in front, so two blanks
// separate it from the number before it.
constexpr const char* kWeightDelta = " Weight Delta: ";

template <class F>
void Step(F&& step) {
  try {
    step();
  } catch (...) {
  }
  pa::Err().Clear();
}

void Message(const std::string& text) { pu::MsgBox(text, pu::vbOKOnly, kTitle); }

// What an owner call raised, told to the user; the dialog goes on.
template <class F>
void Command(F&& body) {
  // Err is cleared before the message opens, so the error is not still pending while the box waits
  // for the user. Exceptions of other types are not caught here and reach the caller.
  try {
    body();
  } catch (const pa::Error& e) {
    pa::Err().Clear();
    Message(e.Description());
  } catch (const std::exception& e) {
    pa::Err().Clear();
    Message(e.what());
  }
}

// The message of a data code, for the training ("Training") or prediction ("Prediction") data;
// empty for a code without one.
std::string DataMessage(std::int16_t code, const std::string& data) {
  // Any data other than "Training" gets the prediction wording. Code 10 with "Prediction" gives
  // "Please enter prediction inputs", and code 4 has no text, so it gives an empty string.
  const std::string lower = data == "Training" ? "training" : "prediction";
  switch (code) {
    case 1:
      return "Input and output data must be located on the same spreadsheet.";
    case 2:
      return "It is not possible to use discrete range as the output.";
    case 3:
      return "Invalid data";
    case 5:
      return "Input and output ranges are not aligned";
    case 6:
      return "Range Address Error (" + data + " inputs)";
    case 7:
      return "Range Address Error (" + data + " outputs)";
    case 8:
      return "Only numeric cells are allowed (" + data + " inputs)";
    case 9:
      return "Only numeric cells are allowed (" + data + " outputs)";
    case 10:
      return "Please enter " + lower + " inputs";
    case 11:
      return "Please enter " + lower + " outputs";
    default:
      return "";
  }
}

// A number in the patterns "# ##0" and "# ##0.000...": fixed decimals, the blank before the
// last three whole digits when there are more; an empty pattern gives the general form.
std::string FormatNumber(double value, const std::string& pattern) {
  if (pattern.empty()) return pa::CStr(Variant(value));
  const std::size_t point = pattern.find('.');
  // The digits after the point in the pattern set the decimals: "# ##0.00" has 8 characters with
  // the point at index 5, giving 8 - 5 - 1 = 2. With it 12345.678 becomes "12345.68" and then "12
  // 345.68".
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(pattern.size() - point - 1);
  char buffer[512];
  // The sign is left out here so that it does not count among the whole digits. The largest double
  // has 309 of them, so the buffer leaves room for about 200 decimals.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
  std::string text = buffer;
  const std::size_t dot = text.find('.');
  std::string whole = text.substr(0, dot), rest = dot == std::string::npos ? "" : text.substr(dot);
  if (whole.size() > 3) whole.insert(whole.size() - 3, " ");
  // A negative value that rounds to zero loses its sign: -0.00001 with four decimals shows as
  // "0.0000".
  const bool negative = value < 0 && text.find_first_not_of("0.") != std::string::npos;
  return (negative ? "-" : "") + whole + rest;
}

}  // namespace

// Gives the pattern as many decimals as the user typed for the minimum weight delta, so the errors
// shown can be compared with it. "0.00001" has 7 characters with the point at index 1, which gives
// five zeros. Text without a point, or a value that cannot be converted, gives four decimals.
std::string frmMain::WeightDeltaFormat() {
  try {
    const std::string text = pa::CStr(suiNN.Item("WEIGHTDELTA").Value);
    const std::size_t point = text.find('.');
    if (point != std::string::npos) return "# ##0." + std::string(text.size() - point - 1, '0');
  } catch (...) {
    pa::Err().Clear();
  }
  return "# ##0.0000";
}

void frmMain::suiNNButtons_Click(OptionItem& item) {
  const std::string& key = item.Key();
  if (key == "NEW") {
    NewNetwork();
  } else if (key == "TRAINING") {
    // One button starts and stops, and the owner's state decides which, not the caption.
    if (m_Owner && m_Owner->State() == NETWORK_TRAINING)
      StopTraining();
    else
      StartTraining();
  } else if (key == "SAVE") {
    SaveNetworkFile();
  } else if (key == "LOAD") {
    LoadNetworkFile();
  } else if (key == "CLOSE") {
    Tag("CLOSE");
    HideDialog();
  }
}

void frmMain::suiPredictButtons_Click(OptionItem& item) {
  if (item.Key() == "PREDICT") {
    PredictValues();
  } else if (item.Key() == "CLOSE") {
    Tag("CLOSE");
    HideDialog();
  }
}

// The present network is deleted before the data is checked, so a data code leaves the user
// without the old network as well as the new one. Codes for which DataMessage has no text end
// silently.
void frmMain::NewNetwork() {
  Command([&] {
    if (!m_Owner) return;
    m_Owner->DeleteNetwork();
    const std::int16_t code = m_Owner->PrepareData();
    if (code == 0)
      m_Owner->CreateNetwork();
    else if (const std::string text = DataMessage(code, "Training"); !text.empty())
      Message(text);
  });
}

void frmMain::StartTraining() {
  Command([&] {
    if (!m_Owner) return;
    const std::int16_t code = m_Owner->PrepareData();
    if (code == 0) {
      // Must be set before TrainNetwork, because ShowEpoch uses this pattern for the epoch events
      // that follow.
      weight_delta_format_ = WeightDeltaFormat();
      m_Owner->TrainNetwork();
    } else if (code == 1 || code == 2 || code == 3 || code == 5) {
      Message(DataMessage(code, "Training"));
    }
  });
}

// Only passes the request on; the button changes back when a state event reaches ShowState.
void frmMain::StopTraining() {
  if (m_Owner) m_Owner->AbortTraining();
}

void frmMain::PredictValues() {
  Command([&] {
    if (!m_Owner) return;
    const std::int16_t code = m_Owner->CheckPredictData();
    if (code == 0)
      m_Owner->Predict();
    else if (const std::string text = DataMessage(code, "Prediction"); !text.empty())
      Message(text);
  });
}

// The codes of AlignRange are its own for 1 and 2: here 1 is the discrete range and 2 invalid
// data, whereas DataMessage gives those texts for 2 and 3. Codes 6 and 7 mean the same in both, so
// they share its texts.
void frmMain::AlignRanges(bool tops_buttoms) {
  Command([&] {
    if (!m_Owner) return;
    switch (m_Owner->AlignRange(tops_buttoms)) {
      case 1:
        Message(
            "Discrete range in the 'Training inputs' or 'Training outputs' fields can\u2019t be aligned "
            "automatically.\r\nPlease align the range manually.");
        break;
      case 2:
        Message("Invalid data");
        break;
      case 6:
        Message(DataMessage(6, "Training"));
        break;
      case 7:
        Message(DataMessage(7, "Training"));
        break;
      default:
        break;
    }
  });
}

void frmMain::SaveNetworkFile() { ChooseNetworkFile(true); }
void frmMain::LoadNetworkFile() { ChooseNetworkFile(false); }

// Serves both Save and Load, with save choosing the dialog's mode and the owner's call. A false
// result from the dialog ends the command without a message, and an error raised by the owner is
// shown by Command.
void frmMain::ChooseNetworkFile(bool save) {
  Command([&] {
    std::string file_name, file_title, filter = kNetworkFilter;
    bool read_only = false;
    std::int32_t filter_index = 1, flags = 0;
    if (!pu::ShowFileDialog(file_name, file_title, !save, false, read_only, !save, filter, filter_index, "",
                            kTitle, "Ctvn", -1, flags, save ? 1 : 0))
      return;
    if (!m_Owner) return;
    if (save)
      m_Owner->SaveNetwork(file_name);
    else
      m_Owner->LoadNetwork(file_name);
  });
}

// Header and buttons are updated in separate steps, so a header that cannot be set does not leave
// the buttons of the previous state. An unknown state changes nothing.
void frmMain::ShowState(std::int32_t state) {
  const auto header = [&](const std::string& text) { Step([&] { Chart.HeaderText(text); }); };
  switch (state) {
    case NO_NETWORK:
      header("No network");
      ShowNoNetwork();
      break;
    case NEW_NETWORK:
      header("Network created");
      ShowNetworkReady();
      break;
    case LOADED_NETWORK:
      header("Network loaded");
      ShowNetworkLoaded();
      break;
    case SAVED_NETWORK:
      header("Network saved");
      ShowNetworkReady();
      break;
    case TRAINED_NETWORK:
      Step([&] {
        Chart.HeaderText(
            "Training complete. Epochs: " + FormatNumber(m_Owner->LastTrainingEpochsCount(), "# ##0") + " " +
            kWeightDelta + FormatNumber(m_Owner->LastWeightsDelta(), "# ##0.0000"));
      });
      // Redraws with an empty header text, which leaves the summary set just above in place.
      ShowNetworkReady();
      break;
    case NETWORK_TRAINING:
      header("Training...");
      ShowTraining();
      break;
    default:
      break;
  }
}

// Builds the header for one epoch and redraws both series. Epoch 1250 with an error of 0.00012 and
// a five-decimal pattern reads "Epoch: 1 250  Weight Delta: 0.00012".
void frmMain::ShowEpoch(std::int32_t epoch, double error) {
  std::string text;
  Step([&] {
    text = "Epoch: " + FormatNumber(epoch, "# ##0") + " " + kWeightDelta +
           FormatNumber(error, weight_delta_format_);
  });
  Step([&] { Chart.HeaderText(text); });
  DrawChart(text);
}

// Sets the buttons of both bars in one call, so a state names each button and none keeps its
// setting from the state before. Each has its own step, so a failure on one does not hold back the
// rest.
void frmMain::SetButtons(bool new_on, bool training_on, const char* training_caption, bool save_on,
                         bool load_on, bool close_on, bool predict_on, bool predict_close_on) {
  Step([&] { suiNNButtons.Item("NEW").Enabled = new_on; });
  Step([&] {
    OptionItem& training = suiNNButtons.Item("TRAINING");
    training.Enabled = training_on;
    training.Caption = training_caption;
  });
  Step([&] { suiNNButtons.Item("SAVE").Enabled = save_on; });
  Step([&] { suiNNButtons.Item("LOAD").Enabled = load_on; });
  Step([&] { suiNNButtons.Item("CLOSE").Enabled = close_on; });
  Step([&] { suiPredictButtons.Item("PREDICT").Enabled = predict_on; });
  Step([&] { suiPredictButtons.Item("CLOSE").Enabled = predict_close_on; });
}

void frmMain::ShowNoNetwork() {
  ClearChart();
  SetButtons(true, false, "Start training", false, true, true, false, true);
}

void frmMain::ShowNetworkReady() {
  SetButtons(true, true, "Start training", true, true, true, true, true);
  DrawChart("");
}

// Differs from ShowNetworkReady in one point: training stays disabled for a network that came from
// a file.
void frmMain::ShowNetworkLoaded() {
  SetButtons(true, false, "Start training", true, true, true, true, true);
  DrawChart("");
}

// Leaves just the stop button usable. The chart is not redrawn here, since each epoch event does
// that.
void frmMain::ShowTraining() { SetButtons(false, true, "Stop training", false, false, false, false, false); }

void frmMain::ClearChart() {
  Step([&] {
    Chart.IsBatched(true);
    Chart.ChartGroups(1).SeriesCount(0);
  });
  // Ends batching in a step of its own, so a failure while clearing does not leave the chart
  // holding back its updates.
  Step([&] { Chart.IsBatched(false); });
}

// Takes the first column of the owner's outputs, one value per row, using the array's own bounds
// rather than assuming they start at 1.
std::vector<double> frmMain::TargetValues() {
  const Variant outputs = m_Owner->outputs();
  const pa::SafeArray& m = outputs.Array();
  std::vector<double> values;
  // The max keeps an empty dimension from turning into a huge size when a negative count is made
  // unsigned.
  values.reserve(static_cast<std::size_t>(std::max(0, m.UBound(1) - m.LBound(1) + 1)));
  for (std::int32_t i = m.LBound(1); i <= m.UBound(1); ++i) values.push_back(pa::CDbl(m.Get(i, m.LBound(2))));
  return values;
}

std::vector<double> frmMain::NetworkValues() { return m_Owner->FirstOutputsOfPatterns(); }

// Series 1 holds the targets and series 2 the network's answers, point for point by pattern.
// Without an owner, or with no patterns, both series are left with no points. An empty header
// keeps the text already shown.
void frmMain::DrawChart(const std::string& header) {
  Step([&] {
    Chart.IsBatched(true);
    pu::ChartGroup& group = Chart.ChartGroups(1);
    group.SeriesCount(2);
    const std::int32_t patterns = m_Owner ? m_Owner->PatternsCount() : 0;
    group.PointsCount(patterns);
    if (patterns > 0) {
      group.SetY(1, TargetValues());
      group.SetY(2, NetworkValues());
    }
    if (!header.empty()) Chart.HeaderText(header);
  });
  Step([&] { Chart.IsBatched(false); });
}

// Grows the form by the chart row's height, so the rows above keep their size. The height is the
// one HideLearningChart recorded, or 3000 if none was stored or it cannot be read.
void frmMain::ShowLearningChart() {
  Step([&] { Chart.Visible(true); });
  float height = 3000;
  Step([&] {
    height =
        static_cast<float>(pa::CLng(settings_->GetSetting("window", "ROW2", Variant(std::int32_t{3000}))));
  });
  Step([&] { Height(Height() + height); });
  Step([&] { elaControls.RowHeight(2, height); });
}

// With record, the row height is stored and taken off the form: a form of 5940 with a row of 2250
// shrinks to 3690, and showing the chart again brings it back to 5940. Without record the form
// keeps its height.
void frmMain::HideLearningChart(bool record) {
  if (record) {
    float height = 0;
    Step([&] {
      // Has to be read before the last step sets the row to 0. If reading fails, height stays 0
      // and the form is not shrunk.
      height = elaControls.RowHeight(2);
      settings_->SaveSetting("window", "ROW2", Variant(static_cast<std::int32_t>(std::lround(height))));
    });
    Step([&] { Height(Height() - height); });
  }
  Step([&] { Chart.Visible(false); });
  Step([&] { elaControls.RowHeight(2, 0); });
}

}  // namespace ctvnptr
