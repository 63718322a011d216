// The host objects a project add-in's controller is handed (the application, the add-in's
// workbook, an owning controller) and the add-in workbook's "Parameters" sheet, which holds the
// add-in's texts.
#pragma once

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace common {

// The object a property is set to: null for Nothing; error 13 for a value that is no object or
// an object of another class.
template <class T>
platform::automation::Ref<T> ObjectOf(const platform::automation::Variant& value) {
  namespace pa = platform::automation;
  if (value.IsNothing()) return nullptr;
  if (!value.IsObject()) pa::RaiseError(pa::errnum::TypeMismatch);
  auto* object = dynamic_cast<T*>(value.AsObject());
  if (!object) pa::RaiseError(pa::errnum::TypeMismatch);
  return pa::Ref<T>(object);
}

// The object held, or error 91 while it is not set.
template <class T>
T& Required(const platform::automation::Ref<T>& object) {
  if (!object) platform::automation::RaiseError(platform::automation::errnum::ObjectNotSet);
  return *object;
}

// The add-in workbook's "Parameters" sheet.
inline platform::host::Worksheet& ParametersSheet(platform::host::Workbook& addin) {
  platform::automation::Ref<platform::host::Worksheet> sheet =
      addin.Worksheets()->Item(platform::automation::Variant("Parameters"));
  return *sheet;
}

}  // namespace common
