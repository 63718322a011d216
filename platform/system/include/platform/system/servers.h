// The client side of loadable automation servers: registering a server library (what a
// registration tool does), finding a class's server through the system registry, and loading
// it. A library is loaded once per path and stays loaded for the life of the process.
//
// While this layer is loaded, `platform::automation::CreateObject` of a name that no class of
// the process is registered under looks here: ProgID -> HKEY_CLASSES_ROOT\<ProgID>\CLSID ->
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 -> the library, whose DllGetClassObject gives the
// class's factory. The registry is read on every such creation, so a class whose server was
// unregistered meanwhile is unknown again (429).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/object.h"

namespace platform::system {

struct RegisteredClass {
  std::string clsid;
  std::string serverPath;  // the library's path as registered
};

// The registration of a class by ProgID or CLSID; nullopt when the registry has none, or no
// server path for it.
std::optional<RegisteredClass> FindRegisteredClass(std::string_view progIdOrClsid);

// A new object of a registered class; nullptr when the registry does not know the name. A
// server that cannot be loaded, lacks DllGetClassObject or refuses the class raises 429 with
// the reason.
automation::Ref<automation::Object> CreateRegisteredObject(std::string_view progIdOrClsid);

// Loads the library and calls its DllRegisterServer / DllUnregisterServer. A library that cannot
// be loaded raises 48 (error in loading DLL), one without the function 453 (DLL entry point not
// found), a failure the function reports raises its HRESULT; each with the reason as text.
void RegisterServer(const std::string& libraryPath);
void UnregisterServer(const std::string& libraryPath);

// Turns the fallback of the process-wide class registry to this lookup on (the default once this
// layer is loaded) or off.
void EnableServerLookup(bool enabled = true);

}  // namespace platform::system
