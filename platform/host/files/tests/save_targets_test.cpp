// Where a save lands: through a symbolic link on the file it leads to, with the link kept; for a
// workbook opened by a drive-relative name, back on the file it came from.
#include <filesystem>

#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/paths.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::Variant;
namespace fs = std::filesystem;

class SaveTargets : public FilesTest {
 protected:
  void SetUp() override { InstallWorkbookFiles(*app); }
  void TearDown() override { platform::system::SetDriveRoot('C', ""); }
  double A1(const std::string& file) {
    Ref<Workbook> wb = app->Workbooks()->Open(file);
    const double value = platform::automation::CDbl(wb->ActiveSheet()->Range(Variant("A1"))->Value());
    wb->Close(false);
    return value;
  }
  Ref<Application> app = Application::Create();
};

// A save through a link, relative or absolute, by Save or by SaveAs on the link's name, writes
// the target; the link stays a link.
TEST_F(SaveTargets, ASaveThroughALinkWritesItsTarget) {
  fs::create_directories(At("real"));
  Ref<Workbook> first = BuildWorkbook(*app, "A1 = 1\n");
  first->SaveAs(At("real/book.xlsx"));
  first->Close(false);
  fs::create_symlink("real/book.xlsx", At("relative.xlsx"));
  fs::create_symlink(At("real/book.xlsx"), At("absolute.xlsx"));
  fs::create_symlink("absolute.xlsx", At("chained.xlsx"));
  double value = 1;
  for (const char* link : {"relative.xlsx", "absolute.xlsx", "chained.xlsx"}) {
    SCOPED_TRACE(link);
    Ref<Workbook> wb = app->Workbooks()->Open(At(link));
    wb->ActiveSheet()->Range(Variant("A1"))->SetValue(Variant(++value));
    wb->Save();
    wb->Close(false);
    EXPECT_TRUE(fs::is_symlink(At(link)));
    EXPECT_EQ(A1(At("real/book.xlsx")), value);
  }
  Ref<Workbook> other = BuildWorkbook(*app, "A1 = 9\n");
  other->SaveAs(At("relative.xlsx"));
  other->Close(false);
  EXPECT_TRUE(fs::is_symlink(At("relative.xlsx")));
  EXPECT_EQ(A1(At("real/book.xlsx")), 9);
  // No temporary is left beside the link or the target.
  EXPECT_EQ(Listing(At("real")), std::vector<std::string>{"book.xlsx"});

  fs::create_symlink("loop-b.xlsx", At("loop-a.xlsx"));
  fs::create_symlink("loop-a.xlsx", At("loop-b.xlsx"));
  const Raised loop = ErrorOf([&] { BuildWorkbook(*app, "A1 = 1\n")->SaveAs(At("loop-a.xlsx")); });
  EXPECT_EQ(loop.number, 1004);
  EXPECT_NE(loop.description.find("loop"), std::string::npos) << loop.description;
}

// "C:project.xlsx" names the file in the drive's root folder: opened by it, a workbook is named
// and saved as that file, and SaveAs by it writes there too.
TEST_F(SaveTargets, ADriveRelativeNameSavesBackToItsFile) {
  platform::system::SetDriveRoot('C', Dir());
  Ref<Workbook> first = BuildWorkbook(*app, "A1 = 1\n");
  first->SaveAs("C:project.xlsx");
  first->Close(false);
  EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"project.xlsx"});
  Ref<Workbook> wb = app->Workbooks()->Open("C:project.xlsx");
  EXPECT_EQ(wb->Name(), "project.xlsx");
  EXPECT_EQ(wb->FullName(), "C:\\project.xlsx");
  EXPECT_EQ(app->Workbooks()->Open("C:\\project.xlsx").get(), wb.get());
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(Variant(2.0));
  wb->Save();
  wb->Close(false);
  EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"project.xlsx"});
  EXPECT_EQ(A1(At("project.xlsx")), 2);
}

}  // namespace
}  // namespace platform::host
