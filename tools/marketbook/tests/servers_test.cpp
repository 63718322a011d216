// The deliverables as loadable servers: registration in the system registry, creation by
// ProgID through the registry and the library's class factory, calls by name, and the platform
// services a loaded library shares with the program that loaded it.
#include "platform/system/servers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "marketbook/built_servers.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/safearray.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/regional.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/server_module.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ps = platform::system;
using pa::MemberKind;
using pa::Variant;

// Wraps the library's lookup of the same name so that a server that was not built is reported by
// name. ADD_FAILURE does not leave the function, so the caller still receives the empty path and
// carries on with it.
std::string BuiltServer(std::string_view name) {
  std::string path = marketbook::BuiltServer(name);
  if (path.empty()) ADD_FAILURE() << "no built server " << name;
  return path;
}

// Reads the unnamed value of a key under HKEY_CLASSES_ROOT as text. A key that cannot be opened
// yields "<missing>", so a comparison shows in its failure message that the key was absent, not
// merely different.
std::string ReadDefault(const std::string& key) {
  ps::HKEY h = 0;
  if (ps::RegOpenKeyEx(ps::HKEY_CLASSES_ROOT, key, 0, ps::KEY_READ, &h) != ps::ERROR_SUCCESS)
    return "<missing>";
  ps::RegValue value;
  // The empty name asks for the key's default value, where registration keeps class names,
  // identifiers and library paths.
  ps::RegReadValue(h, "", &value);
  ps::RegCloseKey(h);
  return value.Text();
}

// Tests presence by opening the key for reading. Any failure to open counts as absent, and the
// handle is closed again on success.
bool KeyExists(const std::string& key) {
  ps::HKEY h = 0;
  if (ps::RegOpenKeyEx(ps::HKEY_CLASSES_ROOT, key, 0, ps::KEY_READ, &h) != ps::ERROR_SUCCESS) return false;
  ps::RegCloseKey(h);
  return true;
}

