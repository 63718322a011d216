// COptions: the settings command, which fills the settings dialog from the user's settings and
// the controller's colours and keeps what the user saves, and the preview's painting.
#include "platform/system/settings.h"

#include <string>

#include "failure.h"
#include "options/coptions.h"
#include "options/frm_settings.h"
#include "options/library.h"
#include "platform/automation/convert.h"
#include "platform/runtime/numtext.h"
#include "platform/ui/form.h"

namespace options {

namespace pa = platform::automation;
namespace pu = platform::ui;
using detail::Member;

namespace {

std::string Setting(const char* key, const char* fallback) {
  return platform::system::GetSetting(kSettingsApplication, kSettingsSection, key, fallback);
}

void Store(const char* key, const std::string& value) {
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, key, value);
}

}  // namespace

void COptions::SettingsStrikivo() {
  Member("SettingsStrikivo", [&] {
    std::int32_t* colours[7] = {&m_LonTickerForeColor, &m_LonTickerBackColor, &m_LonCallsForeColor,
                                &m_LonPutsForeColor,   &m_LonTitleForeColor,  &m_LonValueForeColorM,
                                &m_LonZibraBackColor};
    frmSettings& dialog = TheSettingsDialog();
    // The dialog keeps no owner after the command, however it ends; it stays loaded and hidden.
    try {
      dialog.Owner(this);
      dialog.txtZoom.Text(Setting("txtZoom", "80"));
      dialog.chbAutoFit.Value(pa::CInt(Variant(Setting("chbAutoFit", "1"))));
      ForeColor_BackColor_frmSettings(*colours[0], *colours[1], *colours[2], *colours[3], *colours[4],
                                      *colours[5], *colours[6]);
      dialog.Tag("2");
      dialog.Show(pu::vbModal);
      // Closed by its frame the dialog was unloaded: its tag reads empty, and nothing is kept.
      const std::string result = dialog.Tag();
      if (!result.empty() && platform::runtime::Val(result) == 1) {
        Store("txtZoom", dialog.txtZoom.Text());
        Store("chbAutoFit", std::to_string(dialog.chbAutoFit.Value()));
        // The next download already uses them.
        for (int i = 0; i < 7; ++i) *colours[i] = dialog.PaintedColour(i);
        for (int i = 0; i < 7; ++i) Store(kColourSettings[i].key, std::to_string(*colours[i]));
      }
    } catch (...) {
      dialog.Owner(nullptr);
      throw;
    }
    dialog.Owner(nullptr);
  });
}

void COptions::ForeColor_BackColor_frmSettings(std::int32_t TickerForeColor, std::int32_t TickerBackColor,
                                               std::int32_t CallsForeColor, std::int32_t PutsForeColor,
                                               std::int32_t TitleForeColor, std::int32_t ValueForeColorM,
                                               std::int32_t ZibraBackColor) {
  Member("ForeColor_BackColor_frmSettings", [&] {
    const std::int32_t colours[7] = {TickerForeColor, TickerBackColor, CallsForeColor, PutsForeColor,
                                     TitleForeColor,  ValueForeColorM, ZibraBackColor};
    frmSettings& dialog = TheSettingsDialog();
    for (int i = 0; i < 7; ++i) dialog.PaintColour(i, colours[i]);
  });
}

}  // namespace options
