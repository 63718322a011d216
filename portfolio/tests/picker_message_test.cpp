// The portfolio picker's help for each use and its close box, and the message window's result
// and stored size.
#include <string>

#include "deals/frm_message.h"
#include "layout/tests/layout_test_support.h"

namespace hdvo::testing {
namespace {

using PickerAndMessage = LayoutTest;

TEST_F(PickerAndMessage, ThePickersHelpFollowsItsUseAndItsCloseBoxDeletesNothing) {
  Create("P1");
  script_.Press("cmdHelp").Press("cmdCancel");
  pf_->DeletePortfolio();
  script_.CloseByFrame();
  pf_->DeletePortfolio();
  EXPECT_EQ(TheDeleteDialog().Tag(), "");
  script_.Press("cmdHelp").Press("cmdCancel");
  pf_->ImportPortfolio();
  EXPECT_EQ(script_.Pending(), 0u);
  ASSERT_EQ(script_.HelpTopics().size(), 2u);
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Delete.htm");
  EXPECT_EQ(script_.HelpTopics()[1].topic, "Import.htm");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
}

TEST_F(PickerAndMessage, TheMessageWindowsControlsFollowItsSize) {
  frmMessage& window = TheMessageDialog();
  pu::Load(window);
  ASSERT_NE(window.FindControl("elaAll"), nullptr);
  const float grid_width = window.TDBGridMessage.Width();
  const float grid_height = window.TDBGridMessage.Height();
  const float ok_top = window.cmdOK.Top();
  window.Width(window.Width() * 2);
  window.Height(window.Height() * 2);
  // Twice the window: the grid about twice as wide and high, the buttons further down.
  EXPECT_GT(window.TDBGridMessage.Width(), grid_width * 1.5f);
  EXPECT_GT(window.TDBGridMessage.Height(), grid_height * 1.5f);
  EXPECT_GT(window.cmdOK.Top(), ok_top * 1.5f);
  pu::Unload(window);
}

TEST_F(PickerAndMessage, TheMessageWindowStartsAtItsDesignSizeAndKeepsTheUsersSize) {
  frmMessage& window = TheMessageDialog();
  pu::Load(window);
  EXPECT_EQ(window.Tag(), "2");
  EXPECT_EQ(window.Width(), 10110);
  EXPECT_EQ(window.Height(), 3600);
  window.Width(8000.5f);
  window.Height(4200);
  ASSERT_TRUE(window.CloseByFrame());
  EXPECT_EQ(Stored("frmMessage_Width"), "8000.5");
  EXPECT_EQ(Stored("frmMessage_Height"), "4200");
  // Read after the close box, the window loads again: Cancel, at the stored size.
  EXPECT_EQ(window.Tag(), "2");
  EXPECT_EQ(window.Width(), 8000.5f);
  EXPECT_EQ(window.Height(), 4200);
  pu::Unload(window);
}

}  // namespace
}  // namespace hdvo::testing
