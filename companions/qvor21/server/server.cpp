// Qvor21 as a loadable automation server: the settings store Qvor21.Class2.
#include "platform/system/server_module.h"
#include "qvor/class2.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    qvor::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
