// The file layer's hooks on an application: Open, Save / SaveAs and Close.
#include <algorithm>
#include <cctype>

#include "files_internal.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/detail/internal.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/system/paths.h"

namespace platform::host {

using namespace platform::automation;

namespace files {

std::string ShownFolder(const std::string& given, const std::string& mapped) {
  const bool drive = given.size() >= 3 && std::isalpha(static_cast<unsigned char>(given[0])) &&
                     given[1] == ':' && (given[2] == '\\' || given[2] == '/');
  if (!drive) return std::string(FolderName(mapped));
  std::string folder(FolderName(given));
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder;
}

std::string DriveRooted(const std::string& given) {
  const bool drive_relative = given.size() >= 2 && std::isalpha(static_cast<unsigned char>(given[0])) &&
                              given[1] == ':' && (given.size() == 2 || (given[2] != '\\' && given[2] != '/'));
  return drive_relative ? given.substr(0, 2) + "\\" + given.substr(2) : given;
}

}  // namespace files

namespace {

// The Linux path of an open workbook's file; empty for one never saved.
std::string MappedPath(const Workbook& wb) {
  return wb.Path().empty() ? std::string() : platform::system::MapPath(wb.FullName());
}

Ref<Workbook> OpenFile(Application& app, const std::string& given) {
  const std::string fileName = files::DriveRooted(given);
  const std::string path = platform::system::MapPath(fileName);
  const std::string name(files::BaseName(fileName));
  for (const auto* list : {&app.WorkbookList(), &app.AddinList()})
    for (const auto& wb : *list) {
      if (!path.empty() && MappedPath(*wb) == path) return wb;
      if (detail::EqualNoCase(wb->Name(), name))
        detail::Fail("A workbook named '" + wb->Name() + "' is already open. Close it before opening '" +
                     fileName + "'.");
    }
  return ReadWorkbookFile(app, fileName);
}

void SaveFile(Workbook& wb, const std::string& given, std::int32_t fileFormat) {
  const std::string fileName = files::DriveRooted(given);
  WriteWorkbookFile(wb, fileName, fileFormat);
  wb.SetName(std::string(files::BaseName(fileName)));
  wb.SetPath(files::ShownFolder(fileName, platform::system::MapPath(fileName)));
  wb.Saved = true;
}

void CloseFile(Workbook& wb, const Variant& saveChanges) {
  if (!detail::BoolOr(saveChanges, false)) return;
  if (!wb.Saved || wb.Path().empty()) wb.Save();
}

}  // namespace

void InstallWorkbookFiles(Application& app) {
  app.SetOpenHandler(OpenFile);
  app.SetSaveHandler(SaveFile);
  app.SetCloseHandler(CloseFile);
}

void InstallProcessWorkbookFiles() { Application::SetProcessFileHandlers(OpenFile, SaveFile, CloseFile); }

}  // namespace platform::host
