// One writer per workbook file (target platform_host_files).
#pragma once

namespace platform::host {

// Whether opening a workbook for writing (not read-only, not an add-in) and saving it under a
// new name take a lock file beside it (".~lock.<file name>#", the form other spreadsheet programs
// write and honour), removed when the workbook is closed. A file another has locked opens
// read-only, with a line in `openNotice` naming the holder, and is not saved into. Off until the
// program turns it on (the host program does). Whatever the setting, a save never replaces a file
// that changed on disk since the workbook read or last wrote it.
void SetWorkbookFileLocks(bool on);

}  // namespace platform::host
