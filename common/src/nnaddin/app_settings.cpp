/*
 * Stores an application's settings as registry values and checks whether text converts to a
 * number. The names behind the settings go through setters that refuse empty text, and SectionPath
 * joins the current names with a section for each registry operation, so changing a name redirects
 * the operations that follow. Failed registry calls and exceptions are turned into the component's
 * own error numbers and leave through Raise, while a read that merely finds nothing usable falls
 * back to the caller's default. The validation methods at the end wrap the automation conversions
 * and turn a failed conversion into false.
 */
#include "nnaddin/app_settings.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/system/registry.h"

namespace nnaddin {

namespace pa = platform::automation;
namespace ps = platform::system;
using pa::Variant;

namespace {

// Numbers without a text of their own, such as AppSettingsFailure, get the general text of the
// default branch.
const char* TextOf(std::int32_t number) {
  switch (number) {
    case errnum::InvalidAppName:
      return "Invalid AppName value";
    case errnum::InvalidCompanyName:
      return "Invalid CompanyName value";
    case errnum::InvalidMainBranch:
      return "Invalid MainBranch value";
    case errnum::InvalidRootKey:
      return "Invalid root key value";
    case errnum::SaveSettingFailed:
      return "Failed saving the application setting";
    case errnum::DeleteSettingFailed:
      return "Failed deleting the application setting";
    case errnum::GetAllKeysFailed:
      return "Failed getting all the application keys";
    default:
      return "CAppSettings component failure";
  }
}

// Owns one open registry handle and closes it when the scope ends, so early returns and exceptions
// in the methods below do not leak it. Copying is deleted because two owners would close the same
// handle twice.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) ps::RegCloseKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // The open and create calls write the handle through this pointer. Use it once per object: a
  // second open would overwrite the first handle without closing it.
  ps::HKEY* Out() { return &handle_; }
  ps::HKEY Get() const { return handle_; }

 private:
  // Zero means nothing was opened, and the destructor then skips the close.
  ps::HKEY handle_ = 0;
};

}  // namespace

CAppSettings::CAppSettings(std::string application_title)
    : title_(std::move(application_title)), root_key_(ps::HKEY_CURRENT_USER) {}

// Leaves by exception. The setters depend on that, since the line after their check would
// otherwise store the refused value.
void CAppSettings::Raise(std::int32_t number) const {
  pa::RaiseError(number, TextOf(number), title_ + ".CAppSettings");
}

// Uses the setters, so both names get the same check for empty text. The company name is already
// stored when an empty application name raises.
void CAppSettings::Init(const std::string& company_name, const std::string& app_name) {
  CompanyName(company_name);
  AppName(app_name);
}

void CAppSettings::AppName(std::string value) {
  if (value.empty()) Raise(errnum::InvalidAppName);
  app_name_ = std::move(value);
}

void CAppSettings::CompanyName(std::string value) {
  if (value.empty()) Raise(errnum::InvalidCompanyName);
  company_name_ = std::move(value);
}

void CAppSettings::MainBranch(std::string value) {
  if (value.empty()) Raise(errnum::InvalidMainBranch);
  main_branch_ = std::move(value);
}

// Accepts two roots only; a refused value leaves the earlier root in force.
void CAppSettings::RootKey(std::int32_t value) {
  if (value != ps::HKEY_CURRENT_USER && value != ps::HKEY_LOCAL_MACHINE) Raise(errnum::InvalidRootKey);
  root_key_ = value;
}

// With branch "Software", company "Co", application "App" and section "View" the result is
// Software\Co\App\View. An empty section leaves a trailing backslash.
std::string CAppSettings::SectionPath(const std::string& section) const {
  return main_branch_ + "\\" + company_name_ + "\\" + app_name_ + "\\" + section;
}

// Returns text or a 32-bit number. A missing key, a missing value and a value of another type all
// give default_value, so a caller cannot tell these cases apart.
Variant CAppSettings::GetSetting(const std::string& section, const std::string& key,
                                 const Variant& default_value) const {
  try {
    Key k;
    if (ps::RegOpenKeyEx(root_key_, SectionPath(section), 0, ps::KEY_READ, k.Out()) != ps::ERROR_SUCCESS)
      return default_value;
    ps::RegValue value;
    if (ps::RegReadValue(k.Get(), key, &value) != ps::ERROR_SUCCESS) return default_value;
    if (value.type == ps::REG_SZ) {
      std::string text = value.data;
      // Only a terminating zero goes; an empty value is an empty text.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      return Variant(std::move(text));
    }
    // The size check keeps Dword from reading fewer than four bytes. The cast mirrors the one in
    // SaveSetting, so a stored -1 comes back as -1.
    if (value.type == ps::REG_DWORD && value.data.size() >= 4)
      return Variant(static_cast<std::int32_t>(value.Dword()));
    return default_value;
  } catch (...) {
    Raise(errnum::AppSettingsFailure);
  }
}

