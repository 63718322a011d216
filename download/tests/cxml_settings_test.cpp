/*
 * Pins down the settings class: which errors it raises, when it marks itself changed, and what
 * text it writes to a file or returns from XMLString. Tests derive from a fixture that gives each
 * its own folder and a file path in it, and they usually start with LoadDefault. Failures are
 * caught by RaisedBy and compared as plain values. Many tests rely on the destructor saving
 * unsaved changes, so the scope in which an object dies matters.
 */
#include "cvdl/cxml_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/automation/error.h"
#include "platform/system/paths.h"
#include "support/library_test.h"

namespace cvdl {
namespace {

namespace fs = std::filesystem;
using platform::automation::Error;
using test_support::ReadFile;

// Compared with the file's content byte for byte, so the line ends must stay as carriage return
// plus line feed.
constexpr const char* kDefault =
    "<?xml version=\"1.0\"?>\r\n<sections name=\"XML settings file\">\r\n</sections>\r\n";

// The zero number stands for "nothing was raised", which lets tables list successful cases beside
// failing ones.
struct Raised {
  std::int32_t number = 0;
  std::string description;
  std::string source;
};

// Turns a raised Error into values that can be compared. Another exception type is not caught here
// and fails the test.
Raised RaisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return {e.Number(), e.Description(), e.Source()};
  }
  return {};
}

// A fresh folder for each test keeps files saved by one test, including those written by
// destructors, out of the next.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the folder is made. The settings file does not exist yet, so LoadDefault normally meets
    // a missing file and causes the default text to be written.
    dir_ = test_support::FreshTestFolder("xs-");
    file_ = (dir_ / "CVDL.Settings.xml").string();
  }
  // Runs after the test body's local objects are gone, so their destructors can still save into
  // the folder.
  void TearDown() override { fs::remove_all(dir_); }

  // A settings object on a fresh default file.
  void LoadDefault(CXMLSettings& s) {
    s.FileName(file_);
    s.LoadFile();
  }
  // The temporary stream closes at the end of the statement, so the text is complete on disk
  // before the next LoadFile. Binary mode keeps line ends as given.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

  fs::path dir_;
  std::string file_;
};

