/*
 * Checks a per-thread slot that holds at most one error record, and how RaiseIfFailed turns a
 * failing HRESULT and that record into a thrown Error. SetErrorInfo fills the slot, and reading it
 * or raising from it empties it. The slot outlives a single test, so the fixture clears it before
 * and after.
 */
#include "platform/automation/error_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "platform/automation/error.h"

namespace platform::automation {
namespace {

// Leaves guid and the help fields at their defaults, which the replacement test relies on.
ErrorInfo Info(std::string description, std::string source = {}) {
  ErrorInfo info;
  info.description = std::move(description);
  info.source = std::move(source);
  return info;
}

class ErrorInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearErrorInfo(); }
  void TearDown() override { ClearErrorInfo(); }
};

TEST_F(ErrorInfoTest, GetTakesTheRecordOnce) {
  EXPECT_FALSE(GetErrorInfo().has_value());
  SetErrorInfo({"Bad thing", "Lib.Class.1", "{7C5986F4-177E-4CCF-BC4E-DF718F6DC7A2}", "lib.hlp", 12});
  const auto info = GetErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, "Bad thing");
  EXPECT_EQ(info->source, "Lib.Class.1");
  EXPECT_EQ(info->guid, "{7C5986F4-177E-4CCF-BC4E-DF718F6DC7A2}");
  EXPECT_EQ(info->helpFile, "lib.hlp");
  EXPECT_EQ(info->helpContext, 12u);
  EXPECT_FALSE(GetErrorInfo().has_value());
}

TEST_F(ErrorInfoTest, DefaultsAndReplacement) {
  ErrorInfo first;
  first.description = "first";
  SetErrorInfo(first);
  // Replaces the first record; the two are not queued.
  SetErrorInfo(Info("second"));
  const auto info = GetErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, "second");
  EXPECT_EQ(info->guid, kNullGuid);
  EXPECT_TRUE(info->helpFile.empty());
}

TEST_F(ErrorInfoTest, EachThreadHasItsOwn) {
  SetErrorInfo(Info("main"));
  // Starts as true so that the check passes only if the thread ran and found no record.
  bool seen_other = true;
  std::thread([&] { seen_other = GetErrorInfo().has_value(); }).join();
  EXPECT_FALSE(seen_other);
  EXPECT_TRUE(GetErrorInfo().has_value());
}

TEST_F(ErrorInfoTest, RaiseIfFailedUsesTheRecord) {
  EXPECT_NO_THROW(RaiseIfFailed(S_OK));
  EXPECT_NO_THROW(RaiseIfFailed(S_FALSE));

  SetErrorInfo(Info("Overflow error", "Lib.Class.1"));
  try {
    RaiseIfFailed(DISP_E_EXCEPTION);
    FAIL() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), DISP_E_EXCEPTION);
    EXPECT_EQ(e.Description(), "Overflow error");
    EXPECT_EQ(e.Source(), "Lib.Class.1");
  }
  // Raising used up the record, so the next failure cannot pick up its text.
  EXPECT_FALSE(GetErrorInfo().has_value());

  try {
    // With no record set, the description comes from the HRESULT itself.
    RaiseIfFailed(E_FAIL);
    FAIL() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), E_FAIL);
    EXPECT_EQ(e.Description(), "Unspecified error");
  }
}

TEST(HResultTest, SuccessAndFailure) {
  EXPECT_TRUE(Succeeded(S_OK));
  EXPECT_TRUE(Succeeded(S_FALSE));
  EXPECT_TRUE(Failed(E_FAIL));
  EXPECT_TRUE(Failed(DISP_E_EXCEPTION));
  // HRESULTs are signed and failures are negative, hence the cast before comparing with the
  // unsigned literal.
  EXPECT_EQ(static_cast<std::uint32_t>(DISP_E_EXCEPTION), 0x80020009u);
}

}  // namespace
}  // namespace platform::automation
