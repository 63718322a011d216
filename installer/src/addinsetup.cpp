// The installer's run: start-up, arguments, the product key, then the add-ins and the security
// values.
#include "addinsetup/addinsetup.h"

#include <ostream>

#include "host.h"

namespace addinsetup {

namespace ps = platform::system;

int Run(const std::vector<std::string>& args, std::ostream& err) {
  // Everything the program does lives in the registry; without its store it cannot start.
  if (ps::RegQueryInfoKey(ps::HKEY_CURRENT_USER, nullptr, nullptr, nullptr, nullptr, nullptr) !=
      ps::ERROR_SUCCESS) {
    err << "Fatal Error: MFC initialization failed" << std::endl;
    return kExitStartFailed;
  }
  if (args.size() < 3) return kExitDone;
  const std::optional<bool> install = ReadFlag(args[1]);
  if (!install) return kExitDone;

  ps::HKEY product = 0;
  if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, "Software\\" + args[2], 0, ps::KEY_ALL_ACCESS, &product) !=
      ps::ERROR_SUCCESS)
    return kExitNoProductKey;
  RegisterAddins(product, *install);
  SetSecurityValues(product, *install);
  ps::RegCloseKey(product);
  return kExitDone;
}

}  // namespace addinsetup
