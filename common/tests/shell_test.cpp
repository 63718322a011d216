/*
 * Exercises CShell mostly through a recording function that stands in for the platform shell call.
 * A test sets result_, makes a call, then reads the arguments from calls_ and the raised error,
 * which depends on the table the method applies to that result. Programs started with waiting take
 * another route and show up in launcher_->requests instead, as do calls through the real shell.
 * Documents and programs must exist before they can be opened, so tests first create them under
 * Home, where paths on drive C are mapped.
 */
#include "common/shell.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common_test_support.h"
#include "platform/system/registry.h"
#include "platform/system/shell.h"

namespace common {
namespace {

namespace sys = platform::system;
using platform::automation::Variant;

// Holds copies of the texts, because the recorder is handed string views that need not outlive the
// call.
struct ShellCall {
  sys::HWND owner;
  std::string verb, file, parameters, directory;
  int show;
};

class ShellTest : public testing::CommonTest {
 protected:
  // A shell that records its calls and answers `result`.
  CShell Recording() {
    // The function captures the fixture, not a copy of result_, so a test can change result_ after
    // the shell is built and the next call answers with it.
    return CShell("CVDL33", [this](sys::HWND owner, std::string_view verb, std::string_view file,
                                   std::string_view parameters, std::string_view directory, int show) {
      calls_.push_back({owner, std::string(verb), std::string(file), std::string(parameters),
                        std::string(directory), show});
      return result_;
    });
  }
  // Sets the default value of a key under HKEY_LOCAL_MACHINE. With an empty value the key is
  // created but gets no default, which is how the tests register a bare verb or a Shell key
  // without a preferred verb.
  void SetRegistryString(const std::string& path, const std::string& value) {
    sys::HKEY key = 0;
    ASSERT_EQ(sys::RegCreateKeyEx(sys::HKEY_LOCAL_MACHINE, path, sys::KEY_ALL_ACCESS, &key),
              sys::ERROR_SUCCESS);
    if (!value.empty()) {
      ASSERT_EQ(sys::RegWriteString(key, "", value), sys::ERROR_SUCCESS);
    }
    sys::RegCloseKey(key);
  }
  std::vector<ShellCall> calls_;
  std::intptr_t result_ = sys::kShellSuccess;
};

// OpenFolder applies the full table and OpenUrl the short one, which reports only 8, 26, 28, 29
// and 30. A result such as 2 or 31 raises an error for a folder and passes silently for a URL.
// Small numbers in neither table, such as 4 or 25, count as success.
TEST_F(ShellTest, BothResultTables) {
  const struct {
    std::intptr_t result;
    std::int32_t full;   // 0: success
    std::int32_t brief;  // by the short table
    const char* text;
  } cases[] = {
      {0, 0, 0, ""},
      {1, 0, 0, ""},
      {2, errnum::ShellFileNotFound, 0, "File not found"},
      {3, errnum::ShellPathNotFound, 0, "Path not found"},
      {4, 0, 0, ""},
      {5, errnum::ShellFileNotFound, 0, "File not found"},
      {8, errnum::ShellOutOfMemory, errnum::ShellOutOfMemory, "Out of memory"},
      {10, 0, 0, ""},
      {11, errnum::ShellBadExe, 0, "Invalid EXE file or error in EXE image"},
      {25, 0, 0, ""},
      {26, errnum::ShellSharingViolation, errnum::ShellSharingViolation, "A sharing violation occurred"},
      {27, errnum::ShellAssociationIncomplete, 0, "Incomplete or invalid file association"},
      {28, errnum::ShellDdeTimeout, errnum::ShellDdeTimeout, "DDE timeout"},
      {29, errnum::ShellDdeFailed, errnum::ShellDdeFailed, "DDE transaction failed"},
      {30, errnum::ShellDdeBusy, errnum::ShellDdeBusy, "DDE busy"},
      {31, errnum::ShellNoAssociation, 0, "No association for file extension"},
      {32, errnum::ShellDllNotFound, 0, "DLL not found"},
      {33, 0, 0, ""},
  };
  const CShell shell = Recording();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    result_ = c.result;
    const auto full = testing::ErrorRaised([&] { shell.OpenFolder("C:\\docs"); });
    const auto brief = testing::ErrorRaised([&] { shell.OpenUrl("https://example.test/"); });
    // No raised error is compared as 0, which is why the table uses 0 for success.
    EXPECT_EQ(full ? full->Number() : 0, c.full);
    EXPECT_EQ(brief ? brief->Number() : 0, c.brief);
    if (full) {
      EXPECT_EQ(full->Description(), c.text);
      // The source is the component name given to the constructor followed by the class name.
      EXPECT_EQ(full->Source(), "CVDL33.CShell");
    }
  }
}

TEST_F(ShellTest, FolderAndUrlCalls) {
  const CShell shell = Recording();
  shell.OpenFolder("C:\\docs");
  shell.ExploreFolder("C:\\docs");
  shell.OpenUrl("https://example.test/a b");
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[0].verb, "open");
  EXPECT_EQ(calls_[1].verb, "explore");
  // The space is handed on as it is; OpenUrl does no escaping.
  EXPECT_EQ(calls_[2].file, "https://example.test/a b");
  for (const auto& call : calls_) {
    EXPECT_EQ(call.owner, CShell::kDesktopWindow);
    EXPECT_EQ(call.parameters, "");
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.show, sys::SW_SHOWNORMAL);
  }
  // Through the real shell: a missing folder is reported, a URL reaches the opener whole.
  const CShell real("CVDL33");
  // The two errors depend on the parent: the root exists, so only the last name is not found,
  // while "deeper" lies in a folder that is itself missing.
  EXPECT_EQ(testing::ErrorOf([&] { real.OpenFolder("C:\\missing"); }), errnum::ShellFileNotFound);
  EXPECT_EQ(testing::ErrorOf([&] { real.OpenFolder("C:\\missing\\deeper"); }), errnum::ShellPathNotFound);
  // The address holds characters a command interpreter would act on. They arrive unchanged in a
  // single argument because the opener is started with an argument vector, not a command line.
  real.OpenUrl("mailto:a@b?subject=x;y&body=$(z)");
  ASSERT_EQ(launcher_->requests.size(), 1u);
  EXPECT_EQ(launcher_->requests[0].argv,
            (std::vector<std::string>{"xdg-open", "mailto:a@b?subject=x;y&body=$(z)"}));
  launcher_->error = ENOENT;  // no handler: success by the short table
  EXPECT_NO_THROW(real.OpenUrl("nohandler:x"));
}

