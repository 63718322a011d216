// Ctvnet6 as a loadable automation server: the engine class NeuralNetwork under its versioned
// and version-independent ProgIDs, with its type library's identifier.
#include "ctvnet/neural_network.h"
#include "platform/system/server_module.h"

namespace {

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module(
      [] {
        platform::system::ServerClass c;
        c.progId = ctvnet::kNeuralNetworkProgId;
        c.versionedProgId = ctvnet::kNeuralNetworkVersionedProgId;
        c.clsid = ctvnet::CLSID_NeuralNetwork;
        c.description = "NeuralNetwork Class";
        c.typeLib = ctvnet::LIBID_Ctvnet6Lib;
        c.factory = [] {
          std::function<platform::automation::Ref<platform::automation::Object>()> make;
          ctvnet::DllGetClassObject(ctvnet::CLSID_NeuralNetwork, &make);
          return make();
        };
        return std::vector<platform::system::ServerClass>{std::move(c)};
      }(),
      // The engine counts its objects and its own module locks.
      [] {
        return ctvnet::DllCanUnloadNow() == platform::automation::S_OK ? std::int64_t{0} : std::int64_t{1};
      });
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