// Turns the outcome of a creation into a number that EXPECT_EQ can compare: the automation error's
// number, or 0 when an object was made. The object itself is dropped at once, and exceptions of
// other types pass through to the test.
std::int32_t CreationError(std::string_view progId) {
  try {
    pa::CreateObject(progId);
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

// One row of the table below: a library to register, a class to create from it, and one call that
// shows the created object really works.
struct ServerCase {
  const char* library;
  const char* progId;
  // Calls a member by name and gives a result to compare.
  std::function<Variant(pa::Object&)> call;
  // Compared with the result by type name and by text, not as a Variant.
  Variant expected;
};

TEST(Servers, CreatedByProgIdThroughTheRegistryCalledByNameAndGoneAfterUnregistering) {
  const ServerCase cases[] = {
      {"Tavex7", "Tavex6.Class1",
       [](pa::Object& o) { return pa::CallByName(o, "PreobrError", MemberKind::Method, 38001, 5, 2); },
       Variant(38001000005.00002)},
      {"CVDL33", "cvdl.CManager",
       [](pa::Object& o) {
         // The collection stays in a local Variant because the next call goes through the object
         // it holds.
         Variant sources = pa::CallByName(o, "DataSources", MemberKind::PropertyGet);
         return pa::CallByName(*sources.AsObject(), "Count", MemberKind::PropertyGet);
       },
       Variant(std::int32_t{15})},
      {"Ctvnet6", "Ctvnet6.NeuralNetwork",
       [](pa::Object& o) {
         pa::SafeArray sizes = pa::SafeArray::FromValues({std::int32_t{4}, std::int32_t{2}}, 0);
         pa::CallByName(o, "CreateNetworkEx", MemberKind::Method, 2, 3, Variant(sizes), 0.5, 4);
         // Asked only after CreateNetworkEx, so the answer reflects the network just built from
         // the arguments above.
         return pa::CallByName(o, "GetNumberOfOutputs", MemberKind::Method);
       },
       Variant(std::int32_t{2})},
      {"Qvor21", "Qvor21.Class2",
       [](pa::Object& o) { return pa::CallByName(o, "ReadReestrFuncLag", MemberKind::Method, "MvAvg"); },
       Variant("")},
      {"qvorAU", "qvorAU.AutoUpdate",
       [](pa::Object& o) {
         // The product name is given before AutoCheck is called, and the check is then expected to
         // answer False.
         pa::CallByName(o, "ProductName", MemberKind::PropertyLet, "Chartivo");
         return pa::CallByName(o, "AutoCheck", MemberKind::Method);
       },
       Variant(false)},
      {"Tkvo", "Tkvo.cTkvo",
       [](pa::Object& o) { return pa::CallByName(o, "WinInetStatusCode", MemberKind::PropertyGet); },
       Variant(std::int16_t{0})},
      {"Ambrel", "Ambrel.About",
       [](pa::Object& o) {
         // mSplit hands its result back through its third argument, so the arguments live in a
         // vector that can be read after the call. Splitting "a;b;;c" at ";" gives a, b, an empty
         // piece and c; an upper bound of 3 fits those four counted from 0.
         std::vector<Variant> args = {Variant("a;b;;c"), Variant(";"), Variant()};
         pa::Invoke(o, "mSplit", MemberKind::Method, args);
         return Variant(args[2].Array().UBound(1));
       },
       Variant(std::int32_t{3})},
  };
  // The download library keeps its settings file on drive C, as on any machine.
  std::filesystem::create_directories(ps::DriveRoot('C'));
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.library);
    // The class must be unknown before its server is registered; otherwise a leftover registration
    // could make the creation below succeed and prove nothing.
    EXPECT_EQ(CreationError(c.progId), pa::errnum::CannotCreateObject);

    const std::string path = BuiltServer(c.library);
    ps::RegisterServer(path);
    const auto found = ps::FindRegisteredClass(c.progId);
    // An assertion, since the lines below dereference the result. A failure here ends the whole
    // test, including the cases still to come.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->serverPath, path);
    // Follows the chain that creation by name depends on: the ProgID key leads to the class
    // identifier, and that identifier's InprocServer32 key leads to the library's path.
    EXPECT_EQ(ReadDefault(std::string(c.progId) + "\\CLSID"), found->clsid);
    EXPECT_EQ(ReadDefault("CLSID\\" + found->clsid + "\\InprocServer32"), path);

    {
      // The inner block releases the object and the call's result before the server is
      // unregistered.
      pa::Ref<pa::Object> object = pa::CreateObject(c.progId);
      ASSERT_TRUE(object);
      // The object's code is the loaded library's.
      EXPECT_EQ(ps::ModulePathOf(*reinterpret_cast<void* const*>(object.get())), path);
      const Variant result = c.call(*object);
      // The type is compared separately because text alone hides it: a 16-bit 0 and a 32-bit 0
      // both read "0", and an empty string reads like an Empty value.
      EXPECT_EQ(pa::TypeName(result), pa::TypeName(c.expected));
      EXPECT_EQ(pa::CStr(result), pa::CStr(c.expected));
      // By class identifier as well.
      EXPECT_TRUE(pa::CreateObject(found->clsid));
    }

    ps::UnregisterServer(path);
    EXPECT_FALSE(KeyExists(c.progId));
    EXPECT_FALSE(KeyExists("CLSID\\" + found->clsid));
    // Unregistering must remove the class's own subkey only, not the CLSID parent that other
    // classes share.
    EXPECT_TRUE(KeyExists("CLSID"));
    // Back to the state checked at the top of the loop: the same creation fails with the same
    // error.
    EXPECT_EQ(CreationError(c.progId), pa::errnum::CannotCreateObject);
  }
}

