// The per-application settings area of the macro language: text values addressed by
// application, section and key, kept in the registry under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>.
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace platform::system {

// The key path below HKEY_CURRENT_USER that holds every application's settings.
inline constexpr std::string_view kSettingsAreaKey = "Software\\VB and VBA Program Settings";

// The stored text, or `defaultValue` when the application, section or key is missing (or the
// value is not a string).
std::string GetSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {});

// Stores the text, creating the application and section as needed. An empty application,
// section or key raises error 5; a registry that cannot be written raises error 5 too.
void SaveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value);

// Deletes one key of a section, or, with `key` left empty, the whole section. A missing
// application, section or key raises error 5 ("Invalid procedure call or argument").
void DeleteSetting(std::string_view application, std::string_view section, std::string_view key = {});

// Every key of a section with its text, in the order the keys were first saved: a
// 2-dimensional Variant array of Strings (0 to n - 1, 0 to 1), column 0 the key and column 1
// the text.
// Empty when the section is missing or holds no key.
automation::Variant GetAllSettings(std::string_view application, std::string_view section);

}  // namespace platform::system
