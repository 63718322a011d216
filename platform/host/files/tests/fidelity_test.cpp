// Files as other programs write them: what they hold is read as it stands, written back so,
// and a damaged file is refused with a reason that names the place.
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>

#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CDbl;
using platform::automation::CStr;
using platform::automation::Variant;
using platform::automation::VarType;

std::string Fixture(const std::string& name) { return std::string(HOST_FILES_FIXTURES) + "/" + name; }

class Fidelity : public FilesTest {
 protected:
  void SetUp() override { InstallWorkbookFiles(*app); }
  Ref<Workbook> Open(const std::string& fixture) { return app->Workbooks()->Open(Fixture(fixture)); }
  // The workbook saved into the scratch folder and opened again.
  Ref<Workbook> Again(const Ref<Workbook>& wb, const std::string& name) {
    wb->SaveAs(At(name));
    wb->Close(false);
    return app->Workbooks()->Open(At(name));
  }
  // A part of a saved package.
  std::string Part(const std::string& file, const std::string& part) {
    const std::string bytes = ReadAll(At(file));
    files::PackageReader reader(bytes);
    return reader.Read(part).value_or("");
  }
  Variant Value(Workbook& wb, const char* cell) { return wb.ActiveSheet()->Range(Variant(cell))->Value(); }

  Ref<Application> app = Application::Create();
};

TEST_F(Fidelity, DamagedFilesAreRefusedNamingThePlace) {
  struct Case {
    const char* file;
    std::vector<const char*> words;  // each in the description
  } cases[] = {
      {"no_number.xlsx", {"A2", "'Data'", "xl/worksheets/sheet1.xml", "no number"}},
      {"missing_sheet.xlsx", {"'Gone'", "missing", "xl/worksheets/sheet2.xml"}},
      {"encrypted.xlsx", {"password"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Raised e = ErrorOf([&] { Open(c.file); });
    EXPECT_EQ(e.number, 1004);
    EXPECT_EQ(e.description.find('\n'), std::string::npos) << e.description;
    for (const char* w : c.words) EXPECT_NE(e.description.find(w), std::string::npos) << e.description;
    EXPECT_EQ(app->Workbooks()->Count(), 0);
  }
}

// A damaged archive that two zip readers see differently once stopped the process inside the
// part reader: it gives a workbook or 1004.
TEST_F(Fidelity, ADamagedArchiveNeverEndsTheProcess) {
  try {
    Ref<Workbook> wb =
        ReadWorkbookBytes(*app, ReadAll(Fixture("fuzz_two_archive_views.xlsx")), "damaged.xlsx");
    EXPECT_FALSE(wb->SheetList().empty());
  } catch (const platform::automation::Error& e) {
    EXPECT_EQ(e.Number(), 1004);
  }
}

TEST_F(Fidelity, NoNumberThatIsNoneIsWritten) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(std::nan(""));
  wb->ActiveSheet()->Range(Variant("A2"))->SetValue(HUGE_VAL);
  wb->SaveAs(At("nan.xlsx"));
  const std::string sheet = Part("nan.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet.find("nan"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("NAN"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("inf"), std::string::npos) << sheet;
  wb->Close(false);
  Ref<Workbook> back = app->Workbooks()->Open(At("nan.xlsx"));
  EXPECT_TRUE(Value(*back, "A1").IsError());
  EXPECT_TRUE(Value(*back, "A2").IsError());
}

TEST_F(Fidelity, ArrayFormulasKeepTheirFormulasAndValues) {
  Ref<Workbook> wb = Open("array_formulas.xlsx");
  const double saved[] = {2, 4, 6};
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(CDbl(Value(*wb, ("B" + std::to_string(r)).c_str())), saved[r - 1]);
  EXPECT_EQ(CDbl(Value(*wb, "C1")), 14);
  Ref<Workbook> back = Again(wb, "arrays.xlsx");
  const std::string sheet = Part("arrays.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("t=\"array\" ref=\"B1:B3\">A1:A3*2</f>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("t=\"array\" ref=\"C1\">SUM(A1:A3*A1:A3)</f>"), std::string::npos) << sheet;
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(CDbl(Value(*back, ("B" + std::to_string(r)).c_str())), saved[r - 1]);
  EXPECT_EQ(CDbl(Value(*back, "C1")), 14);
  // The blocks move with inserted rows; a block whose cells are deleted goes.
  back->ActiveSheet()->Rows()->Item(1)->Insert();
  back->ActiveSheet()->Columns()->Item(3)->Delete();
  Ref<Workbook> moved = Again(back, "moved.xlsx");
  const std::string shifted = Part("moved.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(shifted.find("t=\"array\" ref=\"B2:B4\""), std::string::npos) << shifted;
  EXPECT_EQ(shifted.find("SUM("), std::string::npos) << shifted;
  EXPECT_EQ(CDbl(Value(*moved, "B4")), 6);
}

