#include "platform/host/cell_store.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "host_test_support.h"

namespace platform::host {
namespace {

using namespace platform::automation;

// The column read back as rows and values, beside a plain map that went through the same edits.
std::map<std::int32_t, double> Contents(const Column& col) {
  std::map<std::int32_t, double> out;
  std::int32_t previous = 0;
  for (const auto& [row, cell] : col) {
    EXPECT_GT(static_cast<std::int32_t>(row), previous) << "rows out of order";
    previous = row;
    out[row] = cell.value.AsDouble();
  }
  return out;
}

// Random stores, erasures and shifts over a few thousand rows, with runs split, emptied and
// made again; every cell keeps its row and its address, and a lookup finds each.
TEST(Column, KeepsRowsThroughStoresErasuresAndShifts) {
  std::mt19937 random(34);
  for (const std::int32_t span : {50, 600, 5000}) {
    Column col;
    std::map<std::int32_t, double> model;
    std::map<std::int32_t, const Cell*> where;
    auto row_in = [&] { return std::uniform_int_distribution<std::int32_t>(1, span)(random); };
    for (int step = 0; step < 3000; ++step) {
      const int what = std::uniform_int_distribution<int>(0, 9)(random);
      const std::int32_t row = row_in();
      if (what < 6) {
        const double v = step;
        Cell& c = col[row];
        c.value = Variant(v);
        model[row] = v;
        where[row] = &c;
      } else if (what < 8) {
        EXPECT_EQ(col.erase(row), model.erase(row));
        where.erase(row);
      } else {
        // Rows `row`..`row + n - 1` go, or `n` rows come in at `row`.
        const std::int32_t n = std::uniform_int_distribution<std::int32_t>(1, 40)(random);
        const bool insert = what == 8;
        std::map<std::int32_t, double> moved;
        std::map<std::int32_t, const Cell*> moved_at;
        for (const auto& [r, v] : model) {
          if (!insert && r >= row && r < row + n) continue;
          const std::int32_t to = r >= row ? r + (insert ? n : -n) : r;
          moved[to] = v;
          moved_at[to] = where[r];
        }
        if (!insert) col.erase(col.lower_bound(row), col.upper_bound(row + n - 1));
        col.ShiftFrom(row, insert ? n : -n);
        model = std::move(moved);
        where = std::move(moved_at);
      }
      if (step % 499 == 0) {
        ASSERT_EQ(Contents(col), model) << "span " << span << " step " << step;
      }
    }
    ASSERT_EQ(Contents(col), model);
    ASSERT_EQ(col.size(), model.size());
    for (const auto& [r, cell] : where) {
      const auto it = col.find(r);
      ASSERT_NE(it, col.end()) << r;
      EXPECT_EQ(&it->second, cell) << "cell at row " << r << " moved in memory";
    }
  }
}

TEST(Column, CopyIsItsOwnAndMoveKeepsRows) {
  Column col;
  for (std::int32_t r = 1; r <= 1000; ++r) col[r * 2].value = Variant(double(r));
  Column copy(col);
  col.ShiftFrom(1, 5);  // the copy does not move with it
  EXPECT_EQ(copy.find(2)->second.value.AsDouble(), 1.0);
  EXPECT_EQ(copy.find(2000)->second.value.AsDouble(), 1000.0);
  EXPECT_EQ(col.find(7)->second.value.AsDouble(), 1.0);
  Column moved(std::move(col));
  moved.erase(moved.lower_bound(997), moved.upper_bound(999));  // rows 997 and 999 go
  moved.ShiftFrom(1000, -3);
  EXPECT_EQ(moved.find(995)->second.value.AsDouble(), 495.0);
  EXPECT_EQ(moved.find(997), moved.end());
  EXPECT_EQ(moved.find(998)->second.value.AsDouble(), 498.0);  // from row 1001
  EXPECT_EQ(moved.size(), 998u);
  copy = moved;
  EXPECT_EQ(Contents(copy), Contents(moved));
  copy.clear();
  EXPECT_TRUE(copy.empty());
  copy[3].value = Variant(1.0);
  EXPECT_EQ(copy.begin()->first, 3);
}

// Walks forwards and backwards agree with the rows held, an iterator goes on past cells stored
// and erased around it, and rows far past the small grid are kept.
TEST(Column, IteratorsWalkBothWaysAndOutliveOtherChanges) {
  Column col;
  const std::vector<std::int32_t> rows = {1, 2, 3, 70, 71, 65536, 65537, 1048576};
  for (std::int32_t r : rows) col[r].value = Variant(double(r));
  std::vector<std::int32_t> back;
  for (auto it = col.end(); it != col.begin();) back.insert(back.begin(), (--it)->first);
  EXPECT_EQ(back, rows);
  EXPECT_EQ(std::prev(col.lower_bound(70))->first, 3);
  EXPECT_EQ(col.upper_bound(65536)->first, 65537);
  auto it = col.find(3);
  col[4].value = Variant(4.0);  // a neighbour joins the block of rows 1..3
  col.erase(70);
  ++it;
  EXPECT_EQ(it->first, 4);
  EXPECT_EQ((++it)->first, 71);
  it = col.erase(it);
  EXPECT_EQ(it->first, 65536);
  col.ShiftFrom(65536, -65000);
  EXPECT_EQ(col.find(536)->second.value.AsDouble(), 65536.0);
  EXPECT_EQ(col.find(1048576 - 65000)->second.value.AsDouble(), 1048576.0);
  EXPECT_EQ(col.size(), 7u);
  col.erase(col.begin(), col.end());
  EXPECT_TRUE(col.empty());
  EXPECT_EQ(col.begin(), col.end());
}

// A block fill makes the rows that hold no cell, with the style given, and leaves every stored
// cell where it is, as it is.
TEST(Column, FillMakesOnlyTheMissingCells) {
  Column col;
  col[3].value = Variant(3.0);
  col[5].value = Variant(5.0);
  col[5].style = 2;
  const Cell* three = col.At(3);
  col.Fill(1, 8, 7);
  EXPECT_EQ(col.size(), 8u);
  EXPECT_EQ(col.At(3), three);
  EXPECT_EQ(col.At(3)->value.AsDouble(), 3.0);
  EXPECT_EQ(col.At(5)->style, 2u);
  std::vector<std::int32_t> rows;
  for (const auto& [row, cell] : col) {
    rows.push_back(row);
    if (row != 3 && row != 5) {
      EXPECT_FALSE(cell.HasContent()) << row;
      EXPECT_EQ(cell.style, 7u) << row;
    }
  }
  EXPECT_EQ(rows, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // A gap made again is filled again, joining the cells on both sides; past the grid's
  // first length too.
  col.erase(4);
  col.Fill(2, 6, 9);
  EXPECT_EQ(col.size(), 8u);
  EXPECT_EQ(col.At(4)->style, 9u);
  EXPECT_EQ(col.At(2)->style, 7u);
  EXPECT_EQ(std::next(col.find(3))->first, 4);
  col.Fill(1048570, 1048576, 1);
  EXPECT_EQ(col.size(), 15u);
  EXPECT_EQ(std::prev(col.end())->first, 1048576);
}

// The formulas of a sheet are listed again after any formula is made, moved or dropped.
// Reading a column the store lacks makes none; a walk over a column goes on to its end while
// the store makes more columns (as a formula computed on the way may make a cell elsewhere).
TEST(CellStore, LookUpsMakeNoColumnAndWalksOutliveNewColumns) {
  CellStore store;
  for (std::int32_t row = 1; row <= 40; ++row) store.Touch(row, 1).value = Variant(double(row));
  const CellStore& reading = store;
  EXPECT_TRUE(reading.ColumnCells(500).empty());
  EXPECT_EQ(store.LastColumnHeld(), 1);
  std::vector<std::int32_t> rows;
  std::int32_t grown = 2;
  for (auto it = reading.ColumnCells(1).begin(); it != reading.ColumnCells(1).end(); ++it) {
    rows.push_back(it->first);
    store.Touch(1, grown).value = Variant(1.0);  // a new column each step, moving none
    grown += 7;
  }
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows.back(), 40);
  EXPECT_EQ(store.LastColumnHeld(), grown - 7);
}

TEST(CellStore, FormulasFollowEveryChange) {
  testing::Book b("[Data]\nA1 = 1\n");
  CellStore& store = b.Sheet("Data")->Store();
  EXPECT_EQ(store.FormulaCount(), 0u);
  b.R("B1")->SetFormula("=A1+1");
  b.R("B2")->SetFormula("=A1+2");
  EXPECT_EQ(store.FormulaCount(), 2u);
  b.R("B1")->Copy(b.R("C5"));  // =B5+1
  EXPECT_EQ(store.FormulaCount(), 3u);
  b.R("B2")->ClearContents();
  b.R("B3")->SetFormula("=A1*2");
  EXPECT_EQ(store.FormulaCount(), 3u);
  b.R("1:1")->Delete();
  EXPECT_EQ(store.FormulaCount(), 2u);
  EXPECT_EQ(b.R("C4")->Formula().AsString(), "=B4+1");
  EXPECT_EQ(b.R("B2")->Formula().AsString(), "=#REF!*2");
}

// An insert moves the formulas it must however their cells came by them: typed, sorted into
// other rows, copied, on a copy of the sheet and on another sheet naming the edited one. Each
// formula shows after the insert what it showed before (the sort gives A 1 2 3, so B 10 20 30,
// C1 60; Other!A1 is Data!B3, 30, and A2 30 + 60), and the copy of the sheet keeps its own.
TEST(CellStore, AnInsertMovesTheFormulasOfSortedCopiedAndOtherSheets) {
  testing::Book b(
      "[Data]\nA1 = 3\nA2 = 1\nA3 = 2\nB1 = =A1*10\nB2 = =A2*10\nB3 = =A3*10\nC1 = =SUM(B1:B3)\n"
      "[Other]\nA1 = =Data!B3\nA2 = =A1+Data!C1\n");
  Ref<Worksheet> data = b.Sheet("Data"), other = b.Sheet("Other");
  auto at = [](const Ref<Worksheet>& ws, const char* a) { return ws->Range(Variant(a)); };
  SortOptions o;
  o.key1 = at(data, "A1");
  at(data, "A1:B3")->Sort(o);
  at(data, "B1")->Copy(at(data, "D5"));  // =C5*10, 0
  data->Copy(Variant(), Variant(data));
  Ref<Worksheet> copy = b.Sheet("Data (2)");
  data->Range(Variant("2:2"))->EntireRow()->Insert();
  const struct {
    const Ref<Worksheet>* sheet;
    const char *cell, *formula;
    double value;
  } cases[] = {
      {&data, "B1", "=A1*10", 10},       {&data, "B3", "=A3*10", 20}, {&data, "B4", "=A4*10", 30},
      {&data, "C1", "=SUM(B1:B4)", 60},  {&data, "D6", "=C6*10", 0},  {&other, "A1", "=Data!B4", 30},
      {&other, "A2", "=A1+Data!C1", 90}, {&copy, "B3", "=A3*10", 30}, {&copy, "C1", "=SUM(B1:B3)", 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(CStr(at(*c.sheet, c.cell)->Formula()), c.formula);
    EXPECT_EQ(CDbl(at(*c.sheet, c.cell)->Value()), c.value);
  }
  EXPECT_EQ(data->Store().FormulaCount(), 5u);
  EXPECT_EQ(copy->Store().FormulaCount(), 5u);
}

}  // namespace
}  // namespace platform::host
