// Settings read back from the registry as numbers, as a hand-edited registry may hold them.
// Input: a byte choosing the setting (the portfolio library's colours and decimal places, the
// option library's colours and zoom), a byte choosing the colour, then the stored text. A colour
// is the stored whole number when the text is one within 32 bits (the option library also reads
// other numbers, rounded), else its default; the decimal places make "0" or "0." and that many
// zeros for a number that rounds to a whole 0 to 30, and otherwise keep the format (through
// the error trap, reported once); a new option project's
// sheet shows the stored zoom when it is a number from 10 to 400, else 80, without an error
// report.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "fuzz_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "options/coptions.h"
#include "options/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/settings.h"
#include "platform/ui/form.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
namespace ps = platform::system;
using pa::Variant;

// Counts the boxes shown and answers each as its default.
struct Counter : pu::ModalDriver {
  int boxes = 0;
  std::string last;
  void RunModal(pu::Form& form) override { form.CloseByFrame(); }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    ++boxes;
    last = box.prompt;
    return box.Offers(pu::vbAbort) ? pu::vbAbort : box.DefaultResult();
  }
};

// The reference reading of a whole number of 32 bits: an optional minus and 1 to 10 digits.
bool Whole32(const std::string& text, std::int64_t& value) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size() || text.size() - i > 10) return false;
  value = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  if (i) value = -value;
  return value >= INT32_MIN && value <= INT32_MAX;
}

// A number the macro language reads from the text, or false.
bool Number(const std::string& text, double& value) {
  try {
    const Variant v(text);
    if (!pa::IsNumeric(v)) return false;
    value = pa::CDbl(v);
    return std::isfinite(value);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return false;
  }
}

struct Options : fuzz::AddinHost {
  Options() : AddinHost("Strikivo.xla") { app->SetThisWorkbook(addin); }
};

void PortfolioColour(std::size_t index, const std::string& text) {
  const auto& key = hdvo::kColourKeys[index % std::size(hdvo::kColourKeys)];
  ps::SaveSetting(hdvo::kSettingsApplication, hdvo::kSettingsSection, key.key, text);
  hdvo::ResetLibraryState();
  auto pf = pa::MakeRef<hdvo::CPortfolio>();
  std::int64_t value = 0;
  const std::int32_t expected = Whole32(text, value) ? static_cast<std::int32_t>(value) : key.builtin;
  FUZZ_CHECK(pf->Colour(index % std::size(hdvo::kColourKeys)) == expected,
             "a portfolio colour is read another way", "text", text);
  ps::DeleteSetting(hdvo::kSettingsApplication, hdvo::kSettingsSection, key.key);
}

void DecimalPlaces(const std::string& text, Counter& counter) {
  ps::SaveSetting(hdvo::kSettingsApplication, hdvo::kSettingsSection, "txtDecimalPlaces", text);
  hdvo::ResetLibraryState();
  hdvo::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  hdvo::State().PortfolioNumberFormat = "kept";
  hdvo::GetNumberFormat();
  const std::string& format = hdvo::State().PortfolioNumberFormat;
  double value = 0;
  std::int32_t n = -1;
  if (Number(text, value) && std::fabs(value) < 2e9) n = pa::RoundToLong(value);
  if (n >= 0 && n <= hdvo::kMostDecimalPlaces) {
    FUZZ_CHECK(format == (n == 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(n), '0')),
               "the decimal places make another format", "text", text, "format", format);
    FUZZ_CHECK(counter.boxes == 0, "good decimal places are read without an error report", "text", text,
               "box", counter.last);
  } else {
    // The documented refusal: the format stays, through the error trap (one report at most).
    FUZZ_CHECK(format == "kept", "a setting that is no number of places changes the format", "text", text,
               "format", format);
    FUZZ_CHECK(counter.boxes <= 1, "bad decimal places are reported once at most", "text", text);
  }
  ps::DeleteSetting(hdvo::kSettingsApplication, hdvo::kSettingsSection, "txtDecimalPlaces");
}

void OptionsColour(std::size_t index, const std::string& text) {
  const auto& setting = options::kColourSettings[index % std::size(options::kColourSettings)];
  ps::SaveSetting(options::kSettingsApplication, options::kSettingsSection, setting.key, text);
  options::ResetLibraryState();
  auto controller = pa::MakeRef<options::COptions>();
  const std::int32_t colours[7] = {controller->m_LonTickerForeColor, controller->m_LonTickerBackColor,
                                   controller->m_LonCallsForeColor,  controller->m_LonPutsForeColor,
                                   controller->m_LonTitleForeColor,  controller->m_LonValueForeColorM,
                                   controller->m_LonZibraBackColor};
  const std::int32_t colour = colours[index % std::size(options::kColourSettings)];
  double value = 0;
  if (Number(text, value) && value > INT32_MIN - 0.5 && value < INT32_MAX + 0.5) {
    FUZZ_CHECK(std::fabs(colour - value) <= 0.5, "an option colour is not the stored number", "text", text);
  } else {
    FUZZ_CHECK(colour == setting.fallback, "an option colour that is no number is not the default", "text",
               text);
  }
  ps::DeleteSetting(options::kSettingsApplication, options::kSettingsSection, setting.key);
}

void Zoom(const std::string& text, Counter& counter) {
  static Options host;
  ps::SaveSetting(options::kSettingsApplication, options::kSettingsSection, "txtZoom", text);
  options::ResetLibraryState();
  pa::Ref<ph::Workbook> book = host.app->Workbooks()->Add();
  {
    auto controller = host.Attach(pa::MakeRef<options::COptions>());
    controller->Path(host.addin->Path());
    options::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    bool failed = false;
    try {
      controller->CreateNewDownloaderProject();
    } catch (const pa::Error& e) {
      pa::Err().Clear();
      failed = true;
      counter.last = e.Description();
    }
    FUZZ_CHECK(!failed && counter.boxes == 0, "a new project is made without an error report", "text", text,
               "box", counter.last);
  }
  double value = 0;
  const double expected = Number(text, value) && value >= 10 && value <= 400 ? value : 80;
  const double zoom = pa::CDbl(host.app->ActiveWindow()->Zoom());
  FUZZ_CHECK(zoom == expected, "the project's zoom is not the stored one or 80", "text", text);
  book->Close(Variant(false));
  ps::DeleteSetting(options::kSettingsApplication, options::kSettingsSection, "txtZoom");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string home = fuzz::PrivateHome();
  if (size < 2 || size > 66) return 0;
  const std::uint8_t which = data[0];
  const std::size_t index = data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  // A value the registry keeps as a string ends at its first NUL.
  if (text.find('\0') != std::string::npos) return 0;
  Counter counter;
  pu::ScopedModalDriver use(counter);
  switch (which % 4) {
    case 0:
      PortfolioColour(index, text);
      break;
    case 1:
      DecimalPlaces(text, counter);
      break;
    case 2:
      OptionsColour(index, text);
      break;
    default:
      Zoom(text, counter);
      break;
  }
  return 0;
}
