// The converter dialog: the portfolios it lists for a workbook of the old format (chosen in the
// Open dialog or typed), the names it refuses, and what it hands its owner.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/portfolio_test_support.h"
#include "convert/open_file_name.h"
#include "hdvo/frm_converter.h"
#include "platform/automation/safearray.h"
#include "platform/host/workbook_files.h"
#include "platform/system/paths.h"
#include "platform/ui/file_dialog.h"

namespace hdvo::testing {
namespace {

class ConverterDialog : public PortfolioTest {
 protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    ph::InstallProcessWorkbookFiles();
    root_ = platform::system::DriveRoot('C');
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    ph::Application::SetProcessFileHandlers({}, {}, {});
    PortfolioTest::TearDown();
  }
  // Saves a workbook of the sheets `sheets` under C:\<file>; the sheets of `named` carry a
  // range named like themselves.
  void SaveOld(const std::string& file, const std::vector<std::string>& sheets,
               const std::vector<std::string>& named) {
    std::string text;
    for (const std::string& sheet : sheets) text += "[" + sheet + "]\nA1 = x\n";
    for (const std::string& sheet : named)
      text.append("name ").append(sheet).append(" = ='").append(sheet).append("'!$A$1:$H$1\n");
    Ref<ph::Application> maker = ph::Application::Create(false);
    Ref<ph::Workbook> old = ph::BuildWorkbook(*maker, text);
    ph::WriteWorkbookFile(*old, "C:\\" + file, -4143);
    maker->Quit();
  }
  struct Listed {
    std::vector<std::string> entries;
    int index = -1;
    std::string text, path, message;
    bool buttons = false;
  };
  static Listed Read(pu::Form& form) {
    auto& d = static_cast<frmConverter&>(form);
    Listed out;
    for (int i = 0; i < d.cmbPortfolioName.ListCount(); ++i)
      out.entries.push_back(d.cmbPortfolioName.List(i));
    out.index = d.cmbPortfolioName.ListIndex();
    out.text = d.cmbPortfolioName.Text();
    out.path = d.txtFileName.Text();
    out.message = d.lblMessage.Caption();
    out.buttons = d.cmdCreate.Enabled() && d.cmdCancel.Enabled() && d.cmdLoadFile.Enabled();
    return out;
  }
  std::string root_;
};

TEST_F(ConverterDialog, ListsTheOldPortfoliosOfTheChosenWorkbook) {
  SaveOld("Growth.xls", {"Growth_Transactions", "Growth", "Income_transactions", "Notes"},
          {"Growth_Transactions", "Income_transactions"});
  SaveOld("Nested.xls", {"A_Transactions_Transactions"}, {"A_Transactions_Transactions"});
  SaveOld("Unnamed.xls", {"X_Transactions", "Growth"}, {"Growth"});
  struct Case {
    const char* path;
    std::vector<std::string> entries;
  };
  // The unopenable path comes after a listing: the box is emptied.
  const Case cases[] = {{"C:\\Growth.xls", {"Growth", "Income"}},
                        {"C:\\Nested.xls", {"A_Transactions"}},
                        {"C:\\Unnamed.xls", {}},
                        {"C:\\Growth.xls", {"Growth", "Income"}},
                        {"C:\\Missing.xls", {}}};
  std::vector<Listed> seen;
  for (const Case& c : cases) {
    // The Open dialog cannot choose a missing file: it is typed.
    if (std::string(c.path) == "C:\\Missing.xls")
      script_.SetText("txtFileName", c.path);
    else
      script_.Press("cmdLoadFile").ChooseFile(c.path);
    script_.Do("read the list", [&](pu::Form& form) { seen.push_back(Read(form)); });
  }
  script_.Press("cmdCancel");
  pf_->ShowConverterFromPrt1IntoPrt2();
  EXPECT_EQ(script_.Pending(), 0u);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(seen[i].entries, cases[i].entries);
    EXPECT_EQ(seen[i].index, cases[i].entries.empty() ? -1 : 0);
    EXPECT_EQ(seen[i].text, cases[i].entries.empty() ? "" : cases[i].entries[0]);
    EXPECT_EQ(seen[i].path, cases[i].path);
    EXPECT_EQ(seen[i].message, "");
    EXPECT_TRUE(seen[i].buttons);
  }
  EXPECT_TRUE(Boxes().empty());
  // Only the user's own workbook is open in the user's instance.
  EXPECT_EQ(app_->Workbooks()->Count(), 1);
}

