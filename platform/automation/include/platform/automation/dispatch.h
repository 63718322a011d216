// Late-bound calls: a class declares a member table (ClassInfo) and callers invoke its
// members by name or DISPID with positional Variant arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace platform::automation {

// Numbered as the call types of CallByName (vbMethod, vbGet, vbLet, vbSet).
enum class MemberKind { Method = 1, PropertyGet = 2, PropertyLet = 4, PropertySet = 8 };

using DispId = std::int32_t;
inline constexpr DispId DispIdValue = 0;     // the default member
inline constexpr DispId DispIdNewEnum = -4;  // the enumerator member
inline constexpr DispId DispIdUnknown = -1;

struct ParamInfo {
  std::string name;
  bool byRef = true;
  bool optional = false;
  bool paramArray = false;                    // takes every remaining argument, by reference
  Variant defaultValue = Variant::Missing();  // of an optional parameter; Missing when none

  ParamInfo ByVal() && {
    byRef = false;
    return std::move(*this);
  }
  ParamInfo Opt(Variant def = Variant::Missing()) && {
    optional = true;
    defaultValue = std::move(def);
    return std::move(*this);
  }
  ParamInfo Rest() && {
    paramArray = true;
    optional = true;
    return std::move(*this);
  }
};

// A required by-reference parameter; P("x").ByVal().Opt(10) for the other forms.
inline ParamInfo P(std::string name) { return ParamInfo{std::move(name)}; }

// The arguments a handler receives: one per declared parameter, in order. By-reference ones
// are the caller's Variants; by-value ones, defaults and Missing fill-ins are copies. A
// ParamArray adds one entry per remaining argument; Let/Set add the assigned value last.
class Args {
 public:
  std::size_t size() const noexcept { return slots_.size(); }
  Variant& operator[](std::size_t i);  // 9 past the end
  const Variant& operator[](std::size_t i) const;
  bool IsMissing(std::size_t i) const { return (*this)[i].IsMissing(); }
  // The value assigned by Let/Set.
  Variant& Value() { return (*this)[size() - 1]; }

 private:
  friend class Invocation;
  std::vector<Variant*> slots_;
  std::vector<Variant> locals_;
};

using Handler = std::function<Variant(Object& self, Args& args)>;

struct MemberInfo {
  std::string name;
  DispId id = DispIdUnknown;
  MemberKind kind = MemberKind::Method;
  std::vector<ParamInfo> params;  // Let/Set: the index parameters only, not the value
  Handler handler;
};

namespace detail {
class ClassInfoBuilder;
}

class ClassInfo {
 public:
  template <class T>
  class Builder;

  const std::string& Name() const noexcept { return name_; }
  // Empty when the class has none.
  const std::string& ProgId() const noexcept { return progId_; }
  const std::string& Clsid() const noexcept { return clsid_; }
  const std::string& Iid() const noexcept { return iid_; }
  // In table order.
  std::span<const MemberInfo> Members() const noexcept { return members_; }

  // Exactly that kind; names compare without regard to ASCII letter case.
  const MemberInfo* Find(std::string_view name, MemberKind kind) const noexcept;
  const MemberInfo* Find(DispId id, MemberKind kind) const noexcept;
  std::optional<DispId> IdOfName(std::string_view name) const noexcept;

 private:
  friend class detail::ClassInfoBuilder;
  ClassInfo() = default;

  std::string name_, progId_, clsid_, iid_;
  std::vector<MemberInfo> members_;
  std::vector<std::uint32_t> byName_;  // member indices sorted by (folded name, kind)
  std::vector<std::uint32_t> byId_;    // member indices sorted by (id, kind)
};

namespace detail {

// The untyped part of ClassInfo::Builder.
class ClassInfoBuilder {
 protected:
  explicit ClassInfoBuilder(std::string name);
  void SetProgId(std::string v) { info_.progId_ = std::move(v); }
  void SetClsid(std::string v) { info_.clsid_ = std::move(v); }
  void SetIid(std::string v) { info_.iid_ = std::move(v); }
  void Add(std::string name, DispId id, MemberKind kind, std::vector<ParamInfo> params, Handler handler);
  // Raises std::logic_error for a malformed table: a name or DISPID declared twice for a
  // kind, one name under two DISPIDs (or one DISPID under two names), a required parameter
  // after an optional one, a ParamArray that is not last, a member without a handler.
  ClassInfo Finish();

