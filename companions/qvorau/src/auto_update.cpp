/*
 * Fetches a product's published version from its web host, compares it with the installed version
 * in the settings and passes the outcome to an information window. CheckForNewVersion does the
 * work and leaves its result in new_version_ and new_version_flag_, which IsNewVersionAvailable
 * and AutoCheck hand to the window and the caller. The product name and home must be set first,
 * since they select the settings area, the path and the host. The object keeps its own copies of
 * what it gives the window, so that ShowInfo can fill the window again after it was unloaded.
 */
#include "qvorau/auto_update.h"

#include <functional>
#include <vector>

#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/msgbox.h"
#include "trap.h"

namespace qvorau {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;
namespace rt = platform::runtime;

void Trap(const char* procedure, int line, const std::function<void()>& statement) {
  try {
    statement();
  } catch (const pa::Error& e) {
    pa::Err().Set(e, line);
    pu::MsgBox(e.Description() + "\r\nin qvorAU." + procedure + " at line " + std::to_string(line),
               pu::vbOKOnly);
  }
}

namespace {

std::int32_t VersionPart(const std::string& part) {
  std::string text = part;
  // A version served as a text file may end in a line break, which stays on the last part after
  // splitting: "3\r\n" must still read as 3.
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text.erase(0, start);
  if (text.empty()) return 0;
  // Only digits may reach CLng, which by itself would also accept signs, fractions and exponents;
  // "-1", "1e3" and "2b" therefore count as 0.
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  try {
    return pa::CLng(pa::Variant(text));
  } catch (const pa::Error&) {
    return 0;  // beyond 32 bits
  }
}

frmInfo& Window() { return pu::DefaultInstance<frmInfo>(); }

}  // namespace

Version ParseVersion(std::string_view text) {
  const std::vector<std::string> parts = rt::Split(text, ".", 3);
  Version v;
  if (!parts.empty()) v.Major = VersionPart(parts[0]);
  if (parts.size() > 1) v.Minor = VersionPart(parts[1]);
  if (parts.size() > 2) v.Build = VersionPart(parts[2]);
  return v;
}

// The parts are compared as numbers, so 1.10.0 is later than 1.9.9, which a comparison of texts
// would reverse. Equal versions are not later.
bool IsLater(const Version& published, const Version& installed) {
  if (published.Major != installed.Major) return published.Major > installed.Major;
  if (published.Minor != installed.Minor) return published.Minor > installed.Minor;
  return published.Build > installed.Build;
}

bool IsHostName(std::string_view home) {
  std::string_view host = home;
  const std::size_t colon = home.find(':');
  if (colon != std::string_view::npos) {
    host = home.substr(0, colon);
    const std::string_view port = home.substr(colon + 1);
    // At most five digits keep the number below 100000, so the sum in the loop cannot overflow. A
    // second colon falls into the port and fails there as a non-digit.
    if (port.empty() || port.size() > 5) return false;
    std::int32_t number = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return false;
  }
  if (host.empty() || host.size() > 253) return false;
  std::size_t label = 0;
  // The loop goes one step past the end so that the last label is checked like those before a dot.
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      // The test for an empty label comes first because host[i - 1] does not exist at i = 0. It
      // also refuses "a..b" and a trailing dot; the other two refuse a hyphen at either end of a
      // label.
      if (label == 0 || host[i - 1] == '-' || host[i - label] == '-') return false;
      label = 0;
      continue;
    }
    const char c = host[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok || ++label > 63) return false;
  }
  return true;
}

std::string VersionResource(std::string_view product_name) {
  static const char* hex = "0123456789ABCDEF";
  std::string path = "/files/";
  // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for bytes above 127. "My
  // App" gives /files/My%20App.version, and a slash becomes %2F, so it cannot start another
  // segment.
  for (unsigned char c : product_name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      path += static_cast<char>(c);
    } else {
      path += '%';
      path += hex[c >> 4];
      path += hex[c & 15];
    }
  }
  return path + ".version";
}

AutoUpdate::AutoUpdate() { pu::Load(Window()); }

AutoUpdate::~AutoUpdate() {
  // An exception leaving a destructor would end the program, so even the lookup of the window is
  // inside the try.
  try {
    frmInfo& window = Window();
    window.Hide();
    pu::Unload(window);
  } catch (...) {
  }
}

// The two steps are trapped separately: if the window fails to take the name, the object still has
// it for the settings and the request.
void AutoUpdate::ProductName(std::string name) {
  Trap("AutoUpdate.ProductName", 100, [&] { product_name_ = std::move(name); });
  Trap("AutoUpdate.ProductName", 102, [&] { Window().ProductName(product_name_); });
}

void AutoUpdate::ProductHome(std::string home) {
  Trap("AutoUpdate.ProductHome", 100, [&] { product_home_ = std::move(home); });
  Trap("AutoUpdate.ProductHome", 102, [&] { Window().ProductHome(product_home_); });
}

