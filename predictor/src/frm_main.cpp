/*
 * Builds the prediction dialog and keeps its option lists in step with the stored settings. The
 * constructor lays out the pages, fills the lists and attaches the handlers; Owner then subscribes
 * to the predictor's events. The first state event loads the form, and Form_Load creates settings_
 * and restores the values over the defaults. From then on state and epoch events update the
 * buttons and chart, while the accessors read and write the list items directly. Leaving the
 * dialog goes through HideDialog, whose callers first put the reason in Tag. settings_ lives from
 * Form_Load to Form_Unload, so code that reads or saves settings must run between the two.
 */
#include "ctvnptr/frm_main.h"

#include <cmath>
#include <utility>

#include "ctvnptr/predictor3.h"
#include "nnaddin/app_settings.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/ui/screen.h"

namespace ctvnptr {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;
using pu::OptionItem;
using pu::OptionKind;

namespace {

// The keys of the stored option values, in the order they are read and written.
constexpr const char* kValueKeys[] = {"INITWEIGHTS", "LEARNINGRATE", "MOMENTUM", "WEIGHTDELTA", "EPOCHS",
                                      "TFTYPE",      "INPUTS",       "OUTPUTS",  "NEURONSCOUNT"};

// The width an item gives up to its list: the resize handlers set the item to the list's width
// less this margin. In a list 4500 wide, the training INPUTS item with margin 990 becomes 3510
// wide.
struct Margin {
  const char* key;
  float margin;
};
constexpr Margin kNNMargins[] = {{"INPUTS", 990},        {"OUTPUTS", 915},     {"INITWEIGHTS", 1065},
                                 {"LEARNINGRATE", 1125}, {"MOMENTUM", 1305},   {"WEIGHTDELTA", 555},
                                 {"EPOCHS", 1025},       {"TFTYPE", 735},      {"SCALEVALUES", 2235},
                                 {"SHOWPROCESS", 2235},  {"NEURONSCOUNT", 150}};
constexpr Margin kPredictMargins[] = {{"INPUTS", 480}, {"OUTPUTS", 360}};

// A step that fails is skipped; the dialog goes on with what it had.
template <class F>
void Step(F&& step) {
  try {
    step();
  } catch (...) {
  }
  // Runs after success as well as failure, so no step leaves an error behind for the next one to
  // find.
  pa::Err().Clear();
}

}  // namespace

// Builds the controls without touching settings_, which does not exist before Form_Load. What is
// set here is therefore the fallback for settings that were never stored.
frmMain::frmMain() : Form("frmMain") {
  Caption("Cortivo Predictor");
  Width(4650);
  Height(5940);

  elaControls.FillsForm(true);
  elaControls.Rows(3);
  for (pu::Control* c : {static_cast<pu::Control*>(&elaNNBorder),
                         static_cast<pu::Control*>(&elaPredictBorder), static_cast<pu::Control*>(&elaChart)})
    c->Container(&elaControls);
  elaControls.PlaceInRow(elaNNBorder, 0);
  elaControls.PlaceInRow(elaPredictBorder, 1);
  elaControls.PlaceInRow(elaChart, 2);
  // Row 0 takes the height the two fixed rows leave over. With the form at 5940 and the rows at
  // 1650 and 2250, that is at most 2040.
  elaControls.RowElastic(0, true);
  elaControls.RowHeight(1, 1650);
  elaControls.RowHeight(2, 2250);

  // Each page: its option list over its button bar of 330 twips, in a bordered container.
  const auto lay_out_page = [](auto& border, auto& page, auto& list, auto& buttons) {
    page.Container(&border);
    border.Rows(1);
    border.RowElastic(0, true);
    border.PlaceInRow(page, 0);
    list.Container(&page);
    buttons.Container(&page);
    page.Rows(2);
    page.RowElastic(0, true);
    page.RowHeight(1, 330);
    page.PlaceInRow(list, 0);
    page.PlaceInRow(buttons, 1);
  };
  lay_out_page(elaNNBorder, elaNN, suiNN, suiNNButtons);
  lay_out_page(elaPredictBorder, elaPredict, suiPredict, suiPredictButtons);

  Chart.Container(&elaChart);
  elaChart.Rows(1);
  elaChart.RowElastic(0, true);
  elaChart.PlaceInRow(Chart, 0);

  // The network page, a thin separator between each two items.
  bool first = true;
  // Puts a separator before each item but the first. The callers finish with the returned item
  // before they add the next one, so no reference is used after the list has grown.
  auto add = [&](const char* key, const std::string& caption, OptionKind kind) -> OptionItem& {
    if (!first) suiNN.Add("", "", OptionKind::Separator);
    first = false;
    return suiNN.Add(key, caption, kind);
  };
  add("TRAININGPARAMETERS", "Training parameters", OptionKind::Heading).Bold = true;
  add("INPUTS", "Training  inputs:", OptionKind::TextBrowse).Value = "";
  add("OUTPUTS", "Training outputs:", OptionKind::TextBrowse).Value = "";
  add("ALIGN", "Align by input range" + std::string(20, ' '), OptionKind::CommandLink);
  add("ALIGNTOPSBUTTOMS", "Align upper and lower range limit", OptionKind::CommandLink);
  add("SCALEVALUES", "Scale input and output values", OptionKind::CheckBox).Ticked = true;
  add("WEIGHTDELTA", "Minimum weight delta:", OptionKind::Text);
  add("EPOCHS", "Limit of epochs:", OptionKind::Text);
  add("SHOWPROCESS", "Show learning process", OptionKind::CheckBox).Ticked = true;
  OptionItem& options = add("OPTIONS", "Neural network parameters (for advanced users)", OptionKind::Heading);
  options.Bold = true;
  options.Expanded = true;
  add("INITWEIGHTS", "Initial Weights:", OptionKind::Text);
  add("LEARNINGRATE", "Learning rate:", OptionKind::Text);
  add("MOMENTUM", "Momentum:", OptionKind::Text);
  OptionItem& tftype = add("TFTYPE", "Activation function:", OptionKind::DropDown);
  // Each entry pairs the caption the user sees with the code that ActivationFunction returns as a
  // number. The caption is also what gets stored, so changing one here means settings saved with
  // the old caption no longer match an entry.
  tftype.Entries = {{"Threshold function", "1", Variant("1")},
                    {"Hyperbolic tangent function", "2", Variant("2")},
                    {"Zero-based Log-sigmoid function", "3", Variant("3")},
                    {"Log-sigmoid function", "4", Variant("4")},
                    {"Bipolar sigmoid function", "5", Variant("5")}};
  add("NEURONSCOUNT", "Neurons in hidden layer:", OptionKind::Text);
  add("SETDEFAULT", "Set default values", OptionKind::CommandLink).Bold = true;
  // Must follow the items above: it looks them up by key and searches the TFTYPE entries for the
  // default function.
  SetDefaultValues();

  for (auto [key, caption] :
       {std::pair{"NEW", "New"}, std::pair{"TRAINING", "Start training"}, std::pair{"SAVE", "Save"},
        std::pair{"LOAD", "Load"}, std::pair{"CLOSE", "Close"}})
    suiNNButtons.Add(key, caption, OptionKind::Button).Bold = true;
  // The button is hidden but stays in the list, because SetButtons and the click handler still
  // look for its key.
  suiNNButtons.Item("CLOSE").Visible = false;

  suiPredict.Add("", "", OptionKind::Separator);
  suiPredict.Add("INPUTS", "Prediction inputs:", OptionKind::TextBrowse).Value = "";
  suiPredict.Add("", "", OptionKind::Separator);
  suiPredict.Add("OUTPUTS", "Prediction outputs:", OptionKind::TextBrowse).Value = "";
  suiPredict.Add("", "", OptionKind::Separator);
  suiPredictButtons.Add("PREDICT", "Predict", OptionKind::Button).Bold = true;
  suiPredictButtons.Add("CLOSE", "Close", OptionKind::Button).Bold = true;

  // The handlers are attached once the lists are filled, so none of the values set above can run
  // them.
  suiNN.AfterEdit = [this](OptionItem& item, bool& cancel) { suiNN_AfterEdit(item, cancel); };
  suiNN.AfterDropDown = [this](OptionItem& item) { suiNN_AfterDropDown(item); };
  suiNN.Browse = [this](OptionItem& item) { suiNN_Browse(item); };
  suiPredict.Browse = [this](OptionItem& item) { suiPredict_Browse(item); };
  suiNN.Click = [this](OptionItem& item) { suiNN_Click(item); };
  suiNNButtons.Click = [this](OptionItem& item) { suiNNButtons_Click(item); };
  suiPredictButtons.Click = [this](OptionItem& item) { suiPredictButtons_Click(item); };
  elaNN.Resize = [this] { elaNN_Resize(); };
  elaPredict.Resize = [this] { elaPredict_Resize(); };
}

// Ends the subscription, whose callback holds this dialog's address and must not outlive it.
frmMain::~frmMain() { Owner(nullptr); }

// Moves the dialog to another owner, or to none when given null. The old subscription is ended
// while m_Owner still points to the object that issued the cookie. Setting the same owner twice
// therefore leaves one subscription, not two. A cookie of 0 means there is nothing to end.
void frmMain::Owner(Predictor3* owner) {
  if (m_Owner && cookie_) m_Owner->Events().Unadvise(cookie_);
  cookie_ = 0;
  m_Owner = owner;
  if (m_Owner) {
    cookie_ = m_Owner->Events().Advise(
        [this](const pa::EventInfo& event, std::vector<Variant>& args) { OnOwnerEvent(event, args); });
  }
}

void frmMain::OnOwnerEvent(const pa::EventInfo& event, std::vector<Variant>& args) {
  // The first state the owner reports loads the dialog, so that everything it shows has been
  // restored before it is shown.
  if (event.id == kOnStateChanged) {
    // Loading has to come before ShowState, since Form_Load puts back the values and the window
    // size that the state is shown with.
    if (!IsLoaded()) pu::Load(*this);
    ShowState(pa::CLng(args.at(0)));
  } else if (event.id == kOnEpochEnd) {
    ShowEpoch(pa::CLng(args.at(0)), pa::CDbl(args.at(1)));
  }
}

// The order matters: the defaults are set first, and the loading steps then pass each item's
// current value as the fallback, so a key that was never stored keeps its default. While
// loaded_flag_ is false, a click on SHOWPROCESS hides the chart without recording its height.
void frmMain::Form_Load() {
  loaded_flag_ = false;
  settings_ = std::make_unique<nnaddin::CAppSettings>("CtvnPtr");
  Step([&] { settings_->Init("Corvane", "CtvnPtr3"); });
  SetDefaultValues();
  LoadOptionValues();
  RestoreWindowPosition();
  loaded_flag_ = true;
}

// The SHOWPROCESS tick is restored here, on activation, and not with the other options in
// LoadOptionValues.
void frmMain::Form_Activate() { RestoreShowProcess(); }

// Closing from the window's own menu is turned into hiding: cancel keeps the form loaded, and Tag
// says it was closed. Other unload modes pass through and reach Form_Unload.
void frmMain::Form_QueryUnload(int& cancel, int unload_mode) {
  if (unload_mode != pu::vbFormControlMenu) return;
  Tag("CLOSE");
  cancel = 1;
  HideDialog();
}

void frmMain::Form_Unload(int&) {
  // Unsubscribing comes first, because a later state event would find the form not loaded and load
  // it again.
  Owner(nullptr);
  settings_.reset();
}

// The numeric accessors convert what the list holds at the moment of the call, so they raise an
// error when the item's text is not a number. suiNN_AfterEdit keeps such text out while the user
// edits.
std::int32_t frmMain::NeuronsCount() { return pa::CLng(suiNN.Item("NEURONSCOUNT").Value); }
std::int32_t frmMain::EpochsCount() { return pa::CLng(suiNN.Item("EPOCHS").Value); }
double frmMain::MinimumWeightsDelta() { return pa::CDbl(suiNN.Item("WEIGHTDELTA").Value); }
double frmMain::InitialWeights() { return pa::CDbl(suiNN.Item("INITWEIGHTS").Value); }
double frmMain::LearningRate() { return pa::CDbl(suiNN.Item("LEARNINGRATE").Value); }
double frmMain::Momentum() { return pa::CDbl(suiNN.Item("MOMENTUM").Value); }
bool frmMain::ScaleValues() { return suiNN.Item("SCALEVALUES").Ticked; }
void frmMain::ScaleValues(bool ticked) { suiNN.Item("SCALEVALUES").Ticked = ticked; }
std::string frmMain::inputs() { return pa::CStr(suiNN.Item("INPUTS").Value); }
void frmMain::inputs(const std::string& address) { suiNN.Item("INPUTS").Value = address; }
std::string frmMain::outputs() { return pa::CStr(suiNN.Item("OUTPUTS").Value); }
void frmMain::outputs(const std::string& address) { suiNN.Item("OUTPUTS").Value = address; }
std::string frmMain::PredictInputs() { return pa::CStr(suiPredict.Item("INPUTS").Value); }
void frmMain::PredictInputs(const std::string& address) { suiPredict.Item("INPUTS").Value = address; }
std::string frmMain::PredictOutputs() { return pa::CStr(suiPredict.Item("OUTPUTS").Value); }
void frmMain::PredictOutputs(const std::string& address) { suiPredict.Item("OUTPUTS").Value = address; }
// Reads Code and not Value, because Value holds the caption of the chosen entry.
std::int32_t frmMain::ActivationFunction() { return pa::CLng(suiNN.Item("TFTYPE").Code); }

// Sets caption and code together from the entry whose code equals func; 2, for example, selects
// "Hyperbolic tangent function". A code that no entry has falls back to FUNC_EXP05 by one more
// call, and the test before that call stops the recursion should that entry be absent too.
void frmMain::SelectActivationFunction(std::int32_t func) {
  OptionItem& item = suiNN.Item("TFTYPE");
  for (const pu::OptionEntry& entry : item.Entries) {
    if (pa::CLng(entry.code) == func) {
      item.Value = entry.caption;
      item.Code = entry.code;
      return;
    }
  }
  if (func != FUNC_EXP05) SelectActivationFunction(FUNC_EXP05);
}

// The reverse of SelectActivationFunction: finds the code for the caption now shown. It is needed
// after anything that sets the caption alone, such as a stored value or the user's choice. A
// caption without an entry leaves Code as it was.
void frmMain::UpdateActivationCode() {
  OptionItem& item = suiNN.Item("TFTYPE");
  const std::string shown = pa::CStr(item.Value);
  for (const pu::OptionEntry& entry : item.Entries) {
    if (entry.caption == shown) {
      item.Code = entry.code;
      return;
    }
  }
}

// Also runs for the "Set default values" link, so it leaves the range addresses and the
// SHOWPROCESS tick alone.
void frmMain::SetDefaultValues() {
  suiNN.Item("INITWEIGHTS").Value = 0.3;
  suiNN.Item("LEARNINGRATE").Value = 0.3;
  suiNN.Item("MOMENTUM").Value = 0.6;
  suiNN.Item("WEIGHTDELTA").Value = 0.0001;
  suiNN.Item("EPOCHS").Value = std::int32_t{10000};
  SelectActivationFunction(FUNC_EXP05);
  suiNN.Item("SCALEVALUES").Ticked = true;
  suiNN.Item("NEURONSCOUNT").Value = std::int32_t{0};
}

// Flags are stored as "1" or "0", and any nonzero number reads as true. default_value applies when
// GetSetting returns it for the key; a read or conversion that raises gives false instead.
bool frmMain::GetBooleanSetting(const std::string& section, const std::string& key, bool default_value) {
  try {
    const Variant v = settings_->GetSetting(section, key, Variant(default_value ? "1" : "0"));
    return pa::CLng(v) != 0;
  } catch (...) {
    pa::Err().Clear();
    return false;
  }
}

void frmMain::SaveBooleanSetting(const std::string& section, const std::string& key, bool value) {
  settings_->SaveSetting(section, key, Variant(value ? "1" : "0"));
}

// Each key has its own step, so one unreadable value does not keep the rest from loading.
void frmMain::LoadOptionValues() {
  for (const char* key : kValueKeys) {
    Step([&] {
      OptionItem& item = suiNN.Item(key);
      item.Value = settings_->GetSetting("nnvalues", key, item.Value);
    });
  }
  // TFTYPE is stored as a caption, so its code has to be looked up again once the loop has put the
  // caption back.
  Step([&] { UpdateActivationCode(); });
  Step([&] { ScaleValues(GetBooleanSetting("nnvalues", "SCALEVALUES", ScaleValues())); });
  for (const char* key : {"INPUTS", "OUTPUTS"}) {
    Step([&] {
      OptionItem& item = suiPredict.Item(key);
      item.Value = settings_->GetSetting("prvalues", key, item.Value);
    });
  }
}

// Writes the keys that LoadOptionValues and RestoreShowProcess read back. The values go out as
// text, and for TFTYPE that text is the caption, not the code.
void frmMain::SaveOptionValues() {
  for (const char* key : kValueKeys)
    Step([&] { settings_->SaveSetting("nnvalues", key, Variant(pa::CStr(suiNN.Item(key).Value))); });
  Step([&] { SaveBooleanSetting("nnvalues", "SHOWPROCESS", suiNN.Item("SHOWPROCESS").Ticked); });
  Step([&] { SaveBooleanSetting("nnvalues", "SCALEVALUES", suiNN.Item("SCALEVALUES").Ticked); });
  for (const char* key : {"INPUTS", "OUTPUTS"})
    Step([&] { settings_->SaveSetting("prvalues", key, Variant(pa::CStr(suiPredict.Item(key).Value))); });
}

void frmMain::RestoreWindowPosition() {
  const pu::Screen& screen = pu::TheScreen();
  // Centred by default: half the free width (and height), the half truncated.
  Step([&] {
    // On a screen 15360 wide a form of 4650 leaves 10710, so the default left is 5355. If 10711
    // were left, the half of 5355.5 would be cut to 5355.
    const double centred = std::trunc(std::nearbyint(screen.Width() - Width()) / 2);
    Left(static_cast<float>(pa::CDbl(settings_->GetSetting("window", "left", Variant(centred)))));
  });
  Step([&] {
    const double centred = std::trunc(std::nearbyint(screen.Height() - Height()) / 2);
    Top(static_cast<float>(pa::CDbl(settings_->GetSetting("window", "top", Variant(centred)))));
  });
  Step([&] {
    Width(static_cast<float>(pa::CDbl(settings_->GetSetting("window", "width", Variant(Width())))));
  });
  Step([&] {
    Height(static_cast<float>(pa::CDbl(settings_->GetSetting("window", "height", Variant(Height())))));
  });
  // The unfolded state of the advanced options belongs to the window's look but is kept under
  // "nnvalues". Without a stored value it is 1, unfolded; any number other than 1 folds it.
  Step([&] {
    suiNN.Item("OPTIONS").Expanded =
        pa::CLng(settings_->GetSetting("nnvalues", "OPTIONS", Variant(std::int32_t{1}))) == 1;
  });
}

// The chart row's height is not saved here; HideLearningChart stores it at the moment the user
// hides the chart.
void frmMain::SaveWindowPosition() {
  Step([&] { settings_->SaveSetting("window", "left", Variant(static_cast<double>(Left()))); });
  Step([&] { settings_->SaveSetting("window", "top", Variant(static_cast<double>(Top()))); });
  Step([&] { settings_->SaveSetting("window", "width", Variant(static_cast<double>(Width()))); });
  Step([&] { settings_->SaveSetting("window", "height", Variant(static_cast<double>(Height()))); });
  Step([&] {
    settings_->SaveSetting("nnvalues", "OPTIONS",
                           Variant(std::int32_t{suiNN.Item("OPTIONS").Expanded ? 1 : 0}));
  });
}

void frmMain::RestoreShowProcess() {
  loaded_flag_ = false;
  Step([&] {
    OptionItem& item = suiNN.Item("SHOWPROCESS");
    const bool was = item.Ticked;
    item.Ticked = GetBooleanSetting("nnvalues", "SHOWPROCESS", item.Ticked);
    // The chart is touched only when the tick changes, because ShowLearningChart adds the chart's
    // height to the form on each call. The constructor starts with the tick set and the chart row
    // open, so a stored "1" needs no work. For a stored "0" the chart is hidden without recording:
    // the restored form height was already reduced when the user hid the chart.
    if (item.Ticked != was) {
      if (item.Ticked)
        ShowLearningChart();
      else
        HideLearningChart(false);
    }
  });
  loaded_flag_ = true;
}

// Training is aborted before the dialog disappears, since the button that stops it goes with it.
// Settings are saved on each hide, so choosing a range through Browse saves them too.
void frmMain::HideDialog() {
  if (m_Owner && m_Owner->State() == NETWORK_TRAINING) m_Owner->AbortTraining();
  SaveWindowPosition();
  SaveOptionValues();
  Hide();
}

// Refuses an edit by setting cancel when the text is outside the item's range; the limits
// themselves are allowed. A learning rate of "1" is refused because the top is 0.999999, while a
// momentum of "0" passes. NEURONSCOUNT accepts 0, which is also its default. Items not named here,
// such as the addresses, are accepted unchecked, but a value that cannot become text is refused.
void frmMain::suiNN_AfterEdit(OptionItem& item, bool& cancel) {
  const nnaddin::CValidation validation(nnaddin::CValidation::Bounds::Included);
  std::string text;
  try {
    text = pa::CStr(item.Value);
  } catch (...) {
    pa::Err().Clear();
    cancel = true;
    return;
  }
  const std::string& key = item.Key();
  bool valid = true;
  if (key == "WEIGHTDELTA" || key == "LEARNINGRATE" || key == "INITWEIGHTS") {
    valid = validation.ValidateDoubleRange(text, 0.000001, 0.999999);
  } else if (key == "MOMENTUM") {
    valid = validation.ValidateDoubleRange(text, 0, 0.999999);
  } else if (key == "EPOCHS") {
    valid = validation.ValidateLongRange(text, 1, 999999);
  } else if (key == "NEURONSCOUNT") {
    valid = validation.ValidateLongRange(text, 0, 999999);
  }
  cancel = !valid;
}

void frmMain::suiNN_AfterDropDown(OptionItem& item) {
  if (item.Key() == "TFTYPE") UpdateActivationCode();
}

// The dialog does not pick the range itself: it notes in Tag which field is wanted and hides. The
// prediction list does the same with tags of its own, so the four fields can be told apart.
void frmMain::suiNN_Browse(OptionItem& item) {
  if (item.Key() == "INPUTS")
    Tag("TRAININGINPUTS");
  else if (item.Key() == "OUTPUTS")
    Tag("TRAININGOUTPUTS");
  else
    return;
  HideDialog();
}

void frmMain::suiPredict_Browse(OptionItem& item) {
  if (item.Key() == "INPUTS")
    Tag("PREDICTIONINPUTS");
  else if (item.Key() == "OUTPUTS")
    Tag("PREDICTIONOUTPUTS");
  else
    return;
  HideDialog();
}

void frmMain::suiNN_Click(OptionItem& item) {
  const std::string& key = item.Key();
  if (key == "SETDEFAULT") {
    SetDefaultValues();
  } else if (key == "ALIGN" || key == "ALIGNTOPSBUTTOMS") {
    AlignRanges(key == "ALIGNTOPSBUTTOMS");
  } else if (key == "SHOWPROCESS") {
    // Ticked is taken as the state after the click. Once loading is over, hiding also records the
    // row height, so that the next show can bring it back.
    if (item.Ticked)
      ShowLearningChart();
    else
      HideLearningChart(loaded_flag_);
  }
}

// Each item is sized in its own step, so a width that one item refuses does not stop the others.
void frmMain::elaNN_Resize() {
  for (const Margin& m : kNNMargins) Step([&] { suiNN.Item(m.key).Width(suiNN.Width() - m.margin); });
}

void frmMain::elaPredict_Resize() {
  for (const Margin& m : kPredictMargins)
    Step([&] { suiPredict.Item(m.key).Width(suiPredict.Width() - m.margin); });
}

}  // namespace ctvnptr
