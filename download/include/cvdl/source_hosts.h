// The hosts the data sources and the version check ask: one library setting each (a host name
// may carry a port, which then wins over the port a source sets), the service's own host
// unless changed. Users set them without code through the registry values named here, of
// HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, which every new CManager applies (missing or empty:
// the default host); the maker's web host has no such value. A new Yahoo history host makes
// the dividends sources choose their server again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace cvdl {

enum class SourceHost : std::uint8_t {
  InoQuote,       // the INO quote service (quotes, options, futures lists, exchanges)
  YahooHistory,   // the Yahoo history service's public host (price histories, dividends)
  YahooQuote,     // the Yahoo finance web host (real-time, snapshot, ECN and option pages)
  Cboe,           // CBOE option quotes
  GoogleHistory,  // Google price histories
  Pifin,          // Pifin price histories
  IVolatility,    // IVolatility options pages
  MakerWeb,       // the maker's web host, which serves the version file
};

struct SourceHostSetting {
  SourceHost host;
  const char* default_host;
  const char* registry_value;  // null: not set from the registry
};

// Every host, in the order of SourceHost.
std::span<const SourceHostSetting> SourceHostSettings();

const char* DefaultHost(SourceHost host);
const std::string& HostOf(SourceHost host);
void SetHost(SourceHost host, std::string name);

}  // namespace cvdl