// Text, dates and Booleans are stored as text and the rest as a 32-bit number, so a saved True is
// read back by GetSetting as the text "True".
void CAppSettings::SaveSetting(const std::string& section, const std::string& key,
                               const Variant& setting) const {
  // The error number is kept here and raised after the try block. Raised inside, it would be
  // caught by the catch-all and replaced by AppSettingsFailure.
  std::optional<std::int32_t> failure;
  try {
    // The stored form first, so a value that does not convert fails before the key is made.
    std::optional<std::string> text;
    std::int32_t number = 0;
    if (setting.IsString()) {
      text = setting.AsString();
    } else if (setting.Type() == pa::VarType::Date) {
      text = pa::CStr(setting);
    } else if (setting.Type() == pa::VarType::Boolean) {
      text = setting.AsBoolean() ? "True" : "False";
    } else {
      number = pa::CLng(setting);
    }
    Key k;
    if (ps::RegCreateKeyEx(root_key_, SectionPath(section), 0x3F, k.Out()) != ps::ERROR_SUCCESS) {
      failure = errnum::SaveSettingFailed;
    } else {
      // The test asks whether text was set, not whether it has characters, so an empty string is
      // still written as a string.
      const ps::LONG rc = text ? ps::RegWriteString(k.Get(), key, *text)
                               : ps::RegWriteDword(k.Get(), key, static_cast<ps::DWORD>(number));
      if (rc != ps::ERROR_SUCCESS) failure = errnum::SaveSettingFailed;
    }
  } catch (...) {
    failure = errnum::AppSettingsFailure;
  }
  if (failure) Raise(*failure);
}

void CAppSettings::DeleteSetting(const std::string& section, const std::string& key) const {
  std::optional<std::int32_t> failure;
  try {
    const std::string path = key.empty() ? SectionPath(section) : SectionPath(section) + "\\" + key;
    if (ps::RegDeleteKey(root_key_, path) != ps::ERROR_SUCCESS) failure = errnum::DeleteSettingFailed;
  } catch (...) {
    failure = errnum::AppSettingsFailure;
  }
  if (failure) Raise(*failure);
}

// Fills keys with the names of the values in a section, as a string array that starts at 1.
void CAppSettings::GetAllKeys(const std::string& section, Variant& keys) const {
  std::optional<std::int32_t> failure;
  try {
    // Set before the key is opened, so the caller holds an empty array, with bounds 1 to 0, even
    // when an error is raised.
    keys = Variant(pa::SafeArray(pa::VarType::String, {{1, 0}}));
    Key k;
    if (ps::RegOpenKeyEx(root_key_, SectionPath(section), 0, ps::KEY_QUERY_VALUE, k.Out()) !=
        ps::ERROR_SUCCESS) {
      failure = errnum::GetAllKeysFailed;
    } else {
      std::vector<std::string> names;
      // The index rises until a call fails, which is how the end of the list shows; the names
      // gathered so far are kept.
      for (ps::DWORD index = 0;; ++index) {
        std::string name;
        if (ps::RegEnumValue(k.Get(), index, &name, nullptr, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
        names.push_back(std::move(name));
      }
      // Three names give bounds 1 to 3, with names[0] in element 1. No names give the empty bounds
      // 1 to 0 again.
      pa::SafeArray array(pa::VarType::String, {{1, static_cast<std::int32_t>(names.size())}});
      for (std::size_t i = 0; i < names.size(); ++i)
        array.Set(static_cast<std::int32_t>(i + 1), Variant(names[i]));
      keys = Variant(std::move(array));
    }
  } catch (...) {
    failure = errnum::AppSettingsFailure;
  }
  if (failure) Raise(*failure);
}

namespace {

// An empty optional marks text that does not convert, which keeps it distinct from text that
// converts to 0.
std::optional<double> ToDouble(const std::string& value) {
  try {
    return pa::CDbl(Variant(value));
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::int32_t> ToLong(const std::string& value) {
  try {
    return pa::CLng(Variant(value));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

bool CValidation::ValidateDouble(const std::string& value) const { return ToDouble(value).has_value(); }

bool CValidation::ValidateDoubleRange(const std::string& value, double min_value, double max_value) const {
  const auto v = ToDouble(value);
  // The left side is tested first, so the number is not read when the text did not convert.
  return v && Within(*v, min_value, max_value);
}

bool CValidation::ValidateLong(const std::string& value) const { return ToLong(value).has_value(); }

bool CValidation::ValidateLongRange(const std::string& value, std::int32_t min_value,
                                    std::int32_t max_value) const {
  const auto v = ToLong(value);
  return v && Within(*v, min_value, max_value);
}

}  // namespace nnaddin
