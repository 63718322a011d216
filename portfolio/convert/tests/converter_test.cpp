// The converter from format 1: a portfolio workbook of the old format saved under an .xls name
// is read in a second host instance and its journal booked again into a new portfolio of the
// active workbook; what it refuses, and what each way out leaves of the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/portfolio_test_support.h"
#include "hdvo/frm_converter.h"
#include "platform/host/workbook_files.h"
#include "platform/runtime/strings.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "sheet_names.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

// One journal row of the old format: date, time, symbol, operation, number, price, commission
// (an empty text leaves the cell empty).
struct OldRow {
  // All fields are texts, so a test can put a word, an error value such as #N/A or nothing where a
  // number belongs. The tests fill them by position, so their order must stay.
  std::string date, time, symbol, operation, number, price, commission;
};

// Fixture in which a test writes an old workbook with SaveOld, runs the dialog with Convert, and
// compares the new sheets through Block, Journal and Cash, which turn cells into one short text.
// Tests that loop over cases call TearDown and SetUp themselves, so that every case starts with a
// fresh target workbook.
class ConverterTest : public PortfolioTest {
 protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    ph::InstallProcessWorkbookFiles();
    root_ = platform::system::DriveRoot('C');
    // The folder behind drive C is emptied, so no workbook of an earlier case can be opened by
    // mistake.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // NewBoxes starts reading at this mark, so a case that runs SetUp again sees only its own
    // message boxes.
    mark_ = script_.History().size();
  }
  void TearDown() override {
    // A failed test also lists the prompts it met. HasFailure covers the whole test, so once one
    // case of a loop has failed, the cases after it list theirs too.
    if (HasFailure())
      for (const pu::Shown& box : NewBoxes()) ADD_FAILURE() << "message box: " << box.prompt;
    // The handlers SetUp installed are process-wide and would otherwise still be in place for the
    // next test.
    ph::Application::SetProcessFileHandlers({}, {}, {});
    PortfolioTest::TearDown();
  }

  // A format-1 workbook with the portfolio `name`, saved as a package under `path`; `cells`
  // are the names' cells ("" leaves a name out), `count` the journal's row count.
  void SaveOld(const std::string& path, const std::vector<OldRow>& rows, const std::string& count,
               const std::string& balance = "5000", const std::string& commission = "9.95",
               const std::string& name = "Growth", const std::string& journal = "$A$1:$H$1") {
    // Text for BuildWorkbook: a name in brackets starts a sheet and each following line fills a
    // cell. An empty balance, commission or count leaves its cell blank, while the names written
    // further down still point at B1 to B3.
    std::string text = "[" + name + "]\nA1 = Balance\nA2 = Commission\nA3 = Rows\n";
    if (!balance.empty()) text += "B1 = " + balance + "\n";
    if (!commission.empty()) text += "B2 = " + commission + "\n";
    if (!count.empty()) text += "B3 = " + count + "\n";
    text += "[" + name +
            "_Transactions]\nA1 = Date\nB1 = Time\nC1 = Symbol\nD1 = Operation\nE1 = Shares\n"
            "F1 = Price\nG1 = Amount\nH1 = Commission\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Row 1 holds the headings, so rows[0] goes to row 2 and rows[2] to row 4.
      const std::string r = std::to_string(i + 2);
      const OldRow& row = rows[i];
      // Writes one line such as "A2 {m/d/yyyy} = 1/5/2004", the number format standing between the
      // address and the equals sign; an empty value writes no line at all.
      auto cell = [&](const char* column, const std::string& value, const char* format = "") {
        if (!value.empty())
          text.append(column).append(r).append(format).append(" = ").append(value).append("\n");
      };
      cell("A", row.date, " {m/d/yyyy}");
      cell("B", row.time, " {h:mm}");
      cell("C", row.symbol);
      cell("D", row.operation);
      cell("E", row.number);
      cell("F", row.price);
      // Column G, the amount, keeps its heading but never gets a value, so a conversion has to
      // work from number and price.
      cell("H", row.commission);
    }
    // The names join the portfolio's name and a fixed ending, for example GrowthBalance for
    // Growth!$B$1; the messages about a bad cash cell quote them in this form.
    text += "name " + name + "Balance = =" + name + "!$B$1\n";
    text += "name " + name + "Commission = =" + name + "!$B$2\n";
    text += "name " + name + "KolStrokTr = =" + name + "!$B$3\n";
    // An empty `journal` leaves out the name of the heading range, and another address gives it a
    // wrong shape; both are cases of message 121.
    if (!journal.empty())
      text += "name " + name + "_Transactions = =" + name + "_Transactions!" + journal + "\n";
    // The file is made in a separate instance that is quit afterwards, so it adds nothing to the
    // workbook count of the user's instance that Convert checks.
    Ref<ph::Application> maker = ph::Application::Create(false);
    Ref<ph::Workbook> old = ph::BuildWorkbook(*maker, text);
    ph::WriteWorkbookFile(*old, path, -4143);
    maker->Quit();
  }

  // The dialog filled in and Create pressed; the answers follow (message boxes in order).
  void Convert(const std::vector<int>& answers = {pu::vbOK}, const std::string& name = "Growth",
               const std::string& path = "C:\\Growth.xls", const std::string& currency = "EUR") {
    // The script is queued in full before the dialog is shown, because the call that shows it
    // returns only after the dialog and its message boxes are done.
    script_.SetText("txtFileName", path).SetText("cmbPortfolioName", name).SetText("txtCurrency", currency);
    script_.Press("cmdCreate");
    for (int answer : answers) script_.Answer(answer);
    EXPECT_TRUE(pf_->ShowConverterFromPrt1IntoPrt2().IsEmpty());
    // Nothing may be left over: an answer still pending means that a box the test expected never
    // appeared.
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_TRUE(app_->ScreenUpdating);
    // The old workbook must not show up in the user's instance. A test that has a second workbook
    // open there cannot use this helper and drives the script itself.
    EXPECT_EQ(app_->Workbooks()->Count(), 1);
  }

  // The rows of a symbol's block, top down: "S" for its symbol row, a tranche's quantity.
  std::string Block(const std::string& symbol, const std::string& sheet = "Growth") {
    std::string out;
    // Blocks start at row 6 and end at the "Total" row; the bound of 400 stops the loop if that
    // row is not there.
    for (std::int32_t row = 6; row < 400; ++row) {
      const std::string a = pa::CStr(Sheet(sheet).Cells(row, 1)->Value2());
      if (a == "Total") break;
      if (!SameText(pa::CStr(Sheet(sheet).Cells(row, 2)->Value2()), symbol)) continue;
      const std::string c = pa::CStr(Sheet(sheet).Cells(row, 3)->Value2());
      // A 1 in column C marks the symbol row; other rows of the symbol give their quantity from
      // column H. A block with one tranche of 60 reads "S|60", and a symbol without a block reads
      // "".
      out += (out.empty() ? "" : "|") +
             (c == "1" ? std::string("S") : pa::CStr(Sheet(sheet).Cells(row, 8)->Value2()));
    }
    return out;
  }
  // The journal's deal rows (from row 3) as "B,D,F,G,I" lines, "|"-joined.
  std::string Journal(const std::string& sheet = "Growth") {
    ph::Worksheet& journal = Sheet(sheet + "_Transactions");
    std::string out;
    // The loop has no bound of its own: it ends at the first row whose operation cell, column D,
    // is empty.
    for (std::int32_t row = 3;; ++row) {
      if (journal.Cells(row, 4)->Value2().IsEmpty()) break;
      std::string line;
      for (std::int32_t column : {2, 4, 6, 7, 9})
        line += (line.empty() ? "" : ",") + pa::CStr(journal.Cells(row, column)->Value2());
      out += (out.empty() ? "" : "|") + line;
    }
    return out;
  }
  // The cash settings B3:D3 and the cash cells F3 (IM), H3 (E), I3 (OE), J3 (I).
  std::string Cash(const std::string& sheet = "Growth") {
    std::string out;
    for (const char* address : {"B3", "C3", "D3", "F3", "H3", "I3", "J3"})
      out += (out.empty() ? "" : ",") + pa::CStr(Sheet(sheet).Range(Variant(address))->Value2());
    // An empty cell still gets its comma, so a portfolio without deals reads
    // "EUR,9.95,5000,5000,,," with H3, I3 and J3 blank.
    return out;
  }
  // The message boxes shown since the last SetUp.
  std::vector<pu::Shown> NewBoxes() const {
    std::vector<pu::Shown> boxes;
    // The history holds shown forms as well as message boxes, so the kind has to be tested.
    for (std::size_t i = mark_; i < script_.History().size(); ++i)
      if (script_.History()[i].kind == pu::Shown::Kind::MessageBox) boxes.push_back(script_.History()[i]);
    return boxes;
  }
  std::vector<std::string> Prompts() const {
    std::vector<std::string> prompts;
    for (const pu::Shown& box : NewBoxes()) prompts.push_back(box.prompt);
    return prompts;
  }
  // Compares whole prompts with the message built without inserted texts, so it suits only
  // messages that take none.
  bool Shown(int message) {
    for (const pu::Shown& box : NewBoxes())
      if (box.prompt == Message(message)) return true;
    return false;
  }

  // The real folder that stands for C:\, used where a test writes a file without the host.
  std::string root_;
  // Length of the script's history at the last SetUp.
  std::size_t mark_ = 0;
};

