// File-dialog filters: the entries read from a converted filter list re-join to the list's
// text up to its end (the first entry with an empty description), each entry is a description
// and a pattern around one NUL, `FilterEntry` gives the same entries one by one, and a filter
// without empty parts is read whole.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ui/file_dialog.h"

namespace ui = platform::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string filter(reinterpret_cast<const char*>(data), size);
  const std::string list = ui::ConvertFilter(filter);
  const std::vector<std::string> entries = ui::FilterEntries(list);

  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    const std::size_t nul = entry.find('\0');
    FUZZ_CHECK(nul != std::string::npos && nul > 0, "an entry is a description, a NUL and a pattern", "entry",
               entry);
    FUZZ_CHECK(entry.find('\0', nul + 1) == std::string::npos, "an entry holds one NUL", "entry", entry);
    FUZZ_CHECK(ui::FilterEntry(list, static_cast<std::int32_t>(i + 1)) == entry,
               "FilterEntry gives the same entry", "entry", entry);
    joined += entry;
    joined += '\0';
  }
  FUZZ_CHECK(ui::FilterEntry(list, static_cast<std::int32_t>(entries.size() + 1)).empty(),
             "the list ends after its entries", "list", list);
  FUZZ_CHECK(list.compare(0, joined.size(), joined) == 0, "the entries re-join to the list", "list", list,
             "joined", joined);
  FUZZ_CHECK(joined.size() == list.size() || list[joined.size()] == '\0',
             "an empty description ends the list", "list", list);

  // A filter whose descriptions are all there (no NUL, no empty part before the last) is read whole.
  std::string parts = filter;
  for (char& c : parts)
    if (c == ':') c = '|';
  const bool whole = filter.find('\0') == std::string::npos && parts.find("||") == std::string::npos &&
                     (parts.empty() || (parts.front() != '|' && parts.back() != '|'));
  if (whole && !parts.empty()) {
    FUZZ_CHECK(joined.size() + 1 >= list.size(), "every pair of the filter is an entry", "filter", filter,
               "joined", joined);
  }
  return 0;
}
