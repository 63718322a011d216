// Calls on the download library's objects by name, for the library that links none of its code:
// a property's value, the object a value holds, and the items of a collection.
#pragma once

#include <functional>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace massivo {

platform::automation::Variant Get(platform::automation::Object& target, const char* member);
// The object a value holds; 91 for none.
platform::automation::Object& ObjectIn(const platform::automation::Variant& value);
// Each item of a collection, in its enumeration order.
void ForEach(platform::automation::Object& collection,
             const std::function<void(const platform::automation::Variant&)>& visit);

}  // namespace massivo