TEST_F(SettingsTest, ErrorsCarryTheirNumbersTextsAndSources) {
  CXMLSettings fresh;
  std::vector<std::string> list;
  CXMLSettings blank_name;
  // SaveFile does nothing while there is no change, so this object needs a document and a saved
  // setting before the blank name can cause an error. Unlike an empty name, a blank one is
  // accepted when set and refused only on saving.
  blank_name.XMLString("<sections name='XML settings file'/>");
  blank_name.FileName("   ");
  blank_name.SaveSetting("s", "k", "v");
  Write("<other name='XML settings file'/>");
  CXMLSettings foreign;
  foreign.FileName(file_);
  CXMLSettings loaded;
  loaded.XMLString("<sections name='XML settings file'/>");

  // The rows run in order and several share one never-loaded object, so a failed call must leave
  // it unloaded for the rows after it. The expected source is the method's own name for the get,
  // save and enumerate calls, and the library's class name for the others.
  const struct {
    const char* what;
    std::function<void()> call;
    std::int32_t number;
    const char* description;
    const char* source;
  } cases[] = {
      {"GetSetting unloaded", [&] { fresh.GetSetting("s", "k"); }, eErrXMLSettings_NotInitialized,
       "Object not properly initialized", "CXMLSettings.GetSetting"},
      {"SaveSetting unloaded", [&] { fresh.SaveSetting("s", "k", "v"); }, eErrXMLSettings_NotInitialized,
       "Object not properly initialized", "CXMLSettings.SaveSetting"},
      {"EnumerateAllKeys unloaded", [&] { fresh.EnumerateAllKeys("s", list); },
       eErrXMLSettings_NotInitialized, "Object not properly initialized", "CXMLSettings.EnumerateAllKeys"},
      {"EnumerateAllSections unloaded", [&] { fresh.EnumerateAllSections(list); },
       eErrXMLSettings_NotInitialized, "Object not properly initialized",
       "CXMLSettings.EnumerateAllSections"},
      {"LoadFile without a name", [&] { fresh.LoadFile(); }, eErrXMLSettings_NotInitialized,
       "Object not properly initialized", "CVDL33.CXMLSettings"},
      {"empty FileName", [&] { fresh.FileName(""); }, eErrXMLSettings_InvalidFileName, "Invalid file name",
       "CVDL33.CXMLSettings"},
      {"SaveFile to a blank name", [&] { blank_name.SaveFile(); }, eErrXMLSettings_InvalidFileName,
       "Invalid file name", "CVDL33.CXMLSettings"},
      {"foreign root", [&] { foreign.LoadFile(); }, eErrXMLSettings_InvalidFileFormat, "Invalid file format",
       "CVDL33.CXMLSettings"},
      {"XMLString not well-formed", [&] { loaded.XMLString("<sections>"); }, eErrXMLSettings_ParserError,
       "XML parser error", "CVDL33.CXMLSettings"},
      {"SaveFile into a missing folder", [&] { fresh.SaveFile((dir_ / "no" / "x.xml").string()); },
       eErrXMLSettings_UnableToSaveFile, "Unable to save the file", "CVDL33.CXMLSettings"},
      {"XMLString get without a root", [&] { (void)fresh.XMLString(); }, eErrXMLSettings_ComponentFailure,
       "CXMLSettings component failure", "CVDL33.CXMLSettings"},
  };
  for (const auto& c : cases) {
    // The failing row's name is added to each message, because the three checks are the same for
    // every row.
    const Raised r = RaisedBy(c.call);
    EXPECT_EQ(r.number, c.number) << c.what;
    EXPECT_EQ(r.description, c.description) << c.what;
    EXPECT_EQ(r.source, c.source) << c.what;
  }
  // The codes have the top bit set and are negative as signed 32-bit numbers, so they are cast
  // before being compared with the hexadecimal form.
  EXPECT_EQ(static_cast<std::uint32_t>(eErrXMLSettings_NotInitialized), 0x80044511u);
  EXPECT_EQ(static_cast<std::uint32_t>(eErrXMLSettings_ComponentFailure), 0x80044516u);
  EXPECT_EQ(fresh.FileName(), "");  // the rejected name left the old one
}

TEST_F(SettingsTest, LoadFileWritesTheDefaultTextIntoAMissingOrEmptyFile) {
  for (bool exists : {false, true}) {
    // Removes the file left by the first pass, so the second starts from a file of zero length and
    // not from the default text.
    fs::remove(file_);
    if (exists) Write("");
    CXMLSettings s;
    LoadDefault(s);
    EXPECT_TRUE(s.Loaded());
    EXPECT_FALSE(s.Changed());
    EXPECT_EQ(ReadFile(file_), kDefault) << exists;
    // Starts with an entry to prove that the list is emptied even when there is nothing to return.
    std::vector<std::string> sections{"stale"};
    EXPECT_EQ(s.EnumerateAllSections(sections), 0);
    EXPECT_TRUE(sections.empty());
  }
}

TEST_F(SettingsTest, DriveLetterPathsMapToTheDriveRoot) {
  platform::system::SetDriveRoot('C', dir_.string());
  {
    CXMLSettings s;
    s.FileName("C:\\CVDL.Settings.xml");
    s.LoadFile();
    // Nothing calls SaveFile here; the destructor at the end of the block writes the change, which
    // also tests the drive mapping on saving.
    s.SaveSetting("a", "b", "c");
  }
  // Must come after the block, because the destructor still has to resolve the C: path.
  platform::system::SetDriveRoot('C', "");
  EXPECT_NE(ReadFile(file_).find("<key name=\"b\">c</key>"), std::string::npos);
}

