/*
 * Holds an ordered list of Variants, some with a text key that is compared without regard to ASCII
 * case. Positions are 1-based for callers and 0-based inside. items_ and keys_ run in parallel:
 * keys_[i] is null or points to the element of index_ that maps the key back to i. Add and Remove
 * must therefore change all three together and then call Renumber, and index_ must keep its
 * elements at fixed addresses as it grows.
 */
#include "platform/automation/collection.h"

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace platform::automation {
namespace {

char Fold(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A non-object, non-string index as a 1-based position.
std::int32_t IndexNumber(const Variant& v) {
  if (v.IsMissing()) RaiseError(errnum::ArgumentNotOptional);
  // Empty reads as 0, which PositionOf then rejects as out of range. Fractions round half to even,
  // so an index of 2.5 means item 2.
  if (v.IsEmpty() || v.IsNumber()) return CLng(v);
  RaiseError(errnum::TypeMismatch);
}

// The default value of an object used as an index.
Variant ObjectIndexValue(const Variant& v) {
  if (v.IsNothing()) RaiseError(errnum::ObjectNotSet);
  // An object without a readable default member is refused with TypeMismatch before its value is
  // asked for.
  const ClassInfo* info = v.AsObject()->GetClassInfo();
  if (!info ||
      (!info->Find(DispIdValue, MemberKind::PropertyGet) && !info->Find(DispIdValue, MemberKind::Method)))
    RaiseError(errnum::TypeMismatch);
  return DefaultValue(v);
}

}  // namespace

// Hashes the folded characters, so that keys KeyEqual calls equal, such as "Total" and "TOTAL",
// get the same hash. Both must fold alike or lookups would miss.
std::size_t Collection::KeyHash::operator()(std::string_view key) const noexcept {
  std::size_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : key) {
    h ^= static_cast<unsigned char>(Fold(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool Collection::KeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// A string is taken as a key even when it looks like a number: "2" finds the item with key "2",
// not the second item. An unknown key raises InvalidProcedureCall, a bad position
// SubscriptOutOfRange. An object is replaced by its default value, which may be either kind of
// index.
std::size_t Collection::PositionOf(const Variant& index) const {
  if (index.IsString()) {
    const auto it = index_.find(std::string_view(index.AsString()));
    if (it == index_.end()) RaiseError(errnum::InvalidProcedureCall);
    return it->second;
  }
  if (index.IsObject()) {
    const Variant value = ObjectIndexValue(index);
    return PositionOf(value);
  }
  const std::int32_t n = IndexNumber(index);
  if (n < 1 || n > Count()) RaiseError(errnum::SubscriptOutOfRange);
  return static_cast<std::size_t>(n - 1);
}

// Writes the true position back into the key elements from the given place on; an insertion or
// removal has shifted those items by one.
void Collection::Renumber(std::size_t from) noexcept {
  for (std::size_t i = from; i < keys_.size(); ++i)
    if (keys_[i]) keys_[i]->second = i;
}

void Collection::Add(const Variant& item, const Variant& key, const Variant& before, const Variant& after) {
  // An Empty key counts as no key, whereas an Empty Before or After counts as given and fails as
  // position 0.
  const bool hasKey = !key.IsMissing() && !key.IsEmpty();
  if (hasKey && !key.IsString()) RaiseError(errnum::TypeMismatch);
  const bool hasBefore = !before.IsMissing();
  const bool hasAfter = !after.IsMissing();
  if (hasBefore && hasAfter) RaiseError(errnum::InvalidProcedureCall);

  std::size_t at = items_.size();
  if (hasBefore) at = PositionOf(before);
  // After 2 gives offset 1 plus 1, so the new item goes in at offset 2 and becomes the third.
  if (hasAfter) at = PositionOf(after) + 1;
  if (hasKey && index_.find(std::string_view(key.AsString())) != index_.end())
    RaiseError(errnum::DuplicateKey);

  // Everything that can throw comes before the first change.
  Variant copy = item;
  // With room reserved in both vectors, the emplace below is the last step that can fail, and the
  // inserts then only shift elements. A failure thus leaves the three containers in step.
  items_.reserve(items_.size() + 1);
  keys_.reserve(keys_.size() + 1);
  KeyIndex::value_type* slot = hasKey ? &*index_.emplace(key.AsString(), at).first : nullptr;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), slot);
  Renumber(at + 1);
}

void Collection::Remove(const Variant& index) {
  const std::size_t at = PositionOf(index);
  // The key goes first, while keys_ still points to its element. An item without a key has nothing
  // in index_.
  if (keys_[at]) index_.erase(index_.find(std::string_view(keys_[at]->first)));
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(at));
  Renumber(at);
}

// Gives the stored Variant itself, so assigning to it changes the collection. The reference holds
// until a later Add, Remove or Clear moves or destroys the item.
Variant& Collection::Item(const Variant& index) { return items_[PositionOf(index)]; }

const Variant& Collection::Item(const Variant& index) const { return items_[PositionOf(index)]; }

bool Collection::Exists(const Variant& index) const noexcept {
  // A key is looked up without raising: callers ask for optional items one by one.
  if (index.IsString()) return index_.find(std::string_view(index.AsString())) != index_.end();
  try {
    PositionOf(index);
    return true;
  } catch (...) {
    // A bad position, a wrong index type and an error raised while reading an object's default
    // value all mean "not there".
    return false;
  }
}

void Collection::Clear() noexcept {
  items_.clear();
  keys_.clear();
  index_.clear();
}

std::optional<std::string> Collection::KeyOf(std::int32_t position) const {
  if (position < 1 || position > Count()) RaiseError(errnum::SubscriptOutOfRange);
  const auto* slot = keys_[static_cast<std::size_t>(position - 1)];
  if (!slot) return std::nullopt;
  return slot->first;
}

const ClassInfo* Collection::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Collection>("Collection")
          .Method("Item", DispIdValue, {P("Index")}, [](Collection& c, Args& a) { return c.Item(a[0]); })
          .Method("Add", 1, {P("Item"), P("Key").Opt(), P("Before").Opt(), P("After").Opt()},
                  [](Collection& c, Args& a) { c.Add(a[0], a[1], a[2], a[3]); })
          .PropertyGet("Count", 2, [](Collection& c) { return c.Count(); })
          .Method("Remove", 3, {P("Index")}, [](Collection& c, Args& a) { c.Remove(a[0]); })
          .Build();
  return &info;
}

}  // namespace platform::automation
