/*
 * Reads one string value from the registry and gives an empty string when the key does not open,
 * the value is absent or empty, or its type is not REG_SZ.
 */
#include "cvdl/lomvar.h"

#include <vector>

namespace cvdl::Lomvar {

namespace ps = platform::system;

std::string RegGetValue(ps::HKEY root, const std::string& sub_key, const std::string& value_name) {
  ps::HKEY key = 0;
  if (ps::RegOpenKeyEx(root, sub_key, 0, ps::KEY_QUERY_VALUE | ps::KEY_ENUMERATE_SUB_KEYS | ps::KEY_NOTIFY,
                       &key) != ps::ERROR_SUCCESS)
    return {};
  std::string result;
  ps::DWORD type = ps::REG_NONE;
  ps::DWORD size = 0;
  // Without a buffer the query reports only the type and the byte count, which size the second
  // query.
  if (ps::RegQueryValueEx(key, value_name, &type, nullptr, &size) == ps::ERROR_SUCCESS && size > 0 &&
      type == ps::REG_SZ) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1, 0);
    // One byte of spare room: a value that grew by more since the first query fails the second
    // one, and the result stays empty.
    ps::DWORD capacity = size + 1;
    if (ps::RegQueryValueEx(key, value_name, &type, buffer.data(), &capacity) == ps::ERROR_SUCCESS) {
      // The text ends at its terminating zero; a value stored without one keeps all its bytes.
      const std::size_t stored = capacity < size ? capacity : size;
      std::size_t length = 0;
      while (length < stored && buffer[length] != 0) ++length;
      result.assign(reinterpret_cast<const char*>(buffer.data()), length);
    }
  }
  ps::RegCloseKey(key);
  return result;
}

}  // namespace cvdl::Lomvar
