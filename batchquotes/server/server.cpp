// Msvo6 as a loadable automation server: the batch-quotes controller Massivo.CMassivo and the
// data-source lists Massivo.Ccvdl.
#include "massivo/cmassivo.h"
#include "platform/system/server_module.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    massivo::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
