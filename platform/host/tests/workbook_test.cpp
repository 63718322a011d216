/*
 * Drives the host's object model the way calling code would, both by direct C++ calls and by
 * member name through CallByName and Invoke. A test builds a Book, or an Application of its own,
 * changes it and reads the result back through a different route where one exists, so that setters
 * and lookups are checked against each other. ErrorOf runs a call and yields its error number, 0
 * when nothing was raised, and Describe renders a Variant as "Type:value", which pins the type as
 * well as the content. The last tests cover the text form from which workbooks are built and to
 * which they are printed.
 */
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/host/constants.h"
#include "platform/host/worksheet_function.h"

namespace platform::host {
namespace {

using namespace platform::automation;
using testing::Book;
using testing::Describe;
using testing::ErrorOf;

TEST(Worksheets, AddPlacesAndNamesNewSheets) {
  Book b;
  Ref<Sheets> sheets = b.wb->Worksheets();
  // A Book made without text starts with three sheets; the name Sheet4 and the positions checked
  // below rest on that.
  ASSERT_EQ(sheets->Count(), 3);
  Ref<Worksheet> s1 = sheets->Item(Variant("SHEET1"));
  Ref<Worksheet> added = sheets->Add();  // before the active sheet
  EXPECT_EQ(added->Name(), "Sheet4");
  EXPECT_EQ(added->Index(), 1);
  EXPECT_EQ(b.wb->ActiveSheet(), added);
  // Sheet4 went in front, so position 4 is now the last sheet. The two new sheets take positions 5
  // and 6, and the one returned is at 6.
  Ref<Worksheet> after = sheets->Add(Variant::Missing(), Variant(sheets->Item(Variant(std::int32_t{4}))), 2);
  EXPECT_EQ(after->Index(), 6);
  EXPECT_EQ(sheets->Count(), 6);
  // Before and After exclude each other, even when both name the same sheet.
  EXPECT_EQ(ErrorOf([&] { sheets->Add(Variant(s1), Variant(s1)); }), 1004);
}

TEST(Worksheets, NamingRulesAreTheHosts) {
  Book b;
  Ref<Worksheet> ws = b.Sheet("Sheet1");
  // The long digit string has 32 characters, one over the limit, and "sheet2" collides with an
  // existing sheet because names are compared without case.
  for (const char* bad : {"", "a:b", "a\\b", "a/b", "a?b", "a*b", "[x]", "'quoted",
                          "12345678901234567890123456789012", "sheet2"})
    EXPECT_EQ(ErrorOf([&] { ws->SetName(bad); }), 1004) << bad;
  // A refused name leaves the old one in place.
  EXPECT_EQ(ws->Name(), "Sheet1");
  ws->SetName("Massivon Settings");
  ws->SetName("MASSIVON settings");  // itself, other letter case
  EXPECT_EQ(ws->Name(), "MASSIVON settings");
  ws->SetName("1234567890123456789012345678901");
  EXPECT_EQ(ws->Name().size(), 31u);
}

TEST(Worksheets, VisibilityDeleteAndCopy) {
  Book b("[A]\n[B]\nA1 = kept\n[C]\n");
  Ref<Worksheet> a = b.Sheet("A"), bs = b.Sheet("B"), c = b.Sheet("C");
  a->Activate();
  // Hiding the active sheet passes activation on to a visible one, here B; a hidden sheet cannot
  // be activated again until it is shown.
  a->SetVisible(xl::SheetVeryHidden);
  EXPECT_EQ(a->Visible(), 2);
  EXPECT_EQ(b.wb->ActiveSheet(), bs);
  EXPECT_EQ(ErrorOf([&] { a->Activate(); }), 1004);
  // With A and C both hidden, B is the last visible sheet, and a workbook must keep one: B can be
  // neither hidden nor deleted.
  c->SetVisible(false);
  EXPECT_EQ(ErrorOf([&] { bs->SetVisible(xl::SheetHidden); }), 1004);
  EXPECT_EQ(ErrorOf([&] { bs->Delete(); }), 1004);
  c->SetVisible(true);
  // An empty Before counts as not given, so the second argument decides: the copy lands right
  // after B, at position 3, and C moves to 4.
  bs->Copy(Variant(), Variant(bs));
  Ref<Worksheet> copy = b.Sheet("B (2)");
  EXPECT_EQ(copy->Index(), 3);
  EXPECT_EQ(CStr(copy->Range(Variant("A1"))->Value()), "kept");
  c->Delete();
  // The handle outlives the sheet. It reports itself detached, and using it raises 424 (object
  // required).
  EXPECT_TRUE(c->Detached());
  EXPECT_EQ(ErrorOf([&] { c->Range(Variant("A1")); }), 424);
  // A, B and "B (2)" are left; the very hidden A still counts.
  EXPECT_EQ(b.wb->Sheets()->Count(), 3);
}

TEST(Names, AddWithR1C1ThenResolveTheRange) {
  Book b("[Massivon Settings]\nA1 = Ticker\n");
  Ref<Names> names = b.wb->Names();
  names->AddR1C1("Massivo_RangeTicker", "='Massivon Settings'!R1C1");
  // R2C8 is row 2, column 8, so the same name reads back as $H$2 in A1 notation and as R2C8 in the
  // other.
  names->AddR1C1("Massivo_RangeDataSource", "='Massivon Settings'!R2C8");
  Ref<Range> r = b.app->Range("Massivo_RangeTicker");
  EXPECT_EQ(r->Address(), "$A$1");
  EXPECT_EQ(r->Worksheet()->Name(), "Massivon Settings");
  EXPECT_EQ(b.Sheet()->Range(Variant("Massivo_RangeDataSource"))->Address(), "$H$2");
  EXPECT_EQ(names->Item(Variant("massivo_rangeticker"))->RefersTo(), "='Massivon Settings'!$A$1");
  EXPECT_EQ(names->Item(Variant("Massivo_RangeDataSource"))->RefersToR1C1(), "='Massivon Settings'!R2C8");
  // Redefining replaces; the host's order is alphabetical.
  names->AddR1C1("Massivo_RangeTicker", "='Massivon Settings'!R5C3");
  // The third argument is the name's visibility. Alphabetical order now gives Alpha,
  // Massivo_RangeDataSource, Massivo_RangeTicker, so item 3 is the redefined ticker at row 5,
  // column 3.
  names->Add("Alpha", "=5", false);
  ASSERT_EQ(names->Count(), 3);
  EXPECT_EQ(names->Item(Variant(std::int32_t{1}))->NameText(), "Alpha");
  EXPECT_EQ(names->Item(Variant(std::int32_t{3}))->RefersTo(), "='Massivon Settings'!$C$5");
  EXPECT_FALSE(names->Item(Variant("alpha"))->Visible);
  // Text without a leading equals sign is stored as a string constant, with the quotes added.
  names->Add("State", "some text");
  EXPECT_EQ(names->Item(Variant("State"))->RefersTo(), "=\"some text\"");
  for (const char* bad : {"A1", "R1C1", "1x", "has space", "R"})
    EXPECT_EQ(ErrorOf([&] { names->Add(bad, "=1"); }), 1004) << bad;
  EXPECT_EQ(ErrorOf([&] { names->AddR1C1("X", "=Missing!R1C1"); }), 1004);
  names->Item(Variant("State"))->Delete();
  EXPECT_EQ(ErrorOf([&] { names->Item(Variant("State")); }), 1004);
  // A deleted sheet leaves #REF!.
  Ref<Worksheet> extra = b.wb->Worksheets()->Add();
  // Add also takes a Range object in place of reference text.
  names->Add("OnExtra", Variant(extra->Range(Variant("B2"))));
  extra->Delete();
  EXPECT_EQ(names->Item(Variant("OnExtra"))->RefersTo(), "=#REF!");
}

// A name spelled like a reference of either notation would change meaning when a formula is
// read back in the other one ("=R" at C3 would come back as "=3:3").
TEST(Names, NoNameReadsAsAReferenceInEitherNotation) {
  Book b("[Sheet1]\n");
  Ref<Names> names = b.wb->Names();
  // Serves as the target for the renames: each refused spelling is tried on an existing name as
  // well as on new ones.
  Ref<Name> rate = names->Add("Rate", "=1");
  for (const char* bad : {"R", "C", "RC", "rc", "R1C1", "r2", "C3", "R1C", "RC1", "R0", "C0", "R2000000",
                          "C99999", "R123456789C1", "A1", "iv65536"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { names->Add(bad, "=1"); }), 1004);
    // A sheet prefix must not get a spelling past the check, which applies to the part after the
    // exclamation mark.
    EXPECT_EQ(ErrorOf([&] { names->Add(std::string("Sheet1!") + bad, "=1"); }), 1004);
    EXPECT_EQ(ErrorOf([&] { names->AddR1C1(bad, "=1"); }), 1004);
    EXPECT_EQ(ErrorOf([&] { rate->Rename(bad); }), 1004);
    // Assigning the property by name has to meet the same rule as the direct Rename.
    EXPECT_EQ(ErrorOf([&] { CallByName(*rate, "Name", MemberKind::PropertyLet, bad); }), 1004);
  }
  // None of the refused calls may have renamed this name or left a new one behind.
  EXPECT_EQ(rate->NameText(), "Rate");
  EXPECT_EQ(names->Count(), 1);
  // Near misses that are still names: IW is the column just past the last one, IV, and 65537 the
  // row just past the last one, 65536.
  for (const char* good : {"Close", "R1C1x", "CR", "Rx", "RC_", "C1R1", "R.1", "IW1", "A65537"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(ErrorOf([&] { names->Add(good, "=1"); }), 0);
  }
  rate->Rename("Rates");
  EXPECT_EQ(rate->NameText(), "Rates");
}

// The public check says what Names.Add would: the text alone, not whether the name exists.
TEST(Names, TheRulesCheckedWithoutAName) {
  // The length limit is 255 characters: 256 are refused here, and exactly 255 are accepted in the
  // list below.
  const std::vector<std::string> bad = {
      "", "1abc", "A1", "R1C1", "a,b", "a b", "a-b", "a[1", std::string(256, 'x')};
  for (const std::string& text : bad) EXPECT_EQ(ErrorOf([&] { CheckDefinedNameRules(text); }), 1004) << text;
  const std::vector<std::string> good = {"P1LineTitle",        "_x", "\\x", "a.b", "Total_CurrentValue",
                                         std::string(255, 'x')};
  for (const std::string& text : good) EXPECT_EQ(ErrorOf([&] { CheckDefinedNameRules(text); }), 0) << text;
}

TEST(ApplicationRange, ResolvesOnTheActiveSheetOrTheOneNamed) {
  Book b("[Data]\nA1 = 1\n[Other Sheet]\n");
  b.Sheet("Data")->Activate();
  EXPECT_EQ(b.app->Range("$C$5:$D$9")->Address(), "$C$5:$D$9");
  EXPECT_EQ(b.app->Range("A1")->Worksheet()->Name(), "Data");
  EXPECT_EQ(b.app->Range("'Other Sheet'!B2")->Worksheet()->Name(), "Other Sheet");
  // The workbook's name in brackets goes inside the quotes, together with the sheet's name.
  EXPECT_EQ(b.app->Range("'[" + b.wb->Name() + "]Other Sheet'!B2")->Address(), "$B$2");
  // "Other Sheet!A1" fails although the sheet exists: a name with a blank has to be quoted.
  for (const char* bad : {"", "not an address", "Nowhere!A1", "A1:", "Other Sheet!A1"})
    EXPECT_EQ(ErrorOf([&] { b.app->Range(bad); }), 1004) << bad;
  Ref<Range> x = b.app->Range("A1:C3"), y = b.app->Range("B2:D4");
  // A1:C3 and B2:D4 share rows 2 to 3 and columns B to C.
  EXPECT_EQ(b.app->Intersect({x, y})->Address(), "$B$2:$C$3");
  // Ranges with no common cell give a null reference, not an error, so callers must test the
  // result.
  EXPECT_FALSE(b.app->Intersect({x, b.app->Range("F1")}));
  EXPECT_EQ(b.app->Union({x, b.app->Range("F1")})->Address(), "$A$1:$C$3,$F$1");
}

TEST(DocumentProperties, KeepOrderAndCompareNamesWithoutCase) {
  Book b;
  Ref<DocumentProperties> props = b.wb->CustomDocumentProperties();
  props->Add("kolportfolio", false, xl::PropertyTypeString, "1");
  props->Add("NamePortfolio_Alpha", false, xl::PropertyTypeString, "Alpha");
  props->Add("count", false, xl::PropertyTypeNumber, 4.0);
  ASSERT_EQ(props->Count(), 3);
  EXPECT_EQ(props->Item(Variant(std::int32_t{2}))->Name(), "NamePortfolio_Alpha");
  EXPECT_EQ(Describe(props->Item(Variant("KOLPORTFOLIO"))->Value()), "String:1");
  // The number property was given the Double 4.0 but reads back as a Long.
  EXPECT_EQ(Describe(props->Item(Variant("count"))->Value()), "Long:4");
  EXPECT_EQ(ErrorOf([&] { props->Add("KolPortfolio", false, xl::PropertyTypeString, "2"); }), 5);
  EXPECT_EQ(ErrorOf([&] { props->Item(Variant("missing")); }), 5);
  props->Item(Variant("kolportfolio"))->SetValue("2");
  props->Item(Variant("NamePortfolio_Alpha"))->Delete();
  EXPECT_EQ(props->Count(), 2);
  // Setting a value keeps the property's position, so the first one is still kolportfolio, now
  // "2".
  EXPECT_EQ(Describe(props->Item(Variant(std::int32_t{1}))->Value()), "String:2");
}

TEST(Workbooks, SeveralBooksAddinsAndASecondApplication) {
  Ref<Application> app = Application::Create();
  Ref<Workbook> b1 = app->Workbooks()->Add();
  Ref<Workbook> b2 = app->Workbooks()->Add();
  Ref<Workbook> addin = app->AddAddin("Chartivo.xla", "C:\\Addins");
  app->SetThisWorkbook(addin);
  // The add-in is left out of the count and does not become active, yet Item finds it by name, in
  // any letter case and with or without the extension.
  EXPECT_EQ(app->Workbooks()->Count(), 2);
  EXPECT_EQ(app->ActiveWorkbook(), b2);
  EXPECT_EQ(app->Workbooks()->Item(Variant("chartivo.xla")), addin);
  EXPECT_EQ(app->Workbooks()->Item(Variant("Chartivo")), addin);
  EXPECT_EQ(addin->FullName(), "C:\\Addins\\Chartivo.xla");
  b1->Activate();
  EXPECT_EQ(app->ActiveSheet()->Parent(), b1);
  EXPECT_EQ(ErrorOf([&] { app->Workbooks()->Item(Variant("Nope")); }), 9);
  EXPECT_EQ(ErrorOf([&] { app->Workbooks()->Open("C:\\missing.xls"); }), 1004);
  b1->Close();
  EXPECT_EQ(app->Workbooks()->Count(), 1);
  // A closed workbook's handle stays usable only as far as raising 424.
  EXPECT_EQ(ErrorOf([&] { b1->Sheets(); }), 424);
  // The version agrees with the grid until the host program or a test plays another.
  EXPECT_EQ(app->Version(), "11.0");
  EXPECT_EQ(MaxRows, 65536);
  app->SetVersion("12.0");
  EXPECT_EQ(CStr(CallByName(*app, "Version", MemberKind::PropertyGet)), "12.0");
  // Text that is no version number is refused and the previous version stays.
  EXPECT_EQ(ErrorOf([&] { app->SetVersion("new"); }), 5);
  EXPECT_EQ(app->Version(), "12.0");
  // The invisible second instance has its own workbooks.
  Ref<Application> second = Application::Create(false);
  EXPECT_FALSE(second->Visible);
  Ref<Workbook> other = second->Workbooks()->Add();
  EXPECT_EQ(second->Workbooks()->Count(), 1);
  EXPECT_EQ(app->Workbooks()->Count(), 1);
  // Quitting detaches the workbooks of that instance, as the handle still held here shows.
  second->Quit();
  EXPECT_TRUE(other->Detached());
}

TEST(Run, CallsRegisteredMacrosWithArgumentsByReference) {
  Ref<Application> app = Application::Create();
  std::size_t seen = 0;
  // The macro writes its result into args[0], which is how the tests below see that arguments
  // travel by reference.
  app->RegisterMacro("Chartivo.xla!MyFormula", [&](std::vector<Variant>& args) {
    seen = args.size();
    if (args.empty()) return Variant("Ok");
    args[0] = CDbl(args[0]) * 2;
    return Variant(args.size() > 1 && args[1].IsMissing() ? "missing" : "Ok");
  });
  Variant x = 21.0;
  // Only missing arguments at the end are dropped. The one in second place stays, as "z" after it
  // would otherwise move up, so three of the four arrive.
  std::vector<Variant> args{Variant(), Variant::Missing(), Variant("z"), Variant::Missing()};
  args[0] = x;
  EXPECT_EQ(CStr(app->Run("'Chartivo.xla'!MyFormula", args)), "missing");
  EXPECT_EQ(seen, 3u);  // the trailing missing argument is not passed
  EXPECT_EQ(Describe(args[0]), "Double:42");
  // A bare name in any letter case finds the macro registered under a workbook; with no arguments
  // it takes the early return.
  EXPECT_EQ(CStr(app->Run("myformula")), "Ok");
  EXPECT_EQ(ErrorOf([&] { app->Run("Other.xla!MyFormula"); }), 1004);
  EXPECT_EQ(ErrorOf([&] { app->Run("Unknown"); }), 1004);
  std::vector<Variant> too_many(31, Variant(1.0));
  EXPECT_EQ(ErrorOf([&] { app->Run("MyFormula", too_many); }), 450);
  // Through the member table, by-reference arguments come back to the caller.
  std::vector<Variant> call{Variant("MyFormula"), Variant(5.0)};
  EXPECT_EQ(CStr(Invoke(*app, "Run", MemberKind::Method, call)), "Ok");
  EXPECT_EQ(Describe(call[1]), "Double:10");
}

TEST(Run, ClosingAWorkbookUnregistersItsMacros) {
  Ref<Application> app = Application::Create();
  Ref<Workbook> addin = app->AddAddin("Chartivo.xla");
  Ref<Workbook> other = app->Workbooks()->Add();
  app->RegisterMacro("Chartivo.xla!MyFormula", [](std::vector<Variant>&) { return Variant("book"); });
  app->RegisterMacro("AnyBook", [](std::vector<Variant>&) { return Variant("bare"); });
  EXPECT_EQ(CStr(app->Run("Chartivo.xla!MyFormula")), "book");
  // Closing some other workbook must leave the add-in's macros registered.
  other->Close(Variant(false));
  EXPECT_EQ(CStr(app->Run("Chartivo.xla!MyFormula")), "book");
  addin->Close(Variant(false));
  EXPECT_EQ(ErrorOf([&] { app->Run("Chartivo.xla!MyFormula"); }), 1004);
  // The unqualified spelling must not keep reaching a macro whose workbook is closed.
  EXPECT_EQ(ErrorOf([&] { app->Run("MyFormula"); }), 1004);
  // A macro registered without a workbook answers whatever is open.
  EXPECT_EQ(CStr(app->Run("Chartivo.xla!AnyBook")), "bare");
}

TEST(WorksheetFunctions, AsTheSuiteUsesThem) {
  Book b("[S]\nA1 = 3\nA2 = x\nA3 = 1\nA4 = 7\nB1 = 10\nB2 = 20\nB3 = 30\n");
  Ref<WorksheetFunction> wf = b.app->WorksheetFunction();
  // The five cells hold 3, x, 1, 7 and nothing: three numbers, four filled cells, sum 11.
  const Variant col = Variant(b.R("A1:A5"));
  EXPECT_EQ(wf->Min({col}), 1);
  EXPECT_EQ(wf->Max({col, 9.0}), 9);
  // Text in a cell is skipped, but text passed directly is converted: 3 + 1 + 7 + 2 = 13. Direct
  // text that is no number raises an error instead.
  EXPECT_EQ(wf->Sum({col, "2"}), 13);
  EXPECT_EQ(wf->Count({col}), 3);
  EXPECT_EQ(wf->CountA({col}), 4);
  EXPECT_DOUBLE_EQ(wf->Average({col}), 11.0 / 3);
  EXPECT_EQ(ErrorOf([&] { wf->Sum({Variant("abc")}); }), 1004);
  // Empty cells leave no numbers to divide by, which is an error rather than 0.
  EXPECT_EQ(ErrorOf([&] { wf->Average({Variant(b.R("C1:C3"))}); }), 1004);
  EXPECT_EQ(wf->Match("X", col, 0), 2);
  // Without a match type the search is approximate and expects ascending values: the largest one
  // not above 25 is 20, at position 2.
  EXPECT_EQ(wf->Match(25.0, Variant(b.R("B1:B3"))), 2);
  EXPECT_EQ(ErrorOf([&] { wf->Match("none", col, 0); }), 1004);
  EXPECT_EQ(Describe(DefaultValue(wf->Index(Variant(b.R("B1:B3")), 3))), "Double:30");
  // Through the member table.
  EXPECT_EQ(Describe(CallByName(*wf, "Max", MemberKind::Method, Variant(b.R("B1:B3")), 4.0)), "Double:30");
}

TEST(Dispatch, CodeReachesTheHostByName) {
  Book b("[Data]\nA1 = Ticker\nA2 = IBM\n");
  // Each step hands back an object in a Variant, on which the next member is looked up by name, as
  // late-bound code does.
  Variant wb = CallByName(*b.app, "ActiveWorkbook", MemberKind::PropertyGet);
  Variant sheet = CallByName(*wb.AsObject(), "Worksheets", MemberKind::PropertyGet, "Data");
  Variant cell = CallByName(*sheet.AsObject(), "Range", MemberKind::PropertyGet, "A1");
  Variant down = CallByName(*cell.AsObject(), "End", MemberKind::PropertyGet, xl::Down);
  // The two false arguments turn off the absolute row and column marks, giving A2 instead of $A$2.
  EXPECT_EQ(CStr(CallByName(*down.AsObject(), "Address", MemberKind::PropertyGet, false, false)), "A2");
  EXPECT_EQ(CStr(DefaultValue(down)), "IBM");
  CallByName(*down.AsObject(), "Value", MemberKind::PropertyLet, "MSFT");
  Variant font = CallByName(*down.AsObject(), "Font", MemberKind::PropertyGet);
  CallByName(*font.AsObject(), "ColorIndex", MemberKind::PropertyLet, std::int32_t{3});
  EXPECT_EQ(DescribeSheet(*b.Sheet("Data")), "A1 = Ticker\nA2 = MSFT\n");
  Variant names = CallByName(*wb.AsObject(), "Names", MemberKind::PropertyGet);
  // Arguments are positional here: the R1C1 reference is the tenth parameter, so the eight between
  // it and the name are passed as missing.
  std::vector<Variant> add{Variant("Anchor"),  Variant::Missing(),   Variant::Missing(), Variant::Missing(),
                           Variant::Missing(), Variant::Missing(),   Variant::Missing(), Variant::Missing(),
                           Variant::Missing(), Variant("=Data!R2C1")};
  Invoke(*names.AsObject(), "Add", MemberKind::Method, add);
  EXPECT_EQ(b.app->Range("Anchor")->Address(), "$A$2");
  EXPECT_EQ(ErrorOf([&] { CallByName(*b.app, "NoSuchMember", MemberKind::Method); }), 438);
}

TEST(WorkbookText, BuildsAndPrintsBack) {
  // The quotes around 007 keep it a string instead of the number 7, and the braces carry the
  // cell's number format.
  const std::string text =
      "[Massivon Settings]\n"
      "A1 = Ticker\n"
      "B2 {m/d/yyyy} = 10/15/2002\n"
      "C2 = 12.5\n"
      "D2 = \"007\"\n"
      "E2 = =SUM(C2:C3)\n"
      "[Hidden] veryhidden\n"
      "A1 = TRUE\n"
      "name Massivo_RangeTicker = ='Massivon Settings'!$A$1\n"
      "property kolportfolio = 1\n";
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = BuildWorkbook(*app, text);
  // The printed text must equal the input exactly, so the input has to be written in the form and
  // order the printer uses.
  EXPECT_EQ(DescribeWorkbook(*wb), text);
  EXPECT_EQ(wb->Sheets()->Count(), 2);
  EXPECT_EQ(wb->ActiveSheet()->Name(), "Massivon Settings");
  EXPECT_EQ(Describe(wb->ActiveSheet()->Range(Variant("D2"))->Value()), "String:007");
  EXPECT_EQ(CStr(wb->ActiveSheet()->Range(Variant("E2"))->Formula()), "=SUM(C2:C3)");
  EXPECT_EQ(ErrorOf([&] { BuildWorkbook(*app, "[S]\nnot a line\n"); }), 5);
}

TEST(WorkbookText, WidthLinesSizeWholeColumnsOfTheirSheet) {
  Ref<Application> app = Application::Create();
  Ref<Workbook> wb = BuildWorkbook(*app, "[A]\nwidth B:C = 12.5\nwidth E:E = 0\n[B]\nA1 = 1\n");
  Ref<Worksheet> a = wb->FindSheet("A");
  EXPECT_DOUBLE_EQ(CDbl(a->Range(Variant("B:C"))->ColumnWidth()), 12.5);
  EXPECT_DOUBLE_EQ(CDbl(a->Range(Variant("E1"))->ColumnWidth()), 0);
  // Column A has no width line, so it must match a column of the other sheet, where no width was
  // set at all.
  EXPECT_EQ(CStr(a->Range(Variant("A1"))->ColumnWidth()),
            CStr(wb->FindSheet("B")->Range(Variant("B1"))->ColumnWidth()));
  // Only whole columns and a width the host can set; the line is named in the error.
  for (const char* bad :
       {"width B2:C3 = 12", "width B:C = wide", "width B:C = 300", "width B:C =", "width = 12"})
    EXPECT_EQ(ErrorOf([&] { BuildWorkbook(*app, std::string("[S]\nA1 = 1\n") + bad + "\n"); }), 5) << bad;
}

}  // namespace
}  // namespace platform::host

