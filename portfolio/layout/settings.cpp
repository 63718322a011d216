// The settings command: the dialog filled from the per-user settings and the colours, the values
// stored when the user saves, and the layout laid again over the active workbook's portfolios.
#include "platform/system/settings.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/screen_guards.h"
#include "frm_settings.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/runtime/numtext.h"
#include "trace.h"
#include "walk.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;

namespace {

std::string Setting(const char* key, const char* fallback) {
  return platform::system::GetSetting(kSettingsApplication, kSettingsSection, key, fallback);
}

void Store(const char* key, const std::string& value) {
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, key, value);
}

// The index of a colour in `kColourKeys`.
std::size_t ColourIndex(const char* key) {
  for (std::size_t i = 0; i < std::size(kColourKeys); ++i)
    if (std::string(kColourKeys[i].key) == key) return i;
  pa::RaiseError(pa::errnum::SubscriptOutOfRange);
}

// Where each colour is read back from the sample table (row, column, fill or text), in the order
// the colours are stored.
struct ReadBack {
  const char* key;
  int row, column;
  bool fill;
};
constexpr ReadBack kReadBack[] = {
    {"TitlePortfolioForeColor", 1, 1, false}, {"TitlePortfolioBackColor", 1, 1, true},
    {"CommonForeColor", 3, 1, false},         {"CommonBackColor", 3, 1, true},
    {"GroupForeColor", 4, 1, false},          {"GroupBackColor", 4, 1, true},
    {"TickerForeColorP", 5, 1, false},        {"TickerForeColorM", 6, 5, false},
    {"TotalForeColor", 8, 1, false}};

// The dialog keeps no owner after the command, however it ends; it stays loaded and hidden.
struct OwnerCleared {
  frmSettings* dialog = nullptr;
  ~OwnerCleared() {
    if (dialog) dialog->Owner(nullptr);
  }
};

}  // namespace

void CPortfolio::SettingsHoldivo() {
  TracedProcedure frame(ErrHandler(), Trace("SettingsHoldivo"));
  OwnerCleared cleared;
  frmSettings* dialog = nullptr;
  frame.Step([&] {
    dialog = &TheSettingsDialog();
    cleared.dialog = dialog;
    dialog->Owner(this);
  });
  if (!dialog || frame.Aborted()) return;
  frmSettings& d = *dialog;
  frame.Step([&] { d.txtDecimalPlaces.Text(Setting("txtDecimalPlaces", "2")); });
  frame.Step([&] { d.txtCommission.Text(Setting("txtCommission", "10")); });
  frame.Step([&] { d.txtZoom.Text(Setting("txtZoom", "80")); });
  frame.Step([&] { d.chbAutoFit.Value(pa::CInt(Variant(Setting("chbAutoFit", "1")))); });
  frame.Step([&] { d.chbAutoSum.Value(pa::CInt(Variant(Setting("chbAutoSum", "1")))); });
  frame.Step([&] { d.chbFreeze.Value(pa::CInt(Variant(Setting("chbFreeze", "1")))); });
  frame.Step([&] { d.txtCurrency.Text(Setting("txtCurrency", "$")); });
  frame.Step([&] {
    ForeColor_BackColor_frmSettings(TitlePortfolioForeColor(), TitlePortfolioBackColor(), CommonForeColor(),
                                    CommonBackColor(), GroupForeColor(), GroupBackColor(), TickerForeColorP(),
                                    TickerForeColorM(), TotalForeColor());
  });
  frame.Step([&] {
    d.Tag("2");
    d.Show(pu::vbModal);
  });
  bool saved = false;
  frame.Step([&] {
    const std::string tag = d.Tag();
    saved = !tag.empty() && platform::runtime::Val(tag) == 1;
  });
  if (!saved || frame.Aborted()) return frame.Exit();

  // The decimal places are converted before anything is stored: an entry that is no number,
  // or more places than a number format shows, stores nothing at all.
  std::optional<std::string> places;
  frame.Step([&] {
    const double value = std::fabs(pa::CDbl(Variant(d.txtDecimalPlaces.Text())));
    if (pa::CLng(Variant(value)) > kMostDecimalPlaces) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    places = pa::CStr(Variant(value));
  });
  if (!places || frame.Aborted()) return frame.Exit();
  frame.Step([&] { Store("txtCommission", d.txtCommission.Text()); });
  frame.Step([&] { Store("txtDecimalPlaces", *places); });
  frame.Step([&] { Store("txtCurrency", d.txtCurrency.Text()); });
  frame.Step([&] { Store("txtZoom", d.txtZoom.Text()); });
  frame.Step([&] { GetNumberFormat(); });
  frame.Step([&] { Store("chbAutoFit", std::to_string(d.chbAutoFit.Value())); });
  frame.Step([&] { Store("chbAutoSum", std::to_string(d.chbAutoSum.Value())); });
  frame.Step([&] { Store("chbFreeze", std::to_string(d.chbFreeze.Value())); });
  frame.Step([&] {
    for (const ReadBack& from : kReadBack) {
      pu::Label& sample = d.Sample(from.row, from.column);
      Colour(ColourIndex(from.key), from.fill ? sample.BackColor() : sample.ForeColor());
    }
  });
  frame.Step([&] {
    for (const ReadBack& from : kReadBack) Store(from.key, std::to_string(Colour(ColourIndex(from.key))));
  });
  frame.Step([&] { Store("chbFreeze", std::to_string(d.chbFreeze.Value())); });

  // Laid again over the active workbook, the screen still meanwhile; a missing sheet is told once.
  MissingSheetNotice notice;
  Ref<ph::Workbook> book;
  frame.Step([&] { book = App().ActiveWorkbook(); });
  auto workbook = [&]() -> ph::Workbook& {
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    return *book;
  };
  std::optional<common::ScreenUpdatingKept> screen;
  frame.Step([&] {
    screen.emplace(App());
    App().ScreenUpdating = false;
  });
  frame.Step([&] { ChangeTitle_TotalAllPortfolio(workbook()); });
  frame.Step([&] { AllPortfolio_FormatConditions(workbook()); });
  frame.Step([&] { AllPortfolio_color_Table(workbook()); });
  frame.Step([&] { AllPortfolio_NumberFormat(workbook()); });
  frame.Step([&] { IncludeFreeze(Variant(Setting("chbFreeze", "True")), workbook()); });
  frame.Step([&] {
    if (pa::CBool(Variant(Setting("chbAutoFit", "True")))) IncludeAutoFit(workbook());
  });
  frame.Step([&] { IncludeAllZoom(Variant(d.txtZoom.Text()), workbook()); });
  frame.Exit();
}

