// The commands: the project check, the action in H2, the progress window with its owner, the
// preferred sheet, the new-version check and the status bar; and the library's error handler
// while several controllers live.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/testing/run_fixture.h"
#include "massivo/windows.h"
#include "massivo_test_support.h"
#include "platform/automation/interface.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/registry.h"
#include "platform/system/settings.h"

namespace massivo::testing {
namespace {

namespace fs = std::filesystem;
using platform::net::testing::FixtureServer;

class CommandsTest : public MassivoTest {
 protected:
  void SetUp() override {
    UseServers();
    MassivoTest::SetUp();
    // The runs' price histories are asked of the fixture server, which knows none of them.
    common::testing::SetDownloadHost("YahooHistoryHost", history_.HostWithPort());
  }
  void TearDown() override {
    MassivoTest::TearDown();
    common::testing::ClearDownloadHosts();
  }

  // The add-in's folder becomes a folder of the test's own, with Settivo.ini naming the fixture
  // server as the product's home; the product asks for automatic checks and has the newest
  // version, so a check asks the server and shows nothing.
  void UseFixtureSettivo() {
    const fs::path folder = platform::system::MapPath("C:\\Addins\\Massivon");
    fs::create_directories(folder);
    std::string ini = ReadText(Fixture("Settivo.ini"));
    ini.replace(ini.find("=HOST") + 1, 4, server_.HostWithPort());
    std::ofstream(folder / "Settivo.ini", std::ios::binary) << ini;
    addin_->SetPath("C:\\Addins\\Massivon");
    platform::system::SaveSetting("MassivonTest", "AutoUpdate", "AutoCheck", "1");
    platform::system::SaveSetting("MassivonTest", "AutoUpdate", "CurrentVersion", "2.0.0");
    platform::net::testing::FixtureReply reply;
    reply.body = "1.5.0";
    server_.Serve("/files/MassivonTest.version", reply);
  }

  using Command = void (CMassivo::*)();

