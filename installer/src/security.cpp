// The host's security values the add-ins need: trusted access to the macro projects
// (AccessVBOM 1) and trust of installed files (DontTrustInstalledFiles 0, where it is set).
//
// Each version's previous values are kept in the product key under "AccessVBOM.12.0" and the
// like, written only when that version has no copy yet, so installing again or upgrading keeps
// the values from before the first install. A value that was absent is kept as a REG_NONE copy
// without data (never REG_SZ, which would read as an add-in path). Removal puts every version's
// value back from its copy, deleting the values that were absent, and deletes the copies.
//
// Earlier installers kept a single copy "AccessVBOM" / "DontTrustInstalledFiles" for all
// versions; a version without a copy of its own takes that one (DontTrustInstalledFiles only
// where the value is set), and removal deletes it after the last version.
#include <strings.h>

#include <string>

#include "host.h"

namespace addinsetup {
namespace {

namespace ps = platform::system;

std::string CopyName(std::string_view value, std::string_view version) {
  return std::string(value) + "." + std::string(version);
}

bool Read(ps::HKEY key, std::string_view name, ps::RegValue* value) {
  return ps::RegReadValue(key, name, value) == ps::ERROR_SUCCESS;
}

// The mark of a value that was absent before the install.
bool IsAbsentMark(const ps::RegValue& value) { return value.type == ps::REG_NONE && value.data.empty(); }

// What a copy can hold: a security value (a number, or a string of digits as the host also
// reads it) or the mark of an absent one. Anything else under a copy's name is no copy.
bool HoldsSecurityValue(const ps::RegValue& value) {
  if (IsAbsentMark(value)) return true;
  if (value.type == ps::REG_DWORD) return value.data.size() == 4;
  if (value.type != ps::REG_SZ) return false;
  const std::string text = value.Text();
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string NoCopy(std::string_view copy) {
  return "The value " + std::string(copy) +
         " of the product key holds no security value of the host, so that version's security values were "
         "left as they are.";
}

// Keeps a version's previous value unless the version has its copy already.
void KeepPrevious(ps::HKEY product, ps::HKEY security, std::string_view name, std::string_view version) {
  const std::string copy = CopyName(name, version);
  ps::RegValue value;
  if (Read(product, copy, &value)) return;
  // An install by an earlier installer: its single copy holds the value from before it.
  if (!Read(product, name, &value) && !Read(security, name, &value)) value = ps::RegValue{};
  WriteValue(product, copy, value);
}

void Install(ps::HKEY product, ps::HKEY security, std::string_view version, Warnings& warnings) {
  for (std::string_view name : {kAccessVBOM, kDontTrustInstalledFiles}) {
    ps::RegValue held;
    const std::string copy = CopyName(name, version);
    if (Read(product, copy, &held) && !HoldsSecurityValue(held)) {
      warnings.push_back(NoCopy(copy));
      return;
    }
  }
  KeepPrevious(product, security, kAccessVBOM, version);
  ps::RegWriteDword(security, kAccessVBOM, 1);
  ps::RegValue current;
  if (Read(security, kDontTrustInstalledFiles, &current)) {
    KeepPrevious(product, security, kDontTrustInstalledFiles, version);
    ps::RegWriteDword(security, kDontTrustInstalledFiles, 0);
  }
}

void Restore(ps::HKEY product, ps::HKEY security, std::string_view name, std::string_view version,
             Warnings& warnings) {
  const std::string copy = CopyName(name, version);
  ps::RegValue saved;
  if (Read(product, copy, &saved)) {
    if (!HoldsSecurityValue(saved)) {
      warnings.push_back(NoCopy(copy));
      return;
    }
    const ps::LONG status =
        IsAbsentMark(saved) ? ps::RegDeleteValue(security, name) : WriteValue(security, name, saved);
    // A copy whose value could not be put back stays for the next removal.
    if (status == ps::ERROR_SUCCESS || status == ps::ERROR_FILE_NOT_FOUND) ps::RegDeleteValue(product, copy);
    return;
  }
  if (!Read(product, name, &saved)) return;
  ps::RegValue current;
  if (name == kDontTrustInstalledFiles && !Read(security, name, &current)) return;
  if (IsAbsentMark(saved))
    ps::RegDeleteValue(security, name);
  else
    WriteValue(security, name, saved);
}

}  // namespace

bool IsHostKey(std::string_view productKey) {
  while (!productKey.empty() && productKey.front() == '\\') productKey.remove_prefix(1);
  constexpr std::string_view kHost = "Microsoft\\Office";
  if (productKey.size() < kHost.size() || strncasecmp(productKey.data(), kHost.data(), kHost.size()) != 0)
    return false;
  return productKey.size() == kHost.size() || productKey[kHost.size()] == '\\';
}

bool IsSecurityCopy(std::string_view valueName) {
  // Value names compare without regard to letter case; the versions are digits and dots.
  for (std::string_view base : {kAccessVBOM, kDontTrustInstalledFiles}) {
    if (valueName.size() < base.size() || strncasecmp(valueName.data(), base.data(), base.size()) != 0)
      continue;
    const std::string_view rest = valueName.substr(base.size());
    if (rest.empty()) return true;
    for (std::string_view version : kSecurityVersions)
      if (rest == "." + std::string(version)) return true;
  }
  return false;
}

void SetSecurityValues(ps::HKEY product, bool install, Warnings& warnings) {
  for (std::string_view version : kSecurityVersions) {
    const std::string key = "Software\\Microsoft\\Office\\" + std::string(version) + "\\Excel\\Security";
    ps::HKEY security = 0;
    if (ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, key, ps::KEY_ALL_ACCESS, &security) != ps::ERROR_SUCCESS)
      continue;
    if (install) {
      Install(product, security, version, warnings);
    } else {
      Restore(product, security, kAccessVBOM, version, warnings);
      Restore(product, security, kDontTrustInstalledFiles, version, warnings);
    }
    ps::RegCloseKey(security);
  }
  if (!install) {
    ps::RegDeleteValue(product, kAccessVBOM);
    ps::RegDeleteValue(product, kDontTrustInstalledFiles);
  }
}

}  // namespace addinsetup
