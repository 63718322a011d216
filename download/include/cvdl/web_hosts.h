// The hosts the CBOE, Google and Pifin sources ask. Each is a library setting (a host name may
// carry a port, which then wins over the port a source sets), with the service's own host
// unless changed. Users set them without code through the registry values "CboeHost",
// "GoogleHistoryHost" and "PifinHost" of HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, which every
// new CManager applies (missing or empty: the default host).
#pragma once

#include <string>

namespace cvdl {

inline constexpr const char kCboeDefaultHost[] = "www.cboe.com";
inline constexpr const char kGoogleDefaultHistoryHost[] = "finance.google.com";
inline constexpr const char kPifinDefaultHost[] = "www.pifin.com";

const std::string& CboeHost();
void SetCboeHost(std::string host);
const std::string& GoogleHistoryHost();
void SetGoogleHistoryHost(std::string host);
const std::string& PifinHost();
void SetPifinHost(std::string host);

}  // namespace cvdl
