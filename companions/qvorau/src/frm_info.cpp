/*
 * Fills a fixed-size window that reports a product's version state and opens the product's pages
 * in a browser. The setters mostly store values; the label text is put together from them in
 * Form_Activate, so they have to be called before the window is shown. The product name is also
 * the key under which the check box choice is read and saved. Statements that may fail run inside
 * Trap with their own number, so one failure is reported and the following steps still run.
 */
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/system/settings.h"
#include "platform/ui/web_browser.h"
#include "qvorau/auto_update.h"
#include "trap.h"

namespace qvorau {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;

namespace {

constexpr const char* kCrLf = "\r\n";

void Place(pu::Control& c, float left, float top, float width, float height) {
  c.Left(left);
  c.Top(top);
  c.Width(width);
  c.Height(height);
}

// The stored "AutoCheck" as a number; `fallback` when absent or not a number.
std::int16_t StoredAutoCheck(const std::string& product, std::int16_t fallback) {
  // The fallback goes in as the default text, so an absent setting comes back as that number: with
  // 3 the call yields "3" and then 3. A stored text such as "yes" leaves by the IsNumeric test
  // instead.
  const pa::Variant stored(ps::GetSetting(product, kSection, "AutoCheck", std::to_string(fallback)));
  if (!pa::IsNumeric(stored)) return fallback;
  return pa::CInt(stored);
}

}  // namespace

frmInfo::frmInfo() : Form("frmInfo") {
  Caption("New version available");
  // A client area of 4320 by 2850 twips inside a fixed dialog border.
  Width(4410);
  Height(3225);
  Place(frameInfo, 30, 0, 4275, 1695);
  Place(lblInfo, 30, 120, 4215, 1545);
  lblInfo.Container(&frameInfo);
  lblInfo.BackColor(static_cast<pu::OleColor>(0x80000018u));  // the tooltip colour
  lblInfo.ForeColor(pu::vbWindowText);
  Place(framePolicy, 30, 1680, 4275, 735);
  Place(chkAutoCheck, 90, 150, 1785, 285);
  chkAutoCheck.Container(&framePolicy);
  chkAutoCheck.Caption("Check automatically");
  chkAutoCheck.Value(pu::vbChecked);
  Place(Label1, 180, 450, 3975, 195);
  Label1.Container(&framePolicy);
  Label1.Caption("Note: no personal or other data wiil be sent to Internet");
  // The three buttons form a row with gaps of 15: 990 + 1275 ends at 2265, 2280 + 1035 ends at
  // 3315, and 3330 + 975 ends at 4305, the right edge of the frames (30 + 4275).
  Place(cmdDownload, 990, 2460, 1275, 375);
  cmdDownload.Caption("Download");
  Place(cmdNews, 2280, 2460, 1035, 375);
  cmdNews.Caption("News");
  Place(cmdClose, 3330, 2460, 975, 375);
  cmdClose.Caption("Close");

  // This handler is the only place here that writes the setting, so hiding the window in another
  // way keeps the old choice. Hiding and saving are trapped apart: when one fails the other is
  // still done.
  cmdClose.Click = [this] {
    Trap("frmInfo.cmdClose_Click", 100, [&] { Hide(); });
    Trap("frmInfo.cmdClose_Click", 102, [&] {
      ps::SaveSetting(product_name_, kSection, "AutoCheck",
                      chkAutoCheck.Value() == pu::vbChecked ? "1" : "0");
    });
  };
  cmdDownload.Click = [this] { OpenPage("frmInfo.cmdDownload_Click", "/download.htm"); };
  cmdNews.Click = [this] { OpenPage("frmInfo.cmdNews_Click", "/news.htm"); };
}

void frmInfo::CurrentVersion(std::string text) {
  Trap("frmInfo.CurrentVersion", 100, [&] { current_version_ = std::move(text); });
}

void frmInfo::IsNewVersion(bool value) {
  Trap("frmInfo.IsNewVersion", 100, [&] { is_new_version_ = value; });
}

void frmInfo::ProductHome(std::string text) {
  Trap("frmInfo.ProductHome", 100, [&] { product_home_ = std::move(text); });
}

void frmInfo::ProductName(std::string text) {
  Trap("frmInfo.ProductName", 100, [&] { product_name_ = std::move(text); });
  Trap("frmInfo.ProductName", 102, [&] {
    // Only 1 and 2 are passed on to the box; another number, such as 7, shows it unticked.
    const std::int16_t stored = StoredAutoCheck(product_name_, 0);
    chkAutoCheck.Value(stored == 1 || stored == 2 ? stored : pu::vbUnchecked);
  });
}

void frmInfo::NewVersion(std::string text) {
  Trap("frmInfo.NewVersion", 100, [&] { new_version_ = std::move(text); });
}

void frmInfo::Form_Activate() {
  Caption(product_name_ + " autoupdate");
  // Never chosen (absent, or not a number): the box ticked and only the news line.
  const std::int16_t stored = StoredAutoCheck(product_name_, 3);
  if (stored == 3) {
    chkAutoCheck.Value(pu::vbChecked);
    lblInfo.Caption(std::string(kCrLf) + "    Click the News button to open the product news page.");
    return;
  }
  chkAutoCheck.Value(stored == 1 || stored == 2 ? stored : pu::vbUnchecked);
  std::string text = kCrLf;
  if (is_new_version_)
    text += "    The new version " + new_version_ + " is available for download.";
  else
    text += "    Your version " + current_version_ + " is up to date.";
  text += std::string(kCrLf) + kCrLf + "    Click the Download button to open" + kCrLf +
          "    the product download page in Internet Explorer.";
  text += std::string(kCrLf) + kCrLf + "    Click the News button to open the product news page.";
  lblInfo.Caption(text);
}

void frmInfo::OpenPage(const char* procedure, const char* path) {
  pa::Ref<pa::Object> browser;
  // When creation fails, `browser` stays empty and the next two steps each raise ObjectNotSet, so
  // one click can bring up three messages.
  Trap(procedure, 100, [&] { browser = pa::CreateObject(pu::kWebBrowserClsid); });
  Trap(procedure, 102, [&] {
    if (!browser) pa::RaiseError(pa::errnum::ObjectNotSet);
    pa::CallByName(*browser, "Visible", pa::MemberKind::PropertyLet, true);
  });
  Trap(procedure, 104, [&] {
    if (!browser) pa::RaiseError(pa::errnum::ObjectNotSet);
    // The home comes from a settings file: only a host name goes into the address.
    if (!IsHostName(product_home_))
      pa::RaiseError(pa::errnum::InvalidProcedureCall,
                     "The product home is not a host name: " + product_home_);
    pa::CallByName(*browser, "Navigate", pa::MemberKind::Method, "http://" + product_home_ + path);
  });
  Trap(procedure, 106, [&] { browser = nullptr; });
}

}  // namespace qvorau
