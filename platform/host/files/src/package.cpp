#include "package.h"

#include <sys/mman.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace platform::host::files {

namespace {

long long g_failAfter = -1;

// A file descriptor as minizip's output stream: positions are our own, the first error is kept.
// After an error the writes are dropped but reported as done, so that minizip never takes its
// error paths (some of them leak); the error is reported once the package is complete.
struct Sink {
  int fd = -1;
  ZPOS64_T pos = 0;
  ZPOS64_T written = 0;
  int error = 0;
};

voidpf ZCALLBACK SinkOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK SinkRead(voidpf, voidpf, void*, uLong) { return 0; }
uLong ZCALLBACK SinkWrite(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* s = static_cast<Sink*>(stream);
  if (s->error) return size;
  const char* p = static_cast<const char*>(buf);
  uLong done = 0;
  while (done < size) {
    std::size_t chunk = size - done;
    if (g_failAfter >= 0) {
      const long long room = g_failAfter - static_cast<long long>(s->written);
      if (room <= 0) {
        g_failAfter = -1;
        s->error = ENOSPC;
        return size;
      }
      if (static_cast<long long>(chunk) > room) chunk = static_cast<std::size_t>(room);
    }
    const ssize_t n = ::pwrite(s->fd, p + done, chunk, static_cast<off_t>(s->pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      s->error = errno;
      return size;
    }
    if (n == 0) {
      s->error = EIO;
      return size;
    }
    done += static_cast<uLong>(n);
    s->pos += static_cast<ZPOS64_T>(n);
    s->written += static_cast<ZPOS64_T>(n);
  }
  return done;
}
ZPOS64_T ZCALLBACK SinkTell(voidpf, voidpf stream) { return static_cast<Sink*>(stream)->pos; }
long ZCALLBACK SinkSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<Sink*>(stream);
  if (origin == ZLIB_FILEFUNC_SEEK_SET)
    s->pos = offset;
  else if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    s->pos += offset;
  else
    return -1;  // the writer never seeks from the end
  return 0;
}
int ZCALLBACK SinkClose(voidpf, voidpf) { return 0; }
int ZCALLBACK SinkError(voidpf, voidpf) { return 0; }

}  // namespace

// Bytes in memory as minizip's input stream.
struct PackageReader::Memory {
  std::string_view bytes;
  ZPOS64_T pos = 0;
};

namespace {

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* m = static_cast<PackageReader::Memory*>(stream);
  if (m->pos >= m->bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(size, m->bytes.size() - m->pos);
  std::memcpy(buf, m->bytes.data() + m->pos, n);
  m->pos += n;
  return static_cast<uLong>(n);
}
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<PackageReader::Memory*>(stream)->pos; }
long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* m = static_cast<PackageReader::Memory*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    base = m->pos;
  else if (origin == ZLIB_FILEFUNC_SEEK_END)
    base = m->bytes.size();
  if (offset > m->bytes.size() || base > m->bytes.size() - offset) return -1;
  m->pos = base + offset;
  return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

std::uint32_t Le32(std::string_view b, std::size_t at) {
  if (at + 4 > b.size()) throw PackageError("its directory is damaged");
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint32_t Le16(std::string_view b, std::size_t at) { return Le32(b, at) & 0xFFFFu; }

// The local header's offset of the entry whose directory record starts at `at`: the 32-bit
// field, or the zip64 extra field's value where that field reads 0xffffffff. Npos when the
// record is not where the directory says (bytes before the archive) or is cut short.
std::size_t LocalHeaderAt(std::string_view b, std::size_t at) {
  if (at + 46 > b.size() || Le32(b, at) != 0x02014b50u) return std::string_view::npos;
  std::uint64_t local = Le32(b, at + 42);
  if (local != 0xffffffffu) return static_cast<std::size_t>(local);
  const std::size_t extra = at + 46 + Le16(b, at + 28), extra_end = extra + Le16(b, at + 30);
  for (std::size_t e = extra; e + 4 <= extra_end && e + 4 <= b.size();) {
    const std::uint32_t id = Le16(b, e), length = Le16(b, e + 2);
    if (id == 0x0001) {
      // Only the fields whose 32-bit forms are saturated are there, in this order.
      std::size_t field = e + 4;
      if (Le32(b, at + 24) == 0xffffffffu) field += 8;
      if (Le32(b, at + 20) == 0xffffffffu) field += 8;
      if (field + 8 > e + 4 + length || field + 8 > b.size()) return std::string_view::npos;
      local = Le32(b, field) | static_cast<std::uint64_t>(Le32(b, field + 4)) << 32;
      return local > b.size() ? std::string_view::npos : static_cast<std::size_t>(local);
    }
    e += 4 + length;
  }
  return std::string_view::npos;
}

}  // namespace

