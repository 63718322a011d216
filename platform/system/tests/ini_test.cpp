/*
 * Checks reading and writing of INI files through functions shaped like the Windows profile calls.
 * Tests put exact bytes into a file under the home folder, make a call, and compare the returned
 * count, the buffer or the whole file afterwards. Reads tidy up what they return, while writes
 * touch just the line or section concerned and leave the other lines as they were. A write goes
 * through a temporary file renamed over the target, and the later tests cover its leftovers and
 * refused input.
 */
#include "platform/system/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/system/last_error.h"
#include "test_support.h"

namespace platform::system {
namespace {

using namespace std::string_literals;

class IniTest : public testing::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    file_ = home_ + "/Settivo.ini";
  }
  // Filling the buffer with 0x7f keeps bytes the call did not write from passing as zeros. The
  // result is cut to the returned count, which leaves out the final terminator but includes the
  // zero after each name in a list. A null key asks for the keys of a section, and a null section
  // for the section names.
  std::string Read(const char* section, const char* key, const char* def = "", DWORD size = 1024) {
    std::string buffer(size, '\x7f');
    const DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), size, file_);
    return buffer.substr(0, n);
  }
  std::string file_;
};

// Several tests compare against these exact bytes, so a change here changes their expectations. It
// mixes a trailing blank, a quoted value, a number beyond 16 bits, a comment inside a section and
// a line without "=".
const char* const kSample =
    "; settings of the update check\r\n"
    "[AutoUpdate]\r\n"
    "ProductName = Wemmivo \r\n"
    "ProductHome=\"http://example.test/a b\"\r\n"
    "; keep this comment\r\n"
    "Count=70000\r\n"
    "\r\n"
    "[Other]\r\n"
    "x=1;2;3\r\n"
    "bare line\r\n";

TEST_F(IniTest, ReadsTrimAndUnquoteAndFallBackToTheDefault) {
  testing::WriteAll(file_, kSample);
  // Section and key names match without regard to case, and the blanks around "=" and at the end
  // of the value are dropped.
  EXPECT_EQ(Read("autoupdate", "PRODUCTNAME"), "Wemmivo");
  EXPECT_EQ(Read("AutoUpdate", "ProductHome"), "http://example.test/a b");
  EXPECT_EQ(Read("AutoUpdate", "Missing", "dflt  "), "dflt");  // trailing blanks go
  EXPECT_EQ(Read("Nowhere", "x", nullptr), "");
  EXPECT_EQ(GetPrivateProfileString("Other", "x", "", nullptr, 0, file_), 0u);
  std::string buffer(16, '\0');
  // A missing file is treated like a missing key: the default "d" is copied and its length, 1,
  // returned.
  EXPECT_EQ(GetPrivateProfileString("a", "b", "d", buffer.data(), 16, home_ + "/none.ini"), 1u);

  // 70000 is 65536 + 4464, so the low 16 bits hold 4464.
  EXPECT_EQ(static_cast<std::int16_t>(GetPrivateProfileInt("AutoUpdate", "Count", 0, file_)),
            4464);  // what a caller keeping the low 16 bits sees
  EXPECT_EQ(GetPrivateProfileInt("AutoUpdate", "Missing", 9, file_), 9u);
  // The default 9 stands in for a missing key, not for text that has no leading digits; that reads
  // as 0.
  EXPECT_EQ(GetPrivateProfileInt("AutoUpdate", "ProductName", 9, file_), 0u);  // not a number
  testing::WriteAll(file_, "[n]\nneg= -40000x\nempty=\n");
  // The blank after "=" is skipped and reading stops at "x". The function returns an unsigned
  // number, so the cast is needed to get -40000 back.
  EXPECT_EQ(static_cast<std::int32_t>(GetPrivateProfileInt("n", "neg", 0, file_)), -40000);
  // An empty value yields the default, unlike the non-numeric text above.
  EXPECT_EQ(GetPrivateProfileInt("n", "empty", 3, file_), 3u);
}

