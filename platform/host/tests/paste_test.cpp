// Range.PasteSpecial: what each paste type takes of the copied cells, the copy mode around it,
// the shapes it pastes into and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host_test_support.h"
#include "platform/automation/dispatch.h"
#include "platform/host/constants.h"
#include "platform/host/detail/formula.h"
#include "platform/host/formats.h"

namespace platform::host {
namespace {

using namespace platform::automation;
using testing::Book;
using testing::Describe;
using testing::ErrorOf;

// A template block as an add-in keeps one: texts, a formula with a relative and an absolute
// reference, number formats, a bold cell and a conditional format.
constexpr const char* kTemplate = R"(
[Parameters]
I1 = Ticker
J1 {0.00} = 12.5
K1 = =J1*2+$J$1
I2 = Defaults
J2 {0.00} = 3
)";

struct Pasting : ::testing::Test {
  Pasting() : b("[Target]\nA1 {0.000} = 7\nB1 = =A1+1\nC5 = kept\n") {
    addin = b.app->AddAddin("Massivo.xla");
    FillWorkbook(*addin, kTemplate);
    params = addin->Sheets()->Item(Variant("Parameters"));
    params->Range(Variant("I1"))->Font()->SetBold(true);
    params->Range(Variant("J1"))->FormatConditions()->Add(xl::CellValue, xl::Less, "=0");
    target = b.Sheet("Target");
  }
  Ref<Range> T(const char* address) const { return target->Range(Variant(address)); }

