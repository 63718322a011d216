// AutoUpdate: the new-version check of a product (ProgID "qvorAU.AutoUpdate"), and frmInfo,
// its information window.
//
// The product's web host ("ProductHome") publishes "/files/<product name>.version", three whole
// numbers joined by dots; the installed version is "CurrentVersion" of the product's section
// "AutoUpdate" in the per-application settings area (application = the product name; "0.0.0"
// when absent). The published version is new when it is later, compared major first, then
// minor, then build. Missing or unreadable parts count as 0. The product name goes into the
// path as one segment, encoded; the product home must be a host name with an optional port
// (letters, digits, hyphens and dots, then ":" and a port of 1 to 65535): anything else is
// refused without a request.
//
// "AutoCheck" of the same section: 1 check automatically, 0 do not, absent (3) not chosen yet.
// `AutoCheck` checks only when it reads 1. The window's Close button stores the box's state as
// "1" or "0"; Download and News open "http://<home>/download.htm" and "/news.htm" in the web
// browser.
//
// Errors: ProductName, ProductHome, ShowInfo and IsNewVersionAvailable, and the window's
// properties and buttons, report an error in a plain message box ("<description>" CR LF
// "in qvorAU.<class>.<procedure> at line <n>") and go on with their next statement. The check
// itself never shows a message: any failure leaves the flag False. `AutoCheck` traps nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace qvorau {

inline constexpr const char* kAutoUpdateProgId = "qvorAU.AutoUpdate";
inline constexpr const char* kAutoUpdateClsid = "{F91BB836-642D-4F63-9BF0-15AE4A2F768F}";
inline constexpr const char* kAutoUpdateIid = "{058DED3D-A4BB-4300-B042-AD6D9D105E36}";
inline constexpr const char* kSection = "AutoUpdate";

struct Version {
  std::int32_t Major = 0;
  std::int32_t Minor = 0;
  std::int32_t Build = 0;
  friend bool operator==(const Version&, const Version&) = default;
};

// Up to three parts at ".", the third keeping any further dots; a part that is missing or does
// not read as a whole number (blanks and line ends around it allowed) is 0.
Version ParseVersion(std::string_view text);
// Major first, then minor, then build.
bool IsLater(const Version& published, const Version& installed);
// A host name with an optional port, as the product home must be.
bool IsHostName(std::string_view home);
// "/files/" + the product name (encoded as one path segment) + ".version".
std::string VersionResource(std::string_view product_name);

class frmInfo : public platform::ui::Form {
 public:
  frmInfo();

  // The write-only properties.
  void CurrentVersion(std::string text);
  void IsNewVersion(bool value);
  void ProductHome(std::string text);
  // Also puts the stored "AutoCheck" (0 when absent) into the box.
  void ProductName(std::string text);
  void NewVersion(std::string text);

  platform::ui::Frame frameInfo{*this, "frameInfo"};
  platform::ui::Label lblInfo{*this, "lblInfo"};
  platform::ui::Frame framePolicy{*this, "framePolicy"};
  platform::ui::CheckBox chkAutoCheck{*this, "chkAutoCheck"};
  platform::ui::Label Label1{*this, "Label1"};
  platform::ui::CommandButton cmdDownload{*this, "cmdDownload"};
  platform::ui::CommandButton cmdNews{*this, "cmdNews"};
  platform::ui::CommandButton cmdClose{*this, "cmdClose"};

 protected:
  void Form_Activate() override;

 private:
  void OpenPage(const char* procedure, const char* path);

  std::string current_version_;
  bool is_new_version_ = false;
  std::string product_home_;
  std::string product_name_;
  std::string new_version_;
};

class AutoUpdate : public platform::automation::Object {
 public:
  // Loads the window, hidden.
  AutoUpdate();
  // Hides and unloads the window, ignoring any error.
  ~AutoUpdate() override;

  const std::string& ProductName() const noexcept { return product_name_; }
  void ProductName(std::string name);
  const std::string& ProductHome() const noexcept { return product_home_; }
  void ProductHome(std::string home);

  void ShowInfo();
  bool IsNewVersionAvailable();
  bool AutoCheck();

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  void CheckForNewVersion();
  std::string GetCurrentVersion() const;

  std::string product_name_;
  std::string product_home_;
  std::string new_version_;
  bool new_version_flag_ = false;
};

void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace qvorau
