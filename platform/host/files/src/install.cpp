// The file layer's hooks on an application: Open, Save / SaveAs and Close.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "files_internal.h"
#include "lock.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/detail/internal.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"

namespace platform::host {

using namespace platform::automation;

namespace files {

// Gives the folder to show for a file. A path with a drive and a slash keeps the folder the caller
// wrote, only with "/" turned to "\", so a folder "C:/Data" shows as "C:\Data". Anything else, a
// relative path for instance, shows the folder of its mapped path.
std::string ShownFolder(const std::string& given, const std::string& mapped) {
  const bool drive = given.size() >= 3 && std::isalpha(static_cast<unsigned char>(given[0])) &&
                     given[1] == ':' && (given[2] == '\\' || given[2] == '/');
  if (!drive) return std::string(FolderName(mapped));
  std::string folder(FolderName(given));
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder;
}

// A drive with no slash after it is taken from the drive's root: "C:Book.xlsx" becomes
// "C:\Book.xlsx" and "C:" becomes "C:\". Other paths come back unchanged.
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

// The file a mapped path leads to, its links followed.
std::string LinkTarget(const std::string& mapped) {
  if (mapped.empty()) return mapped;
  try {
    // Normalised because SaveFile compares these paths as plain strings to tell whether it writes
    // the workbook's own file.
    return std::filesystem::path(platform::system::FollowLinks(mapped)).lexically_normal().string();
  } catch (const platform::automation::Error&) {
    // The failure is dealt with by falling back to the mapped path, so it must not linger in Err.
    platform::automation::Err().Clear();
    return mapped;
  }
}

bool IsAddinFile(std::string_view name) {
  auto ends = [&](std::string_view tail) {
    return name.size() >= tail.size() && detail::EqualNoCase(name.substr(name.size() - tail.size()), tail);
  };
  return ends(".xla") || ends(".xlam");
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
  // The file as it is before it is read: a save later replaces it only while it is still so.
  auto hold = std::make_shared<FileHold>();
  hold->file = LinkTarget(path);
  hold->state = files::StateOf(hold->file);
  bool read_only = detail::OpeningReadOnly();
  std::string notice;
  // Add-ins are shared by every run that uses them and are not locked.
  if (!read_only && hold->state.known && files::Locking() && !IsAddinFile(name)) {
    // The result may have neither a lock nor a holder, as in a folder that can't be written; the
    // workbook then opens for writing without a lock.
    files::LockResult lock = files::LockWorkbookFile(hold->file);
    hold->lock = std::move(lock.lock);
    hold->heldByOther = lock.heldByOther;
    hold->holder = lock.holder;
    if (lock.heldByOther) {
      read_only = true;
      notice = "'" + name + "' is locked for editing by " + files::HolderText(lock.holder) +
               "; it is open read-only.";
    } else if (lock.tookOver) {
      notice = "'" + name + "' was locked by " + files::HolderText(lock.holder) +
               ", whose run has ended; the lock is taken over.";
    }
  }
  // If reading throws, the hold is dropped on the way out, and its lock file goes too unless
  // another workbook shares the lock.
  Ref<Workbook> wb = ReadWorkbookFile(app, fileName);
  detail::SetWorkbookFile(*wb, {std::move(hold), read_only});
  if (!notice.empty()) wb->openNotice += (wb->openNotice.empty() ? "" : "\n") + notice;
  return wb;
}

void SaveFile(Workbook& wb, const std::string& given, std::int32_t fileFormat) {
  const std::string fileName = files::DriveRooted(given);
  const std::string file = LinkTarget(platform::system::MapPath(fileName));
  // A copy, which keeps the old hold and its lock alive until this function ends. When saving to
  // another file, the old one thus stays locked until the new one is written, and a failed write
  // leaves the workbook with its old hold.
  const detail::WorkbookFile current = detail::GetWorkbookFile(wb);
  const FileHold* hold = current.hold.get();
  const bool own_file = hold && !file.empty() && hold->file == file;
  std::shared_ptr<files::WorkbookLock> lock;
  if (own_file) {
    // Read-only bars just the workbook's own file; saving to another one goes through and clears
    // the flag below.
    if (current.readOnly)
      detail::Fail("Cannot save '" + fileName + "': " +
                   (hold->heldByOther ? "it is locked for editing by " + files::HolderText(hold->holder) +
                                            " and was opened read-only"
                                      : std::string("it was opened read-only")) +
                   ". Save it under another name.");
    lock = hold->lock;
  } else if (files::Locking() && !file.empty() && !IsAddinFile(files::BaseName(file))) {
    // Another file: not while someone else has it open for editing.
    files::LockResult taken = files::LockWorkbookFile(file);
    if (taken.heldByOther)
      detail::Fail("Cannot save '" + fileName + "': it is locked for editing by " +
                   files::HolderText(taken.holder) + ".");
    lock = std::move(taken.lock);
  }
  auto next = std::make_shared<FileHold>();
  next->file = file;
  next->lock = std::move(lock);
  // The expected state is passed for the workbook's own file only; another file is replaced
  // without that check. The state written goes into the new hold, for the next save to compare
  // with.
  files::WriteWorkbookFile(wb, fileName, fileFormat, own_file ? &hold->state : nullptr, &next->state);
  // Reached only once the write has succeeded, as are the name, path and Saved below.
  detail::SetWorkbookFile(wb, {std::move(next), false});
  wb.SetName(std::string(files::BaseName(fileName)));
  wb.SetPath(files::ShownFolder(fileName, platform::system::MapPath(fileName)));
  wb.Saved = true;
}

// Without a saveChanges value the workbook closes unsaved.
void CloseFile(Workbook& wb, const Variant& saveChanges) {
  if (!detail::BoolOr(saveChanges, false)) return;
  // A workbook that has no path yet is saved even when it counts as unchanged.
  if (!wb.Saved || wb.Path().empty()) wb.Save();
}

}  // namespace

// Lock files stay off until SetWorkbookFileLocks turns them on; installing the hooks does not.
void InstallWorkbookFiles(Application& app) {
  app.SetOpenHandler(OpenFile);
  app.SetSaveHandler(SaveFile);
  app.SetCloseHandler(CloseFile);
}

void InstallProcessWorkbookFiles() { Application::SetProcessFileHandlers(OpenFile, SaveFile, CloseFile); }

}  // namespace platform::host
