// frmMain: its items, its properties, its commands and its event handlers.
#include "ctvncls/frm_main.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/traced_procedure.h"
#include "ctvncls/classifier3.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "quietly.h"

namespace ctvncls {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;
using pu::OptionKind;

namespace {

// Sizes are in twips, like the margins further down: 4545 by 2055 is about 3.2 by 1.4 inches.
constexpr float kDesignWidth = 4545;
constexpr float kDesignHeight = 2055;
constexpr float kButtonBarHeight = 450;

// One line of the dialog. The key is what the properties, the event handlers and kMargins find an
// item by, so a renamed key has to be changed there too. A null value leaves the item's Value
// untouched.
struct Design {
  OptionKind kind;
  const char* caption;
  const char* key;
  int indent;
  const char* value;  // text items
  bool ticked;        // check boxes and option buttons
};

// The options, top to bottom.
constexpr Design kItems[] = {
    {OptionKind::Heading, "Data", "DATAGROUP", 0, nullptr, false},
    {OptionKind::TextBrowse, "Inputs:", "INPUTS", 1, "", false},
    {OptionKind::TextBrowse, "Outputs:", "OUTPUTS", 1, "", false},
    {OptionKind::Text, "Clusters:", "CLUSTERS", 1, "3", false},
    {OptionKind::Heading, "Neural network parameters", "NNPARAMSGROUP", 0, nullptr, false},
    {OptionKind::Text, "Start learning rate:", "LEARNINGRATE", 1, "0.5", false},
    {OptionKind::Text, "Epochs:", "EPOCHS", 1, "100", false},
    {OptionKind::Text, "Initial weights:", "INITIALWEIGHTS", 1, "0.3", false},
    {OptionKind::Text, "Start learning radius:", "STARTLEARNINGRADIUS", 1, "3", false},
    {OptionKind::DropDown, "Activation function:", "ACTIVATIONFUNCTION", 1, "", false},
    {OptionKind::CheckBox, "Use convex combination", "USECONVEX", 1, nullptr, true},
    {OptionKind::CheckBox, "Scale values", "SCALEVALUES", 1, nullptr, true},
    {OptionKind::CommandLink, "Set default values", "DEFAULTS", 1, nullptr, false},
    {OptionKind::Heading, "Output formatting parameters", "OUTPUTGROUP", 0, nullptr, false},
    {OptionKind::OptionButton, "to multiple columns", "SPLITMULTIPLE", 1, nullptr, false},
    {OptionKind::OptionButton, "to one column", "SPLITONE", 1, nullptr, true},
    {OptionKind::CheckBox, "Set autofilter", "AUTOFILTER", 1, nullptr, true},
    {OptionKind::CheckBox, "Draw charts", "DRAWCHARTS", 1, nullptr, true},
    {OptionKind::CheckBox, "Calculate averages", "AVERAGES", 1, nullptr, true},
    {OptionKind::CheckBox, "Calculate weighted averages", "WEIGHTEDAVERAGES", 1, nullptr, true},
    {OptionKind::CheckBox, "Calculate minimums", "MINIMUMS", 1, nullptr, true},
    {OptionKind::CheckBox, "Calculate maximums", "MAXIMUMS", 1, nullptr, true},
    {OptionKind::CheckBox, "Calculate cluster weight", "CLUSTERWEIGHTS", 1, nullptr, true},
    {OptionKind::CheckBox, "Set colors", "SETCOLORS", 1, nullptr, true},
    {OptionKind::CheckBox, "Sort by cluster", "SORTCLUSTERS", 1, nullptr, true},
    {OptionKind::CheckBox, "Convert table to range", "TABLETORANGE", 1, nullptr, true},
};

// The entries of the activation drop-down, with their codes as texts.
constexpr const char* kActivations[][3] = {
    {"Threshold function", "ZEROT", "1"},
    {"Hyperbolic tangent function", "TANH", "2"},
    {"Zero-based Log-Sigmoid Function", "EXP05", "3"},
    {"Log-Sigmoid Function", "EXP", "4"},
};

// The value fields that follow the list's width: its width less the margin, in twips.
constexpr std::pair<const char*, float> kMargins[] = {
    {"INPUTS", 1485},    {"OUTPUTS", 1365},       {"CLUSTERS", 1365},           {"LEARNINGRATE", 630},
    {"EPOCHS", 1440},    {"INITIALWEIGHTS", 960}, {"STARTLEARNINGRADIUS", 495}, {"ACTIVATIONFUNCTION", 600},
    {"USECONVEX", 2100}, {"SCALEVALUES", 2100},
};

// A held code against an entry's: as numbers when the item holds a number, as the exact
// characters when it holds text.
bool SameCode(const Variant& held, const Variant& entry) {
  // The drop-down stores codes as texts while the ActivationFunction setter stores a number, so
  // both kinds occur. A held text 2 matches the entry text 2 but not 2.0; a held number 2 matches
  // both.
  if (held.IsString()) return entry.IsString() && entry.AsString() == held.AsString();
  // An item that holds neither text nor number matches no entry.
  if (!held.IsNumber()) return false;
  try {
    return pa::CDbl(entry) == pa::CDbl(held);
  } catch (const pa::Error&) {
    // An entry whose text cannot be converted is simply not a match, so the search goes on.
    return false;
  }
}

}  // namespace

frmMain::frmMain() : Form("frmMain") {
  Caption("Cortivo Clusterizer");
  Width(kDesignWidth);
  Height(kDesignHeight);
  // At design the window stands in the middle of the screen.
  const pu::Screen& screen = pu::TheScreen();
  // On a screen 15360 wide the left edge is 10815 / 2 = 5407.5, cut to 5407. A screen narrower
  // than the form would give a negative edge, which is raised to 0 so that the window's corner
  // stays visible.
  Left(std::max(0.0f, std::trunc((screen.Width() - kDesignWidth) / 2)));
  Top(std::max(0.0f, std::trunc((screen.Height() - kDesignHeight) / 2)));

  elaAll.FillsForm(true);
  elaAll.Width(kDesignWidth);
  elaAll.Height(kDesignHeight);
  suiOptions.Container(&elaAll);
  suiButtons.Container(&elaAll);
  elaAll.Rows(2);
  elaAll.PlaceInRow(suiOptions, 0);
  elaAll.PlaceInRow(suiButtons, 1);
  // The list's row takes up the changes in height, while the button row keeps its fixed 450.
  elaAll.RowElastic(0, true);
  elaAll.RowHeight(1, kButtonBarHeight);

  const std::size_t count = std::size(kItems);
  for (std::size_t i = 0; i < count; ++i) {
    const Design& d = kItems[i];
    pu::OptionItem& item = suiOptions.Add(d.key, d.caption, d.kind);
    item.Indent = d.indent;
    // Values start as texts, also the numeric ones, because the fields are edited as text and
    // converted when a classification begins.
    if (d.value != nullptr) item.Value = Variant(d.value);
    item.Ticked = d.ticked;
    if (d.kind == OptionKind::CommandLink) item.Bold = true;
    if (d.kind == OptionKind::DropDown) {
      // Caption, key and code are copied from each table row, the code as text.
      for (const auto& entry : kActivations) item.Entries.push_back({entry[0], entry[1], Variant(entry[2])});
    }
    const bool last = i + 1 == count;
    // A separator follows each item except the last one and the OUTPUTGROUP heading. The
    // string_view makes this a comparison of characters and not of pointers.
    if (!last && std::string_view(d.key) != "OUTPUTGROUP") suiOptions.Add("", "", OptionKind::Separator);
  }
  suiButtons.Add("CLASSIFY", "Clusterize", OptionKind::Button);
  suiButtons.Add("CLOSE", "Close", OptionKind::Button);
  // The first fit of the fields is called directly, because the Resize handler is connected only
  // further down.
  elaAll_Resize();

  // The handlers are connected last, so filling the lists above does not call them. They capture
  // this, so the form has to stay at its address.
  suiButtons.Click = [this](pu::OptionItem& item) { suiButtons_Click(item); };
  suiOptions.Browse = [this](pu::OptionItem& item) { suiOptions_Browse(item); };
  suiOptions.Click = [this](pu::OptionItem& item) { suiOptions_Click(item); };
  suiOptions.AfterEdit = [this](pu::OptionItem& item, bool& cancel) { suiOptions_AfterEdit(item, cancel); };
  suiOptions.AfterDropDown = [this](pu::OptionItem& item) { suiOptions_AfterDropDown(item); };
  elaAll.Resize = [this] { elaAll_Resize(); };
}

frmMain::~frmMain() = default;

// Properties

std::string frmMain::Inputs() const { return pa::CStr(suiOptions.Item("INPUTS").Value); }
// The properties keep no copy of their own: they read and write the list items, as text. Whether a
// text is a usable number is settled in Classifier3::PrepareInputs.
void frmMain::Inputs(const std::string& text) { suiOptions.Item("INPUTS").Value = Variant(text); }
std::string frmMain::Outputs() const { return pa::CStr(suiOptions.Item("OUTPUTS").Value); }
void frmMain::Outputs(const std::string& text) { suiOptions.Item("OUTPUTS").Value = Variant(text); }
std::string frmMain::Clusters() const { return pa::CStr(suiOptions.Item("CLUSTERS").Value); }
void frmMain::Clusters(const std::string& text) { suiOptions.Item("CLUSTERS").Value = Variant(text); }
std::string frmMain::LearningRate() const { return pa::CStr(suiOptions.Item("LEARNINGRATE").Value); }
void frmMain::LearningRate(const std::string& text) { suiOptions.Item("LEARNINGRATE").Value = Variant(text); }
std::string frmMain::Epochs() const { return pa::CStr(suiOptions.Item("EPOCHS").Value); }
void frmMain::Epochs(const std::string& text) { suiOptions.Item("EPOCHS").Value = Variant(text); }
std::string frmMain::InitialWeights() const { return pa::CStr(suiOptions.Item("INITIALWEIGHTS").Value); }
void frmMain::InitialWeights(const std::string& text) {
  suiOptions.Item("INITIALWEIGHTS").Value = Variant(text);
}
std::string frmMain::StartLearningRadius() const {
  return pa::CStr(suiOptions.Item("STARTLEARNINGRADIUS").Value);
}
void frmMain::StartLearningRadius(const std::string& text) {
  suiOptions.Item("STARTLEARNINGRADIUS").Value = Variant(text);
}

std::int32_t frmMain::ActivationFunction() const {
  // The code is read and not the visible caption. CLng accepts both forms it may have, the text
  // from the drop-down and the number from the setter.
  return pa::CLng(suiOptions.Item("ACTIVATIONFUNCTION").Code);
}
void frmMain::ActivationFunction(std::int32_t code) {
  suiOptions.Item("ACTIVATIONFUNCTION").Code = Variant(code);
  // The caption has to follow the code, or the list would go on showing the earlier choice. A code
  // without an entry leaves the caption as it was.
  UpdateActivationCaption();
}

bool frmMain::UseConvex() const { return Ticked("USECONVEX"); }
void frmMain::UseConvex(bool ticked) { suiOptions.Item("USECONVEX").Ticked = ticked; }
bool frmMain::ScaleValues() const { return Ticked("SCALEVALUES"); }
void frmMain::ScaleValues(bool ticked) { suiOptions.Item("SCALEVALUES").Ticked = ticked; }

bool frmMain::Ticked(std::string_view key) const { return suiOptions.Item(key).Ticked; }

// The result is 1 for one column, and also when neither button is ticked.
std::int32_t frmMain::getOutputOption() const { return Ticked("SPLITMULTIPLE") ? 0 : 1; }

// Once the form is unloaded the answer comes from the field, so the word set while closing can
// still be read by ShowMainForm.
std::string frmMain::Answer() const { return WasUnloaded() ? answer_ : Tag(); }

// Both places get the word, because Answer reads one or the other depending on whether the form
// was unloaded.
void frmMain::SetAnswer(const std::string& word) {
  Tag(word);
  answer_ = word;
}

// Lifecycle

void frmMain::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.Form_Load");
  frame.Step([&] {
    // Created when the form loads and dropped in Form_Unload, so a reloaded form starts with a
    // fresh settings object.
    settings_ = std::make_unique<nnaddin::CAppSettings>(ErrHandler().Profile().ApplicationTitle);
    settings_->Init("Corvane", "CtvnCls3");
  });
  // Stored values override the defaults; the defaults fill what nothing stored.
  frame.Step([&] { RestoreWindowPosition(); });
  frame.Step([&] { SetDefaultValues(); });
  frame.Step([&] { LoadOptionValues(); });
  frame.Step([&] { LoadOutputOptions(); });
  frame.Exit();
}

