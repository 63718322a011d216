// Fixture of the batch-run tests: a project whose rows download YAHOOHIST price histories from a
// loopback fixture server (the registry value YahooHistoryHost points the download library at
// it), with helpers that serve a ticker's daily rows and read back a row's status and sheet.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../../tests/massivo_test_support.h"
#include "common/testing/run_fixture.h"
#include "massivo/windows.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/dates.h"
#include "platform/system/registry.h"

namespace massivo::testing {

namespace ps = platform::system;
namespace rt = platform::runtime;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

// One daily record of a fixture reply.
struct DayRecord {
  double date;
  double open, high, low, close, volume, adjusted;
};

// Records for consecutive days from `first`, the closes 10, 11, 12, ...
inline std::vector<DayRecord> Days(double first, int count, double close = 10) {
  std::vector<DayRecord> days;
  for (int i = 0; i < count; ++i)
    days.push_back({first + i, close + i - 0.5, close + i + 1, close + i - 1, close + i, 1000.0 * (i + 1),
                    close + i - 0.25});
  return days;
}

class RunTest : public MassivoTest {
 protected:
  void SetUp() override {
    UseServers();
    MassivoTest::SetUp();
    common::testing::SetDownloadHost("YahooHistoryHost", server_.HostWithPort());
  }
  void TearDown() override {
    MassivoTest::TearDown();
    common::testing::ClearDownloadHosts();
  }

  // The request target of a daily history of the ticker from `start` to `end`.
  static std::string HistoryTarget(const std::string& ticker, double start, double end,
                                   char periodicity = 'd') {
    const rt::DateParts s = rt::SplitDate(start), e = rt::SplitDate(end);
    char query[160];
    std::snprintf(query, sizeof query, "&s=%s&a=%d&b=%d&c=%d&d=%d&e=%d&f=%d&g=%c&ignore=.csv", ticker.c_str(),
                  s.month - 1, s.day, s.year, e.month - 1, e.day, e.year, periodicity);
    return "/table.csv?" + std::string(query);
  }
  // The service's reply for the records: header, then newest first.
  static std::string HistoryReply(const std::vector<DayRecord>& days) {
    std::string body = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
      const rt::DateParts d = rt::SplitDate(it->date);
      char line[160];
      std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%.0f,%.2f\n", d.year, d.month,
                    d.day, it->open, it->high, it->low, it->close, it->volume, it->adjusted);
      body += line;
    }
    return body;
  }
  void ServeHistory(const std::string& ticker, double start, double end, const std::vector<DayRecord>& days) {
    FixtureReply reply;
    reply.body = HistoryReply(days);
    reply.content_type = "text/csv";
    server_.Serve(HistoryTarget(ticker, start, end), reply);
  }

  // The status cell of a ticker row, without its time stamp.
  std::string Status(ph::Worksheet& settings, int row) {
    const std::string text = pa::CStr(settings.Cells(row, 11)->Value());
    return text.size() >= 9 ? text.substr(9) : text;
  }
  int StatusColour(ph::Worksheet& settings, int row) {
    return pa::CLng(settings.Cells(row, 11)->Font()->ColorIndex());
  }
  // A cell's value as text ("" when empty).
  std::string Cell(const std::string& sheet, const std::string& address) {
    return pa::CStr(book_->FindSheet(sheet)->Range(Variant(address))->Value());
  }

  ProgressBarWindow& Window() { return TheProgressWindow(); }

  FixtureServer server_;
};

}  // namespace massivo::testing
