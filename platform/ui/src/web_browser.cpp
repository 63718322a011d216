/*
 * Hands web addresses to the shell to open, and registers a class so that automation code can
 * create the object and call it by name. Such a call goes through the table built in Info, which
 * converts the variant arguments and calls the C++ method. Navigate lets IsWebAddress judge the
 * address before the shell gets it, and turns a shell failure into an automation error.
 */
#include "platform/ui/web_browser.h"

#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/system/shell.h"

namespace platform::ui {

namespace pa = platform::automation;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Both navigation methods take this list. The optional arguments are accepted, but the handlers
// read the URL alone.
std::vector<pa::ParamInfo> NavigateParams() {
  return {pa::P("URL"), pa::P("Flags").Opt(), pa::P("TargetFrameName").Opt(), pa::P("PostData").Opt(),
          pa::P("Headers").Opt()};
}

// Built on the first call, so the registration below can use it during static initialization.
const pa::ClassInfo& Info() {
  static const pa::ClassInfo info =
      pa::ClassInfo::Builder<WebBrowser>("WebBrowser")
          .Clsid(kWebBrowserClsid)
          .PropertyGet("Visible", 402, [](WebBrowser& b) { return b.Visible(); })
          .PropertyLet("Visible", 402, [](WebBrowser& b, pa::Variant& v) { b.Visible(pa::CBool(v)); })
          .Method("Navigate", 104, NavigateParams(),
                  [](WebBrowser& b, pa::Args& a) { b.Navigate(pa::CStr(a[0])); })
          .Method("Navigate2", 500, NavigateParams(),
                  [](WebBrowser& b, pa::Args& a) { b.Navigate2(pa::CStr(a[0])); })
          .Build();
  return info;
}

const pa::ClassRegistration registration(Info(), [] { return pa::Ref<pa::Object>(CreateWebBrowser()); });

}  // namespace

bool IsWebAddress(std::string_view url) {
  std::size_t rest = 0;
  if (StartsWithNoCase(url, "http://"))
    rest = 7;
  else if (StartsWithNoCase(url, "https://"))
    rest = 8;
  else
    return false;
  if (url.size() == rest) return false;
  // The unsigned type keeps bytes above 0x7F from turning negative and being taken for control
  // characters; spaces and control characters are refused.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

WebBrowser::WebBrowser() = default;

void WebBrowser::Navigate(std::string_view url) {
  // The shell's "open" also acts on files and programs, so anything but a web address must stop
  // here.
  if (!IsWebAddress(url))
    pa::RaiseError(pa::errnum::InvalidProcedureCall, "Not a web address: " + std::string(url), "WebBrowser");
  const std::intptr_t result =
      platform::system::ShellExecute(0, "open", url, {}, {}, platform::system::SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; lower ones are error codes, and the
  // message passes them on.
  if (result <= 32)
    pa::RaiseError(kWebBrowserNavigateFailed,
                   "The page could not be opened (shell result " + std::to_string(result) + ")",
                   "WebBrowser");
}

const pa::ClassInfo* WebBrowser::GetClassInfo() const { return &Info(); }

pa::Ref<WebBrowser> CreateWebBrowser() { return pa::MakeRef<WebBrowser>(); }

}  // namespace platform::ui
