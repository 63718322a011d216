// Base64 with the standard alphabet and padding, for stored secrets and HTTP Basic credentials.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

std::string Base64Encode(std::string_view data);
// nullopt for anything but whole, padded groups of the alphabet.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace platform::system
