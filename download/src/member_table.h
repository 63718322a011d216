// What the library's member tables share: the first DISPID, the conversion of object
// arguments, the members every keyed collection has, and registration of creatable classes.
// DISPIDs follow the interface order from kFirst, a property's Get, Let and Set sharing one;
// the default member is 0, the enumerator -4.
#pragma once

#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/interface.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl::member_table {

namespace pa = platform::automation;

inline constexpr pa::DispId kFirst = 0x60030000;

// An object argument of the given class or interface, also an object of another loaded library;
// Nothing gives nullptr, another object or a value 13.
template <class T>
T* ObjectArg(const pa::Variant& v) {
  return pa::InterfaceOf<T>(v);
}

// The keyed-collection members in interface order: Add (its item parameter named `item_name`)
// at kFirst, Remove, Item as the default member, Count, Clear, NewEnum as the enumerator.
// A collection with `Exists` adds it next with `CollectionExists`.
template <class Element, class C>
pa::ClassInfo::Builder<C>& CollectionMembers(pa::ClassInfo::Builder<C>& builder, const char* item_name) {
  using pa::Args;
  using pa::P;
  return builder
      .Method("Add", kFirst, {P(item_name), P("VarKey").Opt()},
              [](C& o, Args& a) { o.Add(ObjectArg<Element>(a[0]), a[1]); })
      .Method("Remove", kFirst + 1, {P("VarIndex")}, [](C& o, Args& a) { o.Remove(a[0]); })
      .Method("Item", pa::DispIdValue, {P("VarIndex")}, [](C& o, Args& a) { return o.Item(a[0]); })
      .PropertyGet("Count", kFirst + 2, [](C& o) { return o.Count(); })
      .Method("Clear", kFirst + 3, [](C& o) { o.Clear(); })
      .Method("NewEnum", pa::DispIdNewEnum, [](C& o) { return o.NewEnum(); });
}

// `Exists`, the member after NewEnum in the collections that have it.
template <class C>
pa::ClassInfo::Builder<C>& CollectionExists(pa::ClassInfo::Builder<C>& builder) {
  using pa::Args;
  using pa::P;
  return builder.Method("Exists", kFirst + 4, {P("VarIndex")}, [](C& o, Args& a) { return o.Exists(a[0]); });
}

// The member table that `Make` builds, built once on first use.
template <pa::ClassInfo (*Make)()>
const pa::ClassInfo* TableOf() {
  static const pa::ClassInfo info = Make();
  return &info;
}

// Registers a class that automation clients create by its ProgID with a plain `new`.
template <class T>
void RegisterCreatable(pa::ClassRegistry& registry, const pa::ClassInfo& info) {
  registry.Register(info, [] { return pa::Ref<pa::Object>(pa::MakeRef<T>()); });
}

}  // namespace cvdl::member_table
