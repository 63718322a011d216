// Creatable classes by ProgID ("Lib.Class1") and CLSID ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"),
// both compared without regard to ASCII letter case.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation {

class ClassInfo;

using Factory = std::function<Ref<Object>()>;

// True for a CLSID in braces: 8-4-4-4-12 hex digits.
bool IsClsid(std::string_view text) noexcept;

class ClassRegistry {
 public:
  ClassRegistry() = default;
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // The process-wide registry.
  static ClassRegistry& Instance();

  // Registers a class under a ProgID, a CLSID or both (either may be empty, not both). It
  // replaces any class registered under the same ProgID or CLSID. A malformed CLSID, a ProgID
  // that looks like a CLSID, or no factory raises std::invalid_argument.
  void Register(std::string_view progId, std::string_view clsid, Factory factory);
  // Under the class's own ProgID and CLSID.
  void Register(const ClassInfo& info, Factory factory);
  // Removes the class known by that ProgID or CLSID (both its names); false when unknown.
  bool Unregister(std::string_view progIdOrClsid);
  bool IsRegistered(std::string_view progIdOrClsid) const;

  // A new object of the class; 429 when no class is registered under that name or the
  // factory gives none. Errors of the factory pass through. A name registered nowhere here is
  // handed to the fallback when one is set (see SetFallback).
  Ref<Object> CreateObject(std::string_view progIdOrClsid) const;

  // Where classes that are not registered in this process come from, e.g. servers registered
  // in the system registry. It gives nullptr for a name it does not know either.
  using Fallback = std::function<Ref<Object>(std::string_view progIdOrClsid)>;
  void SetFallback(Fallback fallback);

  // Every registered class once, with both its names (either may be empty); by ProgID, then
  // the classes known by CLSID only.
  struct ClassEntry {
    std::string progId;
    std::string clsid;
    Factory factory;
  };
  std::vector<ClassEntry> Classes() const;

  // The other name of a registered class; nullopt when unknown or it has none.
  std::optional<std::string> ClsidOf(std::string_view progId) const;
  std::optional<std::string> ProgIdOf(std::string_view clsid) const;

 private:
  struct Entry {
    std::string progId;
    std::string clsid;
    Factory factory;
  };
  using Table = std::unordered_map<std::string, std::shared_ptr<const Entry>>;  // folded name

  std::shared_ptr<const Entry> Lookup(std::string_view name) const;
  void Drop(const Entry& entry);

  mutable std::mutex mutex_;
  std::shared_ptr<const Fallback> fallback_;
  Table byProgId_;
  Table byClsid_;
};

// CreateObject on the process-wide registry.
Ref<Object> CreateObject(std::string_view progIdOrClsid);

// Registers a class with the process-wide registry when constructed, e.g. a namespace-scope
// `const ClassRegistration reg("Lib.Class1", "{...}", [] { return MakeRef<Class1>(); });`.
// A static library drops object files nothing refers to, so each library also offers a
// function that registers its classes explicitly.
class ClassRegistration {
 public:
  ClassRegistration(std::string_view progId, std::string_view clsid, Factory factory);
  ClassRegistration(const ClassInfo& info, Factory factory);
};

}  // namespace platform::automation
