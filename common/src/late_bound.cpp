/*
 * Reaches automation objects by member name at run time, for callers that do not know the class at
 * compile time.
 */
#include "common/late_bound.h"

#include <cstdint>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace common {

namespace pa = platform::automation;
using pa::Variant;

Variant Get(pa::Object& target, const char* member) {
  return pa::CallByName(target, member, pa::MemberKind::PropertyGet);
}

pa::Object& ObjectIn(const Variant& value) {
  // Both a plain value and an empty object reference raise, so the returned reference is bound to
  // an object.
  if (!value.IsObject() || value.IsNothing()) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *value.AsObject();
}

void ForEach(pa::Object& collection, const std::function<void(const Variant&)>& visit) {
  const pa::ClassInfo* info = collection.GetClassInfo();
  if (info && info->Find(pa::DispIdNewEnum, pa::MemberKind::Method)) {
    std::vector<Variant> none;
    // Held in a local so the list outlives the loop over it. A result that is no Collection falls
    // through to the next ways.
    const Variant items = pa::Invoke(collection, pa::DispIdNewEnum, pa::MemberKind::Method, none);
    if (auto* list = items.IsObject() ? dynamic_cast<pa::Collection*>(items.AsObject()) : nullptr) {
      for (const Variant& item : list->Items()) visit(item);
      return;
    }
  }
  if (auto* list = dynamic_cast<pa::Collection*>(&collection)) {
    for (const Variant& item : list->Items()) visit(item);
    return;
  }
  // Last resort: Count is read once and items are fetched from 1.
  const std::int32_t count = pa::CLng(Get(collection, "Count"));
  for (std::int32_t i = 1; i <= count; ++i)
    visit(pa::CallByName(collection, "Item", pa::MemberKind::Method, i));
}

}  // namespace common
