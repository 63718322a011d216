/*
 * Holds a block of bytes in memory and reads it back as a stream. CBufferStream makes the block,
 * either from a text stored as UTF-16 or as a zeroed area of a requested size, and hands it to a
 * CBlockStream, which keeps its own reading position. Setting a text or a size drops the former
 * block first, so a failed allocation leaves no block, and the readers here check for that.
 */
#include "cvdl/buffer_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/automation/error.h"
#include "platform/runtime/strings.h"

namespace cvdl {

namespace pa = platform::automation;

namespace {

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::vector<char16_t> Utf16(const std::string& text) {
  std::vector<char16_t> units;
  units.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = s[i];
    std::size_t length = 0;
    char32_t code = 0;
    if (c < 0x80) {
      length = 1;
      code = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    }
    // A sequence cut off by the end of the text is invalid, and this test also keeps the loop
    // below from reading past it.
    bool valid = length > 0 && i + length <= n;
    for (std::size_t k = 1; valid && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not characters.
    if (valid && ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
                  (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
      valid = false;
    if (!valid) {
      units.push_back(u'\uFFFD');
      // Only one byte is skipped, so reading resumes at the next one: C3 41 gives U+FFFD and then
      // "A".
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // Splits the code into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and DE00.
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return units;
}

}  // namespace

std::size_t CBlockStream::Read(void* buffer, std::size_t count) {
  // Seek allows positions behind the end; reading there gives 0 bytes, and the subtraction below
  // cannot wrap.
  if (position_ >= block_->size) return 0;
  const std::size_t n = std::min<std::uint64_t>(count, block_->size - position_);
  if (n) std::memcpy(buffer, block_->bytes.get() + position_, n);
  position_ += n;
  return n;
}

// Reads from the current position, not from the start, and leaves the position at the end of the
// block.
std::vector<std::uint8_t> CBlockStream::ReadToEnd() {
  std::vector<std::uint8_t> out(position_ < block_->size ? block_->size - position_ : 0);
  Read(out.data(), out.size());
  return out;
}

std::uint64_t CBlockStream::Seek(std::int64_t offset, int origin) {
  std::int64_t base = 0;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = static_cast<std::int64_t>(position_);
      break;
    case 2:
      base = static_cast<std::int64_t>(block_->size);
      break;
    default:
      pa::RaiseError(pa::errnum::InvalidProcedureCall);
  }
  // The upper limit is tested by subtraction because the sum itself could overflow. The position
  // is assigned only after both tests, so a refused move leaves it as it was.
  if ((offset < 0 && base + offset < 0) ||
      (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
    pa::RaiseError(pa::errnum::InvalidProcedureCall);
  position_ = static_cast<std::uint64_t>(base + offset);
  return position_;
}

std::shared_ptr<BufferBlock> CBufferStream::Allocate(std::int64_t size) {
  if (size < 0) return nullptr;
  auto block = std::make_shared<BufferBlock>();
  // calloc: a large zero-filled block costs nothing until it is touched.
  void* bytes = std::calloc(size > 0 ? static_cast<std::size_t>(size) : 1, 1);
  if (!bytes) return nullptr;
  block->bytes = {static_cast<std::uint8_t*>(bytes), &std::free};
  block->size = static_cast<std::size_t>(size);
  return block;
}

void CBufferStream::Data(const std::string& text) {
  text_ = text;
  block_ = nullptr;
  std::vector<char16_t> units;
  try {
    units = Utf16(text);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The two extra bytes stay zero and end the text: "AB" takes 6 bytes, 41 00 42 00 00 00.
  block_ = Allocate(static_cast<std::int64_t>(units.size()) * 2 + 2);
  if (!block_) return;
  std::uint8_t* out = block_->bytes.get();
  for (const char16_t u : units) {
    *out++ = static_cast<std::uint8_t>(u & 0xFF);
    *out++ = static_cast<std::uint8_t>(u >> 8);
  }
}

std::string CBufferStream::GetData() {
  if (size_ <= 0) return {};
  // A size of 1 would make the subtraction below wrap.
  if (size_ == 1) pa::RaiseError(pa::errnum::InvalidProcedureCall);
  const std::size_t held = block_ ? block_->size : 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size_) - 2, held);
  return platform::runtime::Trim(
      std::string_view(reinterpret_cast<const char*>(n ? block_->bytes.get() : nullptr), n));
}

void CBufferStream::bufferSize(std::int32_t size) {
  size_ = size;
  block_ = nullptr;
  // Widened before the addition, so the largest 32-bit size does not overflow.
  block_ = Allocate(static_cast<std::int64_t>(size) + 2);
}

pa::Ref<CBlockStream> CBufferStream::IStream() {
  if (!block_) return nullptr;
  return pa::MakeRef<CBlockStream>(block_);
}

// Copies the whole block, including the two bytes added to the text or requested size.
std::vector<std::uint8_t> CBufferStream::BlockBytes() const {
  if (!block_) return {};
  return {block_->bytes.get(), block_->bytes.get() + block_->size};
}

}  // namespace cvdl
