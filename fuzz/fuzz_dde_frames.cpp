// The frames of DDE conversations between processes, read from a byte stream as a peer's
// socket gives them: every frame that decodes encodes to exactly the bytes it took, decoding
// the same bytes again gives the same frame, and input that is no frame is refused, never read
// past.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/net/dde_wire.h"

namespace dde = platform::net::dde;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  while (!rest.empty()) {
    dde::Frame frame;
    std::size_t used = 0;
    const dde::DecodeStatus status = dde::DecodeFrame(rest, frame, used);
    if (status != dde::DecodeStatus::Complete) {
      if (used != 0) std::abort();
      break;
    }
    if (used == 0 || used > rest.size()) std::abort();
    const std::string bytes = dde::EncodeFrame(frame);
    if (bytes.size() != used || bytes.compare(0, used, reinterpret_cast<const char*>(rest.data()), used) != 0)
      std::abort();
    dde::Frame again;
    std::size_t used_again = 0;
    if (dde::DecodeFrame(rest.first(used), again, used_again) != dde::DecodeStatus::Complete ||
        !(again == frame) || used_again != used)
      std::abort();
    rest = rest.subspan(used);
  }
  return 0;
}
