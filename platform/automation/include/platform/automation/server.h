// The binary contract between a loadable automation server (a shared library) and the process
// that loads it. A server exports four functions with C linkage:
//
//   HRESULT DllGetClassObject(const char* clsid, ClassFactory** factory);
//   HRESULT DllCanUnloadNow();
//   HRESULT DllRegisterServer();
//   HRESULT DllUnregisterServer();
//
// `DllGetClassObject` hands out the factory of the class with that identifier ("{...}",
// compared without regard to case) holding one reference for the caller, or
// CLASS_E_CLASSNOTAVAILABLE; `DllCanUnloadNow` gives S_OK when no object of the server is alive
// and no lock is held, else S_FALSE; the registration functions write and remove the server's
// classes in the system registry (platform/system/server_module.h does both for a server).
//
// Server and host share one copy of the platform libraries, so objects, Variants and errors
// cross the boundary as they are.
#pragma once

#include "platform/automation/error_info.h"
#include "platform/automation/object.h"

namespace platform::automation {

// Makes objects of one class of a server.
class ClassFactory : public Object {
 public:
  // A new object; run-time errors of the class's start-up pass through.
  virtual Ref<Object> CreateInstance() = 0;
  // Keeps the server in memory while locked (true adds a lock, false removes one).
  virtual HRESULT LockServer(bool lock) = 0;
};

using DllGetClassObjectFunction = HRESULT (*)(const char* clsid, ClassFactory** factory);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

inline constexpr const char* kDllGetClassObject = "DllGetClassObject";
inline constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";
inline constexpr const char* kDllRegisterServer = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServer = "DllUnregisterServer";

// Failures of registration (SELFREG_E_CLASS) and of loading a server.
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

}  // namespace platform::automation
