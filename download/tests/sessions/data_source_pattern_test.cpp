/*
 * Runs a small web source, built on DataSourceClass, against a local fixture server and checks
 * what its sessions deliver on success, on a failed request and on a refused reply. A source reads
 * its settings from Settings() when it is created and writes them back when it is destroyed, so a
 * test saves HOST before making the source. CreateSession gives a session with its own request
 * parameters, and Start leads to Fetch, which downloads the text and hangs it under the session's
 * Data. Progress and the final error number go to the RecordingProgress attached before Start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/data_source_base.h"
#include "cvdl/library.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/net/http.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/message_loop.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace fs = std::filesystem;
namespace pa = platform::automation;
using pa::MakeRef;
using pa::Object;
using pa::Ref;
using pa::Variant;
using test_support::RecordingProgress;

// A web source of the common shape: one GET of "/quote?s=<TICKER>" from its HOST setting, the
// reply's text as the field TEXT of the item TICKER.
class CDataSourceProbe : public DataSourceClass<CDataSourceProbe> {
 public:
  CDataSourceProbe() : DataSourceClass(Describe()) {}
  // Static because the constructor calls it to feed the base class, before the base part of the
  // object exists.
  static DataSourceTraits Describe() {
    DataSourceTraits traits;
    traits.ClassName = "CDataSourceProbe";
    traits.Name = "PROBE";
    traits.Description = "Probe quotes";
    traits.Section = "PROBE/PARAMETERS";
    traits.PriceDataType = 1 + 512;
    traits.Settings = StandardSettings("Probe", "Quotes for tests", "PROBESERVER");
    // The built-in host is only a fallback: a value saved in the section replaces it, which lets a
    // test point the probe at its own server.
    traits.Settings.push_back({"HOST", 2, Variant("127.0.0.1:1"), Variant(), true});
    traits.Columns = {{"DATE", 1}, {"TEXT", 3}};
    return traits;
  }

 protected:
  // These become the parameters of a new session, with "IBM" as the default; the source's own
  // settings stay apart in its Parameters().
  std::vector<ParameterDef> RequestParameters() override {
    return {{"TICKER", 2, Variant("IBM"), Variant(), true}};
  }
  // The host comes from the source and the ticker from the session, so sessions of one source
  // share a host but can ask for different symbols.
  void Fetch(CSession* Session) override {
    const std::string host = pa::CStr(Parameters()->Item(Variant("HOST"))->Value());
    const std::string ticker = pa::CStr(Session->Parameters()->Item(Variant("TICKER"))->Value());
    const std::string text = DownloadURL(host, "/quote?s=" + ticker);
    auto field = MakeRef<CDataField>();
    field->Name("TEXT");
    field->Data(Variant(text));
    auto fields = MakeRef<CDataFields>();
    fields->Add(field.get(), Variant("TEXT"));
    // The session gets its data object before Values() is reached through it. The item's key is
    // the word TICKER, not the symbol asked for, so TextOf can find it whatever the ticker was.
    Session->Data(MakeRef<CData>().get());
    Session->Data()->Values()->Item(Variant("TICKER"))->SetValue(Variant(fields));
  }
};

class DataSourcePatternTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    dir_ = test_support::FreshTestFolder("pattern-");
    Settings()->FileName((dir_ / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    platform::system::ResetMessageLoop();
    fs::remove_all(dir_);
  }
  std::string TextOf(CSession& session) {
    auto* fields =
        dynamic_cast<CDataFields*>(session.Data()->Values()->Item(Variant("TICKER"))->Value().AsObject());
    return fields ? pa::CStr(fields->Item(Variant("TEXT"))->Data()) : "<none>";
  }

  fs::path dir_;
};

TEST(DataSourcePattern, ProgressPercentages) {
  // Halves go to the even number: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38. A
  // total of 0 gives 100, whether or not anything was read.
  const struct {
    std::int32_t read, total, percent;
  } cases[] = {{512, 2048, 25}, {0, 0, 100},       {700, 0, 100}, {1, 8, 12},
               {3, 8, 38},      {2048, 2048, 100}, {0, 10, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ProgressPercent(c.read, c.total), c.percent) << c.read << "/" << c.total;
}

TEST_F(DataSourcePatternTest, ADownloadReportsItsRequestAndHandsOverTheReply) {
  platform::net::testing::FixtureServer server;
  platform::net::testing::FixtureReply reply;
  reply.body = std::string(2048, 'q');
  server.Serve("/quote?s=MSFT", reply);
  // Has to come before the source is made, as it picks up its settings on creation; saved later,
  // the source would still ask its built-in host.
  Settings()->SaveSetting("PROBE/PARAMETERS", "HOST", server.HostWithPort());
  auto source = MakeRef<CDataSourceProbe>();
  auto session = source->CreateSession();
  ASSERT_EQ(session->Parameters()->Count(), 1);
  EXPECT_EQ(pa::CStr(session->Parameters()->Item(Variant("TICKER"))->DefaultValue()), "IBM");
  session->Parameters()->Item(Variant("TICKER"))->Value(Variant("MSFT"));
  auto recorder = MakeRef<RecordingProgress>();
  session->Progressor(recorder.get());

  session->Start();

  // The number of Progress events is left open, so the last three events are counted from the end.
  // Four is the least: Start, one Progress, DataReady and Done.
  ASSERT_GE(recorder->events.size(), 4u);
  EXPECT_EQ(recorder->events.front(), "Start");
  EXPECT_EQ(recorder->events[recorder->events.size() - 3], "Progress 100");
  EXPECT_EQ(recorder->events[recorder->events.size() - 2], "DataReady");
  EXPECT_EQ(recorder->events.back(), "Done 0");
  EXPECT_EQ(TextOf(*session), std::string(2048, 'q'));
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/quote?s=MSFT");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(DataSourcePatternTest, AFailedRequestReportsDownloadFailureAndParsesNothing) {
  Settings()->SaveSetting("PROBE/PARAMETERS", "HOST",
                          "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort()));
  auto source = MakeRef<CDataSourceProbe>();
  auto session = source->CreateSession();
  auto recorder = MakeRef<RecordingProgress>();
  session->Progressor(recorder.get());
  session->Start();
  // The failure is recorded and DataReady still follows; nothing was read.
  ASSERT_GE(recorder->events.size(), 2u);
  for (const auto& event : recorder->events)
    EXPECT_EQ(event.rfind("Progress", 0), std::string::npos) << event;
  EXPECT_EQ(recorder->events[recorder->events.size() - 2], "DataReady");
  EXPECT_EQ(recorder->events.back(), "Done " + std::to_string(kDownloadFailure));
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  EXPECT_EQ(TextOf(*session), "");
}

// A reply whose HTTP status is not 2xx is no data: the session ends with an error that names the
// status, and the page is not parsed. The requests go out named by the session's ticker.
TEST_F(DataSourcePatternTest, ARefusedReplyEndsTheSessionWithItsStatus) {
  platform::net::testing::FixtureServer server;
  Settings()->SaveSetting("PROBE/PARAMETERS", "HOST", server.HostWithPort());
  std::vector<std::string> told;
  // Records subject and status for each reply, such as "ZZZZ 404". The observer stays set until it
  // is replaced and holds told by reference, so it is cleared below before told goes away.
  platform::net::SetReplyObserver(
      [&](const std::string&, int status, const std::string&, const std::string& subject) {
        told.push_back(subject + " " + std::to_string(status));
      });
  // 404 and 410 share one text, 403 has its own, 503 is reported as a server error, and 302 and
  // 429 get the general refusal.
  const struct {
    int status;
    const char* description;
  } cases[] = {{404, "no such symbol (HTTP 404)"},  {410, "no such symbol (HTTP 410)"},
               {403, "access refused (HTTP 403)"},  {503, "server error (HTTP 503)"},
               {302, "request refused (HTTP 302)"}, {429, "request refused (HTTP 429)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    platform::net::testing::FixtureReply page;
    page.status = c.status;
    page.body = "<html>refused</html>";
    server.Serve("/quote?s=ZZZZ", page);
    auto source = MakeRef<CDataSourceProbe>();
    auto session = source->CreateSession();
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant("ZZZZ"));
    auto recorder = MakeRef<RecordingProgress>();
    session->Progressor(recorder.get());
    told.clear();
    session->Start();
    EXPECT_EQ(recorder->events.back(), "Done " + std::to_string(HttpStatusError(c.status)));
    EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
    // The error number is an HRESULT with the HTTP status in its low bits: 0x80190000 + 404
    // (0x194) gives 0x80190194, which is negative as a signed 32-bit number.
    EXPECT_EQ(session->Error().ErrorNumber, static_cast<std::int32_t>(0x80190000u) + c.status);
    EXPECT_EQ(session->Error().ErrorDescription, c.description);
    EXPECT_EQ(TextOf(*session), "");
    EXPECT_EQ(told, std::vector<std::string>{"ZZZZ " + std::to_string(c.status)});
  }
  platform::net::SetReplyObserver({});
  EXPECT_EQ(HttpStatusError(200), 0);
  EXPECT_EQ(HttpStatusError(204), 0);
  EXPECT_EQ(HttpStatusError(0), 0);
}

// Ignoring a missing session goes on without running the request or its parser on nothing.
TEST_F(DataSourcePatternTest, DownloadWithoutASessionIsReportedEvenWhenIgnored) {
  auto source = MakeRef<CDataSourceProbe>();
  // One call brings two reports, so two answers are queued: ignoring the first lets Download go on
  // until it meets the missing session again.
  script_.Answer(platform::ui::vbIgnore).Answer(platform::ui::vbIgnore);
  source->Download(nullptr);
  ASSERT_EQ(script_.History().size(), 2u);
  for (const auto& shown : script_.History()) {
    // 91 is Visual Basic's error for an object variable that is not set. The report names the
    // probe class although Download is inherited.
    EXPECT_NE(shown.prompt.find("Error: 91,"), std::string::npos) << shown.prompt;
    EXPECT_NE(shown.prompt.find("cvdl.CDataSourceProbe.CDataSource_Download"), std::string::npos)
        << shown.prompt;
  }
}

TEST_F(DataSourcePatternTest, SettingsLoadOnCreationSaveOnDestructionAndClonesReadTheSavedOnes) {
  Settings()->SaveSetting("probe/parameters", "host", "saved.example:8080");
  Settings()->SaveSetting("probe/parameters", "dataserver", "OTHER");  // locked: built-in value wins
  auto source = MakeRef<CDataSourceProbe>();
  Ref<CParameters> settings = source->Parameters();
  EXPECT_EQ(settings.get(), source->Parameters().get());
  EXPECT_EQ(pa::CStr(settings->Item(Variant("HOST"))->Value()), "saved.example:8080");
  EXPECT_EQ(pa::CStr(settings->Item(Variant("DATASERVER"))->Value()), "PROBESERVER");
  EXPECT_FALSE(settings->Item(Variant("NAME"))->Editable());

  // Changes the source in memory only; the clone made next reads the saved settings and gets the
  // old host.
  settings->Item(Variant("HOST"))->Value(Variant("changed.example"));
  Ref<CDataSource> clone = source->Clone();
  ASSERT_TRUE(dynamic_cast<CDataSourceProbe*>(clone.get()));
  EXPECT_EQ(pa::CStr(clone->Parameters()->Item(Variant("HOST"))->Value()), "saved.example:8080");
  clone = nullptr;  // saves the old value again
  // Must come after the clone is gone. Both write HOST to the same section, so the last one
  // destroyed wins; in the other order the clone's old host would overwrite the changed one.
  source = nullptr;
  EXPECT_EQ(Settings()->GetSetting("probe/parameters", "host"), "changed.example");
  EXPECT_EQ(Settings()->GetSetting("probe/parameters", "name"), "Probe");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(DataSourcePatternTest, ConstantsColumnsSearchAndCallsByName) {
  auto source = MakeRef<CDataSourceProbe>();
  EXPECT_EQ(source->Name(), "PROBE");
  EXPECT_EQ(source->Description(), "Probe quotes");
  EXPECT_EQ(source->PriceDataType(), 513);
  Ref<CDataFields> columns = source->DataFields();
  ASSERT_EQ(columns->Count(), 2);
  EXPECT_EQ(columns->Item(Variant("text"))->DataType(), 3);
  EXPECT_TRUE(columns->Item(Variant("DATE"))->Data().IsEmpty());
  EXPECT_NE(source->DataFields().get(), columns.get());  // new each time

  // The probe defines no Search, so the inherited one reports an error and, after Abort, returns
  // an empty string.
  script_.Answer(platform::ui::vbAbort);
  EXPECT_EQ(source->Search(source->Parameters().get()), "");
  ASSERT_EQ(script_.History().size(), 1u);
  EXPECT_NE(script_.History()[0].prompt.find("cvdl.CDataSourceProbe.CDataSource_Search"), std::string::npos);

  pa::ClassRegistry registry;
  CDataSourceProbe::Register(registry);
  // The class is found under "cvdl." plus its class name, and from here on the object is driven by
  // member names alone, without its C++ type.
  Ref<Object> created = registry.CreateObject("cvdl.CDataSourceProbe");
  EXPECT_EQ(pa::CStr(pa::CallByName(*created, "Name", pa::MemberKind::PropertyGet)), "PROBE");
  const Variant session = pa::CallByName(*created, "CreateSession", pa::MemberKind::Method);
  ASSERT_TRUE(session.IsObject());
  EXPECT_EQ(pa::CallByName(*session.AsObject(), "DataSource", pa::MemberKind::PropertyGet).AsObject(),
            created.get());
}

}  // namespace
}  // namespace cvdl
