/*
 * Offers macros an object that tests for drives and folders, makes folders and creates text files.
 * Class tables built on first use describe the methods; their lambdas convert the arguments and
 * call the C++ methods. CreateTextFile hands its open descriptor to a TextStream, which gathers
 * lines in memory and writes them in blocks, the rest when it is destroyed. Failures reach the
 * caller as numbered errors raised through RaiseError.
 */
#include "platform/system/file_system_object.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/system/paths.h"

namespace platform::system {

namespace pa = platform::automation;

namespace {

constexpr std::size_t kBufferLimit = std::size_t{64} * 1024;

// The mapped path of a name the file system can take; 52 for an empty one or one with a NUL.
std::string MappedName(std::string_view path) {
  // A NUL would end the C string early and make the system calls act on a shorter name.
  if (path.empty() || path.find('\0') != std::string_view::npos)
    pa::RaiseError(pa::errnum::BadFileNameOrNumber);
  return MapPath(path);
}

// Links are followed, so a link to a folder counts as one; a failed stat answers false.
bool IsFolder(const std::string& mapped) {
  struct stat info {};
  return ::stat(mapped.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Needs errno as it was right after the failed call, so callers must take it before doing anything
// else.
[[noreturn]] void RaiseFileError(int error) {
  switch (error) {
    case EEXIST:
      pa::RaiseError(pa::errnum::FileAlreadyExists);
    case ENOENT:
    case ENOTDIR:
      pa::RaiseError(pa::errnum::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      pa::RaiseError(pa::errnum::PermissionDenied);
    default:
      pa::RaiseError(pa::errnum::PathFileAccessError);
  }
}

// An optional argument left out takes `otherwise`: below, true for Overwrite and false for
// Unicode.
bool Flag(const pa::Args& a, std::size_t i, bool otherwise) {
  return a.IsMissing(i) ? otherwise : pa::CBool(a[i]);
}

const pa::ClassInfo& StreamInfo() {
  static const pa::ClassInfo info =
      pa::ClassInfo::Builder<TextStream>("TextStream")
          .Method("WriteLine", 0x2714, {pa::P("Text").Opt()},
                  [](TextStream& s, pa::Args& a) {
                    s.WriteLine(a.IsMissing(0) ? std::string() : pa::CStr(a[0]));
                  })
          .Build();
  return info;
}

const pa::ClassInfo& FileSystemInfo() {
  // Local to the function because the registration below asks for it during static initialisation;
  // it is then built before it is used, whatever the order.
  static const pa::ClassInfo info =
      pa::ClassInfo::Builder<FileSystemObject>("FileSystemObject")
          .ProgId(kFileSystemObjectProgId)
          .Method("DriveExists", 0x2714, {pa::P("DriveSpec")},
                  [](FileSystemObject& f, pa::Args& a) { return f.DriveExists(pa::CStr(a[0])); })
          .Method("FolderExists", 0x2716, {pa::P("FolderSpec")},
                  [](FileSystemObject& f, pa::Args& a) { return f.FolderExists(pa::CStr(a[0])); })
          .Method("CreateFolder", 0x271d, {pa::P("Path")},
                  [](FileSystemObject& f, pa::Args& a) { f.CreateFolder(pa::CStr(a[0])); })
          .Method("CreateTextFile", 0x44c,
                  {pa::P("FileName"), pa::P("Overwrite").Opt(), pa::P("Unicode").Opt()},
                  [](FileSystemObject& f, pa::Args& a) {
                    return pa::Variant(pa::Ref<pa::Object>(
                        f.CreateTextFile(pa::CStr(a[0]), Flag(a, 1, true), Flag(a, 2, false))));
                  })
          .Build();
  return info;
}

const pa::ClassRegistration registration(FileSystemInfo(),
                                         [] { return pa::Ref<pa::Object>(pa::MakeRef<FileSystemObject>()); });

}  // namespace

// The spare 256 bytes let a short line cross the limit without moving the buffer.
TextStream::TextStream(int descriptor) : descriptor_(descriptor) { buffer_.reserve(kBufferLimit + 256); }

// The last lines may still be in the buffer, so the flush must come before the close.
TextStream::~TextStream() {
  try {
    Flush();
  } catch (const pa::Error&) {
    // An exception must not leave a destructor, so it ends here and the error state is cleared
    // with it.
    pa::Err().Clear();
  }
  ::close(descriptor_);
}

const pa::ClassInfo* TextStream::GetClassInfo() const { return &StreamInfo(); }

void TextStream::WriteLine(std::string_view text) {
  buffer_.append(text);
  // Lines end in CR LF as on Windows, whatever the platform.
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferLimit) Flush();
}

void TextStream::Flush() {
  std::size_t written = 0;
  while (written < buffer_.size()) {
    const ssize_t n = ::write(descriptor_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Emptied before raising, so that the destructor does not try the same bytes again.
      buffer_.clear();
      pa::RaiseError(error == ENOSPC ? pa::errnum::DiskFull : pa::errnum::DeviceIOError);
    }
    // A write may take only part of the data; the loop goes on from there.
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

const pa::ClassInfo* FileSystemObject::GetClassInfo() const { return &FileSystemInfo(); }

bool FileSystemObject::DriveExists(std::string_view driveSpec) const {
  // Accepts "C", "C:", "C:\" and "C:/" in either case; "CD" and "C:\x" are refused.
  if (driveSpec.empty() || driveSpec.size() > 3) return false;
  const char letter = driveSpec[0];
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter) return false;
  if (driveSpec.size() >= 2 && driveSpec[1] != ':') return false;
  if (driveSpec.size() == 3 && driveSpec[2] != '\\' && driveSpec[2] != '/') return false;
  return IsFolder(DriveRoot(letter));
}

bool FileSystemObject::FolderExists(std::string_view folderSpec) const {
  // A test answers false for a bad name, where MappedName would raise.
  if (folderSpec.empty() || folderSpec.find('\0') != std::string_view::npos) return false;
  return IsFolder(MapPath(folderSpec));
}

void FileSystemObject::CreateFolder(std::string_view path) const {
  const std::string mapped = MappedName(path);
  // Makes one level only: a missing parent gives PathNotFound, an existing entry
  // FileAlreadyExists. The folder is open to its owner alone.
  if (::mkdir(mapped.c_str(), 0700) != 0) RaiseFileError(errno);
}

pa::Ref<TextStream> FileSystemObject::CreateTextFile(std::string_view fileName, bool overwrite,
                                                     bool unicode) const {
  // Checked before the open, so a refused call neither creates nor empties a file.
  if (unicode) pa::RaiseError(pa::errnum::InvalidProcedureCall, "Unicode text files are not written here");
  const std::string mapped = MappedName(fileName);
  // Without overwrite, O_EXCL makes the open itself fail on an existing file, leaving no gap
  // between test and creation.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  const int descriptor = ::open(mapped.c_str(), flags, 0600);
  if (descriptor < 0) {
    const int error = errno;
    if (error == EISDIR) pa::RaiseError(pa::errnum::PathFileAccessError);
    RaiseFileError(error);
  }
  // From here the stream owns the descriptor and closes it.
  return pa::MakeRef<TextStream>(descriptor);
}

}  // namespace platform::system
