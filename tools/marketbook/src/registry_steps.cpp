// The steps on the registry: reglist, regget and regset.
#include <algorithm>
#include <stdexcept>

#include "platform/system/registry.h"
#include "session.h"

namespace marketbook {

// Turns a key written as text into a hive and a path, then reads, lists or writes values there and
// reports through the session's console. Both reading steps go through OpenForReading, which
// splits the key with RegistryKey and returns an open handle that the caller must close. The
// writing step splits the key itself and creates the key if need be. RegGet and RegSet close the
// handle before they turn a status into an exception. A bad hive is a UsageError, while a registry
// failure is a runtime_error with its status number.
std::pair<ps::HKEY, std::string> Session::RegistryKey(const char* verb, const std::string& key) {
  const std::size_t slash = key.find('\\');
  // Without a backslash, slash is npos and substr takes the whole text, so a bare HKCU is accepted
  // and its path comes out empty, which means the hive itself.
  const std::string hive = Lower(key.substr(0, slash));
  ps::HKEY root = 0;
  if (hive == "hkcu" || hive == "hkey_current_user")
    root = ps::HKEY_CURRENT_USER;
  else if (hive == "hklm" || hive == "hkey_local_machine")
    root = ps::HKEY_LOCAL_MACHINE;
  else if (hive == "hkcr" || hive == "hkey_classes_root")
    root = ps::HKEY_CLASSES_ROOT;
  else
    throw UsageError(std::string(verb) + ": the key must start with HKCU\\, HKLM\\ or HKCR\\ (not " + key +
                     ")");
  return {root, slash == std::string::npos ? std::string() : key.substr(slash + 1)};
}

std::string Session::RegValueText(const ps::RegValue& value) {
  switch (value.type) {
    case ps::REG_SZ:
      return "REG_SZ " + value.Text();
    case ps::REG_EXPAND_SZ:
      return "REG_EXPAND_SZ " + value.Text();
    case ps::REG_DWORD:
      return "REG_DWORD " + std::to_string(value.Dword());
    case ps::REG_MULTI_SZ: {
      std::string text;
      std::size_t start = 0;
      // The data is a run of strings each ended by a NUL, and an empty string ends the list. For
      // "ab\0c\0\0" start goes 0, 3, 5 and stops on the NUL at 5, giving "ab; c".
      while (start < value.data.size() && value.data[start] != '\0') {
        // A last string without its NUL makes find return npos; min turns that into the end of the
        // data.
        const std::size_t end = std::min(value.data.find('\0', start), value.data.size());
        text += (text.empty() ? "" : "; ") + value.data.substr(start, end - start);
        start = end + 1;
      }
      return "REG_MULTI_SZ " + text;
    }
    default: {
      static const char* digits = "0123456789abcdef";
      std::string text = value.type == ps::REG_BINARY ? "REG_BINARY" : "type " + std::to_string(value.type);
      // The bytes are read as unsigned so that one above 127 does not become a negative index;
      // 0xa7 prints as " a7".
      for (unsigned char c : value.data) text += std::string(" ") + digits[c >> 4] + digits[c & 15];
      return text;
    }
  }
}

ps::HKEY Session::OpenForReading(const char* verb, const std::string& key) {
  const auto [root, subKey] = RegistryKey(verb, key);
  ps::HKEY handle = 0;
  const ps::LONG status = ps::RegOpenKeyEx(root, subKey, 0, ps::KEY_READ, &handle);
  if (status == ps::ERROR_FILE_NOT_FOUND) throw std::runtime_error("no registry key " + key);
  if (status != ps::ERROR_SUCCESS)
    throw std::runtime_error("cannot read " + key + " (registry error " + std::to_string(status) + ")");
  return handle;
}

void Session::RegGet(const std::string& key, const std::string& name) {
  const ps::HKEY handle = OpenForReading("regget", key);
  ps::RegValue value;
  const ps::LONG status = ps::RegReadValue(handle, name, &value);
  ps::RegCloseKey(handle);
  if (status == ps::ERROR_FILE_NOT_FOUND) throw std::runtime_error("no value " + name + " in " + key);
  if (status != ps::ERROR_SUCCESS)
    throw std::runtime_error("cannot read " + key + " " + name + " (registry error " +
                             std::to_string(status) + ")");
  console_.Result(key + " " + name + " = " + RegValueText(value));
}

void Session::RegList(const std::string& key) {
  const ps::HKEY handle = OpenForReading("reglist", key);
  std::vector<std::string> lines;
  for (ps::DWORD i = 0;; ++i) {
    std::string name;
    // The loop has no bound of its own: the index rises until the enumeration returns anything but
    // success.
    if (ps::RegEnumValue(handle, i, &name, nullptr, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
    ps::RegValue value;
    // A value that cannot be read is left out of both the list and the count.
    if (ps::RegReadValue(handle, name, &value) != ps::ERROR_SUCCESS) continue;
    lines.push_back((name.empty() ? std::string("(default)") : name) + " = " + RegValueText(value));
  }
  ps::RegCloseKey(handle);
  console_.Result(key + ": " +
                  (lines.empty()
                       ? "no values"
                       : std::to_string(lines.size()) + (lines.size() == 1 ? " value" : " values")));
  for (const std::string& line : lines) console_.Result("  " + line);
}

void Session::RegSet(const std::string& key, const std::string& name, const std::string& text) {
  const auto [root, subKey] = RegistryKey("regset", key);
  // The key is split before this test, so a dry run still rejects a wrong hive, but it creates
  // nothing.
  if (options_.dryRun) {
    console_.Result("dry run: would set " + key + " " + name + " = " + text);
    return;
  }
  ps::HKEY handle = 0;
  ps::LONG status = ps::RegCreateKeyEx(root, subKey, ps::KEY_ALL_ACCESS, &handle);
  if (status == ps::ERROR_SUCCESS) {
    status = ps::RegWriteString(handle, name, text);
    ps::RegCloseKey(handle);
  }
  // The status is that of the create call or, when that succeeded, of the write.
  if (status != ps::ERROR_SUCCESS)
    throw std::runtime_error("cannot set " + key + " " + name + " (registry error " + std::to_string(status) +
                             ")");
  console_.Log("registry: " + key + " " + name + " = " + text);
}

}  // namespace marketbook