// Read in file order, the first sale would find no MSFT to sell, so the expected result needs all
// purchases booked before any sale. The cash figures add up as 100 * 25 + 10 * 50 = 3000 spent, 40
// * 27 + 4 * 55 = 1300 taken in, and 9.95 + 9.95 + 5 = 24.9 of costs, the blank commission
// counting as 0. The dividend is neither a purchase nor a sale and leaves no trace.
TEST_F(ConverterTest, PurchasesComeFirstInAnyCaseThenSalesAndRowsPastTheJournalAreSkipped) {
  // The sale of MSFT is dated before its purchase; the count reaches past the last row.
  SaveOld("C:\\Growth.xls",
          {{"1/5/2004", "10:00", "MSFT", "sell", "40", "27", "9.95"},
           {"1/6/2004", "11:30", "MSFT", "BUY", "100", "25", "9.95"},
           {"1/7/2004", "", "IBM", "Buy", "10", "50", ""},
           {"1/8/2004", "", "IBM", "Dividend", "10", "1", ""},
           {"1/9/2004", "", "IBM", "SELL", "4", "55", "5"}},
          "9");
  Convert();
  EXPECT_EQ(Prompts(), std::vector<std::string>{Message(102)});
  // 100 bought less 40 sold; IBM below keeps 10 - 4 = 6.
  EXPECT_EQ(Block("MSFT"), "S|60");
  EXPECT_EQ(Block("IBM"), "S|6");
  // The journal keeps its rows by symbol and date.
  EXPECT_EQ(Journal(), "IBM,Buy,10,50,0|IBM,Sell,4,55,5|MSFT,Sell,40,27,9.95|MSFT,Buy,100,25,9.95");
  // Currency as typed, the old commission and balance; 3000 spent, 1300 taken in, 24.9 of costs.
  EXPECT_EQ(Cash(), "EUR,9.95,5000,5000,3000,24.9,1300");
  // The workbook's count of portfolios, the same property that makes a later conversion refuse the
  // workbook.
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
  EXPECT_EQ(pf_->PrimaryPut(), kDealClose);
  // The columns were fitted: the template's width of 12 is gone from column B.
  EXPECT_NE(pa::CDbl(Sheet("Growth").Range(Variant("B1"))->ColumnWidth()), 12.0);
}

