// The keyed request collections of the update passes.
#include "request_collections.h"

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"

namespace hdvo::detail {

namespace pa = platform::automation;

template <class Element>
std::string KeyedRequests<Element>::Upper(const pa::Variant& key) {
  // A number is looked up as the key made of its digits, never as a position.
  return platform::runtime::UCase(pa::CStr(key));
}

template <class Element>
void KeyedRequests<Element>::Fail(const char* member, std::int32_t number) const {
  // Without a trapped name the number goes up unchanged. With one it is replaced, so a duplicate
  // key in CNames arrives as kRequestCollectionFailure and the original number is gone.
  if (!trapped_) pa::RaiseError(number);
  pa::Err().Clear();
  pa::RaiseError(kRequestCollectionFailure, std::string(trapped_) + " component failure",
                 std::string("Hdvo4.") + trapped_ + "." + member);
}

template <class Element>
void KeyedRequests<Element>::Reindex() {
  // Erasing shifts positions: with the first of three entries removed, the others move from 1 and
  // 2 to 0 and 1, so the whole map is rebuilt.
  index_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].first.empty()) index_.emplace(entries_[i].first, i);
}

template <class Element>
void KeyedRequests<Element>::Add(std::shared_ptr<Element> element, const pa::Variant& key) {
  if (!element) Fail("Add", pa::errnum::ObjectRequired);
  if (key.IsMissing() || key.IsEmpty()) {
    entries_.emplace_back(std::string(), std::move(element));
    return;
  }
  const std::string wanted = Upper(key);
  if (index_.count(wanted)) Fail("Add", pa::errnum::DuplicateKey);
  // Recorded before the entry is appended, while the size is still the position it will take.
  index_.emplace(wanted, entries_.size());
  entries_.emplace_back(wanted, std::move(element));
}

template <class Element>
void KeyedRequests<Element>::Remove(const pa::Variant& index) {
  std::size_t at = entries_.size();
  // A number is a position here, whereas `Item` and `Add` turn it into a key text.
  if (index.IsNumber()) {
    const std::int32_t position = pa::CLng(index);
    if (position >= 1 && position <= Count()) at = static_cast<std::size_t>(position - 1);
  } else if (auto it = index_.find(Upper(index)); it != index_.end()) {
    at = it->second;
  }
  if (at >= entries_.size()) Fail("Remove", pa::errnum::InvalidProcedureCall);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  Reindex();
}

// The members defined in this file exist only for the element types listed here; a new one needs
// its own line. CTickers and COptionNames share the CNames line.
template class KeyedRequests<CName>;
template class KeyedRequests<CNames>;
template class KeyedRequests<COptionNames>;

}  // namespace hdvo::detail
