// Member tables with one line a property: `pa::Property(b, MARKETBOOK_ACCESSORS(Class1, Count), id)`
// adds the Property Get and Let of "Count" from `Class1::Count()` and `Class1::Count(value)`, the
// assigned value converted by type; `pa::ObjectProperty` adds Get and Set for an object property,
// `pa::VariantProperty` Get, Let and Set for a property that holds a value or an object, and
// `pa::Property(b, MARKETBOOK_FIELD(Class1, m_Count), id)` Get and Let of a public variable.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/interface.h"
#include "platform/automation/object.h"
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

// An argument that is a To and nothing else: a setter takes it only when its parameter is a To
// (or what a To is without another conversion), never by converting a To further.
template <class To>
struct Only {
  operator To() const;
};

// True when the setter `L` of a T takes a To as its parameter.
template <class L, class T, class To>
inline constexpr bool kSetterTakes = std::is_invocable_v<L&, T&, Only<To>>;

// X for a getter that gives a Ref<X>, else void.
template <class V>
struct RefTarget {
  using type = void;
};
template <class X>
struct RefTarget<Ref<X>> {
  using type = X;
};

}  // namespace detail

// A property's Get and Let under one name and DISPID, from a getter `get(T&)` and a setter
// `let(T&, value)`. A setter that takes a Variant gets the assigned value as it came (it checks
// the value itself); any other gets it converted by the getter's type.
template <class T, class G, class L>
ClassInfo::Builder<T>& Property(ClassInfo::Builder<T>& builder, std::string name, G get, L let, DispId id) {
  using Value = std::decay_t<std::invoke_result_t<G&, T&>>;
  builder.PropertyGet(name, id, std::move(get));
  return builder.PropertyLet(std::move(name), id, [let = std::move(let)](T& o, Variant& v) {
    if constexpr (detail::kSetterTakes<L, T, Variant>)
      let(o, v);
    else
      let(o, detail::LetValueAs<Value>(v));
  });
}

// The same for a public variable of T: Get gives it, Let converts by its type.
template <class T, class U>
ClassInfo::Builder<T>& Property(ClassInfo::Builder<T>& builder, std::string name, U T::*member, DispId id) {
  builder.PropertyGet(name, id, [member](T& o) { return o.*member; });
  return builder.PropertyLet(std::move(name), id,
                             [member](T& o, Variant& v) { o.*member = detail::LetValueAs<U>(v); });
}

// The same for an object property: Get, and Set with the assigned object. A getter that gives a
// Ref<X> has a setter that takes an X*: it gets the object as an X (Nothing gives nullptr,
// another object or a value error 13); any other setter gets the object as it came.
template <class T, class G, class S>
ClassInfo::Builder<T>& ObjectProperty(ClassInfo::Builder<T>& builder, std::string name, G get, S set,
                                      DispId id) {
  using Target = typename detail::RefTarget<std::decay_t<std::invoke_result_t<G&, T&>>>::type;
  builder.PropertyGet(name, id, std::move(get));
  return builder.PropertySet(std::move(name), id, [set = std::move(set)](T& o, Variant& v) {
    if constexpr (!std::is_void_v<Target> && detail::kSetterTakes<S, T, Target*>)
      set(o, InterfaceOf<Target>(v));
    else
      set(o, v);
  });
}

// A property that holds a value or an object: Get, and Let and Set that both hand the setter
// what was assigned as it came.
template <class T, class G, class L>
ClassInfo::Builder<T>& VariantProperty(ClassInfo::Builder<T>& builder, std::string name, G get, L let,
                                       DispId id) {
  builder.PropertyGet(name, id, std::move(get));
  builder.PropertyLet(name, id, [let](T& o, Variant& v) { let(o, v); });
  return builder.PropertySet(std::move(name), id, [let = std::move(let)](T& o, Variant& v) { let(o, v); });
}

}  // namespace platform::automation

// The name, getter and setter of a class's accessor pair, for `Property`, `ObjectProperty` and
// `VariantProperty`. The setter names its result type so that the helpers can ask which
// parameter it takes.
#define MARKETBOOK_ACCESSORS(Class, Name)                                                         \
#Name, [](Class & o) { return o.Name(); }, [](Class & o, const auto& value) -> decltype(o.Name( \
                                                                                  value)) { o.Name(value); }

// The name and member pointer of a class's public variable, for `Property`.
#define MARKETBOOK_FIELD(Class, Name) #Name, &Class::Name
