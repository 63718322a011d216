/*
 * Keeps one process-wide table of object factories and makes objects from them by ProgID or CLSID,
 * without regard to ASCII case. Register stores one shared, constant Entry under each name it is
 * given, so both names of a class lead to the same factory. One mutex guards the two tables and
 * the fallback; Lookup and Drop take no lock themselves and rely on their caller holding it.
 * Factories and the fallback run after the lock is released, because they may come back into the
 * registry.
 */
#include "platform/automation/class_registry.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace platform::automation {
namespace {

std::string Folded(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsHexDigit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Braces, 32 hex digits and four dashes make 38 characters, with the dashes at offsets 9, 14, 19
// and 24. The length test comes first, so the indexing and front() below cannot run on a shorter
// text.
bool IsClsid(std::string_view text) noexcept {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

// The static is built on first use, so a ClassRegistration in another source file can register its
// class during static initialization, whatever order those files start in.
ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry registry;
  return registry;
}

// The shape of the name alone picks the table. The result shares ownership, so an entry stays
// usable after the lock is gone and even after it has been unregistered.
std::shared_ptr<const ClassRegistry::Entry> ClassRegistry::Lookup(std::string_view name) const {
  const Table& table = IsClsid(name) ? byClsid_ : byProgId_;
  const auto it = table.find(Folded(name));
  return it == table.end() ? nullptr : it->second;
}

// Takes an entry out under both of its names. The caller must hold its own shared pointer to the
// entry: the first erase may drop a table's reference while entry.clsid is still to be read.
void ClassRegistry::Drop(const Entry& entry) {
  auto erase = [&](Table& table, const std::string& name) {
    if (name.empty()) return;
    const auto it = table.find(Folded(name));
    if (it != table.end() && it->second.get() == &entry) table.erase(it);
  };
  erase(byProgId_, entry.progId);
  erase(byClsid_, entry.clsid);
}

void ClassRegistry::Register(std::string_view progId, std::string_view clsid, Factory factory) {
  if (!factory) throw std::invalid_argument("ClassRegistry: no factory");
  if (progId.empty() && clsid.empty()) throw std::invalid_argument("ClassRegistry: no ProgID or CLSID");
  if (!clsid.empty() && !IsClsid(clsid))
    throw std::invalid_argument("ClassRegistry: malformed CLSID " + std::string(clsid));
  // Such a ProgID could never be found again, since Lookup would search for it among the CLSIDs.
  if (IsClsid(progId))
    throw std::invalid_argument("ClassRegistry: ProgID " + std::string(progId) + " is a CLSID");

  auto entry =
      std::make_shared<const Entry>(Entry{std::string(progId), std::string(clsid), std::move(factory)});
  const std::lock_guard lock(mutex_);
  // A new class replaces whole entries, not single names. With P1/C1 and P2/C2 registered, adding
  // P1/C2 drops both old entries, so P2 and C1 are no longer known either.
  for (std::string_view name : {progId, clsid}) {
    if (name.empty()) continue;
    if (const auto old = Lookup(name)) Drop(*old);
  }
  if (!progId.empty()) byProgId_[Folded(progId)] = entry;
  if (!clsid.empty()) byClsid_[Folded(clsid)] = entry;
}

void ClassRegistry::Register(const ClassInfo& info, Factory factory) {
  Register(info.ProgId(), info.Clsid(), std::move(factory));
}

bool ClassRegistry::Unregister(std::string_view progIdOrClsid) {
  const std::lock_guard lock(mutex_);
  const auto entry = Lookup(progIdOrClsid);
  if (!entry) return false;
  Drop(*entry);
  return true;
}

bool ClassRegistry::IsRegistered(std::string_view progIdOrClsid) const {
  const std::lock_guard lock(mutex_);
  return Lookup(progIdOrClsid) != nullptr;
}

// Copies the two shared pointers under the lock and calls them outside it; the copies keep the
// factory alive if another thread unregisters the class meanwhile. A null object from either
// source becomes error CannotCreateObject, while errors they raise themselves pass through.
Ref<Object> ClassRegistry::CreateObject(std::string_view progIdOrClsid) const {
  std::shared_ptr<const Entry> entry;
  std::shared_ptr<const Fallback> fallback;
  {
    const std::lock_guard lock(mutex_);
    entry = Lookup(progIdOrClsid);
    fallback = fallback_;
  }
  if (!entry) {
    // Outside the lock as well: the fallback may load a library that registers classes.
    Ref<Object> object = fallback && *fallback ? (*fallback)(progIdOrClsid) : nullptr;
    if (!object) RaiseError(errnum::CannotCreateObject);
    return object;
  }
  // Outside the lock: a factory may create other objects through the registry.
  Ref<Object> object = entry->factory();
  if (!object) RaiseError(errnum::CannotCreateObject);
  return object;
}

std::vector<ClassRegistry::ClassEntry> ClassRegistry::Classes() const {
  std::vector<ClassEntry> result;
  const std::lock_guard lock(mutex_);
  for (const auto& [name, entry] : byProgId_) result.push_back({entry->progId, entry->clsid, entry->factory});
  // Entries with a ProgID were already taken from the first table; adding just those without one
  // lists each class once.
  for (const auto& [name, entry] : byClsid_)
    if (entry->progId.empty()) result.push_back({entry->progId, entry->clsid, entry->factory});
  std::sort(result.begin(), result.end(), [](const ClassEntry& a, const ClassEntry& b) {
    return std::tie(a.progId, a.clsid) < std::tie(b.progId, b.clsid);
  });
  return result;
}

void ClassRegistry::SetFallback(Fallback fallback) {
  auto shared = fallback ? std::make_shared<const Fallback>(std::move(fallback)) : nullptr;
  const std::lock_guard lock(mutex_);
  fallback_ = std::move(shared);
}

// A CLSID is accepted here too, as Lookup tells the names apart. The answer has the spelling used
// at registration, and nullopt covers both an unknown class and one without a CLSID.
std::optional<std::string> ClassRegistry::ClsidOf(std::string_view progId) const {
  const std::lock_guard lock(mutex_);
  const auto entry = Lookup(progId);
  if (!entry || entry->clsid.empty()) return std::nullopt;
  return entry->clsid;
}

std::optional<std::string> ClassRegistry::ProgIdOf(std::string_view clsid) const {
  const std::lock_guard lock(mutex_);
  const auto entry = Lookup(clsid);
  if (!entry || entry->progId.empty()) return std::nullopt;
  return entry->progId;
}

Ref<Object> CreateObject(std::string_view progIdOrClsid) {
  return ClassRegistry::Instance().CreateObject(progIdOrClsid);
}

ClassRegistration::ClassRegistration(std::string_view progId, std::string_view clsid, Factory factory) {
  ClassRegistry::Instance().Register(progId, clsid, std::move(factory));
}

ClassRegistration::ClassRegistration(const ClassInfo& info, Factory factory) {
  ClassRegistry::Instance().Register(info, std::move(factory));
}

}  // namespace platform::automation
