// The traced members that the library's keyed collections (CDataFields, CDataSources,
// CSessions, CParameters) share. Each class keeps its own internal Collection and calls these
// with it and its trace prefix ("cvdl.CDataFields"); every member runs in a traced frame named
// "<prefix>.<member>" and hands run-time errors to the library's error handler, returning its
// default result on abort. What differs between the classes (CParameters' upper-case keys and
// its creating `Item`) stays in the class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/traced_procedure.h"
#include "cvdl/library.h"
#include "platform/automation/collection.h"
#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class KeyedCollection {
 public:
  using Items = platform::automation::Ref<platform::automation::Collection>;

  KeyedCollection(Items& items, std::string_view trace_prefix) : items_(items), prefix_(trace_prefix) {}

  // Adds the object under the key, unchanged (Missing: no key); a key present already is 457.
  void Add(platform::automation::Object* item, const platform::automation::Variant& key);
  // By key (any case) or 1-based position.
  void Remove(const platform::automation::Variant& index);
  // By key (any case) or 1-based position; a missing one, or an element that is not a T, is
  // reported and gives no object.
  template <class T>
  platform::automation::Ref<T> Item(const platform::automation::Variant& index) {
    common::TracedProcedure frame(ErrHandler(), TraceName("Item"));
    platform::automation::Ref<T> result;
    frame.Step([&] {
      auto* element = dynamic_cast<T*>(items_->Item(index).AsObject());
      if (!element) platform::automation::RaiseError(platform::automation::errnum::ObjectNotSet);
      result = platform::automation::Ref<T>(element);
    });
    return frame.Result(result);
  }
  std::int32_t Count();
  // Replaces the internal collection by an empty one.
  void Clear();
  // The internal collection itself, as the automation enumerator.
  Items NewEnum();
  // False for an empty collection; a failed look-up is not an error.
  bool Exists(const platform::automation::Variant& index);

 private:
  std::string TraceName(std::string_view member) const;

  Items& items_;
  std::string_view prefix_;
};

}  // namespace cvdl
