// Fixture of the option-chain run's tests: the real download manager from its server with the
// CBOE source pointed at a loopback fixture server (registry value CboeHost), results built by
// name through the download library's own classes, and helpers that read a row's status and a
// destination sheet back.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "common/testing/run_fixture.h"
#include "options/windows.h"
#include "options_test_support.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/safearray.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/registry.h"

namespace options::testing {

namespace ps = platform::system;
using common::testing::FakeOutcome;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;

inline constexpr const char* kCboeTarget = "/DelayedQuote/QuoteTableDownload.aspx";

inline std::string RunFixture(const std::string& name) {
  std::ifstream in(std::string(OPTIONS_RUN_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RunTest : public OptionsTest {
 protected:
  void SetUp() override {
    UseServers();
    OptionsTest::SetUp();
    common::testing::SetDownloadHost("CboeHost", server_.HostWithPort());
    common::testing::SetDownloadHost("InoQuoteHost", server_.HostWithPort());
  }
  void TearDown() override {
    OptionsTest::TearDown();
    common::testing::ClearDownloadHosts();
  }
  void ServeCboe(int delay_ms = 0, long close_after = -1) {
    FixtureReply reply;
    reply.body = RunFixture("cboe_IBM.dat");
    reply.content_type = "application/x-unknown";
    reply.delay_ms = delay_ms;
    reply.close_after = close_after;
    server_.Serve(kCboeTarget, reply);
  }

  // The chain of the fixture reply, downloaded through a CBOE session of the real manager.
  Variant CboeData() {
    ServeCboe();
    return DownloadCboe();
  }
  // The chain of whatever the fixture server now serves at the CBOE address.
  Variant DownloadCboe() {
    Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
    const Variant source = common::FindSourceByName(*manager, "CBOE");
    const Variant session = pa::CallByName(*source.AsObject(), "CreateSession", pa::MemberKind::Method);
    common::SetParameter(common::ObjectIn(common::Get(*session.AsObject(), "Parameters")), "TICKER",
                         Variant("IBM"));
    pa::CallByName(*session.AsObject(), "Start", pa::MemberKind::Method);
    return common::Get(*session.AsObject(), "Data");
  }

  // A result item of these fields built by name through the download library's classes.
  using Fields = std::vector<std::pair<std::string, Variant>>;
  static Ref<pa::Object> MakeFields(const Fields& fields) {
    Ref<pa::Object> list = pa::CreateObject("cvdl.CDataFields");
    for (const auto& [name, data] : fields) {
      Ref<pa::Object> field = pa::CreateObject("cvdl.CDataField");
      pa::CallByName(*field, "Name", pa::MemberKind::PropertyLet, Variant(name));
      pa::CallByName(*field, "Data", pa::MemberKind::PropertyLet, data);
      pa::CallByName(*list, "Add", pa::MemberKind::Method, Variant(field), Variant(name));
    }
    return list;
  }
  static Ref<pa::Object> MakeData(const std::vector<std::pair<std::string, Ref<pa::Object>>>& items) {
    Ref<pa::Object> data = pa::CreateObject("cvdl.CData");
    pa::Object& values = common::ObjectIn(common::Get(*data, "Values"));
    for (const auto& [name, fields] : items) {
      const Variant item = pa::CallByName(values, "Item", pa::MemberKind::Method, Variant(name));
      pa::CallByName(*item.AsObject(), "Value", pa::MemberKind::PropertySet, Variant(fields));
    }
    return data;
  }
  static Variant Column(std::vector<Variant> values) {
    auto array = pa::SafeArray::Vector(0, static_cast<std::int32_t>(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i) array.Set(static_cast<std::int32_t>(i), values[i]);
    return Variant(std::move(array));
  }

  ProgressBarWindow& Window() { return TheProgressWindow(); }
  // The window ready to write onto the active workbook, as a run has it.
  ProgressBarWindow& Writer() {
    ProgressBarWindow& window = Window();
    window.Owner(controller_.get());
    return window;
  }

  // A row's status without its time stamp, and its colour index.
  std::string Status(int row) {
    const std::string text = Cell(*book_->FindSheet(kSettingsSheet), ("F" + std::to_string(row)).c_str());
    return text.size() >= 9 ? text.substr(9) : text;
  }
  int StatusColour(int row) {
    return pa::CLng(
        book_->FindSheet(kSettingsSheet)->Range(Variant("F" + std::to_string(row)))->Font()->ColorIndex());
  }
  std::string At(const std::string& sheet, const std::string& address) {
    return pa::CStr(book_->FindSheet(sheet)->Range(Variant(address))->Value());
  }

  FixtureServer server_;
};

}  // namespace options::testing
