// The version files a server publishes: the download library's "major.minor.revision" and the
// update companion's looser "major.minor.build". Input: the file's text. The download library
// says newer exactly when the text is three whole numbers (blanks around each) naming a later
// version than its own; the companion reads every part as 0 or a whole number of 32 bits,
// reads its own writing back unchanged, and orders versions strictly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "cvdl/version_check.h"
#include "fuzz_support.h"
#include "qvorau/auto_update.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The reference reading of one part of the download library's file.
std::optional<std::int64_t> Whole(std::string_view part) {
  while (!part.empty() && Blank(part.front())) part.remove_prefix(1);
  while (!part.empty() && Blank(part.back())) part.remove_suffix(1);
  if (part.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  return value;
}

std::string Text(const qvorau::Version& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const cvdl::LibraryVersion own{3, 3, 7};
  std::optional<std::int64_t> parts[3];
  std::size_t count = 0, start = 0;
  bool shaped = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '.') continue;
    if (count == 3) {
      shaped = false;
      break;
    }
    parts[count++] = Whole(std::string_view(text).substr(start, i - start));
    start = i + 1;
  }
  shaped = shaped && count == 3 && parts[0] && parts[1] && parts[2];
  const bool expected = shaped && std::make_tuple(*parts[0], *parts[1], *parts[2]) >
                                      std::make_tuple(std::int64_t{own.Major}, std::int64_t{own.Minor},
                                                      std::int64_t{own.Revision});
  FUZZ_CHECK(cvdl::IsNewerVersion(text, own) == expected, "the version file is read another way", "text",
             text);

  const qvorau::Version v = qvorau::ParseVersion(text);
  FUZZ_CHECK(v.Major >= 0 && v.Minor >= 0 && v.Build >= 0, "a version part is negative", "text", text);
  FUZZ_CHECK(qvorau::ParseVersion(Text(v)) == v, "a version does not read back as written", "text", text,
             "written", Text(v));
  FUZZ_CHECK(!qvorau::IsLater(v, v), "a version is later than itself", "text", text);
  const qvorau::Version installed{1, 2, 3};
  FUZZ_CHECK(!(qvorau::IsLater(v, installed) && qvorau::IsLater(installed, v)), "two versions are each later",
             "text", text);
  return 0;
}
