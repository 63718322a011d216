// The new-version check: fetches "/files/CVDL.version" ("major.minor.revision") from the
// maker's web host and tells whether it names a later version than the running library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvdl {

struct LibraryVersion {
  std::int32_t Major = 0;
  std::int32_t Minor = 0;
  std::int32_t Revision = 0;
};

// The version the library was built with (the one its error reports carry).
LibraryVersion OwnVersion();

// True when `text` is exactly three whole numbers joined by "." (white space around each is
// allowed, so a line break at the end of the file does no harm) and they name a later version
// than `own`: major first, then minor, then revision. Anything else is False.
bool IsNewerVersion(std::string_view text, const LibraryVersion& own);

// Fetches the version file with a GET and compares it with `OwnVersion()`. False when the
// request fails or the reply is not a version text; never raises.
bool CheckVersionOnServer();

}  // namespace cvdl
