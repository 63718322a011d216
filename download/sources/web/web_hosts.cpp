/*
 * Keeps one replaceable host name per source for the whole process. Each starts as its default on
 * first use; a setter overwrites the string in place, so a reference obtained earlier from the
 * getter shows the new host.
 */
#include <utility>

#include "cvdl/web_hosts.h"

namespace cvdl {

namespace {

std::string& Cboe() {
  static std::string host = kCboeDefaultHost;
  return host;
}
std::string& Google() {
  static std::string host = kGoogleDefaultHistoryHost;
  return host;
}
std::string& Pifin() {
  static std::string host = kPifinDefaultHost;
  return host;
}

}  // namespace

const std::string& CboeHost() { return Cboe(); }
void SetCboeHost(std::string host) { Cboe() = std::move(host); }
const std::string& GoogleHistoryHost() { return Google(); }
void SetGoogleHistoryHost(std::string host) { Google() = std::move(host); }
const std::string& PifinHost() { return Pifin(); }
void SetPifinHost(std::string host) { Pifin() = std::move(host); }

}  // namespace cvdl
