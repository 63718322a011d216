// A DDE server for tests: publishes items of one service and topic from a table of raw bytes,
// answers requests and advise links, pushes a new value to the linked clients, and records the
// transactions it saw ("CONNECT", "REQUEST 12.5", "ADVSTART BID", "ADVSTOP BID").
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/dde.h"

namespace platform::net::testing {

class DdeTestServer {
 public:
  DdeTestServer(std::string service, std::string topic)
      : service_(std::move(service)), topic_(std::move(topic)) {
    namespace dde = platform::net::dde;
    dde::DdeInitialize(
        &instance_,
        [this](std::uint32_t type, std::uint32_t format, std::uint32_t, std::uint32_t hsz1,
               std::uint32_t hsz2, std::uint32_t, std::uintptr_t,
               std::uintptr_t) { return Answer(type, format, hsz1, hsz2); },
        0, 0);
    service_hsz_ = dde::DdeCreateStringHandle(instance_, service_, dde::CP_WINANSI);
    registered_ = dde::DdeNameService(instance_, service_hsz_, 0, dde::DNS_REGISTER) != 0;
  }
  ~DdeTestServer() { platform::net::dde::DdeUninitialize(instance_); }
  DdeTestServer(const DdeTestServer&) = delete;
  DdeTestServer& operator=(const DdeTestServer&) = delete;

  bool Registered() const { return registered_; }
  std::uint32_t Instance() const { return instance_; }

  // Sets the item's bytes (as the server hands them out, terminators and all).
  void Set(const std::string& item, std::string bytes) { items_[item] = std::move(bytes); }
  // Sets the item and sends it to each client with a link on it.
  void Push(const std::string& item, std::string bytes) {
    namespace dde = platform::net::dde;
    Set(item, std::move(bytes));
    const auto topic = dde::DdeCreateStringHandle(instance_, topic_, dde::CP_WINANSI);
    const auto hsz = dde::DdeCreateStringHandle(instance_, item, dde::CP_WINANSI);
    dde::DdePostAdvise(instance_, topic, hsz);
    dde::DdeFreeStringHandle(instance_, topic);
    dde::DdeFreeStringHandle(instance_, hsz);
  }

  std::vector<std::string> log;

 private:
  std::uint32_t Answer(std::uint32_t type, std::uint32_t format, std::uint32_t hsz1, std::uint32_t hsz2) {
    namespace dde = platform::net::dde;
    const std::string name1 = dde::DdeQueryString(instance_, hsz1);
    const std::string name2 = dde::DdeQueryString(instance_, hsz2);
    switch (type) {
      case dde::XTYP_CONNECT:
        log.push_back("CONNECT " + name1);
        return Lower(name1) == Lower(topic_) ? 1 : 0;
      case dde::XTYP_REQUEST:
      case dde::XTYP_ADVREQ: {
        if (type == dde::XTYP_REQUEST) log.push_back("REQUEST " + name2);
        if (format != dde::CF_TEXT) return 0;
        auto it = items_.find(name2);
        if (it == items_.end()) return 0;
        return dde::DdeCreateDataHandle(instance_, reinterpret_cast<const std::uint8_t*>(it->second.data()),
                                        static_cast<std::uint32_t>(it->second.size()), 0, hsz2, format, 0);
      }
      case dde::XTYP_ADVSTART:
        log.push_back("ADVSTART " + name2);
        return items_.count(name2) ? 1 : 0;
      case dde::XTYP_ADVSTOP:
        log.push_back("ADVSTOP " + name2);
        return 0;
      default:
        return 0;
    }
  }

  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string service_;
  std::string topic_;
  std::uint32_t instance_ = 0;
  std::uint32_t service_hsz_ = 0;
  bool registered_ = false;
  std::map<std::string, std::string> items_;
};

}  // namespace platform::net::testing
