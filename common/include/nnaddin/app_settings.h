// What both neural-network add-ins share besides the styled error dialog: a per-user store of
// named values in the registry (CAppSettings) and the number checks of their dialogs
// (CValidation).
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace nnaddin {

// Errors of CAppSettings (the object-error base plus 17021 ... 17028).
namespace errnum {
inline constexpr std::int32_t InvalidAppName = static_cast<std::int32_t>(0x80040000u) + 17021;
inline constexpr std::int32_t InvalidCompanyName = static_cast<std::int32_t>(0x80040000u) + 17022;
inline constexpr std::int32_t InvalidMainBranch = static_cast<std::int32_t>(0x80040000u) + 17023;
inline constexpr std::int32_t InvalidRootKey = static_cast<std::int32_t>(0x80040000u) + 17024;
inline constexpr std::int32_t SaveSettingFailed = static_cast<std::int32_t>(0x80040000u) + 17025;
inline constexpr std::int32_t DeleteSettingFailed = static_cast<std::int32_t>(0x80040000u) + 17026;
inline constexpr std::int32_t GetAllKeysFailed = static_cast<std::int32_t>(0x80040000u) + 17027;
inline constexpr std::int32_t AppSettingsFailure = static_cast<std::int32_t>(0x80040000u) + 17028;
}  // namespace errnum

// A setting lives in the value Key of RootKey\MainBranch\CompanyName\AppName\Section. Every
// call opens and closes its key; nothing is cached.
class CAppSettings {
 public:
  // `application_title`: the library's title, the start of its errors' source.
  explicit CAppSettings(std::string application_title);

  // Sets both names; an empty company fails before anything is set, an empty application
  // after the company is set.
  void Init(const std::string& company_name, const std::string& app_name);
  std::string AppName() const { return app_name_; }
  void AppName(std::string value);
  std::string CompanyName() const { return company_name_; }
  void CompanyName(std::string value);
  std::string MainBranch() const { return main_branch_; }
  void MainBranch(std::string value);
  // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE only.
  std::int32_t RootKey() const noexcept { return root_key_; }
  void RootKey(std::int32_t value);

  // A text value as text (a terminating zero dropped), a 32-bit value as a Long; Default for a
  // missing key or value and for any other registry type.
  platform::automation::Variant GetSetting(
      const std::string& section, const std::string& key,
      const platform::automation::Variant& default_value = platform::automation::Variant::Missing()) const;
  // Text, date and Boolean as text; anything else as a 32-bit integer (rounded half to even).
  void SaveSetting(const std::string& section, const std::string& key,
                   const platform::automation::Variant& setting) const;
  // Deletes the section's key (key empty) or the subkey `key` below it.
  void DeleteSetting(const std::string& section, const std::string& key = {}) const;
  // The value names of the section in the registry's order, as an array of texts from 1.
  void GetAllKeys(const std::string& section, platform::automation::Variant& keys) const;

 private:
  std::string SectionPath(const std::string& section) const;
  [[noreturn]] void Raise(std::int32_t number) const;

  std::string title_;
  std::int32_t root_key_;
  std::string main_branch_ = "Software";
  std::string company_name_ = "MyCompany";
  std::string app_name_ = "MyApplication";
};

// Whether a typed text is a number within bounds, by the locale-aware conversion. The
// clustering add-in excludes both bounds, the prediction add-in includes them. Never raises.
class CValidation {
 public:
  enum class Bounds { Excluded, Included };
  explicit CValidation(Bounds bounds) : bounds_(bounds) {}

  bool ValidateDouble(const std::string& value) const;
  bool ValidateDoubleRange(const std::string& value, double min_value, double max_value) const;
  bool ValidateLong(const std::string& value) const;
  bool ValidateLongRange(const std::string& value, std::int32_t min_value, std::int32_t max_value) const;

 private:
  template <class T>
  bool Within(T v, T low, T high) const {
    return bounds_ == Bounds::Included ? (low <= v && v <= high) : (low < v && v < high);
  }
  Bounds bounds_;
};

}  // namespace nnaddin
