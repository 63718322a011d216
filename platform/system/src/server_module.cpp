/*
 * Serves a module's classes to callers that look them up by class id, and writes or removes the
 * registry keys that make them findable. The ServerModule constructor gives each class a folded
 * CLSID, and GetClassObject, Register and Unregister all rely on that one form. GetClassObject
 * hands out a Factory that refers back to the module and to an element of classes_, so the module
 * must outlive its factories. Factories record locks and created objects in the module, and
 * CanUnloadNow reads both.
 */
#include "platform/system/server_module.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/automation/error.h"
#include "platform/system/registry.h"

namespace platform::system {
namespace pa = platform::automation;

namespace {

// Upper-cases ASCII letters only, whatever the locale, so two spellings of a CLSID that differ in
// case compare equal once both are folded.
std::string Folded(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::uint64_t Fnv1a(std::string_view text, std::uint64_t basis) {
  std::uint64_t h = basis;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

std::string ClsidOf(const ServerClass& c) {
  return c.clsid.empty() ? NameBasedClsid(c.progId) : Folded(c.clsid);
}

// Without a description the last part of the ProgID is used: "Acme.Sheet" gives "Sheet Class", and
// "Sheet" gives the same.
std::string DescriptionOf(const ServerClass& c) {
  if (!c.description.empty()) return c.description;
  const auto dot = c.progId.rfind('.');
  return (dot == std::string::npos ? c.progId : c.progId.substr(dot + 1)) + " Class";
}

// Writes a key's default value, creating the key.
bool WriteKey(const std::string& path, const std::string& text) {
  HKEY key = 0;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  const bool ok = RegWriteString(key, "", text) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Classes may lack a ProgID, and Unregister passes such empty names straight in; the check keeps
// an empty path from reaching a tree delete on the root.
void RemoveTree(const std::string& path) {
  if (!path.empty()) RegDeleteTree(HKEY_CLASSES_ROOT, path);
}

}  // namespace

// The same name in any case gives the same id, so a class without a CLSID keeps its id from run to
// run. The second hash starts from a basis mixed with the first, which makes the two halves
// differ. The text is 38 characters, so the buffer of 39 just holds it with its terminator.
std::string NameBasedClsid(std::string_view name) {
  const std::string folded = Folded(name);
  const std::uint64_t hi = Fnv1a(folded, 0xCBF29CE484222325ull);
  const std::uint64_t lo = Fnv1a(folded, 0x84222325CBF29CE4ull ^ hi);
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return text;
}

std::vector<ServerClass> ServerClassesOf(const pa::ClassRegistry& registry) {
  std::vector<ServerClass> classes;
  for (auto& entry : registry.Classes()) {
    ServerClass c;
    c.progId = entry.progId;
    c.clsid = entry.clsid;
    c.factory = entry.factory;
    classes.push_back(std::move(c));
  }
  return classes;
}

// Returns an empty string when no loaded module holds the address, which Register then refuses. If
// the path cannot be resolved, the loader's own name for the module is returned.
std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

// One class's factory; it keeps the module loaded while it is locked.
class ServerModule::Factory : public pa::ClassFactory {
 public:
  Factory(ServerModule& module, const ServerClass& cls) : module_(module), class_(cls) {}

  pa::Ref<pa::Object> CreateInstance() override {
    pa::Ref<pa::Object> object = class_.factory();
    if (!object) pa::RaiseError(pa::errnum::CannotCreateObject);
    // Set only after a successful creation and not cleared here; CanUnloadNow falls back on it
    // when there is no live object count.
    module_.madeObjects_ = true;
    return object;
  }
  pa::HRESULT LockServer(bool lock) override {
    if (lock)
      ++module_.locks_;
    else
      --module_.locks_;
    return pa::S_OK;
  }

 private:
  ServerModule& module_;
  const ServerClass& class_;
};

ServerModule::ServerModule(std::vector<ServerClass> classes, std::function<std::int64_t()> liveObjects)
    : classes_(std::move(classes)), liveObjects_(std::move(liveObjects)) {
  for (ServerClass& c : classes_) c.clsid = ClsidOf(c);
}

pa::HRESULT ServerModule::GetClassObject(const char* clsid, pa::ClassFactory** factory) {
  // The result is cleared before the class id is checked, so a caller with a valid pointer finds
  // null after every failure.
  if (!factory) return pa::E_POINTER;
  *factory = nullptr;
  if (!clsid) return pa::E_INVALIDARG;
  const std::string wanted = Folded(clsid);
  for (const ServerClass& c : classes_) {
    if (c.clsid != wanted) continue;
    auto* made = new Factory(*this, c);
    made->AddRef();  // the caller's reference
    *factory = made;
    return pa::S_OK;
  }
  return pa::CLASS_E_CLASSNOTAVAILABLE;
}

// A held lock always blocks unloading. Otherwise the live count decides if there is one; without
// it, a single object ever made keeps the module loaded.
pa::HRESULT ServerModule::CanUnloadNow() const {
  if (locks_.load() != 0) return pa::S_FALSE;
  if (liveObjects_) return liveObjects_() == 0 ? pa::S_OK : pa::S_FALSE;
  return madeObjects_.load() ? pa::S_FALSE : pa::S_OK;
}

pa::HRESULT ServerModule::Register(const std::string& modulePath) const {
  if (modulePath.empty()) return pa::SELFREG_E_CLASS;
  for (const ServerClass& c : classes_) {
    const std::string description = DescriptionOf(c);
    const std::string clsidKey = "CLSID\\" + c.clsid;
    // Removing the old tree first drops subkeys of an earlier registration, such as a TypeLib the
    // class no longer has.
    RemoveTree(clsidKey);
    bool ok = WriteKey(clsidKey, description) && WriteKey(clsidKey + "\\InprocServer32", modulePath);
    if (!c.progId.empty() || !c.versionedProgId.empty())
      ok = ok && WriteKey(clsidKey + "\\ProgID", c.versionedProgId.empty() ? c.progId : c.versionedProgId);
    if (!c.versionedProgId.empty() && !c.progId.empty())
      ok = ok && WriteKey(clsidKey + "\\VersionIndependentProgID", c.progId);
    if (!c.typeLib.empty()) ok = ok && WriteKey(clsidKey + "\\TypeLib", c.typeLib);
    for (const std::string* progId : {&c.progId, &c.versionedProgId}) {
      if (progId->empty()) continue;
      RemoveTree(*progId);
      ok = ok && WriteKey(*progId, description) && WriteKey(*progId + "\\CLSID", c.clsid);
    }
    // CurVer has to come after the loop, because the loop deletes the ProgID's whole tree before
    // writing it anew.
    if (!c.versionedProgId.empty() && !c.progId.empty())
      ok = ok && WriteKey(c.progId + "\\CurVer", c.versionedProgId);
    if (!ok) return pa::SELFREG_E_CLASS;
  }
  return pa::S_OK;
}

pa::HRESULT ServerModule::Unregister() const {
  for (const ServerClass& c : classes_) {
    RemoveTree("CLSID\\" + c.clsid);
    RemoveTree(c.progId);
    RemoveTree(c.versionedProgId);
  }
  return pa::S_OK;
}

}  // namespace platform::system
