// A ticker row's macro list: any item is taken apart without a fault; its name and arguments
// are trimmed and hold no quote, no "," and no ";"; and an item written again from what was
// taken out of it is taken apart the same way.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "massivo/ctavex.h"
#include "platform/automation/error.h"

namespace {

bool Trimmed(std::string_view text) { return text.empty() || (text.front() != ' ' && text.back() != ' '); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string::size_type start = 0;
  for (;;) {
    const auto end = input.find(';', start);
    const std::string_view item = input.substr(start, end == std::string_view::npos ? end : end - start);
    massivo::MacroItem parsed;
    bool failed = false;
    try {
      massivo::ParseMacroItem(item, parsed);
    } catch (const platform::automation::Error& e) {
      FUZZ_CHECK(e.Number() == 5, "only an item ending in its first ( fails", "item", item);
      failed = true;
    }
    FUZZ_CHECK(Trimmed(parsed.name), "the name is trimmed", "item", item, "name", parsed.name);
    if (!failed) {
      for (std::int32_t k = 1; k <= 20; ++k) {
        const std::string& slot = parsed.slots[static_cast<std::size_t>(k)];
        FUZZ_CHECK(k <= parsed.count || slot.empty(), "slots past the count are empty", "item", item);
        FUZZ_CHECK(Trimmed(slot) && slot.find_first_of("\",;") == std::string::npos, "an argument is clean",
                   "item", item, "slot", slot);
      }
      // Two apostrophes left after the quotes went (from '"') would read as a quote again.
      bool plain_slots = true;
      for (const std::string& slot : parsed.slots)
        plain_slots = plain_slots && slot.find("''") == std::string::npos;
      const bool plain_name = !parsed.name.empty() && parsed.name.find_first_of("(;") == std::string::npos;
      // One blank argument ("f( )") is written again as none ("f()").
      const bool one_blank = parsed.count == 1 && parsed.slots[1].empty();
      if (plain_name && plain_slots && !one_blank && parsed.count >= 1 && parsed.count <= 20) {
        std::string again = parsed.name + "(";
        for (std::int32_t k = 1; k <= parsed.count; ++k)
          again += (k > 1 ? "," : "") + parsed.slots[static_cast<std::size_t>(k)];
        again += ")";
        massivo::MacroItem reparsed;
        massivo::ParseMacroItem(again, reparsed);
        FUZZ_CHECK(
            reparsed.name == parsed.name && reparsed.count == parsed.count && reparsed.slots == parsed.slots,
            "an item written again reads the same", "item", item, "again", again);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}
