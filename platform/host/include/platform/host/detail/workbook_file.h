// What the file layer keeps beside an open workbook of the model: its hold on the workbook's file
// (lock, the file's state when read or last written) and whether it was opened read-only. Kept
// by the model until the workbook is closed (detached from its application) or destroyed.
#pragma once

#include <memory>
#include <string>

#include "platform/automation/object.h"
#include "platform/host/fwd.h"

namespace platform::host {

struct FileHold;  // the file layer's

namespace detail {

struct WorkbookFile {
  std::shared_ptr<FileHold> hold;
  // Opened read-only (asked for, or locked for editing by another): not saved into its file.
  bool readOnly = false;
};

// The workbook's entry; an empty one when it has none.
WorkbookFile GetWorkbookFile(const Workbook& workbook);
void SetWorkbookFile(const Workbook& workbook, WorkbookFile file);
// Drops the entry (the model calls it when the workbook is closed or destroyed).
void ForgetWorkbookFile(const Workbook& workbook);

// Workbooks.Open with its ReadOnly argument: the open handler sees it through OpeningReadOnly.
platform::automation::Ref<Workbook> OpenWorkbook(Application& app, const std::string& fileName,
                                                 bool readOnly);
bool OpeningReadOnly();

}  // namespace detail
}  // namespace platform::host
