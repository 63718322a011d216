// The workbooks open in the host, to tell a workbook the converter opened from the user's.
#pragma once

#include <vector>

#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"

namespace massivo::detail {

inline std::vector<platform::host::Workbook*> OpenWorkbooks(platform::host::Application& app) {
  std::vector<platform::host::Workbook*> books;
  for (std::int32_t i = 1; i <= app.Workbooks()->Count(); ++i)
    books.push_back(app.Workbooks()->Item(platform::automation::Variant(i)).get());
  return books;
}

}  // namespace massivo::detail
