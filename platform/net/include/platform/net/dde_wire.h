// The frames DDE conversations exchange over the local socket between processes.
//
// A frame is a 32-bit little-endian length of the body, then the body: kind (1 byte),
// identifier (32 bits), clipboard format (16 bits), status (16 bits), two names each as a
// 16-bit length and its bytes, and the data as a 32-bit length and its bytes. Integers are
// little-endian. Names hold no zero byte and are at most `kMaxNameLength` bytes; the data is at
// most `kMaxFrameData` bytes; the length must match the body exactly. Anything else is refused,
// so a frame that decodes encodes to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::net::dde {

enum class FrameKind : std::uint8_t {
  Connect = 1,       // client: names service, topic
  ConnectReply = 2,  // server: status 0 accepted, else the DMLERR code
  Request = 3,       // client: name2 item; id matches the reply
  Data = 4,          // server: the reply to a request; status the acknowledgement flags
  AdviseStart = 5,   // client: name2 item
  AdviseStop = 6,    // client: name2 item
  Ack = 7,           // server: the reply to an advise start or stop; status the flags
  AdviseData = 8,    // server: name1 topic, name2 item, the new value
  AdviseAck = 9,     // client: what its call-back answered for an advise value
};

struct Frame {
  FrameKind Kind = FrameKind::Connect;
  std::uint32_t Id = 0;
  std::uint16_t Format = 0;
  std::uint16_t Status = 0;
  std::string Name1;
  std::string Name2;
  std::string Data;

  bool operator==(const Frame&) const = default;
};

inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxFrameData = 1u << 20;

enum class DecodeStatus { Complete, NeedMore, Bad };

// The bytes of one frame; names or data beyond their limits raise std::length_error.
std::string EncodeFrame(const Frame& frame);

// Reads one frame from the front of `bytes`. Complete: `frame` is set and `used` is the number
// of bytes it took. NeedMore: the bytes so far are a valid beginning. Bad: they can never be a
// frame (unknown kind, a length beyond the limits, a zero byte in a name, a body whose parts
// do not add up to its length).
DecodeStatus DecodeFrame(std::span<const std::uint8_t> bytes, Frame& frame, std::size_t& used);

}  // namespace platform::net::dde