 private:
  ClassInfo info_;
};

// Accepts f(T&, Args&), f(T&) and, for Let/Set, f(T&, Variant& value); void results give Empty.
template <class T, class F>
Handler WrapHandler(F f) {
  return [f = std::move(f)](Object& self, Args& args) -> Variant {
    T& obj = static_cast<T&>(self);
    auto call = [&]() -> decltype(auto) {
      if constexpr (std::is_invocable_v<F&, T&, Args&>) {
        return std::invoke(f, obj, args);
      } else if constexpr (std::is_invocable_v<F&, T&>) {
        return std::invoke(f, obj);
      } else {
        static_assert(std::is_invocable_v<F&, T&, Variant&>, "handler has no usable signature");
        return std::invoke(f, obj, args.Value());
      }
    };
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      return Variant();
    } else {
      return Variant(call());
    }
  };
}

}  // namespace detail

// ClassInfo::Builder<Class1>("Class1").ProgId("Lib.Class1")
//     .Method("Run", 0x60030000, {P("a"), P("b").ByVal().Opt(0)}, [](Class1& o, Args& a) {...})
//     .PropertyGet("Count", 0x68030001, &Class1::Count)
//     .Build();
template <class T>
class ClassInfo::Builder : private detail::ClassInfoBuilder {
 public:
  explicit Builder(std::string name) : ClassInfoBuilder(std::move(name)) {}

  Builder& ProgId(std::string v) {
    SetProgId(std::move(v));
    return *this;
  }
  Builder& Clsid(std::string v) {
    SetClsid(std::move(v));
    return *this;
  }
  Builder& Iid(std::string v) {
    SetIid(std::move(v));
    return *this;
  }

  template <class F>
  Builder& Method(std::string name, DispId id, std::vector<ParamInfo> params, F f) {
    return Member(std::move(name), id, MemberKind::Method, std::move(params), std::move(f));
  }
  template <class F>
  Builder& Method(std::string name, DispId id, F f) {
    return Method(std::move(name), id, {}, std::move(f));
  }

  template <class F>
  Builder& PropertyGet(std::string name, DispId id, std::vector<ParamInfo> params, F f) {
    return Member(std::move(name), id, MemberKind::PropertyGet, std::move(params), std::move(f));
  }
  template <class F>
  Builder& PropertyGet(std::string name, DispId id, F f) {
    return PropertyGet(std::move(name), id, {}, std::move(f));
  }

  template <class F>
  Builder& PropertyLet(std::string name, DispId id, std::vector<ParamInfo> params, F f) {
    return Member(std::move(name), id, MemberKind::PropertyLet, std::move(params), std::move(f));
  }
  template <class F>
  Builder& PropertyLet(std::string name, DispId id, F f) {
    return PropertyLet(std::move(name), id, {}, std::move(f));
  }

  template <class F>
  Builder& PropertySet(std::string name, DispId id, std::vector<ParamInfo> params, F f) {
    return Member(std::move(name), id, MemberKind::PropertySet, std::move(params), std::move(f));
  }
  template <class F>
  Builder& PropertySet(std::string name, DispId id, F f) {
    return PropertySet(std::move(name), id, {}, std::move(f));
  }

  ClassInfo Build() { return Finish(); }

 private:
  template <class F>
  Builder& Member(std::string name, DispId id, MemberKind kind, std::vector<ParamInfo> params, F f) {
    Add(std::move(name), id, kind, std::move(params), detail::WrapHandler<T>(std::move(f)));
    return *this;
  }
};

// Calls a member of `target`. Arguments are positional: absent trailing ones and Missing
// ones take the parameter's default (or stay Missing); a required one absent raises 449, too
// many raise 450. Let/Set take the assigned value as the last argument (450 without one,
// 449 when Missing; Set: 424 unless it is an object). Changes to by-reference parameters land
// in `args`. A Method call falls back to a Property Get of that name or DISPID, and a Property
// Get to a Method. An unknown member, or an object without ClassInfo, raises 438.
Variant Invoke(Object& target, std::string_view name, MemberKind kind, std::vector<Variant>& args);
Variant Invoke(Object& target, DispId id, MemberKind kind, std::vector<Variant>& args);
inline Variant Invoke(Object& target, std::string_view name, MemberKind kind, std::vector<Variant>&& args) {
  return Invoke(target, name, kind, args);
}
inline Variant Invoke(Object& target, DispId id, MemberKind kind, std::vector<Variant>&& args) {
  return Invoke(target, id, kind, args);
}

// The DISPID of a member name; 438 when the class has none.
DispId GetIdOfName(const ClassInfo& info, std::string_view name);

// Invoke with the arguments listed; by-reference changes are not returned.
template <class... A>
Variant CallByName(Object& target, std::string_view name, MemberKind kind, A&&... args) {
  std::vector<Variant> list;
  list.reserve(sizeof...(A));
  (list.emplace_back(std::forward<A>(args)), ...);
  return Invoke(target, name, kind, list);
}

// The value of an object's default member (DISPID 0 Property Get, taken again while it gives
// an object); any other Variant as it is. Nothing raises 91, an object without a default
// member 438.
Variant DefaultValue(const Variant& v);

}  // namespace platform::automation
