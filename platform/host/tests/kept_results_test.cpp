// Results of formulas kept across reads: an edit renews what depends on the cells it changed and
// keeps the rest; volatile formulas, add-in functions, structural edits and changes of names,
// sheets and hidden rows give what a host that keeps nothing gives.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/detail/formula.h"
#include "platform/runtime/clock.h"

namespace platform::host::testing {
namespace {

using platform::automation::CDbl;
using platform::automation::CellError;

bool Kept(Worksheet& ws, const char* address) {
  const Ref<Range> r = ws.Range(Variant(address));
  return detail::HasKeptResult(ws, r->Row(), r->Column());
}

// Every formula cell of the sheet read, as text ("A1=3 B1=#VALUE!").
std::string ReadFormulas(Worksheet& ws) {
  std::string out;
  const auto used = ws.UsedRange()->First();
  for (std::int32_t r = used.top; r <= used.bottom; ++r)
    for (std::int32_t c = used.left; c <= used.right; ++c) {
      const Ref<Range> cell = ws.Cells(r, c);
      if (!automation::CBool(cell->HasFormula())) continue;
      out += cell->Address(false, false) + "=" + automation::CStr(cell->Text()) + " ";
    }
  return out;
}

// What a host that keeps nothing reads: the same cells after every kept result is dropped.
std::string ReadFresh(Worksheet& ws) {
  detail::DropKeptResults();
  return ReadFormulas(ws);
}

// A chain (B), a SUM over the column the chain reads (C1), cells beside them (D1, E1) and
// cells reading those (F1, G1). An edit of a value, of a link of the chain and of the SUM's
// formula each renews exactly what reads the edited cell, directly or through others.
TEST(KeptResults, AnEditRenewsWhatDependsOnItAndKeepsTheRest) {
  Book b(
      "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 3\nA4 = 4\nA5 = 5\nB1 = =A1\nB2 = =B1+A2\nB3 = =B2+A3\n"
      "B4 = =B3+A4\nB5 = =B4+A5\nC1 = =SUM(A1:A5)\nD1 = =A5*2\nE1 = =7*2\nF1 = =B5+D1\nG1 = =C1+1\n");
  Worksheet& ws = *b.Sheet();
  // By hand: the balances 1 3 6 10 15, the sum 15, 10, 14, 15 + 10 = 25, 16.
  const std::string before = "B1=1 C1=15 D1=10 E1=14 F1=25 G1=16 B2=3 B3=6 B4=10 B5=15 ";
  EXPECT_EQ(ReadFormulas(ws), before);
  for (const char* cell : {"B1", "B2", "B3", "B4", "B5", "C1", "D1", "E1", "F1", "G1"})
    EXPECT_TRUE(Kept(ws, cell)) << cell;
  EXPECT_EQ(ReadFormulas(ws), before);  // read again from what was kept

  struct Step {
    const char* cell;
    const char* entry;
    std::vector<const char*> renewed, kept;
    const char* after;
  } steps[] = {
      // A3 3 -> 30: the balances from B3 on (6+27 ...), the sum and what reads them.
      {"A3",
       "30",
       {"B3", "B4", "B5", "C1", "F1", "G1"},
       {"B1", "B2", "D1", "E1"},
       "B1=1 C1=42 D1=10 E1=14 F1=52 G1=43 B2=3 B3=33 B4=37 B5=42 "},
      // The second link now adds twice A2: 1 + 4 = 5, so every later balance grows by 2.
      {"B2",
       "=B1+2*A2",
       {"B2", "B3", "B4", "B5", "F1"},
       {"B1", "C1", "D1", "E1", "G1"},
       "B1=1 C1=42 D1=10 E1=14 F1=54 G1=43 B2=5 B3=35 B4=39 B5=44 "},
      // The SUM over the first three rows only: 1 + 2 + 30.
      {"C1",
       "=SUM(A1:A3)",
       {"C1", "G1"},
       {"B1", "B2", "B3", "B4", "B5", "D1", "E1", "F1"},
       "B1=1 C1=33 D1=10 E1=14 F1=54 G1=34 B2=5 B3=35 B4=39 B5=44 "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.cell) + " := " + s.entry);
    ws.Range(Variant(s.cell))->SetFormula(Variant(s.entry));
    for (const char* cell : s.renewed) EXPECT_FALSE(Kept(ws, cell)) << cell;
    for (const char* cell : s.kept) EXPECT_TRUE(Kept(ws, cell)) << cell;
    EXPECT_EQ(ReadFormulas(ws), s.after);
    EXPECT_EQ(ReadFresh(ws), s.after);
  }
}

// NOW, INDIRECT and OFFSET, met directly or through a cell or a name, are computed on every
// read: the clock moves, and the cells INDIRECT and OFFSET reach change, between the reads.
TEST(KeptResults, VolatileFormulasAreComputedOnEveryRead) {
  auto clock = std::make_shared<runtime::FakeClock>(46000.0);
  runtime::SetClock(clock);
  Book b(
      "[Sheet1]\nH1 = 1\nH2 = 2\nA1 = =NOW()\nA2 = =A1*2\nA3 = =IF(A2>0,A2+1,0)\nA4 = =Moment+1\n"
      "A5 = =INDIRECT(\"H1\")*10\nA6 = =OFFSET(H1,1,0)*10\nA7 = =A5+A6\nA8 = =H1+1\n"
      "name Moment = =NOW()\n");
  Worksheet& ws = *b.Sheet();
  // By hand: 46000, 92000, 92001, 46001, 10, 20, 30, 2.
  EXPECT_EQ(ReadFormulas(ws), "A1=46000 A2=92000 A3=92001 A4=46001 A5=10 A6=20 A7=30 A8=2 ");
  for (const char* cell : {"A1", "A2", "A3", "A4", "A5", "A6", "A7"}) EXPECT_FALSE(Kept(ws, cell)) << cell;
  EXPECT_TRUE(Kept(ws, "A8"));
  clock->SetNow(46001.0);
  ws.Range(Variant("H2"))->SetValue(5.0);
  // H2 is read by OFFSET only; no recorded read leads there.
  EXPECT_EQ(ReadFormulas(ws), "A1=46001 A2=92002 A3=92003 A4=46002 A5=10 A6=50 A7=60 A8=2 ");
  runtime::SetClock(nullptr);
}

// An add-in's function that reads cells only depends on every cell it read through the ranges
// it was given or made (Item and Offset here, a cell beside the range it was given); a change
// elsewhere keeps its result, which a read then gives without calling it. A function that
// writes a cell, or that reads in a way no range records (End), leaves nothing kept; so does a
// function that may read what no cell holds.
TEST(KeptResults, AddinFunctionsDependOnTheCellsTheyRead) {
  Book b("[Sheet1]\nA1 = 1\nA2 = 2\nC1 = 10\nC2 = 20\nC3 = 30\nE1 = 7\n");
  Worksheet& ws = *b.Sheet();
  constexpr auto cells_only = FunctionReads::CellsOnly;
  int calls = 0;
  // The first cell of each row of its range times the cell two columns right and one down.
  b.app->RegisterFunction(
      "Beside",
      [&](std::vector<Variant>& args) -> Variant {
        ++calls;
        auto* keys = dynamic_cast<Range*>(args.at(0).AsObject());
        double sum = 0;
        for (std::int32_t i = 1; i <= keys->Count(); ++i) {
          const Ref<Range> key = keys->Item(i);
          sum += CDbl(key->Value2()) * CDbl(key->Offset(1, 2)->Value2());
        }
        return sum;
      },
      cells_only);
  b.app->RegisterFunction(
      "Writes",
      [&](std::vector<Variant>& args) -> Variant {
        dynamic_cast<Range*>(args.at(0).AsObject())->Offset(0, 5)->SetValue(1.0);
        return 1.0;
      },
      cells_only);
  b.app->RegisterFunction(
      "Last",
      [&](std::vector<Variant>& args) -> Variant {
        return dynamic_cast<Range*>(args.at(0).AsObject())->End(xl::Down)->Value2();
      },
      cells_only);
  double outside = 1;
  b.app->RegisterFunction("Outside", [&](std::vector<Variant>&) -> Variant { return outside; });
  ws.Range(Variant("B5"))->SetFormula(Variant("=Beside(A1:A2)+1"));
  // By hand: 1 * C2 + 2 * C3 + 1 = 20 + 60 + 1.
  EXPECT_EQ(CDbl(ws.Range(Variant("B5"))->Value()), 81);
  EXPECT_EQ(CDbl(ws.Range(Variant("B5"))->Value()), 81);
  EXPECT_EQ(calls, 1);
  ws.Range(Variant("E1"))->SetValue(8.0);  // read by nothing
  EXPECT_EQ(CDbl(ws.Range(Variant("B5"))->Value()), 81);
  EXPECT_EQ(calls, 1);
  ws.Range(Variant("C3"))->SetValue(40.0);  // beside the range given: 20 + 80 + 1
  EXPECT_FALSE(Kept(ws, "B5"));
  EXPECT_EQ(CDbl(ws.Range(Variant("B5"))->Value()), 101);
  EXPECT_EQ(calls, 2);

  ws.Range(Variant("B6"))->SetFormula(Variant("=Writes(A1)+B5"));
  EXPECT_EQ(CDbl(ws.Range(Variant("B6"))->Value()), 102);
  EXPECT_FALSE(Kept(ws, "B6"));
  EXPECT_FALSE(Kept(ws, "B5"));  // a cell written while formulas were computed drops them all
  EXPECT_EQ(CDbl(ws.Range(Variant("F1"))->Value()), 1);

  ws.Range(Variant("B7"))->SetFormula(Variant("=Last(A1)"));
  EXPECT_EQ(CDbl(ws.Range(Variant("B7"))->Value()), 2);
  EXPECT_FALSE(Kept(ws, "B7"));
  ws.Range(Variant("A3"))->SetValue(9.0);  // the end of column A moves down
  EXPECT_EQ(CDbl(ws.Range(Variant("B7"))->Value()), 9);

  ws.Range(Variant("B8"))->SetFormula(Variant("=Outside()*2"));
  EXPECT_EQ(CDbl(ws.Range(Variant("B8"))->Value()), 2);
  outside = 4;
  EXPECT_EQ(CDbl(ws.Range(Variant("B8"))->Value()), 8);
}

// Edits that move cells or change what names and references stand for leave no result as it
// was kept: each case reads its sheet, makes the change and reads again what a host that keeps
// nothing reads, checked by hand where the change is the point.
TEST(KeptResults, StructuralChangesDropKeptResults) {
  struct Case {
    const char* what;
    const char* sheet;
    std::function<void(Book&)> change;
    const char* after;  // by hand
  } cases[] = {
      // A row inserted at 2: B2's formula moves to B3, reading the moved A3 (old A2), and
      // ROW's reference moves with its cell.
      {"insert", "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 3\nB2 = =A2*10\nB3 = =A3*100\nC1 = =ROW(A3)\n",
       [](Book& b) { b.R("A2")->EntireRow()->Insert(); }, "C1=4 B3=20 B4=300 "},
      {"delete", "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 3\nB2 = =A2*10\nB3 = =A3*100\nC1 = =ROW(A3)\n",
       [](Book& b) { b.R("A2")->EntireRow()->Delete(); }, "C1=2 B2=300 "},
      // The sheet a prefixed name is looked up on is renamed: the workbook's own name then serves.
      {"rename", "[Sheet1]\nA1 = =Sheet2!x\n[Sheet2]\nB1 = 5\nname x = =1\n",
       [](Book& b) {
         b.wb->Names()->Add(Variant("Sheet2!x"), Variant("=Sheet2!$B$1"));
         b.wb->Worksheets()->Item(Variant("Sheet1"))->Range(Variant("A1"))->Value();
         b.wb->Worksheets()->Item(Variant("Sheet2"))->SetName("Other");
       },
       "A1=1 "},
      {"a name redefined", "[Sheet1]\nA1 = 4\nA2 = 6\nB1 = =x*2\nname x = =Sheet1!$A$1\n",
       [](Book& b) { b.wb->Names()->Item(Variant("x"))->SetRefersTo(Variant("=Sheet1!$A$2")); }, "B1=12 "},
      {"a hidden row", "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 4\nB1 = =SUBTOTAL(109,A1:A3)\n",
       [](Book& b) { b.R("A2")->EntireRow()->SetHidden(true); }, "B1=5 "},
      {"a function registered", "[Sheet1]\nA1 = =Twice(3)\n",
       [](Book& b) {
         b.app->RegisterFunction("Twice",
                                 [](std::vector<Variant>& args) -> Variant { return CDbl(args.at(0)) * 2; });
       },
       "A1=6 "},
      {"a sort", "[Sheet1]\nA1 = 3\nA2 = 1\nA3 = 2\nB1 = =A1*10\nB2 = =A2*10\nB3 = =A3*10\nC1 = =B1\n",
       [](Book& b) {
         SortOptions o;
         o.key1 = b.R("A1");
         b.R("A1:B3")->Sort(o);
       },
       "B1=10 C1=10 B2=20 B3=30 "},
      {"a copy", "[Sheet1]\nA1 = 1\nA2 = 2\nB1 = =A1*10\nC1 = =B2+1\n",
       [](Book& b) { b.R("B1")->Copy(Variant(b.R("B2"))); }, "B1=10 C1=21 B2=20 "},
      {"a paste of values", "[Sheet1]\nA1 = 1\nA2 = 2\nB1 = =A2*10\n",
       [](Book& b) {
         b.R("A1")->Copy();
         b.R("A2")->PasteSpecial(Variant(xl::PasteValues));
       },
       "B1=10 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book b(c.sheet);
    Worksheet& ws = *b.wb->Worksheets()->Item(Variant(1));
    ReadFormulas(ws);
    c.change(b);
    EXPECT_EQ(ReadFormulas(ws), c.after);
    EXPECT_EQ(ReadFresh(ws), c.after);
  }
}

// A saved result computed at the first change: what read it before reads the computed value.
// A result from a function the host does not compute keeps its mark when kept. A cycle is
// never kept.
TEST(KeptResults, SavedResultsUncomputedMarksAndCycles) {
  Book b("[Sheet1]\nA1 = 5\nB1 = =A1*2\nC1 = =B1+1\nD1 = =Unknown(1)+A1\nE1 = =D1\nF1 = =G1\nG1 = =F1\n");
  Worksheet& ws = *b.Sheet();
  Cell* saved = ws.Store().Find(1, 2);
  saved->value = 99.0;
  saved->formula.get()->savedResult = true;
  b.wb->HasSavedResults = true;
  EXPECT_EQ(CDbl(b.R("C1")->Value()), 100);  // the saved 99, plus 1
  b.R("A2")->SetValue(1.0);                  // a change: the saved result is computed from now on
  EXPECT_EQ(CDbl(b.R("C1")->Value()), 11);

  for (int read = 0; read < 2; ++read) {
    bool computed = true;
    EXPECT_EQ(Describe(detail::CellResult(ws, 1, 5, &computed)),
              Describe(Variant::ErrorValue(CellError::Name)));
    EXPECT_FALSE(computed) << "read " << read;
  }
  EXPECT_TRUE(Kept(ws, "E1"));
  EXPECT_EQ(Describe(b.R("F1")->Value()), Describe(Variant::ErrorValue(CellError::Value)));
  EXPECT_FALSE(Kept(ws, "F1"));
  EXPECT_FALSE(Kept(ws, "G1"));
}

// A read of a kept result calls no function again; a full calculation computes every formula
// again, once, and keeps what it computed for the reads after it.
TEST(KeptResults, ACalculationComputesEveryFormulaAgainOnce) {
  Book b("[Sheet1]\nA1 = 2\n");
  Worksheet& ws = *b.Sheet();
  int calls = 0;
  b.app->RegisterFunction(
      "Counted",
      [&](std::vector<Variant>& args) -> Variant {
        ++calls;
        return CDbl(args.at(0)) + 1;
      },
      FunctionReads::CellsOnly);
  ws.Range(Variant("B1"))->SetFormula(Variant("=Counted(A1)"));
  ws.Range(Variant("B2"))->SetFormula(Variant("=B1*Counted(B1)"));
  EXPECT_EQ(ReadFormulas(ws), "B1=3 B2=12 ");  // 2 + 1, then 3 * (3 + 1)
  EXPECT_EQ(ReadFormulas(ws), "B1=3 B2=12 ");
  EXPECT_EQ(calls, 2);
  {
    detail::CalculationScope calculation;
    EXPECT_EQ(ReadFormulas(ws), "B1=3 B2=12 ");
  }
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(ReadFormulas(ws), "B1=3 B2=12 ");
  EXPECT_EQ(calls, 4);
}

// Random edits of two sheets whose formulas read each other's cells, through names and blocks,
// SUM, SUMIF, VLOOKUP, INDEX, IF and a chain: after every edit each formula reads what it reads
// once every kept result is dropped.
TEST(KeptResults, RandomEditsReadAsAHostThatKeepsNothing) {
  Book b("[Sheet1]\n[Sheet2]\n");
  Ref<Worksheet> s1 = b.Sheet("Sheet1"), s2 = b.Sheet("Sheet2");
  const std::vector<std::string> formulas = {"=A1+1",
                                             "=SUM(A1:A6)",
                                             "=Sheet2!A2*2",
                                             "=SUMIF(A1:A6,\">2\",B1:B6)",
                                             "=B1+C2",
                                             "=VLOOKUP(3,A1:B6,2)",
                                             "=INDEX(A1:C6,2,2)",
                                             "=IF(A3>2,C1,D1)",
                                             "=Block*2",
                                             "=SUM(Sheet2!A1:B4)",
                                             "=COUNT(A:A)",
                                             "=C3&\"x\"",
                                             "=MAX(B1:C6)-1",
                                             "=IFERROR(1/A2,-1)",
                                             "=SUMPRODUCT(A1:A3,B1:B3)"};
  std::mt19937 random(105);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto cell = [&](Worksheet& ws) { return ws.Cells(1 + pick(6), 1 + pick(4)); };
  b.wb->Names()->Add(Variant("Block"), Variant("=Sheet2!$A$1:$A$3"));
  for (int i = 0; i < 12; ++i) {
    cell(*s1)->SetFormula(
        Variant(formulas[static_cast<std::size_t>(pick(static_cast<int>(formulas.size())))]));
    cell(*s2)->SetValue(static_cast<double>(pick(5)));
  }
  for (int step = 0; step < 300; ++step) {
    Worksheet& ws = pick(3) == 0 ? *s2 : *s1;
    const int what = pick(10);
    SCOPED_TRACE("step " + std::to_string(step) + ", edit " + std::to_string(what));
    if (what < 4)
      cell(ws)->SetValue(static_cast<double>(pick(6)));
    else if (what < 7)
      cell(ws)->SetFormula(
          Variant(formulas[static_cast<std::size_t>(pick(static_cast<int>(formulas.size())))]));
    else if (what == 7)
      cell(ws)->ClearContents();
    else if (what == 8)
      ws.Range(Variant("A1:D6"))->Cells(1 + pick(6), 1)->EntireRow()->Insert();
    else
      ws.Range(Variant("A1:D6"))->Cells(1 + pick(6), 1)->EntireRow()->Delete();
    const std::string kept1 = ReadFormulas(*s1), kept2 = ReadFormulas(*s2);
    EXPECT_EQ(kept1, ReadFresh(*s1));
    EXPECT_EQ(kept2, ReadFresh(*s2));
  }
}

}  // namespace
}  // namespace platform::host::testing
