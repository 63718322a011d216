/*
 * Keeps an application's named string settings in the current user's registry, one key per
 * application and section below a common area key. Every operation builds its path with
 * SectionPath, and those that work on single values hold the open key in a KeyHolder, so it is
 * closed on each way out, raised errors included. Reading falls back quietly to a default or an
 * empty result, while saving and deleting raise InvalidProcedureCall on failure.
 */
#include "platform/system/settings.h"

#include <utility>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/system/registry.h"

namespace platform::system {
namespace {

using automation::errnum::InvalidProcedureCall;

// Application "Calc" and section "Window" give the area key followed by \Calc\Window.
std::string SectionPath(std::string_view application, std::string_view section) {
  std::string path(kSettingsAreaKey);
  path += '\\';
  path += application;
  if (!section.empty()) {
    path += '\\';
    path += section;
  }
  return path;
}

// Closes a registry handle at the end of a scope.
class KeyHolder {
 public:
  // Zero means no key is held, so a failed open leaves nothing to close. Copying is deleted
  // because two holders would close the same handle. Out should be filled once per holder, as a
  // second handle would overwrite the first unclosed.
  KeyHolder() = default;
  ~KeyHolder() {
    if (key_) RegCloseKey(key_);
  }
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = 0;
};

bool OpenSection(std::string_view application, std::string_view section, REGSAM access, KeyHolder& key) {
  if (application.empty() || section.empty()) return false;
  return RegOpenKeyEx(HKEY_CURRENT_USER, SectionPath(application, section), 0, access, key.Out()) ==
         ERROR_SUCCESS;
}

}  // namespace

std::string GetSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  KeyHolder holder;
  if (!OpenSection(application, section, KEY_QUERY_VALUE, holder)) return std::string(defaultValue);
  RegValue value;
  // A value of any other type, such as a number, counts as missing and yields the default.
  if (RegReadValue(holder.Get(), key, &value) != ERROR_SUCCESS ||
      (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
    return std::string(defaultValue);
  return value.Text();
}

void SaveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value) {
  if (application.empty() || section.empty() || key.empty()) automation::RaiseError(InvalidProcedureCall);
  KeyHolder holder;
  // The order matters: holder.Get() is valid only once the create call has filled the holder, and
  // || stops before the write if creation fails.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(application, section), KEY_ALL_ACCESS, holder.Out()) !=
          ERROR_SUCCESS ||
      RegWriteString(holder.Get(), key, value) != ERROR_SUCCESS)
    automation::RaiseError(InvalidProcedureCall);
}

// An empty key deletes the whole section. Deleting a section or value that cannot be found is an
// error, not a no-op.
void DeleteSetting(std::string_view application, std::string_view section, std::string_view key) {
  if (application.empty() || section.empty()) automation::RaiseError(InvalidProcedureCall);
  if (key.empty()) {
    // A section may hold deeper keys written by other means; they go with it.
    if (RegDeleteTree(HKEY_CURRENT_USER, SectionPath(application, section)) != ERROR_SUCCESS)
      automation::RaiseError(InvalidProcedureCall);
    return;
  }
  KeyHolder holder;
  if (!OpenSection(application, section, KEY_SET_VALUE, holder) ||
      RegDeleteValue(holder.Get(), key) != ERROR_SUCCESS)
    automation::RaiseError(InvalidProcedureCall);
}

automation::Variant GetAllSettings(std::string_view application, std::string_view section) {
  KeyHolder holder;
  if (!OpenSection(application, section, KEY_QUERY_VALUE, holder)) return {};
  std::vector<std::pair<std::string, std::string>> entries;
  for (DWORD index = 0;; ++index) {
    std::string name;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // Asks only for name and type; the text is read by name below. Any failure, including the end
    // of the values, stops the loop.
    if (RegEnumValue(holder.Get(), index, &name, &type, nullptr, &size) != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    RegValue value;
    if (RegReadValue(holder.Get(), name, &value) != ERROR_SUCCESS) continue;
    entries.emplace_back(std::move(name), value.Text());
  }
  // An empty list returns before the array is built, since its upper row bound would be -1. Three
  // entries give rows 0 to 2, with the name in column 0 and the text in column 1.
  if (entries.empty()) return {};
  // A Variant array of Strings, as the macro language hands it out.
  automation::SafeArray array(automation::VarType::Variant,
                              {{0, static_cast<std::int32_t>(entries.size()) - 1}, {0, 1}});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto row = static_cast<std::int32_t>(i);
    array.Set(row, 0, automation::Variant(entries[i].first));
    array.Set(row, 1, automation::Variant(entries[i].second));
  }
  return automation::Variant(std::move(array));
}

}  // namespace platform::system
