// Where per-user state lives and how Windows-style paths map onto the Linux file system.
#pragma once

#include <string>
#include <string_view>

namespace platform::system {

// The data folder: $MARKETBOOK_HOME if set, else $XDG_DATA_HOME/marketbook, else
// ~/.local/share/marketbook (the home folder from $HOME, else the user's passwd entry). Read
// from the environment on every call; not created. A user with no home folder at all gets
// <UserRuntimeFolder()>/data, never a folder of a shared place another user could make first.
std::string DataFolder();

// Makes the data folder when it is missing (with any missing folders above it), mode 0700 so
// that nothing in it is open to other users, whatever the umask; an existing folder of this
// user's that is open to others is narrowed to 0700. Returns it.
std::string MakeDataFolder();

// Makes `folder` and any missing folders above it, each made 0700 whatever the umask (folders
// that exist are left as they are). False when one cannot be made.
bool MakePrivateFolders(const std::string& folder);

// A short folder of this user's own, for local sockets: $XDG_RUNTIME_DIR/marketbook when that
// variable names an existing folder by an absolute path, else /tmp/marketbook-<uid>. Made with
// mode 0700 when missing. A folder that is not one (a link included), belongs to another user
// or is open to others in any way is never used: raises error 75 with a description saying so.
std::string UserRuntimeFolder();

// The fixed "Windows folder" that bare INI file names resolve to: <data folder>/Windows.
std::string WindowsFolder();

// The root folder a drive letter maps to. Default: <data folder>/drives/<letter>, lower case.
std::string DriveRoot(char drive);
// Configures the root of a drive letter (A to Z, either case); an empty root restores the
// default. Other letters raise error 5.
void SetDriveRoot(char drive, std::string root);

// The current folder that relative names are resolved against (the process's working folder).
std::string CurrentFolder();

// Maps a path as the suite writes it to a Linux path:
//  - "C:\dir\file" and "C:/dir/file": the drive's root followed by the rest;
//  - "C:file": relative to the drive's root; "\dir\file": on the current drive (C:);
//  - a relative name: against the current folder; a Linux absolute path stays as it is.
// Backslashes become slashes and repeated separators collapse. "." and ".." are resolved;
// on a drive path ".." stops at the drive's root, as it does on Windows. "" stays "".
std::string MapPath(std::string_view path);

}  // namespace platform::system