  FixtureServer server_;
  FixtureServer history_;
};

TEST_F(CommandsTest, AWorkbookThatIsNoProjectGetsNothing) {
  UseFixtureSettivo();
  Parameters().Range(Variant("H2"))->SetValue(Variant("before"));
  for (Command command : {&CMassivo::RefreshData, &CMassivo::UpdateData, &CMassivo::RunOnlyMacros}) {
    (controller_.get()->*command)();
  }
  EXPECT_TRUE(script_.History().empty());
  EXPECT_FALSE(State().ProgressWindow);  // no window was ever made
  EXPECT_EQ(Param("H2"), "before");
  EXPECT_TRUE(server_.Requests().empty());  // no update check
}

TEST_F(CommandsTest, EachCommandRunsTheWindowWithItsAction) {
  MakeProject(ReadText(Fixture("good_table.txt")));
  State().OnlySelectedRows = true;
  const std::pair<Command, const char*> cases[] = {{&CMassivo::RefreshData, "Refresh"},
                                                   {&CMassivo::UpdateData, "Update"},
                                                   {&CMassivo::RunOnlyMacros, "RunOnlyMacros"}};
  for (const auto& [command, action] : cases) {
    SCOPED_TRACE(action);
    (controller_.get()->*command)();
    EXPECT_EQ(Param("H2"), action);
    ASSERT_TRUE(State().ProgressWindow);
    EXPECT_EQ(State().ProgressWindow->RunAction(), action);  // read back through its owner
    EXPECT_EQ(State().ProgressWindow->Owner(), nullptr);     // handed back after the run
    EXPECT_FALSE(State().ProgressWindow->IsLoaded());
    EXPECT_FALSE(State().OnlySelectedRows);
  }
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(CommandsTest, TheRunBeginsWithTheTableCheck) {
  struct Case {
    const char* what;
    const char* clear;  // emptied after the sound table is made
    int message;
    const char* text;
  };
  const Case cases[] = {
      {"nothing below the header", "A2:A6", 3, ""},
      {"no ticker rows", "A3:A6", 4, ""},
      {"a bad row", "F4", 6, "MSFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    book_ = app_->Workbooks()->Add();
    Ref<ph::Worksheet> settings = MakeProject(ReadText(Fixture("good_table.txt")));
    settings->Range(Variant(c.clear))->ClearContents();
    const std::size_t before = Boxes().size();
    script_.Answer(pu::vbOK);
    controller_->RefreshData();
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.text));
    EXPECT_FALSE(State().ProgressWindow->IsLoaded());
  }
  // The window finds the settings sheet gone (a run the selective window starts itself).
  book_ = app_->Workbooks()->Add();
  script_.Answer(pu::vbOK);
  controller_->UpdateMyData("Update");
  EXPECT_EQ(Boxes().back().prompt, Message(2));
}

TEST_F(CommandsTest, TheWindowLoadsItsCaptionsThroughItsOwner) {
  ProgressBarWindow& window = TheProgressWindow();
  window.Owner(controller_.get());
  platform::ui::Load(window);
  EXPECT_EQ(window.Caption(), Param("G2"));
  EXPECT_EQ(window.CancelButton.Caption(), Param("G3"));
  platform::ui::Unload(window);
  EXPECT_EQ(window.Owner(), nullptr);
}

TEST_F(CommandsTest, TheWindowTakesASessionsReports) {
  // A session of the download library's own reports to the window's receiver.
  Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
  const Variant sources = pa::CallByName(*manager, "DataSources", pa::MemberKind::PropertyGet);
  const Variant source = pa::CallByName(*sources.AsObject(), "Item", pa::MemberKind::Method, "YAHOOHIST");
  const Variant session = pa::CallByName(*source.AsObject(), "CreateSession", pa::MemberKind::Method);
  cvdl::IProgressCallBack& receiver = TheProgressWindow().CallBack();
  pa::CallByName(*session.AsObject(), "Progressor", pa::MemberKind::PropertySet,
                 Variant(Ref<cvdl::IProgressCallBack>(&receiver)));
  pa::CallByName(*session.AsObject(), "Done", pa::MemberKind::Method);
  EXPECT_EQ(pa::CLng(pa::CallByName(*session.AsObject(), "Status", pa::MemberKind::PropertyGet)), 4);
  EXPECT_EQ(pa::InterfaceOf<cvdl::IProgressCallBack>(Variant(Ref<cvdl::IProgressCallBack>(&receiver))),
            &receiver);
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(CommandsTest, APreferredSheetComesToTheFront) {
  struct Case {
    const char* sheets;
    const char* active;
  };
  const Case cases[] = {
      {"[Data]\n[Summary]\n", "Summary"},
      {"[Data]\n", "Data"},
      {"", ""},  // the first worksheet (a ticker's, made in front of the settings sheet)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    book_ = app_->Workbooks()->Add();
    MakeProject(ReadText(Fixture("good_table.txt")));
    if (*c.sheets) ph::FillWorkbook(*book_, c.sheets);
    book_->Worksheets()->Item(Variant(book_->Worksheets()->Count()))->Activate();
    controller_->UpdateData();
    const std::string first = book_->Worksheets()->Item(Variant(1))->Name();
    EXPECT_EQ(app_->ActiveSheet()->Name(), *c.active ? std::string(c.active) : first);
  }
}

TEST_F(CommandsTest, RefreshAndUpdateCheckForANewVersionFromSettivoIni) {
  MakeProject(ReadText(Fixture("good_table.txt")));
  UseFixtureSettivo();
  controller_->RefreshData();
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].target, "/files/MassivonTest.version");
  controller_->UpdateData();
  EXPECT_EQ(server_.Requests().size(), 2u);
  controller_->RunOnlyMacros();
  EXPECT_EQ(server_.Requests().size(), 2u);
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(CommandsTest, OnlyRefreshEmptiesTheStatusBar) {
  MakeProject(ReadText(Fixture("good_table.txt")));
  // The downloads leave their last text in the status bar (this server knows no ticker, so the
  // last download ends without its "done."); only Refresh empties it afterwards.
  controller_->UpdateData();
  EXPECT_EQ(pa::CStr(app_->StatusBar.Get()), "Downloading INTC...");
  app_->StatusBar = Variant("left by the run");
  controller_->RunOnlyMacros();
  EXPECT_EQ(pa::CStr(app_->StatusBar.Get()), "left by the run");
  controller_->RefreshData();
  EXPECT_EQ(pa::CStr(app_->StatusBar.Get()), "");
}

TEST_F(CommandsTest, TheHandlerStaysWhileAnotherControllerLives) {
  Ref<CMassivo> second = NewController();  // installs a new handler, which reports by message box
  EXPECT_EQ(LiveControllers(), 2);
  controller_ = nullptr;  // the first goes
  EXPECT_EQ(LiveControllers(), 1);
  second->ThisWorkbookApplication(Variant::Nothing());
  script_.Answer(pu::vbAbort);
  EXPECT_EQ(second->TWP("A1"), "");  // 91: no add-in workbook
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].buttons, pu::vbAbortRetryIgnore);  // the second's own handler reported it
  EXPECT_NE(Boxes()[0].prompt.find("91"), std::string::npos) << Boxes()[0].prompt;
  second = nullptr;
  EXPECT_EQ(LiveControllers(), 0);
}

}  // namespace
}  // namespace massivo::testing
