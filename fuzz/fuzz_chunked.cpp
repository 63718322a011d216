// The chunked transfer decoder: any body is either decoded or refused (and then nothing comes
// out); the input split into chunks, in any size notation, decodes to itself; a transfer that
// breaks off, or a chunk not followed by its CR LF, is refused.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cvdl/socket_downloader.h"
#include "fuzz_support.h"

namespace {

std::string Hex(std::size_t n, bool upper, int zeros) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, upper ? "%0*zX" : "%0*zx", zeros + 1, n);
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  std::string out;
  const bool decoded = cvdl::DecodeChunkedBody(raw, out);
  if (!decoded) FUZZ_CHECK(out.empty(), "a refused body gives text", "body", raw);
  if (decoded) FUZZ_CHECK(out.size() <= raw.size(), "more text than the body held", "body", raw);

  // The input as a payload: the first bytes choose chunk sizes and the notation.
  fuzz::Input in(data, size);
  const std::uint8_t style = in.Byte();
  const std::uint8_t step = in.Byte();
  const std::string payload(in.Rest());
  std::string body;
  std::size_t at = 0;
  for (std::size_t k = 0; at < payload.size(); ++k) {
    const std::size_t n = std::min<std::size_t>(payload.size() - at, 1 + (step * (k + 1)) % 97);
    body += Hex(n, style & 1, (style >> 1) & 3);
    if (style & 8) body += ";ext=" + std::to_string(k);
    body += "\r\n" + payload.substr(at, n) + "\r\n";
    at += n;
  }
  const std::size_t end_of_last = body.size() + 3;  // through the zero-size line
  body += "0\r\n";
  if (style & 16) body += "Trailer: x\r\n";
  body += "\r\n";
  FUZZ_CHECK(cvdl::DecodeChunkedBody(body, out) && out == payload,
             "an encoded body does not decode to its payload", "body", body, "decoded", out);

  // Cut anywhere before the end of the zero-size line: the transfer broke off.
  const std::size_t cut = (static_cast<std::size_t>(step) * 131 + style) % end_of_last;
  FUZZ_CHECK(!cvdl::DecodeChunkedBody(body.substr(0, cut), out), "a body cut short is decoded", "body",
             body.substr(0, cut));
  // A chunk whose CR LF is replaced by other bytes.
  if (!payload.empty()) {
    const std::size_t line = body.find("\r\n");
    const std::size_t after = line + 2 + std::min<std::size_t>(payload.size(), 1 + step % 97);
    std::string broken = body;
    broken[after] = 'x';
    FUZZ_CHECK(!cvdl::DecodeChunkedBody(broken, out), "a chunk without its CR LF is decoded", "body", broken);
  }
  return 0;
}
