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
      // C2 moves to C3 beside the block it reads as one value: now the block's third cell.
      {"a block read as one value, its cell moved", "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 3\nC2 = =A1:A3*10\n",
       [](Book& b) { b.R("C1")->Insert(Variant(xl::ShiftDown)); }, "C3=30 "},
      // A name that is a formula keeps its text through an insert: it still sums A1:A2, now
      // empty and 1.
      {"a formula name over moved cells",
       "[Sheet1]\nA1 = 1\nA2 = 2\nB5 = =Pair\nname Pair = =SUM($A$1:$A$2)*2\n",
       [](Book& b) { b.R("A1")->EntireRow()->Insert(); }, "B6=2 "},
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

// An insert or delete of cells keeps what it cannot change, moved with its cells, and renews the
// rest: a running balance (A values, B balances) with a SUM, a COUNTBLANK, ROW() and a second
// sheet reading the balances. Each case reads everything, shifts, says what is still kept where
// it now stands and what is renewed, and reads what a host that keeps nothing reads.
TEST(KeptResults, InsertsAndDeletesKeepWhatTheyCannotChange) {
  const char* sheet =
      "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 3\nA4 = 4\nA5 = 5\nB1 = =A1\nB2 = =B1+A2\nB3 = =B2+A3\n"
      "B4 = =B3+A4\nB5 = =B4+A5\nC1 = =SUM(A1:A5)\nC2 = =COUNTBLANK(A1:A5)\nC3 = =ROW()\n"
      "C6 = =ROW()\nC7 = =B5*2\n[Sheet2]\nA1 = =Sheet1!B5+1\n";
  struct Case {
    const char* what;
    std::function<void(Book&)> shift;
    std::vector<const char*> kept, renewed;  // where the cells stand after the shift
    const char* after;                       // by hand
    const char* other;                       // Sheet2, by hand
  } cases[] = {
      // Rows in at 1: everything moves down two and keeps its value, but ROW().
      {"two rows above",
       [](Book& b) { b.R("A1:A2")->EntireRow()->Insert(); },
       {"B3", "B4", "B5", "B6", "B7", "C3", "C4", "C9"},
       {"C5", "C8"},
       "B3=1 C3=15 B4=3 C4=0 B5=6 C5=5 B6=10 B7=15 C8=8 C9=30 ",
       "A1=16 "},
      // A row in at 3: the balances from there read the moved values (B4 = B2 + A4 = 3 + 3, as
      // B3 was B2 + A3) and keep theirs; the blocks of the SUM and the COUNTBLANK take the new row
      // in (one blank now), and ROW() at and below it moves.
      {"a row inside",
       [](Book& b) { b.R("A3")->EntireRow()->Insert(); },
       {"B1", "B2", "B4", "B5", "B6", "C8"},
       {"C1", "C2", "C4", "C7"},
       "B1=1 C1=15 B2=3 C2=1 B4=6 C4=4 B5=10 B6=15 C7=7 C8=30 ",
       "A1=16 "},
      // A row in below everything the formulas read: all stays, ROW() below moves on.
      {"a row below",
       [](Book& b) { b.R("A6")->EntireRow()->Insert(); },
       {"B1", "B2", "B3", "B4", "B5", "C1", "C2", "C3", "C8"},
       {"C7"},
       "B1=1 C1=15 B2=3 C2=0 B3=6 C3=3 B4=10 B5=15 C7=7 C8=30 ",
       "A1=16 "},
      // Cells in at A3 and B3 only, shifted down: column C stays where it is (ROW() too), the
      // balances from B3 on move down one keeping their values, the blocks gain a cell.
      {"a band inside",
       [](Book& b) { b.R("A3:B3")->Insert(Variant(xl::ShiftDown)); },
       {"B1", "B2", "B4", "B5", "B6", "C3", "C6", "C7"},
       {"C1", "C2"},
       "B1=1 C1=15 B2=3 C2=1 C3=3 B4=6 B5=10 B6=15 C6=6 C7=30 ",
       "A1=16 "},
      // Row 3 out: 1 + 2 + 4 + 5 in the SUM; the balance read from it gives #REF!, and so does
      // what reads that, down to the second sheet.
      {"a deleted cell's readers",
       [](Book& b) { b.R("A3")->EntireRow()->Delete(); },
       {"B1", "B2"},
       {"C1", "C2", "B3", "B4", "C5", "C6"},
       "B1=1 C1=12 B2=3 C2=0 B3=#REF! B4=#REF! C5=5 C6=#REF! ",
       "A1=#REF! "},
      // A column in at B: the formulas move right keeping their values, and ROW(), a value of
      // its place, is computed again.
      {"a column inserted",
       [](Book& b) { b.R("B1")->EntireColumn()->Insert(); },
       {"C1", "C2", "C3", "C4", "C5", "D1", "D2", "D7"},
       {"D3", "D6"},
       "C1=1 D1=15 C2=3 D2=0 C3=6 D3=3 C4=10 C5=15 D6=6 D7=30 ",
       "A1=16 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book b(sheet);
    Worksheet& ws = *b.Sheet("Sheet1");
    Worksheet& other = *b.Sheet("Sheet2");
    ws.Activate();
    EXPECT_EQ(ReadFormulas(ws), "B1=1 C1=15 B2=3 C2=0 B3=6 C3=3 B4=10 B5=15 C6=6 C7=30 ");
    EXPECT_EQ(ReadFormulas(other), "A1=16 ");
    c.shift(b);
    for (const char* cell : c.kept) EXPECT_TRUE(Kept(ws, cell)) << cell;
    for (const char* cell : c.renewed) EXPECT_FALSE(Kept(ws, cell)) << cell;
    EXPECT_EQ(ReadFormulas(ws), c.after);
    EXPECT_EQ(ReadFormulas(other), c.other);
    EXPECT_EQ(ReadFresh(ws), c.after);
    EXPECT_EQ(ReadFresh(other), c.other);
  }
}

// A write after an insert or delete finds the kept results that read the written cell where
// they now stand, through a cell, a column's block and a block wider than many columns.
TEST(KeptResults, AWriteAfterAShiftRenewsWhatReadsTheMovedCell) {
  const char* sheet =
      "[Sheet1]\nA1 = 1\nA2 = 2\nA3 = 3\nB1 = =A1\nB2 = =B1+A2\nB3 = =B2+A3\nC1 = =SUM(A2:A3)\n"
      "C2 = =SUM(A3:T3)\nC4 = =A1*2\n";
  struct Case {
    const char* what;
    std::function<void(Book&)> shift;
    const char* written;  // old A3, where it now stands
    std::vector<const char*> renewed, kept;
    const char* after;  // by hand, with the written cell 30
  } cases[] = {
      // 1 + 2 + 30 for the balance, 2 + 30 and 30 + 33 for the sums.
      {"a row in above",
       [](Book& b) { b.R("A1")->EntireRow()->Insert(); },
       "A4",
       {"B4", "C2", "C3"},
       {"B2", "B3", "C5"},
       "B2=1 C2=32 B3=3 C3=63 B4=33 C5=2 "},
      {"a column in before",
       [](Book& b) { b.R("A1")->EntireColumn()->Insert(); },
       "B3",
       {"C3", "D1", "D2"},
       {"C1", "C2", "D4"},
       "C1=1 D1=32 C2=3 D2=63 C3=33 D4=2 "},
      // Columns A and B down one from row 1: the wide block stays where it was (2 + 3 in it now).
      {"a band in above",
       [](Book& b) { b.R("A1:B1")->Insert(Variant(xl::ShiftDown)); },
       "A4",
       {"B4", "C1"},
       {"B2", "B3", "C2", "C4"},
       "C1=32 B2=1 C2=5 B3=3 B4=33 C4=2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book b(sheet);
    Worksheet& ws = *b.Sheet();
    // By hand: 1 3 6, 2 + 3, 3 + 6, 2.
    EXPECT_EQ(ReadFormulas(ws), "B1=1 C1=5 B2=3 C2=9 B3=6 C4=2 ");
    c.shift(b);
    ReadFormulas(ws);
    b.R(c.written)->SetValue(30.0);
    for (const char* cell : c.renewed) EXPECT_FALSE(Kept(ws, cell)) << cell;
    for (const char* cell : c.kept) EXPECT_TRUE(Kept(ws, cell)) << cell;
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

// Random edits, inserts and deletes (rows and columns, whole or a band) of two sheets whose
// formulas read each other's cells: values in A1:D6, formulas reading them in column E, formulas
// reading those in column F, some depending on where they stand (ROW, a block read as one value)
// or on names. After every step each formula reads what it reads once every kept result is dropped.
TEST(KeptResults, RandomShiftsReadAsAHostThatKeepsNothing) {
  Book b("[Sheet1]\n[Sheet2]\n");
  Ref<Worksheet> s1 = b.Sheet("Sheet1"), s2 = b.Sheet("Sheet2");
  const std::vector<std::string> first = {"=A1+1",
                                          "=B1+C2",
                                          "=SUM(A1:A6)",
                                          "=SUM(B2:C4)*2",
                                          "=ROW()",
                                          "=ROW(C3)*10+ROWS(B2:C4)",
                                          "=INDEX(A1:C6,2,3)",
                                          "=MATCH(2,A1:A6,0)",
                                          "=COUNTBLANK(A2:D5)",
                                          "=Sheet2!B2*2",
                                          "=SUM(Sheet1!A1:B4)",
                                          "=Sheet1!C3+Sheet1!D1",
                                          "=Block+1",
                                          "=Pair-A2",
                                          "=A1:A6*2",
                                          "=COUNT(B:B)",
                                          "=IF(A3>2,C1,D4)"};
  const std::vector<std::string> second = {"=E1*2",        "=SUM(E1:E6)", "=E3+Sheet2!E2",
                                           "=Sheet1!E4-1", "=E1:E8+1",    "=ROW()+E2"};
  std::mt19937 random(1055);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto one = [&](const std::vector<std::string>& list) {
    return Variant(list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))]);
  };
  auto write = [&](Worksheet& ws) {
    const int kind = pick(3);
    if (kind == 0)
      ws.Cells(1 + pick(6), 1 + pick(4))->SetValue(static_cast<double>(pick(5)));
    else
      ws.Cells(1 + pick(8), 4 + kind)->SetFormula(one(kind == 1 ? first : second));
  };
  b.wb->Names()->Add(Variant("Block"), Variant("=Sheet1!$B$2"));
  // A name that is a formula: an insert or delete leaves its text as it is.
  b.wb->Names()->Add(Variant("Pair"), Variant("=SUM($A$1:$B$2)*2"));
  for (Worksheet* ws : {s1.get(), s2.get()}) {
    for (std::int32_t r = 1; r <= 6; ++r)
      for (std::int32_t c = 1; c <= 4; ++c) ws->Cells(r, c)->SetValue(static_cast<double>(pick(5)));
    for (std::int32_t r = 1; r <= 8; ++r) {
      ws->Cells(r, 5)->SetFormula(one(first));
      ws->Cells(r, 6)->SetFormula(one(second));
    }
  }
  for (int step = 0; step < 300; ++step) {
    Worksheet& ws = pick(2) == 0 ? *s2 : *s1;
    const int what = pick(12);
    SCOPED_TRACE("step " + std::to_string(step) + ", edit " + std::to_string(what));
    const Ref<Range> at = ws.Cells(1 + pick(8), 1 + pick(6));
    // A band of one or two cells beside the one picked.
    const Ref<Range> band = at->Resize(Variant(1 + pick(2)), Variant(1 + pick(2)));
    if (what < 5)
      write(ws);
    else if (what == 5)
      at->EntireRow()->Insert();
    else if (what == 6)
      at->EntireRow()->Delete();
    else if (what == 7)
      at->EntireColumn()->Insert();
    else if (what == 8)
      at->EntireColumn()->Delete();
    else if (what == 9)
      band->Insert(Variant(pick(2) == 0 ? xl::ShiftDown : xl::ShiftToRight));
    else
      band->Delete(Variant(pick(2) == 0 ? xl::ShiftUp : xl::ShiftToLeft));
    const std::string kept1 = ReadFormulas(*s1), kept2 = ReadFormulas(*s2);
    // Now and then only: what a host that keeps nothing reads starts the keep afresh.
    if (pick(3) != 0) continue;
    EXPECT_EQ(kept1, ReadFresh(*s1));
    EXPECT_EQ(kept2, ReadFresh(*s2));
  }
}
}  // namespace
}  // namespace platform::host::testing