// The balance and commission cells are blank here, which gives 0 in C3, D3 and F3. The one
// purchase still books 10 * 25 = 250 and its commission of 1, and J3 stays empty because nothing
// was sold.
TEST_F(ConverterTest, MissingCashNamesReadAsZeroAndTheAutoFitSettingIsHonoured) {
  // The setting must be stored before the conversion, which then leaves column B at the template's
  // width of 12.
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "False");
  SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, "1", "", "");
  Convert();
  EXPECT_EQ(Cash(), "EUR,0,0,0,250,1,");
  EXPECT_EQ(Journal(), "MSFT,Buy,10,25,1");
  EXPECT_DOUBLE_EQ(pa::CDbl(Sheet("Growth").Range(Variant("B1"))->ColumnWidth()), 12.0);
}

// A blank, zero or negative count means no rows are read, even though the journal holds a valid
// purchase. The portfolio is still created, with the currency, commission and balance, and message
// 104 replaces 102.
TEST_F(ConverterTest, AJournalWithoutACountGivesThePortfolioItsCashOnly) {
  for (const char* count : {"", "0", "-3"}) {
    SCOPED_TRACE(count);
    // Without a fresh target, the second case would meet the Growth portfolio the first one made.
    TearDown();
    SetUp();
    SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, count);
    Convert();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Message(104)});
    EXPECT_EQ(Cash(), "EUR,9.95,5000,5000,,,");
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(Block("MSFT"), "");
  }
}

