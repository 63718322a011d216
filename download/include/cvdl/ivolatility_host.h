// The host the IVolatility source asks for its options pages. A library setting (a host name
// may carry a port), "www.ivolatility.com" unless changed. Users set it without code through
// the registry value "IVolatilityHost" of HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, which every
// new CManager applies (missing or empty: the default host).
#pragma once

#include <string>

namespace cvdl {

inline constexpr const char kIVolatilityDefaultHost[] = "www.ivolatility.com";
const std::string& IVolatilityHost();
void SetIVolatilityHost(std::string host);

}  // namespace cvdl
