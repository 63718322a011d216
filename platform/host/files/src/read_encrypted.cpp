// Encrypted workbooks, which the host does not open: told apart from damaged files so that the
// user learns why.
#include <string>

#include "read_internal.h"

namespace platform::host::files::reading {

// An encrypted workbook is a compound file holding the encrypted package and its key data.
bool IsEncryptedWorkbook(const std::string& bytes) {
  static const std::string k_compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (bytes.compare(0, k_compound.size(), k_compound) != 0) return false;
  std::string name;
  for (char c : std::string("EncryptionInfo")) name += std::string{c, '\0'};
  return bytes.find(name) != std::string::npos;
}

}  // namespace platform::host::files::reading