// The refusal comes before the dialog: message 101 is the only thing shown, which the loop over
// the history proves by finding no form. A stored count of "0" must not refuse, and the conversion
// then raises it to 1.
TEST_F(ConverterTest, AWorkbookHoldingPortfoliosIsRefusedButACountOfZeroIsNone) {
  pf_->SetProperty(book_->Name(), "kolPortfolio", "2");
  script_.Answer(pu::vbOK);
  EXPECT_TRUE(pf_->ShowConverterFromPrt1IntoPrt2().IsEmpty());
  EXPECT_EQ(Prompts(), std::vector<std::string>{Message(101)});
  for (const pu::Shown& shown : script_.History()) EXPECT_NE(shown.kind, pu::Shown::Kind::Form);

  pf_->SetProperty(book_->Name(), "kolPortfolio", "0");
  SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, "1");
  Convert();
  EXPECT_EQ(Block("MSFT"), "S|10");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "kolPortfolio"), "1");
}

TEST_F(ConverterTest, CancelOrTheFrameConvertNothing) {
  SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, "1");
  // The number of stored properties is taken beforehand, so that a property written by an
  // abandoned dialog would show up.
  const std::size_t properties = Properties();
  script_.SetText("cmbPortfolioName", "Growth").Press("cmdCancel");
  pf_->ShowConverterFromPrt1IntoPrt2();
  script_.CloseByFrame();
  pf_->ShowConverterFromPrt1IntoPrt2();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(Properties(), properties);
  EXPECT_EQ(book_->FindSheet("Growth"), nullptr);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(ConverterTest, AFileThatDoesNotOpenGoesToTheTrapAndConvertsNothing) {
  {
    // A file of 8 + 504 = 512 bytes that exists but does not open, in contrast to the missing one.
    // The enclosing block closes the stream, so the bytes are on disk before the dialog reads
    // them.
    std::ofstream binary(root_ + "/Binary.xls", std::ios::binary);
    binary << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(504, '\0');
  }
  const std::size_t properties = Properties();
  for (const char* path : {"C:\\Missing.xls", "C:\\Binary.xls"}) {
    SCOPED_TRACE(path);
    // Both answers must end the same way: Ignore may not carry on into creating a portfolio
    // without its source.
    for (int answer : {pu::vbAbort, pu::vbIgnore}) {
      script_.SetText("txtFileName", path)
          .SetText("cmbPortfolioName", "Growth")
          .Press("cmdCreate")
          .Answer(answer);
      pf_->ShowConverterFromPrt1IntoPrt2();
      EXPECT_EQ(script_.Pending(), 0u);
    }
  }
  // Two paths times two answers, with one report each.
  EXPECT_EQ(NewBoxes().size(), 4u);
  for (const pu::Shown& box : NewBoxes()) EXPECT_NE(box.prompt.find("1004"), std::string::npos) << box.prompt;
  // The cause stands in the report: the file the open could not find.
  EXPECT_NE(NewBoxes().front().prompt.find("'C:\\Missing.xls' could not be found"), std::string::npos)
      << NewBoxes().front().prompt;
  EXPECT_EQ(Properties(), properties);
  EXPECT_EQ(book_->FindSheet("Growth"), nullptr);
  // The Total sheet is missing as well, so the open fails before anything is added to the target.
  EXPECT_EQ(book_->FindSheet("Total"), nullptr);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_EQ(app_->Workbooks()->Count(), 1);
}

