// Save, SaveAs, Open and Close through the application's hooks; names and paths of files.
#include <unistd.h>

#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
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
using platform::automation::CStr;
using platform::automation::Variant;

// Each test drives workbooks through the application object model (Add, Open, Save, SaveAs, Close)
// and then checks the result twice: in the workbook's own Name, Path, FullName and Saved, and in
// the scratch folder or a reopened copy. The fixture creates one application per test and SetUp
// gives it the file handlers, without which saving and opening raise an error. A typical test
// builds a workbook from text, saves it, closes it and opens it again, so that the values compared
// come from the file. Drive roots, the current folder and the process-wide handlers outlive a
// test, so tests that change them put them back.
class OpenSave : public FilesTest {
 protected:
  void SetUp() override { InstallWorkbookFiles(*app); }
  Ref<Application> app = Application::Create();
};

// The file layer is the process's: once installed, every application created afterwards (the
// second, invisible instance a library makes) opens and saves files; one created before keeps
// what it had.
TEST_F(OpenSave, ApplicationsCreatedAfterTheProcessInstallTakeTheFileLayer) {
  // Created before the process install and never given handlers itself, so its Open must still
  // fail at the end.
  Ref<Application> before = Application::Create(false);
  InstallProcessWorkbookFiles();
  Ref<Application> second = Application::Create(false);
  // Clearing the process handlers here shows that `second` took them when it was created, as it
  // still opens and saves below. It also keeps later tests in this process honest: an application
  // that is meant to have no file layer would otherwise be created with one.
  Application::SetProcessFileHandlers({}, {}, {});
  Ref<Workbook> wb = BuildWorkbook(*app, "[Data]\nA1 = 42\n");
  wb->SaveAs(At("shared.xlsx"));
  Ref<Workbook> read = second->Workbooks()->Open(At("shared.xlsx"));
  EXPECT_EQ(CStr(read->Worksheets()->Item(Variant("Data"))->Range(Variant("A1"))->Value()), "42");
  read->SaveAs(At("copy.xlsx"));
  EXPECT_EQ(read->Name(), "copy.xlsx");
  second->Quit();
  EXPECT_EQ(second->Workbooks()->Count(), 0);
  EXPECT_THROW(before->Workbooks()->Open(At("shared.xlsx")), std::exception);
  // Created after the clearing, this application has no handlers to take, just like `before`.
  EXPECT_THROW(Application::Create(false)->Workbooks()->Open(At("shared.xlsx")), std::exception);
}

TEST_F(OpenSave, SaveAsThenOpenGivesValuesAndFormulasBack) {
  Ref<Workbook> wb = BuildWorkbook(*app, R"(
[Data]
A1 = Ticker
B1 = 1.5
B2 = 2.25
B3 = =SUM(B1:B2)
C1 = TRUE
C2 = =B1>1
C3 = =IF(B1>1,"big","small")
D1 = #N/A
)");
  wb->SaveAs(At("prices.xlsx"));
  EXPECT_EQ(wb->Name(), "prices.xlsx");
  EXPECT_EQ(wb->Path(), Dir());
  EXPECT_EQ(wb->FullName(), At("prices.xlsx"));
  EXPECT_TRUE(wb->Saved);
  // Taken before Close, as a text of the whole workbook to hold against the one read back.
  const std::string before = DescribeWorkbook(*wb);
  wb->Close();
  // Open returns a workbook that is already open for the same path, so without this check the
  // comparison below could be of the workbook with itself.
  ASSERT_EQ(app->Workbooks()->Count(), 0);

  Ref<Workbook> back = app->Workbooks()->Open(At("prices.xlsx"));
  EXPECT_EQ(DescribeWorkbook(*back), before);
  EXPECT_EQ(back->Name(), "prices.xlsx");
  EXPECT_EQ(back->FullName(), At("prices.xlsx"));
  EXPECT_TRUE(back->Saved);
  EXPECT_EQ(app->ActiveWorkbook(), back);
  Ref<Worksheet> ws = back->Sheets()->Item(Variant("Data"));
  EXPECT_EQ(CStr(ws->Range(Variant("B3"))->Formula()), "=SUM(B1:B2)");
  // 1.5 + 2.25 gives 3.75, and B1 being above 1 makes C3 "big".
  EXPECT_EQ(CStr(ws->Range(Variant("B3"))->Value()), "3.75");
  EXPECT_EQ(CStr(ws->Range(Variant("C3"))->Value()), "big");
  EXPECT_TRUE(ws->Range(Variant("D1"))->Value().IsError());
  // The error in D1 is a constant, so it must not come back as a formula.
  EXPECT_FALSE(ws->Range(Variant("D1"))->HasFormula().AsBoolean());
}