// Readers size their buffers by the sizes an archive declares, in its directory or in an entry's
// own header: an entry claiming more than any workbook part needs is refused before anything is
// unpacked. The entries checked are those minizip's walk of the directory finds, the same that
// every read and copy of the package sees (zip64 records and more than 65,535 entries included).
void PackageReader::Index() {
  std::uint64_t total = 0;
  for (int r = unzGoToFirstFile(zip_); r == UNZ_OK; r = unzGoToNextFile(zip_)) {
    char name[1024];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      throw PackageError("its directory is damaged");
    const std::uint64_t packed = info.compressed_size, size = info.uncompressed_size;
    if (packed > kMaxEntrySize || size > kMaxEntrySize) throw PackageError("an entry is larger than 512 MB");
    // Entries are read no further than their declared sizes, so these bound what unpacking
    // can cost.
    total += size;
    if (total > kMaxTotalSize) throw PackageError("its entries unpack to more than 1 GB");
    if (size > kRatioFrom && size / kMaxRatio > packed)
      throw PackageError("an entry unpacks to more than 100 times its packed size");
    unz64_file_pos pos{};
    if (unzGetFilePos64(zip_, &pos) != UNZ_OK) throw PackageError("its directory is damaged");
    const std::size_t local =
        LocalHeaderAt(memory_->bytes, static_cast<std::size_t>(pos.pos_in_zip_directory));
    const std::string_view b = memory_->bytes;
    if (local != std::string_view::npos && local + 30 <= b.size() && Le32(b, local) == 0x04034b50u &&
        (Le32(b, local + 18) > kMaxEntrySize || Le32(b, local + 22) > kMaxEntrySize))
      throw PackageError("an entry is larger than 512 MB");
    names_.emplace_back(name, std::min<std::size_t>(info.size_filename, sizeof name));
    // The first of two entries of one name is the one a look-up finds.
    index_.emplace(names_.back(), Position{pos.pos_in_zip_directory, pos.num_of_file});
  }
}

PackageReader::PackageReader(std::string_view bytes) : memory_(new Memory{bytes, 0}), zip_(nullptr) {
  zlib_filefunc64_def def{};
  def.zopen64_file = MemOpen;
  def.zread_file = MemRead;
  def.zwrite_file = MemWrite;
  def.ztell64_file = MemTell;
  def.zseek64_file = MemSeek;
  def.zclose_file = MemClose;
  def.zerror_file = MemError;
  def.opaque = memory_;
  zip_ = unzOpen2_64("memory", &def);
  if (!zip_) {
    delete memory_;
    throw PackageError("it is no zip package");
  }
  try {
    Index();
  } catch (...) {
    unzClose(zip_);
    delete memory_;
    throw;
  }
}

PackageReader::~PackageReader() {
  unzClose(zip_);
  delete memory_;
}

std::vector<std::string> PackageReader::Names() { return names_; }

std::optional<std::string> PackageReader::Read(std::string_view name, std::size_t limit) {
  const std::string n(name);
  const auto at = index_.find(n);
  if (at == index_.end()) return std::nullopt;
  unz64_file_pos pos{at->second.directory, at->second.number};
  if (unzGoToFilePos64(zip_, &pos) != UNZ_OK) throw PackageError("its entry " + n + " is damaged");
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw PackageError("its entry " + n + " is damaged");
  if (unzOpenCurrentFile(zip_) != UNZ_OK) throw PackageError("its entry " + n + " cannot be read");
  // Inflated straight into the text, sized from the declared size (a wrong one only costs growth).
  std::string out;
  const std::size_t declared = static_cast<std::size_t>(std::min<unsigned long long>(
      info.uncompressed_size, std::min<unsigned long long>(limit, kMaxEntrySize)));
  std::size_t got = 0;
  int r = 0;
  while (got < limit) {
    if (got == out.size() && got > 0) {
      // Full at the declared size: grow only when the entry holds more.
      char probe = 0;
      r = unzReadCurrentFile(zip_, &probe, 1);
      if (r <= 0) break;
      out.resize(std::min(limit, std::max(got + (1 << 16), got * 2)));
      out[got++] = probe;
      continue;
    }
    if (got == out.size()) out.resize(std::min<std::size_t>(limit, declared > 0 ? declared : 1 << 16));
    const std::size_t want = std::min<std::size_t>(out.size() - got, 1u << 30);
    r = unzReadCurrentFile(zip_, out.data() + got, static_cast<unsigned>(want));
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  const bool complete = out.size() < limit;
  const int closed = unzCloseCurrentFile(zip_);  // checks the CRC of a fully read entry
  if (r < 0 || (complete && closed != UNZ_OK)) throw PackageError("its entry " + n + " is damaged");
  return out;
}

void SetWriteFailure(long long afterBytes) { g_failAfter = afterBytes; }

void CopyPackageBytes(int from, int fd) {
  Sink sink;
  sink.fd = fd;
  // On the stack: a large block from the heap here, after a save freed its many small ones,
  // would cost the allocator a pass over all of them.
  char buf[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PackageError(std::strerror(errno));
    }
    if (n == 0) break;
    SinkWrite(nullptr, &sink, buf, static_cast<uLong>(n));
    if (sink.error) throw PackageError(std::strerror(sink.error));
    at += n;
  }
  if (::ftruncate(fd, static_cast<off_t>(sink.pos)) != 0) throw PackageError(std::strerror(errno));
}

