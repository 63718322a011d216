// One writer per workbook file: the lock file beside a workbook open for writing, in the form
// other spreadsheet programs write and honour (".~lock.<file name>#", one line of fields), and
// the state the file was read or last written in, so that a save never replaces a file another
// program changed in the meantime.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/fwd.h"

namespace platform::host {

namespace files {

// The fields of a lock file: who holds the workbook, on which host, since when, from which
// profile (a file URL).
struct LockOwner {
  std::string userName;  // the user's full name; may be empty
  std::string systemUser;
  std::string host;
  std::string since;  // "DD.MM.YYYY HH:MM", local time
  std::string profile;
};

// The line of a lock file: fields joined by ",", ended by ";", with "," ";" and "\" inside a
// field written after a "\".
std::string FormatLock(const LockOwner& owner);
// The fields of a lock file's text; false when it holds no line of five fields.
bool ParseLock(const std::string& text, LockOwner& owner);
// This process's owner fields: the user's name from the account, the host, now, and the data
// folder as the profile.
LockOwner ThisOwner();

// Who holds a lock, for a line to the user: "Ann Lee (ann on otherhost) since 17.12.2026 11:09".
std::string HolderText(const LockOwner& owner);

// The lock file's name for a workbook file.
std::string LockFileName(const std::string& file);

// A lock this process holds on a workbook file; removed (with its file) when the last workbook
// holding it lets it go, or when a stopping signal ends the process.
class WorkbookLock {
 public:
  WorkbookLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~WorkbookLock();
  WorkbookLock(const WorkbookLock&) = delete;
  WorkbookLock& operator=(const WorkbookLock&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// What asking for the lock of a workbook file gave.
struct LockResult {
  std::shared_ptr<WorkbookLock> lock;  // null: not locked by this process
  bool heldByOther = false;            // another holds it: open read-only, save refused
  LockOwner holder;                    // with heldByOther, or the owner of a stale lock taken over
  bool tookOver = false;               // a stale lock of this host was taken over
};

// Locks `file` (a Linux path, links followed) for writing. A lock this process holds already is
// shared; a lock file of another is honoured unless it is a stale one of this host made by this
// program (no process keeps its advisory lock, and its profile is a data folder of ours), which
// is taken over. When no lock file can be made (a read-only folder) the result has neither a
// lock nor a holder.
LockResult LockWorkbookFile(const std::string& file);

// Whether opens and saves for writing take lock files (SetWorkbookFileLocks).
bool Locking();

// A file's identity and state: a save replaces it only when these still hold.
struct FileState {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileState& o) const {
    return known == o.known && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};
FileState StateOf(const std::string& path);  // known false when there is no such file
FileState StateOfDescriptor(int fd);

// WriteWorkbookFile that, given `expected`, refuses to replace a file whose state is no longer
// that one (changed by another program), and gives the state of the file it wrote in `written`.
void WriteWorkbookFile(Workbook& workbook, const std::string& fileName, std::int32_t fileFormat,
                       const FileState* expected, FileState* written);

}  // namespace files

// The file layer's hold on an open workbook's file (kept beside it, detail/workbook_file.h).
struct FileHold {
  std::string file;        // the Linux path the workbook was read from or last saved to
  files::FileState state;  // as read or last written by this workbook
  std::shared_ptr<files::WorkbookLock> lock;
  files::LockOwner holder;  // with a read-only workbook that another holds: who
  bool heldByOther = false;
};

}  // namespace platform::host