TEST_F(OpenSave, NamesAndPathsOfSavedWorkbooks) {
  platform::system::SetDriveRoot('C', Dir());
  struct Case {
    const char* given;
    const char* name;
    const char* path;  // "" for the scratch folder
  } cases[] = {
      {"C:\\report", "report.xlsx", "C:"},
      {"C:\\report.xlsm", "report.xlsm", "C:"},
      {"C:/sub/../plain.xlsx", "plain.xlsx", "C:\\sub\\.."},
  };
  // A name without an extension gains .xlsx, while .xlsm is kept. Slashes become backslashes, but
  // ".." stays in the path: "C:/sub/../plain.xlsx" gives the path "C:\sub\..".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Ref<Workbook> wb = app->Workbooks()->Add();
    wb->SaveAs(c.given);
    EXPECT_EQ(wb->Name(), c.name);
    EXPECT_EQ(wb->Path(), c.path);
    // FullName is in drive form, so it has to be mapped through the drive root before the file
    // system can be asked.
    EXPECT_TRUE(std::filesystem::exists(platform::system::MapPath(wb->FullName())));
    wb->Close(false);
  }
  // The root is set for the process, not for the application, so it is cleared for later tests.
  platform::system::SetDriveRoot('C', "");
}

TEST_F(OpenSave, SaveOfANeverSavedWorkbookGoesIntoTheCurrentFolder) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(Dir());
  Ref<Workbook> wb = app->Workbooks()->Add();
  // Read before Save, since saving changes the name by adding the extension.
  const std::string name = wb->Name();
  wb->Save();
  // Restored before the checks, so Path must still give the folder that was current at the save.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(wb->Name(), name + ".xlsx");
  EXPECT_EQ(wb->Path(), Dir());
  EXPECT_TRUE(std::filesystem::exists(At(name + ".xlsx")));
}

TEST_F(OpenSave, SaveWritesChangesToTheSameFile) {
  Ref<Workbook> wb = BuildWorkbook(*app, "A1 = 1\n");
  wb->SaveAs(At("book.xlsx"));
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(42.0);
  EXPECT_FALSE(wb->Saved);
  wb->Save();
  EXPECT_TRUE(wb->Saved);
  wb->Close();
  Ref<Workbook> back = app->Workbooks()->Open(At("book.xlsx"));
  EXPECT_EQ(CStr(back->ActiveSheet()->Range(Variant("A1"))->Value()), "42");
}

TEST_F(OpenSave, CloseSavesOnlyWhenAskedTo) {
  Ref<Workbook> wb = BuildWorkbook(*app, "A1 = 1\n");
  wb->SaveAs(At("book.xlsx"));
  const std::string saved = ReadAll(At("book.xlsx"));

  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(2.0);
  wb->Close(false);
  // The value 2 was dropped with the workbook, and the file is unchanged byte for byte.
  EXPECT_EQ(ReadAll(At("book.xlsx")), saved);

  wb = app->Workbooks()->Open(At("book.xlsx"));
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(3.0);
  wb->Close(true);
  wb = app->Workbooks()->Open(At("book.xlsx"));
  EXPECT_EQ(CStr(wb->ActiveSheet()->Range(Variant("A1"))->Value()), "3");

  // With a file name: saved under that name.
  wb->Close(true, At("copy.xlsx"));
  wb = app->Workbooks()->Open(At("copy.xlsx"));
  EXPECT_EQ(CStr(wb->ActiveSheet()->Range(Variant("A1"))->Value()), "3");
}

