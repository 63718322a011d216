// The request collections of the portfolio update: one entry per distinct symbol, filed under
// its data source (and, for options, its underlying), so that each symbol is downloaded once
// and its result found again when the rows are written back.
//
// `CTickers` -> `CNames` -> `CName` for last prices; `CSourceNames` -> `COptionNames` -> `CNames`
// -> `CName` for option quotes. Keys are texts compared without regard to case. `Item` never
// fails: a missing key makes a new element whose name property is the key in capitals. `Add`
// of a key already there fails: in `CNames` and `COptionNames` as 0x80040064 "<class> component
// failure" from "Hdvo4.<class>.Add", in the two others with the collection's own error (457).
// Elements are shared: one handed out stays valid after `Clear` or `Remove`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/automation/variant.h"

namespace hdvo {

inline constexpr std::int32_t kRequestCollectionFailure = static_cast<std::int32_t>(0x80040064u);

// One request: the symbol as written, the kind of the row that asked, the price and the note.
// `Priced` says a price was read: only then is the row's price written.
struct CName {
  std::string Name;
  double Value = 0;
  std::string Activate;
  std::string Execution;
  bool Priced = false;
};

namespace detail {

// The keyed, ordered collection all four classes are made of. `Trapped` names the class whose
// failures are raised as its component failure; null for the classes that raise them as they
// are.
template <class Element>
class KeyedRequests {
 public:
  using Entry = std::pair<std::string, std::shared_ptr<Element>>;

  explicit KeyedRequests(const char* trapped) : trapped_(trapped) {}

  // Adds under the key (none: no key, found by position only).
  void Add(std::shared_ptr<Element> element,
           const platform::automation::Variant& key = platform::automation::Variant::Missing());
  // By key, or by position from 1 for a number.
  void Remove(const platform::automation::Variant& index);
  // The element of the key, made when missing; `name` sets its name property.
  template <class Name>
  Element& Item(const platform::automation::Variant& key, Name&& name) {
    const std::string wanted = Upper(key);
    if (auto it = index_.find(wanted); it != index_.end()) return *entries_[it->second].second;
    auto made = std::make_shared<Element>();
    name(*made, wanted);
    index_.emplace(wanted, entries_.size());
    entries_.emplace_back(wanted, made);
    return *made;
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
  void Clear() {
    entries_.clear();
    index_.clear();
  }
  // The elements in the order they were added.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  static std::string Upper(const platform::automation::Variant& key);
  [[noreturn]] void Fail(const char* member, std::int32_t number) const;
  void Reindex();

  const char* trapped_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace detail

class CNames : public detail::KeyedRequests<CName> {
 public:
  CNames() : KeyedRequests("CNames") {}
  std::string OptionName;
  CName& Item(const platform::automation::Variant& key) {
    return KeyedRequests::Item(key, [](CName& e, const std::string& k) { e.Name = k; });
  }
};

class CTickers : public detail::KeyedRequests<CNames> {
 public:
  CTickers() : KeyedRequests(nullptr) {}
  std::string Name;
  CNames& Item(const platform::automation::Variant& key) {
    return KeyedRequests::Item(key, [](CNames& e, const std::string& k) { e.OptionName = k; });
  }
};

class COptionNames : public detail::KeyedRequests<CNames> {
 public:
  COptionNames() : KeyedRequests("COptionNames") {}
  std::string SourceName;
  CNames& Item(const platform::automation::Variant& key) {
    return KeyedRequests::Item(key, [](CNames& e, const std::string& k) { e.OptionName = k; });
  }
};

class CSourceNames : public detail::KeyedRequests<COptionNames> {
 public:
  CSourceNames() : KeyedRequests(nullptr) {}
  COptionNames& Item(const platform::automation::Variant& key) {
    return KeyedRequests::Item(key, [](COptionNames& e, const std::string& k) { e.SourceName = k; });
  }
};

}  // namespace hdvo
