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

// Keeps a version's previous value unless the version has its copy already.
void KeepPrevious(ps::HKEY product, ps::HKEY security, std::string_view name, std::string_view version) {
  const std::string copy = CopyName(name, version);
  ps::RegValue value;
  if (Read(product, copy, &value)) return;
  // An install by an earlier installer: its single copy holds the value from before it.
  if (!Read(product, name, &value) && !Read(security, name, &value)) value = ps::RegValue{};
  WriteValue(product, copy, value);
}

void Install(ps::HKEY product, ps::HKEY security, std::string_view version) {
  KeepPrevious(product, security, kAccessVBOM, version);
  ps::RegWriteDword(security, kAccessVBOM, 1);
  ps::RegValue current;
  if (Read(security, kDontTrustInstalledFiles, &current)) {
    KeepPrevious(product, security, kDontTrustInstalledFiles, version);
    ps::RegWriteDword(security, kDontTrustInstalledFiles, 0);
  }
}

void Restore(ps::HKEY product, ps::HKEY security, std::string_view name, std::string_view version) {
  const std::string copy = CopyName(name, version);
  ps::RegValue saved;
  if (Read(product, copy, &saved)) {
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

void SetSecurityValues(ps::HKEY product, bool install) {
  for (std::string_view version : kSecurityVersions) {
    const std::string key = "Software\\Microsoft\\Office\\" + std::string(version) + "\\Excel\\Security";
    ps::HKEY security = 0;
    if (ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, key, ps::KEY_ALL_ACCESS, &security) != ps::ERROR_SUCCESS)
      continue;
    if (install) {
      Install(product, security, version);
    } else {
      Restore(product, security, kAccessVBOM, version);
      Restore(product, security, kDontTrustInstalledFiles, version);
    }
    ps::RegCloseKey(security);
  }
  if (!install) {
    ps::RegDeleteValue(product, kAccessVBOM);
    ps::RegDeleteValue(product, kDontTrustInstalledFiles);
  }
}

}  // namespace addinsetup
