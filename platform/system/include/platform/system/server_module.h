// The server side of a loadable automation server (platform/automation/server.h): the table of
// its creatable classes, their class factories, its registration in the system registry, and
// the macro that exports the four server functions.
//
// Registration writes, under HKEY_CLASSES_ROOT, for each class:
//   <ProgID>                   (default) description; subkey CLSID = {clsid};
//                              subkey CurVer = <versioned ProgID> when the class has one
//   <versioned ProgID>         (default) description; subkey CLSID = {clsid}
//   CLSID\{clsid}              (default) description; subkeys InprocServer32 = the library's
//                              path, ProgID = the versioned ProgID (else the ProgID),
//                              VersionIndependentProgID = the ProgID (with a versioned one),
//                              TypeLib = the type library's identifier (when given)
// A class's CLSID key is replaced as a whole. Unregistration removes exactly these keys with
// everything below them; the CLSID key itself stays.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/server.h"

namespace platform::system {

struct ServerClass {
  std::string progId;  // "Lib.Class"; may be empty for a class known by CLSID only
  std::string clsid;   // "{...}"; empty: NameBasedClsid(progId)
  automation::Factory factory;
  std::string versionedProgId;  // "Lib.Class.1"; optional
  std::string description;      // empty: the class name after the ProgID's last dot + " Class"
  std::string typeLib;          // "{...}"; optional
};

// A stable class identifier made from a name, for classes that have none of their own: the same
// name (without regard to ASCII case) always gives the same identifier.
std::string NameBasedClsid(std::string_view name);

// The classes registered in a class registry, as server classes.
std::vector<ServerClass> ServerClassesOf(const automation::ClassRegistry& registry);

// The absolute path of the loaded library (or program) that holds `address`; empty if none.
std::string ModulePathOf(const void* address);

class ServerModule {
 public:
  // `liveObjects` counts the objects of the server that exist; without it the module cannot
  // tell, and CanUnloadNow answers S_FALSE once it has made an object.
  explicit ServerModule(std::vector<ServerClass> classes, std::function<std::int64_t()> liveObjects = {});
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  const std::vector<ServerClass>& Classes() const noexcept { return classes_; }

  // The server functions.
  automation::HRESULT GetClassObject(const char* clsid, automation::ClassFactory** factory);
  automation::HRESULT CanUnloadNow() const;
  automation::HRESULT Register(const std::string& modulePath) const;
  automation::HRESULT Unregister() const;

 private:
  class Factory;
  friend class Factory;

  std::vector<ServerClass> classes_;
  std::function<std::int64_t()> liveObjects_;
  std::atomic<std::int64_t> locks_{0};
  std::atomic<bool> madeObjects_{false};
};

}  // namespace platform::system

// Exports the four server functions of a library over a ServerModule. `module_function` names a
// function without arguments that returns the library's ServerModule&.
#define MARKETBOOK_SERVER_EXPORTS(module_function)                                                          \
  namespace {                                                                                               \
  const char marketbook_server_marker = 0;                                                                  \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) ::platform::automation::HRESULT DllGetClassObject(      \
      const char* clsid, ::platform::automation::ClassFactory** factory) {                                  \
    return module_function().GetClassObject(clsid, factory);                                                \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) ::platform::automation::HRESULT DllCanUnloadNow() {     \
    return module_function().CanUnloadNow();                                                                \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) ::platform::automation::HRESULT DllRegisterServer() {   \
    return module_function().Register(::platform::system::ModulePathOf(&marketbook_server_marker));         \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) ::platform::automation::HRESULT DllUnregisterServer() { \
    return module_function().Unregister();                                                                  \
  }
