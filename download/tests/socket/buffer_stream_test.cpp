#include "cvdl/buffer_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/error.h"

namespace cvdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::automation::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(BufferStreamTest, DataHoldsUtf16AndATerminator) {
  const std::pair<std::string, Bytes> cases[] = {
      {"", {0, 0}},
      {"abc", {0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
      {"\xC3\xA9", {0xE9, 0, 0, 0}},                         // e acute: one code unit
      {"\xE2\x82\xAC", {0xAC, 0x20, 0, 0}},                  // euro sign
      {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},  // outside the BMP: a pair
      {"\xFF", {0xFD, 0xFF, 0, 0}},                          // not UTF-8: a replacement
  };
  for (const auto& [text, bytes] : cases) {
    CBufferStream buffer;
    buffer.Data(text);
    EXPECT_EQ(buffer.BlockBytes(), bytes) << text;
    auto stream = buffer.IStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), bytes.size());
    EXPECT_EQ(stream->ReadToEnd(), bytes);
  }
}

TEST(BufferStreamTest, GetDataReadsTheBlockBySizeAlone) {
  struct Case {
    std::int32_t size;  // 0: bufferSize never set
    std::string data;   // given after bufferSize; empty: none
    std::string expected;
  };
  const Case cases[] = {
      {0, "abc", ""},                  // Data alone: size 0
      {10, "", std::string(8, '\0')},  // zero bytes are kept
      {2, "", ""},
      {6, "abc", std::string("a\0b\0", 4)},             // first size - 2 bytes
      {100, "ab", std::string("a\0b\0\0\0", 6)},        // no more than the block holds
      {12, "  x ", std::string("\0 \0x\0 \0\0\0", 9)},  // trimmed at the ends only
  };
  for (const Case& c : cases) {
    CBufferStream buffer;
    if (c.size) buffer.bufferSize(c.size);
    if (!c.data.empty()) buffer.Data(c.data);
    EXPECT_EQ(buffer.GetData(), c.expected) << c.size << " " << c.data;
  }
  CBufferStream one;
  one.bufferSize(1);
  EXPECT_EQ(ErrorOf([&] { one.GetData(); }), 5);
}

TEST(BufferStreamTest, BufferSizeGivesZeroBytesAndStreamsShareTheBlock) {
  CBufferStream buffer;
  EXPECT_FALSE(buffer.IStream());  // no block yet
  buffer.bufferSize(10);
  EXPECT_EQ(buffer.BlockBytes(), Bytes(12, 0));
  buffer.bufferSize(-3);  // no block can be that small
  EXPECT_FALSE(buffer.HasBlock());
  EXPECT_FALSE(buffer.IStream());

  buffer.Data("hi");
  auto first = buffer.IStream();
  auto second = buffer.IStream();
  std::uint8_t byte = 0;
  EXPECT_EQ(first->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'h');
  EXPECT_EQ(second->Position(), 0u);  // each stream starts at the first byte
  buffer.Data("replaced");
  EXPECT_EQ(first->ReadToEnd(), (Bytes{0, 'i', 0, 0, 0}));  // still the old block

  EXPECT_EQ(second->Seek(-2, 2), 4u);
  EXPECT_EQ(second->Seek(1, 1), 5u);
  EXPECT_EQ(ErrorOf([&] { second->Seek(-1, 0); }), 5);
  EXPECT_EQ(second->Position(), 5u);
  EXPECT_EQ(second->Seek(10, 0), 10u);
  EXPECT_EQ(second->Read(&byte, 1), 0u);
}

}  // namespace
}  // namespace cvdl
