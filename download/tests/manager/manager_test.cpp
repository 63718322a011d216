/*
 * Exercises the life of a manager: it finds or creates the settings file, applies registry values,
 * builds the collection of sources and writes changed settings back when it is released. Settings,
 * update lock, host names and decimal separator are shared by the whole process, so a test can see
 * what an earlier manager or source left there. The fixture therefore clears the registry branch
 * and maps drives C and D onto a fresh folder before a test creates its first manager. Registry
 * values must be written before the manager that is to apply them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/classes.h"
#include "cvdl/cmanager.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/data_source_base.h"
#include "cvdl/library.h"
#include "cvdl/lomvar.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_ino.h"
#include "cvdl/version_check.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace fs = std::filesystem;
namespace pa = platform::automation;
namespace ps = platform::system;
using pa::MakeRef;
using pa::Object;
using pa::Ref;
using pa::Variant;
using test_support::ReadFile;
using test_support::RecordingProgress;

// The exact text of a newly created settings file, with CRLF line ends and no sections yet.
const char* const kDefaultText =
    "<?xml version=\"1.0\"?>\r\n<sections name=\"XML settings file\">\r\n</sections>\r\n";

// A source with one setting a user may change, to follow a saved value through the file.
class CDataSourceKeeper : public DataSourceClass<CDataSourceKeeper> {
 public:
  CDataSourceKeeper() : DataSourceClass(Describe()) {}
  static DataSourceTraits Describe() {
    DataSourceTraits traits;
    traits.ClassName = "CDataSourceKeeper";
    traits.Name = "KEEPER";
    // The section under which this source's values are stored, so a second object of the class
    // finds what the first one saved.
    traits.Section = "KEEPER/PARAMETERS";
    traits.Settings = StandardSettings("Keeper", "Keeps a user name", "NONE");
    // USER joins the standard settings, which ignore what a caller writes to them. This one has to
    // accept a new value, or there would be nothing to follow through the file.
    traits.Settings.push_back({"USER", cvdlParameterTypeString, Variant(""), Variant(), true});
    traits.UsesHttp = false;
    return traits;
  }
  // Reads and writes go through the parameter collection, the same path a caller of the library
  // uses, so the tests cover its saving and loading as well.
  std::string User() { return pa::CStr(Parameters()->Item(Variant("USER"))->Value()); }
  void User(const std::string& user) { Parameters()->Item(Variant("USER"))->Value(Variant(user)); }

 protected:
  // Nothing to download: the tests only read and write this source's settings and never start a
  // session on it.
  void Fetch(CSession*) override {}
};

// Writes the registry value that names the settings folder. The type can be changed to show that a
// value of another type is ignored. A failed ASSERT ends only this helper, not the test that
// called it.
void SetFolderValue(const std::string& text, ps::DWORD type = ps::REG_SZ) {
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
            ps::ERROR_SUCCESS);
  ASSERT_EQ(ps::RegWriteString(key, "CVDL21", text, type), ps::ERROR_SUCCESS);
  ps::RegCloseKey(key);
}

// Gives each test an empty registry branch and two private drives. A test that expects message
// boxes must set expected_dialogs_, because TearDown compares it with the number actually shown.
class ManagerTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // A folder or host value left by an earlier run would otherwise steer the first manager away
    // from the defaults.
    ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
    root_ = test_support::FreshTestFolder("manager-");
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "d");
    ps::SetDriveRoot('C', (root_ / "c").string());
    ps::SetDriveRoot('D', (root_ / "d").string());
  }
  void TearDown() override {
    // Read before the base class is torn down, while the record of dialogs still belongs to this
    // test.
    EXPECT_EQ(script_.History().size(), expected_dialogs_) << "unexpected dialogs";
    LibraryTest::TearDown();
    ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
    // The drive mappings are dropped before their folders are deleted, so no drive letter is left
    // pointing at a removed folder.
    ps::SetDriveRoot('C', "");
    ps::SetDriveRoot('D', "");
    ps::ResetMessageLoop();
    fs::remove_all(root_);
  }
  // Where "C:\CVDL.Settings.xml" really lies on the test machine, given the mapping of drive C.
  fs::path DefaultFile() const { return root_ / "c" / "CVDL.Settings.xml"; }

  std::size_t expected_dialogs_ = 0;
  fs::path root_;
};

TEST_F(ManagerTest, WithoutTheRegistryValueANewManagerCreatesTheDefaultFileOnDriveC) {
  // Shows that the file checked below comes from creating the manager and was not there already.
  ASSERT_FALSE(fs::exists(DefaultFile()));
  auto manager = MakeRef<CManager>();
  EXPECT_EQ(Settings()->FileName(), "C:\\CVDL.Settings.xml");
  EXPECT_EQ(ReadFile(DefaultFile()), kDefaultText);
  EXPECT_TRUE(Settings()->Loaded());
  ASSERT_TRUE(manager->DataSources());
  EXPECT_EQ(manager->DataSources()->Count(), 15);
}

TEST_F(ManagerTest, TheRegistryValueNamesTheFolder) {
  // SetUp makes only the two drive roots, so the folder named by the registry value has to be made
  // here.
  fs::create_directories(root_ / "d" / "data");
  const struct {
    const char* value;
    ps::DWORD type;
    const char* file_name;
    fs::path file;
  } cases[] = {
      {"", ps::REG_SZ, "C:\\CVDL.Settings.xml", root_ / "c" / "CVDL.Settings.xml"},
      {"D:\\data", ps::REG_SZ, "D:\\data\\CVDL.Settings.xml", root_ / "d" / "data" / "CVDL.Settings.xml"},
      // A trailing backslash gives two before the file name, which the file system accepts.
      {"D:\\data\\", ps::REG_SZ, "D:\\data\\\\CVDL.Settings.xml", root_ / "d" / "data" / "CVDL.Settings.xml"},
      // Only a plain string value counts.
      {"D:\\data", ps::REG_EXPAND_SZ, "C:\\CVDL.Settings.xml", root_ / "c" / "CVDL.Settings.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    // Cases share files: the first and last use the one on C, the middle two the one in data.
    // Without the removal, a file left by an earlier case would satisfy the existence check below.
    fs::remove(c.file);
    SetFolderValue(c.value, c.type);
    {
      // The inner scope releases the manager before the next case changes the registry value, so
      // each case starts with no manager alive.
      auto manager = MakeRef<CManager>();
      EXPECT_EQ(Settings()->FileName(), c.file_name);
      EXPECT_EQ(manager->DataSources()->Count(), 15);
    }
    EXPECT_TRUE(fs::exists(c.file));
  }
}

// Value names match in any case. A number, an empty value, a missing value, a missing key and a
// key path with a leading backslash all give empty text, so a caller cannot tell these apart.
TEST_F(ManagerTest, RegGetValueReadsOnlyStringValues) {
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
            ps::ERROR_SUCCESS);
  ps::RegWriteString(key, "text", "E:\\x y");
  ps::RegWriteDword(key, "number", 7);
  const std::string bare = "F:\\z";  // stored without its terminating zero
  // size() leaves out the terminating zero, so exactly four bytes are stored. A reader that always
  // dropped the last byte as a terminator would return "F:\" here.
  ps::RegSetValueEx(key, "bare", ps::REG_SZ, reinterpret_cast<const std::uint8_t*>(bare.data()),
                    static_cast<ps::DWORD>(bare.size()));
  ps::RegSetValueEx(key, "empty", ps::REG_SZ, nullptr, 0);
  ps::RegCloseKey(key);
  const struct {
    const char* sub_key;
    const char* value;
    const char* text;
  } cases[] = {
      {"SOFTWARE\\Wemmo\\Wmvo", "text", "E:\\x y"}, {"SOFTWARE\\Wemmo\\Wmvo", "TEXT", "E:\\x y"},
      {"SOFTWARE\\Wemmo\\Wmvo", "bare", "F:\\z"},   {"SOFTWARE\\Wemmo\\Wmvo", "number", ""},
      {"SOFTWARE\\Wemmo\\Wmvo", "empty", ""},       {"SOFTWARE\\Wemmo\\Wmvo", "missing", ""},
      {"SOFTWARE\\Wemmo\\Nowhere", "text", ""},     {"\\SOFTWARE", "text", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Lomvar::RegGetValue(ps::HKEY_CURRENT_USER, c.sub_key, c.value), c.text)
        << c.sub_key << " " << c.value;
}

// Callers may address sources by number, so the order is part of what is checked, not just the set
// of names.
TEST_F(ManagerTest, DataSourcesHoldsTheFifteenSourcesInOrder) {
  auto manager = MakeRef<CManager>();
  const Ref<CDataSources> sources = manager->DataSources();
  ASSERT_TRUE(sources);
  EXPECT_EQ(manager->DataSources(), sources);  // always the same object
  const std::vector<std::string> expected = {
      "INOEXCHANGES", "INOOPTIONS",     "INOSNAPSHOT",   "INOFUTURESLIST", "YAHOOHIST",
      "YAHOOOPTIONS", "YAHOODIVIDENDS", "YAHOOREALTIME", "YAHOOECN",       "YAHOOSNAPSHOT",
      "GOOGLEHIST",   "CBOE",           "Pifin",         "IVOLATILITY",    "DDE"};
  std::vector<std::string> names;
  // Numbering starts at 1, as in an automation collection, so the last valid number equals
  // Count().
  for (std::int32_t i = 1; i <= sources->Count(); ++i) names.push_back(sources->Item(Variant(i))->Name());
  EXPECT_EQ(names, expected);
  // Keys are found in any case, while Name() keeps its own spelling, such as "Pifin". Both sides
  // are therefore put in upper case before they are compared.
  for (const char* key : {"pifin", "PIFIN", "yahoohist", "dde", "YahooRealTime"}) {
    const Ref<CDataSource> source = sources->Item(Variant(key));
    ASSERT_TRUE(source) << key;
    EXPECT_EQ(platform::runtime::UCase(source->Name()), platform::runtime::UCase(key));
  }
}

// Every web source, asked for a ticker its service does not know (a 404 page for every
// request), ends its session with that status as its error, so a caller writes "Error: " and the
// cause rather than reading the page as an empty result.
TEST_F(ManagerTest, EverySourceEndsARefusedRequestWithItsStatus) {
  platform::net::testing::FixtureServer server;  // every request gets a 404 page
  ps::HKEY wmvo = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &wmvo),
            ps::ERROR_SUCCESS);
  // Points every host that has a registry value at the local server; entries without one are
  // skipped. This must come before the manager is created, since that is when the values are
  // applied.
  for (const SourceHostSetting& h : SourceHostSettings())
    if (h.registry_value) ps::RegWriteString(wmvo, h.registry_value, server.HostWithPort(), ps::REG_SZ);
  ps::RegCloseKey(wmvo);
  auto manager = MakeRef<CManager>();
  // The sources of the manager's collection except DDE, which is not a web source.
  for (const char* key : {"INOEXCHANGES", "INOOPTIONS", "INOSNAPSHOT", "INOFUTURESLIST", "YAHOOHIST",
                          "YAHOOOPTIONS", "YAHOODIVIDENDS", "YAHOOREALTIME", "YAHOOECN", "YAHOOSNAPSHOT",
                          "GOOGLEHIST", "CBOE", "Pifin", "IVOLATILITY"}) {
    SCOPED_TRACE(key);
    const Ref<CDataSource> source = manager->DataSources()->Item(Variant(key));
    ASSERT_TRUE(source);
    const Ref<CSession> session = source->CreateSession();
    // Not every source has a TICKER parameter, and those without one are started as they are.
    if (session->Parameters()->Exists(Variant("TICKER")))
      session->Parameters()->Item(Variant("TICKER"))->Value(Variant("ZZZZ"));
    session->Start();
    EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
    EXPECT_EQ(session->Error().ErrorDescription, "no such symbol (HTTP 404)");
  }
}

// What each class answers and where it keeps its settings. PCQuote is created directly: the
// manager does not register it.
TEST_F(ManagerTest, EachSourceClassHasItsConstantsAndSection) {
  pa::ClassRegistry registry;
  RegisterManagerClasses(registry);
  auto manager = MakeRef<CManager>();
  const struct {
    const char* class_name;
    const char* name;
    const char* description;
    std::int32_t price_data_type;
    const char* name_setting;
    const char* description_setting;
    const char* data_server;
    const char* section;
  } cases[] = {
      {"CDataSourceINOExchanges", "INOEXCHANGES", "INO Exchanges", 66052, "INO Exchanges", "INO Exchanges",
       "INO", "inoexchanges/parameters"},
      {"CDataSourceINOOptions", "INOOPTIONS", "INO Options", 66052, "INO Options", "INO Options", "INO",
       "inooptions/parameters"},
      {"CDataSourceINOSnapShot", "INOSNAPSHOT", "INO Snapshot price", 659, "INO Snapshot price",
       "INO Snapshot price", "INO", "inosnapshot/parameters"},
      {"CDataSourceINOFuturesList", "INOFUTURESLIST", "INO Futures list", 576, "INO Futures list",
       "INO Futures list", "INO", "inofutureslist/parameters"},
      {"CDataSourceYahooHitorical", "YAHOOHIST", "Yahoo! Finance. Historical data", 257,
       "Yahoo! Finance (historical data)", "Yahoo! Finance (historical data)", "YAHOO",
       "yahoohist/parameters"},
      {"CDataSourceYahooOptions", "YAHOOOPTIONS", "Yahoo! Finance (Options)", 66052,
       "Yahoo! Finance (Options)", "Yahoo! Finance (Options)", "YAHOO", "yahoooptions/parameters"},
      {"CDataSourceYahooDividends", "YAHOODIVIDENDS", "Yahoo! Finance. Historical dividends data", 288,
       "Yahoo! Finance (historical dividends data)", "Yahoo! Finance (historical dividends data)", "YAHOO",
       "yahoodividends/parameters"},
      {"CDataSourceYahooRealTime", "YAHOOREALTIME", "Yahoo! Finance (realtime)", 657,
       "Yahoo! Finance (realtime)", "Yahoo! Finance (realtime)", "YAHOO", "yahoort/parameters"},
      {"CDataSourceYahooECNRealTime", "YAHOOECN", "Yahoo! Finance (ecn - real time)", 657,
       "Yahoo! Finance (ecn - real time)", "Yahoo! Finance (ecn - real time)", "YAHOO",
       "yahooecn/parameters"},
      {"CDataSourceYahooSnapShot", "YAHOOSNAPSHOT", "Yahoo! Finance (snapshot)", 657,
       "Yahoo! Finance (snapshot)", "Yahoo! Finance (snapshot)", "YAHOO", "yahoosnapshot/parameters"},
      {"CDataSourceGoogleHitorical", "GOOGLEHIST", "Google.Finance. Historical data", 257,
       "Google.Finance (historical data)", "Google.Finance (historical data)", "GOOGLE",
       "googlehist/parameters"},
      {"CDataSourceCBOE", "CBOE", "CBOE", 65540, "CBOE", "Chicago Board Of Exchange", "CBOE",
       "cboe/parameters"},
      {"CDataSourcePifin", "Pifin", "PIFIN", 320, "Pifin", "Pifin (historical data)", "PIFIN",
       "pifin/parameters"},
      {"CDataSourceIVolatility", "IVOLATILITY", "IVolatility", 8, "IVolatility", "IVolatility", "IVOLATILITY",
       "ivolatility/parameters"},
      {"CDataSourceDDE", "DDE", "DDE", 1023, "DDE", "Dynamic Data Exchange", "DDE", "dde/parameters"},
      {"CDataSourcePCQuote", "PCQUOTE", "PCQuote", 131839, "PCQuote", "PCQuote (realtime)", "PCQUOTE",
       "pcquote/parameters"},
  };
  std::set<std::string> sections;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.class_name);
    // The class name needs the library prefix, giving for example "cvdl.CDataSourceCBOE".
    const Ref<Object> object = registry.CreateObject(std::string("cvdl.") + c.class_name);
    auto* created = dynamic_cast<CDataSource*>(object.get());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetClassInfo()->Name(), c.class_name);
    // Late-bound callers see the same answers.
    EXPECT_EQ(pa::CStr(pa::Invoke(*object, "Name", pa::MemberKind::PropertyGet, {})), c.name);
    // PCQUOTE has no entry in the manager's collection, so the object just created stands in for
    // it and is what writes the PCQUOTE section when released.
    const Ref<CDataSource> source = std::string(c.name) == "PCQUOTE"
                                        ? Ref<CDataSource>(created)
                                        : manager->DataSources()->Item(Variant(c.name));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Name(), c.name);
    EXPECT_EQ(source->Description(), c.description);
    EXPECT_EQ(source->PriceDataType(), c.price_data_type);
    const Ref<CParameters> settings = source->Parameters();
    // Three settings are common to all sources: NAME, DESCRIPTION and DATASERVER. PCQuote has two
    // more.
    ASSERT_EQ(settings->Count(), std::string(c.name) == "PCQUOTE" ? 5 : 3);  // with the account
    EXPECT_EQ(pa::CStr(settings->Item(Variant("NAME"))->Value()), c.name_setting);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DESCRIPTION"))->Value()), c.description_setting);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DATASERVER"))->Value()), c.data_server);
    sections.insert(c.section);
  }
  // Every source writes its section when it goes, and the manager writes the file.
  manager = nullptr;
  // Drops the settings held in memory, so what is read below can only come from the file. The file
  // name has to be set again before loading.
  ResetLibraryState();
  Settings()->FileName("C:\\CVDL.Settings.xml");
  Settings()->LoadFile();
  std::vector<std::string> stored;
  Settings()->EnumerateAllSections(stored);
  // Comparing whole sets catches a missing section as well as an unexpected one, whatever their
  // order in the file.
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), sections);
  // The section is listed in lower case but asked for in upper case, so lookup must ignore case.
  EXPECT_EQ(Settings()->GetSetting("DDE/PARAMETERS", "DESCRIPTION"), "Dynamic Data Exchange");
}

// Follows the route of a late-bound caller: create by name, then invoke members by name. The lock
// calls are checked through UpdateLocked(), which shows that they reach the library's shared lock
// and not just a flag in the object.
TEST_F(ManagerTest, ManagerIsCreatableAndCallableByName) {
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  const Ref<Object> manager = registry.CreateObject("cvdl.CManager");
  ASSERT_TRUE(manager);
  const Variant sources = pa::Invoke(*manager, "DataSources", pa::MemberKind::PropertyGet, {});
  ASSERT_TRUE(sources.IsObject());
  EXPECT_EQ(pa::CLng(pa::Invoke(*sources.AsObject(), "Count", pa::MemberKind::PropertyGet, {})), 15);
  pa::Invoke(*manager, "LockUpdate", pa::MemberKind::Method, {});
  EXPECT_TRUE(UpdateLocked());
  pa::Invoke(*manager, "UnlockUpdate", pa::MemberKind::Method, {});
  EXPECT_FALSE(UpdateLocked());
}

// Every source but PCQuote has only locked settings, so a source with a setting the user may
// change follows the value: saved when the manager lets it go, written with the file, and
// loaded by the next source object after a fresh load of the file.
TEST_F(ManagerTest, AChangedParameterSurvivesTheManager) {
  {
    auto manager = MakeRef<CManager>();
    auto keeper = MakeRef<CDataSourceKeeper>();
    keeper->User("alice");
    // The collection keeps its own reference. The local one goes first at the end of the scope, so
    // the last release comes when the manager lets go of its sources, in time for the value to be
    // written to the file.
    manager->DataSources()->Add(keeper.get(), Variant("KEEPER"));
  }
  EXPECT_NE(ReadFile(DefaultFile()).find("alice"), std::string::npos);
  ResetLibraryState();  // as in a new process: only the file remembers
  auto manager = MakeRef<CManager>();
  EXPECT_EQ(MakeRef<CDataSourceKeeper>()->User(), "alice");
  // A locked setting keeps its built-in value whatever the caller sets.
  const Ref<CDataSource> yahoo = manager->DataSources()->Item(Variant("YAHOOHIST"));
  // Setting a locked value raises no error; the assignment simply has no effect.
  yahoo->Parameters()->Item(Variant("DATASERVER"))->Value(Variant("ELSEWHERE"));
  EXPECT_EQ(pa::CStr(yahoo->Parameters()->Item(Variant("DATASERVER"))->Value()), "YAHOO");
}

// A source released after its manager saves into the shared settings object only; the next
// manager must not drop that value when it loads the file again.
TEST_F(ManagerTest, ValuesSavedAfterTheLastManagerAreNotLostByTheNextOne) {
  auto first = MakeRef<CManager>();
  auto keeper = MakeRef<CDataSourceKeeper>();  // held elsewhere, e.g. by a caller's session
  keeper->User("bob");
  // The order matters: the manager goes while the keeper is still held, so the file is written
  // without "bob". Swapping the two releases would save the value in time and test nothing new.
  first = nullptr;
  keeper = nullptr;  // saves into the settings object; the file does not have it yet
  ASSERT_TRUE(Settings()->Changed());
  EXPECT_EQ(ReadFile(DefaultFile()).find("bob"), std::string::npos);

  // Creating the manager must write the pending value out before it reads the file. The checks
  // below run while this manager is still alive, so it is not its release that stores "bob".
  auto second = MakeRef<CManager>();
  EXPECT_EQ(MakeRef<CDataSourceKeeper>()->User(), "bob");
  EXPECT_NE(ReadFile(DefaultFile()).find("bob"), std::string::npos);
  EXPECT_FALSE(Settings()->Changed());
}

// The lock is a counter shared by all managers, not a state of each one. Two locks and one unlock
// leave it at 1, still locked; ending the first manager keeps it at 1, and the last unlock brings
// it to 0.
TEST_F(ManagerTest, NestedLocksNeedAsManyUnlocksAndHoldBackDownloads) {
  auto first = MakeRef<CManager>();
  auto second = MakeRef<CManager>();
  first->LockUpdate();
  second->LockUpdate();
  first->UnlockUpdate();
  EXPECT_TRUE(UpdateLocked());

  // While locked, a session's download is skipped: no source call, no error.
  const Ref<CSession> session = second->DataSources()->Item(Variant("CBOE"))->CreateSession();
  auto recorder = MakeRef<RecordingProgress>();
  session->Progressor(recorder.get());
  session->Start();
  // The only event is the closing one, so whoever watches the progress still learns that the
  // session is over.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"Done 0"}));
  EXPECT_EQ(session->Error().ErrorNumber, 0);

  first = nullptr;  // a manager's end does not lower the lock
  EXPECT_TRUE(UpdateLocked());
  second->UnlockUpdate();
  EXPECT_FALSE(UpdateLocked());
  EXPECT_EQ(UpdateLockCounter(), 0);
}

// A user points the INO sources elsewhere through the registry; each new manager applies the
// value, and without it (or with it empty) the sources go back to the service's own host.
TEST_F(ManagerTest, TheInoQuoteHostValueRedirectsTheInoSources) {
  platform::net::testing::FixtureServer server;
  platform::net::testing::FixtureReply reply;
  reply.body = "<html><body></body></html>";
  reply.content_type = "text/html";
  // The address joins the EXCHANGE and TICKER parameters with an underscore: NYMEX and CL give
  // NYMEX_CL.
  server.Serve("/chart/?s=NYMEX_CL", reply);
  auto setHost = [](const std::string& host) {
    ps::HKEY key = 0;
    ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
              ps::ERROR_SUCCESS);
    ASSERT_EQ(ps::RegWriteString(key, "InoQuoteHost", host, ps::REG_SZ), ps::ERROR_SUCCESS);
    ps::RegCloseKey(key);
  };
  setHost(server.HostWithPort());
  {
    auto manager = MakeRef<CManager>();
    EXPECT_EQ(HostOf(SourceHost::InoQuote), server.HostWithPort());
    const Ref<CSession> session = manager->DataSources()->Item(Variant("INOSNAPSHOT"))->CreateSession();
    session->Parameters()->Item(Variant("EXCHANGE"))->Value(Variant("NYMEX"));
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant("CL"));
    session->Start();
    const auto requests = server.Requests();
    // Exactly one request is expected. ASSERT stops the test here if there is none, before the
    // first element is read.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/chart/?s=NYMEX_CL");
  }
  setHost("");
  // The manager is released at once; creating it is enough to apply the registry value.
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::InoQuote), "quotes.ino.com");
  // Redirects once more before the key is deleted. Otherwise the host would already be the default
  // from the empty value, and the last check would pass without proving that a missing value
  // resets it.
  setHost(server.HostWithPort());
  MakeRef<CManager>();
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::InoQuote), "quotes.ino.com");
}

TEST_F(ManagerTest, ASettingsFileThatCannotBeLoadedLeavesNoSources) {
  {
    std::ofstream out(DefaultFile(), std::ios::binary);
    out << "<sections name=\"XML settings file\"><section";  // not well-formed
  }
  // The answer must be queued before the manager is created, because the message box appears
  // during its creation.
  script_.Answer(platform::ui::vbAbort);
  {
    auto manager = MakeRef<CManager>();
    // After a failed load the collection is null, so a caller has to test it before use.
    EXPECT_FALSE(manager->DataSources());
  }
  expected_dialogs_ = 1;  // the parser error, reported once
  // Read after the manager is gone, so neither its creation nor its release may overwrite a file
  // that could not be parsed.
  EXPECT_EQ(ReadFile(DefaultFile()), "<sections name=\"XML settings file\"><section");  // left alone
}

TEST_F(ManagerTest, EachNewManagerRecordsTheDecimalSeparator) {
  ASSERT_EQ(DecimalSeparator(), ".");
  platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
  // Recording happens at creation, so the regional settings must be switched first. A manager
  // created before the switch would have recorded the point.
  auto manager = MakeRef<CManager>();
  EXPECT_EQ(DecimalSeparator(), ",");
}

// The version check's host is set directly by the test and not through the registry, so this
// fixture remembers the host and puts it back for later tests.
class VersionCheckManagerTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    saved_host_ = HostOf(SourceHost::MakerWeb);
  }
  void TearDown() override {
    SetHost(SourceHost::MakerWeb, saved_host_);
    ManagerTest::TearDown();
  }
  std::string saved_host_;
};

TEST_F(VersionCheckManagerTest, CheckForNewVersionAsksTheMakersHost) {
  platform::net::testing::FixtureServer server;
  SetHost(SourceHost::MakerWeb, server.HostWithPort());
  auto manager = MakeRef<CManager>();
  const LibraryVersion own = OwnVersion();
  const struct {
    std::string body;
    bool newer;
  } cases[] = {
      {std::to_string(own.Major) + "." + std::to_string(own.Minor) + "." + std::to_string(own.Revision + 1),
       true},
      {std::to_string(own.Major) + "." + std::to_string(own.Minor) + "." + std::to_string(own.Revision),
       false},
      {"not a version", false},
  };
  for (const auto& c : cases) {
    platform::net::testing::FixtureReply reply;
    reply.body = c.body;
    // Serving the same path again replaces the previous reply, so each case sees its own text.
    server.Serve("/files/CVDL.version", reply);
    EXPECT_EQ(manager->CheckForNewVersion(), c.newer) << c.body;
  }
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_EQ(server.Requests().back().method, "GET");
  EXPECT_EQ(server.Requests().back().target, "/files/CVDL.version");

  // Nothing listens on this port, so the connection itself fails. The answer must then be false,
  // the same as for no newer version.
  SetHost(SourceHost::MakerWeb,
          "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort()));
  ErrHandler().TracingEnabled(true);
  ErrHandler().TracingLogFile((root_ / "trace.txt").string());
  EXPECT_FALSE(manager->CheckForNewVersion());
  // Tracing is shared by the whole process, so it is switched off and its file name reset before
  // the log is read. The entry found there shows that the call above went through the traced
  // routine.
  ErrHandler().TracingEnabled(false);
  ErrHandler().TracingLogFile("Tracing Log.txt");
  EXPECT_NE(ReadFile(root_ / "trace.txt").find(" --- Entered routine: cvdl.CManager.CheckForNewVersion"),
            std::string::npos);
}

}  // namespace
}  // namespace cvdl