void CPortfolio::ForeColor_BackColor_frmSettings(std::int32_t TitlePortfolioForeColor,
                                                 std::int32_t TitlePortfolioBackColor,
                                                 std::int32_t CommonForeColor, std::int32_t CommonBackColor,
                                                 std::int32_t GroupForeColor, std::int32_t GroupBackColor,
                                                 std::int32_t TickerForeColorP, std::int32_t TickerForeColorM,
                                                 std::int32_t TotalForeColor) {
  TracedProcedure frame(ErrHandler(), Trace("ForeColor_BackColor_frmSettings"));
  frame.Step([&] {
    frmSettings& d = TheSettingsDialog();
    auto paint = [&](int row, int first, int last, std::int32_t font, std::int32_t fill) {
      for (int column = first; column <= last; ++column) {
        d.Sample(row, column).ForeColor(font);
        d.Sample(row, column).BackColor(fill);
      }
    };
    paint(1, 1, 5, TitlePortfolioForeColor, TitlePortfolioBackColor);
    paint(2, 1, 5, TitlePortfolioForeColor, TitlePortfolioBackColor);
    paint(3, 1, 5, CommonForeColor, CommonBackColor);
    paint(4, 1, 5, GroupForeColor, GroupBackColor);
    paint(5, 1, 5, TickerForeColorP, GroupBackColor);
    paint(6, 1, 4, TickerForeColorP, GroupBackColor);
    paint(6, 5, 5, TickerForeColorM, GroupBackColor);
    paint(8, 1, 5, TotalForeColor, GroupBackColor);
  });
  frame.Exit();
}

// Made here, where its class is known; the library state holds it as a form, to unload and let
// go with the other dialogs.
frmSettings& TheSettingsDialog() {
  LibraryState& state = State();
  if (!state.SettingsDialog) {
    state.SettingsDialog = pa::MakeRef<frmSettings>();
    state.SettingsDialog->EndDesign();
  }
  return static_cast<frmSettings&>(*state.SettingsDialog);
}

}  // namespace hdvo