void frmMain::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.Form_QueryUnload");
  // Nothing is saved; the unload goes on.
  frame.Step([&] {
    // Closing by the window's own menu passes no button handler, so the answer is set here.
    // Otherwise Answer would return the word of an earlier showing, such as INPUTS. An unload from
    // code keeps the answer already given.
    if (UnloadMode == pu::vbFormControlMenu) SetAnswer("CLOSE");
  });
  frame.Exit();
}

void frmMain::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.Form_Unload");
  frame.Step([&] { settings_.reset(); });
  // The unloaded form no longer points at its classifier, which may be destroyed before the last
  // reference to the form is gone.
  frame.Step([&] { owner_ = nullptr; });
  frame.Exit();
}

// Commands

void frmMain::suiButtons_Click(pu::OptionItem& item) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.suiButtons_Click");
  frame.Step([&] {
    // The comparison is by key and not by caption, so the button's text can change freely. Other
    // keys do nothing.
    if (item.Key() == "CLASSIFY") {
      Classify();
    } else if (item.Key() == "CLOSE") {
      CloseForm();
    }
  });
  frame.Exit();
}

// No clustering happens here. Hiding the form ends the modal Show in Classifier3::ShowMainForm,
// which then reads the answer and runs the classification.
void frmMain::Classify() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.Classify");
  frame.Step([&] { SaveOptionValues(); });
  frame.Step([&] { SaveOutputOptions(); });
  frame.Step([&] { SaveWindowPosition(); });
  // The answer has to be set before Hide, since the waiting caller reads it as soon as Show
  // returns.
  frame.Step([&] { SetAnswer("CLASSIFY"); });
  frame.Step([&] { Hide(); });
  frame.Exit();
}