namespace {

void CopyEntries(unzFile in, int fd, const std::map<std::string, std::string>& replace);

}  // namespace

void CopyPackage(const std::string& from, int fd, const std::map<std::string, std::string>& replace) {
  unzFile in = unzOpen64(from.c_str());
  if (!in) throw PackageError("the written package cannot be read back");
  std::unique_ptr<void, int (*)(unzFile)> in_guard(in, unzClose);
  CopyEntries(in, fd, replace);
}

std::string PackageReader::Rebuilt(const std::map<std::string, std::string>& replace) {
  const int fd = ::memfd_create("package", MFD_CLOEXEC);
  if (fd < 0) throw PackageError(std::strerror(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closer{fd};
  CopyEntries(zip_, fd, replace);
  std::string out;
  char buf[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0) throw PackageError(std::strerror(errno));
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

namespace {

void CopyEntries(unzFile in, int fd, const std::map<std::string, std::string>& replace) {
  Sink sink;
  sink.fd = fd;
  zlib_filefunc64_def def{};
  def.zopen64_file = SinkOpen;
  def.zread_file = SinkRead;
  def.zwrite_file = SinkWrite;
  def.ztell64_file = SinkTell;
  def.zseek64_file = SinkSeek;
  def.zclose_file = SinkClose;
  def.zerror_file = SinkError;
  def.opaque = &sink;
  zipFile out = zipOpen2_64("file", APPEND_STATUS_CREATE, nullptr, &def);
  if (!out) throw PackageError("the file cannot be written");
  bool out_open = true;
  auto fail = [&](const std::string& what) {
    if (out_open) zipClose(out, nullptr);
    out_open = false;
    throw PackageError(sink.error ? std::string(std::strerror(sink.error)) : what);
  };

  std::vector<char> buf(1 << 16);
  std::set<std::string> copied;  // an entry named twice is copied once, the first as readers find it
  uLong dos_date = 0;
  for (int r = unzGoToFirstFile(in); r == UNZ_OK; r = unzGoToNextFile(in)) {
    char name[1024];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      fail("the package is damaged");
    if (!copied.insert(name).second) continue;
    dos_date = info.dosDate;
    zip_fileinfo zi{};
    zi.dosDate = info.dosDate;
    zi.internal_fa = info.internal_fa;
    zi.external_fa = info.external_fa;
    const bool big = info.uncompressed_size >= 0xffffffffu;
    if (auto it = replace.find(name); it != replace.end()) {
      if (zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0, 0) != ZIP_OK ||
          zipWriteInFileInZip(out, it->second.data(), static_cast<unsigned>(it->second.size())) != ZIP_OK ||
          zipCloseFileInZip(out) != ZIP_OK)
        fail("the file cannot be written");
      continue;
    }
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK) fail("the package is damaged");
    if (zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                big ? 1 : 0) != ZIP_OK)
      fail("the file cannot be written");
    for (;;) {
      const int n = unzReadCurrentFile(in, buf.data(), static_cast<unsigned>(buf.size()));
      if (n < 0) fail("the package is damaged");
      if (n == 0) break;
      if (zipWriteInFileInZip(out, buf.data(), static_cast<unsigned>(n)) != ZIP_OK)
        fail("the file cannot be written");
    }
    unzCloseCurrentFile(in);
    if (zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) != ZIP_OK)
      fail("the file cannot be written");
  }
  // Entries the package did not have are added after the others.
  for (const auto& [name, text] : replace) {
    if (copied.count(name)) continue;
    zip_fileinfo zi{};
    zi.dosDate = dos_date;
    if (zipOpenNewFileInZip2_64(out, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, text.size() >= 0xffffffffu ? 1 : 0) != ZIP_OK ||
        zipWriteInFileInZip(out, text.data(), static_cast<unsigned>(text.size())) != ZIP_OK ||
        zipCloseFileInZip(out) != ZIP_OK)
      fail("the file cannot be written");
  }
  out_open = false;
  if (zipClose(out, nullptr) != ZIP_OK || sink.error)
    throw PackageError(sink.error ? std::string(std::strerror(sink.error)) : "the file cannot be written");
  if (::ftruncate(fd, static_cast<off_t>(sink.pos)) != 0) throw PackageError(std::strerror(errno));
}

}  // namespace

}  // namespace platform::host::files