TEST(Servers, TheClusteringAddInTrainsItsMapInTheEngineServer) {
  // Classifier3 of CtvnCls31.so makes its engine object by class identifier: without the
  // engine's server registered its run has no engine to call.
  ps::RegisterServer(BuiltServer("Ctvnet6"));
  const std::string path = BuiltServer("CtvnCls31");
  ps::RegisterServer(path);
  pa::Ref<pa::Object> classifier = pa::CreateObject("CtvnClass3.Classifier3");
  ASSERT_TRUE(classifier);
  // The first word of an object with virtual methods is its virtual table pointer, an address
  // inside the module that defines the class, so it tells which library the object came from.
  EXPECT_EQ(ps::ModulePathOf(*reinterpret_cast<void* const*>(classifier.get())), path);
  // Eight rows of two inputs, both dimensions counted from 1.
  pa::SafeArray m(pa::VarType::Variant, {{1, 8}, {1, 2}});
  // Builds two groups far apart: odd rows lie near 1 and even rows near 9. Row 1 becomes (1.1,
  // 0.9) and row 2 becomes (9.2, 8.8). The offsets reach at most 0.2 and 0.3 against a gap of 8,
  // so the right grouping is not in doubt.
  for (std::int32_t r = 1; r <= 8; ++r) {
    const double base = r % 2 ? 1.0 : 9.0;
    m.Set(r, 1, Variant(base + 0.1 * (r % 3)));
    m.Set(r, 2, Variant(base - 0.1 * (r % 4)));
  }
  // The cluster count and the inputs are set before Run, and Outputs is read after it.
  pa::CallByName(*classifier, "Clusters", MemberKind::PropertyLet, 2);
  pa::CallByName(*classifier, "Inputs", MemberKind::PropertyLet, Variant(m));
  pa::CallByName(*classifier, "Run", MemberKind::Method);
  const Variant out = pa::CallByName(*classifier, "Outputs", MemberKind::PropertyGet);
  ASSERT_TRUE(out.IsArray());
  // Which number a cluster gets is left open. Rows 1 and 2 supply the two labels, which must
  // differ, and each row is then held to the label of its parity.
  const std::int32_t odd = pa::CLng(out.Array().Get(1));
  const std::int32_t even = pa::CLng(out.Array().Get(2));
  EXPECT_NE(odd, even);
  for (std::int32_t r = 1; r <= 8; ++r) EXPECT_EQ(pa::CLng(out.Array().Get(r)), r % 2 ? odd : even) << r;
}

TEST(Servers, EngineRegistrationCarriesItsVersionedProgIdAndTypeLibrary) {
  const std::string path = BuiltServer("Ctvnet6");
  ps::RegisterServer(path);
  const std::string clsidKey = "CLSID\\{1981245B-7DE1-45D9-94E5-26B4F0A10C06}";
  EXPECT_EQ(ReadDefault("Ctvnet6.NeuralNetwork"), "NeuralNetwork Class");
  // The unversioned name points to the current version, the versioned name to the class
  // identifier, and the identifier's key points back to both names. A change to one of these
  // entries has to keep the others in step.
  EXPECT_EQ(ReadDefault("Ctvnet6.NeuralNetwork\\CurVer"), "Ctvnet6.NeuralNetwork.1");
  EXPECT_EQ(ReadDefault("Ctvnet6.NeuralNetwork.1\\CLSID"), "{1981245B-7DE1-45D9-94E5-26B4F0A10C06}");
  EXPECT_EQ(ReadDefault(clsidKey + "\\ProgID"), "Ctvnet6.NeuralNetwork.1");
  EXPECT_EQ(ReadDefault(clsidKey + "\\VersionIndependentProgID"), "Ctvnet6.NeuralNetwork");
  EXPECT_EQ(ReadDefault(clsidKey + "\\TypeLib"), "{23ACBDE3-5BA1-4356-8314-F5FC96303934}");
  EXPECT_TRUE(pa::CreateObject("Ctvnet6.NeuralNetwork.1"));
  ps::UnregisterServer(path);
  EXPECT_FALSE(KeyExists("Ctvnet6.NeuralNetwork.1"));
  EXPECT_FALSE(KeyExists(clsidKey));
}

TEST(Servers, ClassesWithoutIdentifierGetAStableOne) {
  const std::string id = ps::NameBasedClsid("cvdl.CManager");
  EXPECT_TRUE(pa::IsClsid(id));
  // The same name in different letter case must give the same identifier, just as registry keys
  // ignore case; a different class name must give a different one.
  EXPECT_EQ(ps::NameBasedClsid("CVDL.cmanager"), id);
  EXPECT_NE(ps::NameBasedClsid("cvdl.CSession"), id);
}

TEST(Servers, RegistrationFailuresNameTheirReason) {
  try {
    ps::RegisterServer("/nonexistent/Nothing.so");
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), 48);
    // The description has to contain the path, so that the message tells which library could not
    // be registered.
    EXPECT_NE(std::string(e.Description()).find("/nonexistent/Nothing.so"), std::string::npos);
  }
  // A registered server whose library has gone.
  ps::HKEY key = 0;
  // Builds a registration by hand, in the two steps creation follows: the ProgID to an identifier,
  // then the identifier to a library file that does not exist.
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CLASSES_ROOT, "Gone.Class\\CLSID", ps::KEY_WRITE, &key),
            ps::ERROR_SUCCESS);
  ps::RegWriteString(key, "", "{11111111-2222-3333-4444-555555555555}");
  ps::RegCloseKey(key);
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CLASSES_ROOT,
                               "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", ps::KEY_WRITE,
                               &key),
            ps::ERROR_SUCCESS);
  ps::RegWriteString(key, "", "/nonexistent/Gone.so");
  ps::RegCloseKey(key);
  try {
    pa::CreateObject("Gone.Class");
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), pa::errnum::CannotCreateObject);
    // The error number is the same as for a class that was never registered, so the library's name
    // in the description is what tells the two cases apart.
    EXPECT_NE(std::string(e.Description()).find("Gone.so"), std::string::npos);
  }
}

