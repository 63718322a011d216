// Default instances: the one shared object of a form class that the code uses by the class's
// name. Using a form whose default instance has been unloaded gives a fresh object with its design
// values (member variables included); a form that is still busy in its own Show, Load or Unload
// is kept and loads again in place.
//
// The reference is valid while the form stays loaded; after an unload the next call may hand out
// a new object and release the old one, so call `DefaultInstance` again rather than keeping the
// reference across an unload.
#pragma once

#include <typeindex>
#include <typeinfo>

#include "platform/automation/object.h"
#include "platform/ui/form.h"

namespace platform::ui {

namespace detail {
// The registered instance of `type` that may still be used, or nullptr.
Form* FindDefaultInstance(std::type_index type);
void SetDefaultInstance(std::type_index type, automation::Ref<Form> form);
}  // namespace detail

// `T` is a form class with a default constructor.
template <class T>
T& DefaultInstance() {
  if (Form* form = detail::FindDefaultInstance(typeid(T))) return static_cast<T&>(*form);
  automation::Ref<T> fresh = automation::MakeRef<T>();
  fresh->EndDesign();
  T& ref = *fresh;
  detail::SetDefaultInstance(typeid(T), automation::Ref<Form>(fresh));
  return ref;
}

// Drops every default instance (between tests, at shutdown).
void ReleaseDefaultInstances();

}  // namespace platform::ui
