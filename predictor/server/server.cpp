// CtvnPtr31 as a loadable automation server: the prediction class CtvnPtr.Predictor3.
#include "ctvnptr/predictor3.h"
#include "platform/system/server_module.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::automation::ClassRegistry classes;
    ctvnptr::RegisterClasses(classes);
    return platform::system::ServerClassesOf(classes);
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
