// Registering the add-ins: each add-in path of the product key goes into (or out of) the
// auto-open values "OPEN", "OPEN1", "OPEN2", ... of every installed host version. Values are
// read by their size, so paths of any length are found, compared and moved.
#include <string>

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

// Removes auto-open value k and moves the later ones down one place each, so the sequence stays
// dense.
void RemoveAt(ps::HKEY options, ps::DWORD k) {
  ps::RegDeleteValue(options, OpenName(k));
  for (ps::DWORD m = k + 1;; ++m) {
    ps::RegValue next;
    if (ps::RegReadValue(options, OpenName(m), &next) != ps::ERROR_SUCCESS) return;
    // A value that could not be moved stays where it is rather than being lost.
    if (WriteValue(options, OpenName(m - 1), next) != ps::ERROR_SUCCESS) return;
    ps::RegDeleteValue(options, OpenName(m));
  }
}

// One add-in in one host version's options key.
void RegisterInVersion(ps::HKEY options, const std::string& path, const HostVersion& host, bool install,
                       Warnings& warnings) {
  const std::string display(host.displayName);
  for (ps::DWORD k = 0;; ++k) {
    ps::RegValue value;
    if (ps::RegReadValue(options, OpenName(k), &value) != ps::ERROR_SUCCESS) {
      // The end of the sequence: a new add-in goes into the first free name.
      if (install && ps::RegWriteString(options, OpenName(k), path) != ps::ERROR_SUCCESS)
        warnings.push_back("Can't install the module " + path + " \nin " + display + ".");
      return;
    }
    if (value.Text() != path) continue;
    if (install)
      warnings.push_back("The module " + path + " \nalready has been installed in " + display + ".");
    else
      RemoveAt(options, k);
    return;
  }
}

}  // namespace

ps::LONG WriteValue(ps::HKEY key, std::string_view name, const ps::RegValue& value) {
  return ps::RegSetValueEx(key, name, value.type, reinterpret_cast<const std::uint8_t*>(value.data.data()),
                           static_cast<ps::DWORD>(value.data.size()));
}

void RegisterAddins(ps::HKEY product, bool install, Warnings& warnings) {
  for (ps::DWORD i = 0;; ++i) {
    std::string name;
    ps::DWORD type = ps::REG_NONE;
    if (ps::RegEnumValue(product, i, &name, &type, nullptr, nullptr) != ps::ERROR_SUCCESS) return;
    if (type != ps::REG_SZ || IsSecurityCopy(name)) continue;
    ps::RegValue value;
    if (ps::RegReadValue(product, name, &value) != ps::ERROR_SUCCESS) continue;
    const std::string path = value.Text();
    if (install && !IsInstallablePath(path)) {
      warnings.push_back("The value " + name + " of the product key holds no module path that can be installed " +
                         "(it is empty or holds a line break), so it was not installed.");
      continue;
    }
    for (const HostVersion& host : kHostVersions) {
      ps::HKEY options = 0;
      if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, host.optionsKey, 0, ps::KEY_ALL_ACCESS, &options) !=
          ps::ERROR_SUCCESS)
        continue;  // that version is not installed
      RegisterInVersion(options, path, host, install, warnings);
      ps::RegCloseKey(options);
    }
  }
}

}  // namespace addinsetup