namespace platform::host {
namespace {

using namespace platform::automation;

TEST(Addins, AnOpenWorkbookBecomesAnAddinFoundByNameOnly) {
  testing::Book b("[Parameters]\nA1 = Texts\n");
  // Leaves an ordinary workbook to be counted and active once the first one turns into an add-in.
  Ref<Workbook> other = b.app->Workbooks()->Add();
  b.wb->SetName("Tools.xla");
  b.app->MakeAddin(*b.wb);
  EXPECT_TRUE(b.wb->IsAddin());
  EXPECT_EQ(b.app->Workbooks()->Count(), 1);
  EXPECT_EQ(b.app->ActiveWorkbook(), other);
  EXPECT_EQ(b.app->Workbooks()->Item(Variant("Tools.xla")), b.wb);
  // A reference that names the workbook in brackets still reaches the add-in's cells.
  EXPECT_EQ(CStr(b.app->Range("'[Tools.xla]Parameters'!A1")->Value()), "Texts");
}

TEST(StatusBar, EveryAssignmentReachesTheWatcherByNameOrDirectly) {
  testing::Book b;
  std::vector<std::string> seen;
  // A Boolean is noted as "(host)", since assigning False hands the status bar back to the host;
  // other values are recorded as text.
  b.app->StatusBar.Watch(
      [&](const Variant& v) { seen.push_back(v.Type() == VarType::Boolean ? "(host)" : CStr(v)); });
  CallByName(*b.app, "StatusBar", MemberKind::PropertyLet, "Loading 1 of 3");
  // The direct assignment sits between two made by name, so the recorded order shows that both
  // routes notify the same watcher, once per assignment.
  b.app->StatusBar = Variant("Loading 2 of 3");
  CallByName(*b.app, "StatusBar", MemberKind::PropertyLet, false);
  EXPECT_EQ(seen, (std::vector<std::string>{"Loading 1 of 3", "Loading 2 of 3", "(host)"}));
  EXPECT_EQ(CallByName(*b.app, "StatusBar", MemberKind::PropertyGet).Type(), VarType::Boolean);
}

}  // namespace
}  // namespace platform::host
