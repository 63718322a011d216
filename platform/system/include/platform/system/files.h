// The few file operations the suite needs beyond streams: a first-file search, appending a
// line to a log, a delete that never fails, and a file's length. Every path is mapped with
// `MapPath` first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

struct FindData {
  std::string name;  // the entry's name, without its folder
  bool isDirectory = false;
  std::uint64_t size = 0;
};

// The first entry (file or folder) that `pattern` names. The last path component may hold the
// wildcards "*" (any run of characters) and "?" (one character); "*.*" matches every name.
// Matches are taken in name order; "." and ".." are never returned. Names compare as the
// file system does (letter case counts). Nothing found, or a missing folder: nullopt.
std::optional<FindData> FindFirstFile(std::string_view pattern);

// Appends `text` to the file, creating it when missing. Raises 76 "Path not found" when the
// folder does not exist, 70 "Permission denied" when it may not be written, 75 otherwise.
// `privateFile`: a file it makes is this user's alone (0600).
void AppendText(std::string_view path, std::string_view text, bool privateFile = false);

// Sees every text AppendText has added (the path as the caller gave it), e.g. so that the host
// program can show the libraries' log reports; an empty watcher stops watching.
using AppendWatcher = std::function<void(std::string_view path, std::string_view text)>;
void SetAppendWatcher(AppendWatcher watcher);

// Deletes a file; a missing or undeletable file (or a folder) is passed over. True when a
// file was deleted.
bool TryDeleteFile(std::string_view path);

// The length of a file in bytes; error 53 "File not found" when it does not exist.
std::int64_t FileLen(std::string_view path);

// Writes `text` as the file's whole content, byte for byte, through a temporary in the same
// folder renamed over the file, so that a write that fails leaves the old file as it was. A
// symbolic link is written through: its target gets the text and the link stays. Raises 76
// when the folder does not exist, 70 when the file may not be written, 75 for a folder or any
// other refusal, 61 when the disk is full, 57 for another write failure.
void WriteTextFile(std::string_view path, std::string_view text);

// The file a Linux path names once its symbolic links are followed, as far as they lead (the
// last target need not exist); a path that is no link stays as it is. Raises 75 for a loop.
std::string FollowLinks(std::string path);

// Writes `text` as the whole content of the file `name` in `folder` (both mapped paths), as
// WriteTextFile does, but never outside `root`: the folder is opened once and checked to lie
// within `root` (links resolved), and the file is made in it under `name`; a link of that name
// is replaced, never followed. Raises 75 when the folder lies outside `root` or `name` is no
// plain file name, and the errors of WriteTextFile.
void WriteTextFileInside(const std::string& root, const std::string& folder, std::string_view name,
                         std::string_view text);

// Test hook: the next whole-file write fails as a full disk does once this many bytes are
// written (-1: never).
void FailNextTextWriteAfter(long long bytes);

// The whole content of a file, byte for byte. Raises 53 "File not found" when it does not
// exist, 70 when it may not be read, 75 for a folder, 57 for a read failure.
std::string ReadTextFile(std::string_view path);

}  // namespace platform::system
