#include "platform/system/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/automation/error.h"
#include "platform/system/base64.h"
#include "platform/system/paths.h"

namespace platform::system {

namespace {

namespace errnum = automation::errnum;

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

[[noreturn]] void Fail(const char* what) {
  automation::RaiseError(errnum::PathFileAccessError, std::string("Data protection: ") + what,
                         "platform.system.DataProtection");
}

// ---- the key file ----

std::string KeyPath() { return (std::filesystem::path(DataFolder()) / kDataProtectionKeyFile).string(); }

// The key held in the file; nullopt when there is no file. A file that is not a key raises.
// Opened without blocking and without following a link, so that a FIFO or device put in its
// place cannot hold the caller; anything but a regular file is refused.
std::optional<Key> ReadKey(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail("the key file cannot be opened");
  }
  Key key{};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    Fail("the key file is not a regular file");
  }
  bool good = info.st_size == static_cast<off_t>(kKeySize);
  if (good) {
    // Only the owner may read the key; a file that others could read is closed up again.
    if ((info.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::size_t got = 0;
    while (good && got < kKeySize) {
      const ssize_t n = ::read(fd, key.data() + got, kKeySize - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        good = false;
      else
        got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (!good) Fail("the key file is damaged");
  return key;
}

// The user's key, made when there is none yet. A new key is written to a private temporary
// file and linked into place, so two processes starting at once agree on one key and nobody
// ever reads half a key.
Key UserKey() {
  const std::string path = KeyPath();
  if (std::optional<Key> key = ReadKey(path)) return *key;
  MakeDataFolder();
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) Fail("no random key could be made");
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // made with mode 0600
  if (fd < 0) Fail("the key file cannot be made");
  bool good = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  std::size_t put = 0;
  while (good && put < kKeySize) {
    const ssize_t n = ::write(fd, key.data() + put, kKeySize - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      good = false;
    else
      put += static_cast<std::size_t>(n);
  }
  good = good && ::fsync(fd) == 0;
  good = (::close(fd) == 0) && good;
  const bool linked = good && ::link(temp.c_str(), path.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temp.c_str());
  if (linked) return key;
  if (good && link_error == EEXIST) {
    if (std::optional<Key> other = ReadKey(path)) return *other;  // made by someone else meanwhile
  }
  Fail("the key file cannot be made");
}

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// The marker is bound into the tag, so a sealed value cannot pass for another form.
const unsigned char* MarkerBytes() {
  return reinterpret_cast<const unsigned char*>(kProtectedTextMarker.data());
}
int MarkerSize() { return static_cast<int>(kProtectedTextMarker.size()); }

}  // namespace

bool IsProtectedText(std::string_view stored) {
  return stored.substr(0, kProtectedTextMarker.size()) == kProtectedTextMarker;
}

std::string ProtectText(std::string_view clear) {
  if (clear.size() > static_cast<std::size_t>(INT32_MAX) - kNonceSize - kTagSize)
    Fail("the text is too long");
  Key key = UserKey();
  std::string sealed(kNonceSize + clear.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  if (RAND_bytes(out, static_cast<int>(kNonceSize)) != 1) Fail("no random nonce could be made");
  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int total = 0;
  const bool good =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, MarkerBytes(), MarkerSize()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &len,
                        reinterpret_cast<const unsigned char*>(clear.data()),
                        static_cast<int>(clear.size())) == 1 &&
      (total = len, EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + total, &len) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          out + kNonceSize + clear.size()) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!good) Fail("the cipher failed");
  return std::string(kProtectedTextMarker) +
         Base64Encode(std::string_view(reinterpret_cast<const char*>(out), sealed.size()));
}

std::optional<std::string> UnprotectText(std::string_view stored) {
  if (!IsProtectedText(stored)) return std::string(stored);
  std::optional<std::string> sealed = Base64Decode(stored.substr(kProtectedTextMarker.size()));
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;
  std::optional<Key> key;
  try {
    key = ReadKey(KeyPath());
  } catch (const automation::Error&) {
    return std::nullopt;
  }
  if (!key) return std::nullopt;
  auto* in = reinterpret_cast<unsigned char*>(sealed->data());
  const std::size_t body = sealed->size() - kNonceSize - kTagSize;
  std::string clear(body, '\0');
  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  const bool good =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), in) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, MarkerBytes(), MarkerSize()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len, in + kNonceSize,
                        static_cast<int>(body)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                          in + kNonceSize + body) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len, &len) == 1;
  OPENSSL_cleanse(key->data(), key->size());
  if (!good) {
    OPENSSL_cleanse(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

}  // namespace platform::system
