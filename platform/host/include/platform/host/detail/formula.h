// Formulas inside the host: parsing (A1 and R1C1), the text read back, evaluation on read and
// the adjustment of references when cells are inserted, deleted or copied.
//
// A formula keeps its references as a list of target blocks in sheet coordinates, with the
// absolute/relative flag of every edge. Relative parts are stored as the cells they point at,
// so moving the formula cell changes nothing and a structural edit only rewrites the blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/cell_store.h"
#include "platform/host/fwd.h"

namespace platform::host {

struct FormulaRef {
  enum Kind : std::uint8_t { CellRef, AreaRef, RowsRef, ColumnsRef };
  Rect rect;
  bool absTop = false, absLeft = false, absBottom = false, absRight = false;
  Kind kind = CellRef;
  bool invalid = false;              // its cells were deleted: #REF!
  host::Worksheet* sheet = nullptr;  // null: the formula's own sheet
};

// A parsed formula is shallow by construction: a run of operators of one precedence level is
// one Binary node, a run of signs or of "%" one node, and only parentheses and function calls
// (at most kMaxFormulaNesting of them) nest. Whatever walks the tree may recurse.
struct FormulaNode {
  enum class Kind : std::uint8_t {
    Number,
    Text,
    Bool,
    Error,
    Ref,
    Name,
    Sign,
    Percent,
    Binary,
    Call,
    Paren,
    Missing,
    Array  // an array of constants ({1,2;3,4}): its elements row by row in args, `number` columns
  };
  Kind kind = Kind::Missing;
  double number = 0;
  // Text literal, name or function name; for Sign the signs as written ("-+-"), for Percent
  // its "%"s, for Binary one operator code per gap between its operands.
  std::string text;
  std::string prefix;  // "Book.xla!" before a function, "Sheet1!" before a name
  std::int32_t ref = -1;
  std::vector<FormulaNode> args;
};

class Formula {
 public:
  FormulaNode root;
  std::vector<FormulaRef> refs;
  // The cell's value is the result saved with the file it came from: shown as it is until a
  // calculation computes the formula (see CalculateSaved).
  bool savedResult = false;
};

namespace detail {

// The host refuses a formula longer than this many characters ...
constexpr std::size_t kMaxFormulaLength = 8192;
// ... or with more than this many levels of parentheses and function calls open at once.
constexpr int kMaxFormulaNesting = 64;

// 1004 when the formula text "=..." is longer or nested deeper than the host allows.
void CheckFormulaLimits(std::string_view text);

// Parses "=..." written into (row, column) of `ws`; 1004 when the text is no formula.
// `local` reads the regional decimal and list separators.
std::unique_ptr<Formula> ParseFormula(std::string_view text, Worksheet& ws, std::int32_t row,
                                      std::int32_t column, std::int32_t style, bool local = false);
// The formula's text as the host shows it from (row, column) of `ws`.
std::string FormulaText(const Formula& f, const Worksheet& ws, std::int32_t row, std::int32_t column,
                        std::int32_t style, bool local = false);

// What a cell shows: its constant, or its formula's result (a cycle gives #VALUE!). Chains
// of cells referring to one another are computed bottom-up with a stack of their own, so a
// chain as long as the sheet needs no deep recursion.
platform::automation::Variant CellResult(Worksheet& ws, std::int32_t row, std::int32_t column);
// The same, with `computed` false when the result came from a function the host does not
// compute (an add-in's that is not registered, or one it lacks), in the cell's formula or in
// the cells and names it reads: such a result is no value to save.
platform::automation::Variant CellResult(Worksheet& ws, std::int32_t row, std::int32_t column,
                                         bool* computed);

// The functions the host computes itself, in alphabetical order.
std::vector<std::string> BuiltinFunctionNames();

// What a calculation leaves of the saved results: formulas whose functions the host does not
// compute (neither a built-in nor one an add-in registered) keep them.
struct SavedResults {
  std::int64_t kept = 0;                         // formulas that keep their saved results
  std::int64_t uncomputed = 0;                   // formulas without one that show #NAME? (with `all`)
  std::vector<std::string> functions;            // the functions they use, as first written
  std::vector<std::string> uncomputedFunctions;  // those the formulas without one use
};
// A calculation of the workbook: every formula cell that shows a saved result and that the
// host can compute is computed from now on. With `all` the formulas without a saved result
// that use such functions are counted too.
SavedResults CalculateSaved(Workbook& wb, bool all = false);
// Cells of `ws` changed, where is not said (an insert, delete, sort or paste): the workbooks of
// its application calculate before they next show a saved result, and no result of a formula
// is kept any more.
void NoteCellsChanged(Worksheet& ws);

// A formula's result is kept across reads until a cell or name it reads changes: a change
// drops the results that read the cells changed, and those that read them in turn. A write of
// cells that says where is made between a CellsWrite and its Done; a change of anything else a
// result may depend on (names, sheets, workbooks, registered functions, hidden rows) drops
// every kept result (DropKeptResults). Cells changed in any other way (the store handing out
// cells to change without a Done after it) drop them all at the next read.
class CellsWrite {
 public:
  CellsWrite() noexcept;  // before the cells change
  // The cells of `areas` changed: their values or formulas (`contents`; the saved results then
  // fall due, as NoteCellsChanged makes them), or only their formats.
  void Done(Worksheet& ws, const std::vector<Rect>& areas, bool contents = true);

