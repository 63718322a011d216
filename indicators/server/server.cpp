// Tavex7 as a loadable automation server: the indicator class Tavex6.Class1.
#include "platform/system/server_module.h"
#include "tavex/class1.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    tavex::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
