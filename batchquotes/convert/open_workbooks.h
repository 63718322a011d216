// The workbooks and add-ins open in the host, to tell a workbook the converter opened from one
// the user had open.
#pragma once

#include <vector>

#include "platform/host/application.h"
#include "platform/host/workbook.h"

namespace massivo::detail {

inline std::vector<platform::host::Workbook*> OpenWorkbooks(platform::host::Application& app) {
  std::vector<platform::host::Workbook*> books;
  for (const auto* list : {&app.WorkbookList(), &app.AddinList()})
    for (const auto& book : *list) books.push_back(book.get());
  return books;
}

}  // namespace massivo::detail
