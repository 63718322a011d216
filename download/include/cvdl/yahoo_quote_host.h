// The host the Yahoo quote sources ask: the quote record (YAHOOREALTIME), the quote pages
// (YAHOOSNAPSHOT, YAHOOECN) and the option pages (YAHOOOPTIONS) all come from the one finance
// web host. A library setting (a host name may carry a port), "finance.yahoo.com" unless
// changed. Users set it without code through the registry value "YahooQuoteHost" of
// HKEY_CURRENT_USER\SOFTWARE\Wemmo\Wmvo, which every new CManager applies (missing or empty:
// the default host).
#pragma once

#include <string>

namespace cvdl {

inline constexpr const char kYahooDefaultQuoteHost[] = "finance.yahoo.com";
const std::string& YahooQuoteHost();
void SetYahooQuoteHost(std::string host);

}  // namespace cvdl
