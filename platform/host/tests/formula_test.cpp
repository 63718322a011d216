// Formulas: notation, evaluation, structural edits, copies and ConvertFormula.
#include <functional>
#include <iterator>
#include <vector>

#include "host_test_support.h"
#include "platform/automation/safearray.h"
#include "platform/host/formats.h"
#include "platform/host/worksheet_function.h"
#include "platform/runtime/regional.h"

namespace platform::host::testing {
namespace {

using platform::automation::CellError;

// Wraps an error code as a Variant so that a table of expected values can hold errors beside
// numbers, texts and logical values.
Variant ErrorValue(CellError e) { return Variant::ErrorValue(e); }

// Each row is written in A1, read in both notations, then written again from its R1C1 text and
// read in A1. Both parsers and both printers are thus held to the same pair of texts.
TEST(Formulas, TextReadBackInBothNotations) {
  Book b("[Sheet1]\n[Sheet2]\n[My Sheet]\n");
  b.Sheet("Sheet1")->Activate();
  // The cell matters because relative R1C1 offsets count from it. From C3, A1 lies two rows up and
  // two columns left, so it reads R[-2]C[-2]; from M8 (column 13), L:L is C[-1] and H:H is C[-5].
  // From B2, row 2 is the cell's own row, so 2:3 reads R:R[1].
  struct Case {
    const char* cell;
    const char* written;
    const char* a1;
    const char* r1c1;
  } cases[] = {
      {"C3", "=sum(a1:b2)", "=SUM(A1:B2)", "=SUM(R[-2]C[-2]:R[-1]C[-1])"},
      {"C3", "=$A$1+A$1*$A1", "=$A$1+A$1*$A1", "=R1C1+R1C[-2]*R[-2]C1"},
      {"M8", "=L:L*H:H*100", "=L:L*H:H*100", "=C[-1]*C[-5]*100"},
      {"B2", "=\"a\"\"b\"&1.50", "=\"a\"\"b\"&1.5", "=\"a\"\"b\"&1.5"},
      {"B2", "=IF(A1>=2,NA(),-A1%)", "=IF(A1>=2,NA(),-A1%)", "=IF(R[-1]C[-1]>=2,NA(),-R[-1]C[-1]%)"},
      {"B2", "=Sheet2!A1+'My Sheet'!$B$2", "=Sheet2!A1+'My Sheet'!$B$2",
       "=Sheet2!R[-1]C[-1]+'My Sheet'!R2C2"},
      {"B2", "=#N/A", "=#N/A", "=#N/A"},
      {"B2", "=2:3", "=2:3", "=R:R[1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Ref<Range> r = b.R(c.cell);
    r->SetFormula(c.written);
    EXPECT_EQ(CStr(r->Formula()), c.a1);
    EXPECT_EQ(CStr(r->FormulaR1C1()), c.r1c1);
    EXPECT_EQ(r->HasFormula().AsBoolean(), true);
    // The R1C1 text goes back into the same cell it was read from; in another cell the same
    // offsets would point elsewhere and the A1 text would differ.
    r->SetFormulaR1C1(c.r1c1);
    EXPECT_EQ(CStr(r->Formula()), c.a1);
  }
  // An unfinished argument list and an unknown sheet are refused on entry. Unknown functions and
  // undefined names are accepted instead and give #NAME? when computed.
  EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetFormula("=SUM(1,"); }), 1004);
  EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetFormula("=NoSheet!A1"); }), 1004);
  b.R("D1")->SetValue(5.0);
  EXPECT_FALSE(b.R("D1")->HasFormula().AsBoolean());
  // C3 still holds a formula from the table and D3 was not written, so the answer for the block is
  // mixed and comes back as Null, neither True nor False.
  EXPECT_TRUE(b.R("C3:D3")->HasFormula().IsNull());
}

// No formula may hold a name spelled like a reference of the other notation: read back there,
// it would turn into that reference.
TEST(Formulas, WordsThatReadAsReferencesAreNoNames) {
  Book b("[Sheet1]\n");
  b.wb->Names()->Add("Rate", "=0.5");
  // The style is the notation the formula is written in; the offending word is a reference only in
  // the other one. In A1 notation "c" would be a plain name, yet in R1C1 it means the cell's own
  // column. Lower case and a sheet prefix make no difference.
  struct Case {
    const char* formula;
    std::int32_t style;
  } refused[] = {
      {"=R", xl::A1},         {"=c*2", xl::A1},  {"=RC+1", xl::A1},      {"=SUM(R1C1)", xl::A1},
      {"=Sheet1!rc", xl::A1}, {"=A1", xl::R1C1}, {"=B2+R1C1", xl::R1C1},
  };
  // A known formula goes in first, so that the loop can see that each refusal left the cell
  // unchanged.
  b.R("C3")->SetFormula("=7");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(ErrorOf([&] {
                if (c.style == xl::R1C1)
                  b.R("C3")->SetFormulaR1C1(c.formula);
                else
                  b.R("C3")->SetFormula(c.formula);
              }),
              1004);
    EXPECT_EQ(CStr(b.R("C3")->Formula()), "=7");
  }
  // Rate and Close begin with the letters R and C but do not read as references as a whole, so
  // they stay names in both notations. Close is not defined in the workbook, and entry does not
  // require it to be.
  b.R("C3")->SetFormula("=Rate*2+Close");
  EXPECT_EQ(CStr(b.R("C3")->FormulaR1C1()), "=Rate*2+Close");
  b.R("C3")->SetFormulaR1C1(b.R("C3")->FormulaR1C1());
  EXPECT_EQ(CStr(b.R("C3")->Formula()), "=Rate*2+Close");
}

