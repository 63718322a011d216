// Protection of secrets kept in settings files (account passwords): a text protected for the
// current user cannot be read back by anyone without that user's key.
//
// The key is 32 random bytes in "<data folder>/data-protection.key" (mode 0600), made on the
// first `ProtectText` and kept from then on. Texts are sealed with AES-256-GCM (a fresh 96-bit
// nonce each time). The stored form is the marker "{protected:1}" followed by base64 (with
// padding) of nonce, ciphertext and the 16-byte tag. A text without the marker is a clear value
// written before values were protected.
//
//   std::string stored = ProtectText(password);            // "{protected:1}...."
//   std::optional<std::string> back = UnprotectText(stored); // password again
//
// Neither function puts the text into an error description.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

inline constexpr std::string_view kProtectedTextMarker = "{protected:1}";

// The name of the key file inside the data folder.
inline constexpr std::string_view kDataProtectionKeyFile = "data-protection.key";

// Whether `stored` carries the marker of a protected text (whether or not it opens).
bool IsProtectedText(std::string_view stored);

// The protected form of `clear`. Makes the key file (and the data folder) when missing.
// Raises 75 "Path/File access error" when the key cannot be made or read or the cipher fails.
std::string ProtectText(std::string_view clear);

// The clear text of a stored value: a text without the marker is returned unchanged; a
// protected text is opened with the current user's key. nullopt when a protected text does not
// open: no key file, another user's or an older key, or a damaged value.
std::optional<std::string> UnprotectText(std::string_view stored);

}  // namespace platform::system
