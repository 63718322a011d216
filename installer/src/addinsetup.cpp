// The installer's run: start-up, arguments, the product key, then the add-ins and the security
// values.
#include "addinsetup/addinsetup.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <system_error>

#include "host.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/ui/msgbox.h"

namespace addinsetup {

namespace ps = platform::system;
namespace pu = platform::ui;

constexpr std::string_view kCaption = "Excel module installer";

const char* UsageText() {
  return R"(usage: addinsetup FLAG KEY
Registers the workbook add-ins listed in HKEY_CURRENT_USER\Software\KEY (each string value is
the path of one add-in) with every installed version of the spreadsheet host, in the per-user
registry of the data folder ($MARKETBOOK_HOME, else $XDG_DATA_HOME/marketbook), or removes them.
FLAG is a decimal number: non-zero installs, 0 removes.
Exit status: 0 when done, 1 when the registry cannot be opened or written (nothing is then
changed), 2 for a mistake in the command line, a product key that does not exist or a key of
the spreadsheet host itself.
)";
}

namespace {

// An argument that is written as an option: "-" or "--" before a letter (a flag may be "-1").
bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])) &&
         !std::isspace(static_cast<unsigned char>(arg[1])) && arg[1] != '+';
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (std::size_t i = 1; i < args.size() && i < 3; ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out << UsageText();
      return kExitDone;
    }
    if (LooksLikeOption(args[i])) {
      err << "addinsetup: unknown option " << args[i] << " (see --help)" << std::endl;
      return kExitUsage;
    }
  }
  if (args.size() < 2) {
    err << UsageText();
    return kExitUsage;
  }
  if (args.size() < 3) {
    err << "addinsetup: no product KEY given after the flag " << args[1] << " (see --help)" << std::endl;
    return kExitUsage;
  }
  // The registry lives in the data folder; one that does not exist is a mistake in its name,
  // not a place to start an empty registry in.
  const std::string folder = ps::DataFolder();
  std::error_code ignored;
  if (!std::filesystem::exists(folder, ignored)) {
    err << "addinsetup: the data folder " << folder << " does not exist" << std::endl;
    return kExitStartFailed;
  }
  // Everything the program does lives in the registry; without its store it cannot start.
  if (ps::RegQueryInfoKey(ps::HKEY_CURRENT_USER, nullptr, nullptr, nullptr, nullptr, nullptr) !=
      ps::ERROR_SUCCESS) {
    err << "Fatal Error: MFC initialization failed" << std::endl;
    return kExitStartFailed;
  }
  const std::optional<bool> install = ReadFlag(args[1]);
  if (!install) return kExitDone;

  if (IsHostKey(args[2])) {
    err << "addinsetup: HKEY_CURRENT_USER\\Software\\" << args[2]
        << " is a key of the spreadsheet host itself, not a product key" << std::endl;
    return kExitUsage;
  }
  ps::HKEY product = 0;
  if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, "Software\\" + args[2], 0, ps::KEY_ALL_ACCESS, &product) !=
      ps::ERROR_SUCCESS) {
    err << "addinsetup: the product key HKEY_CURRENT_USER\\Software\\" << args[2] << " does not exist"
        << std::endl;
    return kExitNoProductKey;
  }
  // Every change of the run in one transaction: a run cut short leaves the registry as it was,
  // and the store is written through once.
  Warnings warnings;
  ps::LONG stored = ps::ERROR_SUCCESS;
  {
    ps::RegTransaction run;
    RegisterAddins(product, *install, warnings);
    SetSecurityValues(product, *install, warnings);
    if (run.Started()) stored = run.Commit();
  }
  ps::RegCloseKey(product);
  for (const std::string& text : warnings) pu::MsgBox(text, pu::vbOKOnly | pu::vbExclamation, kCaption);
  if (stored != ps::ERROR_SUCCESS) {
    err << "addinsetup: the registry could not be written; nothing was changed" << std::endl;
    return kExitStartFailed;
  }
  return kExitDone;
}

int Run(const std::vector<std::string>& args, std::ostream& err) { return Run(args, std::cout, err); }

}  // namespace addinsetup
