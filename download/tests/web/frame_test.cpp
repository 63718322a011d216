// What the five web sources do alike, checked over all of them in one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "cvdl/source_hosts.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/ui/msgbox.h"
#include "web_test_support.h"

namespace cvdl::web_test {
namespace {

// One row per source. Each test loops over the rows with a SCOPED_TRACE of class_name, so a
// failure names its source, and a new source gets all these checks from one more row.
struct SourceCase {
  const char* class_name;
  std::function<Ref<CDataSource>()> make;
  DataSourceTraits (*describe)();
  const char* section;
  // Points the source at a host and names the path it asks there.
  void (*set_host)(std::string);
  const char* path;
  // Whether Clone carries the caller's account over (the one source that keeps one).
  bool clone_keeps_account;
};

// Points the source of that host elsewhere, as SetPCQuoteHost does PCQuote.
template <SourceHost kHost>
void SetHostOf(std::string host) {
  // The host is a template argument because set_host is a plain function pointer, which cannot
  // carry a captured value. Each instantiation is a separate function with the signature of
  // SetPCQuoteHost.
  SetHost(kHost, std::move(host));
}

// Converts to the base reference here, so that the factories of five unrelated classes share one
// signature and fit the make column.
template <class T>
Ref<CDataSource> Make() {
  return Ref<CDataSource>(MakeRef<T>());
}

const SourceCase kSources[] = {
    {"CDataSourcePCQuote", &Make<CDataSourcePCQuote>, &CDataSourcePCQuote::Describe, "PCQUOTE/PARAMETERS",
     &SetPCQuoteHost, "/cgi-bin/chartivo.exe", true},
    {"CDataSourcePifin", &Make<CDataSourcePifin>, &CDataSourcePifin::Describe, "PIFIN/PARAMETERS",
     &SetHostOf<SourceHost::Pifin>, "/cgi-bin/pifin/q.php", false},
    {"CDataSourceCBOE", &Make<CDataSourceCBOE>, &CDataSourceCBOE::Describe, "CBOE/PARAMETERS",
     &SetHostOf<SourceHost::Cboe>, "/DelayedQuote/QuoteTableDownload.aspx", false},
    {"CDataSourceIVolatility", &Make<CDataSourceIVolatility>, &CDataSourceIVolatility::Describe,
     "IVOLATILITY/PARAMETERS", &SetHostOf<SourceHost::IVolatility>, "/options.j", false},
    {"CDataSourceGoogleHitorical", &Make<CDataSourceGoogleHitorical>, &CDataSourceGoogleHitorical::Describe,
     "GOOGLEHIST/PARAMETERS", &SetHostOf<SourceHost::GoogleHistory>, "/finance/historical", false},
};

// The parameters in their order (Item looks up keys only).
std::vector<Ref<CParameter>> ParameterList(CParameters* parameters) {
  std::vector<Ref<CParameter>> out;
  const Ref<pa::Collection> items = parameters->NewEnum();
  // An item that is not a CParameter would come out as a null reference, since the pointer form of
  // dynamic_cast does not throw.
  for (const Variant& item : *items) out.emplace_back(dynamic_cast<CParameter*>(item.AsObject()));
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class WebFrameTest : public WebSourceTest {
 protected:
  // The reports of one download of `source` for the ticker "X".
  Strings Events(CDataSource& source) {
    // Run starts a session of the source. The tests below compare the whole event list after
    // earlier downloads, so it must hold the reports of this run alone.
    Run(source, {{"TICKER", Variant("X")}});
    return recorder_->events;
  }
};

TEST_F(WebFrameTest, WithoutAManagerEveryParameterReportsItsLoad) {
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.class_name);
    ResetLibraryState();  // no settings file loaded
    ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    const std::size_t settings = c.describe().Settings.size();
    // Each failure opens a dialog that needs a scripted answer. A source with four settings takes
    // eight: four while it is built and four when it is released.
    for (std::size_t i = 0; i < 2 * settings; ++i) script_.Answer(platform::ui::vbAbort);  // load, then save
    // The baseline is taken after the reset and before the source is built, so the differences
    // below count only what this source reported.
    const std::size_t before = Reports().size();
    Ref<CDataSource> source = c.make();
    const Strings reports = Reports();
    const std::int32_t count = source->Parameters()->Count();
    ASSERT_EQ(reports.size() - before, static_cast<std::size_t>(count));
    for (std::size_t i = before; i < reports.size(); ++i)
      EXPECT_TRUE(Contains(reports[i], "Object not properly initialized")) << reports[i];
    // The constants hold all the same.
    const DataSourceTraits traits = dynamic_cast<CDataSourceBase&>(*source).SourceTraits();
    EXPECT_EQ(source->Name(), traits.Name);
    EXPECT_EQ(source->PriceDataType(), traits.PriceDataType);
    // Settings.back() is compared with DATASERVER, so each source has to describe that parameter
    // last. A setting added after it would break this check.
    EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("DATASERVER"))->Value()),
              pa::CStr(traits.Settings.back().Default));
    // Dropping the last reference destroys the source, and that is when it saves its settings. The
    // count on the next line depends on this happening first.
    source = nullptr;
    EXPECT_EQ(Reports().size(), before + 2 * settings);  // each save fails the same way
  }
}