TEST_F(OpenSave, OpeningTheSameFileTwiceGivesTheOpenWorkbook) {
  Ref<Workbook> wb = BuildWorkbook(*app, "A1 = 1\n");
  wb->SaveAs(At("book.xlsx"));
  wb->Close();
  Ref<Workbook> first = app->Workbooks()->Open(At("book.xlsx"));
  // The same file spelled another way: the extra "/./" must not make it a second workbook.
  Ref<Workbook> again = app->Workbooks()->Open(Dir() + "/./book.xlsx");
  EXPECT_EQ(first, again);
  EXPECT_EQ(app->Workbooks()->Count(), 1);

  // Another file of the same name is refused while the first is open.
  std::filesystem::create_directory(At("other"));
  // Same bytes and same file name in another folder, so only the path tells the two apart.
  std::filesystem::copy_file(At("book.xlsx"), At("other/book.xlsx"));
  const Raised e = ErrorOf([&] { app->Workbooks()->Open(At("other/book.xlsx")); });
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("already open"), std::string::npos) << e.description;
  EXPECT_EQ(app->Workbooks()->Count(), 1);
}

TEST_F(OpenSave, SaveAsRefusals) {
  Ref<Workbook> a = app->Workbooks()->Add();
  a->SaveAs(At("a.xlsx"));
  Ref<Workbook> b = app->Workbooks()->Add();
  // Kept to show that a refused SaveAs leaves the workbook under its old name.
  const std::string b_name = b->Name();
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"the name of another open workbook", [&] { b->SaveAs(At("sub/A.XLSX")); }},
      {"an empty name", [&] { b->SaveAs(std::string()); }},
      {"a text file format", [&] { b->SaveAs(At("b.csv"), 6); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.call).number, 1004);
    EXPECT_EQ(b->Name(), b_name);
  }
  // The refused calls leave no file behind, not even a partial b.csv.
  EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"a.xlsx"});
}

TEST_F(OpenSave, WithoutTheFileLayerSaveAndOpenRaise1004) {
  // Unlike `app`, this application is never passed to InstallWorkbookFiles.
  Ref<Application> bare = Application::Create();
  Ref<Workbook> wb = bare->Workbooks()->Add();
  EXPECT_EQ(ErrorOf([&] { wb->SaveAs(At("x.xlsx")); }).number, 1004);
  EXPECT_EQ(ErrorOf([&] { bare->Workbooks()->Open(At("x.xlsx")); }).number, 1004);
  EXPECT_FALSE(std::filesystem::exists(At("x.xlsx")));
}

TEST_F(OpenSave, MembersByName) {
  using platform::automation::CallByName;
  using platform::automation::MemberKind;
  Ref<Workbook> wb = BuildWorkbook(*app, "A1 = 7\n");
  // The same members reached by name, with arguments and results passed as Variants.
  CallByName(*wb, "SaveAs", MemberKind::Method, Variant(At("named.xlsx")));
  EXPECT_EQ(CStr(CallByName(*wb, "Name", MemberKind::PropertyGet)), "named.xlsx");
  EXPECT_EQ(CStr(CallByName(*wb, "FullName", MemberKind::PropertyGet)), At("named.xlsx"));
  CallByName(*wb, "Save", MemberKind::Method);
  CallByName(*wb, "Close", MemberKind::Method, Variant(false));
  Variant back = CallByName(*app->Workbooks(), "Open", MemberKind::Method, Variant(At("named.xlsx")));
  // Must stop the test on failure, because the object is dereferenced on the next line.
  ASSERT_TRUE(back.IsObject());
  EXPECT_EQ(CStr(CallByName(*back.AsObject(), "Path", MemberKind::PropertyGet)), Dir());
}

}  // namespace
}  // namespace platform::host
