// frmMain's settings: the window's place and the options kept per user in the registry, the
// defaults, and the number checks of typed and of stored values. One unreadable or unwritable
// key does not stop the others: each statement that fails is skipped.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/traced_procedure.h"
#include "ctvncls/classifier3.h"
#include "ctvncls/frm_main.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "quietly.h"

namespace ctvncls {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;

namespace {

constexpr const char* kWindow = "window";
constexpr const char* kValues = "values";

// The text items, in the order they are read and written.
constexpr const char* kTextItems[] = {"INPUTS", "OUTPUTS",        "CLUSTERS",           "LEARNINGRATE",
                                      "EPOCHS", "INITIALWEIGHTS", "STARTLEARNINGRADIUS"};
constexpr const char* kHeadings[] = {"DATAGROUP", "NNPARAMSGROUP", "OUTPUTGROUP"};
constexpr const char* kReportBoxes[] = {"AUTOFILTER",   "DRAWCHARTS",  "AVERAGES",       "WEIGHTEDAVERAGES",
                                        "MINIMUMS",     "MAXIMUMS",    "CLUSTERWEIGHTS", "SETCOLORS",
                                        "SORTCLUSTERS", "TABLETORANGE"};

// A number item's check: a value strictly between the bounds, whole (rounded half to even) or
// not; what replaces a stored value that fails it.
struct NumberCheck {
  // Serves both as the option item's key and as the name of its value in the registry.
  const char* key;
  bool whole;
  // The bounds themselves are refused: with 1 and 999, CLUSTERS takes 2 to 998, so 1 is turned
  // down.
  double low;
  double high;
  double replacement;
};

// In the order stored values are checked.
constexpr NumberCheck kChecks[] = {
    {"LEARNINGRATE", false, 0.00001, 0.99999, 0.5},
    {"INITIALWEIGHTS", false, 0.00001, 0.99999, 0.3},
    {"EPOCHS", true, 1, 99999, 100},
    {"STARTLEARNINGRADIUS", true, 1, 999, 3},
    {"CLUSTERS", true, 1, 999, 3},
};

// Compares the characters, not the pointers, since one side is a string_view. Null means that the
// item has no number check, as for INPUTS and OUTPUTS.
const NumberCheck* CheckOf(std::string_view key) {
  for (const NumberCheck& check : kChecks)
    if (key == check.key) return &check;
  return nullptr;
}

bool Accepted(const NumberCheck& check, const std::string& text) {
  const nnaddin::CValidation validation(nnaddin::CValidation::Bounds::Excluded);
  if (check.whole) {
    return validation.ValidateLongRange(text, static_cast<std::int32_t>(check.low),
                                        static_cast<std::int32_t>(check.high));
  }
  return validation.ValidateDoubleRange(text, check.low, check.high);
}

Variant Number(const NumberCheck& check, double value) {
  return check.whole ? Variant(static_cast<std::int32_t>(value)) : Variant(value);
}

}  // namespace

const nnaddin::CAppSettings& frmMain::Settings() const {
  // Raised and not returned as null, so that a caller inside Quietly just skips its statement
  // while settings_ is unset.
  if (!settings_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *settings_;
}

// The form's present edge is passed as the default, so a name with nothing stored leaves that edge
// where it is. A stored text that CSng cannot read raises, and the edge then keeps its value too.
void frmMain::RestoreWindowPosition() {
  // Where the user left it, unchecked against the screen.
  Quietly([&] { Left(pa::CSng(Settings().GetSetting(kWindow, "left", Variant(Left())))); });
  Quietly([&] { Top(pa::CSng(Settings().GetSetting(kWindow, "top", Variant(Top())))); });
  Quietly([&] { Width(pa::CSng(Settings().GetSetting(kWindow, "width", Variant(Width())))); });
  Quietly([&] { Height(pa::CSng(Settings().GetSetting(kWindow, "height", Variant(Height())))); });
}

void frmMain::SaveWindowPosition() {
  Quietly([&] { Settings().SaveSetting(kWindow, "left", Variant(Left())); });
  Quietly([&] { Settings().SaveSetting(kWindow, "top", Variant(Top())); });
  Quietly([&] { Settings().SaveSetting(kWindow, "width", Variant(Width())); });
  Quietly([&] { Settings().SaveSetting(kWindow, "height", Variant(Height())); });
}

// The numbers repeat the replacements in kChecks (0.5, 100, 0.3 and 3), so a change in one place
// needs the same change in the other.
void frmMain::SetDefaultValues() {
  // The clusters, the ranges and the report's options keep their values; nothing is saved.
  Quietly([&] { suiOptions.Item("LEARNINGRATE").Value = Variant(0.5); });
  Quietly([&] { suiOptions.Item("EPOCHS").Value = Variant(std::int32_t{100}); });
  Quietly([&] { suiOptions.Item("INITIALWEIGHTS").Value = Variant(0.3); });
  Quietly([&] { suiOptions.Item("STARTLEARNINGRADIUS").Value = Variant(std::int32_t{3}); });
  Quietly([&] { suiOptions.Item("USECONVEX").Ticked = true; });
  Quietly([&] { suiOptions.Item("SCALEVALUES").Ticked = true; });
  Quietly([&] { suiOptions.Item("ACTIVATIONFUNCTION").Code = Variant("3"); });
  UpdateActivationCaption();
}

// The item's present value is passed as the default, so a name with nothing stored leaves the item
// as it was.
void frmMain::LoadOptionValues() {
  for (const char* key : kTextItems) {
    Quietly([&] {
      pu::OptionItem& item = suiOptions.Item(key);
      item.Value = Settings().GetSetting(kValues, key, item.Value);
    });
  }
  // Has to follow the loop above, because it checks what the items hold now, not the registry. A
  // replaced value reaches the registry with the next SaveOptionValues.
  ValidateStoredValues();
  for (const char* key : {"USECONVEX", "SCALEVALUES"}) {
    Quietly([&] {
      pu::OptionItem& item = suiOptions.Item(key);
      item.Ticked = GetBooleanSetting(kValues, key, item.Ticked);
    });
  }
  Quietly([&] {
    pu::OptionItem& item = suiOptions.Item("ACTIVATIONFUNCTION");
    item.Code = Settings().GetSetting(kValues, "ACTIVATIONFUNCTION", item.Code);
  });
  // Only a stored 1 expands a heading.
  for (const char* key : kHeadings) {
    Quietly([&] {
      // With nothing stored the default 1 expands the heading; a stored 0 or 2 collapses it.
      const Variant state = Settings().GetSetting(kValues, key, Variant(std::int16_t{1}));
      suiOptions.Item(key).Expanded = pa::IsTrue(pa::Eq(state, Variant(std::int16_t{1})));
    });
  }
  UpdateActivationCaption();
}

// A failed check overwrites the item: a stored 0 for CLUSTERS is not above 1 and becomes 3. An
// accepted value keeps the type in which it was read, whereas CheckTypedNumber converts it to a
// number.
void frmMain::ValidateStoredValues() {
  for (const NumberCheck& check : kChecks) {
    Quietly([&] {
      pu::OptionItem& item = suiOptions.Item(check.key);
      if (!Accepted(check, pa::CStr(item.Value))) item.Value = Number(check, check.replacement);
    });
  }
}

void frmMain::SaveOptionValues() {
  for (const char* key : kTextItems) {
    // CStr comes first, so numbers set by the defaults or by typing are stored as text, like the
    // ranges.
    Quietly([&] { Settings().SaveSetting(kValues, key, Variant(pa::CStr(suiOptions.Item(key).Value))); });
  }
  for (const char* key : {"USECONVEX", "SCALEVALUES"}) {
    Quietly([&] { SaveBooleanSetting(kValues, key, suiOptions.Item(key).Ticked); });
  }
  // As held: a text stays a text, a number a number.
  Quietly([&] {
    Settings().SaveSetting(kValues, "ACTIVATIONFUNCTION", suiOptions.Item("ACTIVATIONFUNCTION").Code);
  });
  for (const char* key : kHeadings) {
    Quietly([&] {
      const std::int16_t expanded = suiOptions.Item(key).Expanded ? 1 : 0;
      Settings().SaveSetting(kValues, key, Variant(expanded));
    });
  }
}

void frmMain::LoadOutputOptions() {
  Quietly([&] {
    // With nothing stored, 1 ticks SPLITONE. A stored number other than 0 and 1 changes neither
    // box.
    setOutputOption(pa::CLng(Settings().GetSetting(kValues, "OUTSPLIT", Variant(std::int32_t{1}))));
  });
  for (const char* key : kReportBoxes) {
    Quietly([&] {
      pu::OptionItem& item = suiOptions.Item(key);
      item.Ticked = GetBooleanSetting(kValues, key, item.Ticked);
    });
  }
}

void frmMain::SaveOutputOptions() {
  Quietly([&] { Settings().SaveSetting(kValues, "OUTSPLIT", Variant(getOutputOption())); });
  for (const char* key : kReportBoxes) {
    Quietly([&] { SaveBooleanSetting(kValues, key, suiOptions.Item(key).Ticked); });
  }
}

// The default is passed as "1" or "0", the texts SaveBooleanSetting writes, so a missing value
// takes the same way through CInt as a stored one. A number other than 0 counts as true, so 2 and
// -1 do as well. If the read itself fails, stored stays Empty and the answer is false, not
// default_value.
bool frmMain::GetBooleanSetting(const std::string& section, const std::string& key, bool default_value) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.frmMain.GetBooleanSetting");
  Variant stored;
  bool result = false;
  frame.Step([&] { stored = Settings().GetSetting(section, key, Variant(default_value ? "1" : "0")); });
  // A value that is no number is reported; abort or ignore leave the result false.
  frame.Step([&] { result = pa::CInt(stored) != 0; });
  frame.Exit();
  return result;
}

void frmMain::SaveBooleanSetting(const std::string& section, const std::string& key, bool value) {
  Quietly([&] { Settings().SaveSetting(section, key, Variant(value ? "1" : "0")); });
}

// 0 stands for SPLITMULTIPLE and 1 for SPLITONE; another number leaves both boxes alone. The
// opposite box is cleared before the chosen one is ticked, so that the pair is not ticked together
// in between.
void frmMain::setOutputOption(std::int32_t value) {
  if (value == 0) {
    Quietly([&] { suiOptions.Item("SPLITONE").Ticked = false; });
    Quietly([&] { suiOptions.Item("SPLITMULTIPLE").Ticked = true; });
  } else if (value == 1) {
    Quietly([&] { suiOptions.Item("SPLITMULTIPLE").Ticked = false; });
    Quietly([&] { suiOptions.Item("SPLITONE").Ticked = true; });
  }
}

// An item without a check returns early and leaves Cancel as the caller set it. A refused text
// sets Cancel and stays in the item unconverted.
void frmMain::CheckTypedNumber(pu::OptionItem& item, bool& Cancel) {
  const NumberCheck* check = CheckOf(item.Key());
  if (check == nullptr) return;
  const std::string text = pa::CStr(item.Value);
  const bool accepted = Accepted(*check, text);
  Cancel = !accepted;
  // From here the item holds a number instead of the typed text; CLng rounds half to even, so an
  // accepted 2.5 becomes 2.
  if (accepted)
    item.Value = check->whole ? Variant(pa::CLng(Variant(text))) : Variant(pa::CDbl(Variant(text)));
}

}  // namespace ctvncls