TEST_F(SettingsTest, LoadFileFailures) {
  CXMLSettings s;
  s.FileName((dir_ / "missing" / "x.xml").string());  // the default text cannot be written
  // A failed write of the default text counts as a component failure, not as the unable-to-save
  // error that SaveFile raises.
  EXPECT_EQ(RaisedBy([&] { s.LoadFile(); }).number, eErrXMLSettings_ComponentFailure);
  EXPECT_FALSE(s.Loaded());
  // The failure names the file and the system's reason (root writes into any folder).
  if (::geteuid() != 0) {
    fs::create_directories(dir_ / "locked");
    // Read and search rights without write let the missing file be looked up but not created.
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    s.FileName((dir_ / "locked" / "x.xml").string());
    const auto locked = RaisedBy([&] { s.LoadFile(); });
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(locked.number, eErrXMLSettings_ComponentFailure);
    EXPECT_EQ(locked.description, "CXMLSettings component failure: cannot write " +
                                      (dir_ / "locked" / "x.xml").string() + ": Permission denied");
    EXPECT_FALSE(s.Loaded());
  }

  // A folder of that name is found like an empty file, and the default text cannot go into it.
  fs::create_directories(dir_ / "folder.xml");
  s.FileName((dir_ / "folder.xml").string());
  const auto folder = RaisedBy([&] { s.LoadFile(); });
  EXPECT_EQ(folder.number, eErrXMLSettings_ComponentFailure);
  EXPECT_EQ(folder.description, "CXMLSettings component failure: cannot write " +
                                    (dir_ / "folder.xml").string() + ": Path/File access error");
  EXPECT_FALSE(s.Loaded());

  // The file is not empty, so no default text replaces it and the unclosed elements reach the
  // parser.
  Write("<sections name='XML settings file'><section>");
  s.FileName(file_);
  EXPECT_EQ(RaisedBy([&] { s.LoadFile(); }).number, eErrXMLSettings_ParserError);
  EXPECT_FALSE(s.Loaded());

  // After a good load, a failed one keeps the loaded flag.
  Write(kDefault);
  s.LoadFile();
  Write("<broken");
  EXPECT_EQ(RaisedBy([&] { s.LoadFile(); }).number, eErrXMLSettings_ParserError);
  // The flag tells that some load has succeeded, not that the last one did.
  EXPECT_TRUE(s.Loaded());
}

TEST_F(SettingsTest, DestructorIgnoresAFailedSave) {
  auto s = std::make_unique<CXMLSettings>();
  LoadDefault(*s);
  s->SaveSetting("s", "k", "v");
  // The change is now due to go into a folder that does not exist, so the save in the destructor
  // is bound to fail. The original file must stay as it was, since it is no longer the target.
  s->FileName((dir_ / "gone" / "x.xml").string());
  EXPECT_NO_THROW(s.reset());
  EXPECT_EQ(ReadFile(file_), kDefault);
}

// The element name must match exactly, while the marker text ignores case: "xml SETTINGS file"
// passes and <Sections> does not. The marker is looked for in the first attribute, whatever that
// attribute is called.
TEST_F(SettingsTest, RootCheckAcceptsAnyCaseOfTheMarkerAndLoadsForeignFilesAnyway) {
  const struct {
    const char* text;
    std::int32_t error;
  } cases[] = {
      {"<sections name='XML settings file'/>", 0},
      {"<sections name='xml SETTINGS file'/>", 0},
      {"<sections id='XML settings file' name='other'/>", 0},  // the first attribute counts
      {"<sections name='other' id='XML settings file'/>", eErrXMLSettings_InvalidFileFormat},
      {"<Sections name='XML settings file'/>", eErrXMLSettings_InvalidFileFormat},
      {"<settings name='XML settings file'/>", eErrXMLSettings_InvalidFileFormat},
      {"<sections/>", eErrXMLSettings_InvalidFileFormat},
  };
  for (const auto& c : cases) {
    Write(c.text);
    CXMLSettings s;
    s.FileName(file_);
    EXPECT_EQ(RaisedBy([&] { s.LoadFile(); }).number, c.error) << c.text;
    // Holds for the refused rows too: the format error is raised, yet the document stays in the
    // object and can be queried.
    EXPECT_TRUE(s.Loaded()) << c.text;
    EXPECT_EQ(s.GetSetting("a", "b", "d"), "d") << c.text;
  }
}

