/*
 * Asks a web host for a short version text and tells whether it names a later version than the
 * library's own. CheckVersionOnServer makes the request and gives the response to IsNewerVersion,
 * which splits it at the dots and compares the numbers. A failed request or a malformed text gives
 * false.
 */
#include "cvdl/version_check.h"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "common/error_handler.h"
#include "cvdl/source_hosts.h"
#include "cvdl/wininet.h"

namespace cvdl {

namespace {

constexpr const char* kVersionResource = "/files/CVDL.version";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A whole number with optional white space around it; empty for anything else or a number
// beyond 32 bits.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    // Signs count as other characters, so "-1" and "+1" are refused.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value below 2^31 before the next multiplication, so the
    // 64-bit sum cannot overflow however long the text is.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

LibraryVersion OwnVersion() {
  const common::LibraryProfile profile = common::profiles::Download();
  return {profile.VersionMajor, profile.VersionMinor, profile.VersionRevision};
}

bool IsNewerVersion(std::string_view text, const LibraryVersion& own) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // "1.2" gives two parts and is refused here; "1.2." gives three, but the last is empty and fails
  // in WholeNumber.
  if (parts.size() != 3) return false;
  const auto major = WholeNumber(parts[0]);
  const auto minor = WholeNumber(parts[1]);
  const auto revision = WholeNumber(parts[2]);
  if (!major || !minor || !revision) return false;
  // The first part that differs decides: 3.2.0 is newer than 3.1.9 because 2 > 1, and the revision
  // is not looked at.
  if (*major != own.Major) return *major > own.Major;
  if (*minor != own.Minor) return *minor > own.Minor;
  return *revision > own.Revision;
}

bool CheckVersionOnServer() {
  try {
    WinInet inet;
    inet.HostName(HostOf(SourceHost::MakerWeb));
    inet.Resource(kVersionResource);
    inet.Method("GET");
    inet.Execute();
    if (!inet.SuccessDone()) return false;
    return IsNewerVersion(inet.Response(), OwnVersion());
  } catch (...) {
    // The check reports nothing: any failure means no new version.
    return false;
  }
}

}  // namespace cvdl
