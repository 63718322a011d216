// Saves that fail leave the old file and the workbook as they were; opens that fail leave the
// application as it was. Every failure is a 1004 that says what went wrong.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::Variant;

class Failures : public FilesTest {
 protected:
  void SetUp() override {
    InstallWorkbookFiles(*app);
    wb = BuildWorkbook(*app, "A1 = 1\nA2 = =A1*2\n");
    wb->SaveAs(At("book.xlsx"));
    original = ReadAll(At("book.xlsx"));
    wb->ActiveSheet()->Range(Variant("A1"))->SetValue(5.0);
  }
  void TearDown() override {
    testing::FailNextWriteAfter(-1);
    ::chmod(Dir().c_str(), 0755);
  }

  Ref<Application> app = Application::Create();
  Ref<Workbook> wb;
  std::string original;
};

TEST_F(Failures, FailedSavesKeepTheOldFileAndTheWorkbook) {
  const bool root = ::geteuid() == 0;
  std::filesystem::create_directory(At("taken.xlsx"));
  struct Case {
    const char* what;
    std::function<void()> save;
    const char* reason;  // part of the description
  } cases[] = {
      {"a missing folder", [&] { wb->SaveAs(At("missing/book.xlsx")); }, "does not exist"},
      {"a full disk",
       [&] {
         testing::FailNextWriteAfter(1000);
         wb->Save();
       },
       "No space left on device"},
      {"a full disk at the first byte",
       [&] {
         testing::FailNextWriteAfter(0);
         wb->Save();
       },
       "No space left on device"},
      {"a folder in the file's place", [&] { wb->SaveAs(At("taken.xlsx")); }, "a folder of that name"},
      {"a folder without write rights",
       [&] {
         ::chmod(Dir().c_str(), 0555);
         wb->Save();
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (root && std::string(c.reason) == "Permission denied") continue;  // rights do not stop root
    const auto before = Listing(Dir());
    const Raised e = ErrorOf(c.save);
    ::chmod(Dir().c_str(), 0755);
    EXPECT_EQ(e.number, 1004);
    EXPECT_NE(e.description.find(c.reason), std::string::npos) << e.description;
    EXPECT_EQ(e.description.rfind("Cannot save '" + Dir(), 0), 0u) << e.description;
    EXPECT_EQ(ReadAll(At("book.xlsx")), original);
    EXPECT_EQ(Listing(Dir()), before);  // no temporary file left behind
    EXPECT_EQ(wb->Name(), "book.xlsx");
    EXPECT_EQ(wb->Path(), Dir());
    EXPECT_FALSE(wb->Saved);
  }
  // The next save goes through and keeps the change.
  wb->Save();
  EXPECT_TRUE(wb->Saved);
  EXPECT_NE(ReadAll(At("book.xlsx")), original);
}

// A folder that exists but makes no files (/proc refuses them with "no such file", as root too)
// is not told as missing.
TEST_F(Failures, AFolderThatMakesNoFilesIsNotToldAsMissing) {
  if (!std::filesystem::is_directory("/proc")) GTEST_SKIP() << "no /proc here";
  const Raised e = ErrorOf([&] { wb->SaveAs(Variant("/proc/book.xlsx")); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("no file can be made in the folder '/proc'"), std::string::npos)
      << e.description;
  EXPECT_EQ(ReadAll(At("book.xlsx")), original);
  EXPECT_EQ(wb->Name(), "book.xlsx");
}

TEST_F(Failures, AReadOnlyFileIsNotReplaced) {
  // Mode 0444 in a folder the user may write: the owner's missing write permission counts,
  // whoever runs the test (root may write any file).
  ::chmod(At("book.xlsx").c_str(), 0444);
  WriteAll(At("other.xlsx"), original);
  const std::string& other = original;
  ::chmod(At("other.xlsx").c_str(), 0400);
  const std::vector<std::string> before = Listing(Dir());
  struct Case {
    const char* what;
    std::function<void()> save;
    const char* file;
    const std::string& bytes;
  } cases[] = {
      {"Save into its own file", [&] { wb->Save(); }, "book.xlsx", original},
      {"SaveAs onto another read-only file", [&] { wb->SaveAs(At("other.xlsx")); }, "other.xlsx", other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Raised raised = ErrorOf(c.save);
    EXPECT_EQ(raised.number, 1004);
    EXPECT_NE(raised.description.find(c.file), std::string::npos) << raised.description;
    EXPECT_NE(raised.description.find("read-only"), std::string::npos) << raised.description;
    EXPECT_EQ(ReadAll(At(c.file)), c.bytes);
    EXPECT_EQ(Listing(Dir()), before);  // no temporary file left
  }
  // Made writable again, the same save goes through.
  ::chmod(At("book.xlsx").c_str(), 0644);
  wb->SaveAs(At("book.xlsx"));
  EXPECT_NE(ReadAll(At("book.xlsx")), original);
}

TEST_F(Failures, CloseWithAFailedSaveKeepsTheWorkbookOpen) {
  testing::FailNextWriteAfter(10);
  EXPECT_EQ(ErrorOf([&] { wb->Close(true); }).number, 1004);
  EXPECT_FALSE(wb->Detached());
  EXPECT_EQ(app->Workbooks()->Count(), 1);
  EXPECT_EQ(ReadAll(At("book.xlsx")), original);
}

TEST_F(Failures, FilesThatAreNoWorkbookAreRefused) {
  WriteAll(At("empty.xlsx"), "");
  WriteAll(At("text.xlsx"), "Ticker,Price\nABC,1.5\n");
  WriteAll(At("truncated.xlsx"), original.substr(0, original.size() / 2));
  WriteAll(At("tail.xlsx"), original.substr(0, original.size() - 10));
  std::string flipped = original;
  for (std::size_t i = 200; i < flipped.size() && i < 1200; ++i)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
  WriteAll(At("garbled.xlsx"), flipped);
  std::filesystem::create_directory(At("folder.xlsx"));
  const int lock_fd = ::open(At("book.xlsx").c_str(), O_RDONLY);
  ASSERT_GE(lock_fd, 0);
  ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
  wb->Close(false);
  Ref<Workbook> other = app->Workbooks()->Add();

  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"empty.xlsx", "empty"},    {"text.xlsx", "no workbook"}, {"truncated.xlsx", "damaged"},
      {"tail.xlsx", "damaged"},   {"garbled.xlsx", "damaged"},  {"missing.xlsx", "could not be found"},
      {"folder.xlsx", "no file"}, {"book.xlsx", "locked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string before = std::filesystem::is_regular_file(At(c.file)) ? ReadAll(At(c.file)) : "";
    const Raised e = ErrorOf([&] { app->Workbooks()->Open(At(c.file)); });
    EXPECT_EQ(e.number, 1004);
    EXPECT_NE(e.description.find(c.reason), std::string::npos) << e.description;
    EXPECT_NE(e.description.find(c.file), std::string::npos) << e.description;
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    EXPECT_EQ(app->ActiveWorkbook(), other);
    if (!before.empty()) {
      EXPECT_EQ(ReadAll(At(c.file)), before);
    }
  }
  ::close(lock_fd);
  // Unlocked, the file opens.
  EXPECT_EQ(app->Workbooks()->Open(At("book.xlsx"))->Name(), "book.xlsx");
}

TEST_F(Failures, DamagedBytesGiveAWorkbookOr1004AndNeverCrash) {
  // Bytes changed all over a valid file (headers, compressed data, the central directory).
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 150; ++round) {
    std::string bytes = original;
    const int changes = 1 + static_cast<int>(next() % 8);
    for (int k = 0; k < changes; ++k) bytes[next() % bytes.size()] = static_cast<char>(next() >> 8);
    if (round % 5 == 0) bytes.resize(next() % bytes.size());
    SCOPED_TRACE(round);
    try {
      Ref<Workbook> back = ReadWorkbookBytes(*app, bytes, "damaged.xlsx");
      EXPECT_FALSE(back->SheetList().empty());
    } catch (const platform::automation::Error& e) {
      EXPECT_EQ(e.Number(), 1004);
    }
  }
  EXPECT_EQ(app->Workbooks()->Count(), 1);
}

TEST_F(Failures, AnEntryDeclaringAHugeSizeIsRefusedBeforeUnpacking) {
  // The central directory's uncompressed size of every entry set near 4 GB: readers that size
  // their buffers by it would ask for that much memory.
  std::string bytes = original;
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
       at = bytes.find("PK\x01\x02", at + 4))
    if (at + 28 <= bytes.size()) bytes.replace(at + 24, 4, "\x75\xFE\xFF\xFF", 4);
  const Raised e = ErrorOf([&] { ReadWorkbookBytes(*app, bytes, "huge.xlsx"); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("larger than"), std::string::npos) << e.description;
}

}  // namespace
}  // namespace platform::host