TEST_F(IniTest, LongValuesAndListsAreCutToTheBuffer) {
  const std::string longValue(1500, 'v');
  testing::WriteAll(file_, "[s]\nlong=" + longValue + "\nalpha=1\nbeta=2\n");
  std::string buffer(1024, '\x7f');
  // With 1024 bytes there is room for 1023 characters and the terminator, which must land at index
  // 1023.
  EXPECT_EQ(GetPrivateProfileString("s", "long", "", buffer.data(), 1024, file_), 1023u);
  EXPECT_EQ(buffer.substr(0, 1023), longValue.substr(0, 1023));
  EXPECT_EQ(buffer[1023], '\0');

  // 5 + 6 + 5 bytes, each name counted with its zero; the extra zero that closes the list is not
  // in the count.
  EXPECT_EQ(Read("s", nullptr), std::string("long\0alpha\0beta\0", 16));
  EXPECT_EQ(Read(nullptr, nullptr), std::string("s\0", 2));
  // "long\0alph" then two zeros: the result is size - 2.
  std::string cut(11, '\x7f');
  // The full list would need 17 bytes, so it is cut inside "alpha".
  EXPECT_EQ(GetPrivateProfileString("s", nullptr, "", cut.data(), 11, file_), 9u);
  EXPECT_EQ(cut, std::string("long\0alph\0\0", 11));
}

TEST_F(IniTest, SectionListsEntriesWithoutComments) {
  testing::WriteAll(file_, kSample);
  std::string buffer(2048, '\0');
  const DWORD n = GetPrivateProfileSection("Other", buffer.data(), 2048, file_);
  // Taking n + 1 bytes brings in the closing zero that the count leaves out.
  EXPECT_EQ(buffer.substr(0, n + 1), "x=1;2;3\0bare line\0\0"s);
  const DWORD m = GetPrivateProfileSection("AutoUpdate", buffer.data(), 2048, file_);
  // Blanks around "=" are removed here as well, but the quotes stay, whereas reading the single
  // value strips them.
  EXPECT_EQ(buffer.substr(0, m + 1),
            "ProductName=Wemmivo\0ProductHome=\"http://example.test/a b\"\0Count=70000\0\0"s);
  EXPECT_EQ(GetPrivateProfileSection("Nowhere", buffer.data(), 2048, file_), 0u);
  // The buffer still held the previous list, so these two zeros show that the call wrote an empty
  // list.
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\0');
}

TEST_F(IniTest, WritesReplaceInPlaceAndKeepEveryOtherLine) {
  testing::WriteAll(file_, kSample);
  // The line is found without regard to case and rewritten as "key=value", keeping the file's
  // spelling "ProductName" rather than the caller's.
  ASSERT_TRUE(WritePrivateProfileString("AUTOUPDATE", "productname", "Chartivo", file_));
  // A new key goes after the last entry of its section and before the blank line that separates it
  // from the next one.
  ASSERT_TRUE(WritePrivateProfileString("AutoUpdate", "New", "n", file_));
  ASSERT_TRUE(WritePrivateProfileString("Third", "k", "v", file_));
  EXPECT_EQ(testing::ReadAll(file_),
            "; settings of the update check\r\n"
            "[AutoUpdate]\r\n"
            "ProductName=Chartivo\r\n"
            "ProductHome=\"http://example.test/a b\"\r\n"
            "; keep this comment\r\n"
            "Count=70000\r\n"
            "New=n\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=1;2;3\r\n"
            "bare line\r\n"
            "[Third]\r\n"
            "k=v\r\n");

  // Null value deletes the key, null key the section; what is absent is no failure.
  ASSERT_TRUE(WritePrivateProfileString("AutoUpdate", "Count", nullptr, file_));
  // Removing a section takes its header and all its lines, including "bare line", which is not a
  // key=value entry.
  ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, file_));
  ASSERT_TRUE(WritePrivateProfileString("Other", "x", nullptr, file_));
  EXPECT_EQ(testing::ReadAll(file_),
            "; settings of the update check\r\n"
            "[AutoUpdate]\r\n"
            "ProductName=Chartivo\r\n"
            "ProductHome=\"http://example.test/a b\"\r\n"
            "; keep this comment\r\n"
            "New=n\r\n"
            "\r\n"
            "[Third]\r\n"
            "k=v\r\n");
  // A key without a section has nowhere to go and fails, while a call with nothing but nulls
  // succeeds.
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", file_));
  EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, file_));
}

