/*
 * Exercises the registry calls end to end against the store in the folder that MARKETBOOK_HOME
 * names, which the tests move with setenv to reach a second store or one that cannot be made.
 * Create, SubKeys and ValueNames carry the routine work of opening and listing, while each test
 * checks result codes, sizes and contents directly. Tests that need a second writer or a sudden
 * end fork a child, which reports through its exit status, and the parent reads the store after
 * waitpid. Handles are plain numbers, so the tests close them by hand.
 */
#include "platform/system/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace platform::system {
namespace {

using RegistryTest = testing::SystemTest;

// Checks with EXPECT because an ASSERT needs a function returning void, so a failed creation still
// returns, normally with 0. The caller closes the handle.
HKEY Create(HKEY root, std::string_view path) {
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyEx(root, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS) << path;
  return key;
}

// Counts the index up from 0 until a call does not succeed. That last code must be
// ERROR_NO_MORE_ITEMS, so an error halfway cannot pass for a short list.
std::vector<std::string> SubKeys(HKEY key) {
  std::vector<std::string> names;
  std::string name;
  DWORD index = 0;
  LONG rc;
  while ((rc = RegEnumKeyEx(key, index++, &name)) == ERROR_SUCCESS) names.push_back(name);
  EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
  return names;
}

// Asks for names only, hence the null type, data and size. Stops at the first code other than
// success without checking which one, so callers compare the names or their number with an exact
// expectation.
std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  std::string name;
  for (DWORD index = 0; RegEnumValue(key, index, &name, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++index)
    names.push_back(name);
  return names;
}

TEST_F(RegistryTest, StringValueRoundTripWithTypeSizeAndShortBuffer) {
  // The download library's settings folder value.
  HKEY key = Create(HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo");
  ASSERT_EQ(RegWriteString(key, "CVDL21", "D:\\Data\\"), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null data pointer asks for the type and the size alone. The text has 8 characters, so size
  // becomes 9 and is later used to make a buffer that fits.
  ASSERT_EQ(RegQueryValueEx(key, "CVDL21", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 9u);  // the text and its zero

  std::uint8_t small[4] = {'x', 'x', 'x', 'x'};
  // The size argument goes both ways: it enters as the room available, 4, and comes back as the
  // room needed, 9. A variable of its own keeps size intact for the full read below.
  DWORD capacity = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, "CVDL21", &type, small, &capacity), ERROR_MORE_DATA);
  EXPECT_EQ(capacity, 9u);
  EXPECT_EQ(small[0], 'x');  // nothing copied

  // Filled with '?' so that each of the 9 bytes has to come from the call. The lower-case name
  // also shows that a lookup ignores case.
  std::string buffer(size, '?');
  ASSERT_EQ(RegQueryValueEx(key, "cvdl21", &type, reinterpret_cast<std::uint8_t*>(buffer.data()), &size),
            ERROR_SUCCESS);
  // The explicit length keeps the final zero, which a string built from the bare literal would
  // drop.
  EXPECT_EQ(buffer, std::string("D:\\Data\\\0", 9));
  EXPECT_EQ(RegQueryValueEx(key, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EveryValueTypeKeepsItsBytes) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvane\\CtvnPtr3\\window");
  // The lengths are given because both texts hold zero bytes: a, 0, b, c, 0, 0 makes 6, and the
  // binary value makes 3.
  const std::string multi("a\0bc\0\0", 6);
  const std::string binary("\0\x01\xff", 3);
  ASSERT_EQ(RegWriteDword(key, "left", 120), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(key, "path", "%HOME%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "multi", REG_MULTI_SZ, reinterpret_cast<const std::uint8_t*>(multi.data()), 6),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "raw", REG_BINARY, reinterpret_cast<const std::uint8_t*>(binary.data()), 3),
            ERROR_SUCCESS);
  // A value of no bytes still exists: reading it back succeeds with its type and empty data,
  // unlike a missing name.
  ASSERT_EQ(RegSetValueEx(key, "empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // The empty name is the key's default value, and it counts among the values like the others.
  ASSERT_EQ(RegWriteString(key, "", "default"), ERROR_SUCCESS);

  RegValue value;
  ASSERT_EQ(RegReadValue(key, "LEFT", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_DWORD);
  EXPECT_EQ(value.Dword(), 120u);
  ASSERT_EQ(RegReadValue(key, "path", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_EXPAND_SZ);
  EXPECT_EQ(value.Text(), "%HOME%\\x");  // not expanded
  ASSERT_EQ(RegReadValue(key, "multi", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_MULTI_SZ);
  EXPECT_EQ(value.data, multi);
  ASSERT_EQ(RegReadValue(key, "raw", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.data, binary);
  ASSERT_EQ(RegReadValue(key, "empty", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_BINARY);
  EXPECT_TRUE(value.data.empty());
  ASSERT_EQ(RegReadValue(key, "", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.Text(), "default");

  // The two counts expected to be 0 start at 9, and the others start at 0, so an output the call
  // leaves alone fails its check.
  DWORD subKeys = 9, maxSub = 9, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(key, &subKeys, &maxSub, &values, &maxName, &maxData), ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(maxSub, 0u);
  // left, path, multi, raw, empty and the unnamed default.
  EXPECT_EQ(values, 6u);
  EXPECT_EQ(maxName, 5u);  // "multi", "empty"
  EXPECT_EQ(maxData, 9u);  // "%HOME%\x" and its zero
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirSpelling) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Corvane\\CtvnCls3");
  RegCloseKey(key);
  // Starts as true so that the false below must have been written by the call, which found the
  // existing key under another spelling.
  bool created = true;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\CORVANE\\ctvncls3", KEY_ALL_ACCESS, &key, &created),
            ERROR_SUCCESS);
  EXPECT_FALSE(created);
  ASSERT_EQ(RegWriteString(key, "Left", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(key, "LEFT", "2"), ERROR_SUCCESS);  // the same value
  // The second write replaced the data but not the name: one value remains, spelled as first
  // written and holding "2".
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Left"});
  RegValue value;
  ASSERT_EQ(RegReadValue(key, "left", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.Text(), "2");
  RegCloseKey(key);

  HKEY software = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &software), ERROR_SUCCESS);
  // A single entry shows that the upper-case path reached the first key instead of adding CORVANE
  // beside it. The exact list needs a store with nothing else under Software.
  EXPECT_EQ(SubKeys(software), std::vector<std::string>{"Corvane"});
  RegCloseKey(software);
}

TEST_F(RegistryTest, EnumerationFollowsCreationOrder) {
  HKEY shell = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\txtfile\\Shell");
  // Sorted by name these would come out as Edit, open, print, so the expected list can only match
  // creation order.
  for (const char* verb : {"print", "open", "Edit"}) RegCloseKey(Create(shell, verb));
  EXPECT_EQ(SubKeys(shell), (std::vector<std::string>{"print", "open", "Edit"}));

  HKEY values = Create(HKEY_CURRENT_USER, "Software\\Order");
  for (const char* name : {"zeta", "alpha", "mid"}) RegWriteString(values, name, name);
  RegWriteString(values, "ALPHA", "again");  // keeps its place
  EXPECT_EQ(ValueNames(values), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  // Overwriting kept alpha in second place. Deleting gives that place up, so the same name written
  // again lands after mid.
  ASSERT_EQ(RegDeleteValue(values, "alpha"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(values, "alpha"), ERROR_FILE_NOT_FOUND);
  RegWriteString(values, "alpha", "new");  // a new value goes last
  EXPECT_EQ(ValueNames(values), (std::vector<std::string>{"zeta", "mid", "alpha"}));

  std::string name;
  DWORD type = 0;
  // Two bytes are too few for the value at index 0, whose data "zeta" takes 4 characters and a
  // zero. The call reports the 5 bytes needed, as RegQueryValueEx does.
  std::uint8_t data[2];
  DWORD size = sizeof data;
  EXPECT_EQ(RegEnumValue(values, 0, &name, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  // Three values occupy indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(RegEnumValue(values, 3, &name, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(values);
  RegCloseKey(shell);
}

TEST_F(RegistryTest, ClassesRootIsTheMachineClassesKey) {
  // Written under one root and read back under the other, which works only if both lead to the
  // same key and not to a copy.
  HKEY ext = Create(HKEY_CLASSES_ROOT, ".csv");
  RegWriteString(ext, "", "Excel.CSV");
  RegCloseKey(ext);
  HKEY machine = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.csv", 0, KEY_READ, &machine),
            ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(RegReadValue(machine, "", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.Text(), "Excel.CSV");
  RegCloseKey(machine);
}

TEST_F(RegistryTest, ResultCodesOfFailures) {
  HKEY key = 0;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, 0);
  // A path may neither begin with a backslash nor hold an empty part between two of them. Both
  // give ERROR_BAD_PATHNAME and not a plain "not found".
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\\\x", KEY_ALL_ACCESS, &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyEx(12345, "", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);

  HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Parent\\Child");
  RegCloseKey(parent);
  // This read-only handle stays open through the deletions below, so that its state can be checked
  // after the key is gone.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Parent", 0, KEY_READ, &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegWriteString(parent, "v", "x"), ERROR_ACCESS_DENIED);                     // opened for reading
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Parent"), ERROR_ACCESS_DENIED);  // has a child
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a hive stays

  // Two levels are put back under Parent, which RegDeleteKey would refuse to remove while they
  // exist. RegDeleteTree takes them together with Parent itself.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Parent\\A\\B"));
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Parent"), ERROR_SUCCESS);
  // A deleted key and a closed handle are told apart: the handle still closes once with success,
  // and only the second close finds it invalid.
  EXPECT_EQ(RegEnumKeyEx(parent, 0, nullptr), ERROR_KEY_DELETED);  // the handle outlived its key
  EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Parent\\A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, LivesInTheDataFolderAndSurvivesReopening) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Keep");
  RegWriteDword(key, "n", 7);
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(home_ + "/registry.db"));

  // Another data folder is another registry; coming back finds the value again.
  const std::string other = home_ + "/other";
  // The variable is changed while no key is open, and the next call already goes to the new
  // folder, so the choice of store is not fixed at first use.
  setenv("MARKETBOOK_HOME", other.c_str(), 1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Keep", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Keep", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(RegReadValue(key, "n", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.Dword(), 7u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AnUnusableStoreIsReportedNotHidden) {
  // A plain file stands where a parent folder would have to be, so creating the home folder must
  // fail whatever the permissions.
  testing::WriteAll(home_ + "/plain-file", "x");
  const std::string broken = home_ + "/plain-file/home";  // cannot become a folder
  setenv("MARKETBOOK_HOME", broken.c_str(), 1);
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\x", KEY_ALL_ACCESS, &key), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(key, 0);
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  // The same call works once the folder is usable, so an earlier failure must not be remembered.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\x", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Both processes write at the same time; every value of both must be there afterwards.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 40;
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Race"));  // the store exists before forking
  // Opens, writes and closes on each turn, so the two processes can interleave between any two
  // writes. For example, i = 5 in the child stores 5 as "child5" under Software\Race\child1.
  const auto writer = [](const char* prefix) {
    for (int i = 0; i < kWrites; ++i) {
      HKEY key = 0;
      const std::string sub = std::string("Software\\Race\\") + prefix + std::to_string(i % 4);
      if (RegCreateKeyEx(HKEY_CURRENT_USER, sub, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
      const std::string name = std::string(prefix) + std::to_string(i);
      const bool ok = RegWriteDword(key, name, static_cast<DWORD>(i)) == ERROR_SUCCESS;
      RegCloseKey(key);
      if (!ok) return false;
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit so that it does not run the test framework's remaining steps or
  // exit handlers a second time. Its status is the only result the parent sees.
  if (child == 0) _exit(writer("child") ? 0 : 1);
  // The parent writes before it waits, otherwise the two would run one after the other. parentOk
  // is asserted only after waitpid, so the child is collected even when the parent's writes fail.
  const bool parentOk = writer("parent");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(parentOk);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  HKEY race = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, &race), ERROR_SUCCESS);
  // Two prefixes times the four values of i % 4.
  EXPECT_EQ(SubKeys(race).size(), 8u);
  // Every name carries its prefix and number, so no two writes share one and a complete run gives
  // 2 * 40 = 80 names.
  std::set<std::string> seen;
  for (const auto& sub : SubKeys(race)) {
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(race, sub, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const auto& name : ValueNames(key)) seen.insert(name);
    RegCloseKey(key);
  }
  RegCloseKey(race);
  EXPECT_EQ(seen.size(), 2u * kWrites);
}

// A read leaves nothing of itself open in the store: what another process writes after it is
// what the next read finds, whichever call read before.
TEST_F(RegistryTest, EveryReadSeesWhatAnotherProcessWroteAfterTheLastOne) {
  // The handle stays open over all rounds, so each final read uses the same one as the read before
  // the fork.
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Seen");
  RegCloseKey(Create(key, "old"));
  ASSERT_EQ(RegWriteDword(key, "n", 0), ERROR_SUCCESS);
  // Each call finds a row, the point at which a statement left running would keep its view.
  const std::pair<const char*, std::function<LONG()>> readers[] = {
      {"RegQueryValueEx",
       [&] {
         DWORD size = 0;
         return RegQueryValueEx(key, "n", nullptr, nullptr, &size);
       }},
      {"RegOpenKeyEx",
       [&] {
         HKEY sub = 0;
         const LONG rc = RegOpenKeyEx(key, "old", 0, KEY_READ, &sub);
         RegCloseKey(sub);
         return rc;
       }},
      {"RegEnumKeyEx",
       [&] {
         std::string name;
         return RegEnumKeyEx(key, 0, &name);
       }},
      {"RegEnumValue",
       [&] {
         std::string name;
         return RegEnumValue(key, 0, &name, nullptr, nullptr, nullptr);
       }},
      {"RegQueryInfoKey",
       [&] {
         DWORD values = 0;
         return RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr);
       }},
  };
  // Each round stores a different number, so an outdated view shows up as the one before: in round
  // 3 a reader stuck in the past would give 2.
  DWORD round = 0;
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    ++round;
    // Must come before the fork: only a read made earlier in this process could hold back the view
    // that the check below uses.
    ASSERT_EQ(read(), ERROR_SUCCESS);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HKEY own = 0;
      const bool wrote =
          RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Seen", 0, KEY_ALL_ACCESS, &own) == ERROR_SUCCESS &&
          RegWriteDword(own, "n", round) == ERROR_SUCCESS;
      _exit(wrote ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    RegValue value;
    ASSERT_EQ(RegReadValue(key, "n", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.Dword(), round);
  }
  RegCloseKey(key);
}

// A group of changes is stored whole at Commit or not at all: a process that ends inside its
// group leaves none of it, a group without Commit is rolled back, and a change refused inside
// a group is undone alone.
TEST_F(RegistryTest, AGroupOfChangesIsStoredWholeOrNotAtAll) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Group");
  RegWriteDword(key, "kept", 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child starts the group after the fork, so the group belongs to it alone and ends with
    // it.
    RegTransaction group;
    HKEY own = 0;
    const bool wrote =
        group.Started() &&
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Group", 0, KEY_ALL_ACCESS, &own) == ERROR_SUCCESS &&
        RegWriteDword(own, "half", 2) == ERROR_SUCCESS && RegDeleteValue(own, "kept") == ERROR_SUCCESS;
    // _exit runs no destructors, so the group is cut off by the end of the process and not by
    // RegTransaction. Status 0 means that both changes had been accepted by then.
    _exit(wrote ? 0 : 1);  // ends before Commit
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Both halves are undone: "half" was not added and "kept" is back.
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"kept"});

  // The uncommitted pass has to run first. After a commit a and b would stay in the key, and a
  // later rollback could no longer be seen.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "not committed");
    {
      // The inner block ends the group before the values are listed: without Commit, leaving it is
      // what rolls the changes back.
      RegTransaction group;
      ASSERT_TRUE(group.Started());
      // The refused temporary is destroyed at the end of this statement and must not end the outer
      // group, whose writes and Commit still follow.
      EXPECT_FALSE(RegTransaction().Started());  // one group at a time
      EXPECT_EQ(RegWriteDword(key, "a", 1), ERROR_SUCCESS);
      // Refused because Software has the subkey Group. The writes on either side of it must both
      // survive a commit.
      EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software"), ERROR_ACCESS_DENIED);
      EXPECT_EQ(RegWriteDword(key, "b", 2), ERROR_SUCCESS);
      if (commit) {
        EXPECT_EQ(group.Commit(), ERROR_SUCCESS);
      }
    }
    const std::vector<std::string> stored =
        commit ? std::vector<std::string>{"kept", "a", "b"} : std::vector<std::string>{"kept"};
    EXPECT_EQ(ValueNames(key), stored);
  }
  RegCloseKey(key);
}

// The store is this user's alone: a data folder it makes is 0700 and its files 0600, and a
// store an earlier version left open to others is narrowed when it is opened again.
TEST_F(RegistryTest, TheStoreAndTheDataFolderItMakesArePrivate) {
  const std::string fresh = home_ + "/fresh/home";
  // With this mask, ordinary creation modes would give 0755 and 0644, so the private modes must be
  // set by the store. The mask belongs to the whole process and is put back below.
  const mode_t mask = ::umask(022);
  setenv("MARKETBOOK_HOME", fresh.c_str(), 1);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Private"));
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((fresh + "/registry.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ::chmod((fresh + "/registry.db").c_str(), 0644);
  // Working in another folder in between makes the next use of fresh open its store anew, which is
  // when the widened file is narrowed.
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Elsewhere"));
  setenv("MARKETBOOK_HOME", fresh.c_str(), 1);
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Private"));
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  ::umask(mask);
  // The last two are the names SQLite gives its write-ahead log and shared-memory files. They may
  // be absent at this point, so a missing file is skipped.
  for (const char* file : {"/registry.db", "/registry.db-wal", "/registry.db-shm"}) {
    if (::stat((fresh + file).c_str(), &info) != 0) continue;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
}

}  // namespace
}  // namespace platform::system
