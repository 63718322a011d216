// Temporary files for saves that replace a file by renaming a fully written copy over it.
//
// A temporary is named `prefix` followed by six letters or digits ("settings.xml.a1B2c3") and
// is locked (flock, exclusive) for as long as its writer holds it open. A save cut short by a
// crash or a kill leaves its temporary behind unlocked; the next successful save of the same
// file removes such leftovers, and never a temporary that a save under way still holds.
#pragma once

#include <string>

namespace platform::system {

// Creates, opens (read and write, mode 0600) and locks a new temporary `prefix` + six
// characters; `path` receives its name. The descriptor, or -1 with errno set.
int CreateSaveTemporary(const std::string& prefix, std::string& path);

// Removes the regular files in the folder of `prefix` named `prefix` + exactly six letters or
// digits that no writer holds locked. Anything else is left alone; failures are passed over.
void RemoveStaleSaveTemporaries(const std::string& prefix);

}  // namespace platform::system
