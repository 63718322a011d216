// Hdvo5 as a loadable automation server: the portfolio class Hdvo4.CPortfolio.
#include "hdvo/cportfolio.h"
#include "platform/system/server_module.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    hdvo::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
