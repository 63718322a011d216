// The installer end to end on registry fixtures: exit code, message boxes and the registry's
// end state after one or more runs.
#include "addinsetup/addinsetup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/registry.h"
#include "platform/system/testing/test_home.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace ps = platform::system;
namespace pu = platform::ui;

// A value to seed; a REG_NONE value without a name only creates its key.
struct Value {
  // Path below HKEY_CURRENT_USER, so it starts with "Software\\"; Seed and State both open it from
  // that root.
  std::string key;
  std::string name;
  ps::DWORD type = ps::REG_NONE;
  // The raw bytes as the registry stores them, so a string's terminating zero has to be part of
  // them.
  std::string data;
};

// The terminating zero is stored with the text: "1" becomes two bytes. State() shows a REG_SZ as
// "sz:" only when it has exactly this form.
Value Sz(std::string key, std::string name, const std::string& text) {
  return {std::move(key), std::move(name), ps::REG_SZ, text + '\0'};
}
// The number goes in as four bytes, lowest first: 2 becomes 02 00 00 00. HoldsSecurityValue takes
// a REG_DWORD for a copy only when it has four bytes.
Value Dword(std::string key, std::string name, ps::DWORD n) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return {std::move(key), std::move(name), ps::REG_DWORD, data};
}
// For an options key this means an installed host version with no add-ins yet, because
// RegisterAddins decides by whether the key opens, not by what it holds.
Value Key(std::string key) { return {std::move(key), "", ps::REG_NONE, ""}; }

// Repeats the paths of kHostVersions instead of reading that table, so a change there has to be
// made here too. Version 8.0 keeps its auto-open values in a key of another name.
std::string Opt(const std::string& version) {
  if (version == "8.0") return "Software\\Microsoft\\Office\\8.0\\Excel\\Microsoft Excel";
  return "Software\\Microsoft\\Office\\" + version + "\\Excel\\Options";
}
// The key SetSecurityValues creates or opens. It goes through 10.0, 11.0, 12.0 and 14.0 only, so
// 8.0 and 9.0 have no state to check here.
std::string Sec(const std::string& version) {
  return "Software\\Microsoft\\Office\\" + version + "\\Excel\\Security";
}
// The same key as kArg, seen from the registry: Run puts "Software\\" before its argument, so the
// two constants must change together.
const std::string kProduct = "Software\\Corvane\\Addins";
const std::string kArg = "Corvane\\Addins";
const std::string kA = "C:\\Suite\\Chartivo.xla";
const std::string kB = "C:\\Suite\\Massivon.xla";
const std::string kC = "C:\\Other\\Tool.xla";
const std::string kLong300 = "C:\\" + std::string(292, 'L') + "\\x.xla";  // 300 bytes
const std::string kLong200 = "C:\\" + std::string(192, 'P') + "\\y.xla";  // 200 bytes

// Has to equal, character for character, the text NoCopy in security.cpp builds, since the prompts
// are compared whole. The adjacent literals join into one sentence.
std::string NoCopy(const std::string& copy) {
  return "The value " + copy +
         " of the product key holds no security value of the host, so that version's security values were "
         "left "
         "as they are.";
}

// The blank before the line break belongs to the message Register builds. The host is its
// displayName, such as "Microsoft Excel 2007", not its version number.
std::string Already(const std::string& path, const std::string& host) {
  return "The module " + path + " \nalready has been installed in " + host + ".";
}

// A failed ASSERT here leaves only this function; the calling test records the failure but goes on
// with a partly filled registry. Several values may name the same key, as creating a key that
// exists just opens it.
void Seed(const std::vector<Value>& values) {
  for (const Value& v : values) {
    ps::HKEY key = 0;
    ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, v.key, ps::KEY_ALL_ACCESS, &key), ps::ERROR_SUCCESS);
    // With an empty name the key alone is wanted, so nothing is written into it.
    if (!v.name.empty()) {
      ASSERT_EQ(ps::RegSetValueEx(key, v.name, v.type, reinterpret_cast<const std::uint8_t*>(v.data.data()),
                                  static_cast<ps::DWORD>(v.data.size())),
                ps::ERROR_SUCCESS);
    }
    ps::RegCloseKey(key);
  }
}

