// Member tables with one line a property: `pa::Property(b, MARKETBOOK_ACCESSORS(Class1, Count), id)`
// adds the Property Get and Let of "Count" from `Class1::Count()` and `Class1::Count(value)`, the
// assigned value converted by the getter's type; `pa::ObjectProperty` adds Get and Set for an
// object property.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

namespace platform::automation {

namespace detail {

// The value a Property Let hands a setter whose getter gives a U: the assigned value converted
// by U's type (CStr, CBool, CInt, CLng, CDbl, CSng), a Variant as it came.
template <class U>
U LetValueAs(const Variant& v) {
  if constexpr (std::is_same_v<U, std::string>) {
    return CStr(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    return CBool(v);
  } else if constexpr (std::is_same_v<U, std::int16_t>) {
    return CInt(v);
  } else if constexpr (std::is_same_v<U, std::int32_t>) {
    return CLng(v);
  } else if constexpr (std::is_same_v<U, double>) {
    return CDbl(v);
  } else if constexpr (std::is_same_v<U, float>) {
    return CSng(v);
  } else {
    static_assert(std::is_same_v<U, Variant>, "no Let conversion for the property's type");
    return v;
  }
}

}  // namespace detail

// A property's Get and Let under one name and DISPID, from a getter `get(T&)` and a setter
// `let(T&, value)`.
template <class T, class G, class L>
ClassInfo::Builder<T>& Property(ClassInfo::Builder<T>& builder, std::string name, G get, L let, DispId id) {
  using Value = std::decay_t<std::invoke_result_t<G&, T&>>;
  builder.PropertyGet(name, id, std::move(get));
  return builder.PropertyLet(std::move(name), id, [let = std::move(let)](T& o, Variant& v) {
    let(o, detail::LetValueAs<Value>(v));
  });
}

// The same for an object property: Get, and Set with the assigned object as it came.
template <class T, class G, class S>
ClassInfo::Builder<T>& ObjectProperty(ClassInfo::Builder<T>& builder, std::string name, G get, S set,
                                      DispId id) {
  builder.PropertyGet(name, id, std::move(get));
  return builder.PropertySet(std::move(name), id, [set = std::move(set)](T& o, Variant& v) { set(o, v); });
}

}  // namespace platform::automation

// The name, getter and setter of a class's accessor pair, for `Property` and `ObjectProperty`.
#define MARKETBOOK_ACCESSORS(Class, Name) \
  #Name, [](Class& o) { return o.Name(); }, [](Class& o, const auto& value) { o.Name(value); }