TEST_F(SettingsTest, SaveSettingAndGetSettingRules) {
  CXMLSettings s;
  LoadDefault(s);
  s.SaveSetting("YahooHist/Parameters", "Ticker", "IBM");
  EXPECT_TRUE(s.Changed());
  // Section and key are found in any case because they are stored in lower case, as the names read
  // back below show. The slash is an ordinary part of the name.
  EXPECT_EQ(s.GetSetting("YAHOOHIST/PARAMETERS", "TICKER", "x"), "IBM");
  std::vector<std::string> names;
  // ASSERT stops the test here on a wrong count, so that names[0] is never read from an empty
  // list.
  ASSERT_EQ(s.EnumerateAllSections(names), 1);
  EXPECT_EQ(names[0], "yahoohist/parameters");
  ASSERT_EQ(s.EnumerateAllKeys("yahoohist/parameters", names), 1);
  EXPECT_EQ(names[0], "ticker");

  // An empty value creates a key without text, and never replaces a stored value.
  s.SaveSetting("s", "empty", "");
  // The key exists but has no text, and GetSetting treats that like a missing key and returns the
  // default.
  EXPECT_EQ(s.GetSetting("s", "empty", "dflt"), "dflt");
  s.SaveSetting("s", "empty", "now");
  EXPECT_EQ(s.GetSetting("s", "empty", "dflt"), "now");
  s.SaveSetting("s", "empty", "");
  // Saving an empty text is therefore no way to clear a value; DeleteKey removes it.
  EXPECT_EQ(s.GetSetting("s", "empty"), "now");
  s.SaveSetting("s", "empty", "Now");  // case-sensitive comparison
  EXPECT_EQ(s.GetSetting("s", "empty"), "Now");

  EXPECT_EQ(s.GetSetting("nosection", "k", "d1"), "d1");
  EXPECT_EQ(s.GetSetting("s", "nokey", "d2"), "d2");
  EXPECT_EQ(s.GetSetting("s", "nokey"), "");
  s.SaveSetting("s", "spaced", " a & <b> ");
  // Outer blanks and the characters that XML reserves come back unchanged.
  EXPECT_EQ(s.GetSetting("s", "spaced"), " a & <b> ");
}