TEST_F(Fidelity, AbsoluteTargetsAndInlineTextsAsOpenpyxlWritesThem) {
  Ref<Workbook> wb = Open("absolute_targets.xlsx");
  ASSERT_EQ(wb->SheetList().size(), 1u);
  EXPECT_EQ(wb->SheetList()[0]->Name(), "Prices");
  EXPECT_EQ(CStr(Value(*wb, "A1")), "Ticker");
  EXPECT_EQ(CStr(Value(*wb, "B1")), "Price");
  EXPECT_EQ(CStr(Value(*wb, "A2")), "ABC");
  EXPECT_EQ(CDbl(Value(*wb, "B2")), 1.5);
  const std::string before = DescribeWorkbook(*wb);
  EXPECT_EQ(DescribeWorkbook(*Again(wb, "prices.xlsx")), before);
}

TEST_F(Fidelity, TextsAsTheFileHoldsThem) {
  Ref<Workbook> wb = Open("texts.xlsx");
  EXPECT_EQ(CStr(Value(*wb, "A1")), "日本語");  // not its reading
  EXPECT_EQ(CStr(Value(*wb, "A2")), "one\r\ntwo");
  EXPECT_EQ(CStr(Value(*wb, "A3")), "_x000D_ stays");
  EXPECT_EQ(CStr(Value(*wb, "A4")), "x");
  // A formula's text result with a carriage return goes the same way as a cell's text; the
  // formula itself is written as it stands.
  wb->ActiveSheet()->Range(Variant("B2"))->SetFormula(Variant("=A2"));
  wb->ActiveSheet()->Range(Variant("C2"))->SetFormula(Variant("=\"_x000D_\"&A2"));
  Ref<Workbook> back = Again(wb, "texts.xlsx");
  // A carriage return is written as the character itself (a reference), which a reader that
  // decodes no escapes reads as it was; an escape-like text keeps its escaped underscore, which
  // a reader that decodes escapes reads back as the text.
  auto texts = [](const std::string& part, const char* element) {
    pugi::xml_document doc;
    std::vector<std::string> out;
    if (doc.load_buffer(part.data(), part.size()))
      for (const auto& n : doc.select_nodes((std::string("//*[local-name()='") + element + "']").c_str()))
        out.push_back(n.node().text().get());
    return out;
  };
  const auto strings = texts(Part("texts.xlsx", "xl/sharedStrings.xml"), "t");
  EXPECT_NE(std::find(strings.begin(), strings.end(), "one\r\ntwo"), strings.end());
  EXPECT_NE(std::find(strings.begin(), strings.end(), "_x005F_x000D_ stays"), strings.end());
  const auto results = texts(Part("texts.xlsx", "xl/worksheets/sheet1.xml"), "v");
  EXPECT_NE(std::find(results.begin(), results.end(), "one\r\ntwo"), results.end());
  EXPECT_EQ(CStr(Value(*back, "A1")), "日本語");
  EXPECT_EQ(CStr(Value(*back, "A2")), "one\r\ntwo");
  EXPECT_EQ(CStr(Value(*back, "A3")), "_x000D_ stays");
  EXPECT_EQ(CStr(Value(*back, "B2")), "one\r\ntwo");
  EXPECT_EQ(CStr(back->ActiveSheet()->Range(Variant("C2"))->Formula()), "=\"_x000D_\"&A2");
  EXPECT_EQ(CStr(Value(*back, "C2")), "_x000D_one\r\ntwo");
}