TEST_F(IniTest, NewFilesAndUnixLineEndsAndNoLeftoverTemporaryFiles) {
  EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", file_));
  EXPECT_EQ(testing::ReadAll(file_), "[s]\r\nk=v\r\n");

  testing::WriteAll(file_, "[s]\nk=v");  // Unix ends, last line without one
  // The line end is taken from the file, and the unfinished last line is completed first;
  // otherwise the new key would run into "k=v".
  EXPECT_TRUE(WritePrivateProfileString("s", "k2", "w", file_));
  EXPECT_EQ(testing::ReadAll(file_), "[s]\nk=v\nk2=w\n");

  // Nothing beside the file: the temporary file was renamed over it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home_)) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", home_ + "/missing/folder.ini"));
  EXPECT_TRUE(WritePrivateProfileString("s", "k", nullptr, home_ + "/absent.ini"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/absent.ini"));  // a delete creates nothing
}

TEST_F(IniTest, AnyLineReadsSafely) {
  // Lines without "=", without a name, or unclosed: none may trip the reads.
  testing::WriteAll(file_, "[s]\nbare\n=\n=v\nk=\n[\n[]\n;\n");
  EXPECT_EQ(Read("s", "bare", "d"), "");  // a key without a value
  EXPECT_EQ(Read("s", "k", "d"), "");
  // The empty name matches the first nameless line, "=", whose value is empty; the later "=v" is
  // not reached and the default is not used.
  EXPECT_EQ(Read("s", "", "d"), "");
  EXPECT_EQ(GetPrivateProfileInt("s", "bare", 7, file_), 7u);
  // The names are "bare", two empty ones from "=" and "=v", and "k", each followed by its zero.
  EXPECT_EQ(Read("s", nullptr), "bare\0\0\0k\0"s);
  std::string buffer(64, '\x7f');
  const DWORD n = GetPrivateProfileSection("s", buffer.data(), 64, file_);
  EXPECT_EQ(buffer.substr(0, n), "bare\0=\0=v\0k=\0"s);
  // Both "[" and "[]" count as headers with an empty name, which gives two lone zeros after "s".
  EXPECT_EQ(Read(nullptr, nullptr), "s\0\0\0"s);
}

TEST_F(IniTest, LineBreaksInANameOrValueAreRefused) {
  testing::WriteAll(file_, kSample);
  // A break in any of the three strings would start a new line in the file, so each is tried, also
  // in calls that delete.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"AutoUpdate", "ProductName", "v\r\n[injected]\r\nevil=1"},
      {"AutoUpdate", "ProductName", "a\nb"},
      {"AutoUpdate", "ProductName", "a\rb"},
      {"AutoUpdate", "k\nevil", "1"},
      {"New\r\n[evil]", "k", "1"},
      {"AutoUpdate", "Count\n", nullptr},
      {"Other\n", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Clearing the code first ensures that the one checked below comes from this call.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_)) << c.section;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.section;
  }
  EXPECT_EQ(testing::ReadAll(file_), kSample);
  EXPECT_FALSE(std::filesystem::exists(home_ + "/fresh.ini"));
  // The refusal has to come before the file is created, so a bad value leaves no empty file
  // behind.
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "\n", home_ + "/fresh.ini"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/fresh.ini"));
}

