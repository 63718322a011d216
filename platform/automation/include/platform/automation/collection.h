// The automation Collection: an ordered list of Variants, each optionally under a text key.
// Positions are 1-based. Keys compare without regard to the case of ASCII letters and keep
// the case they were added with.
//
// An index (Item, Remove, Exists, Add's before/after) is read by its type:
//   String                               a key; an unknown key raises 5
//   Integer, Long, Byte, Boolean,
//   Single, Double, Currency, Date,
//   Empty (as 0)                         a position, rounded as CLng does (6 beyond Long);
//                                        outside 1..Count raises 9
//   an object                            its default value, read by the rules above;
//                                        Nothing raises 91, an object without one 13
//   Missing                              449 (Add's before/after: not given)
//   Null, other error values, arrays     13
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace platform::automation {

class Collection : public Object {
 public:
  Collection() = default;

  // Adds `item` at the end, or before / after the element an index names. `key` is Missing or
  // Empty for none, otherwise it must be a String (13). Both before and after raise 5; a key
  // already present raises 457. Nothing is added when an error is raised.
  void Add(const Variant& item, const Variant& key = Variant::Missing(),
           const Variant& before = Variant::Missing(), const Variant& after = Variant::Missing());
  void Remove(const Variant& index);
  Variant& Item(const Variant& index);
  const Variant& Item(const Variant& index) const;
  // True when `index` names an element; never raises.
  bool Exists(const Variant& index) const noexcept;

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(items_.size()); }
  void Clear() noexcept;

  // The key of the element at 1-based `position` (9 outside 1..Count); nullopt when it has none.
  std::optional<std::string> KeyOf(std::int32_t position) const;

  // The elements in order.
  std::span<const Variant> Items() const noexcept { return items_; }
  std::vector<Variant>::const_iterator begin() const noexcept { return items_.begin(); }
  std::vector<Variant>::const_iterator end() const noexcept { return items_.end(); }

  // Members Item (default), Add, Count and Remove.
  const ClassInfo* GetClassInfo() const override;

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept;
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  // Key -> 0-based position.
  using KeyIndex = std::unordered_map<std::string, std::size_t, KeyHash, KeyEqual>;

  std::size_t PositionOf(const Variant& index) const;  // 0-based; raises
  void Renumber(std::size_t from) noexcept;

  std::vector<Variant> items_;
  std::vector<KeyIndex::value_type*> keys_;  // parallel to items_; nullptr: no key
  KeyIndex index_;
};

}  // namespace platform::automation
