/*
 * Holds the current host name for each SourceHost, starting from a constant table of defaults that
 * can be replaced at run time. Both the table and the current names are indexed by the
 * enumerator's value, so their order is checked at compile time.
 */
#include "cvdl/source_hosts.h"

#include <array>
#include <cstddef>
#include <utility>

#include "yahoo_common.h"

namespace cvdl {

namespace {

// Counts on MakerWeb being the last enumerator; one added after it would index past both arrays.
constexpr std::size_t kHostCount = static_cast<std::size_t>(SourceHost::MakerWeb) + 1;

constexpr std::array<SourceHostSetting, kHostCount> kSettings = {{
    {SourceHost::InoQuote, "quotes.ino.com", "InoQuoteHost"},
    {SourceHost::YahooHistory, "ichart.finance.yahoo.com", "YahooHistoryHost"},
    {SourceHost::YahooQuote, "finance.yahoo.com", "YahooQuoteHost"},
    {SourceHost::Cboe, "www.cboe.com", "CboeHost"},
    {SourceHost::GoogleHistory, "finance.google.com", "GoogleHistoryHost"},
    {SourceHost::Pifin, "www.pifin.com", "PifinHost"},
    {SourceHost::IVolatility, "www.ivolatility.com", "IVolatilityHost"},
    {SourceHost::MakerWeb, "www.wemmo.com", nullptr},
}};

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    if (static_cast<std::size_t>(kSettings[i].host) != i) return false;
  return true;
}
static_assert(InOrder(), "the table follows the order of SourceHost");

// Filled from the defaults on first use, then shared by the whole process. SetHost writes without
// a lock, and references from HostOf see the change.
std::string& Slot(SourceHost host) {
  static std::array<std::string, kHostCount> hosts = [] {
    std::array<std::string, kHostCount> names;
    for (std::size_t i = 0; i < kSettings.size(); ++i) names[i] = kSettings[i].default_host;
    return names;
  }();
  return hosts[static_cast<std::size_t>(host)];
}

}  // namespace

std::span<const SourceHostSetting> SourceHostSettings() { return kSettings; }

const char* DefaultHost(SourceHost host) { return kSettings[static_cast<std::size_t>(host)].default_host; }

const std::string& HostOf(SourceHost host) { return Slot(host); }

void SetHost(SourceHost host, std::string name) {
  std::string& slot = Slot(host);
  // Compared before the assignment, so setting the same name again does not call
  // ForgetDividendsHost.
  if (host == SourceHost::YahooHistory && name != slot) yahoo::ForgetDividendsHost();
  slot = std::move(name);
}

}  // namespace cvdl