TEST_F(IniTest, ACrEndingTheFileIsTheLastLinesEnd) {
  // The lone CR closes the last line, but the added text follows the style of the earlier lines:
  // LF in the first case, CR LF in the second.
  const struct {
    const char* before;
    const char* after;  // once "n=1" is added to [s]
  } cases[] = {
      {"[s]\nk=v\r", "[s]\nk=v\nn=1\n"},
      {"[s]\r\nk=v\r", "[s]\r\nk=v\r\nn=1\r\n"},
      {"[s]\nk\r", "[s]\nk\nn=1\n"},
  };
  for (const auto& c : cases) {
    testing::WriteAll(file_, c.before);
    EXPECT_EQ(Read("s", nullptr), "k\0"s) << c.before;
    // Read before and after the write, so that adding "n" cannot change what "k" reads as.
    const std::string value = Read("s", "k", "d");
    ASSERT_TRUE(WritePrivateProfileString("s", "n", "1", file_));
    EXPECT_EQ(testing::ReadAll(file_), c.after) << c.before;
    EXPECT_EQ(Read("s", nullptr), "k\0n\0"s) << c.before;
    EXPECT_EQ(Read("s", "k", "d"), value) << c.before;
  }
  // A new section after such a line.
  testing::WriteAll(file_, "[s]\nk=v\r");
  ASSERT_TRUE(WritePrivateProfileString("t", "x", "1", file_));
  EXPECT_EQ(testing::ReadAll(file_), "[s]\nk=v\n[t]\nx=1\n");
  testing::WriteAll(file_, "[s]\nk=v\r");
  // Replacing a value keeps that line's own end, here the lone CR, whereas adding a line after it
  // turned the CR into LF.
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "w", file_));  // replaced in place
  EXPECT_EQ(testing::ReadAll(file_), "[s]\nk=w\r");
}

TEST_F(IniTest, AWriteRemovesTheTemporariesOfInterruptedWrites) {
  testing::WriteAll(file_, "[s]\nk=v\n");
  const std::string stale = home_ + "/.Settivo.ini.Ab12Cd";
  const std::string live = home_ + "/.Settivo.ini.Zz09zz";  // a write under way holds it
  // A temporary is named by a dot, the file's name, another dot and six letters or digits. Each of
  // these misses that in one way, through the length, the file name, the leading dot or a hyphen,
  // and must survive.
  const std::vector<std::string> others = {home_ + "/.Settivo.ini.bak",     home_ + "/.Settivo.ini.Ab12C",
                                           home_ + "/.Settivo.ini.Ab12Cde", home_ + "/.Other.ini.Ab12Cd",
                                           home_ + "/Settivo.ini.Ab12Cd",   home_ + "/.Settivo.ini.Ab-2Cd"};
  for (const auto& path : others) testing::WriteAll(path, "keep");
  testing::WriteAll(stale, "[s]\nk=half");
  testing::WriteAll(live, "[s]\nk=");
  const int held = ::open(live.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The lock marks the temporary as in use. An flock lock belongs to the open file description, so
  // it also holds against another open made by this same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(WritePrivateProfileString("s", "k", "w", file_));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(live));
  for (const auto& path : others) EXPECT_EQ(testing::ReadAll(path), "keep") << path;
  EXPECT_EQ(Read("s", "k"), "w");
  ::close(held);
}

TEST_F(IniTest, BareNamesLiveInTheWindowsFolder) {
  // A name without a folder is placed under Windows in the home folder, not in the current
  // directory.
  EXPECT_EQ(IniFilePath("Settivo.ini"), home_ + "/Windows/Settivo.ini");
  ASSERT_TRUE(WritePrivateProfileString("AutoUpdate", "ProductName", "Wemmivo", "Settivo.ini"));
  EXPECT_TRUE(std::filesystem::exists(home_ + "/Windows/Settivo.ini"));
  std::string buffer(64, '\0');
  const DWORD n = GetPrivateProfileString("AutoUpdate", "ProductName", "", buffer.data(), 64, "SETTIVO.INI");
  // In the Windows folder names compare without case.
  EXPECT_EQ(buffer.substr(0, n), "Wemmivo");
  // The write must find the existing file despite the different case instead of creating a second
  // one beside it.
  ASSERT_TRUE(WritePrivateProfileString("AutoUpdate", "ProductHome", "h", "settivo.ini"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Windows/settivo.ini"));
}

}  // namespace
}  // namespace platform::system