Variant Get(pa::Object& o, const char* property) {
  return pa::CallByName(o, property, MemberKind::PropertyGet);
}

// An object of one loaded server works inside another: a progress call-back made by
// MarketbookProgress.so, built from the download library's public header alone, takes the
// reports and the data of a session of CVDL33.so; an object without the interface is refused.
TEST(Servers, AProgressCallBackOfAnotherServerTakesASessionsReportsAndData) {
  std::ifstream reply_file(std::string(MARKETBOOK_SOURCE_DIR) + "/samples/replies/quote_IBM.csv");
  std::ostringstream reply;
  reply << reply_file.rdbuf();
  platform::net::testing::FixtureServer service;
  platform::net::testing::FixtureReply quote_reply;
  quote_reply.body = reply.str();
  quote_reply.content_type = "text/csv";
  service.Serve("/d/quotes.csv", quote_reply);
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_WRITE, &key),
            ps::ERROR_SUCCESS);
  // Points the quote source at the local fixture, port included, before the session starts, so the
  // request is answered from the sample file.
  ps::RegWriteString(key, "YahooQuoteHost", service.HostWithPort());
  ps::RegCloseKey(key);
  std::filesystem::create_directories(ps::DriveRoot('C'));
  ps::RegisterServer(BuiltServer("CVDL33"));
  ps::RegisterServer(BuiltServer("MarketbookProgress"));

  pa::Ref<pa::Object> manager = pa::CreateObject("cvdl.CManager");
  Variant sources = Get(*manager, "DataSources");
  // Walks down the object model by name: data source, session, its parameters, then the ticker,
  // which must be set before Start.
  Variant source = pa::CallByName(*sources.AsObject(), "Item", MemberKind::Method, "YAHOOREALTIME");
  Variant session = pa::CallByName(*source.AsObject(), "CreateSession", MemberKind::Method);
  Variant parameters = Get(*session.AsObject(), "Parameters");
  Variant ticker = pa::CallByName(*parameters.AsObject(), "Item", MemberKind::Method, "TICKER");
  pa::CallByName(*ticker.AsObject(), "Value", MemberKind::PropertyLet, "IBM");

  pa::Ref<pa::Object> progress = pa::CreateObject("Marketbook.ProgressLog");
  EXPECT_EQ(ps::ModulePathOf(*reinterpret_cast<void* const*>(progress.get())),
            BuiltServer("MarketbookProgress"));
  pa::CallByName(*session.AsObject(), "Progressor", MemberKind::PropertySet, Variant(progress));
  // Comparing pointers shows that the session gives back the very object it was given, not a copy
  // or a wrapper.
  EXPECT_EQ(Get(*session.AsObject(), "Progressor").AsObject(), progress.get());
  pa::CallByName(*session.AsObject(), "Start", MemberKind::Method);

  std::vector<std::string> lines;
  // The log is read straight after Start with no waiting, so the download must have sent its final
  // report by the time Start returns.
  const Variant log = Get(*progress, "Log");
  ASSERT_TRUE(log.IsArray());
  for (const Variant& line : log.Array().Elements()) lines.push_back(pa::CStr(line));
  // At least Start, DataReady and Done are needed; progress lines may come between them. The
  // assertion also guards front() and back(), which need a non-empty vector.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "Start (CSession)");
  // The 0 is the error number passed to Done, and the name in brackets is the type name of the
  // caller the log received, here the session.
  EXPECT_EQ(lines.back(), "Done 0 (CSession)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DataReady (CSession)"), lines.end());
  // The data handed over are the session's.
  const Variant handed = Get(*progress, "Data");
  ASSERT_TRUE(handed.IsObject() && !handed.IsNothing());
  EXPECT_EQ(handed.AsObject(), Get(*session.AsObject(), "Data").AsObject());
  Variant values = Get(*handed.AsObject(), "Values");
  Variant item = pa::CallByName(*values.AsObject(), "Item", MemberKind::Method, "TICKER");
  Variant quote = Get(*item.AsObject(), "Value");
  Variant last = pa::CallByName(*quote.AsObject(), "Item", MemberKind::Method, "LAST TRADE");
  // The figure must agree with the sample reply, so a changed sample needs a changed value here.
  // 97.25 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(pa::CDbl(Get(*last.AsObject(), "Data")), 97.25);

  // An object of another server that lacks the interface: a type mismatch, the progressor kept.
  try {
    pa::CallByName(*session.AsObject(), "Progressor", MemberKind::PropertySet, Variant(manager));
    // ADD_FAILURE rather than FAIL, so that the check after the block still runs.
    ADD_FAILURE() << "a manager was taken as a progress call-back";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), pa::errnum::TypeMismatch);
  }
  EXPECT_EQ(Get(*session.AsObject(), "Progressor").AsObject(), progress.get());
}