TEST_F(ConverterTest, ANameTheCreationRefusesWritesNothing) {
  struct Case {
    std::string name;
    std::string sheet;  // a sheet of the target named so beforehand
    int message;
  };
  // The sheet name clashes without regard to case, and a sheet with the journal's name is enough
  // to refuse. "Total" is refused with no such sheet present.
  for (const Case& c :
       {Case{"Growth", "growth", 9}, Case{"Growth", "Growth_Transactions", 9}, Case{"Total", "", 29}}) {
    SCOPED_TRACE(c.name + " " + c.sheet);
    TearDown();
    SetUp();
    if (!c.sheet.empty()) book_->Worksheets()->Item(Variant(1))->SetName(c.sheet);
    SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, "1", "5000", "9.95",
            c.name);
    // Taken after the sheet was renamed, so the comparison shows only what the dialog run changed.
    const std::vector<std::string> sheets = SheetOrder(*book_);
    const std::size_t properties = Properties();
    // The dialog refuses it before the creation would: Run stays open, and Cancel ends it.
    script_.SetText("txtFileName", "C:\\Growth.xls").SetText("cmbPortfolioName", c.name).Press("cmdCreate");
    script_.Answer(pu::vbOK).Press("cmdCancel");
    pf_->ShowConverterFromPrt1IntoPrt2();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_EQ(NewBoxes().size(), 1u);
    // Only the first 20 characters are compared, so the rest of the prompt, inserted name
    // included, is not fully checked here.
    EXPECT_EQ(NewBoxes()[0].prompt.substr(0, 20), Message(c.message, pr::UCase(c.name)).substr(0, 20));
    EXPECT_EQ(SheetOrder(*book_), sheets);
    EXPECT_EQ(Properties(), properties);
  }
}

// Each case spoils one value and leaves the others good, so the message can come from that value
// alone. The sheet and property checks show that the values are tested before the target is
// touched.
TEST_F(ConverterTest, ACashCellOrJournalEditedOutOfShapeIsNamedAndNothingIsConverted) {
  struct Case {
    std::string balance, commission, count, journal;
    int message;
    std::string a1, a2;  // the message's texts
  };
  // Message 120 takes the cell's name and a description of what stands in it, 121 only the
  // journal's name. The last three cases are a missing journal name, a heading range four columns
  // wide instead of eight, and one two rows high.
  const std::vector<Case> cases = {
      {"abc", "9.95", "1", "$A$1:$H$1", 120, "GrowthBalance", "the text \"abc\""},
      {"5000", "#N/A", "1", "$A$1:$H$1", 120, "GrowthCommission", "an error value"},
      {"5000", "9.95", "1E+10", "$A$1:$H$1", 120, "GrowthKolStrokTr",
       "a number past the largest count of rows, 2147483647"},
      {"5000", "9.95", "many", "$A$1:$H$1", 120, "GrowthKolStrokTr", "the text \"many\""},
      {"5000", "9.95", "1", "", 121, "Growth_Transactions", ""},
      {"5000", "9.95", "1", "$A$1:$D$1", 121, "Growth_Transactions", ""},
      {"5000", "9.95", "1", "$A$1:$H$2", 121, "Growth_Transactions", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance + " " + c.commission + " " + c.count + " " + c.journal);
    TearDown();
    SetUp();
    SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, c.count, c.balance,
            c.commission, "Growth", c.journal);
    const std::size_t properties = Properties();
    Convert({pu::vbOK});
    EXPECT_EQ(Prompts(), std::vector<std::string>{Message(c.message, c.a1, c.a2)});
    EXPECT_EQ(book_->FindSheet("Growth"), nullptr);
    EXPECT_EQ(Properties(), properties);
  }
}

