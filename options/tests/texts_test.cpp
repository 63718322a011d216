// The controller's texts of the add-in workbook: cells, messages with their additions, the
// Yes/No question and the help file.
#include <gtest/gtest.h>

#include <fstream>

#include "options/modules.h"
#include "options_test_support.h"
#include "platform/system/shell.h"

namespace options::testing {
namespace {

namespace ps = platform::system;

// Checks how the controller turns the add-in's message texts into boxes or returned strings, asks
// its Yes/No question and opens help topics. A message's text sits in column E of the parameters
// at the row of its id. IsMessageShown is shared state, so it is reset before a call to show that
// the call sets it.
class TextsTest : public OptionsTest {};

TEST_F(TextsTest, MessagesReplaceTheirMarkersInOrder) {
  // Message 5 reads E5. With "AdditionalInformation2" and "y", marker 1 first gives
  // "[AdditionalInformation2|AdditionalInformation2]", and marker 2 then turns both into "y".
  Parameters().Range(Variant("E5"))->SetValue(Variant("[AdditionalInformation1|AdditionalInformation2]"));
  struct Case {
    std::int16_t id;
    const char* a1;
    const char* a2;
    std::string shown;
  };
  const Case cases[] = {
      {12, "XYZ", "IBM", Message(12, "XYZ", "IBM")},
      {5, "", "", "[|]"},
      {5, "AdditionalInformation2", "y", "[y|y]"},  // replaced again by marker 2
  };
  for (const Case& c : cases) {
    script_.Answer(pu::vbOK);
    State().IsMessageShown = false;
    EXPECT_FALSE(controller_->myBreak(c.id, c.a1, c.a2));
    EXPECT_TRUE(State().IsMessageShown);
    const pu::Shown& box = script_.History().back();
    EXPECT_EQ(box.prompt, c.shown);
    EXPECT_EQ(box.caption, "Strikivo");
    EXPECT_EQ(box.buttons, pu::vbExclamation);
  }
  // The expected texts above come from Message itself, so its result is checked separately for
  // both additions and their order.
  EXPECT_NE(Message(12, "XYZ", "IBM").find("XYZ"), std::string::npos);
  EXPECT_LT(Message(12, "XYZ", "IBM").find("XYZ"), Message(12, "XYZ", "IBM").find("IBM"));
  const std::size_t shown = script_.History().size();
  State().IsMessageShown = false;
  EXPECT_EQ(controller_->myReturnTxtError(24, "IBM"), Message(24, "IBM"));
  EXPECT_TRUE(State().IsMessageShown);
  EXPECT_EQ(script_.History().size(), shown);  // returned, not shown
}

TEST_F(TextsTest, ContinueExecutionAnswersTrueUnlessNo) {
  script_.Answer(pu::vbYes).Answer(pu::vbNo);
  // The result is the text "True" or "False", not a boolean, so callers must compare strings.
  EXPECT_EQ(controller_->ContinueExecution(21), "True");
  EXPECT_EQ(controller_->ContinueExecution(21), "False");
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].prompt, Message(21));
  EXPECT_EQ(Boxes()[0].buttons, pu::vbYesNo);
}

// Accepts each launch request and starts nothing.
class Recorder : public ps::Launcher {
 public:
  ps::LaunchResult Launch(const ps::LaunchRequest&) override { return {0, 0}; }
};

TEST_F(TextsTest, HelpOpensSupportUnlessATopicIsGiven) {
  ps::SetLauncher(std::make_shared<Recorder>());
  controller_->Path("C:\\Strikivo");
  std::filesystem::create_directories(ps::MapPath("C:\\Strikivo"));
  // The file is created at the mapped path, while the recorded topics carry the drive-letter path.
  std::ofstream(ps::MapPath("C:\\Strikivo\\Strikivo.CHM")) << "help";
  RunHelpStrikivo();
  RunHelpStrikivo(Variant("master_options.htm"));
  ps::SetLauncher(nullptr);
  ASSERT_EQ(script_.HelpTopics().size(), 2u);
  EXPECT_EQ(script_.HelpTopics()[0].file, "C:\\Strikivo\\Strikivo.CHM");
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Support.htm");
  EXPECT_EQ(script_.HelpTopics()[1].topic, "master_options.htm");
}

}  // namespace
}  // namespace options::testing
