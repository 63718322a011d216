// Lomvar: reading a string value of the registry, as the manager does to find the folder of
// the settings file.
#pragma once

#include <string>

#include "platform/system/registry.h"

namespace cvdl::Lomvar {

// The text of the REG_SZ value `value_name` of `sub_key` under `root` (up to its first zero
// byte). A key that cannot be opened, a missing or empty value and a value of any other type
// give "".
std::string RegGetValue(platform::system::HKEY root, const std::string& sub_key,
                        const std::string& value_name);

}  // namespace cvdl::Lomvar