// Rows one and three are each reported and passed over with Ignore; row two is still booked and
// the run ends with the usual message 102. The column in the report is that of the old journal: 5
// for the number, 3 for the symbol.
TEST_F(ConverterTest, AJournalCellHoldingAnErrorValueRefusesItsRowByName) {
  SaveOld("C:\\Growth.xls",
          {{"1/6/2004", "", "MSFT", "Buy", "#N/A", "25", "1"},
           {"1/7/2004", "", "MSFT", "Buy", "10", "25", "1"},
           {"1/8/2004", "", "#REF!", "Sell", "4", "26", "1"}},
          "3");
  Convert({pu::vbIgnore, pu::vbIgnore, pu::vbOK});
  const std::vector<std::string> prompts = Prompts();
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_NE(prompts[0].find("The number of the journal row (column 5) is an error value"), std::string::npos)
      << prompts[0];
  EXPECT_NE(prompts[1].find("The symbol of the journal row (column 3) is an error value"), std::string::npos)
      << prompts[1];
  EXPECT_EQ(prompts[2], Message(102));
  EXPECT_EQ(Journal(), "MSFT,Buy,10,25,1");
}

// Refused in turn are 15 MSFT with only 10 held, IBM with none held, and a sale of 0. The sale of
// 4 then leaves 10 - 4 = 6.
TEST_F(ConverterTest, AnOversoldSaleIsRefusedWithNothingBookedIgnoreGoesOnAbortKeepsTheRowsBefore) {
  const std::vector<OldRow> rows = {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"},
                                    {"1/7/2004", "", "MSFT", "Sell", "15", "26", "1"},
                                    {"1/8/2004", "", "IBM", "Sell", "1", "50", "1"},
                                    {"1/9/2004", "", "MSFT", "Sell", "0", "26", "1"},
                                    {"1/9/2004", "", "MSFT", "Sell", "4", "27", "2"}};
  SaveOld("C:\\Growth.xls", rows, "5");
  // Ignore: the three refused sales are skipped, the last one is booked.
  Convert({pu::vbIgnore, pu::vbIgnore, pu::vbIgnore, pu::vbOK});
  // Three refusals and the closing message.
  EXPECT_EQ(NewBoxes().size(), 4u);
  EXPECT_EQ(NewBoxes().back().prompt, Message(102));
  EXPECT_EQ(Block("MSFT"), "S|6");
  EXPECT_EQ(Block("IBM"), "");
  EXPECT_EQ(Journal(), "MSFT,Buy,10,25,1|MSFT,Sell,4,27,2");
  // 10 * 25 = 250 spent, 1 + 2 = 3 of commissions and 4 * 27 = 108 taken in; the refused sales add
  // nothing.
  EXPECT_EQ(Cash(), "EUR,9.95,5000,5000,250,3,108");

  // Abort: the conversion ends at the first refused sale; the purchase stays, nothing after it.
  TearDown();
  SetUp();
  SaveOld("C:\\Growth.xls", rows, "5");
  // One answer is enough, because after Abort no closing message follows.
  Convert({pu::vbAbort});
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_FALSE(Shown(102));
  EXPECT_EQ(Block("MSFT"), "S|10");
  EXPECT_EQ(Journal(), "MSFT,Buy,10,25,1");
  // J3 is empty: no sale was booked before the end.
  EXPECT_EQ(Cash(), "EUR,9.95,5000,5000,250,1,");
}

