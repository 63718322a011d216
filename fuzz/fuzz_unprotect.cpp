// Protected settings values: opening any stored text never crashes; a text without the marker
// comes back unchanged; a protected text opens to nothing or to a text that protects and opens
// again to itself; protecting the input and opening it gives the input back.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/system/data_protection.h"

namespace {

namespace ps = platform::system;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string home = fuzz::PrivateHome();
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> opened = ps::UnprotectText(text);
  if (!ps::IsProtectedText(text)) {
    FUZZ_CHECK(opened && *opened == text, "a clear value reads unchanged", "input", text);
  } else if (opened) {
    FUZZ_CHECK(ps::UnprotectText(ps::ProtectText(*opened)) == opened, "an opened value seals again", "input",
               text);
  }

  // The input as a clear text, and the same with the marker in front of it.
  for (const std::string& clear : {text, std::string(ps::kProtectedTextMarker) + text}) {
    const std::string stored = ps::ProtectText(clear);
    FUZZ_CHECK(ps::IsProtectedText(stored), "a protected value carries the marker", "stored", stored);
    const std::optional<std::string> back = ps::UnprotectText(stored);
    FUZZ_CHECK(back && *back == clear, "protect then unprotect gives the text back", "clear", clear, "stored",
               stored);
    // Cut anywhere inside the sealed part, a value no longer opens.
    if (stored.size() > ps::kProtectedTextMarker.size() + 1) {
      const std::size_t cut =
          ps::kProtectedTextMarker.size() + (size % (stored.size() - ps::kProtectedTextMarker.size()));
      FUZZ_CHECK(!ps::UnprotectText(stored.substr(0, cut)).has_value(), "a cut value does not open", "stored",
                 stored);
    }
  }
  return 0;
}
