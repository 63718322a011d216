/*
 * Checks that text sealed with ProtectText comes back through UnprotectText and that the key file
 * behind both is created, kept and guarded properly. Each test works in the fixture's home folder
 * and tampers with either the stored text or the file at the key's path. Sealing may create a
 * missing key but has to fail on a damaged one, whereas opening never creates a key and gives
 * nullopt for text it cannot open.
 */
#include "platform/system/data_protection.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace platform::system {
namespace {

using testing::ErrorOf;
using testing::ReadAll;
using testing::WriteAll;

// The path is built from home_, not from the environment, so a test that points MARKETBOOK_HOME
// elsewhere has to build its own.
class DataProtectionTest : public testing::SystemTest {
 protected:
  std::string KeyFile() const { return home_ + "/" + std::string(kDataProtectionKeyFile); }
};

TEST_F(DataProtectionTest, RoundTripsAnyTextAndNeverShowsIt) {
  // The explicit length of 10 keeps the text after the embedded NUL. The last text looks like a
  // stored form, yet has to be sealed and returned like any other.
  const std::string texts[] = {"",
                               "s3cret",
                               "pässwörd ✓",
                               std::string("nul\0inside", 10),
                               std::string(5000, 'x'),
                               "{protected:1}not really"};
  for (const std::string& clear : texts) {
    const std::string stored = ProtectText(clear);
    EXPECT_TRUE(IsProtectedText(stored));
    // The empty text is left out because find would report it at position 0 of any string.
    if (clear.size() > 3) {
      EXPECT_EQ(stored.find(clear), std::string::npos);
    }
    ASSERT_EQ(UnprotectText(stored), clear) << clear.size();
  }
  // A fresh nonce each time: the same text never gives the same stored form.
  EXPECT_NE(ProtectText("same"), ProtectText("same"));
}

TEST_F(DataProtectionTest, KeyFileIsPrivateAndKept) {
  const std::string first = ProtectText("a");
  struct stat info {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  const std::string key = ReadAll(KeyFile());
  // Sealing a second time has to reuse the key, or the text sealed first could no longer be
  // opened.
  ProtectText("b");
  EXPECT_EQ(ReadAll(KeyFile()), key);
  EXPECT_EQ(UnprotectText(first), "a");
  // No temporary file is left beside the key.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home_))
    entries += entry.path().filename().string().rfind("data-protection", 0) == 0;
  EXPECT_EQ(entries, 1);
}

TEST_F(DataProtectionTest, KeyFileOpenToOthersIsClosedUp) {
  // The first call creates the key, the mode is then loosened, and the next call has to tighten it
  // again.
  ProtectText("a");
  ::chmod(KeyFile().c_str(), 0644);
  ProtectText("b");
  struct stat info {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DataProtectionTest, DataFolderIsMadeWhenMissing) {
  // Two levels are missing, so creating just the last folder would not be enough.
  const std::string nested = home_ + "/not/yet";
  setenv("MARKETBOOK_HOME", nested.c_str(), 1);
  const std::string stored = ProtectText("x");
  EXPECT_TRUE(std::filesystem::exists(nested + "/" + std::string(kDataProtectionKeyFile)));
  EXPECT_EQ(UnprotectText(stored), "x");
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
}

TEST_F(DataProtectionTest, ClearTextOfAnEarlierReleaseReadsUnchanged) {
  // The marker counts only when whole and at the very start: another digit in it or a leading
  // space makes the value clear text.
  for (const char* clear : {"", "hunter2", "{protected:0}x", " {protected:1}"}) {
    EXPECT_FALSE(IsProtectedText(clear)) << clear;
    EXPECT_EQ(UnprotectText(clear), clear);
  }
  // Reading a clear value makes no key.
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(DataProtectionTest, ValuesThatDoNotOpen) {
  const std::string stored = ProtectText("secret");
  const std::string body = stored.substr(kProtectedTextMarker.size());
  std::string flipped = stored;
  // The replacement always differs from the character that was there: A becomes B, and anything
  // else becomes A.
  flipped[kProtectedTextMarker.size() + 20] = flipped[kProtectedTextMarker.size() + 20] == 'A' ? 'B' : 'A';
  // Cutting four characters leaves whole groups, so that case fails for its missing end, while the
  // added "=" breaks the grouping itself.
  const std::string cases[] = {
      std::string(kProtectedTextMarker),                  // nothing sealed
      std::string(kProtectedTextMarker) + "AAAA",         // shorter than nonce and tag
      std::string(kProtectedTextMarker) + body + "=",     // not whole groups
      std::string(kProtectedTextMarker) + "!!!!" + body,  // outside the alphabet
      stored.substr(0, stored.size() - 4),                // tag cut off
      flipped,                                            // changed on the way
  };
  for (const std::string& bad : cases) {
    // The marker alone decides whether a text counts as protected; whether it opens is a separate
    // question.
    EXPECT_TRUE(IsProtectedText(bad));
    EXPECT_EQ(UnprotectText(bad), std::nullopt) << bad;
  }
}

TEST_F(DataProtectionTest, AnotherKeyOrNoKeyDoesNotOpen) {
  const std::string stored = ProtectText("secret");
  // Covers two states in turn: first no key at all, then a new key that did not seal this text.
  std::filesystem::remove(KeyFile());
  EXPECT_EQ(UnprotectText(stored), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));  // reading makes no key
  ProtectText("other");                              // a new key now
  EXPECT_EQ(UnprotectText(stored), std::nullopt);
}

TEST_F(DataProtectionTest, DamagedKeyFileIsAnErrorNotANewKey) {
  // Five bytes cannot be a key, which has 32. Replacing the file would make everything sealed
  // earlier unreadable, so it has to stay as it is.
  WriteAll(KeyFile(), "short");
  ::chmod(KeyFile().c_str(), 0600);
  EXPECT_EQ(ErrorOf([] { ProtectText("x"); }), automation::errnum::PathFileAccessError);
  EXPECT_EQ(ReadAll(KeyFile()), "short");
  EXPECT_EQ(UnprotectText(std::string(kProtectedTextMarker) + std::string(60, 'A')), std::nullopt);
}

// What stands at the key's path but is no regular file is refused at once: a FIFO would hold
// an open that blocks for ever, so the calls run in a child that a hang kills.
TEST_F(DataProtectionTest, KeyPathThatIsNoRegularFileIsRefusedWithoutWaiting) {
  // The link's target has the right length and mode, so the link itself is the one thing left to
  // refuse.
  const std::string key_text(32, 'k');
  const std::string other = home_ + "/elsewhere.key";
  WriteAll(other, key_text);
  ::chmod(other.c_str(), 0600);
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(KeyFile().c_str(), 0600), 0); }},
      {"a link to a key", [&] { std::filesystem::create_symlink(other, KeyFile()); }},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left; removing a link leaves its target in place.
    std::filesystem::remove(KeyFile());
    c.make();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends through _exit with its verdict as exit code, so it never runs the fixture's
    // cleanup on the folder it shares with the parent. If a call blocks, the alarm kills it and
    // WIFEXITED is false in the parent.
    if (child == 0) {
      ::alarm(5);
      const bool sealing_refused =
          ErrorOf([] { ProtectText("x"); }) == automation::errnum::PathFileAccessError;
      // Sealing has to raise the error, but opening may refuse in either way, by returning nullopt
      // or by raising the same error.
      bool opening_refused = false;
      try {
        opening_refused = !UnprotectText(std::string(kProtectedTextMarker) + std::string(60, 'A'));
      } catch (const automation::Error& e) {
        opening_refused = e.Number() == automation::errnum::PathFileAccessError;
      }
      ::_exit(sealing_refused && opening_refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << c.what << ": hung";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << c.what;
  }
  std::filesystem::remove(KeyFile());
}

TEST_F(DataProtectionTest, ErrorDescriptionHoldsNoText) {
  std::filesystem::create_directories(KeyFile());  // a folder where the key belongs
  try {
    ProtectText("topsecret");
    // Reached only if sealing succeeds; without it a missing error would pass unnoticed.
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::errnum::PathFileAccessError);
    EXPECT_EQ(e.Description().find("topsecret"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::system
