/*
 * Forwards each operation to a collection owned by another object, inside a traced frame. It holds
 * only a reference to the owner's items_ handle, so the owner must outlive it.
 */
#include "keyed_collection.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Variant;

std::string KeyedCollection::TraceName(std::string_view member) const {
  std::string name(prefix_);
  name += '.';
  name += member;
  return name;
}

void KeyedCollection::Add(platform::automation::Object* item, const Variant& key) {
  common::TracedProcedure frame(ErrHandler(), TraceName("Add"));
  frame.Step([&] { items_->Add(Variant::FromObject(item), key); });
  frame.Exit();
}

void KeyedCollection::Remove(const Variant& index) {
  common::TracedProcedure frame(ErrHandler(), TraceName("Remove"));
  frame.Step([&] { items_->Remove(index); });
  frame.Exit();
}

std::int32_t KeyedCollection::Count() {
  common::TracedProcedure frame(ErrHandler(), TraceName("Count"));
  std::int32_t result = 0;
  frame.Step([&] { result = items_->Count(); });
  return frame.Result(result);
}

void KeyedCollection::Clear() {
  common::TracedProcedure frame(ErrHandler(), TraceName("Clear"));
  // Assigns through the reference, so the owner sees the new collection too. One handed out
  // earlier by NewEnum keeps its elements.
  frame.Step([&] { items_ = MakeRef<Collection>(); });
  frame.Exit();
}

KeyedCollection::Items KeyedCollection::NewEnum() {
  common::TracedProcedure frame(ErrHandler(), TraceName("NewEnum"));
  // Stays a null reference if the step fails.
  Items result;
  frame.Step([&] { result = items_; });
  return frame.Result(result);
}

bool KeyedCollection::Exists(const Variant& index) {
  common::TracedProcedure frame(ErrHandler(), TraceName("Exists"));
  bool result = false;
  // The count is tested first, so an empty collection answers false without a look-up.
  frame.Step([&] { result = items_->Count() > 0 && items_->Exists(index); });
  return frame.Result(result);
}

}  // namespace cvdl
