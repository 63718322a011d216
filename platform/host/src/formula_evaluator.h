// The evaluator of the host's formulas, whose definitions two files share: formula_eval.cpp
// (values, references, names, operators and calls) and formula_functions.cpp (the functions the
// host computes itself, with their arguments and helpers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula_internal.h"
#include "internal.h"
#include "platform/host/address.h"

namespace platform::host::detail {

constexpr int kMaxDepth = 400;     // cells and names computed inside one another
constexpr int kMaxNesting = 2048;  // formula levels being computed at once

inline Variant Err(platform::automation::CellError e) { return Variant::ErrorValue(e); }

// A value, or a reference (a sheet's rectangle) where the formula may take one.
struct Val {
  Variant v;
  bool isRef = false;
  Worksheet* sheet = nullptr;
  Rect rect{};
};

// Computes one formula as it stands in (row, col) of `ws`.
class Evaluator {
 public:
  Evaluator(const Formula& f, Worksheet& ws, std::int32_t row, std::int32_t col)
      : f_(f), ws_(ws), row_(row), col_(col) {}

  Variant Run() { return Scalar(Eval(f_.root)); }

  // A text as a number the way arithmetic, criteria and VALUE read it under the regional
  // settings: a number with thousands separators, a percentage, a currency amount, a date, a
  // time, or a date with a time (formula_text_numbers.cpp).
  static std::optional<double> TextNumber(std::string_view text);
  // Texts that are a date (perhaps with a time), and a time (perhaps with a date), so read.
  static bool DateText(std::string_view text);
  static bool TimeText(std::string_view text);

 private:
  Variant Scalar(const Val& v);

  [[gnu::noinline]] Val RefVal(const FormulaRef& r);

  // The cells a name refers to from this cell: its relative parts, kept counted from A1 as the
  // file stores them, count from here (its R1C1 form read from here gives them).
  [[gnu::noinline]] Rect FromHere(const Name& name) const;

  [[gnu::noinline]] Val NameVal(const Node& n);

 public:
  Val Eval(const Node& n);

 private:
  // The cases of Eval with locals of their own stay out of line: every level of a formula
  // passes through Eval, so its frame is kept small.
  [[gnu::noinline]] static Val Constant(const Node& n);
  [[gnu::noinline]] Variant Signed(const Node& n);
  static Variant SignedValue(const Node& n, const Variant& x);
  [[gnu::noinline]] Variant Operators(const Node& n);

  // A value as a number for arithmetic: empty is 0, logical values 0/1, numeric texts count.
  static bool Number(const Variant& v, double& out);

  static std::string Text(const Variant& v);

  static Variant Checked(double x);

  // Ordering of the host: numbers < texts < logical values; texts without regard to case.
  static int Rank(const Variant& v);
  static int CompareValues(Variant a, Variant b);

  static Variant Binary(char op, const Variant& a, const Variant& b);

  // The numbers of the aggregate functions: in ranges only numbers count, direct logical
  // values and numeric texts count too; an error stops with that error.
  bool Collect(const Node& call, std::vector<double>& out, Variant& error, bool skipErrors);

  // Functions: the built-ins of kBuiltins, else those the add-ins registered. Each part with
  // locals of its own stays out of line, as in Eval.
  [[gnu::noinline]] Variant Call(const Node& n);
  // The built-ins that give a reference (INDEX, OFFSET, ...): the parser wrote their names in
  // capitals. Told apart in Eval without a frame of their own, as every call passes there.
  [[gnu::noinline]] static const Builtin* Referring(const Node& n);
  [[gnu::noinline]] Val Refer(const Node& n);

  // The numbers of an aggregate's arguments reduced to its result; an error among them is
  // the result unless `skipErrors`.
  template <class Reduce>
  Variant Aggregate(const Node& n, bool skipErrors, Reduce reduce);

  // A value as a number; else the error that stops the function (#VALUE! for no number).
  static bool Operand(const Variant& x, double& d, Variant& error);

 public:
  // The built-in functions (their argument counts checked by Call).
  [[gnu::noinline]] Variant Sum(const Node& n);
  [[gnu::noinline]] Variant Min(const Node& n);
  [[gnu::noinline]] Variant Max(const Node& n);
  [[gnu::noinline]] Variant Average(const Node& n);
  [[gnu::noinline]] Variant Count(const Node& n);

  [[gnu::noinline]] Variant Abs(const Node& n);

  [[gnu::noinline]] Variant Round(const Node& n);

