// The fixture of the Yahoo quote sources' tests: a fresh settings file, the quote host pointed
// at a loopback server, and a session run with its events recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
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
#include "platform/automation/convert.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/message_loop.h"

namespace cvdl::yahoo_test {

namespace pa = platform::automation;
using Strings = std::vector<std::string>;

inline platform::net::testing::FixtureReply Reply(std::string body, const char* type = "text/html") {
  platform::net::testing::FixtureReply reply;
  reply.body = std::move(body);
  reply.content_type = type;
  return reply;
}

// The fields of a result item; nullptr when the item is missing or holds no object.
inline CDataFields* Item(CData* data, const char* key) {
  if (!data || !data->Values()->Exists(pa::Variant(key))) return nullptr;
  return dynamic_cast<CDataFields*>(data->Values()->Item(pa::Variant(key))->Value().AsObject());
}

inline Strings Names(CDataFields* fields) {
  Strings names;
  for (std::int32_t i = 1; fields && i <= fields->Count(); ++i)
    names.push_back(fields->Item(pa::Variant(i))->Name());
  return names;
}

class QuoteSourceTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    dir_ = test_support::FreshTestFolder("yahoo-");
    Settings()->FileName((dir_ / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
    saved_host_ = HostOf(SourceHost::YahooQuote);
    SetHost(SourceHost::YahooQuote, server_.HostWithPort());
  }
  void TearDown() override {
    SetHost(SourceHost::YahooQuote, saved_host_);
    LibraryTest::TearDown();
    platform::system::ResetMessageLoop();
    std::filesystem::remove_all(dir_);
  }

  // One download of `source` for `ticker`; the events reach `recorder_`.
  pa::Ref<CSession> Run(CDataSource& source, const std::string& ticker) {
    pa::Ref<CSession> session = source.CreateSession();
    session->Parameters()->Item(pa::Variant("TICKER"))->Value(pa::Variant(ticker));
    recorder_ = pa::MakeRef<test_support::RecordingProgress>();
    recorder_->expected_caller = session.get();
    session->Progressor(recorder_.get());
    session->Start();
    return session;
  }
  Strings Targets() const {
    Strings targets;
    for (const auto& request : server_.Requests()) targets.push_back(request.target);
    return targets;
  }

  platform::net::testing::FixtureServer server_;
  pa::Ref<test_support::RecordingProgress> recorder_;
  std::filesystem::path dir_;
  std::string saved_host_;
};

// The fixture of one source: `source_` is made for each test and released, with the data it read
// last, before the base's tear-down checks what is left.
template <class Source>
class SourceTest : public QuoteSourceTest {
 protected:
  void SetUp() override {
    QuoteSourceTest::SetUp();
    source_ = pa::MakeRef<Source>();
  }
  void TearDown() override {
    data_ = nullptr;
    source_ = nullptr;
    QuoteSourceTest::TearDown();
  }

  pa::Ref<Source> source_;
  pa::Ref<CData> data_;
};

// A quote-page source's fixture: `Read` parses a page without a request and gives its fields.
template <class Source>
class PageSourceTest : public SourceTest<Source> {
 protected:
  CDataFields* Read(const std::string& page) {
    this->data_ = this->source_->ParsePage(page);
    return Item(this->data_.get(), "TICKER");
  }
};

}  // namespace cvdl::yahoo_test
