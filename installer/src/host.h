// The host versions the installer knows and the registry helpers its steps share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/registry.h"

namespace addinsetup {

struct HostVersion {
  std::string_view version;
  std::string_view displayName;  // as the messages show it
  std::string_view optionsKey;   // below HKEY_CURRENT_USER; holds the auto-open values
};

inline constexpr HostVersion kHostVersions[] = {
    {"8.0", "Microsoft Excel 97", "Software\\Microsoft\\Office\\8.0\\Excel\\Microsoft Excel"},
    {"9.0", "Microsoft Excel 2000", "Software\\Microsoft\\Office\\9.0\\Excel\\Options"},
    {"10.0", "Microsoft Excel XP", "Software\\Microsoft\\Office\\10.0\\Excel\\Options"},
    {"11.0", "Microsoft Excel 2003", "Software\\Microsoft\\Office\\11.0\\Excel\\Options"},
    {"12.0", "Microsoft Excel 2007", "Software\\Microsoft\\Office\\12.0\\Excel\\Options"},
    {"14.0", "Microsoft Excel 2010", "Software\\Microsoft\\Office\\14.0\\Excel\\Options"},
};

// The versions that have security settings, in the order they are processed.
inline constexpr std::string_view kSecurityVersions[] = {"10.0", "11.0", "12.0", "14.0"};

inline constexpr std::string_view kAccessVBOM = "AccessVBOM";
inline constexpr std::string_view kDontTrustInstalledFiles = "DontTrustInstalledFiles";

// Whether a product key's value is one of the installer's copies of a security value, which
// are never add-in paths.
bool IsSecurityCopy(std::string_view valueName);

// Writes a value read with RegReadValue back under `name`, with its type and bytes.
platform::system::LONG WriteValue(platform::system::HKEY key, std::string_view name,
                                  const platform::system::RegValue& value);

// The warnings of a run, in order; shown once the registry changes are stored, so that no
// dialog waits while the store is held.
using Warnings = std::vector<std::string>;

// Whether a product key names a key of the host itself (below Software\Microsoft\Office),
// whose values are no add-in paths and which takes no copies.
bool IsHostKey(std::string_view productKey);

// Step 4: every add-in path of the product key into, or out of, each installed host version.
// A path that is empty or holds a line break (or another control character) is not installed.
void RegisterAddins(platform::system::HKEY product, bool install, Warnings& warnings);
// Step 5: the security values of each version set (keeping the previous ones in the product
// key) or put back. A value of the product key named like a copy that holds no security value
// (no number, nor the mark of an absent value) is no copy: that version's values are neither
// set nor put back from it.
void SetSecurityValues(platform::system::HKEY product, bool install, Warnings& warnings);

}  // namespace addinsetup