// A key's values as sorted lines ("OPEN=sz:C:\...", "AccessVBOM=dword:1", "AccessVBOM.10.0=none"),
// or "(no key)".
std::vector<std::string> State(const std::string& path) {
  ps::HKEY key = 0;
  // A missing key must differ from a key without values, which gives an empty list: the first
  // means that the installer made nothing there, the second that it emptied the key or left it
  // empty.
  if (ps::RegOpenKeyEx(ps::HKEY_CURRENT_USER, path, 0, ps::KEY_READ, &key) != ps::ERROR_SUCCESS)
    return {"(no key)"};
  std::vector<std::string> lines;
  for (ps::DWORD i = 0;; ++i) {
    std::string name;
    // The index runs until the enumeration fails, which ends the loop. This holds because nothing
    // changes the key while it is being read.
    if (ps::RegEnumValue(key, i, &name, nullptr, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
    ps::RegValue value;
    EXPECT_EQ(ps::RegReadValue(key, name, &value), ps::ERROR_SUCCESS);
    std::string text;
    // The size is checked along with the type, so a string moved without its terminating zero, or
    // with bytes added, falls through to the "type ... of ... bytes" form and fails the comparison
    // instead of looking right.
    if (value.type == ps::REG_SZ && value.data.size() == value.Text().size() + 1)
      text = "sz:" + value.Text();
    else if (value.type == ps::REG_DWORD && value.data.size() == 4)
      text = "dword:" + std::to_string(value.Dword());
    else if (value.type == ps::REG_NONE && value.data.empty())
      text = "none";
    else
      text = "type " + std::to_string(value.type) + " of " + std::to_string(value.data.size()) + " bytes";
    lines.push_back((name + "=").append(text));
  }
  ps::RegCloseKey(key);
  // Sorting makes the result independent of the enumeration order, and expected lists must be
  // written in the same order. Whole lines are compared, so "OPEN1=" comes before "OPEN=" ('1' is
  // below '='), and "AccessVBOM.10.0=" before "AccessVBOM=" ('.' is below '=').
  std::sort(lines.begin(), lines.end());
  return lines;
}

using KeyStates = std::map<std::string, std::vector<std::string>>;  // key -> State()

// One call of the installer with what it must leave behind. The steps of a scenario work on the
// same registry, so each starts from the end state of the one before.
struct RunStep {
  std::vector<std::string> args;  // after the program's name
  int exit = 0;
  // The exact prompts in the order they are shown; an empty list means that no message box may
  // appear.
  std::vector<std::string> messages;
  // Keys that are not listed here are not checked, so an empty map leaves the end state of that
  // step untested.
  KeyStates after;  // the keys checked once this run is over
};

struct Scenario {
  // Also becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores and needs each name to be unique.
  std::string name;
  std::vector<Value> before;
  std::vector<RunStep> runs;
};

// An install that ends with exit code 0. Add-ins already present do not change that code; they
// only add messages.
RunStep Install(KeyStates after = {}, std::vector<std::string> messages = {}) {
  return {{"1", kArg}, 0, std::move(messages), std::move(after)};
}
// Expects no messages. A removal that must warn, as in AValueNamedLikeACopyIsNoCopy, therefore
// spells out its whole RunStep.
RunStep Remove(KeyStates after = {}) { return {{"0", kArg}, 0, {}, std::move(after)}; }

// The copies of the security values an install keeps when every version had neither value.
std::vector<std::string> WithAbsentCopies(std::vector<std::string> lines) {
  // Only AccessVBOM gets a mark for an absent value: Install in security.cpp copies
  // DontTrustInstalledFiles only where the host has it set. Four versions thus add four lines.
  for (const char* v : {"10.0", "11.0", "12.0", "14.0"})
    lines.push_back(std::string("AccessVBOM.") + v + "=none");
  // The new lines are appended after the caller's, but State() returns sorted lines, where
  // "AccessVBOM..." stands before "Chartivo...".
  std::sort(lines.begin(), lines.end());
  return lines;
}

// As the full content of a security key this also states that DontTrustInstalledFiles was not
// created where it had been absent.
const std::vector<std::string> kVbomOn{"AccessVBOM=dword:1"};
const std::vector<std::string> kNoKey{"(no key)"};
const std::vector<std::string> kOnlyA{"Chartivo=sz:" + kA};

// Security values of every kind: both set, one set, a value of another number, a key missing.
const std::vector<Value> kSecurityBefore{Key(Opt("12.0")),
                                         Sz(kProduct, "Chartivo", kA),
                                         Dword(Sec("10.0"), "AccessVBOM", 0),
                                         Dword(Sec("10.0"), "DontTrustInstalledFiles", 1),
                                         Dword(Sec("11.0"), "DontTrustInstalledFiles", 1),
                                         Dword(Sec("12.0"), "AccessVBOM", 2)};
// The 2 of version 12.0 must come back as 2, which shows that the number is taken from the copy
// and not assumed to be 0 or 1. Version 14.0 had no security key; the run creates it, and removal
// deletes the value but leaves the key, hence an empty list instead of "(no key)". The product key
// ends without any copies.
const KeyStates kSecurityAfter{{Sec("10.0"), {"AccessVBOM=dword:0", "DontTrustInstalledFiles=dword:1"}},
                               {Sec("11.0"), {"DontTrustInstalledFiles=dword:1"}},
                               {Sec("12.0"), {"AccessVBOM=dword:2"}},
                               {Sec("14.0"), {}},
                               {Opt("12.0"), {}},
                               {kProduct, kOnlyA}};

// What an earlier installer left: one copy of each value for all versions, and every version's
// AccessVBOM on.
const std::vector<Value> kEarlierInstall{Sz(kProduct, "Chartivo", kA),
                                         Dword(kProduct, "AccessVBOM", 0),
                                         Dword(kProduct, "DontTrustInstalledFiles", 1),
                                         Dword(Sec("10.0"), "AccessVBOM", 1),
                                         Dword(Sec("11.0"), "AccessVBOM", 1),
                                         Dword(Sec("11.0"), "DontTrustInstalledFiles", 0),
                                         Dword(Sec("12.0"), "AccessVBOM", 1),
                                         Dword(Sec("14.0"), "AccessVBOM", 1)};
// Holds both for removing directly, where Restore falls back to the single copy, and for
// installing first, where KeepPrevious takes the single copy (0) before the host's current value
// (1). Version 10.0 gets no DontTrustInstalledFiles although the single copy holds 1, because the
// host does not have that value set there; version 11.0 has it and gets the 1 back.
const KeyStates kEarlierRemoved{{Sec("10.0"), {"AccessVBOM=dword:0"}},
                                {Sec("11.0"), {"AccessVBOM=dword:0", "DontTrustInstalledFiles=dword:1"}},
                                {Sec("12.0"), {"AccessVBOM=dword:0"}},
                                {Sec("14.0"), {"AccessVBOM=dword:0"}},
                                {kProduct, kOnlyA}};

// The table of cases: each one seeds a fresh registry and then makes its runs in order. A case
// that expects a key untouched lists it with its seeded content or with kNoKey, as
// FlagLetterDoesNothing does for a security key that a working run would have created.
std::vector<Scenario> Scenarios() {
  // Register compares paths byte by byte, so this one counts as a different add-in from kA:
  // installing kA adds it as OPEN1 beside this one, and removing kA leaves this one in place.
  const std::string lower_a = "c:\\suite\\chartivo.xla";
  // RemoveFirstOfThree shows the rewrite in Store: with kA, kB, kC read and kA erased, the rewrite
  // starts at place 0, kB goes into OPEN and kC into OPEN1, and OPEN2 is deleted as the third name
  // read. RemoveLast erases place 2, so nothing is rewritten and only OPEN2 is deleted. In
  // InstallTwice the two messages follow the order of kHostVersions, 2007 before 2010.
  return {
      {"InstallTwice",
       {Sz(Opt("12.0"), "OPEN", kC), Key(Opt("14.0")), Sz(kProduct, "Chartivo", kA)},
       {Install(), Install({{Opt("12.0"), {"OPEN1=sz:" + kA, "OPEN=sz:" + kC}},
                            {Opt("14.0"), {"OPEN=sz:" + kA}},
                            {Opt("11.0"), kNoKey},
                            {Sec("10.0"), kVbomOn},
                            {Sec("11.0"), kVbomOn},
                            {Sec("12.0"), kVbomOn},
                            {Sec("14.0"), kVbomOn},
                            {kProduct, WithAbsentCopies(kOnlyA)}},
                           {Already(kA, "Microsoft Excel 2007"), Already(kA, "Microsoft Excel 2010")})}},
      {"RemoveFirstOfThree",
       {Sz(Opt("11.0"), "OPEN", kA), Sz(Opt("11.0"), "OPEN1", kB), Sz(Opt("11.0"), "OPEN2", kC),
        Sz(kProduct, "Chartivo", kA)},
       {Remove({{Opt("11.0"), {"OPEN1=sz:" + kC, "OPEN=sz:" + kB}}, {kProduct, kOnlyA}})}},
      {"RemoveLast",
       {Sz(Opt("11.0"), "OPEN", kB), Sz(Opt("11.0"), "OPEN1", kC), Sz(Opt("11.0"), "OPEN2", kA),
        Sz(kProduct, "Chartivo", kA)},
       {Remove({{Opt("11.0"), {"OPEN1=sz:" + kC, "OPEN=sz:" + kB}}})}},
      {"CaseDifferentPathIsAnotherAddin",
       {Sz(Opt("9.0"), "OPEN", lower_a), Sz(kProduct, "Chartivo", kA)},
       {Install({{Opt("9.0"), {"OPEN1=sz:" + kA, "OPEN=sz:" + lower_a}}}),
        Remove({{Opt("9.0"), {"OPEN=sz:" + lower_a}}})}},
      // The security keys are made for every version, and stay (without values) after removal.
      {"NoOptionsKeys",
       {Sz(kProduct, "Chartivo", kA)},
       {Install({{Opt("12.0"), kNoKey},
                 {Opt("8.0"), kNoKey},
                 {Sec("10.0"), kVbomOn},
                 {Sec("11.0"), kVbomOn},
                 {Sec("12.0"), kVbomOn},
                 {Sec("14.0"), kVbomOn}}),
        Remove({{Sec("10.0"), {}},
                {Sec("11.0"), {}},
                {Sec("12.0"), {}},
                {Sec("14.0"), {}},
                {kProduct, kOnlyA}})}},
      {"NoStringValues",
       {Dword(kProduct, "Count", 3), Sz(Opt("12.0"), "OPEN", kC), Dword(Sec("12.0"), "AccessVBOM", 0),
        Dword(Sec("12.0"), "DontTrustInstalledFiles", 1)},
       {Install({{Opt("12.0"), {"OPEN=sz:" + kC}},
                 {Sec("12.0"), {"AccessVBOM=dword:1", "DontTrustInstalledFiles=dword:0"}},
                 {kProduct,
                  {"AccessVBOM.10.0=none", "AccessVBOM.11.0=none", "AccessVBOM.12.0=dword:0",
                   "AccessVBOM.14.0=none", "Count=dword:3", "DontTrustInstalledFiles.12.0=dword:1"}}}),
        Remove({{Opt("12.0"), {"OPEN=sz:" + kC}},
                {Sec("12.0"), {"AccessVBOM=dword:0", "DontTrustInstalledFiles=dword:1"}},
                {kProduct, {"Count=dword:3"}}})}},
      {"FlagZeroRemoves",
       {Sz(Opt("12.0"), "OPEN", kA), Sz(kProduct, "Chartivo", kA)},
       {{{"0", kArg}, 0, {}, {{Opt("12.0"), {}}}}}},
      {"FlagTwoInstalls",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA)},
       {{{"2", kArg}, 0, {}, {{Opt("12.0"), {"OPEN=sz:" + kA}}, {Sec("12.0"), kVbomOn}}}}},
      {"FlagLetterDoesNothing",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA)},
       {{{"x", kArg}, 0, {}, {{Opt("12.0"), {}}, {Sec("12.0"), kNoKey}, {kProduct, kOnlyA}}}}},
      {"FlagEmptyInstalls",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA)},
       {{{"", kArg}, 0, {}, {{Opt("12.0"), {"OPEN=sz:" + kA}}, {Sec("12.0"), kVbomOn}}}}},
      {"FewerThanTwoArgumentsAreAMistake",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA)},
       {{{"1"}, 2, {}, {}}, {{}, 2, {}, {{Opt("12.0"), {}}, {Sec("12.0"), kNoKey}}}}},
      {"NoProductKey",
       {Key(Opt("12.0"))},
       {{{"1", "Corvane\\Missing"}, 2, {}, {}},
        {{"0", "Corvane\\Missing"}, 2, {}, {{Opt("12.0"), {}}, {Sec("12.0"), kNoKey}}}}},
      {"FurtherArgumentsIgnored",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA)},
       {{{"1", kArg, "0", "more"}, 0, {}, {{Opt("12.0"), {"OPEN=sz:" + kA}}}}}},

      // Values longer than any fixed buffer are found, kept and moved.
      {"LongOpenValueKeptAndPassed",
       {Sz(Opt("12.0"), "OPEN", kLong300), Sz(kProduct, "Chartivo", kA)},
       {Install({{Opt("12.0"), {"OPEN1=sz:" + kA, "OPEN=sz:" + kLong300}}})}},
      {"LongOpenValueShifted",
       {Sz(Opt("12.0"), "OPEN", kA), Sz(Opt("12.0"), "OPEN1", kLong300), Sz(Opt("12.0"), "OPEN2", kB),
        Sz(kProduct, "Chartivo", kA)},
       {Remove({{Opt("12.0"), {"OPEN1=sz:" + kB, "OPEN=sz:" + kLong300}}})}},
      {"LongOpenValueInstalledAgain",
       {Sz(Opt("12.0"), "OPEN", kLong300), Sz(kProduct, "Long", kLong300)},
       {Install({{Opt("12.0"), {"OPEN=sz:" + kLong300}}}, {Already(kLong300, "Microsoft Excel 2007")})}},
      {"LongPath",
       {Key(Opt("12.0")), Sz(kProduct, "Long", kLong200), Sz(kProduct, "Massivon", kB)},
       {Install({{Opt("12.0"), {"OPEN1=sz:" + kB, "OPEN=sz:" + kLong200}}}), Remove({{Opt("12.0"), {}}})}},

      // Each version's security values come back as they were, absent ones absent, however
      // often the add-ins were installed before.
      {"InstallRemoveRestoresSecurity", kSecurityBefore, {Install(), Remove(kSecurityAfter)}},
      {"InstallInstallRemoveRestoresSecurity",
       kSecurityBefore,
       {Install(), Install({}, {Already(kA, "Microsoft Excel 2007")}), Remove(kSecurityAfter)}},
      {"SecondInstallKeepsFirstCopies",
       {Sz(kProduct, "Chartivo", kA), Dword(Sec("12.0"), "AccessVBOM", 0),
        Dword(Sec("12.0"), "DontTrustInstalledFiles", 1)},
       {Install(),
        Install({{Sec("12.0"), {"AccessVBOM=dword:1", "DontTrustInstalledFiles=dword:0"}},
                 {kProduct,
                  {"AccessVBOM.10.0=none", "AccessVBOM.11.0=none", "AccessVBOM.12.0=dword:0",
                   "AccessVBOM.14.0=none", "Chartivo=sz:" + kA, "DontTrustInstalledFiles.12.0=dword:1"}}})}},
      {"EarlierSingleCopyRestored", kEarlierInstall, {Remove(kEarlierRemoved)}},
      {"EarlierSingleCopyKeptThroughUpgrade", kEarlierInstall, {Install(), Remove(kEarlierRemoved)}},
      // Keys of the host itself are no product keys: nothing is read from them or written.
      {"HostKeysRefused",
       {Sz(Opt("12.0"), "OPEN", kC), Dword(Sec("12.0"), "AccessVBOM", 0)},
       {{{"1", "Microsoft\\Office\\12.0\\Excel\\Options"}, 2, {}, {{Opt("12.0"), {"OPEN=sz:" + kC}}}},
        {{"0", "microsoft\\office\\12.0\\Excel\\Security"}, 2, {}, {{Sec("12.0"), {"AccessVBOM=dword:0"}}}},
        {{"1", "Microsoft\\Office"}, 2, {}, {{Opt("12.0"), {"OPEN=sz:" + kC}}}}}},
      // A path that is empty or holds a line break is not installed as an auto-open value.
      {"PathsThatCannotBeOpenValues",
       {Key(Opt("12.0")), Sz(kProduct, "Empty", ""), Sz(kProduct, "Split", kB + "\nOPEN1"),
        Sz(kProduct, "Chartivo", kA)},
       {Install(
           {{Opt("12.0"), {"OPEN=sz:" + kA}}},
           {"The value Empty of the product key holds no module path that can be installed (it is empty or "
            "holds a line break), so it was not installed.",
            "The value Split of the product key holds no module path that can be installed (it is empty or "
            "holds a line break), so it was not installed."})}},
      // A value named like a copy that holds no security value is neither taken for the copy on
      // install nor written into the host's security values on removal.
      {"AValueNamedLikeACopyIsNoCopy",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA), Sz(kProduct, "AccessVBOM.12.0", kB),
        Dword(Sec("12.0"), "AccessVBOM", 0)},
       {Install(
            {{Sec("12.0"), {"AccessVBOM=dword:0"}}, {Sec("14.0"), kVbomOn}, {Opt("12.0"), {"OPEN=sz:" + kA}}},
            {NoCopy("AccessVBOM.12.0")}),
        {{"0", kArg},
         0,
         {NoCopy("AccessVBOM.12.0")},
         {{Sec("12.0"), {"AccessVBOM=dword:0"}},
          {Sec("14.0"), {}},
          {kProduct, {"AccessVBOM.12.0=sz:" + kB, "Chartivo=sz:" + kA}}}}}},
      // A security value stored as a string is copied as one, and its copy is no add-in.
      {"StringSecurityValue",
       {Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA), Sz(Sec("12.0"), "AccessVBOM", "1")},
       {Install(), Install({{Opt("12.0"), {"OPEN=sz:" + kA}}}, {Already(kA, "Microsoft Excel 2007")}),
        Remove({{Opt("12.0"), {}}, {Sec("12.0"), {"AccessVBOM=sz:1"}}, {kProduct, kOnlyA}})}},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario; without it a failing case would be printed as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class AddinSetupScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(AddinSetupScenario, ExitMessagesAndEndState) {
  const Scenario& s = GetParam();
  // Has to stand before Seed so that the values go into this test's own data folder, and outside
  // the loop so that a later run finds what an earlier one stored.
  ps::testing::ScopedTestHome home("addinsetup");
  Seed(s.before);
  for (std::size_t r = 0; r < s.runs.size(); ++r) {
    const RunStep& run = s.runs[r];
    SCOPED_TRACE("run " + std::to_string(r + 1));
    // A new driver for each run, so that its history holds the message boxes of that run alone.
    pu::ScriptedDriver driver;
    // One answer is queued for each expected box, since every warning is shown as a modal box that
    // needs an answer.
    for (std::size_t i = 0; i < run.messages.size(); ++i) driver.Answer(pu::vbOK);
    pu::ScopedModalDriver use(driver);
    // Run takes args[0] as the program's name and starts reading at index 1, so a name must come
    // first even when the step has no arguments.
    std::vector<std::string> args{"addinsetup"};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::ostringstream err;
    std::ostringstream out;
    EXPECT_EQ(addinsetup::Run(args, out, err), run.exit);
    // A mistake says what it is; a run that did its work prints nothing.
    EXPECT_EQ(err.str().empty(), run.exit == 0) << err.str();
    // No scenario asks for --help, and the usage shown for missing arguments goes to the error
    // stream, so standard output stays empty even for mistakes.
    EXPECT_EQ(out.str(), "");
    std::vector<std::string> prompts;
    for (const pu::Shown& shown : driver.History()) {
      prompts.push_back(shown.prompt);
      EXPECT_EQ(shown.caption, "Excel module installer");
      EXPECT_EQ(shown.buttons, pu::vbOKOnly | pu::vbExclamation);
    }
    // Comparing the whole lists checks the number, the wording and the order of the boxes at once.
    EXPECT_EQ(prompts, run.messages);
    // Read only after Run has returned, when its transaction is over, so this is the stored state
    // and not one in the middle of a run.
    for (const auto& [key, lines] : run.after) EXPECT_EQ(State(key), lines) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AddinSetupScenario, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return info.param.name; });