TEST_F(Fidelity, ProtectionAndViewsAsTheFileHoldsThem) {
  // A cell whose formula protection hides, one unlocked, and a right-to-left sheet.
  lxw_workbook* made = workbook_new(At("made.xlsx").c_str());
  lxw_worksheet* ws = workbook_add_worksheet(made, "Sheet1");
  lxw_format* hidden = workbook_add_format(made);
  format_set_hidden(hidden);
  lxw_format* unlocked = workbook_add_format(made);
  format_set_unlocked(unlocked);
  worksheet_write_formula_num(ws, 0, 0, "1+1", hidden, 2);
  worksheet_write_number(ws, 1, 0, 3, unlocked);
  worksheet_right_to_left(ws);
  workbook_add_worksheet(made, "Sheet2");
  ASSERT_EQ(workbook_close(made), LXW_NO_ERROR);
  Ref<Workbook> wb = app->Workbooks()->Open(At("made.xlsx"));
  Ref<Workbook> back = Again(wb, "saved.xlsx");
  const Worksheet& sheet = *back->FindSheet("Sheet1");
  auto format = [&](std::int32_t row) -> const CellFormat& {
    return FormatOf(sheet.Store().Get(row, 1)->style);
  };
  EXPECT_TRUE(format(1).formulaHidden);
  EXPECT_TRUE(format(1).locked);
  EXPECT_FALSE(format(2).formulaHidden);
  EXPECT_FALSE(format(2).locked);
  EXPECT_TRUE(back->FindSheet("Sheet1")->displayRightToLeft);
  EXPECT_FALSE(back->FindSheet("Sheet2")->displayRightToLeft);
  const std::string styles = Part("saved.xlsx", "xl/styles.xml");
  EXPECT_NE(styles.find("hidden=\"1\""), std::string::npos) << styles;
  EXPECT_NE(Part("saved.xlsx", "xl/worksheets/sheet1.xml").find("rightToLeft=\"1\""), std::string::npos);
}

TEST_F(Fidelity, AWorkbookOfThe1904DateSystemKeepsItsDates) {
  Ref<Workbook> wb = Open("dates_1904.xlsx");
  const Variant first = Value(*wb, "A1"), later = Value(*wb, "A2");
  ASSERT_EQ(first.Type(), VarType::Date);
  EXPECT_EQ(first.AsDate(), 1462);  // 1 January 1904
  ASSERT_EQ(later.Type(), VarType::Date);
  EXPECT_EQ(later.AsDate(), 43831);          // 1 January 2020
  EXPECT_EQ(CDbl(Value(*wb, "A3")), 42369);  // a number stays the number
  Ref<Workbook> back = Again(wb, "dates.xlsx");
  EXPECT_NE(Part("dates.xlsx", "xl/workbook.xml").find("date1904=\"1\""), std::string::npos);
  const std::string sheet = Part("dates.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"A1\" s=\"1\"><v>0</v>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"A2\" s=\"1\"><v>42369</v>"), std::string::npos) << sheet;
  EXPECT_EQ(Value(*back, "A1").AsDate(), 1462);
  EXPECT_EQ(Value(*back, "A2").AsDate(), 43831);
  EXPECT_EQ(CDbl(Value(*back, "A3")), 42369);
}

