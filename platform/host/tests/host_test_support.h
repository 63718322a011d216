// Small helpers of the host tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host::testing {

using platform::automation::Variant;

// The error number `f` raised, or 0 when it raised none.
inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// "Type:text" of a value.
inline std::string Describe(const Variant& v) {
  if (v.IsNull()) return "Null";
  return platform::automation::TypeName(v) + ":" + platform::automation::CStr(v);
}

// An application with one workbook built from `text`.
struct Book {
  explicit Book(std::string_view text = "") : app(Application::Create()), wb(BuildWorkbook(*app, text)) {}
  Ref<Worksheet> Sheet(const char* name = nullptr) const {
    return name ? wb->Sheets()->Item(Variant(name)) : wb->ActiveSheet();
  }
  Ref<Range> R(const char* address) const { return wb->ActiveSheet()->Range(Variant(address)); }

  Ref<Application> app;
  Ref<Workbook> wb;
};

}  // namespace platform::host::testing
