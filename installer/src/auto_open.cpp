// Registering the add-ins: each add-in path of the product key goes into (or out of) the
// auto-open values "OPEN", "OPEN1", "OPEN2", ... of every installed host version. Values are
// read by their size, so paths of any length are found, compared and moved; each version's
// values are read once and written back once.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

namespace addinsetup {
namespace {

namespace ps = platform::system;

std::string OpenName(ps::DWORD k) { return k == 0 ? std::string("OPEN") : "OPEN" + std::to_string(k); }

// A path that cannot stand as an auto-open value: empty, or holding a line break or another
// control character, which would end the value where the host reads it.
bool IsInstallablePath(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// A host version's auto-open values, read once: the add-ins are looked up and added in memory,
// and removals are written back once, at the end, instead of moving the later values down for
// each removed add-in.
struct OpenValues {
  const HostVersion* host = nullptr;
  ps::HKEY options = 0;
  std::vector<ps::RegValue> values;  // OPEN, OPEN1, ... up to the first missing name
  std::size_t firstRemoved = SIZE_MAX;
  std::size_t read = 0;  // how many names the key held

  void Load() {
    for (ps::DWORD k = 0;; ++k) {
      ps::RegValue value;
      if (ps::RegReadValue(options, OpenName(k), &value) != ps::ERROR_SUCCESS) break;
      values.push_back(std::move(value));
    }
    read = values.size();
  }

  // One add-in in this version.
  void Register(const std::string& path, bool install, Warnings& warnings) {
    const std::string display(host->displayName);
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (values[k].Text() != path) continue;
      if (install) {
        warnings.push_back(
            ("The module " + path + " \nalready has been installed in ").append(display).append("."));
      } else {
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(k));
        firstRemoved = std::min(firstRemoved, k);
      }
      return;
    }
    if (!install) return;
    // The end of the sequence: a new add-in goes into the first free name.
    const ps::DWORD k = static_cast<ps::DWORD>(values.size());
    if (ps::RegWriteString(options, OpenName(k), path) != ps::ERROR_SUCCESS) {
      warnings.push_back("Can't install the module " + path + " \nin " + display + ".");
      return;
    }
    ps::RegValue written;
    ps::RegReadValue(options, OpenName(k), &written);
    values.push_back(std::move(written));
    read = std::max(read, values.size());
  }

  // The sequence written back dense from the first removed place on. A value that cannot be
  // written ends the rewrite, so the names after it keep what they held rather than being lost.
  void Store() {
    if (firstRemoved == SIZE_MAX) return;
    for (std::size_t k = firstRemoved; k < values.size(); ++k)
      if (WriteValue(options, OpenName(static_cast<ps::DWORD>(k)), values[k]) != ps::ERROR_SUCCESS) return;
    for (std::size_t k = values.size(); k < read; ++k)
      ps::RegDeleteValue(options, OpenName(static_cast<ps::DWORD>(k)));
  }
};

}  // namespace

ps::LONG WriteValue(ps::HKEY key, std::string_view name, const ps::RegValue& value) {
  return ps::RegSetValueEx(key, name, value.type, reinterpret_cast<const std::uint8_t*>(value.data.data()),
                           static_cast<ps::DWORD>(value.data.size()));
}

void RegisterAddins(ps::HKEY product, bool install, Warnings& warnings) {
  std::vector<OpenValues> versions;
  for (const HostVersion& host : kHostVersions) {
    OpenValues version;
    version.host = &host;
    if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, host.optionsKey, 0, ps::KEY_ALL_ACCESS, &version.options) !=
        ps::ERROR_SUCCESS)
      continue;  // that version is not installed
    version.Load();
    versions.push_back(std::move(version));
  }
  for (ps::DWORD i = 0;; ++i) {
    std::string name;
    ps::DWORD type = ps::REG_NONE;
    if (ps::RegEnumValue(product, i, &name, &type, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
    if (type != ps::REG_SZ || IsSecurityCopy(name)) continue;
    ps::RegValue value;
    if (ps::RegReadValue(product, name, &value) != ps::ERROR_SUCCESS) continue;
    const std::string path = value.Text();
    if (install && !IsInstallablePath(path)) {
      warnings.push_back("The value " + name +
                         " of the product key holds no module path that can be installed " +
                         "(it is empty or holds a line break), so it was not installed.");
      continue;
    }
    for (OpenValues& version : versions) version.Register(path, install, warnings);
  }
  for (OpenValues& version : versions) {
    version.Store();
    ps::RegCloseKey(version.options);
  }
}

}  // namespace addinsetup