namespace platform::host::testing {
namespace {

// Four sheets, each with a running balance down column B over its values in column A and a
// column C reading the next sheet's balance: hundreds of kept results a sheet, each edit of a
// value dropping the balances below it, which the next read keeps again in the places freed.
// Between the checks the kept results live through many inserts, deletes and such edits; at
// each check every formula reads what it reads once every kept result is dropped.
TEST(KeptResults, ManySheetsManyShiftsAndKeepsAgainReadAsAHostThatKeepsNothing) {
  constexpr std::int32_t kRows = 200;
  Book b("[S1]\n[S2]\n[S3]\n[S4]\n");
  std::vector<Ref<Worksheet>> sheets;
  for (const char* name : {"S1", "S2", "S3", "S4"}) sheets.push_back(b.Sheet(name));
  std::mt19937 random(1057);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Worksheet& ws = *sheets[i];
    const std::string next = "S" + std::to_string((i + 1) % sheets.size() + 1);
    for (std::int32_t r = 1; r <= kRows; ++r) ws.Cells(r, 1)->SetValue(static_cast<double>(pick(9)));
    ws.Cells(1, 2)->SetFormula(Variant("=A1"));
    ws.Range(Variant("B2:B" + std::to_string(kRows)))->SetFormula(Variant("=B1+A2"));
    ws.Range(Variant("C1:C" + std::to_string(kRows)))->SetFormula(Variant("=" + next + "!B1*2"));
  }
  auto read_all = [&] {
    std::string out;
    for (const Ref<Worksheet>& ws : sheets) out += ReadFormulas(*ws) + "| ";
    return out;
  };
  read_all();
  for (int step = 0; step < 40; ++step) {
    Worksheet& ws = *sheets[static_cast<std::size_t>(pick(static_cast<int>(sheets.size())))];
    const int what = pick(8);
    SCOPED_TRACE("step " + std::to_string(step) + ", edit " + std::to_string(what));
    const Ref<Range> at = ws.Cells(1 + pick(kRows), 1);
    if (what < 3)
      at->SetValue(static_cast<double>(pick(9)));
    else if (what == 3)
      at->EntireRow()->Insert();
    else if (what == 4)
      at->EntireRow()->Delete();
    else if (what == 5)
      at->Resize(Variant(1 + pick(3)), Variant(2))->Insert(Variant(xl::ShiftDown));
    else if (what == 6)
      at->Resize(Variant(1 + pick(3)), Variant(2))->Delete(Variant(xl::ShiftUp));
    else
      at->Offset(0, 2)->Insert(Variant(xl::ShiftToRight));
    const std::string kept = read_all();
    if (step % 10 != 9) continue;
    detail::DropKeptResults();
    EXPECT_EQ(kept, read_all());
  }
}

}  // namespace
}  // namespace platform::host::testing
