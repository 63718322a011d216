// Workbook files: the .xlsx package below the object model (target platform_host_files).
//
// File names are mapped with platform/system's `MapPath`, so "C:\Data\Book.xlsx" and relative
// names work as they do for the other file functions. Every failure is the host's error 1004
// with a text that names the file and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/host/fwd.h"

namespace platform::host {

// Installs the file layer on an application: Workbooks.Open reads .xlsx files, Workbook.Save /
// SaveAs write them, Close with SaveChanges True saves. Idempotent.
//
// Open of a file that is already open (the same file by its mapped path) returns that
// workbook; a different file with the name of an open workbook raises 1004. Save and SaveAs
// set Name, Path (the folder as the caller wrote it for a drive path, else the Linux folder)
// and Saved True. Close with SaveChanges True saves a workbook that has changes or was never
// saved; a save that fails leaves the workbook open.
void InstallWorkbookFiles(Application& app);
// The same for every application created from now on in this process (the program calls it
// once at start): an instance a server creates with `Application::Create` opens and saves files.
void InstallProcessWorkbookFiles();

// Writes the workbook to `fileName` (a temporary file beside it, synced, renamed over the target);
// raises 1004 with the reason and leaves an existing file untouched on failure. The workbook's
// Name, Path and Saved are not changed.
//
// The file is always a workbook package, so its name must end in .xlsx, .xlsm, .xla or .xlam;
// a name that promises another format is refused, except .xls when the caller asks for a
// workbook format by number (`fileFormat` xlWorkbookNormal -4143 or xlExcel8 56: older
// projects keep their .xls names) or when the workbook was read from that very file.
void WriteWorkbookFile(Workbook& workbook, const std::string& fileName, std::int32_t fileFormat = 0);

// Reads a .xlsx file into a new workbook of `app` (Name/Path/FullName set, Saved True);
// raises 1004 with a clear text and leaves the application unchanged when the file is no workbook.
// The new workbook is added to the application's workbooks and becomes the active one.
platform::automation::Ref<Workbook> ReadWorkbookFile(Application& app, const std::string& fileName);

// Reads a workbook package held in memory (as ReadWorkbookFile does a file) into a workbook
// named `name` that belongs to no application's list; for checks of untrusted bytes.
platform::automation::Ref<Workbook> ReadWorkbookBytes(Application& app, const std::string& bytes,
                                                      const std::string& name);

// What saving the workbook as `fileName` drops of what its file held, on one line ("drops 2
// pivot tables of Sheet1 and the VBA project ..."); "" when the save keeps everything.
std::string SaveLosses(Workbook& workbook, const std::string& fileName);
// How many formulas the last save wrote without a result: formulas the host cannot compute
// (or read) whose file held no result, which a save names.
std::int64_t LastSaveWithoutResults();
// Whether `fileName` names the file the workbook was read from.
bool IsSourceFile(const Workbook& workbook, const std::string& fileName);

namespace testing {
// Makes the next file write fail with "No space left on device" once `bytes` bytes have been
// written, as a full disk does. Cleared by the failure, or by passing -1.
void FailNextWriteAfter(long long bytes);
}  // namespace testing

}  // namespace platform::host