TEST_F(ConverterDialog, EveryTypedPathIsReadInAnInstanceThatClosesWhatItOpened) {
  SaveOld("Growth.xls", {"Growth_Transactions"}, {"Growth_Transactions"});
  SaveOld("Nested.xls", {"A_Transactions_Transactions"}, {"A_Transactions_Transactions"});
  // Each instance made from here on counts what it opens and closes.
  int opened = 0, closed = 0;
  int* opens = &opened;
  int* closes = &closed;
  ph::Application::SetProcessFileHandlers(
      [opens, closes](ph::Application& instance, const std::string& file) {
        // This handler goes as the file layer takes the instance over: keep what it holds.
        int* const open_count = opens;
        int* const close_count = closes;
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): kept past the handler's end
        const std::string name = file;
        ph::InstallWorkbookFiles(instance);
        instance.SetCloseHandler([close_count](ph::Workbook&, const Variant&) { ++*close_count; });
        Ref<ph::Workbook> book = instance.Workbooks()->Open(name);
        ++*open_count;
        return book;
      },
      {}, {});
  std::vector<Listed> seen;
  for (const char* path : {"C:\\Growth.xls", "C:\\Nested.xls", "C:\\Gr", "C:\\Growth.xls"})
    script_.SetText("txtFileName", path).Do("read", [&](pu::Form& form) { seen.push_back(Read(form)); });
  script_.Press("cmdCancel");
  pf_->ShowConverterFromPrt1IntoPrt2();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].entries, std::vector<std::string>{"A_Transactions"});
  EXPECT_TRUE(seen[2].entries.empty());
  EXPECT_EQ(seen[3].entries, std::vector<std::string>{"Growth"});
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(app_->Workbooks()->Count(), 1);
}

TEST_F(ConverterDialog, TheOpenDialogAsksForOneXlsFileAndCancelKeepsThePath) {
  SaveOld("Growth.xls", {"Growth_Transactions"}, {"Growth_Transactions"});
  std::vector<Listed> seen;
  script_.Press("cmdLoadFile").CancelFileDialog().Do("after Cancel", [&](pu::Form& f) {
    seen.push_back(Read(f));
  });
  script_.Press("cmdLoadFile").ChooseFile("C:\\Growth.xls").Press("cmdCancel");
  pf_->ShowConverterFromPrt1IntoPrt2();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "FileName");
  EXPECT_TRUE(seen[0].entries.empty());
  ASSERT_EQ(script_.FileDialogs().size(), 2u);
  const pu::FileDialogRequest& request = script_.FileDialogs()[1];
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.filter_index, 1);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].description, "XLS File (*.xls)");
  EXPECT_EQ(request.filters[0].pattern, "*.xls");
  EXPECT_EQ(request.flags,
            pu::OFN_EXPLORER | pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY | pu::OFN_ENABLEHOOK);

  // The procedure itself: the chosen path, or the path as it was.
  std::string path = "unchanged";
  script_.CancelFileDialog();
  EXPECT_FALSE(OPENFILENAME("XLS File (*.xls)|*.xls", path));
  EXPECT_EQ(path, "unchanged");
  script_.ChooseFile("C:\\Growth.xls");
  EXPECT_TRUE(OPENFILENAME("XLS File (*.xls)|*.xls", path));
  EXPECT_EQ(path, "C:\\Growth.xls");
}

TEST_F(ConverterDialog, RunRefusesTheNamesACreationWouldAndHandsTheThreeTexts) {
  book_->Worksheets()->Item(Variant(1))->SetName("Cash");
  struct Case {
    const char* name;
    int message;
  };
  const Case cases[] = {{"", 2},   {"1Fund", 3}, {"MY FUND", 29}, {"A-B", 29},  {"X.Y", 29},
                        {"C1", 4}, {"c2x", 4},   {"CASH", 9},     {"Total", 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t boxes = Boxes().size();
    std::string focus;
    script_.SetText("cmbPortfolioName", c.name).Press("cmdCreate").Answer(pu::vbOK);
    script_.Do("the focus", [&](pu::Form& form) { focus = form.ActiveControl()->Name(); }).Press("cmdCancel");
    pf_->ShowConverterFromPrt1IntoPrt2();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.message == 9 ? "CASH" : ""));
    EXPECT_EQ(focus, "cmbPortfolioName");
  }
  // Accepted names convert: the file holds no portfolio of theirs, so each new portfolio gets
  // the currency alone and the message that no journal rows were found.
  for (const char* name : {"CX1", "FUND_A"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    SaveOld("Growth.xls", {"Growth_Transactions"}, {"Growth_Transactions"});
    const std::size_t boxes = Boxes().size();
    script_.SetText("txtFileName", "C:\\Growth.xls")
        .SetText("cmbPortfolioName", name)
        .SetText("txtCurrency", "CHF");
    script_.Press("cmdCreate").Answer(pu::vbOK);
    pf_->ShowConverterFromPrt1IntoPrt2();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_NE(book_->FindSheet(name), nullptr);
    EXPECT_EQ(pa::CStr(Cell(name, "B3")), "CHF");
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().prompt, Message(104));
  }
}

TEST_F(ConverterDialog, TheDesignPathIsHandedOnAndTheCloseBoxRunsNothing) {
  // The path box still holds "FileName": the owner tries that file, and its error is reported.
  script_.SetText("cmbPortfolioName", "Growth").Press("cmdCreate").Answer(pu::vbAbort);
  pf_->ShowConverterFromPrt1IntoPrt2();
  EXPECT_EQ(script_.Pending(), 0u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].prompt.find("FileName"), std::string::npos) << Boxes()[0].prompt;
  script_.SetText("cmbPortfolioName", "Growth").CloseByFrame();
  pf_->ShowConverterFromPrt1IntoPrt2();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(book_->FindSheet("Growth"), nullptr);
}

}  // namespace
}  // namespace hdvo::testing
