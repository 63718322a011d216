// qvorAU as a loadable automation server: the new-version check qvorAU.AutoUpdate.
#include "platform/system/server_module.h"
#include "qvorau/auto_update.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    qvorau::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