// Unlike Classify, this saves only the window position, so option values edited since the last run
// are not stored.
void frmMain::CloseForm() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.CloseForm");
  frame.Step([&] { SaveWindowPosition(); });
  frame.Step([&] { SetAnswer("CLOSE"); });
  frame.Step([&] { Hide(); });
  frame.Exit();
}

void frmMain::suiOptions_Browse(pu::OptionItem& item) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.suiOptions_Browse");
  frame.Step([&] {
    if (item.Key() == "INPUTS") {
      BrowseInputs();
    } else if (item.Key() == "OUTPUTS") {
      BrowseOutputs();
    }
  });
  frame.Exit();
}

// The owner lets the user pick the range and shows the dialog again, with every value as it was.
void frmMain::BrowseInputs() {
  // The word is set before hiding for the same reason as in Classify. The form is hidden and not
  // unloaded, which is how its values survive until it is shown again.
  SetAnswer("INPUTS");
  Hide();
}

void frmMain::BrowseOutputs() {
  SetAnswer("OUTPUTS");
  Hide();
}

void frmMain::suiOptions_Click(pu::OptionItem& item) {
  const std::string& key = item.Key();
  // The two option buttons exclude each other by hand: the other one is cleared and the clicked
  // one set. Setting it explicitly keeps a button ticked when it is clicked a second time.
  if (key == "SPLITMULTIPLE") {
    // Each change is guarded on its own, so a failure in one does not prevent the other.
    Quietly([&] { suiOptions.Item("SPLITONE").Ticked = false; });
    Quietly([&] { suiOptions.Item("SPLITMULTIPLE").Ticked = true; });
  } else if (key == "SPLITONE") {
    Quietly([&] { suiOptions.Item("SPLITMULTIPLE").Ticked = false; });
    Quietly([&] { suiOptions.Item("SPLITONE").Ticked = true; });
  } else if (key == "DEFAULTS") {
    SetDefaultValues();
  }
}

