/*
 * Turns a Frame into bytes and back for a stream: a 4-byte little-endian length, then a body of
 * fixed fields, two length-prefixed names and length-prefixed data. DecodeFrame looks at the front
 * of a buffer and answers NeedMore, Bad or Complete; only Complete fills frame and sets used to
 * the byte count to drop before decoding the next one. Both directions hold names to ValidName and
 * data to kMaxFrameData.
 */
#include "platform/net/dde_wire.h"

#include <stdexcept>

namespace platform::net::dde {

namespace {

// 17 bytes: kind, id, format, status and the three length fields. With names of 2 and 1 bytes and
// 5 bytes of data, the body is 25 and the whole frame 29.
constexpr std::size_t kFixedBody = 1 + 4 + 2 + 2 + 2 + 2 + 4;
constexpr std::size_t kMaxBody = kFixedBody + 2 * kMaxNameLength + kMaxFrameData;

void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLE(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

bool KnownKind(std::uint8_t kind) { return kind >= 1 && kind <= 9; }

bool ValidName(const std::string& name) {
  return name.size() <= kMaxNameLength && name.find('\0') == std::string::npos;
}

}  // namespace

std::string EncodeFrame(const Frame& frame) {
  if (!ValidName(frame.Name1) || !ValidName(frame.Name2) || frame.Data.size() > kMaxFrameData)
    throw std::length_error("DDE frame field too long or holding a zero byte");
  const std::size_t body = kFixedBody + frame.Name1.size() + frame.Name2.size() + frame.Data.size();
  std::string out;
  out.reserve(4 + body);
  PutLE(out, static_cast<std::uint32_t>(body), 4);
  out.push_back(static_cast<char>(frame.Kind));
  PutLE(out, frame.Id, 4);
  PutLE(out, frame.Format, 2);
  PutLE(out, frame.Status, 2);
  PutLE(out, static_cast<std::uint32_t>(frame.Name1.size()), 2);
  out += frame.Name1;
  PutLE(out, static_cast<std::uint32_t>(frame.Name2.size()), 2);
  out += frame.Name2;
  PutLE(out, static_cast<std::uint32_t>(frame.Data.size()), 4);
  out += frame.Data;
  return out;
}

DecodeStatus DecodeFrame(std::span<const std::uint8_t> bytes, Frame& frame, std::size_t& used) {
  used = 0;
  if (bytes.size() < 4) return DecodeStatus::NeedMore;
  const std::size_t body = GetLE(bytes, 0, 4);
  // An impossible length is refused at once; otherwise the caller would go on gathering bytes for
  // it.
  if (body < kFixedBody || body > kMaxBody) return DecodeStatus::Bad;
  // The kind is judged as soon as the fifth byte is in, before the body is whole.
  if (bytes.size() >= 5 && !KnownKind(bytes[4])) return DecodeStatus::Bad;
  if (bytes.size() < 4 + body) return DecodeStatus::NeedMore;

  const std::span<const std::uint8_t> b = bytes.subspan(4, body);
  std::size_t at = 0;
  auto take_text = [&](std::size_t length_bytes, std::size_t limit, std::string& out) {
    if (at + length_bytes > b.size()) return false;
    const std::size_t n = GetLE(b, at, static_cast<int>(length_bytes));
    at += length_bytes;
    if (n > limit || at + n > b.size()) return false;
    out.assign(reinterpret_cast<const char*>(b.data() + at), n);
    at += n;
    return true;
  };
  // Filled aside, so frame keeps its old value when a later check fails.
  Frame out;
  out.Kind = static_cast<FrameKind>(b[0]);
  out.Id = GetLE(b, 1, 4);
  out.Format = static_cast<std::uint16_t>(GetLE(b, 5, 2));
  out.Status = static_cast<std::uint16_t>(GetLE(b, 7, 2));
  at = 9;
  // The three lengths must use up the body exactly; leftover bytes make the frame Bad.
  if (!take_text(2, kMaxNameLength, out.Name1) || !take_text(2, kMaxNameLength, out.Name2) ||
      !take_text(4, kMaxFrameData, out.Data) || at != b.size())
    return DecodeStatus::Bad;
  if (!ValidName(out.Name1) || !ValidName(out.Name2)) return DecodeStatus::Bad;
  frame = std::move(out);
  used = 4 + body;
  return DecodeStatus::Complete;
}

}  // namespace platform::net::dde
