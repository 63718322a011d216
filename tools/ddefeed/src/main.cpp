// marketbook-ddefeed: publishes quote items as a DDE service, so that the download library's DDE
// source can be tried against a quote program running beside the host.
//
//   marketbook-ddefeed [--service NAME] [--topic NAME] [--values FILE] [--tick MS]
//                      [--ready-file FILE] [ITEM=VALUE...]
//
// Items come from FILE (one "ITEM VALUE" or "ITEM=VALUE" a line, # comments) and from the
// arguments. On every tick each item whose value is a number moves by a small step, and the
// clients that hold a link on it get the new value. Values go out as text ending in CR LF and a
// zero byte. Runs until SIGTERM or SIGINT; --ready-file gets the socket's path once it serves.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/net/dde.h"
#include "platform/system/message_loop.h"

namespace dde = platform::net::dde;

namespace {

volatile std::sig_atomic_t stop = 0;
void OnSignal(int) { stop = 1; }

struct Item {
  std::string text;
  std::optional<double> number;
  int decimals = 2;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// "12.50" is a number with two decimals; anything that is not wholly a number stays text.
Item MakeItem(const std::string& value) {
  Item item;
  item.text = value;
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (!value.empty() && end && *end == '\0') {
    item.number = number;
    const auto dot = value.find('.');
    item.decimals = dot == std::string::npos ? 0 : static_cast<int>(value.size() - dot - 1);
  }
  return item;
}

bool AddItem(std::map<std::string, Item>& items, const std::string& line) {
  auto split = line.find('=');
  if (split == std::string::npos) split = line.find_first_of(" \t");
  if (split == std::string::npos) return false;
  const std::string name = Trim(line.substr(0, split));
  if (name.empty() || name.size() > 255) return false;
  items[Lower(name)] = MakeItem(Trim(line.substr(split + 1)));
  return true;
}

std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string service = "MBFEED";
  std::string topic = "QUOTES";
  std::string ready_file;
  int tick_ms = 500;
  std::map<std::string, Item> items;
  std::map<std::string, std::string> spelling;  // item names as first given
  auto usage = [] {
    std::cerr << "usage: marketbook-ddefeed [--service NAME] [--topic NAME] [--values FILE] [--tick MS]\n"
                 "                          [--ready-file FILE] [ITEM=VALUE...]\n";
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--help" || a == "-h") return usage(), 0;
    if (a == "--service" || a == "--topic" || a == "--values" || a == "--tick" || a == "--ready-file") {
      const auto v = value();
      if (!v) return usage();
      if (a == "--service") service = *v;
      if (a == "--topic") topic = *v;
      if (a == "--ready-file") ready_file = *v;
      if (a == "--tick") {
        tick_ms = std::atoi(v->c_str());
        if (tick_ms < 1) return std::cerr << "marketbook-ddefeed: --tick needs a number of milliseconds\n", 2;
      }
      if (a == "--values") {
        struct stat info {};
        if (::stat(v->c_str(), &info) == 0 && !S_ISREG(info.st_mode))
          return std::cerr << "marketbook-ddefeed: cannot read " << *v << ": it is no file\n", 1;
        std::ifstream in(*v);
        if (!in) return std::cerr << "marketbook-ddefeed: cannot read " << *v << "\n", 1;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
          ++number;
          line = Trim(line);
          if (line.empty() || line[0] == '#') continue;
          if (!AddItem(items, line))
            return std::cerr << "marketbook-ddefeed: " << *v << ":" << number << ": not ITEM VALUE\n", 1;
        }
      }
      continue;
    }
    if (!a.empty() && a[0] == '-') return usage();
    if (a.find('=') == std::string::npos || !AddItem(items, a)) return usage();
  }

  dde::DWORD instance = 0;
  const auto callback = [&](dde::UINT type, dde::UINT format, dde::HCONV, dde::HSZ hsz1, dde::HSZ hsz2,
                            dde::HDDEDATA, std::uintptr_t, std::uintptr_t) -> dde::HDDEDATA {
    const std::string name1 = dde::DdeQueryString(instance, hsz1);
    const std::string name2 = Lower(dde::DdeQueryString(instance, hsz2));
    switch (type) {
      case dde::XTYP_CONNECT:
        return Lower(name1) == Lower(topic) ? 1 : 0;
      case dde::XTYP_ADVSTART:
        return format == dde::CF_TEXT && items.count(name2) ? 1 : 0;
      case dde::XTYP_REQUEST:
      case dde::XTYP_ADVREQ: {
        auto it = items.find(name2);
        if (format != dde::CF_TEXT || it == items.end()) return 0;
        std::string bytes = it->second.text + "\r\n";
        bytes.push_back('\0');
        return dde::DdeCreateDataHandle(instance, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        static_cast<dde::DWORD>(bytes.size()), 0, hsz2, format, 0);
      }
      default:
        return 0;
    }
  };
  // Where the service listens: found once, before anything is served; a refused runtime folder
  // (another user's, open to others) ends the feed with its reason.
  std::string socket_path;
  try {
    socket_path = dde::LocalServicePath(service);
  } catch (const platform::automation::Error& e) {
    std::cerr << "marketbook-ddefeed: cannot serve " << service << ": " << e.Description() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "marketbook-ddefeed: cannot serve " << service << ": " << e.what() << "\n";
    return 1;
  }
  if (dde::DdeInitialize(&instance, callback, 0, 0) != dde::DMLERR_NO_ERROR) {
    std::cerr << "marketbook-ddefeed: no DDE instance\n";
    return 1;
  }
  const dde::HSZ service_handle = dde::DdeCreateStringHandle(instance, service, dde::CP_WINANSI);
  if (!service_handle || !dde::DdeNameService(instance, service_handle, 0, dde::DNS_REGISTER)) {
    std::cerr << "marketbook-ddefeed: cannot serve " << service << " at " << socket_path
              << " (another feed, or the path is too long)\n";
    dde::DdeUninitialize(instance);
    return 1;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::cout << "serving " << service << "|" << topic << " at " << socket_path << std::endl;
  if (!ready_file.empty()) std::ofstream(ready_file) << socket_path << "\n";

  const dde::HSZ topic_handle = dde::DdeCreateStringHandle(instance, topic, dde::CP_WINANSI);
  long ticks = 0;
  dde::DWORD next = platform::system::GetTickCount() + static_cast<dde::DWORD>(tick_ms);
  while (!stop) {
    const auto now = platform::system::GetTickCount();
    const auto wait = static_cast<std::int32_t>(next - now);
    if (wait > 0) {
      dde::WaitForDdeActivity(wait < 50 ? wait : 50);
      platform::system::DoEvents();
      continue;
    }
    next += static_cast<dde::DWORD>(tick_ms);
    ++ticks;
    for (auto& [name, item] : items) {
      if (!item.number) continue;
      // A small, steady walk: up twice, down once.
      const double step = (ticks % 3 == 0 ? -1.0 : 1.0) / (item.decimals > 0 ? 100.0 : 1.0);
      *item.number += step;
      item.text = Format(*item.number, item.decimals);
      const dde::HSZ h = dde::DdeCreateStringHandle(instance, name, dde::CP_WINANSI);
      dde::DdePostAdvise(instance, topic_handle, h);
      dde::DdeFreeStringHandle(instance, h);
    }
  }
  dde::DdeUninitialize(instance);
  return 0;
}
