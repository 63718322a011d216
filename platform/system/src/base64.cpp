/*
 * Turns bytes into padded base64 text and back, three bytes to four characters. Both directions
 * pack a group into one 24-bit number, and the order of kAlphabet must agree with the ranges in
 * Base64Value. Decoding is strict: a length that is no multiple of four, a foreign character or a
 * misplaced "=" gives nullopt.
 */
#include "platform/system/base64.h"

#include <cstdint>

namespace platform::system {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view data) {
  const std::size_t size = data.size();
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t a = static_cast<unsigned char>(data[i]);
    const std::uint32_t b = i + 1 < size ? static_cast<unsigned char>(data[i + 1]) : 0u;
    const std::uint32_t c = i + 2 < size ? static_cast<unsigned char>(data[i + 2]) : 0u;
    // Missing bytes count as zero: "M" (77) gives n = 0x4D0000, so the indexes 19 and 16 make "TQ"
    // and two "=" follow. A full "Man" gives "TWFu".
    const std::uint32_t n = (a << 16) | (b << 8) | c;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char ch = text[i + static_cast<std::size_t>(k)];
      // Padding may stand only in the last two places of the last group.
      if (ch == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = Base64Value(ch);
      if (v[k] < 0) return std::nullopt;
    }
    const std::uint32_t n = (static_cast<std::uint32_t>(v[0]) << 18) |
                            (static_cast<std::uint32_t>(v[1]) << 12) |
                            (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
    out += static_cast<char>((n >> 16) & 0xFF);
    // One "=" leaves two bytes, two leave one.
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace platform::system