std::string AutoUpdate::GetCurrentVersion() const {
  return ps::GetSetting(product_name_, kSection, "CurrentVersion", "0.0.0");
}

void AutoUpdate::ShowInfo() {
  // A window closed by its title bar lost what it was given: it gets it again.
  Trap("AutoUpdate.ShowInfo", 100, [&] {
    frmInfo& window = Window();
    if (window.WasUnloaded() || !window.IsLoaded()) {
      window.ProductName(product_name_);
      window.ProductHome(product_home_);
      window.IsNewVersion(new_version_flag_);
      if (!new_version_.empty()) window.NewVersion(new_version_);
    }
  });
  // The installed version is read again at each showing, so a change in the settings since the
  // last one is seen.
  Trap("AutoUpdate.ShowInfo", 102, [&] { Window().CurrentVersion(GetCurrentVersion()); });
  Trap("AutoUpdate.ShowInfo", 104, [&] { Window().Show(pu::vbModal); });
}

bool AutoUpdate::IsNewVersionAvailable() {
  Trap("AutoUpdate.IsNewVersionAvailable", 100, [&] { CheckForNewVersion(); });
  Trap("AutoUpdate.IsNewVersionAvailable", 102, [&] { Window().IsNewVersion(new_version_flag_); });
  return new_version_flag_;
}

bool AutoUpdate::AutoCheck() {
  // The default "3" is not 1, so a product without a stored choice makes no request. A stored text
  // that is not a number makes CInt raise an error, which reaches the caller.
  const std::int16_t setting =
      pa::CInt(pa::Variant(ps::GetSetting(product_name_, kSection, "AutoCheck", "3")));
  if (setting != 1) return false;
  CheckForNewVersion();
  Window().IsNewVersion(new_version_flag_);
  return new_version_flag_;
}

void AutoUpdate::CheckForNewVersion() {
  // Cleared first, so that each early return below means no new version.
  new_version_flag_ = false;
  Version installed;
  try {
    // If the setting cannot be read, installed stays 0.0.0 and any published version above that
    // counts as later.
    installed = ParseVersion(GetCurrentVersion());
  } catch (...) {
  }
  if (!IsHostName(product_home_)) return;
  try {
    cvdl::WinInet inet(cvdl::WinInetProfile::UpdateCheck());
    inet.HostName(product_home_);
    inet.Resource(VersionResource(product_name_));
    inet.Execute();
    if (!inet.SuccessDone()) return;
    new_version_ = inet.Response();
    Window().NewVersion(new_version_);
    // Set last, after the window has taken the text. With 1.9.0 installed, the response "1.10.0"
    // sets the flag; a response that is not a version parses to zeros and does not.
    new_version_flag_ = IsLater(ParseVersion(new_version_), installed);
  } catch (...) {
    new_version_flag_ = false;
  }
}

namespace {

pa::ClassInfo MakeClassInfo() {
  // The ids follow on from this one up to 0x60030004 for AutoCheck. Reading and writing a property
  // share one id, as Automation expects, so the two entries must change together.
  constexpr pa::DispId kFirst = 0x60030000;
  return pa::ClassInfo::Builder<AutoUpdate>("AutoUpdate")
      .ProgId(kAutoUpdateProgId)
      .Clsid(kAutoUpdateClsid)
      .Iid(kAutoUpdateIid)
      .PropertyGet("ProductName", kFirst, [](AutoUpdate& o) { return o.ProductName(); })
      .PropertyLet("ProductName", kFirst, [](AutoUpdate& o, pa::Variant& v) { o.ProductName(pa::CStr(v)); })
      .PropertyGet("ProductHome", kFirst + 1, [](AutoUpdate& o) { return o.ProductHome(); })
      .PropertyLet("ProductHome", kFirst + 1,
                   [](AutoUpdate& o, pa::Variant& v) { o.ProductHome(pa::CStr(v)); })
      .Method("ShowInfo", kFirst + 2, [](AutoUpdate& o) { o.ShowInfo(); })
      .Method("IsNewVersionAvailable", kFirst + 3, [](AutoUpdate& o) { return o.IsNewVersionAvailable(); })
      .Method("AutoCheck", kFirst + 4, [](AutoUpdate& o) { return o.AutoCheck(); })
      .Build();
}

pa::Ref<pa::Object> NewAutoUpdate() { return pa::MakeRef<AutoUpdate>(); }

}  // namespace

const pa::ClassInfo* AutoUpdate::GetClassInfo() const {
  // Built once, at the first call, and kept until the program ends, so the returned pointer stays
  // valid after the object is gone.
  static const pa::ClassInfo info = MakeClassInfo();
  return &info;
}

void RegisterClasses(pa::ClassRegistry& registry) {
  registry.Register(kAutoUpdateProgId, kAutoUpdateClsid, NewAutoUpdate);
}

}  // namespace qvorau
