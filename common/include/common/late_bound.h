// Calls by name on objects of a library that the caller links none of (the download library's,
// say): a property's value, the object a value holds, and the items of a collection.
#pragma once

#include <functional>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace common {

platform::automation::Variant Get(platform::automation::Object& target, const char* member);
// The object a value holds; 91 for none.
platform::automation::Object& ObjectIn(const platform::automation::Variant& value);
// Each item of a collection, in its enumeration order.
void ForEach(platform::automation::Object& collection,
             const std::function<void(const platform::automation::Variant&)>& visit);

}  // namespace common