TEST_F(SettingsTest, SavedTextKeepsEveryNameAsItWas) {
  // Packs all section names and one section's keys into a single text, so section s with key k
  // reads "[s]k;" and one comparison checks names, order and count.
  const auto names = [](CXMLSettings& s, const std::string& section) {
    std::vector<std::string> sections, keys;
    s.EnumerateAllSections(sections);
    s.EnumerateAllKeys(section, keys);
    std::string out;
    for (const auto& n : sections) out += "[" + n + "]";
    for (const auto& n : keys) out += n + ";";
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string section, key;  // stored, when not empty
    std::string expected;
  } cases[] = {
      {"a name after other attributes",
       "<sections><section id=\"1\" name=\"s\"><key kind=\"x\" name=\"k\">v</key></section></sections>", "",
       "", "[s]k;"},
      {"names with a tab and a line end", kDefault, "a\tb", "line\r\nend", "[a\tb]line\r\nend;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CXMLSettings s;
    s.XMLString(c.text);
    const std::string section = c.section.empty() ? "s" : c.section;
    // The first case checks names that were already in the text; only the second stores its own.
    if (!c.section.empty()) s.SaveSetting(c.section, c.key, "v");
    CXMLSettings again;
    // Reading the rendered text back matters for the second case: an XML parser turns a raw tab or
    // line end inside an attribute into a space, so such a name survives only if it is written as
    // character references.
    again.XMLString(s.XMLString());
    EXPECT_EQ(names(s, section), c.expected);
    EXPECT_EQ(names(again, section), c.expected);
  }
}

TEST_F(SettingsTest, WhatSetsTheChangedFlag) {
  CXMLSettings s;
  LoadDefault(s);
  // An empty section name makes the call do nothing, although key and value are given.
  s.SaveSetting("", "k", "v");  // nothing at all
  std::vector<std::string> names;
  EXPECT_EQ(s.EnumerateAllSections(names), 0);
  // An empty key creates the section but does not mark a change, so the new section alone is not
  // written by SaveFile or the destructor.
  s.SaveSetting("only", "", "v");  // the section alone
  EXPECT_EQ(s.EnumerateAllSections(names), 1);
  EXPECT_FALSE(s.Changed());
  s.SaveFile();
  EXPECT_EQ(ReadFile(file_), kDefault);  // nothing was saved

  s.SaveSetting("s", "k", "v");
  s.SaveFile();
  EXPECT_FALSE(s.Changed());
  // Names differ only in case and the value is equal, so nothing is stored and the flag stays
  // clear.
  s.SaveSetting("S", "K", "v");  // the same value again
  EXPECT_FALSE(s.Changed());
  // Deleting something that is not there raises no error and counts as no change.
  s.DeleteKey("s", "missing");
  s.DeleteSection("missing");
  EXPECT_FALSE(s.Changed());
  s.DeleteKey("S", "K");
  EXPECT_TRUE(s.Changed());
  EXPECT_EQ(s.GetSetting("s", "k", "gone"), "gone");
  // Saving clears the flag, so the check after DeleteSection sees the effect of that call alone.
  s.SaveFile();
  s.DeleteSection("S");
  EXPECT_TRUE(s.Changed());
  EXPECT_EQ(s.EnumerateAllSections(names), 1);  // "only" is left
}

TEST_F(SettingsTest, EnumerateAllKeysInDocumentOrder) {
  CXMLSettings s;
  LoadDefault(s);
  std::vector<std::string> keys{"stale"};
  EXPECT_EQ(s.EnumerateAllKeys("missing", keys), 0);
  EXPECT_TRUE(keys.empty());
  // Creates the section without a key, to tell an existing empty section from the missing one
  // above; both give 0.
  s.SaveSetting("s", "", "");
  EXPECT_EQ(s.EnumerateAllKeys("s", keys), 0);
  for (const char* k : {"Zeta", "alpha", "Mid"}) s.SaveSetting("s", k, "1");
  ASSERT_EQ(s.EnumerateAllKeys("S", keys), 3);
  // The order is that of saving, not the alphabet, and the names come back in lower case.
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST_F(SettingsTest, SaveFileWithAndWithoutAName) {
  CXMLSettings s;
  LoadDefault(s);
  // The time stamp shows whether the file was written at all; equal content would not prove that.
  const auto before = fs::last_write_time(file_);
  s.SaveFile();  // unchanged: the file is not touched
  EXPECT_EQ(fs::last_write_time(file_), before);

  s.SaveSetting("s", "k", "v");
  const std::string copy = (dir_ / "copy.xml").string();
  // Saving under a given name writes a copy: the object's own file keeps the default text and
  // still waits for the change.
  s.SaveFile(copy);  // always writes, keeps the flag
  EXPECT_TRUE(s.Changed());
  EXPECT_EQ(ReadFile(file_), kDefault);
  CXMLSettings other;
  other.FileName(copy);
  other.LoadFile();
  EXPECT_EQ(other.GetSetting("s", "k"), "v");

  // A failed save keeps the flag set.
  s.FileName((dir_ / "no" / "x.xml").string());
  EXPECT_EQ(RaisedBy([&] { s.SaveFile(); }).number, eErrXMLSettings_UnableToSaveFile);
  EXPECT_TRUE(s.Changed());
  // The flag is still set, so the destructor will save once more; with the name restored, the
  // change goes to a folder that exists.
  s.FileName(file_);
}

TEST_F(SettingsTest, RoundTripThroughTheFileAndTheDestructor) {
  {
    CXMLSettings s;
    LoadDefault(s);
    s.SaveSetting("YahooHist/Parameters", "Ticker", "IBM");
    s.SaveSetting("YahooHist/Parameters", "StartDate", "1/2/2003");
    s.SaveFile();
    // Made after SaveFile, so this value reaches the file only if the destructor saves it.
    s.SaveSetting("Other", "Value", "12.5");  // saved by the destructor
  }
  CXMLSettings s;
  LoadDefault(s);
  EXPECT_EQ(s.GetSetting("yahoohist/parameters", "ticker"), "IBM");
  EXPECT_EQ(s.GetSetting("yahoohist/parameters", "startdate"), "1/2/2003");
  EXPECT_EQ(s.GetSetting("other", "value"), "12.5");
}

TEST_F(SettingsTest, XMLStringRendersTheIndentedForm) {
  CXMLSettings s;
  LoadDefault(s);
  // Without child elements the root stays on one line. The line breaks of the default text, after
  // the declaration and inside the root, are not kept.
  EXPECT_EQ(s.XMLString(), "<?xml version=\"1.0\"?><sections name=\"XML settings file\"></sections>\r\n");
  s.SaveSetting("a&b", "k\"1", "x<y&z>");
  s.SaveSetting("a&b", "empty", "");
  s.SaveSetting("other", "", "");
  // Children are indented by one tab per level, reserved characters in names and values are
  // escaped, and empty elements get a separate end tag.
  EXPECT_EQ(s.XMLString(),
            "<?xml version=\"1.0\"?><sections name=\"XML settings file\">\r\n"
            "\t<section name=\"a&amp;b\">\r\n"
            "\t\t<key name=\"k&quot;1\">x&lt;y&amp;z&gt;</key>\r\n"
            "\t\t<key name=\"empty\"></key>\r\n"
            "\t</section>\r\n"
            "\t<section name=\"other\"></section>\r\n"
            "</sections>\r\n");

  // Let parses the text back; the root is not checked and the flags start clear.
  CXMLSettings t;
  // Parsing the rendered text must give the same settings and render to the same text again.
  t.XMLString(s.XMLString());
  EXPECT_TRUE(t.Loaded());
  EXPECT_FALSE(t.Changed());
  EXPECT_EQ(t.GetSetting("a&b", "k\"1"), "x<y&z>");
  EXPECT_EQ(t.GetSetting("a&b", "empty", "d"), "d");
  EXPECT_EQ(t.XMLString(), s.XMLString());
  // Mixed content stays on one line as it is; only the name attribute is shown, wherever it
  // stood.
  t.XMLString("<root id='1' name='n'><x/><y name='a'> <z/>t </y></root>");
  // The root holds only elements and is indented. The y element holds text, so it is written on
  // one line; the blank before z is dropped as layout, while the blank after t belongs to the text
  // and stays.
  EXPECT_EQ(t.XMLString(),
            "<?xml version=\"1.0\"?><root name=\"n\">\r\n\t<x></x>\r\n\t<y name=\"a\"><z></z>t "
            "</y>\r\n</root>\r\n");
  EXPECT_EQ(RaisedBy([&] { t.XMLString("not xml"); }).number, eErrXMLSettings_ParserError);
  // A failed assignment clears the flag, unlike a failed LoadFile, which leaves it as it was.
  EXPECT_FALSE(t.Loaded());
}

TEST_F(SettingsTest, ValuesReadBackExactlyFromTheFileAndFromXMLString) {
  // These are values that plain XML writing would change or refuse: blanks alone, carriage returns
  // that a parser would turn into line feeds, a control character that XML 1.0 does not allow, and
  // the "]]>" mark.
  const std::string values[] = {"   ",  " a ",    "a\r\nb",           "a\rb", "a\nb\n",     "\t",
                                "\r\n", "x\x01y", "\"quoted\" 'too'", "]]>",  "caf\xC3\xA9"};
  {
    CXMLSettings s;
    LoadDefault(s);
    for (std::size_t i = 0; i < std::size(values); ++i)
      s.SaveSetting("s", "k" + std::to_string(i), values[i]);
    s.SaveSetting("name\twith\r\nbreaks", "k", "v");
    // Clears the changed flag, so the destructor at the end of the block does not write the file a
    // second time.
    s.SaveFile();
  }
  CXMLSettings fromFile;
  LoadDefault(fromFile);
  CXMLSettings fromText;
  fromText.XMLString(fromFile.XMLString());
  CXMLSettings again;  // written back and read once more: nothing builds up
  again.XMLString(fromText.XMLString());
  for (CXMLSettings* s : {&fromFile, &fromText, &again}) {
    for (std::size_t i = 0; i < std::size(values); ++i)
      EXPECT_EQ(s->GetSetting("s", "k" + std::to_string(i), "default"), values[i]) << i;
    EXPECT_EQ(s->GetSetting("name\twith\r\nbreaks", "k"), "v");
  }
  EXPECT_EQ(again.XMLString(), fromFile.XMLString());
}

TEST_F(SettingsTest, FilesOfEarlierVersionsReadAsBefore) {
  // Indentation between elements, an emptied section and the default text's line break are
  // layout; a value's own blanks are kept.
  Write(
      "<?xml version=\"1.0\"?>\n<sections name=\"XML settings file\">\n"
      "\t<section name=\"s\">\n\t\t<key name=\"k\">v</key>\n\t\t<key name=\"e\" />\n\t</section>\n"
      "\t<section name=\"t\">\r\n\t</section>\n</sections>\n");
  CXMLSettings s;
  // The file already has content, so loading reads it and writes no default text.
  LoadDefault(s);
  std::vector<std::string> names;
  // The key without text is counted here, although GetSetting below answers with the default for
  // it.
  EXPECT_EQ(s.EnumerateAllKeys("s", names), 2);
  EXPECT_EQ(s.GetSetting("s", "k"), "v");
  EXPECT_EQ(s.GetSetting("s", "e", "d"), "d");
  EXPECT_EQ(s.EnumerateAllKeys("t", names), 0);
  EXPECT_EQ(s.XMLString(),
            "<?xml version=\"1.0\"?><sections name=\"XML settings file\">\r\n"
            "\t<section name=\"s\">\r\n\t\t<key name=\"k\">v</key>\r\n\t\t<key name=\"e\"></key>\r\n"
            "\t</section>\r\n\t<section name=\"t\"></section>\r\n</sections>\r\n");

  Write(kDefault);
  CXMLSettings fresh;
  LoadDefault(fresh);
  fresh.SaveSetting("s", "k", "v");
  fresh.SaveFile();
  // The file form differs from the XMLString form: it ends lines with a line feed alone and has a
  // break after the declaration.
  EXPECT_EQ(ReadFile(file_),
            "<?xml version=\"1.0\"?>\n<sections name=\"XML settings file\">\n"
            "\t<section name=\"s\">\n\t\t<key name=\"k\">v</key>\n\t</section>\n</sections>\n");
}

TEST_F(SettingsTest, AValueHoldingANulIsRefused) {
  CXMLSettings s;
  LoadDefault(s);
  s.SaveSetting("s", "k", "old");
  // Saving clears the flag, so the check at the end shows that none of the refused calls marked a
  // change.
  s.SaveFile();
  // The lengths are given because a string built from a plain literal would end at the first NUL.
  for (const std::string& value : {std::string("a\0b", 3), std::string(1, '\0')}) {
    const Raised r = RaisedBy([&] { s.SaveSetting("s", "k", value); });
    EXPECT_EQ(r.number, eErrXMLSettings_ComponentFailure);
    EXPECT_EQ(r.description, "CXMLSettings component failure");
    // The key is new, so the refusal must also leave no empty key behind. The look-up below would
    // not notice one, as it returns the default in both cases.
    EXPECT_EQ(RaisedBy([&] { s.SaveSetting("s", "new", value); }).number, eErrXMLSettings_ComponentFailure);
  }
  EXPECT_EQ(RaisedBy([&] { s.SaveSetting(std::string("s\0x", 3), "k", "v"); }).number,
            eErrXMLSettings_ComponentFailure);
  EXPECT_EQ(s.GetSetting("s", "k"), "old");
  EXPECT_EQ(s.GetSetting("s", "new", "none"), "none");
  EXPECT_FALSE(s.Changed());
}

// A key holding 100,000 nested elements (700 KB) and an element with 100,000 attributes.
TEST_F(SettingsTest, DeepAndWideDocumentsLoadRenderAndChange) {
  // Code that walked the elements by simple recursion would need 100,000 nested calls here and
  // could exhaust the stack.
  const std::size_t depth = 100000;
  std::string deep = "<sections name=\"XML settings file\"><section name=\"s\"><key name=\"k\">";
  for (std::size_t i = 0; i < depth; ++i) deep += "<a>";
  deep += "v";
  for (std::size_t i = 0; i < depth; ++i) deep += "</a>";
  deep += "</key></section><section name=\"t\"><key name=\"x\">1</key></section></sections>";
  Write(deep);
  CXMLSettings s;
  LoadDefault(s);
  EXPECT_EQ(s.GetSetting("t", "x"), "1");
  EXPECT_EQ(s.GetSetting("s", "k"), "v");  // the text below the key's first child
  const std::string text = s.XMLString();
  // With one more tab per level, the opening and closing lines would need about 100,000 squared,
  // or ten billion, tabs. The limit of 16 times the input is about 11 MB.
  EXPECT_LT(text.size(), 16 * deep.size());  // indentation stops growing at some depth
  CXMLSettings t;
  t.XMLString(text);
  // Rendering the parsed result again must change nothing, even where indentation has reached its
  // limit.
  EXPECT_EQ(t.XMLString(), text);
  s.SaveFile((dir_ / "copy.xml").string());
  s.SaveSetting("s", "k", "flat");  // replaces the nested content
  EXPECT_EQ(s.GetSetting("s", "k"), "flat");
  t.DeleteSection("s");
  EXPECT_EQ(t.GetSetting("s", "k", "gone"), "gone");

  std::string wide = "<sections name=\"XML settings file\"><section name=\"s\"";
  // The names a0 to a99999 all differ, so this element is valid, and the section is found by the
  // name in front of them.
  for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "=\"1\"";
  t.XMLString(wide + "/></sections>");
  std::vector<std::string> sections;
  EXPECT_EQ(t.EnumerateAllSections(sections), 1);
  // Repeats the name a99999. XML forbids two attributes of the same name in one element, so the
  // parser must find the pair among 100,000 others.
  EXPECT_EQ(RaisedBy([&] { t.XMLString(wide + " a99999=\"2\"/></sections>"); }).number,
            eErrXMLSettings_ParserError);
}

TEST_F(SettingsTest, ApostropheInANameCannotChangeTheQuery) {
  CXMLSettings s;
  LoadDefault(s);
  s.SaveSetting("s", "k", "secret");
  s.SaveFile();
  // Each of these would be a valid query selecting the existing key if inserted as it is.
  const std::string section = "x' or 'a'='a";
  const std::string key = "x' or 'a'='a";
  std::vector<std::string> keys;
  // Covers reading, saving, deleting and listing, with the apostrophe in the section as well as in
  // the key. The last call shows that an ordinary name such as o'brien is refused in the same way.
  const std::function<void()> calls[] = {
      [&] { s.GetSetting(section, "k"); },
      [&] { s.GetSetting("s", key); },
      [&] { s.SaveSetting(section, "k", "v"); },
      [&] { s.SaveSetting("s", key, "v"); },
      [&] { s.DeleteKey("s", key); },
      [&] { s.DeleteKey(section, "k"); },
      [&] { s.DeleteSection(section); },
      [&] { s.EnumerateAllKeys(section, keys); },
      [&] { s.GetSetting("o'brien", "k"); },
  };
  for (const auto& call : calls) {
    const Raised r = RaisedBy(call);
    EXPECT_EQ(r.number, eErrXMLSettings_ComponentFailure);
    EXPECT_EQ(r.source, "CVDL33.CXMLSettings");
  }
  // The flag was cleared by SaveFile above, so a clear flag here means that none of the calls
  // altered the document.
  EXPECT_FALSE(s.Changed());
  EXPECT_EQ(s.GetSetting("s", "k"), "secret");
}

}  // namespace
}  // namespace cvdl
