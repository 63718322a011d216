// The scripting runtime's file object ("Scripting.FileSystemObject"), as far as the suite uses
// it: drives, folders, and text files written line by line. Every path is a Windows-style path
// mapped with `MapPath`; a drive is a letter whose mapped root folder (`DriveRoot`) exists.
//
// Texts are written as the bytes given (UTF-8 is the system code page), without a byte-order
// mark. Folders and files are made private to the user (0700, 0600).
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/object.h"

namespace platform::system {

inline constexpr const char* kFileSystemObjectProgId = "Scripting.FileSystemObject";

// A text file open for writing. Releasing the last reference closes the file (what is still
// buffered is written then; a failure at that moment cannot be reported).
class TextStream : public automation::Object {
 public:
  explicit TextStream(int descriptor);
  ~TextStream() override;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  const automation::ClassInfo* GetClassInfo() const override;

  // The text and CR LF. Raises 61 when the disk is full, 57 for another write failure.
  void WriteLine(std::string_view text = {});

 private:
  void Flush();
  int descriptor_;
  std::string buffer_;
};

class FileSystemObject : public automation::Object {
 public:
  const automation::ClassInfo* GetClassInfo() const override;

  // True for "C", "C:" or "C:\" (either case) when the drive's root folder exists.
  bool DriveExists(std::string_view driveSpec) const;
  // True when the path names an existing folder.
  bool FolderExists(std::string_view folderSpec) const;
  // Makes one folder, its parent existing. Raises 58 when something of that name exists, 76
  // when the parent folder is missing, 70 when it may not be written, 52 for an empty name or
  // one holding a NUL character, 75 otherwise.
  void CreateFolder(std::string_view path) const;
  // Creates the file, or empties an existing one when `overwrite` is True. Raises 58 for an
  // existing file without overwrite, 76 when the folder is missing, 70 when it may not be
  // written, 52 for an empty name or one holding a NUL character, 75 otherwise (a folder of that
  // name included). Unicode (UTF-16) files are not written: `unicode` True raises 5.
  automation::Ref<TextStream> CreateTextFile(std::string_view fileName, bool overwrite = true,
                                             bool unicode = false) const;
};

}  // namespace platform::system
