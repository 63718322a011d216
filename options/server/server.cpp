// Options as a loadable automation server: the option-chain controller Options.COptions.
#include "options/coptions.h"
#include "platform/system/server_module.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    options::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