 private:
  std::uint64_t since_;
};
void DropKeptResults();
// Whether a result of the cell is kept (for tests of what a change drops).
bool HasKeptResult(Worksheet& ws, std::int32_t row, std::int32_t column);
// An add-in's worksheet function computing a formula reads cells through ranges: the blocks of
// each range made while it runs are what the formula read (a range's constructor tells them).
// A read that goes beyond the cells of its range (End, CurrentRegion, UsedRange, a shown text
// that depends on the column's width) cannot be recorded so: the formula is then computed on
// every read.
void NoteRangeRead(Worksheet* ws, const std::vector<Rect>& areas);
void NoteUnrecordedRead();

// Keeps the results computed while it lives, so that a read of many cells (a block's values)
// computes each cell it depends on once. Without `keepReads` it keeps only the results of cells
// that others read, not those of the cells read from outside: a read of every formula once (a
// save) then keeps what a later formula needs and no more.
class ReadScope {
 public:
  explicit ReadScope(bool keepReads = true);
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  void* state_ = nullptr;  // the scope's own state when it is the outermost read
};

// The reads of a full calculation, one formula cell after another: each formula is computed
// once, what it reads first, as long as no cell changes. A read leaves the next none of the
// results that may differ with the way they were reached or the moment (those that met a
// cycle, the depth bound or NOW), so every read gives what it gives on its own.
class CalculationScope {
 public:
  CalculationScope();
  ~CalculationScope();
  CalculationScope(const CalculationScope&) = delete;
  CalculationScope& operator=(const CalculationScope&) = delete;

 private:
  void* state_ = nullptr;  // the scope's own state when it is the outermost read
};

// Writes one formula into every cell of a block, relative references following each cell.
void WriteFormulaBlock(Worksheet& ws, const Rect& a, const std::string& text, std::int32_t style, bool local);

// Moves the relative parts of every reference by (rows, columns), as a copy does; a part
// pushed off the grid makes the reference #REF!.
void OffsetRelative(Formula& f, std::int32_t rows, std::int32_t columns);
// Forces every reference absolute or relative (xl::Absolute .. xl::Relative); 0 keeps them.
void SetAbsolute(Formula& f, std::int32_t mode);

// A shift of cells: `vertical` moves cells up or down within the columns [bandLo, bandHi];
// otherwise left or right within the rows [bandLo, bandHi]. `count` lines at `at` are
// inserted or deleted.
struct CellShift {
  bool vertical = true;
  bool insert = true;
  std::int32_t at = 1, count = 1;
  std::int32_t bandLo = 1, bandHi = 1;
};
// Moves a block referred to by a formula, a name or a format; false when all its cells go.
bool AdjustRect(Rect& r, const CellShift& s);
// An insert or delete of cells, begun before the cells move. At its end a kept result whose
// value cannot change by it moves with its cell and what it read moves as references do; one
// whose cell goes, whose blocks gain, lose or reorder cells, or whose value depends on where
// things stand (or on names) is dropped with every result that read it. The saved results fall
// due, as NoteCellsChanged makes them. When cells changed before unannounced, or the shift is
// made while formulas are computed, every kept result goes.
class CellsShift {
 public:
  CellsShift() noexcept;
  void Done(Worksheet& ws, const CellShift& s);

 private:
  std::uint64_t since_;
};
// Adjusts every formula, name and conditional format of the application that refers to
// cells of `sheet`.
void AdjustReferences(Application* app, Worksheet& sheet, const CellShift& s);
// Turns every formula reference to `sheet` into #REF! (the sheet is going away).
void InvalidateSheetReferences(Application* app, const Worksheet& sheet);

}  // namespace detail
}  // namespace platform::host
