// Temporary files for saves that replace a file by renaming a fully written copy over it.
//
// A temporary is named `prefix` followed by six letters or digits ("settings.xml.a1B2c3") and
// is locked (flock, exclusive) for as long as its writer holds it open. A save cut short by a
// crash or a kill leaves its temporary behind unlocked; the next successful save of the same
// file removes such leftovers, and never a temporary that a save under way still holds. A save
// that SIGINT, SIGTERM or SIGHUP stops leaves none: the process removes its temporaries before
// the signal ends it.
#pragma once

#include <string>

namespace platform::system {

// Creates, opens (read and write, mode 0600) and locks a new temporary `prefix` + six
// characters; `path` receives its name. The descriptor, or -1 with errno set. The temporary is
// removed if a stopping signal ends the process before it is renamed or discarded.
int CreateSaveTemporary(const std::string& prefix, std::string& path);
// Renames a complete temporary over `target` (false with errno set when that fails; the temporary
// stays, still removed at a signal).
bool CommitSaveTemporary(const std::string& path, const std::string& target);
// Removes a temporary that will not become the file.
void DiscardSaveTemporary(const std::string& path);

// Other files of this process's own making that a stopping signal (SIGINT, SIGTERM, SIGHUP)
// removes before it ends the process, as a lock beside an open workbook; at most 64 at a time
// (further ones are passed over). A signal the process ignored at the first call stays ignored;
// a handler the program had set is called after the removal.
void RemoveWhenStopped(const std::string& path);
void KeepWhenStopped(const std::string& path);

// Removes the regular files in the folder of `prefix` named `prefix` + exactly six letters or
// digits that no writer holds locked. Anything else is left alone; failures are passed over.
void RemoveStaleSaveTemporaries(const std::string& prefix);

}  // namespace platform::system
