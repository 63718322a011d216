// CBufferStream: a text held in a block of memory and offered as a stream, so that a component
// which loads from a stream (an HTML document) can read a page held in memory. Private to the
// library; not traced: a failure is raised to the caller as a run-time error.
//
// After `Data` the block holds the text as UTF-16 little-endian code units and a two-byte zero
// terminator (no byte-order mark); after `bufferSize` it holds size + 2 zero bytes. `GetData`
// reads the block back by `bufferSize` alone (see there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/object.h"

namespace cvdl {

// The block of a buffer stream; streams share it, so a stream stays readable when the buffer
// stream replaces its block or goes away first.
struct BufferBlock {
  std::unique_ptr<std::uint8_t[], void (*)(void*)> bytes{nullptr, nullptr};
  std::size_t size = 0;
};

// A stream over a block: it starts at the first byte, its size is the block's size.
class CBlockStream : public platform::automation::Object {
 public:
  explicit CBlockStream(std::shared_ptr<const BufferBlock> block) : block_(std::move(block)) {}

  // Copies up to `count` bytes from the position on and moves past them; returns how many.
  std::size_t Read(void* buffer, std::size_t count);
  // Everything from the position to the end.
  std::vector<std::uint8_t> ReadToEnd();
  // Origin 0 the start, 1 the position, 2 the end; returns the new position. A position
  // before the start raises run-time error 5 and keeps the old one; past the end is allowed
  // (reads there give nothing).
  std::uint64_t Seek(std::int64_t offset, int origin);
  std::uint64_t Position() const noexcept { return position_; }
  std::uint64_t Size() const noexcept { return block_->size; }

 private:
  std::shared_ptr<const BufferBlock> block_;
  std::uint64_t position_ = 0;
};

class CBufferStream : public platform::automation::Object {
 public:
  // Replaces the block with one holding the text; keeps a copy of the text. When the block
  // cannot be had the object holds none.
  void Data(const std::string& text);
  // The first size - 2 bytes of the block (no more than it holds), spaces trimmed at both
  // ends; empty for a size of 0 or less. Zero bytes are kept. A size of 1 raises error 5.
  std::string GetData();
  // Stores the size and replaces the block with size + 2 zero bytes.
  void bufferSize(std::int32_t size);
  // A new stream over the block; no object while there is no block.
  platform::automation::Ref<CBlockStream> IStream();

  // For the library and tests: the block's bytes; empty when there is none.
  bool HasBlock() const noexcept { return block_ != nullptr; }
  std::vector<std::uint8_t> BlockBytes() const;

 private:
  // A zero-filled block of `size` bytes; nullptr when it cannot be had.
  static std::shared_ptr<BufferBlock> Allocate(std::int64_t size);

  std::string text_;
  std::shared_ptr<BufferBlock> block_;
  std::int32_t size_ = 0;
};

}  // namespace cvdl