TEST_F(Fidelity, DateSerialsBeforeMarch1900AreTheSheets) {
  // Serial in the file, what Value gives (an automation date, or the serial itself for the day
  // no runtime date has), the text it shows; the serial goes back as it came.
  struct Case {
    const char* cell;
    double serial;
    VarType type;
    double value;
    const char* text;
  } cases[] = {
      {"A1", 1, VarType::Date, 2, "1/1/1900"},           // 1 January 1900
      {"A2", 59, VarType::Date, 60, "2/28/1900"},        // 28 February 1900
      {"A3", 60, VarType::Double, 60, "2/29/1900"},      // the 29 February that never was
      {"A4", 61, VarType::Date, 61, "3/1/1900"},         // 1 March 1900: the same from here on
      {"A5", 59.5, VarType::Date, 60.5, "2/28/1900"},    // noon of 28 February
      {"A6", 60.5, VarType::Double, 60.5, "2/29/1900"},  // noon of the day that never was
  };
  Ref<Workbook> wb = Open("early_dates.xlsx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    Ref<Range> cell = wb->ActiveSheet()->Range(Variant(c.cell));
    const Variant v = cell->Value();
    ASSERT_EQ(v.Type(), c.type);
    EXPECT_EQ(CDbl(v), c.value);
    EXPECT_EQ(CDbl(cell->Value2()), c.serial);
    EXPECT_EQ(CStr(cell->Text()), c.text);
    // What Value gives, written back, is the same day.
    cell->SetValue(v);
    EXPECT_EQ(CDbl(cell->Value2()), c.serial);
    EXPECT_EQ(CStr(cell->Text()), c.text);
  }
  EXPECT_EQ(CStr(wb->ActiveSheet()->Range(Variant("A3"))->Formula()), "2/29/1900");
  // Runtime dates written into cells: 28 February and 1 March 1900 (the runtime's 60 and 61)
  // are the sheet's 59 and 61; no runtime date lands on 60.
  {
    Ref<Range> d = wb->ActiveSheet()->Range(Variant("C1"));
    for (const auto& [date, serial] : {std::pair{60.0, 59.0}, {60.5, 59.5}, {61.0, 61.0}, {61.25, 61.25}}) {
      d->SetValue(Variant::Date(date));
      EXPECT_EQ(CDbl(d->Value2()), serial) << date;
    }
  }
  // Cell arithmetic is on the serials: 1 March less 1 January is 60 days, the day after
  // 28 February is the 29th.
  Ref<Worksheet> ws = wb->ActiveSheet();
  ws->Range(Variant("B1"))->SetFormula("=A4-A1");
  ws->Range(Variant("B2"))->SetNumberFormat("m/d/yyyy");
  ws->Range(Variant("B2"))->SetFormula("=A2+1");
  EXPECT_EQ(CDbl(ws->Range(Variant("B1"))->Value()), 60);
  EXPECT_EQ(CStr(ws->Range(Variant("B2"))->Text()), "2/29/1900");
  Ref<Workbook> back = Again(wb, "early.xlsx");
  const std::string sheet = Part("early.xlsx", "xl/worksheets/sheet1.xml");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    char v[64];
    std::snprintf(v, sizeof v, "<v>%g</v>", c.serial);
    EXPECT_NE(sheet.find(std::string("r=\"") + c.cell + "\" s=\"1\">" + v), std::string::npos) << sheet;
  }
  EXPECT_NE(sheet.find("<f>A2+1</f><v>60</v>"), std::string::npos) << sheet;
  // A date given in the model goes out as the sheet's serial; a date before 1 January 1900
  // typed into a cell stays the text typed.
  Ref<Workbook> typed = app->Workbooks()->Add();
  Ref<Worksheet> t = typed->ActiveSheet();
  t->Range(Variant("A1"))->SetValue(Variant::Date(2));
  t->Range(Variant("A2"))->SetValue("3/1/1900");
  t->Range(Variant("A3"))->SetValue("12/31/1899");
  EXPECT_EQ(CDbl(t->Range(Variant("A2"))->Value2()), 61);
  EXPECT_EQ(Value(*typed, "A3").Type(), VarType::String);
  EXPECT_EQ(CStr(Value(*typed, "A3")), "12/31/1899");
  typed->SaveAs(At("typed.xlsx"));
  const std::string typed_sheet = Part("typed.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(typed_sheet.find("<v>1</v>"), std::string::npos) << typed_sheet;
  EXPECT_NE(typed_sheet.find("<v>61</v>"), std::string::npos) << typed_sheet;
}

