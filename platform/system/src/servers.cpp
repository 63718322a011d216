#include "platform/system/servers.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/automation/class_registry.h"
#include "platform/automation/error.h"
#include "platform/automation/server.h"
#include "platform/system/registry.h"

namespace platform::system {
namespace pa = platform::automation;

namespace {

// The default value of HKEY_CLASSES_ROOT\<path>; empty when the key or value is missing.
std::string ReadDefault(const std::string& path) {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  RegValue value;
  const LONG rc = RegReadValue(key, "", &value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? value.Text() : std::string();
}

// Loaded libraries by path; never unloaded, so their code stays valid for every object and
// factory they handed out.
struct Loaded {
  std::mutex mutex;
  std::map<std::string, void*> libraries;
};

Loaded& LoadedLibraries() {
  static Loaded* loaded = new Loaded;  // outlives every static object that may still use a server
  return *loaded;
}

// The library at `path`, loaded on first use; nullptr with `reason` set when it cannot be.
void* Library(const std::string& path, std::string& reason) {
  Loaded& loaded = LoadedLibraries();
  const std::lock_guard lock(loaded.mutex);
  if (const auto it = loaded.libraries.find(path); it != loaded.libraries.end()) return it->second;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    reason = error ? error : "cannot load " + path;
    return nullptr;
  }
  loaded.libraries.emplace(path, handle);
  return handle;
}

void* Symbol(void* library, const char* name) {
  dlerror();
  return dlsym(library, name);
}

[[noreturn]] void RaiseCannotCreate(std::string_view name, const std::string& reason) {
  pa::RaiseError(pa::errnum::CannotCreateObject, "Cannot create object " + std::string(name) + ": " + reason);
}

void CallRegistration(const std::string& path, const char* function) {
  std::string reason;
  void* library = Library(path, reason);
  if (!library) pa::RaiseError(48, "Error in loading DLL " + path + ": " + reason);
  auto* call = reinterpret_cast<pa::DllRegisterServerFunction>(Symbol(library, function));
  if (!call) pa::RaiseError(453, "Can't find DLL entry point " + std::string(function) + " in " + path);
  const pa::HRESULT hr = call();
  if (pa::Failed(hr)) pa::RaiseError(hr, std::string(function) + " of " + path + " failed");
}

// Installed when the layer is loaded.
const bool lookup_installed = [] {
  EnableServerLookup(true);
  return true;
}();

}  // namespace

std::optional<RegisteredClass> FindRegisteredClass(std::string_view progIdOrClsid) {
  if (progIdOrClsid.empty()) return std::nullopt;
  RegisteredClass found;
  if (pa::IsClsid(progIdOrClsid)) {
    found.clsid = std::string(progIdOrClsid);
  } else {
    // A ProgID with a backslash would name another key: no class has such a name.
    if (progIdOrClsid.find('\\') != std::string_view::npos) return std::nullopt;
    found.clsid = ReadDefault(std::string(progIdOrClsid) + "\\CLSID");
    if (!pa::IsClsid(found.clsid)) return std::nullopt;
  }
  found.serverPath = ReadDefault("CLSID\\" + found.clsid + "\\InprocServer32");
  if (found.serverPath.empty()) return std::nullopt;
  return found;
}

pa::Ref<pa::Object> CreateRegisteredObject(std::string_view progIdOrClsid) {
  const auto found = FindRegisteredClass(progIdOrClsid);
  if (!found) return nullptr;
  std::string reason;
  void* library = Library(found->serverPath, reason);
  if (!library) RaiseCannotCreate(progIdOrClsid, reason);
  auto* get = reinterpret_cast<pa::DllGetClassObjectFunction>(Symbol(library, pa::kDllGetClassObject));
  if (!get) RaiseCannotCreate(progIdOrClsid, found->serverPath + " exports no DllGetClassObject");
  pa::ClassFactory* raw = nullptr;
  const pa::HRESULT hr = get(found->clsid.c_str(), &raw);
  if (pa::Failed(hr) || !raw)
    RaiseCannotCreate(progIdOrClsid, found->serverPath + " does not serve class " + found->clsid);
  const pa::Ref<pa::ClassFactory> factory(raw);
  raw->Release();  // the reference DllGetClassObject handed over now belongs to `factory`
  return factory->CreateInstance();
}

void RegisterServer(const std::string& libraryPath) { CallRegistration(libraryPath, pa::kDllRegisterServer); }

void UnregisterServer(const std::string& libraryPath) {
  CallRegistration(libraryPath, pa::kDllUnregisterServer);
}

void EnableServerLookup(bool enabled) {
  (void)lookup_installed;
  pa::ClassRegistry::Instance().SetFallback(enabled ? pa::ClassRegistry::Fallback(CreateRegisteredObject)
                                                    : nullptr);
}

}  // namespace platform::system