  [[gnu::noinline]] Variant If(const Node& n);

  Variant IsError(const Node& n);
  Variant IsNumber(const Node& n);
  Variant NotAvailable(const Node&);
  Variant True(const Node&);
  Variant False(const Node&);

  // ---- Arguments of the functions below.
  static bool Given(const Node& n, std::size_t i);
  // An argument's value (a reference by implicit intersection); left out, empty.
  Variant Arg(const Node& n, std::size_t i);
  // A number argument; `fallback` where left out.
  bool NumberArg(const Node& n, std::size_t i, double& d, Variant& error, double fallback = 0);
  bool TextArg(const Node& n, std::size_t i, std::string& t, Variant& error);
  // A reference argument, or a Val that is none.
  Val RefArg(const Node& n, std::size_t i);
  static Variant At(const Val& v, std::int32_t i, std::int32_t j);

  // ---- Texts, counted in characters (UTF-8 sequences), not bytes.
  static std::size_t Characters(const std::string& s);
  // The byte offset of character `k` (the end when there are fewer).
  static std::size_t ByteOf(const std::string& s, std::size_t k);

  // ---- Dates: serials of the workbook format, whose 1900 has a 29 February (serial 60), so
  // that serials from 1 March 1900 on count days from 30 December 1899.
  static std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d);
  static void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d);
  static constexpr double kLastSerial = 2958465;  // 31 December 9999
  // The serial of the first of a month, as the workbook counts it.
  static double MonthStart(std::int64_t y, unsigned m);
  // The year, month and day of a serial; false for no date (negative, beyond 9999).
  static bool SerialDate(double serial, std::int64_t& y, unsigned& m, unsigned& d);

  // ---- Rounding at a number of decimal places: the decimal text of the scaled number avoids
  // binary drift (0.285 rounds up to 0.29), as Round does.
  enum class Rounding { Nearest, Up, Down };
  static Variant RoundAt(double d, double digits, Rounding how);
  [[gnu::noinline]] Variant Rounded(const Node& n, Rounding how, bool digitsOptional);

  // ---- Matching: a lookup's exact match and the criteria of the conditional functions.
  // Wildcards: * any run, ? one character, ~ takes the next literally; without regard to case.
  static bool Wildcard(std::string_view p, std::string_view s);
  static bool HasWildcard(std::string_view s);
  // A cell's value equals the looked-up value: of the same kind, texts without regard to case.
  static bool SameValue(const Variant& cell, const Variant& v, bool wildcards);
  // Of the same kind for an ordered lookup: numbers, texts or logical values.
  static bool Comparable(const Variant& cell, const Variant& v);

  struct Criterion {
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    Variant value;         // a number, a text (lower case), a logical value or an error; empty for ""
    bool written = false;  // given as a text: "7" also finds the text "7", "=" only blank cells
  };
  static Criterion MakeCriterion(const Variant& c);
  static bool Meets(const Criterion& k, const Variant& cell);

  // The conditional functions: ranges paired with criteria, all of one shape, and the cells of
  // `values` at the positions that meet every criterion. Positions past the last used cells of
  // every sheet involved hold no cell: they are counted as blank without being visited.
  struct Conditions {
    std::vector<Val> ranges;
    std::vector<Criterion> criteria;
  };
  // How many positions meet the conditions; `each` gets those visited.
  template <class Each>
  std::int64_t Select(const Conditions& c, const Val* values, Each each);
  // Reads (range, criterion) pairs from argument `first` on; false with `error` set when an
  // argument is no reference or the ranges differ in shape.
  bool ReadConditions(const Node& n, std::size_t first, Conditions& c, Variant& error);
  // The range of values a SUMIF or AVERAGEIF adds: its top left cell, in the criteria range's shape.
  static Val Shaped(Val v, const Rect& shape);
  [[gnu::noinline]] Variant Conditional(const Node& n, bool pairs, bool sum, bool average);

  // ---- Arrays: the arguments of SUMPRODUCT, computed cell by cell ((A1:A9="x")*B1:B9).
  // The rows from `tail` on are all alike (the blank rows below a whole column's cells): the
  // cells hold them once, as row `tail`.
  struct Matrix {
    std::int32_t rows = 1, cols = 1;
    std::vector<Variant> cells;
    std::int32_t tail = -1;
    const Variant& at(std::int32_t i, std::int32_t j) const {
      const std::int32_t r = rows == 1 ? 0 : tail >= 0 && i > tail ? tail : i;
      return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                   static_cast<std::size_t>(cols == 1 ? 0 : j)];
    }
    // The rows the cells hold, and how many rows of the array row i stands for.
    std::int32_t Held() const { return rows == 1 ? 1 : tail >= 0 ? tail + 1 : rows; }
    double Weight(std::int32_t i) const { return tail >= 0 && i == tail ? rows - tail : 1; }
  };
  // The row from which the arrays (of `rows` rows, or of one) are all alike, or -1.
  static std::int32_t SharedTail(const std::vector<const Matrix*>& ms, std::int32_t rows);
  static constexpr std::int64_t kMaxArrayCells = 1 << 22;
  [[gnu::noinline]] Matrix ArrayOf(const Node& n);
  // A function of single values called over arrays (LEN(B1:B3)): computed once for each
  // position, its arguments bound to their values there (formula_arrays.cpp).
  [[gnu::noinline]] Matrix ElementWise(const Node& n);
  static bool TakesSingleValues(const Node& n);
  // Equal blanks, logical values or numbers: values a computation gives the same result for.
  static bool SameScalar(const Variant& a, const Variant& b);
  // The value bound to `n` while an element-wise call is computed, or null.
  [[gnu::noinline]] const Variant* Bound(const Node& n) const;
  // An argument of an aggregate inside an array context (SUM(C1:C3*2) in SUMPRODUCT): its
  // array, counted as a range's cells are.
  static bool ArrayExpression(const Node& a);
  [[gnu::noinline]] bool CollectConstants(const Node& a, std::vector<double>& out, Variant& error,
                                          bool skipErrors);
  [[gnu::noinline]] bool CollectArray(const Node& a, std::vector<double>& out, Variant& error,
                                      bool skipErrors);

 public:
  // ---- Lookup and reference.
  [[gnu::noinline]] Variant Lookup(const Node& n, bool vertical);
  // The position of `v` among `count` keys: type 0 the first equal, 1 the last not above it in
  // keys sorted ascending, -1 the last not below it in keys sorted descending; -1 for none.
  template <class Key>
  static std::int32_t Find(const Variant& v, std::int32_t count, Key key, int type);
  Variant VLookup(const Node& n);
  Variant HLookup(const Node& n);

  [[gnu::noinline]] Variant Match(const Node& n);

  // INDEX(reference, row, [column]): the cell (a whole row or column for 0) of the reference.
  [[gnu::noinline]] Val Index(const Node& n);

  [[gnu::noinline]] Val Choose(const Node& n);

  // INDIRECT(text, [a1]): the reference or name a text spells, read from this cell.
  [[gnu::noinline]] Val Indirect(const Node& n);

  // OFFSET(reference, rows, columns, [height], [width]).
  [[gnu::noinline]] Val Offset(const Node& n);

  [[gnu::noinline]] Variant RowOf(const Node& n);

  // ---- Conditional sums and counts.
  Variant SumIf(const Node& n);
  Variant CountIf(const Node& n);
  Variant AverageIf(const Node& n);
  Variant SumIfs(const Node& n);
  Variant CountIfs(const Node& n);

  [[gnu::noinline]] Variant SumProduct(const Node& n);

  // ---- Dates and times.
  [[gnu::noinline]] Variant DateOf(const Node& n);
  // YEAR, MONTH and DAY: 0 the year, 1 the month, 2 the day.
  [[gnu::noinline]] Variant DatePart(const Node& n, int part);
  Variant Year(const Node& n);
  Variant Month(const Node& n);
  Variant Day(const Node& n);
  [[gnu::noinline]] Variant Weekday(const Node& n);
  [[gnu::noinline]] Variant TimeOf(const Node& n);
  Variant NowOf(const Node&);

  // ---- Texts.
  [[gnu::noinline]] Variant TextOf(const Node& n);
  [[gnu::noinline]] Variant ValueOf(const Node& n);
  [[gnu::noinline]] Variant Left(const Node& n);
  [[gnu::noinline]] Variant Mid(const Node& n);
  [[gnu::noinline]] Variant Len(const Node& n);
  [[gnu::noinline]] Variant Concatenate(const Node& n);
  [[gnu::noinline]] Variant Trim(const Node& n);
  [[gnu::noinline]] Variant UpperOf(const Node& n);

  // ---- Logic and information.
  // AND's, OR's and XOR's arguments: `each` gets every number or logical value (of a range, or given
  // directly); a text given directly is #VALUE!, a text or empty cell of a range is passed over.
  // The first error value met, #VALUE! when no argument held a value, else Empty.
  Variant EachLogical(const Node& n, const std::function<void(bool)>& each);
  [[gnu::noinline]] Variant Logical(const Node& n, bool all);
  Variant And(const Node& n);
  Variant Or(const Node& n);
  [[gnu::noinline]] Variant Not(const Node& n);
  [[gnu::noinline]] Variant IfError(const Node& n);
  Variant IsNa(const Node& n);
  Variant IsText(const Node& n);
  [[gnu::noinline]] Variant IsBlank(const Node& n);

  // ---- Numbers.
  [[gnu::noinline]] Variant Int(const Node& n);
  [[gnu::noinline]] Variant Mod(const Node& n);
  Variant RoundUp(const Node& n);
  Variant RoundDown(const Node& n);
  Variant Trunc(const Node& n);
  [[gnu::noinline]] Variant Sign(const Node& n);
  [[gnu::noinline]] Variant Median(const Node& n);
  [[gnu::noinline]] Variant StDev(const Node& n);

  // ---- Finance.
  [[gnu::noinline]] Variant Pmt(const Node& n);
  [[gnu::noinline]] Variant Npv(const Node& n);
  [[gnu::noinline]] Variant Irr(const Node& n);

 private:
  [[gnu::noinline]] Variant UserCall(const Node& n);

 public:
  // ---- Texts (formula_text_functions.cpp).
  Variant Right(const Node& n);
  Variant Substitute(const Node& n);
  [[gnu::noinline]] Variant Position(const Node& n, bool search);
  Variant FindText(const Node& n);
  Variant SearchText(const Node& n);
  Variant LowerOf(const Node& n);
  Variant Proper(const Node& n);
  Variant Rept(const Node& n);
  Variant Exact(const Node& n);
  Variant Fixed(const Node& n);

  // ---- Dates and times (formula_date_functions.cpp).
  Variant DateValue(const Node& n);
  Variant TimeValue(const Node& n);
  Variant DateDif(const Node& n);
  [[gnu::noinline]] Variant Months(const Node& n, bool monthEnd);
  Variant EDate(const Node& n);
  Variant EOMonth(const Node& n);
  [[gnu::noinline]] Variant TimePart(const Node& n, int part);
  Variant Hour(const Node& n);
  Variant Minute(const Node& n);
  Variant Second(const Node& n);
  // A date argument: a serial, or a text that reads as a date.
  bool DateArg(const Node& n, std::size_t i, double& serial, Variant& error);

  // ---- Numbers and finance (formula_math_functions.cpp).
  [[gnu::noinline]] Variant Multiple(const Node& n, bool up);
  Variant Ceiling(const Node& n);
  Variant Floor(const Node& n);
  Variant Sqrt(const Node& n);
  Variant Pi(const Node&);
  Variant Fv(const Node& n);
  Variant Pv(const Node& n);
  Variant Rate(const Node& n);

  // ---- Statistics (formula_stat_functions.cpp).
  // The numbers of argument 0 alone (LARGE's array, PERCENTILE's values).
  bool FirstNumbers(const Node& n, std::vector<double>& xs, Variant& error);
  [[gnu::noinline]] Variant Kth(const Node& n, bool largest);
  Variant Large(const Node& n);
  Variant Small(const Node& n);
  Variant RankOf(const Node& n);
  Variant Var(const Node& n);
  Variant Mode(const Node& n);
  [[gnu::noinline]] Variant Quantile(const Node& n, double scale);
  Variant Percentile(const Node& n);
  Variant Quartile(const Node& n);
  // SUBTOTAL(function, ref, ...): the other SUBTOTAL cells of the references are left out.
  [[gnu::noinline]] Variant Subtotal(const Node& n);

  // ---- Counting and information (formula_info_functions.cpp).
  Variant CountA(const Node& n);
  Variant CountBlank(const Node& n);
  [[gnu::noinline]] Variant Extent(const Node& n, bool rows);
  Variant Rows(const Node& n);
  Variant Columns(const Node& n);
  Variant ErrorType(const Node& n);
  Variant IsErr(const Node& n);
  Variant Xor(const Node& n);

 private:
  const Formula& f_;
  Worksheet& ws_;
  std::int32_t row_, col_;
  // Inside SUMPRODUCT's arguments: aggregates take their arguments' arrays.
  int arrays_ = 0;
  // The argument values of the element-wise calls under way.
  std::vector<std::pair<const Node*, Variant>> bound_;
};

}  // namespace platform::host::detail
