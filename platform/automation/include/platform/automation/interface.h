// Interfaces of objects that another loaded library made: a library that creates a class by
// ProgID or class identifier, or is handed an object by its caller, finds the interface it
// needs on the object itself. The interface is a class of a public header (a pure interface), so
// each library has its own copy of its type information; the run-time type check compares such
// types by name, which is what lets an object cross from one library into another.
#pragma once

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace platform::automation {

// The object as the interface T: nullptr for no object; error 13 (Type mismatch) when the object
// does not implement T, as assigning it to a variable of that interface would raise.
template <class T>
T* InterfaceOf(Object* object) {
  if (!object) return nullptr;
  T* found = dynamic_cast<T*>(object);
  if (!found) RaiseError(errnum::TypeMismatch);
  return found;
}

// The same for a value: Nothing gives nullptr; a value that is no object is error 13.
template <class T>
T* InterfaceOf(const Variant& value) {
  if (!value.IsObject()) RaiseError(errnum::TypeMismatch);
  return InterfaceOf<T>(value.AsObject());
}

}  // namespace platform::automation