TEST_F(WebFrameTest, TheFixedParametersKeepTheirBuiltInValues) {
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.class_name);
    // Written before the source is built, so that its load could pick the values up. The fixed
    // parameters must show neither this "Other" nor the later "Changed".
    for (const char* name : {"NAME", "DESCRIPTION", "DATASERVER"})
      Settings()->SaveSetting(c.section, name, "Other");
    const Ref<CDataSource> source = c.make();
    const DataSourceTraits traits = dynamic_cast<CDataSourceBase&>(*source).SourceTraits();
    const Ref<CParameters> parameters = source->Parameters();
    EXPECT_EQ(source->Parameters(), parameters);  // the collection itself, not a copy
    for (const ParameterDef& def : traits.Settings) {
      if (def.Editable) continue;
      const Ref<CParameter> parameter = parameters->Item(Variant(def.Name));
      // The assignment is ignored without an error: the value stays at its default, and the check
      // after the loop finds no report.
      parameter->Value(Variant("Changed"));
      EXPECT_EQ(pa::CStr(parameter->Value()), pa::CStr(def.Default)) << def.Name;
      EXPECT_EQ(parameter->ParameterType(), cvdlParameterTypeString) << def.Name;
      EXPECT_FALSE(parameter->Editable()) << def.Name;
    }
    EXPECT_EQ(ParameterList(parameters.get()).front()->Name(), "NAME");
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WebFrameTest, CloneMakesAFreshObjectOfTheClass) {
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.class_name);
    const Ref<CDataSource> source = c.make();
    // Parameters that are not editable ignore this, so only the editable ones now hold the marker
    // text.
    for (const Ref<CParameter>& parameter : ParameterList(source->Parameters().get()))
      parameter->Value(Variant("changed in memory"));
    const Ref<CDataSource> clone = source->Clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), source.get());
    EXPECT_EQ(clone->GetClassInfo()->Name(), c.class_name);
    EXPECT_NE(clone->Parameters(), source->Parameters());
    // A source that carries its account over may rightly show the marker in its clone, so the
    // value check is skipped for it. The checks on identity and class above still apply.
    if (c.clone_keeps_account) continue;
    // Nothing of the first object goes over: the clone holds what the settings hold.
    for (const Ref<CParameter>& parameter : ParameterList(clone->Parameters().get()))
      EXPECT_NE(pa::CStr(parameter->Value()), "changed in memory") << parameter->Name();
  }
}

TEST_F(WebFrameTest, SearchIsNotImplemented) {
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.class_name);
    const Ref<CDataSource> source = c.make();
    const std::size_t before = Reports().size();
    // Search raises its error through a dialog. One answer is queued for the one report expected,
    // and after Ignore the call returns an empty string.
    script_.Answer(platform::ui::vbIgnore);
    EXPECT_EQ(source->Search(source->Parameters().get()), "");
    const Strings reports = Reports();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_TRUE(Contains(reports.back(), std::to_string(pa::errnum::NotImplemented))) << reports.back();
  }
}

TEST_F(WebFrameTest, TransfersReportTheirProgressAndFailures) {
  const std::string body = "abcdefgh";
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.class_name);
    const Ref<CDataSource> source = c.make();
    // The percentage is rounded with halves to the even number: 1 of 8 bytes is 12.5 and gives 12,
    // while 3 of 8 is 37.5 and gives 38. A chunked reply announces no total length, so the only
    // percentage it can report is 100.
    const struct {
      long close_after;
      bool chunked;
      const char* progress;
    } transfers[] = {{1, false, "Progress 12"}, {3, false, "Progress 38"}, {-1, true, "Progress 100"}};
    for (const auto& t : transfers) {
      FixtureReply reply = Reply(body, "application/x-unknown");
      reply.close_after = t.close_after;
      reply.chunked = t.chunked;
      // The eight bytes go out as chunks of 3, 3 and 2, so the chunked case covers several
      // arrivals and still may not report a percentage in between.
      reply.chunk_size = 3;
      server_.Serve(c.path, reply);
      const Strings events = Events(*source);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.front(), "Start");
      EXPECT_NE(std::find(events.begin(), events.end(), t.progress), events.end()) << t.progress;
      // Only the cut transfers must end in failure. How the whole one ends is left open, because
      // the body is no table that a source could read.
      if (t.close_after >= 0) {
        EXPECT_EQ(events.back(), kFailed);
      }
      if (t.chunked) {
        for (const std::string& event : events) {
          if (event.rfind("Progress", 0) == 0) {
            EXPECT_EQ(event, "Progress 100");
          }
        }
      }
      EXPECT_EQ(recorder_->foreign_callers, 0);
    }
    // Nothing listens: the request never got out, so no Start.
    c.set_host("127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
    // The whole list is compared, so a Progress report would fail this as well as a Start.
    EXPECT_EQ(Events(*source), (Strings{"DataReady", kFailed}));
    // The host is put back before the next download, which has to reach the fixture server again.
    c.set_host(server_.HostWithPort());
    // An Abort between downloads does not stop the next one.
    source->Abort();
    server_.Serve(c.path, Reply(body, "application/x-unknown"));
    const Strings events = Events(*source);
    EXPECT_EQ(events.front(), "Start");
    EXPECT_NE(events.back(), kFailed);
  }
}

TEST_F(WebFrameTest, TwoSessionsAreBoundToTheSameSource) {
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.class_name);
    const Ref<CDataSource> source = c.make();
    const Ref<CSession> first = source->CreateSession();
    const Ref<CSession> second = source->CreateSession();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->DataSource(), source);
    EXPECT_EQ(second->DataSource(), source);
    // The sessions share the source but not their parameters, so setting the ticker of one leaves
    // the other as it was.
    EXPECT_NE(first->Parameters()->Item(Variant("TICKER")), second->Parameters()->Item(Variant("TICKER")));
    // The key is spelled differently from the line above on purpose: parameters are found whatever
    // the letter case.
    EXPECT_EQ(first->Parameters()->Item(Variant("Ticker"))->ParameterType(), cvdlParameterTypeString);
  }
}

}  // namespace
}  // namespace cvdl::web_test