  Book b;
  Ref<Workbook> addin;
  Ref<Worksheet> params;
  Ref<Worksheet> target;
};

TEST_F(Pasting, PasteAllTakesValuesFormulasAndFormatsAndKeepsTheCopyMode) {
  params->Range(Variant("I1:K2"))->Copy();
  T("A4")->PasteSpecial(xl::PasteAll);
  EXPECT_EQ(CStr(T("A4")->Value()), "Ticker");
  EXPECT_EQ(CStr(T("C4")->Formula()), "=B4*2+$J$1");  // relative references follow the paste
  EXPECT_EQ(CStr(T("B4")->NumberFormat()), "0.00");
  EXPECT_TRUE(T("A4")->Font()->Bold().AsBoolean());
  EXPECT_EQ(T("B4")->FormatConditions()->Count(), 1);
  EXPECT_EQ(CStr(T("A5")->Value()), "Defaults");
  EXPECT_EQ(Describe(T("C5")->Value()), "Empty:");  // a copied empty cell empties its place
  EXPECT_EQ(b.app->CutCopyMode, xl::Copy);
  EXPECT_EQ(target->selection.size(), 1u);
  EXPECT_EQ(MakeRef<Range>(target, target->selection)->Address(), "$A$4:$C$5");
  EXPECT_FALSE(b.wb->Saved);

  // The mode stays on: the same cells paste again, with no argument (paste-all) too.
  T("A8")->PasteSpecial();
  EXPECT_EQ(CStr(T("C8")->Formula()), "=B8*2+$J$1");
}

TEST_F(Pasting, CopiedWholeColumnsTakeTheirWidthsAndABlockDoesNot) {
  params->Range(Variant("I:I"))->SetColumnWidth(Variant(14.5));
  params->Range(Variant("I:J"))->Copy(Variant(T("D1")));
  EXPECT_EQ(CStr(T("D2")->Value()), "Defaults");
  EXPECT_DOUBLE_EQ(target->ColumnWidth(4), 14.5);
  EXPECT_DOUBLE_EQ(target->ColumnWidth(5), StandardColumnWidth);  // a standard width stays one
  params->Range(Variant("I1:J2"))->Copy(Variant(T("G1")));
  EXPECT_DOUBLE_EQ(target->ColumnWidth(7), StandardColumnWidth);
}

TEST_F(Pasting, PasteValuesKeepsTheTargetsFormats) {
  params->Range(Variant("J1:K1"))->Copy();
  T("A1")->Font()->SetBold(true);
  T("A1:B1")->PasteSpecial(xl::PasteValues);
  // The values as they show, a formula's result included; the target's formats stay.
  EXPECT_EQ(Describe(T("A1")->Value2()), "Double:12.5");
  EXPECT_EQ(Describe(T("B1")->Value2()), "Double:37.5");
  EXPECT_EQ(Describe(T("B1")->HasFormula()), "Boolean:False");
  EXPECT_EQ(CStr(T("A1")->NumberFormat()), "0.000");
  EXPECT_EQ(CStr(T("A1")->Text()), "12.500");
  EXPECT_TRUE(T("A1")->Font()->Bold().AsBoolean());
  EXPECT_EQ(T("A1")->FormatConditions()->Count(), 0);

  // A copied empty cell empties the target's value and keeps its format.
  params->Range(Variant("L1"))->Copy();
  T("A1")->PasteSpecial(xl::PasteValues);
  EXPECT_EQ(Describe(T("A1")->Value()), "Empty:");
  EXPECT_EQ(CStr(T("A1")->NumberFormat()), "0.000");
}

// A workbook opened with the results another program saved shows them until a change; a paste of
// values is a change, so a formula reading the pasted cell is computed from then on.
TEST_F(Pasting, PasteValuesMakesSavedResultsComputed) {
  Cell* saved = target->Store().Find(1, 2);  // B1 = A1+1, saved as 8 beside A1 = 7
  saved->value = 8.0;
  saved->formula.get()->savedResult = true;
  b.wb->HasSavedResults = true;
  EXPECT_EQ(CDbl(T("B1")->Value()), 8);
  params->Range(Variant("J1"))->Copy();
  T("A1")->PasteSpecial(xl::PasteValues);
  EXPECT_TRUE(b.wb->CalculationDue);
  EXPECT_EQ(CDbl(T("B1")->Value()), 13.5);  // 12.5 pasted, plus 1
}

TEST_F(Pasting, PasteFormatsKeepsTheTargetsValuesAndFormulas) {
  params->Range(Variant("I1:J1"))->Copy();
  T("A1:B1")->PasteSpecial(xl::PasteFormats);
  EXPECT_EQ(Describe(T("A1")->Value2()), "Double:7");
  EXPECT_EQ(CStr(T("B1")->Formula()), "=A1+1");
  EXPECT_TRUE(T("A1")->Font()->Bold().AsBoolean());
  EXPECT_EQ(CStr(T("A1")->NumberFormat()), "General");  // I1 has none of its own
  EXPECT_EQ(CStr(T("B1")->NumberFormat()), "0.00");
  EXPECT_EQ(CStr(T("B1")->Text()), "8.00");
  EXPECT_EQ(T("B1")->FormatConditions()->Count(), 1);
}

TEST_F(Pasting, ValuesAndThenFormatsMakeACopyWithoutFormulas) {
  // What the converter does with a template row: values, then formats, then the mode ends.
  params->Range(Variant("I1:K1"))->Copy();
  T("A1:C1")->PasteSpecial(xl::PasteValues);
  T("A1:C1")->PasteSpecial(xl::PasteFormats);
  b.app->SetCutCopyMode(false);
  EXPECT_EQ(Describe(T("C1")->HasFormula()), "Boolean:False");
  EXPECT_EQ(CStr(T("B1")->Text()), "12.50");
  EXPECT_EQ(CStr(T("C1")->Text()), "37.5");
  EXPECT_TRUE(T("A1")->Font()->Bold().AsBoolean());
  EXPECT_EQ(b.app->CutCopyMode, 0);
}

TEST_F(Pasting, NothingCopiedFailsWith1004) {
  EXPECT_EQ(ErrorOf([&] { T("A1")->PasteSpecial(xl::PasteAll); }), 1004);

  // Ending the copy mode by name forgets the copied cells; True does not bring them back.
  params->Range(Variant("I1"))->Copy();
  CallByName(*b.app, "CutCopyMode", MemberKind::PropertyLet, false);
  EXPECT_EQ(b.app->CutCopyMode, 0);
  CallByName(*b.app, "CutCopyMode", MemberKind::PropertyLet, true);
  EXPECT_EQ(b.app->CutCopyMode, 0);
  EXPECT_EQ(ErrorOf([&] { T("A1")->PasteSpecial(xl::PasteValues); }), 1004);
  EXPECT_EQ(Describe(T("A1")->Value2()), "Double:7");

  // Copied cells whose sheet is gone paste nothing either.
  Ref<Worksheet> scratch = b.wb->Worksheets()->Add();
  scratch->Range(Variant("A1"))->SetValue("gone");
  scratch->Range(Variant("A1"))->Copy();
  b.app->DisplayAlerts = false;
  scratch->Delete();
  EXPECT_EQ(ErrorOf([&] { T("A1")->PasteSpecial(); }), 1004);
  EXPECT_EQ(Describe(T("A1")->Value2()), "Double:7");
}

TEST_F(Pasting, ShapesOfThePasteArea) {
  params->Range(Variant("J1"))->Copy();
  T("D1:D3")->PasteSpecial(xl::PasteValues);  // one cell fills every cell
  EXPECT_EQ(Describe(T("D3")->Value2()), "Double:12.5");

  params->Range(Variant("I1:J1"))->Copy();
  T("F1:I2")->PasteSpecial(xl::PasteAll);  // a multiple of the block takes it as often as it fits
  EXPECT_EQ(CStr(T("H2")->Value()), "Ticker");
  EXPECT_EQ(Describe(T("I2")->Value2()), "Double:12.5");
  EXPECT_EQ(MakeRef<Range>(target, target->selection)->Address(), "$F$1:$I$2");
  T("K1:K4")->PasteSpecial(xl::PasteAll);  // a side of one cell takes the block's width
  EXPECT_EQ(Describe(T("L4")->Value2()), "Double:12.5");
  EXPECT_EQ(Describe(T("M1")->Value()), "Empty:");

  // Another shape, a block that would leave the grid and several areas are refused.
  EXPECT_EQ(ErrorOf([&] { T("A10:C10")->PasteSpecial(); }), 1004);
  EXPECT_EQ(ErrorOf([&] { T("IV1")->PasteSpecial(); }), 1004);
  EXPECT_EQ(ErrorOf([&] { T("A10,C10")->PasteSpecial(); }), 1004);
  EXPECT_EQ(Describe(T("A10")->Value()), "Empty:");
}

TEST_F(Pasting, OverlappingPasteUsesTheCellsAsCopied) {
  FillSheet(*target, "A20 = 1\nA21 = =A20+1\n");
  T("A20:A21")->Copy();
  T("A21")->PasteSpecial(xl::PasteValues);
  EXPECT_EQ(Describe(T("A21")->Value2()), "Double:1");
  EXPECT_EQ(Describe(T("A22")->Value2()), "Double:2");
}

// Rows pasted one at a time join the same conditional format on the rows beside them, so a sheet
// of many pasted rows holds a few formats; every cell shows the formats it would with a format
// of its own per pasted row, in their order, through inserts, deletes and shifts of part of the
// rows (checked by hand against a copy per row: J1's two rules, "<" then ">", on each pasted B).
TEST_F(Pasting, RowsPastedOneByOneJoinTheirFormatsAndEachRowMovesAsItsOwn) {
  params->Range(Variant("J1"))
      ->FormatConditions()
      ->Add(xl::CellValue, xl::Greater, "=5")
      ->Font()
      ->SetBold(true);
  auto paste_row = [&](const char* at) { params->Range(Variant("I1:J1"))->Copy(Variant(T(at))); };
  // The rules each cell of B2:C7 shows, and the areas of the sheet's formats.
  auto shown = [&] {
    std::string out;
    for (const char* column : {"B", "C"})
      for (int row = 2; row <= 7; ++row) {
        const std::string cell = column + std::to_string(row);
        Ref<FormatConditions> fcs = T(cell.c_str())->FormatConditions();
        if (fcs->Count() == 0) continue;
        out += cell + ":";
        for (std::int32_t i = 1; i <= fcs->Count(); ++i)
          out += fcs->Item(i)->Operator() == xl::Less ? "<" : ">";
        out += " ";
      }
    out += "|";
    for (const auto& fc : target->Conditions()) {
      out += " ";
      for (const Rect& a : fc->areas) out += FormatArea(a, false, false, xl::A1) + ",";
    }
    return out;
  };
  for (const char* at : {"A3", "A4", "A5"}) paste_row(at);
  EXPECT_EQ(shown(), "B3:<> B4:<> B5:<> | B3:B5, B3:B5,");
  T("4:4")->EntireRow()->Insert();  // the new row has no format: no pasted row was there
  EXPECT_EQ(shown(), "B3:<> B5:<> B6:<> | B3,B5:B6, B3,B5:B6,");
  paste_row("A4");
  EXPECT_EQ(shown(), "B3:<> B4:<> B5:<> B6:<> | B3:B6, B3:B6,");
  T("3:3")->EntireRow()->Delete();
  EXPECT_EQ(shown(), "B3:<> B4:<> B5:<> | B3:B5, B3:B5,");
  T("A4")->Insert(Variant(xl::ShiftToRight));  // row 4 alone moves right
  EXPECT_EQ(shown(), "B3:<> B5:<> C4:<> | B3,C4,B5, B3,C4,B5,");

  // A rule that reads cells is not joined: each pasted row keeps its own.
  params->Range(Variant("I2"))->FormatConditions()->Add(xl::Expression, Variant(), "=I2>0");
  params->Range(Variant("I2"))->Copy(Variant(T("E3")));
  params->Range(Variant("I2"))->Copy(Variant(T("E4")));
  EXPECT_EQ(std::count_if(target->Conditions().begin(), target->Conditions().end(),
                          [](const auto& fc) { return fc->Formula1() == "=I2>0"; }),
            2);

  // A paste over part of a format's block leaves it on the rest of the block.
  T("G1:G3")->FormatConditions()->Add(xl::CellValue, xl::Greater, "=1");
  params->Range(Variant("L1"))->Copy(Variant(T("G2")));
  EXPECT_EQ(T("G1")->FormatConditions()->Count(), 1);
  EXPECT_EQ(T("G2")->FormatConditions()->Count(), 0);
  EXPECT_EQ(T("G3")->FormatConditions()->Count(), 1);
}

TEST_F(Pasting, RefusesWhatItDoesNotDo) {
  params->Range(Variant("I1:J1"))->Copy();
  const std::string before = DescribeSheet(*target);
  struct Case {
    Variant paste, operation, skipBlanks, transpose;
    const char* says;
  } cases[] = {
      {Variant(std::int32_t{12}), Variant::Missing(), Variant::Missing(), Variant::Missing(),
       "paste type 12"},
      {Variant(std::int32_t{-4123}), Variant::Missing(), Variant::Missing(), Variant::Missing(),
       "paste type -4123"},
      {Variant(xl::PasteAll), Variant(std::int32_t{2}), Variant::Missing(), Variant::Missing(), "operation"},
      {Variant(xl::PasteAll), Variant::Missing(), Variant(true), Variant::Missing(), "skipping blanks"},
      {Variant(xl::PasteValues), Variant::Missing(), Variant::Missing(), Variant(true), "transposing"},
  };
  for (const Case& c : cases) {
    try {
      T("A1")->PasteSpecial(c.paste, c.operation, c.skipBlanks, c.transpose);
      ADD_FAILURE() << c.says << " was pasted";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 1004) << c.says;
      EXPECT_NE(e.Description().find(c.says), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("not supported"), std::string::npos) << e.Description();
    }
  }
  EXPECT_EQ(DescribeSheet(*target), before);
  // The defaults given outright are accepted.
  T("A1")->PasteSpecial(xl::PasteValues, xl::PasteSpecialOperationNone, false, false);
  EXPECT_EQ(CStr(T("A1")->Value()), "Ticker");
}

TEST_F(Pasting, ReachedByName) {
  Variant source = CallByName(*params, "Range", MemberKind::PropertyGet, "I1:K1");
  CallByName(*source.AsObject(), "Copy", MemberKind::Method);
  Variant cell = CallByName(*target, "Range", MemberKind::PropertyGet, "A1");
  CallByName(*cell.AsObject(), "PasteSpecial", MemberKind::Method, xl::PasteAll);
  EXPECT_EQ(CStr(T("C1")->Formula()), "=B1*2+$J$1");
  CallByName(*b.app, "CutCopyMode", MemberKind::PropertyLet, false);
  EXPECT_EQ(ErrorOf([&] { CallByName(*cell.AsObject(), "PasteSpecial", MemberKind::Method, xl::PasteAll); }),
            1004);
}

}  // namespace
}  // namespace platform::host