// A server creates the engine by its class identifier and calls it through its interface.
TEST(Servers, AnotherServerCallsTheEngineThroughItsInterface) {
  ps::RegisterServer(BuiltServer("Ctvnet6"));
  ps::RegisterServer(MARKETBOOK_PROBE_SERVER);
  pa::Ref<pa::Object> probe = pa::CreateObject("MarketbookProbe.Probe");
  EXPECT_EQ(pa::CLng(pa::CallByName(*probe, "EngineOutputs", MemberKind::Method)), 2);

  pa::Ref<pa::Object> engine = pa::CreateObject("Ctvnet6.NeuralNetwork");
  // Here the program makes the engine and passes it in, whereas the call above lets the probe
  // create its own. Both must reach the same interface and answer 2.
  EXPECT_EQ(pa::CLng(pa::CallByName(*probe, "EngineOutputsOf", MemberKind::Method, Variant(engine))), 2);
  // Two kinds of wrong argument: an object that lacks the engine's interface, and a text. The text
  // is the engine's own ProgID, which must not be turned into an object.
  for (const Variant& not_an_engine : {Variant(probe), Variant("Ctvnet6.NeuralNetwork")}) {
    try {
      pa::CallByName(*probe, "EngineOutputsOf", MemberKind::Method, not_an_engine);
      ADD_FAILURE() << "no type mismatch for " << pa::TypeName(not_an_engine);
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), pa::errnum::TypeMismatch);
    }
  }
}

// A loaded library uses the one copy of each platform service the program set up.
TEST(Servers, LoadedLibrarySharesTheProgramsPlatformServices) {
  ps::RegisterServer(MARKETBOOK_PROBE_SERVER);
  pa::Ref<pa::Object> probe = pa::CreateObject("MarketbookProbe.Probe");

  platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
  EXPECT_EQ(pa::CStr(pa::CallByName(*probe, "Locale", MemberKind::PropertyGet)), "de-DE");

  // The fake clock is set in the program, and the probe's Now must return exactly its value; a
  // library with a clock of its own would give the real time.
  platform::runtime::SetClock(std::make_shared<platform::runtime::FakeClock>(40000.25));
  EXPECT_EQ(pa::CDbl(pa::CallByName(*probe, "Now", MemberKind::PropertyGet)), 40000.25);
  // Takes the fake clock out again so that it does not outlast this check.
  platform::runtime::SetClock(nullptr);

  platform::ui::ScriptedDriver script;
  // The answer is queued before the probe asks, and the driver is in use only within the block
  // below.
  script.Answer(platform::ui::vbNo);
  {
    platform::ui::ScopedModalDriver use(script);
    EXPECT_EQ(pa::CLng(pa::CallByName(*probe, "Ask", MemberKind::Method, "Go on?")), platform::ui::vbNo);
  }
  // Exactly one question must have reached the program's driver; the assertion also guards the
  // index below.
  ASSERT_EQ(script.History().size(), 1u);
  EXPECT_EQ(script.History()[0].prompt, "Go on?");

  // Fail reports its failure as a returned code, not as an exception, and leaves the details in
  // the error information. The program reads them right after the call, which works only if both
  // sides share the same store.
  EXPECT_EQ(pa::CLng(pa::CallByName(*probe, "Fail", MemberKind::Method)), pa::E_FAIL);
  const auto info = pa::GetErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "left by the probe");
}

}  // namespace
