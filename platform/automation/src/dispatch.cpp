/*
 * Calls members of automation objects by name or by numeric id. A builder gathers a class's
 * members and turns them into a checked table with two sorted indexes; Invoke gets the object's
 * table, finds the member by binary search, lines the arguments up with its parameters and runs
 * its handler. DefaultValue takes the same path to turn an object into a value that is not an
 * object. The sort orders set up in Finish and those searched by Find must stay identical, or
 * lookups miss members that exist.
 */
#include "platform/automation/dispatch.h"

#include <algorithm>
#include <stdexcept>

#include "platform/automation/error.h"

namespace platform::automation {
namespace {

// Folds ASCII letters only and ignores the locale, so sorting and searching agree on every
// machine; other bytes compare as they are.
char Fold(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive three-way comparison of names.
int CompareNames(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the common part matches, the shorter name comes first: "Item" sorts before "ITEMS".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Breaks ties between members that share a name or an id. Both the sorts and the searches use it,
// so the enum's numeric order is free to change as long as it changes for both at once.
int KindOrder(MemberKind kind) noexcept { return static_cast<int>(kind); }

const char* KindText(MemberKind kind) noexcept {
  switch (kind) {
    case MemberKind::Method:
      return "method";
    case MemberKind::PropertyGet:
      return "Property Get";
    case MemberKind::PropertyLet:
      return "Property Let";
    case MemberKind::PropertySet:
      return "Property Set";
  }
  // Reached only by a value outside the enumerators.
  return "member";
}

// Member lookup for a call: a Method call may land on a Property Get and the reverse, as
// callers that cannot tell the two apart ask for either.
template <class Key>
const MemberInfo* Resolve(const ClassInfo& info, Key key, MemberKind kind) {
  // The exact kind wins, so the fallback matters only when it is absent. Property Let and Property
  // Set have no fallback: assigning to a member that has only a getter ends as not found.
  const MemberInfo* m = info.Find(key, kind);
  if (!m && kind == MemberKind::Method) m = info.Find(key, MemberKind::PropertyGet);
  if (!m && kind == MemberKind::PropertyGet) m = info.Find(key, MemberKind::Method);
  return m;
}

const ClassInfo& InfoOf(const Object& target) {
  const ClassInfo* info = target.GetClassInfo();
  // An object without class info raises the same error as an unknown member.
  if (!info) RaiseError(errnum::NotSupported);
  return *info;
}

}  // namespace

// Slots follow the layout made by Invocation::Call: one for each fixed parameter, then the
// ParamArray's arguments, then the assigned value of a Property Let or Set. Writing to a slot of a
// by-reference parameter the caller supplied changes the caller's argument.
Variant& Args::operator[](std::size_t i) {
  if (i >= slots_.size()) RaiseError(errnum::SubscriptOutOfRange);
  return *slots_[i];
}

const Variant& Args::operator[](std::size_t i) const {
  if (i >= slots_.size()) RaiseError(errnum::SubscriptOutOfRange);
  return *slots_[i];
}

const MemberInfo* ClassInfo::Find(std::string_view name, MemberKind kind) const noexcept {
  // The index holds positions in members_, so the lambda compares against the captured name and
  // kind, and the 0 is only a placeholder that lower_bound requires.
  const auto it = std::lower_bound(byName_.begin(), byName_.end(), 0, [&](std::uint32_t i, int) {
    const MemberInfo& m = members_[i];
    const int c = CompareNames(m.name, name);
    return c < 0 || (c == 0 && KindOrder(m.kind) < KindOrder(kind));
  });
  if (it == byName_.end()) return nullptr;
  const MemberInfo& m = members_[*it];
  // lower_bound stops at the first entry not below the key, which may be a different member, hence
  // the equality test. The pointer refers into members_ and lives no longer than this table.
  return CompareNames(m.name, name) == 0 && m.kind == kind ? &m : nullptr;
}

const MemberInfo* ClassInfo::Find(DispId id, MemberKind kind) const noexcept {
  const auto it = std::lower_bound(byId_.begin(), byId_.end(), 0, [&](std::uint32_t i, int) {
    const MemberInfo& m = members_[i];
    return m.id < id || (m.id == id && KindOrder(m.kind) < KindOrder(kind));
  });
  if (it == byId_.end()) return nullptr;
  const MemberInfo& m = members_[*it];
  return m.id == id && m.kind == kind ? &m : nullptr;
}

// Ignores the kind: Finish makes all kinds of one name share an id, so the first entry with the
// name is enough.
std::optional<DispId> ClassInfo::IdOfName(std::string_view name) const noexcept {
  const auto it = std::lower_bound(byName_.begin(), byName_.end(), 0, [&](std::uint32_t i, int) {
    return CompareNames(members_[i].name, name) < 0;
  });
  if (it == byName_.end() || CompareNames(members_[*it].name, name) != 0) return std::nullopt;
  return members_[*it].id;
}

namespace detail {

ClassInfoBuilder::ClassInfoBuilder(std::string name) { info_.name_ = std::move(name); }

// Checks nothing itself; a bad declaration comes to light in Finish.
void ClassInfoBuilder::Add(std::string name, DispId id, MemberKind kind, std::vector<ParamInfo> params,
                           Handler handler) {
  info_.members_.push_back(MemberInfo{std::move(name), id, kind, std::move(params), std::move(handler)});
}

// Validates the declarations, builds both indexes and hands the table over. Faulty declarations
// throw std::logic_error, not an automation error. The builder's content is moved out, so it can
// finish only one class.
ClassInfo ClassInfoBuilder::Finish() {
  ClassInfo& info = info_;
  auto fail = [&](const MemberInfo& m, const std::string& why) {
    throw std::logic_error(info.name_ + "." + m.name + " (" + KindText(m.kind) + "): " + why);
  };

  for (const MemberInfo& m : info.members_) {
    if (!m.handler) fail(m, "no handler");
    bool optionalSeen = false;
    for (std::size_t i = 0; i < m.params.size(); ++i) {
      const ParamInfo& p = m.params[i];
      if (p.paramArray && i + 1 != m.params.size()) fail(m, "ParamArray " + p.name + " is not last");
      // Arguments are bound by position, so (a, optional b, c) is refused at c.
      if (!p.optional && optionalSeen) fail(m, "required " + p.name + " after an optional parameter");
      optionalSeen = optionalSeen || p.optional;
    }
  }

  const auto count = static_cast<std::uint32_t>(info.members_.size());
  info.byName_.resize(count);
  info.byId_.resize(count);
  // Both indexes start as 0, 1, 2 and so on; sorting moves these positions and leaves members_ in
  // declaration order.
  for (std::uint32_t i = 0; i < count; ++i) info.byName_[i] = info.byId_[i] = i;
  const auto& ms = info.members_;

  std::stable_sort(info.byName_.begin(), info.byName_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = CompareNames(ms[a].name, ms[b].name);
    return c < 0 || (c == 0 && KindOrder(ms[a].kind) < KindOrder(ms[b].kind));
  });
  // Sorting puts equal names side by side, ordered by kind, so comparing neighbours finds every
  // clash. A Property Get and Let of one name are fine as long as their ids match.
  for (std::uint32_t i = 1; i < count; ++i) {
    const MemberInfo& a = ms[info.byName_[i - 1]];
    const MemberInfo& b = ms[info.byName_[i]];
    if (CompareNames(a.name, b.name) != 0) continue;
    if (a.kind == b.kind) fail(b, "declared twice");
    if (a.id != b.id) fail(b, "DISPID differs from the other kinds of " + a.name);
  }

  std::stable_sort(info.byId_.begin(), info.byId_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return ms[a].id < ms[b].id || (ms[a].id == ms[b].id && KindOrder(ms[a].kind) < KindOrder(ms[b].kind));
  });
  // The same neighbour test by id: an id may be shared only by different kinds of one name.
  for (std::uint32_t i = 1; i < count; ++i) {
    const MemberInfo& a = ms[info.byId_[i - 1]];
    const MemberInfo& b = ms[info.byId_[i]];
    if (a.id != b.id) continue;
    if (a.kind == b.kind) fail(b, "DISPID already taken by " + a.name);
    if (CompareNames(a.name, b.name) != 0) fail(b, "DISPID already taken by " + a.name);
  }

  // The indexes hold positions rather than pointers, so they stay valid when the members move.
  return std::move(info_);
}

}  // namespace detail

// Binds a call's arguments to a member's parameters and runs its handler.
class Invocation {
 public:
  // For a Property Let or Set the assigned value is the last argument and is not among m.params.
  // With one parameter and the arguments {3, "x"}, given drops from 2 to 1, 3 binds to the
  // parameter and "x" goes into the slot after it. Slots may point into args, so that vector must
  // not be resized while the handler runs.
  static Variant Call(Object& target, const MemberInfo& m, std::vector<Variant>& args) {
    std::size_t given = args.size();
    Variant* value = nullptr;
    if (m.kind == MemberKind::PropertyLet || m.kind == MemberKind::PropertySet) {
      if (given == 0) RaiseError(errnum::WrongArguments);
      value = &args[--given];
      if (value->IsMissing()) RaiseError(errnum::ArgumentNotOptional);
      if (m.kind == MemberKind::PropertySet && !value->IsObject()) RaiseError(errnum::ObjectRequired);
    }

    const std::vector<ParamInfo>& params = m.params;
    const bool rest = !params.empty() && params.back().paramArray;
    // A ParamArray takes whatever is left, so it is not one of the fixed parameters. With (a,
    // ParamArray b) and three arguments, fixed is 1 and the last two are passed on.
    const std::size_t fixed = params.size() - (rest ? 1 : 0);
    if (given > fixed && !rest) RaiseError(errnum::WrongArguments);

    Args a;
    a.slots_.reserve(std::max(given, fixed) + 1);
    a.locals_.reserve(fixed);  // no reallocation: slots point into it
    for (std::size_t i = 0; i < fixed; ++i) {
      const ParamInfo& p = params[i];
      // An argument passed as Missing counts the same as one not passed.
      if (i < given && !args[i].IsMissing()) {
        // By-value parameters get a copy in locals_, so the handler cannot change the caller's
        // argument.
        a.slots_.push_back(p.byRef ? &args[i] : &a.locals_.emplace_back(args[i]));
      } else if (!p.optional) {
        RaiseError(errnum::ArgumentNotOptional);
      } else {
        // An omitted optional parameter gets its default in a local, even when by reference, so
        // writes to it go nowhere.
        a.slots_.push_back(&a.locals_.emplace_back(p.defaultValue));
      }
    }
    // ParamArray arguments are passed by reference and unchecked, Missing ones included.
    for (std::size_t i = fixed; i < given; ++i) a.slots_.push_back(&args[i]);
    if (value) a.slots_.push_back(value);

    // The call keeps a counted object alive even if the handler drops the last other reference.
    const Ref<Object> hold = target.RefCount() > 0 ? Ref<Object>(&target) : Ref<Object>();
    return m.handler(target, a);
  }
};

Variant Invoke(Object& target, std::string_view name, MemberKind kind, std::vector<Variant>& args) {
  const MemberInfo* m = Resolve(InfoOf(target), name, kind);
  if (!m) RaiseError(errnum::NotSupported);
  return Invocation::Call(target, *m, args);
}

Variant Invoke(Object& target, DispId id, MemberKind kind, std::vector<Variant>& args) {
  const MemberInfo* m = Resolve(InfoOf(target), id, kind);
  if (!m) RaiseError(errnum::NotSupported);
  return Invocation::Call(target, *m, args);
}

DispId GetIdOfName(const ClassInfo& info, std::string_view name) {
  const std::optional<DispId> id = info.IdOfName(name);
  if (!id) RaiseError(errnum::NotSupported);
  return *id;
}

// Follows default members until the value is no longer an object; anything else comes back
// unchanged.
Variant DefaultValue(const Variant& v) {
  if (!v.IsObject()) return v;
  constexpr int kMaxDepth = 32;  // a default member that keeps answering objects
  Variant current = v;
  for (int depth = 0; current.IsObject(); ++depth) {
    if (current.IsNothing()) RaiseError(errnum::ObjectNotSet);
    // Allows 32 calls in a row; a value that is still an object after the last one is an error,
    // which ends chains that lead back to themselves.
    if (depth == kMaxDepth) RaiseError(errnum::NotSupported);
    std::vector<Variant> none;
    current = Invoke(*current.AsObject(), DispIdValue, MemberKind::PropertyGet, none);
  }
  return current;
}

}  // namespace platform::automation