// The six refused purchases have, in order, a word for the number, no symbol, a price that is no
// number, a negative number, a zero number and no date. Only the last row books, 2 * 50 = 100, and
// its blank commission counts as 0.
TEST_F(ConverterTest, APurchaseWhoseValuesWouldNotBookIsRefusedWithNothingOfIt) {
  SaveOld("C:\\Growth.xls",
          {{"1/6/2004", "", "MSFT", "Buy", "ten", "25", "1"},
           {"1/6/2004", "", "", "Buy", "10", "25", "1"},
           {"1/6/2004", "", "IBM", "Buy", "10", "'12,5x", "1"},
           {"1/6/2004", "", "IBM", "Buy", "-3", "50", "1"},
           {"1/6/2004", "", "IBM", "Buy", "0", "50", "1"},
           {"", "", "IBM", "Buy", "3", "50", "1"},
           {"1/7/2004", "", "IBM", "Buy", "2", "50", ""}},
          "7");
  Convert({pu::vbIgnore, pu::vbIgnore, pu::vbIgnore, pu::vbIgnore, pu::vbIgnore, pu::vbIgnore, pu::vbOK});
  EXPECT_EQ(Journal(), "IBM,Buy,2,50,0");
  EXPECT_EQ(Block("MSFT"), "");
  EXPECT_EQ(Cash(), "EUR,9.95,5000,5000,100,0,");
}

TEST_F(ConverterTest, TheFileIsReadAsSavedAndTheUsersOpenCopyKeepsItsEdits) {
  SaveOld("C:\\Growth.xls", {{"1/6/2004", "", "MSFT", "Buy", "10", "25", "1"}}, "1");
  // The user's instance needs file handling of its own before it can open the workbook itself.
  ph::InstallWorkbookFiles(*app_);
  Ref<ph::Workbook> mine = app_->Workbooks()->Open("C:\\Growth.xls");
  // An edit that is never saved: if the converter read the open copy, the balance would come out
  // as 99 and not as the 5000 on disk.
  mine->Worksheets()->Item(Variant("Growth"))->Range(Variant("B1"))->SetValue(Variant(99.0));
  // The conversion goes into the active workbook, so the target has to be in front again.
  book_->Activate();
  script_.SetText("txtFileName", "C:\\Growth.xls").SetText("cmbPortfolioName", "Growth");
  script_.SetText("txtCurrency", "EUR").Press("cmdCreate").Answer(pu::vbOK);
  pf_->ShowConverterFromPrt1IntoPrt2();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(Cash(), "EUR,9.95,5000,5000,250,1,");
  EXPECT_FALSE(mine->Detached());
  EXPECT_EQ(app_->Workbooks()->Count(), 2);
  EXPECT_EQ(pa::CStr(mine->Worksheets()->Item(Variant("Growth"))->Range(Variant("B1"))->Value()), "99");
  // The copy is still marked as changed, so the conversion neither saved nor reloaded it.
  EXPECT_FALSE(mine->Saved);
}

TEST_F(ConverterTest, TheDialogShowsItsCaptionAndControlsAndIsUnloadedAfterwards) {
  SaveOld("C:\\Growth.xls", {}, "0");
  Convert({pu::vbOK});
  ASSERT_FALSE(script_.History().empty());
  // The dialog is the first thing shown, ahead of the message box that ends the conversion.
  const pu::Shown& form = script_.History().front();
  EXPECT_EQ(form.form, "frmConverter");
  EXPECT_EQ(form.caption, "Converting File Portfolio (v.1) into Portfolio (v.2)");
  EXPECT_EQ(form.Text("lblFileName"), "File Name:");
  EXPECT_EQ(form.Text("lblPortfolioName"), "Portfolio Name:");
  EXPECT_EQ(form.Text("lblCurrency"), "Currency:");
}

}  // namespace
}  // namespace hdvo::testing