TEST_F(Fidelity, ASheetNameHoldsThirtyOneCharactersNotBytes) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  std::string name;
  for (int i = 0; i < 31; ++i) name += "ä";
  wb->SheetList()[0]->SetName(name);
  EXPECT_EQ(wb->SheetList()[0]->Name(), name);
  EXPECT_EQ(ErrorOf([&] { wb->SheetList()[0]->SetName(name + "ä"); }).number, 1004);
  EXPECT_EQ(Again(wb, "names.xlsx")->SheetList()[0]->Name(), name);
}

TEST_F(Fidelity, SavesArePrivateAndClearTheirLeftovers) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  wb->SaveAs(At("book.xlsx"));
  ASSERT_EQ(::chmod(At("book.xlsx").c_str(), 0600), 0);
  // What saves cut short left: their temporaries; a file of another name stays.
  WriteAll(At(".book.xlsx.a1B2c3"), "partial");
  WriteAll(At(".book.xlsx.notmine"), "other");
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(1.0);
  wb->Save();
  struct stat st {};
  ASSERT_EQ(::stat(At("book.xlsx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{".book.xlsx.notmine", "book.xlsx"}));
  // A new file takes the mode the umask gives.
  const mode_t mask = ::umask(022);
  Ref<Workbook> other = app->Workbooks()->Add();
  other->SaveAs(At("new.xlsx"));
  ::umask(mask);
  ASSERT_EQ(::stat(At("new.xlsx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A save over a file keeps its group as well as its mode (0640 of a group the folder's users
// share), as a program's documents do.
TEST_F(Fidelity, ASaveKeepsTheFilesGroupAndMode) {
  gid_t other = static_cast<gid_t>(-1);
  if (::geteuid() == 0) {
    other = ::getegid() + 4242;  // root may give any group
  } else {
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
      if (groups[i] != ::getegid()) other = groups[i];
  }
  if (other == static_cast<gid_t>(-1)) GTEST_SKIP() << "this user belongs to no second group";
  Ref<Workbook> wb = app->Workbooks()->Add();
  wb->SaveAs(At("shared.xlsx"));
  ASSERT_EQ(::chown(At("shared.xlsx").c_str(), static_cast<uid_t>(-1), other), 0);
  ASSERT_EQ(::chmod(At("shared.xlsx").c_str(), 0640), 0);
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(1.0);
  wb->Save();
  struct stat st {};
  ASSERT_EQ(::stat(At("shared.xlsx").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Fidelity, SavesToWhatTheHostDoesNotWriteAreRefused) {
  std::filesystem::create_directory(At("folder.xlsx"));
  Ref<Workbook> wb = app->Workbooks()->Add();
  struct Case {
    std::string name;
    const char* reason;
  } cases[] = {
      {At("prices.csv"), ".csv"},
      {At("prices.xls"), ".xls"},
      {At("folder.xlsx"), "folder"},
      {Dir() + "/", "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Raised e = ErrorOf([&] { wb->SaveAs(c.name); });
    EXPECT_EQ(e.number, 1004);
    EXPECT_NE(e.description.find(c.reason), std::string::npos) << e.description;
  }
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{"folder.xlsx"}));
}

// An .xls name holds a package only when the workbook format is asked for by number, or when
// the workbook came from that file; saving it again keeps working either way.
TEST_F(Fidelity, AnXlsNameTakesAPackageOnlyWhenAskedForByFormat) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(Variant("Ticker"));
  wb->SaveAs(Variant(At("old.xls")), Variant(-4143));
  EXPECT_EQ(wb->Name(), "old.xls");
  wb->ActiveSheet()->Range(Variant("A2"))->SetValue(Variant("Defaults"));
  wb->Save();  // the format the SaveAs asked for
  wb->Close(false);

  Ref<Workbook> again = app->Workbooks()->Open(At("old.xls"));
  EXPECT_EQ(CStr(Value(*again, "A2")), "Defaults");
  again->ActiveSheet()->Range(Variant("A3"))->SetValue(Variant("IBM"));
  again->Save();  // back into the file it came from
  const Raised refused = ErrorOf([&] { again->SaveAs(Variant(At("other.xls"))); });
  EXPECT_EQ(refused.number, 1004);
  EXPECT_NE(refused.description.find(".xls"), std::string::npos) << refused.description;
  again->Close(false);
  EXPECT_EQ(CStr(Value(*app->Workbooks()->Open(At("old.xls")), "A3")), "IBM");
  EXPECT_FALSE(std::filesystem::exists(At("other.xls")));
}

TEST_F(Fidelity, AFullDiskGivesOneLineAndNothingOnTheTerminal) {
  Ref<Workbook> wb = app->Workbooks()->Add();
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(1.0);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  testing::FailNextWriteAfter(100);
  const Raised e = ErrorOf([&] { wb->SaveAs(At("full.xlsx")); });
  testing::FailNextWriteAfter(-1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(e.number, 1004);
  EXPECT_NE(e.description.find("No space left on device"), std::string::npos) << e.description;
  EXPECT_EQ(e.description.find('\n'), std::string::npos);
  EXPECT_EQ(out + err, "");
  EXPECT_TRUE(Listing(Dir()).empty());
}

TEST_F(Fidelity, TheGridIsTheHostVersions) {
  // Version 11.0: formats alone beyond the grid are left out, and the user told; values there
  // are refused.
  Ref<Workbook> formats = Open("beyond_grid_formats.xlsx");
  EXPECT_EQ(CDbl(Value(*formats, "A1")), 1);
  EXPECT_NE(formats->openNotice.find("left out"), std::string::npos) << formats->openNotice;
  EXPECT_NE(formats->openNotice.find("65536"), std::string::npos) << formats->openNotice;
  EXPECT_EQ(formats->openNotice.find('\n'), std::string::npos);
  const Raised refused = ErrorOf([&] { Open("beyond_grid_values.xlsx"); });
  EXPECT_EQ(refused.number, 1004);
  EXPECT_NE(refused.description.find("beyond row 65536"), std::string::npos) << refused.description;
  formats->Close(false);

  // From 12.0 on the grid is 1,048,576 rows by 16,384 columns.
  app->SetVersion("12.0");
  EXPECT_EQ(MaxRows, 1048576);
  EXPECT_EQ(MaxColumns, 16384);
  Ref<Workbook> values = Open("beyond_grid_values.xlsx");
  EXPECT_EQ(CDbl(Value(*values, "A70000")), 5);
  EXPECT_EQ(CDbl(Value(*values, "IW1")), 6);
  EXPECT_TRUE(Open("beyond_grid_formats.xlsx")->openNotice.empty());
  values->ActiveSheet()->Range(Variant("XFD1048576"))->SetValue(7.0);
  Ref<Workbook> back = Again(values, "large.xlsx");
  EXPECT_EQ(CDbl(Value(*back, "A70000")), 5);
  EXPECT_EQ(CDbl(Value(*back, "IW1")), 6);
  EXPECT_EQ(CDbl(Value(*back, "XFD1048576")), 7);
  app->SetVersion("11.0");
  EXPECT_EQ(MaxRows, 65536);
}

}  // namespace
}  // namespace platform::host
