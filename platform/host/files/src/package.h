// The zip package under a workbook file: entries read from bytes held in memory, and a copy of
// a package into a file with some entries replaced, written through a sink that reports the
// first write error (and that tests can make fail).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::host::files {

// A package that cannot be read or written; what() is the reason.
class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PackageReader {
 public:
  // The largest entry a package may declare (no sheet of the grid comes near it).
  static constexpr unsigned long long kMaxEntrySize = 512ull << 20;
  // The most all entries together may declare: a workbook at the grid's limits needs far less.
  static constexpr unsigned long long kMaxTotalSize = 1ull << 30;
  // The most an entry past kRatioFrom bytes may inflate, per compressed byte. Parts of real
  // workbooks inflate 5 to 20 times; a run of one repeated byte, up to about 1,000 times.
  static constexpr unsigned long long kMaxRatio = 100;
  static constexpr unsigned long long kRatioFrom = 16ull << 20;

  // Throws PackageError when the bytes are no zip archive.
  explicit PackageReader(std::string_view bytes);
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // The entry's bytes, at most `limit` of them; nullopt when the package has no such entry.
  // Throws PackageError when the entry is damaged (a short prefix is not checked in full).
  std::optional<std::string> Read(std::string_view name, std::size_t limit = static_cast<std::size_t>(-1));

  // The names of the package's entries, in directory order (each as often as the directory
  // holds it).
  std::vector<std::string> Names();

  // The bytes of a package with the same entries, those named in `replace` holding the given
  // texts. Throws PackageError when an entry cannot be copied.
  std::string Rebuilt(const std::map<std::string, std::string>& replace);

  struct Memory;  // the bytes and the read position

 private:
  // Walks the directory once: checks the declared sizes and builds the look-up of entries.
  void Index();
  struct Position {
    unsigned long long directory, number;  // where minizip finds the entry's record
  };

  Memory* memory_;
  void* zip_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, Position> index_;
};

// Copies the package in file `from` into the open file descriptor `fd` (written from its
// start), replacing the entries named in `replace` by the given texts (and adding those it
// lacks). Throws PackageError with
// the reason on failure (a write error's text is the system's).
void CopyPackage(const std::string& from, int fd, const std::map<std::string, std::string>& replace);

// Copies the bytes of file descriptor `from` (a package already complete) into `fd`, both from
// their start, and leaves `fd` at their length. Throws PackageError with the system's reason.
void CopyPackageBytes(int from, int fd);

// Test hook: the next package write fails once this many bytes are written (-1: never).
void SetWriteFailure(long long afterBytes);

}  // namespace platform::host::files