TEST(AddinSetup, ReadsTheFlagAsADecimalNumber) {
  // Reading stops at the first character that is no digit: "0x" gives 0 and so removes, "3abc"
  // gives 3 and installs. A digit must directly follow the sign, so "- 1" gives nullopt. The
  // twenty nines do not fit into 64 bits, but ReadFlag only looks for a digit other than '0' and
  // never builds the number, so nothing overflows.
  const std::vector<std::pair<std::string, std::optional<bool>>> cases = {{"0", false},
                                                                          {"1", true},
                                                                          {"2", true},
                                                                          {"-1", true},
                                                                          {"+0", false},
                                                                          {"00", false},
                                                                          {" 0", false},
                                                                          {"\t7", true},
                                                                          {"0x", false},
                                                                          {"3abc", true},
                                                                          {"", true},
                                                                          {"   ", true},
                                                                          {"x", std::nullopt},
                                                                          {"-", std::nullopt},
                                                                          {"- 1", std::nullopt},
                                                                          {" x1", std::nullopt},
                                                                          {"99999999999999999999", true},
                                                                          {"0000000000000000000000", false}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(addinsetup::ReadFlag(text), expected) << '"' << text << '"';
}

TEST(AddinSetup, AWriteThatFailsIsReportedAndTheRunGoesOn) {
  ps::testing::ScopedTestHome home("addinsetup");
  // Version 12.0 already holds OPEN, so its new add-in needs OPEN1, while the empty 14.0 takes
  // OPEN. Only the first of these writes can hit the trigger set up below.
  Seed({Sz(Opt("12.0"), "OPEN", kC), Key(Opt("14.0")), Sz(kProduct, "Chartivo", kA)});
  // The store refuses the one new value "OPEN1", as a full disk would.
  sqlite3* db = nullptr;
  // Seeding must come first: it makes the store and its table. Opening a file that does not exist
  // would give an empty database, in which the trigger could not be created.
  ASSERT_EQ(sqlite3_open((home.Path() + "/registry.db").c_str(), &db), SQLITE_OK);
  // Relies on the store's table "vals" and its column "name". RAISE(ABORT) undoes only the failing
  // statement and keeps the transaction open, so the other changes of the run can still be
  // committed.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name = 'OPEN1' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The trigger is part of the database file, so it stays in force for the installer's own
  // connection after this one is closed.
  sqlite3_close(db);
  pu::ScriptedDriver driver;
  driver.Answer(pu::vbOK);
  pu::ScopedModalDriver use(driver);
  std::ostringstream err;
  // A single value that cannot be written is a warning and leaves the exit code at 0. Exit code 1
  // is kept for a start that fails or a transaction that cannot be committed.
  EXPECT_EQ(addinsetup::Run({"addinsetup", "1", kArg}, err), 0);
  ASSERT_EQ(driver.History().size(), 1u);
  EXPECT_EQ(driver.History()[0].prompt, "Can't install the module " + kA + " \nin Microsoft Excel 2007.");
  EXPECT_EQ(driver.History()[0].caption, "Excel module installer");
  // The sequence of 12.0 is as before, and the checks that follow show that the loop went on to
  // the next version and that the security step still ran.
  EXPECT_EQ(State(Opt("12.0")), std::vector<std::string>{"OPEN=sz:" + kC});
  EXPECT_EQ(State(Opt("14.0")), std::vector<std::string>{"OPEN=sz:" + kA});
  EXPECT_EQ(State(Sec("14.0")), kVbomOn);
}

TEST(AddinSetup, ExplainsItselfAndSaysWhatIsWrong) {
  ps::testing::ScopedTestHome home("addinsetup");
  // The add-in and the installed version are there for the last case, the only one that gets as
  // far as changing the registry.
  Seed({Key(Opt("12.0")), Sz(kProduct, "Chartivo", kA)});
  // The expected texts are only beginnings, because the usage goes on for several lines after its
  // first.
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* out;  // the start of standard output, "" for nothing
    const char* err;  // the start of the error output, "" for nothing
  } cases[] = {
      {{"--help"}, 0, "usage: addinsetup FLAG KEY\n", ""},
      {{"1", "-h"}, 0, "usage: addinsetup FLAG KEY\n", ""},
      {{}, 2, "", "usage: addinsetup FLAG KEY\n"},
      {{"1"}, 2, "", "addinsetup: no product KEY given after the flag 1 (see --help)\n"},
      {{"--instal", kArg}, 2, "", "addinsetup: unknown option --instal (see --help)\n"},
      {{"1", "-x"}, 2, "", "addinsetup: unknown option -x (see --help)\n"},
      {{"1", "Corvane\\Missing"},
       2,
       "",
       "addinsetup: the product key HKEY_CURRENT_USER\\Software\\Corvane\\Missing does not exist\n"},
      {{"-1", kArg}, 0, "", ""},  // a negative flag installs
  };
  // All cases share one registry and run in order. A case that wrongly installed would make the
  // last one warn that the module is already installed, a box for which no case has an answer
  // queued.
  for (const Case& c : cases) {
    std::vector<std::string> args{"addinsetup"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    pu::ScriptedDriver driver;
    pu::ScopedModalDriver use(driver);
    std::ostringstream out, err;
    EXPECT_EQ(addinsetup::Run(args, out, err), c.exit);
    // rfind with position 0 looks only at the start, so this is a "starts with" check. An empty
    // expectation would match any output, which is why the two conditions below demand empty
    // streams in that case.
    EXPECT_EQ(out.str().rfind(c.out, 0), 0u) << out.str();
    EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
    if (!*c.out) {
      EXPECT_EQ(out.str(), "");
    }
    if (!*c.err) {
      EXPECT_EQ(err.str(), "");
    }
  }
  EXPECT_EQ(State(Opt("12.0")), std::vector<std::string>{"OPEN=sz:" + kA});  // only the last case wrote
}

TEST(AddinSetup, ADataFolderThatDoesNotExistIsRefusedNotMade) {
  ps::testing::ScopedTestHome home("addinsetup");
  const std::string missing = home.Path() + "/no-such-folder";
  // Run asks for the data folder on each call, so changing the variable here redirects only the
  // run below.
  setenv("MARKETBOOK_HOME", missing.c_str(), 1);
  std::ostringstream out, err;
  pu::ScriptedDriver driver;
  pu::ScopedModalDriver use(driver);
  const int exit = addinsetup::Run({"addinsetup", "1", kArg}, out, err);
  // Put back before home goes out of scope, so the variable no longer names the folder that does
  // not exist.
  setenv("MARKETBOOK_HOME", home.Path().c_str(), 1);
  EXPECT_EQ(exit, 1);
  EXPECT_EQ(err.str(), "addinsetup: the data folder " + missing + " does not exist\n");
  // Run checks that the folder exists before its first registry call, so no store can be started
  // there. Moving that check below the registry calls would put this at risk.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(AddinSetup, RegistryStoreThatDoesNotOpenFailsTheStart) {
  ps::testing::ScopedTestHome home("addinsetup");
  // The data folder is a plain file, so the registry store cannot be made in it.
  const std::string blocked = home.Path() + "/blocked";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Run looks at it.
  std::ofstream(blocked) << "not a folder";
  setenv("MARKETBOOK_HOME", blocked.c_str(), 1);
  std::ostringstream err;
  pu::ScriptedDriver driver;
  pu::ScopedModalDriver use(driver);
  // A plain file passes Run's check that the data folder exists, so the run gets as far as
  // RegQueryInfoKey, and it is the failure of that call that gives the message and exit code 1.
  const int exit = addinsetup::Run({"addinsetup", "1", kArg}, err);
  setenv("MARKETBOOK_HOME", home.Path().c_str(), 1);
  EXPECT_EQ(exit, 1);
  EXPECT_EQ(err.str(), "Fatal Error: MFC initialization failed\n");
  // The start fails before any add-in is looked at, so no warnings have been collected and the
  // error stream is the only place the failure shows.
  EXPECT_TRUE(driver.History().empty());
}

}  // namespace
