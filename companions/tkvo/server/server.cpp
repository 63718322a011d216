// Tkvo as a loadable automation server: the URL download class Tkvo.cTkvo.
#include "platform/system/server_module.h"
#include "tkvo/ctkvo.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    tkvo::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