void frmMain::suiOptions_AfterEdit(pu::OptionItem& item, bool& Cancel) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.suiOptions_AfterEdit");
  // The verdict goes back to the list through Cancel, and the step below reads it to decide on the
  // beep.
  frame.Step([&] { CheckTypedNumber(item, Cancel); });
  // The list gives the field its previous text back.
  frame.Step([&] {
    if (Cancel) pu::Beep();
  });
  frame.Exit();
}

void frmMain::suiOptions_AfterDropDown(pu::OptionItem& item) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.suiOptions_AfterDropDown");
  frame.Step([&] {
    // The user's choice changes the visible caption, while ActivationFunction reads the code, so
    // the code must be brought into line.
    if (item.Key() == "ACTIVATIONFUNCTION") UpdateActivationCode();
  });
  frame.Exit();
}

// Looks up the shown caption among the entries and takes over the code of the first match. Picking
// the hyperbolic tangent function, for example, stores the text 2. A caption that matches no entry
// leaves the code alone.
void frmMain::UpdateActivationCode() {
  Quietly([&] {
    pu::OptionItem& item = suiOptions.Item("ACTIVATIONFUNCTION");
    const std::string caption = pa::CStr(item.Value);
    for (const pu::OptionEntry& entry : item.Entries) {
      if (entry.caption == caption) {
        item.Code = entry.code;
        break;
      }
    }
  });
}

// The reverse of UpdateActivationCode: it finds the entry for the held code and shows its caption.
// Code 4, held as a number or as text, shows the log-sigmoid function.
void frmMain::UpdateActivationCaption() {
  Quietly([&] {
    pu::OptionItem& item = suiOptions.Item("ACTIVATIONFUNCTION");
    for (const pu::OptionEntry& entry : item.Entries) {
      if (SameCode(item.Code, entry.code)) {
        item.Value = Variant(entry.caption);
        break;
      }
    }
  });
}

void frmMain::elaAll_Resize() {
  // A width that comes out negative is refused by the list; that item keeps its width.
  for (const auto& field : kMargins) {
    // With a list 4545 wide, INPUTS gets 4545 - 1485 = 3060 and LEARNINGRATE gets 3915. Each field
    // has its own guard, so one refused width does not stop the fields after it.
    Quietly([&] { suiOptions.Item(field.first).Width(suiOptions.Width() - field.second); });
  }
}

}  // namespace ctvncls
