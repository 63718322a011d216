// The add-in's one-call Open dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../tests/massivo_test_support.h"
#include "massivo/modules.h"
#include "platform/ui/file_dialog.h"

namespace massivo::testing {
namespace {

class OpenFileNameTest : public MassivoTest {};

TEST_F(OpenFileNameTest, OpensOneExistingFileAtFilterThreeCentred) {
  // The seed text shows that a cancelled dialog leaves the caller's file name as it was.
  std::string name = "unchanged";
  script_.CancelFileDialog();
  EXPECT_FALSE(OPENFILENAME("XLS File (*.xls)|*.xls", name));
  EXPECT_EQ(name, "unchanged");

  // The file is created on the test's C drive before the script picks it, because the dialog is
  // opened with the flag that demands an existing file.
  std::filesystem::create_directories(platform::system::DriveRoot('C'));
  std::ofstream(platform::system::DriveRoot('C') + "/Old.xls") << "x";
  script_.ChooseFile("C:\\Old.xls");
  EXPECT_TRUE(OPENFILENAME("XLS File (*.xls)|*.xls", name));
  EXPECT_EQ(name, "C:\\Old.xls");
  ASSERT_EQ(script_.FileDialogs().size(), 2u);
  // Index 1 is the second dialog, the one answered with a file; the cancelled one is at index 0.
  const pu::FileDialogRequest& request = script_.FileDialogs()[1];
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.filter_index, 3);  // although the filter has one pair
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].pattern, "*.xls");
  EXPECT_EQ(request.flags,
            pu::OFN_EXPLORER | pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY | pu::OFN_ENABLEHOOK);
  // Centred on the desktop.
  EXPECT_EQ(request.left, (1024 - pu::kDialogWidth) / 2);
  // Both position checks count on a desktop of 1024 by 768 and halve what the dialog's size leaves
  // over.
  EXPECT_EQ(request.top, (768 - pu::kDialogHeight) / 2);
}

}  // namespace
}  // namespace massivo::testing