// Empty fields are left out, and the first one present takes "?" while later ones take "&". The
// URL puts the subject before cc, although the method takes cc before the subject.
TEST_F(ShellTest, NewMailMessageUrl) {
  const struct {
    const char* cc;
    const char* subject;
    const char* body;
    const char* url;
  } cases[] = {
      {"c@d", "Hi", "Text", "mailto:a@b?subject=Hi&cc=c@d&body=Text"},
      {"c@d", "", "Text", "mailto:a@b?cc=c@d&body=Text"},
      {"", "", "Text", "mailto:a@b?body=Text"},
      {"", "Hi", "", "mailto:a@b?subject=Hi"},
      {"", "", "", "mailto:a@b"},
  };
  const CShell shell = Recording();
  for (const auto& c : cases) {
    calls_.clear();
    shell.CreateNewMailMessage("a@b", c.cc, c.subject, c.body);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].file, c.url);
    EXPECT_EQ(calls_[0].verb, "open");
  }
  // The full table would report a missing association; mail goes by the short one, so no error is
  // raised.
  result_ = sys::SE_ERR_NOASSOC;  // short table
  EXPECT_NO_THROW(shell.CreateNewMailMessage("a@b", "", "", ""));
}

// The existence check comes ahead of the choice between the waiting and the plain route, so both
// raise the same error.
TEST_F(ShellTest, LaunchProgramMissingRaisesBeforeAnythingStarts) {
  const CShell shell = Recording();
  for (bool wait : {false, true}) {
    const auto e = testing::ErrorRaised([&] { shell.LaunchProgram("C:\\bin\\missing", Variant("x"), wait); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number(), errnum::ShellFileNotFound);
    EXPECT_EQ(e->Description(), "File not found");
  }
  // Both records are checked because each route leaves its trace in a different one.
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(launcher_->requests.empty());
}

// The program path is one argument: "C:\Program Files\tool" runs that tool even when
// "C:\Program" exists.
TEST_F(ShellTest, LaunchProgramWithWaitUsesAnArgumentVector) {
  testing::WriteAll(Home("Program"), "decoy");
  testing::WriteAll(Home("Program Files/tool"), "#!/bin/sh\n");
  std::filesystem::create_directories(Home("work"));
  const CShell shell = Recording();
  // The argument text is split at spaces, and quotes keep a part together and are then dropped: -x
  // "a b" c;d gives three arguments after the program. The semicolon has no special meaning.
  shell.LaunchProgram("C:\\Program Files\\tool", Variant("-x \"a b\" c;d"), true, "C:\\work");
  ASSERT_EQ(launcher_->requests.size(), 1u);
  const auto& request = launcher_->requests[0];
  EXPECT_EQ(request.argv, (std::vector<std::string>{Home("Program Files/tool"), "-x", "a b", "c;d"}));
  EXPECT_TRUE(request.wait);
  // The program is given by its full mapped path, so no search along the path is wanted.
  EXPECT_FALSE(request.searchPath);
  EXPECT_EQ(request.workingFolder, Home("work"));
  EXPECT_TRUE(calls_.empty());

  launcher_->requests.clear();
  // Missing arguments add nothing, not even an empty string, after the program.
  shell.LaunchProgram("C:\\Program Files\\tool", Variant::Missing(), true);
  EXPECT_EQ(launcher_->requests.at(0).argv, (std::vector<std::string>{Home("Program Files/tool")}));

  // The file exists, so the existence check passes and the failure comes from the launcher, with
  // an error other than file not found.
  launcher_->error = ENOENT;
  EXPECT_EQ(testing::ErrorOf([&] { shell.LaunchProgram("C:\\Program Files\\tool", Variant(), true); }),
            errnum::ShellCannotCreateProcess);
  // Arguments that cannot become text.
  EXPECT_EQ(testing::ErrorOf([&] { shell.LaunchProgram("C:\\Program Files\\tool", Variant::Null(), true); }),
            errnum::ShellFailure);
}

TEST_F(ShellTest, LaunchProgramWithoutWaitOpensInTheProgramsFolder) {
  testing::WriteAll(Home("bin/tool"), "x");
  testing::WriteAll(Home("tool"), "x");
  const CShell shell = Recording();
  // Without waiting, the caller's working folder is not used. The folder is the program path up to
  // and including its last backslash, and the number 12.5 is passed as text.
  shell.LaunchProgram("C:\\bin\\tool", Variant(12.5), false, "C:\\ignored");
  shell.LaunchProgram("tool");
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].verb, "open");
  // On this route the path is handed over in its original form, whereas the waiting route maps it
  // first.
  EXPECT_EQ(calls_[0].file, "C:\\bin\\tool");
  EXPECT_EQ(calls_[0].parameters, "12.5");
  EXPECT_EQ(calls_[0].directory, "C:\\bin\\");
  EXPECT_EQ(calls_[1].directory, "");  // no backslash: no working folder
  EXPECT_EQ(calls_[1].parameters, "");
  result_ = sys::SE_ERR_BADFORMAT;  // full table
  EXPECT_EQ(testing::ErrorOf([&] { shell.LaunchProgram("tool"); }), errnum::ShellBadExe);
}

