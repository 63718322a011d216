// The fixture of the web source tests: a fresh settings file, a loopback server that the CBOE,
// Google and Pifin hosts and the maker's version host point at, error reports through message
// boxes a script answers, and helpers that read the result items back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "cvdl/version_check.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/net/http.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/event_log.h"
#include "platform/system/message_loop.h"
#include "platform/system/registry.h"

namespace cvdl::web_test {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;
using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

inline const std::string kFailed = "Done " + std::to_string(kDownloadFailure);

inline FixtureReply Reply(std::string body, std::string content_type = "text/plain") {
  FixtureReply reply;
  reply.body = std::move(body);
  reply.content_type = std::move(content_type);
  return reply;
}

// The record a reply that is no table of the service's leaves.
inline void ExpectInvalidDataFormat(const cvdlSessionError& error) {
  EXPECT_EQ(error.ErrorType, cvdlSessionErrorParsing);
  EXPECT_EQ(error.ErrorNumber, -1);
  EXPECT_EQ(error.ErrorDescription, "Invalid data format");
}

// The item's fields, or nullptr when the data or the item are missing.
inline CDataFields* Item(CSession* session, const char* key) {
  const Ref<CData> data = session->Data();
  if (!data || !data->Values()->Exists(Variant(key))) return nullptr;
  return dynamic_cast<CDataFields*>(data->Values()->Item(Variant(key))->Value().AsObject());
}

// The keys of a result's items, in the order they were made.
inline Strings ItemNames(CData* data) {
  Strings out;
  const Ref<pa::Collection> items = data->Values()->NewEnum();
  for (const Variant& item : *items) out.push_back(dynamic_cast<CParameter*>(item.AsObject())->Name());
  return out;
}

inline Strings Names(CDataFields* fields) {
  Strings out;
  for (std::int32_t i = 1; i <= fields->Count(); ++i) out.push_back(fields->Item(Variant(i))->Name());
  return out;
}

inline std::vector<Variant> Column(CDataFields* fields, const char* name) {
  const Variant data = fields->Item(Variant(name))->Data();
  EXPECT_TRUE(data.IsArray()) << name;
  if (!data.IsArray()) return {};
  EXPECT_EQ(data.Array().LBound(), 0) << name;
  const auto elements = data.Array().Elements();
  return {elements.begin(), elements.end()};
}

inline Numbers Doubles(CDataFields* fields, const char* name) {
  Numbers out;
  for (const Variant& v : Column(fields, name)) out.push_back(pa::CDbl(v));
  return out;
}

inline Strings Texts(CDataFields* fields, const char* name) {
  Strings out;
  for (const Variant& v : Column(fields, name)) out.push_back(pa::CStr(v));
  return out;
}

// PCQuote reads its host from the registry at each download. By value: the form of every host
// setter in the frame tests' table.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
inline void SetPCQuoteHost(std::string host) {
  namespace ps = platform::system;
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
            ps::ERROR_SUCCESS);
  ASSERT_EQ(ps::RegWriteString(key, kPCQuoteHostValue, host, ps::REG_SZ), ps::ERROR_SUCCESS);
  ps::RegCloseKey(key);
}

// The warnings the event log gets.
class WarningRecorder : public platform::system::EventLogSink {
 public:
  void Write(platform::system::EventType type, std::string_view, std::string_view text) override {
    if (type == platform::system::EventType::Warning) texts.emplace_back(text);
  }
  Strings texts;
};

class WebSourceTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    dir_ = test_support::FreshTestFolder("web-");
    Settings()->FileName((dir_ / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
    saved_maker_ = HostOf(SourceHost::MakerWeb);
    SetHost(SourceHost::MakerWeb, server_.HostWithPort());
    SetHost(SourceHost::Cboe, server_.HostWithPort());
    SetHost(SourceHost::GoogleHistory, server_.HostWithPort());
    SetHost(SourceHost::Pifin, server_.HostWithPort());
    SetHost(SourceHost::IVolatility, server_.HostWithPort());
    SetPCQuoteHost(server_.HostWithPort());
    platform::system::SetEventLogSink(warnings_);
  }
  void TearDown() override {
    platform::system::SetEventLogSink(nullptr);
    SetHost(SourceHost::MakerWeb, saved_maker_);
    SetHost(SourceHost::Cboe, DefaultHost(SourceHost::Cboe));
    SetHost(SourceHost::GoogleHistory, DefaultHost(SourceHost::GoogleHistory));
    SetHost(SourceHost::Pifin, DefaultHost(SourceHost::Pifin));
    SetHost(SourceHost::IVolatility, DefaultHost(SourceHost::IVolatility));
    platform::net::ClearHostMap();
    LibraryTest::TearDown();
    platform::system::ResetMessageLoop();
    std::filesystem::remove_all(dir_);
  }

  // One download through a new session of `source` with the request values given; the
  // session's reports reach `recorder_`.
  Ref<CSession> Run(CDataSource& source, std::initializer_list<std::pair<const char*, Variant>> values) {
    Ref<CSession> session = source.CreateSession();
    for (const auto& [name, value] : values) session->Parameters()->Item(Variant(name))->Value(value);
    recorder_ = MakeRef<test_support::RecordingProgress>();
    recorder_->expected_caller = session.get();
    session->Progressor(recorder_.get());
    session->Start();
    return session;
  }

  // The requests the server got, as "METHOD target".
  Strings Targets() const {
    Strings out;
    for (const auto& request : server_.Requests()) out.push_back(request.method + " " + request.target);
    return out;
  }

  FixtureServer server_;
  std::shared_ptr<WarningRecorder> warnings_ = std::make_shared<WarningRecorder>();
  Ref<test_support::RecordingProgress> recorder_;
  std::filesystem::path dir_;
  std::string saved_maker_;
};

}  // namespace cvdl::web_test