// Runs of one operator level, of signs and of "%" are read as runs; they keep the order and
// associativity of the host.
TEST(Formulas, OperatorRunsKeepTheirMeaning) {
  Book b;
  // The values are chosen so that wrong grouping shows. 2^3^2 runs left to right as 8^2 = 64,
  // where right to left would give 2^9 = 512. Signs bind before the power, so ---2^2 is (-2)^2 =
  // 4. Each percent sign divides by 100 again: -200%% is -0.02.
  struct Case {
    const char* formula;
    const char* text;
    const char* value;
  } cases[] = {
      {"=10-2-3", "=10-2-3", "Double:5"},         {"=2^3^2", "=2^3^2", "Double:64"},
      {"=48/4/2*3", "=48/4/2*3", "Double:18"},    {"=1+2*3-4/2&\"x\"", "=1+2*3-4/2&\"x\"", "String:5x"},
      {"=1<2=TRUE", "=1<2=TRUE", "Boolean:True"}, {"=1<>2<=0>=0", "=1<>2<=0>=0", "Boolean:True"},
      {"=- + -2", "=-+-2", "Double:2"},           {"=---2^2", "=---2^2", "Double:4"},
      {"=-200%%", "=-200%%", "Double:-0.02"},     {"=2*-(3+1)%", "=2*-(3+1)%", "Double:-0.08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    b.R("B2")->SetFormula(c.formula);
    // The text must come back with its signs as written: "- + -2" loses its spaces, but the plus
    // and both minuses stay, and no parentheses are added.
    EXPECT_EQ(CStr(b.R("B2")->Formula()), c.text);
    EXPECT_EQ(Describe(b.R("B2")->Value()), c.value);
  }
}

TEST(Formulas, NamesShapedLikeReferencesAndNumbersBeyondRangeAreRefused) {
  Book b("[Sheet1]\n[Sheet2]\nname Total = =Sheet1!$A$1\n");
  Ref<Range> r = b.R("C3");
  // A name that reads as a reference in the other notation would change on the way back.
  for (const char* text : {"=A1*2", "=Sheet2!B3"})
    EXPECT_EQ(ErrorOf([&] { r->SetFormulaR1C1(text); }), 1004) << text;
  // In A1 notation these words would be names, and R1C1 would read them back as references. The
  // refusal covers bare rows and columns, relative offsets in brackets and references behind a
  // sheet name.
  for (const char* text : {"=RC*2", "=R1C1", "=R", "=C+1", "=Sheet2!R2C2", "=R[1]C"})
    EXPECT_EQ(ErrorOf([&] { r->SetFormula(text); }), 1004) << text;
  // The literal itself lies beyond the largest double, about 1.8E308, so the text is refused on
  // entry. In 1E308*10 below, both literals fit and only the product overflows, so that formula is
  // accepted.
  EXPECT_EQ(ErrorOf([&] { r->SetFormula("=1E400"); }), 1004);
  // Names of any other shape, and references themselves, stay as they were.
  r->SetFormula("=Total+A1B+RC1X+C2");
  EXPECT_EQ(CStr(r->Formula()), "=Total+A1B+RC1X+C2");
  // Only C2 is a reference here: from C3 it is one row up in the same column, R[-1]C. A1B and RC1X
  // start like references, but their last letter makes them names, so they print alike in both
  // notations.
  EXPECT_EQ(CStr(r->FormulaR1C1()), "=Total+A1B+RC1X+R[-1]C");
  r->SetFormulaR1C1(CStr(r->FormulaR1C1()));
  EXPECT_EQ(CStr(r->Formula()), "=Total+A1B+RC1X+C2");
  r->SetFormula("=1E308*10");
  EXPECT_TRUE(r->HasFormula().AsBoolean());
}

// German settings use a decimal comma, so arguments are separated by semicolons. Only the Local
// pair follows the settings; Formula keeps the point and the comma even while they are in force.
TEST(Formulas, FormulaLocalUsesRegionalSeparators) {
  Book b;
  // The settings apply while this object lives, so it has to stay in scope for the writes and the
  // reads below.
  platform::runtime::ScopedRegional de(platform::runtime::RegionalSettings::German());
  b.R("B1")->SetFormulaLocal("=ROUND(A1*1,5;0)");
  EXPECT_EQ(CStr(b.R("B1")->Formula()), "=ROUND(A1*1.5,0)");
  EXPECT_EQ(CStr(b.R("B1")->FormulaLocal()), "=ROUND(A1*1,5;0)");
}

TEST(Formulas, FillingABlockMovesRelativeReferences) {
  Book b;
  // One text is given for the whole block and is read as seen from its first cell, B1. Two rows
  // further down, in B3, A1 has become A3, while $A$1 stays fixed.
  b.R("B1:B3")->SetFormula("=A1*$A$1");
  EXPECT_EQ(CStr(b.R("B3")->Formula()), "=A3*$A$1");
}

TEST(Evaluation, OperatorsFunctionsAndErrors) {
  Book b(
      "[Sheet1]\n"
      "A1 = 2\nA2 = 3\nA3 = abc\nA4 = 4\n");
  // In the rows below, the sign binds before the power, so -2^2 is 4. ROUND takes halves away from
  // zero: 3 + (-1.3) = 1.7. A number sorts before a text, so A1<A3 holds, and texts compare
  // without regard to case. SUM over A1:A4 skips the text in A3: 2 + 3 + 4 = 9.
  struct Case {
    const char* formula;
    Variant expected;
  } cases[] = {
      {"=1+2*3^2", 19.0},
      {"=-2^2", 4.0},
      {"=A1&\"x\"", "2x"},
      {"=A1<A3", true},
      {"=\"ABC\"=A3", true},
      {"=SUM(A1:A4)", 9.0},
      {"=MIN(A1:A4)+MAX(A1:A4)", 6.0},
      {"=AVERAGE(A1:A4)", 3.0},
      {"=COUNT(A1:A5)", 3.0},
      {"=ABS(-A2)", 3.0},
      {"=ROUND(2.5,0)+ROUND(-1.25,1)", 1.7},
      // Places beyond any precision: the number as it is, or 0.
      {"=ROUND(1.5,44444444444444)", 1.5},
      {"=ROUND(1E300,400)", 1e300},
      {"=ROUND(123,-44444444444444)", 0.0},
      {"=IF(A1>1,\"big\",\"small\")", "big"},
      {"=1/0", ErrorValue(CellError::Div0)},
      {"=A3+1", ErrorValue(CellError::Value)},
      {"=NA()", ErrorValue(CellError::NA)},
      {"=SUM(A1,NA())", ErrorValue(CellError::NA)},
      {"=ISERROR(1/0)", true},
      {"=ISNUMBER(A3)", false},
      {"=NoSuchFunction(1)", ErrorValue(CellError::Name)},
      {"=undefinedName+1", ErrorValue(CellError::Name)},
      {"=A5", 0.0},
      // Plus signs leave their operand as it is; a minus converts it.
      {"=+\"abc\"", "abc"},
      {"=+\"5\"", "5"},
      {"=+TRUE", true},
      {"=++A3", "abc"},
      {"=+-\"5\"", -5.0},
      {"=-TRUE", -1.0},
      // A negative zero turns into text without its sign.
      {"=-0&0", "00"},
      {"=(-0)&\"\"", "0"},
      {"=0^0", ErrorValue(CellError::Num)},
      {"=0^-1", ErrorValue(CellError::Div0)},
      {"=0^2", 0.0},
      {"=TRUE()", true},
      {"=FALSE()", false},
      {"=IF(TRUE(),1,2)", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // The formulas go into C1, outside the cells A1:A5 that they read, so none of them refers to
    // itself.
    b.R("C1")->SetFormula(c.formula);
    // Describe puts the type before the value, as in "Double:9", so a result of the right value
    // but the wrong type, such as the text "5" for the number 5, fails as well.
    EXPECT_EQ(Describe(b.R("C1")->Value()), Describe(c.expected));
  }
  // The name stands for a range, and SUM has to treat it like the range written out: the text in
  // A3 is skipped and the result is 9 again.
  b.wb->Names()->Add("Base", "=Sheet1!$A$1:$A$4");
  b.R("C2")->SetFormula("=SUM(Base)");
  EXPECT_EQ(Describe(b.R("C2")->Value()), "Double:9");
  b.R("C3")->SetFormula("=C2*2");
  EXPECT_EQ(Describe(b.R("C3")->Value()), "Double:18");
  EXPECT_EQ(CStr(b.R("C3")->Text()), "18");
}

// The number of arguments of a built-in function is checked when the formula is entered, also
// inside a larger expression and in any letter case, as "=1+round(A1)" shows.
TEST(Formulas, BuiltinsWithAWrongNumberOfArgumentsAreRefused) {
  Book b("[Sheet1]\nA1 = 2\n");
  for (const char* text : {"=ROUND()", "=ROUND(1)", "=ABS(0,0)", "=IF()", "=IF(1)", "=NA(0)", "=MIN()",
                           "=SUM()", "=IF(0,0,0,0)", "=TRUE(1)", "=ISERROR()", "=1+round(A1)"}) {
    EXPECT_EQ(ErrorOf([&] { b.R("C1")->SetFormula(text); }), 1004) << text;
    // C1 starts out empty and every text in this list is refused, so it must still hold no formula
    // after each attempt.
    EXPECT_FALSE(b.R("C1")->HasFormula().AsBoolean()) << text;
  }
  // Arguments left out still count, and functions of add-ins take any number.
  for (const char* text : {"=IF(A1,,)", "=SUM(,)", "=ROUND(A1,)", "=NA()", "=MIN(A1)", "=NoSuchFunction()"}) {
    // Commas decide the count: IF(A1,,) has three arguments, SUM(,) and ROUND(A1,) have two each.
    // The empty places must also come back in the text.
    b.R("C1")->SetFormula(text);
    EXPECT_EQ(CStr(b.R("C1")->Formula()), text);
  }
}

TEST(Evaluation, CyclesGiveAnErrorValue) {
  Book b("[Sheet1]\nA1 = 5\n");
  // A2 lies inside the range it sums, so this is a cycle through a range and not through a direct
  // reference. Entry accepts it; the error appears in the value.
  b.R("A2")->SetFormula("=SUM(A1:A2)");
  EXPECT_TRUE(b.R("A2")->Value().IsError());
  b.R("B1")->SetFormula("=B2+1");
  // B1 was harmless while B2 was empty. This line closes the loop, and both cells must then read
  // as errors, whichever is read first.
  b.R("B2")->SetFormula("=B1+1");
  EXPECT_TRUE(b.R("B1")->Value().IsError());
  EXPECT_TRUE(b.R("B2")->Value().IsError());
}

// Logical values inside ranges are skipped by the aggregates, given directly they count as 1
// and 0; formulas and WorksheetFunction follow the one rule.
TEST(Evaluation, LogicalValuesInRangesAreSkipped) {
  Book b("[Sheet1]\n");
  b.R("A1")->SetValue(1.0);
  b.R("A2")->SetValue(true);
  b.R("A3")->SetValue(false);
  b.R("A4")->SetValue(4.0);
  Ref<WorksheetFunction> wf = b.app->WorksheetFunction();
  const Variant range(b.R("A1:A4"));
  // Each row computes the same thing as a cell formula and as a direct call. AVERAGE(A1:A4) is (1
  // + 4) / 2 = 2.5; counting the logical values would give 6 / 4 = 1.5. MAX(A2:A3) finds no number
  // and gives 0. In COUNT(A2,TRUE) a single cell is treated as a range, so only the TRUE given
  // directly counts.
  struct Case {
    const char* formula;
    double expected;
    std::function<double()> direct;
  } cases[] = {
      {"=SUM(A1:A4)", 5, [&] { return wf->Sum({range}); }},
      {"=AVERAGE(A1:A4)", 2.5, [&] { return wf->Average({range}); }},
      {"=COUNT(A1:A4)", 2, [&] { return wf->Count({range}); }},
      {"=MIN(A1:A4)", 1, [&] { return wf->Min({range}); }},
      {"=MAX(A2:A3)", 0, [&] { return wf->Max({Variant(b.R("A2:A3"))}); }},
      {"=SUM(A1:A2,TRUE)", 2,
       [&] {
         return wf->Sum({Variant(b.R("A1:A2")), Variant(true)});
       }},
      {"=COUNT(A2,TRUE)", 1,
       [&] {
         return wf->Count({Variant(b.R("A2")), Variant(true)});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    b.R("C1")->SetFormula(c.formula);
    EXPECT_EQ(Describe(b.R("C1")->Value()), Describe(Variant(c.expected)));
    EXPECT_EQ(c.direct(), c.expected);
  }
  // ISNUMBER does not follow the rule for direct arguments: TRUE is no number here, although SUM
  // adds it as 1 when it is given directly.
  b.R("C1")->SetFormula("=ISNUMBER(TRUE)");
  EXPECT_EQ(Describe(b.R("C1")->Value()), "Boolean:False");
  b.R("C1")->SetFormula("=ISNUMBER(A2)");
  EXPECT_EQ(Describe(b.R("C1")->Value()), "Boolean:False");
  b.R("C1")->SetFormula("=ISNUMBER(A4)");
  EXPECT_EQ(Describe(b.R("C1")->Value()), "Boolean:True");
}

// A column of =R[-1]C+1 as long as the sheet reads its full count, cell by cell and as one
// block, and follows a change at its head; a cycle at its foot still reads as an error.
TEST(Evaluation, ChainsAsLongAsTheSheet) {
  Book b("[Sheet1]\n");
  Ref<Worksheet> ws = b.Sheet();
  ws->Cells(1, 2)->SetValue(1.0);
  // B1 is 1 and each cell adds 1 to the one above, so row r holds r. Computing the foot by plain
  // recursion would nest 65,535 cells deep.
  ws->Range(Variant("B2:B65536"))->SetFormulaR1C1("=R[-1]C+1");
  EXPECT_EQ(Describe(ws->Cells(403, 2)->Value()), "Double:403");
  const Variant column = ws->Range(Variant("B1:B65536"))->Value2();
  // The array counts rows and columns from 1, so its indices here match the sheet's row numbers.
  EXPECT_EQ(Describe(column.Array().Get(65536, 1)), "Double:65536");
  EXPECT_EQ(Describe(column.Array().Get(30000, 1)), "Double:30000");
  // Through a range name too, and after a change at the head.
  ws->Cells(1, 2)->SetValue(10.0);
  b.wb->Names()->Add("Foot", "=Sheet1!$B$65536");
  ws->Cells(1, 3)->SetFormula("=Foot*2");
  // With 10 at the head the foot is 10 + 65,535 = 65,545, and twice that is 131,090. A foot value
  // kept from before the change would give 131,072.
  EXPECT_EQ(Describe(ws->Cells(1, 3)->Value()), "Double:131090");
  // Pointing the head at the foot turns the whole column into one cycle. The error must also reach
  // C1, which sees the column only through the name Foot.
  ws->Cells(1, 2)->SetFormula("=B65536");
  EXPECT_TRUE(ws->Cells(65536, 2)->Value().IsError());
  EXPECT_TRUE(ws->Cells(1, 3)->Value().IsError());
}

// A cell reached only through a branch not taken is no cycle.
TEST(Evaluation, BranchesNotTakenMakeNoCycle) {
  Book b("[Sheet1]\n");
  // By its text A1 refers to B1, and B1 refers back to A1. Dependencies must therefore count only
  // when evaluation reaches them; a check of the references in the text would report a cycle.
  b.R("A1")->SetFormula("=IF(TRUE,1,B1)");
  b.R("B1")->SetFormula("=A1+1");
  b.R("C1")->SetFormula("=SUM(A1:B1)");
  // The sum is read before A1 or B1 has been asked for on its own: A1 gives 1, B1 gives 2,
  // together 3.
  EXPECT_EQ(Describe(b.R("C1")->Value()), "Double:3");
  EXPECT_EQ(Describe(b.R("B1")->Value()), "Double:2");
}

TEST(Evaluation, UserFunctionsOfAddins) {
  Book b("[Sheet1]\nA1 = 2\nA2 = 3\n");
  // The function is registered by its bare name, while the formula below calls it with the
  // add-in's file name in front. That prefix stays in the formula text.
  b.app->RegisterFunction("TotalCurrentValue", [](std::vector<Variant>& args) -> Variant {
    // Sums the numbers of its first range, skipping what is no number (its own cell).
    auto* r = dynamic_cast<Range*>(args.at(0).AsObject());
    double s = 0;
    for (std::int32_t i = 1; i <= r->Count(); ++i) {
      const Variant v = r->Item(i)->Value();
      // The range $A$1:$A$3 includes A3, the cell being computed. Reading it at that moment must
      // yield something that is no number, so the sum stays 2 + 3 = 5 and does not become a cycle
      // error.
      if (v.IsNumber()) s += CDbl(v);
    }
    return s;
  });
  b.R("A3")->SetFormula("=Portfolio.xla!TotalCurrentValue($A$1:$A$3)");
  EXPECT_EQ(CStr(b.R("A3")->Formula()), "=Portfolio.xla!TotalCurrentValue($A$1:$A$3)");
  EXPECT_EQ(Describe(b.R("A3")->Value()), "Double:5");
  b.app->UnregisterFunction("TotalCurrentValue");
  // The cell was computed with the function present, so this also shows that unregistering
  // discards that value: the same formula now gives #NAME?.
  EXPECT_EQ(Describe(b.R("A3")->Value()), Describe(ErrorValue(CellError::Name)));
}

// A portfolio-like sheet: title row 5, symbol row 6 summing tranche rows 7..9, total row 11.
const char* kPortfolio =
    "[Alpha]\n"
    "A5 = Title\n"
    "A6 = Common\nK6 = =SUM(K7:K9)\n"
    "A7 = Common\nK7 = 10\n"
    "A8 = Common\nK8 = 20\n"
    "A9 = Common\nK9 = 30\n"
    "A11 = Total\n"
    "R7 = right\n";

TEST(StructuralEdits, SumShrinksAndTurnsIntoRefWhenTrancheRowsGo) {
  Book b(kPortfolio);
  EXPECT_EQ(Describe(b.R("K6")->Value()), "Double:60");
  // Only columns A to Q move up. K9 with its 30 becomes K8, the sum's range loses one row, and the
  // result is 10 + 30 = 40.
  b.R("A8:Q8")->Delete(xl::ShiftUp);
  EXPECT_EQ(CStr(b.R("K6")->Formula()), "=SUM(K7:K8)");
  EXPECT_EQ(Describe(b.R("K6")->Value()), "Double:40");
  EXPECT_EQ(CStr(b.R("R7")->Value()), "right");  // beyond column Q nothing moved
  EXPECT_EQ(CStr(b.R("A10")->Value()), "Total");
  // This removes every cell that is left in the sum's range, so there is nothing to shrink to: the
  // reference becomes #REF! while the function around it stays.
  b.R("A7:Q8")->Delete(xl::ShiftUp);
  EXPECT_EQ(CStr(b.R("K6")->Formula()), "=SUM(#REF!)");
  EXPECT_EQ(Describe(b.R("K6")->Value()), Describe(ErrorValue(CellError::Ref)));
}

TEST(StructuralEdits, NamesMoveWithInsertedRowsOnlyInsideTheBand) {
  Book b(kPortfolio);
  Ref<Names> names = b.wb->Names();
  // Both names span columns 1 to 17, which is A to Q, exactly the width of the first insert. A
  // block moves only if the inserted band covers its full width.
  names->AddR1C1("AlphaLineTitle", "=Alpha!R5C1:R5C17");
  names->AddR1C1("AlphaTotal", "=Alpha!R11C1:R11C17");
  b.R("A3:Q3")->Insert(xl::ShiftDown);
  EXPECT_EQ(names->Item(Variant("AlphaLineTitle"))->RefersToR1C1(), "=Alpha!R6C1:R6C17");
  EXPECT_EQ(names->Item(Variant("AlphaTotal"))->RefersTo(), "=Alpha!$A$12:$Q$12");
  EXPECT_EQ(CStr(b.R("K7")->Formula()), "=SUM(K8:K10)");
  // A partial insert narrower than the names leaves them where they are.
  b.R("A3:F3")->Insert(xl::ShiftDown);
  EXPECT_EQ(names->Item(Variant("AlphaLineTitle"))->RefersToR1C1(), "=Alpha!R6C1:R6C17");
  // Whole rows move everything below; rows inside the total block widen nothing here.
  b.R("9:9")->EntireRow()->Insert();
  EXPECT_EQ(names->Item(Variant("AlphaTotal"))->RefersToR1C1(), "=Alpha!R13C1:R13C17");
  EXPECT_EQ(CStr(b.R("K7")->Formula()), "=SUM(K8:K11)");
  // Deleting the named cells leaves the name referring to #REF!.
  b.R("13:13")->Delete();
  EXPECT_EQ(names->Item(Variant("AlphaTotal"))->RefersTo(), "=Alpha!#REF!");
}

// Cells moved sideways within a band land among the cells already in their new column, and
// whole columns and rows keep every cell and formula in order.
TEST(StructuralEdits, MovedCellsKeepTheirOrder) {
  Book b("[S]\nA1 = a1\nB1 = b1\nB2 = b2\nB4 = b4\nC1 = c1\nC2 = c2\nC3 = c3\nC4 = c4\nD3 = d3\n");
  // Closing the gap brings c2 and c3 into column B and d3 into C3, between c1 and c4, which stay
  // where they are. Stored cells must end up in order although the moved and unmoved ones mix.
  b.R("B2:B3")->Delete(xl::ShiftToLeft);
  const char* expected[][2] = {{"B1", "b1"}, {"B2", "c2"}, {"B3", "c3"}, {"B4", "b4"}, {"C1", "c1"},
                               {"C2", ""},   {"C3", "d3"}, {"C4", "c4"}, {"D3", ""}};
  for (const auto& [cell, text] : expected) EXPECT_EQ(CStr(b.R(cell)->Value()), text) << cell;
  // The formula combines a range that lies wholly in column B with a cell to its right. Deleting B
  // turns the first into #REF! and shifts the second from C4 to B4.
  b.R("A5")->SetFormula("=SUM(B1:B4)&C4");
  b.R("B:B")->Delete();
  EXPECT_EQ(CStr(b.R("A5")->Formula()), "=SUM(#REF!)&B4");
  EXPECT_EQ(CStr(b.R("B3")->Value()), "d3");
  // Two rows above everything that is checked go away, so d3 moves from B3 to B1 and the formula
  // from A5 to A3. The part that is already #REF! must pass through this edit and the next
  // unchanged.
  b.R("1:2")->Delete();
  EXPECT_EQ(CStr(b.R("A3")->Formula()), "=SUM(#REF!)&B2");
  EXPECT_EQ(CStr(b.R("B1")->Value()), "d3");
  b.R("1:1")->EntireRow()->Insert();
  EXPECT_EQ(CStr(b.R("B2")->Value()), "d3");
  EXPECT_EQ(CStr(b.R("A4")->Formula()), "=SUM(#REF!)&B3");
  // What remains is the formula in A4, d3 in B2 and c4 in B3. Cells that were deleted or moved
  // away must not leave empty entries in the store.
  EXPECT_EQ(b.Sheet()->Store().Size(), 3u);
}

TEST(StructuralEdits, ColumnsAndOtherSheetsAndDeletedSheets) {
  Book b("[Data]\nA1 = 1\nB1 = 2\nC1 = 3\n[Calc]\nA1 = =SUM(Data!A1:C1)\nB1 = =Data!C1\n");
  Ref<Worksheet> data = b.Sheet("Data");
  data->Range(Variant("B:B"))->Insert();
  EXPECT_EQ(CStr(b.Sheet("Calc")->Range(Variant("A1"))->Formula()), "=SUM(Data!A1:D1)");
  EXPECT_EQ(CStr(b.Sheet("Calc")->Range(Variant("B1"))->Formula()), "=Data!D1");
  // The single reference to D1 loses its target but keeps its sheet name. The sum loses only its
  // last cell, and the values 1 and 2 still give 3.
  data->Range(Variant("D1"))->Delete(xl::ShiftToLeft);
  EXPECT_EQ(CStr(b.Sheet("Calc")->Range(Variant("B1"))->Formula()), "=Data!#REF!");
  EXPECT_EQ(Describe(b.Sheet("Calc")->Range(Variant("A1"))->Value()), "Double:3");
  b.wb->Names()->Add("Block", "=Data!$A$1:$C$1");
  // With the sheet gone its name disappears from the references too: #REF! stands alone, unlike
  // the Data!#REF! left by deleting a cell.
  data->Delete();
  EXPECT_EQ(CStr(b.Sheet("Calc")->Range(Variant("A1"))->Formula()), "=SUM(#REF!)");
  EXPECT_EQ(b.wb->Names()->Item(Variant("Block"))->RefersTo(), "=#REF!");
}

// Edits one after another, each checked on formulas above, at, below and across the edited
// lines, absolute and relative, whole rows and columns, on the edited sheet and on another,
// and on a name: a reference an edit moved must move again with the next edit.
TEST(StructuralEdits, EveryReferenceAtOrAfterTheEditMovesAndNoOtherDoes) {
  Book b(
      "[Data]\nA1 = 1\nJ20 = =A1+A9\nD1 = =SUM(A5:B6)\n"
      "[Calc]\nA1 = =Data!A2\nA2 = =Data!A5\nA3 = =Data!$A$7\nA4 = =SUM(Data!A3:A8)\n"
      "A5 = =SUM(Data!A1:A4)\nA6 = =SUM(Data!A:A)\nA7 = =SUM(Data!4:6)\nA8 = =A1+Data!C9\n"
      "A10 = =Data!Z100\nA11 = =Data!C7\nA12 = =SUM(Data!B:C)\n");
  Ref<Worksheet> data = b.Sheet("Data"), calc = b.Sheet("Calc");
  b.wb->Names()->Add("Alpha", "=Data!$A$6:$B$6");
  // A step holds one edit and all texts expected after it. The steps build on each other, so each
  // expectation describes the sum of the edits so far, and a step cannot be moved or left out
  // without rewriting the later ones.
  struct Step {
    const char* edit;
    std::function<void()> run;
    // Calc!A1..A12 but A9, then the two formulas of Data (which move) and the name.
    std::vector<const char*> calc;
    // The formulas on Data are themselves moved by the edits, so each step also says where to find
    // them: the first starts in J20, is in J22 after two inserted rows and in K20 after the
    // inserted column.
    const char* dataCell1;
    const char* data1;
    const char* dataCell2;
    const char* data2;
    const char* alpha;
  };
  // Deleting rows 2:3 shows how a range is cut: A3:A10 loses its first row, starts at the old row
  // 4 and becomes A2:A8, while the single cell A2 becomes #REF!. In the partial edits, A5:C6 stays
  // as it is because it reaches outside the band. A block reduced to one cell prints without a
  // colon, as $A$6.
  const Step steps[] = {
      {"insert row 5",
       [&] { data->Range(Variant("5:5"))->Insert(); },
       {"=Data!A2", "=Data!A6", "=Data!$A$8", "=SUM(Data!A3:A9)", "=SUM(Data!A1:A4)", "=SUM(Data!A:A)",
        "=SUM(Data!4:7)", "=A1+Data!C10", "=Data!Z101", "=Data!C8", "=SUM(Data!B:C)"},
       "J21",
       "=A1+A10",
       "D1",
       "=SUM(A6:B7)",
       "=Data!$A$7:$B$7"},
      // What the last insert moved onto row 6 moves again.
      {"insert row 6",
       [&] { data->Range(Variant("6:6"))->Insert(); },
       {"=Data!A2", "=Data!A7", "=Data!$A$9", "=SUM(Data!A3:A10)", "=SUM(Data!A1:A4)", "=SUM(Data!A:A)",
        "=SUM(Data!4:8)", "=A1+Data!C11", "=Data!Z102", "=Data!C9", "=SUM(Data!B:C)"},
       "J22",
       "=A1+A11",
       "D1",
       "=SUM(A7:B8)",
       "=Data!$A$8:$B$8"},
      {"delete rows 2:3",
       [&] { data->Range(Variant("2:3"))->Delete(); },
       {"=Data!#REF!", "=Data!A5", "=Data!$A$7", "=SUM(Data!A2:A8)", "=SUM(Data!A1:A2)", "=SUM(Data!A:A)",
        "=SUM(Data!2:6)", "=A1+Data!C9", "=Data!Z100", "=Data!C7", "=SUM(Data!B:C)"},
       "J20",
       "=A1+A9",
       "D1",
       "=SUM(A5:B6)",
       "=Data!$A$6:$B$6"},
      {"insert column B",
       [&] { data->Range(Variant("B:B"))->Insert(); },
       {"=Data!#REF!", "=Data!A5", "=Data!$A$7", "=SUM(Data!A2:A8)", "=SUM(Data!A1:A2)", "=SUM(Data!A:A)",
        "=SUM(Data!2:6)", "=A1+Data!D9", "=Data!AA100", "=Data!D7", "=SUM(Data!C:D)"},
       "K20",
       "=A1+A9",
       "E1",
       "=SUM(A5:C6)",
       "=Data!$A$6:$C$6"},
      // Only blocks inside the band of columns C:D move.
      {"insert C5:D5 down",
       [&] { data->Range(Variant("C5:D5"))->Insert(xl::ShiftDown); },
       {"=Data!#REF!", "=Data!A5", "=Data!$A$7", "=SUM(Data!A2:A8)", "=SUM(Data!A1:A2)", "=SUM(Data!A:A)",
        "=SUM(Data!2:6)", "=A1+Data!D10", "=Data!AA100", "=Data!D8", "=SUM(Data!C:D)"},
       "K20",
       "=A1+A9",
       "E1",
       "=SUM(A5:C6)",
       "=Data!$A$6:$C$6"},
      {"delete A6:A7 left",
       [&] { data->Range(Variant("A6:A7"))->Delete(xl::ShiftToLeft); },
       {"=Data!#REF!", "=Data!A5", "=Data!#REF!", "=SUM(Data!A2:A8)", "=SUM(Data!A1:A2)", "=SUM(Data!A:A)",
        "=SUM(Data!2:6)", "=A1+Data!D10", "=Data!AA100", "=Data!D8", "=SUM(Data!C:D)"},
       "K20",
       "=A1+A9",
       "E1",
       "=SUM(A5:C6)",
       "=Data!$A$6:$B$6"},
      {"delete column A",
       [&] { data->Range(Variant("A:A"))->Delete(); },
       {"=Data!#REF!", "=Data!#REF!", "=Data!#REF!", "=SUM(Data!#REF!)", "=SUM(Data!#REF!)",
        "=SUM(Data!#REF!)", "=SUM(Data!2:6)", "=A1+Data!C10", "=Data!Z100", "=Data!C8", "=SUM(Data!B:C)"},
       "J20",
       "=#REF!+#REF!",
       "D1",
       "=SUM(A5:B6)",
       "=Data!$A$6"},
  };
  // These cells pair by position with the texts in each step. A9 holds no formula and is left out
  // of both lists.
  const char* calc_cells[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A10", "A11", "A12"};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.edit);
    step.run();
    for (std::size_t i = 0; i < std::size(calc_cells); ++i)
      EXPECT_EQ(CStr(calc->Range(Variant(calc_cells[i]))->Formula()), step.calc[i]) << calc_cells[i];
    EXPECT_EQ(CStr(data->Range(Variant(step.dataCell1))->Formula()), step.data1);
    EXPECT_EQ(CStr(data->Range(Variant(step.dataCell2))->Formula()), step.data2);
    EXPECT_EQ(b.wb->Names()->Item(Variant("Alpha"))->RefersTo(), step.alpha);
  }
}

TEST(StructuralEdits, RefusesToPushFilledCellsOffTheSheet) {
  Book b("[Sheet1]\nA65536 = 1\n");
  // A65536 is the last row of the sheet, so shifting column A down would lose its value. The
  // insert must fail as a whole and leave that cell in place.
  EXPECT_EQ(ErrorOf([&] { b.R("A1")->Insert(xl::ShiftDown); }), 1004);
  EXPECT_EQ(Describe(b.R("A65536")->Value()), "Double:1");
}

TEST(Copies, TemplateBlockInsertedFromAnAddinWorkbook) {
  Book b("[Alpha]\nA5 = Title\nA6 = spacer\nK6 = 1\n");
  Ref<Workbook> addin = b.app->AddAddin("Portfolio.xla");
  Ref<Worksheet> tpl = addin->Sheets()->Item(Variant(1));
  tpl->SetName("Portfolio");
  // One formula with relative and absolute references, and below it four kinds of formatting on
  // separate cells, so that a part lost in copying shows up by itself.
  tpl->Range(Variant("M6"))->SetFormula("=L6*H6*100+$A$1");
  tpl->Range(Variant("A6:Q6"))->SetNumberFormat("0.00");
  tpl->Range(Variant("B6"))->Font()->SetBold(true);
  tpl->Range(Variant("C6"))->Interior()->SetColor(255);
  tpl->Range(Variant("H6"))->FormatConditions()->Add(xl::CellValue, xl::Less, "=0");

  b.app->Workbooks();  // the user's workbook stays active
  Ref<Worksheet> alpha = b.Sheet("Alpha");
  tpl->Range(Variant("A6:Q6"))->Copy();
  EXPECT_EQ(b.app->CutCopyMode, xl::Copy);
  // While a copy is pending, Insert makes room and fills it with the copied block; without one it
  // would open blank cells. The old row 6 moves down to row 7.
  alpha->Range(Variant("A6:Q6"))->Insert(xl::ShiftDown);
  b.app->CutCopyMode = 0;

  // Source and target are both row 6, so the text is unchanged. The references carry no workbook
  // or sheet name and therefore now mean cells of Alpha.
  EXPECT_EQ(CStr(alpha->Range(Variant("M6"))->Formula()), "=L6*H6*100+$A$1");
  EXPECT_EQ(CStr(alpha->Range(Variant("A7"))->Value()), "spacer");
  EXPECT_EQ(CStr(alpha->Range(Variant("H6"))->NumberFormat()), "0.00");
  EXPECT_TRUE(alpha->Range(Variant("B6"))->Font()->Bold().AsBoolean());
  EXPECT_EQ(CLng(alpha->Range(Variant("C6"))->Interior()->Color()), 255);
  EXPECT_EQ(alpha->Range(Variant("H6"))->FormatConditions()->Count(), 1);

  // A second copy with a destination lands one row lower, references following it.
  alpha->Range(Variant("A6:Q6"))->Copy(alpha->Range(Variant("A9")));
  // From row 6 to row 9, L6 and H6 become L9 and H9, while $A$1 stays. The conditional format
  // comes along here too.
  EXPECT_EQ(CStr(alpha->Range(Variant("M9"))->Formula()), "=L9*H9*100+$A$1");
  EXPECT_EQ(alpha->Range(Variant("H9"))->FormatConditions()->Count(), 1);
}

TEST(ConvertFormula, RoundTripsKeepingAbsoluteAndRelative) {
  Book b;
  Ref<Range> base = b.R("C3");
  const char* formulas[] = {"=SUM(A1:B2)+$A$1-A$1*$A1", "=Sheet1!$B$2", "=L:L*H:H", "=IF(C2<>\"x\",1,2)"};
  for (const char* f : formulas) {
    SCOPED_TRACE(f);
    // Relative references need a base cell to count from, and both directions must use the same
    // one, or the way back would land on other cells.
    const Variant r1c1 = b.app->ConvertFormula(f, xl::A1, xl::R1C1, Variant::Missing(), Variant(base));
    const Variant back = b.app->ConvertFormula(r1c1, xl::R1C1, xl::A1, Variant::Missing(), Variant(base));
    EXPECT_EQ(CStr(back), f);
  }
  // The round trip would also pass if both directions were wrong in the same way, so one result is
  // pinned to its exact text: from C3, A1 is two up and two left.
  EXPECT_EQ(CStr(b.app->ConvertFormula("=A1", xl::A1, xl::R1C1, Variant::Missing(), Variant(base))),
            "=R[-2]C[-2]");
  // Text without a leading equals sign is converted as well and comes back without one. All its
  // references are absolute, so no base cell is needed.
  EXPECT_EQ(CStr(b.app->ConvertFormula("R5C1:R5C17", xl::R1C1, xl::A1)), "$A$5:$Q$5");
  // With the same notation on both sides, the call changes only the kind of reference, here from
  // relative to absolute.
  EXPECT_EQ(CStr(b.app->ConvertFormula("=A1", xl::A1, xl::A1, xl::Absolute)), "=$A$1");
  EXPECT_EQ(ErrorOf([&] { b.app->ConvertFormula("=SUM(", xl::A1, xl::R1C1); }), 1004);
}

}  // namespace
}  // namespace platform::host::testing