// The lookup goes from the extension to the class named by its default value, then to that class's
// Shell key. A default there names the verb; otherwise an "open" subkey wins, and failing that the
// first subkey.
TEST_F(ShellTest, OpenDocumentVerbFromTheRegistry) {
  SetRegistryString("SOFTWARE\\Classes\\.txt", "txtfile");
  SetRegistryString("SOFTWARE\\Classes\\txtfile\\Shell", "edit");
  SetRegistryString("SOFTWARE\\Classes\\.csv", "csvfile");
  SetRegistryString("SOFTWARE\\Classes\\csvfile\\Shell\\print", "");
  SetRegistryString("SOFTWARE\\Classes\\csvfile\\Shell\\Open", "");
  SetRegistryString("SOFTWARE\\Classes\\.log", "logfile");
  // Created before "edit" so that the expected "print" shows the order of creation counts, not the
  // alphabet.
  SetRegistryString("SOFTWARE\\Classes\\logfile\\Shell\\print", "");
  SetRegistryString("SOFTWARE\\Classes\\logfile\\Shell\\edit", "");
  SetRegistryString("SOFTWARE\\Classes\\.amp", "ampfile");
  SetRegistryString("SOFTWARE\\Classes\\ampfile\\Shell\\print", "");
  SetRegistryString("SOFTWARE\\Classes\\ampfile\\Shell\\&Open", "");
  SetRegistryString("SOFTWARE\\Classes\\.bare", "barefile");
  SetRegistryString("SOFTWARE\\Classes\\barefile\\Shell", "");
  // Names a class for which no key is created, so the lookup breaks off at the Shell key.
  SetRegistryString("SOFTWARE\\Classes\\.nokey", "nokeyfile");
  const struct {
    const char* document;
    const char* verb;
  } cases[] = {
      {"C:\\docs\\readme", "open"},     // no dot
      {"C:\\docs\\a.unknown", "open"},  // no registration
      {"C:\\docs\\a.txt", "edit"},      // the Shell key's default
      {"C:\\docs\\a.csv", "open"},      // print, Open: open
      {"C:\\docs\\a.log", "print"},     // print, edit: the first
      {"C:\\docs\\a.amp", "open"},      // "&Open" counts as open
      {"C:\\docs\\a.bare", ""},         // no verbs: the default action
      {"C:\\docs\\a.nokey", ""},        // Shell key missing
  };
  const CShell shell = Recording();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    // The document has to exist, or OpenDocument raises file not found before it looks up a verb.
    testing::WriteAll(sys::MapPath(c.document), "x");
    calls_.clear();
    shell.OpenDocument(c.document);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].verb, c.verb);
    EXPECT_EQ(calls_[0].file, c.document);
    EXPECT_EQ(calls_[0].directory, "C:\\docs\\");
  }
  EXPECT_EQ(testing::ErrorOf([&] { shell.OpenDocument("C:\\docs\\missing.txt"); }),
            errnum::ShellFileNotFound);
  // Through the real shell, "edit" has nothing to run it.
  EXPECT_EQ(testing::ErrorOf([&] { CShell("CVDL33").OpenDocument("C:\\docs\\a.txt"); }),
            errnum::ShellNoAssociation);
  // The verb found for this type is "open", which the real shell passes to xdg-open with the
  // mapped path.
  CShell("CVDL33").OpenDocument("C:\\docs\\a.csv");
  EXPECT_EQ(launcher_->requests.at(0).argv, (std::vector<std::string>{"xdg-open", Home("docs/a.csv")}));
}

TEST_F(ShellTest, ShowPropertiesOwnerAndResult) {
  testing::WriteAll(Home("docs/a.txt"), "x");
  const CShell shell = Recording();
  // An owner of 0 is replaced by the desktop window, while 77 is passed on.
  shell.ShowProperties("C:\\docs\\*.txt", 0);  // wildcards pass the existence test
  shell.ShowProperties("C:\\docs\\a.txt", 77);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].owner, CShell::kDesktopWindow);
  EXPECT_EQ(calls_[1].owner, 77);
  EXPECT_EQ(calls_[0].verb, "properties");
  EXPECT_EQ(calls_[0].show, 0);
  // The full table would call 32 a missing DLL; ShowProperties raises its own single error
  // instead.
  result_ = 32;
  EXPECT_EQ(testing::ErrorOf([&] { shell.ShowProperties("C:\\docs\\a.txt"); }),
            errnum::ShellCannotShowProperties);
  // The result is still 32, so file not found shows that the existence check runs before the shell
  // is called.
  EXPECT_EQ(testing::ErrorOf([&] { shell.ShowProperties("C:\\docs\\b.txt"); }), errnum::ShellFileNotFound);
}

}  // namespace
}  // namespace common
