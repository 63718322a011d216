// The file layer's entries beside open workbooks, and Workbooks.Open read-only.
#include "platform/host/detail/workbook_file.h"

#include <map>
#include <utility>

#include "platform/host/application.h"
#include "platform/host/workbook.h"

namespace platform::host::detail {

namespace {

// Keyed by address, so a workbook's entry must be forgotten before another workbook can reuse that
// address. The map is allocated once and never destroyed, which keeps it usable during program
// exit.
std::map<const Workbook*, WorkbookFile>& Entries() {
  static auto* entries = new std::map<const Workbook*, WorkbookFile>;
  return *entries;
}

bool g_opening_read_only = false;

}  // namespace

WorkbookFile GetWorkbookFile(const Workbook& workbook) {
  const auto& entries = Entries();
  const auto it = entries.find(&workbook);
  return it == entries.end() ? WorkbookFile{} : it->second;
}

void SetWorkbookFile(const Workbook& workbook, WorkbookFile file) {
  // With no hold and no read-only flag there is nothing to remember; the entry goes, and lookups
  // fall back to a default WorkbookFile.
  if (!file.hold && !file.readOnly)
    Entries().erase(&workbook);
  else
    Entries()[&workbook] = std::move(file);
}

void ForgetWorkbookFile(const Workbook& workbook) {
  auto& entries = Entries();
  const auto it = entries.find(&workbook);
  if (it == entries.end()) return;
  const WorkbookFile gone = std::move(it->second);  // released after the entry is erased
  entries.erase(it);
}

platform::automation::Ref<Workbook> OpenWorkbook(Application& app, const std::string& fileName,
                                                 bool readOnly) {
  // Puts the previous flag back when Open returns or throws, so a nested open cannot leave its own
  // setting behind.
  struct Restore {
    bool was;
    ~Restore() { g_opening_read_only = was; }
  } restore{g_opening_read_only};
  g_opening_read_only = readOnly;
  return app.Workbooks()->Open(fileName);
}

bool OpeningReadOnly() { return g_opening_read_only; }

}  // namespace platform::host::detail
