// The web browser object: a browser application window that code makes visible and navigates
// to a page. Pages open in the desktop's browser through the shell's opener (shell execution of
// the system layer, never through a command shell); each navigation opens one window.
//
// The class is creatable by its class identifier (`kWebBrowserClsid`) through the process-wide
// class registry and callable by name: `Visible` (get, let), `Navigate` and `Navigate2` (a URL
// and the optional flags, target frame, post data and headers, which are accepted and not used).
//
// Only web addresses are opened: a URL that does not start with "http://" or "https://" (in any
// letter case), or that holds a control character or a blank, raises 5 before anything is
// started. A page the shell cannot open raises `kWebBrowserNavigateFailed` with the shell's
// result in its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/object.h"

namespace platform::ui {

inline constexpr const char* kWebBrowserClsid = "{0002DF01-0000-0000-C000-000000000046}";
// E_FAIL: what a browser reports when a navigation cannot be done.
inline constexpr std::int32_t kWebBrowserNavigateFailed = static_cast<std::int32_t>(0x80004005u);

class WebBrowser : public automation::Object {
 public:
  WebBrowser();

  bool Visible() const noexcept { return visible_; }
  void Visible(bool visible) noexcept { visible_ = visible; }
  void Navigate(std::string_view url);
  void Navigate2(std::string_view url) { Navigate(url); }

  const automation::ClassInfo* GetClassInfo() const override;

 private:
  bool visible_ = false;
};

// Whether `url` is a web address the browser opens (see above).
bool IsWebAddress(std::string_view url);

// A new browser object, as creating it by its class identifier gives.
automation::Ref<WebBrowser> CreateWebBrowser();

}  // namespace platform::ui
