/*
 * Checks the Variant operators by comparing the printed result of each call with text written by
 * hand. Five tables run every pairing of the nine values from Operands through CheckTable, which
 * calls the operator inside Describe, so that a raised error becomes a cell such as #13 and does
 * not end the test. Cases that hinge on particular sizes or kinds, such as overflow, stand in a
 * separate list. AddElements has no expected text of its own; its results are compared with those
 * of Add.
 */
#include "platform/automation/operations.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <vector>

#include "platform/automation/safearray.h"
#include "platform/runtime/regional.h"
#include "test_support.h"

namespace platform::automation {
namespace {

using testing::Describe;
using testing::ErrorOf;

// The operand kinds every binary operation is checked against, in table order:
// Empty, Null, Integer 3, Long 100000, Double 2.5, numeric text "4", other text "ab", True,
// and the worksheet error value #N/A.
std::vector<Variant> Operands() {
  // The value at position i is both row i and column i of each table below. Adding or moving one
  // means rewriting the tables and the array size of 9 in CheckTable, whose loop indexes rows up
  // to operands.size().
  return {Variant(),
          Variant::Null(),
          Variant(std::int16_t{3}),
          Variant(std::int32_t{100000}),
          Variant(2.5),
          Variant("4"),
          Variant("ab"),
          Variant(true),
          Variant::ErrorValue(CellError::NA)};
}

// Each table row is one left operand; its cells are separated by " | ".
void CheckTable(const char* op, Variant (*f)(const Variant&, const Variant&),
                const std::array<const char*, 9>& rows) {
  // A table has to supply all nine strings. A shorter initializer would still compile, but
  // std::array fills the rest with null pointers, from which no stream can be built.
  const auto operands = Operands();
  for (std::size_t i = 0; i < operands.size(); ++i) {
    std::vector<std::string> expected;
    std::stringstream row(rows[i]);
    for (std::string cell; std::getline(row, cell, '|');) {
      // The padding only lines up the columns and is cut off here. For the cell " Integer:3 "
      // first is 1 and last is 9, so substr(1, 9) leaves Integer:3. A blank cell would give npos
      // and make substr throw.
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      expected.push_back(cell.substr(first, last - first + 1));
    }
    // Rows are joined from adjacent string literals, so a bar forgotten at a join merges two cells
    // and the count drops to eight. The assertion is fatal because the loop below reads
    // expected[j] without a bounds check.
    ASSERT_EQ(expected.size(), operands.size()) << op << " row " << i;
    for (std::size_t j = 0; j < operands.size(); ++j)
      EXPECT_EQ(Describe([&] { return f(operands[i], operands[j]); }), expected[j])
          << op << " row " << i << " column " << j;
  }
}

// Columns:      Empty           | Null | Integer 3       | Long 100000         | 2.5              | "4" |
// "ab"        | True             | #N/A
TEST(VariantArithmetic, AddTable) {
  // Two texts are joined, so "4" + "4" is String:44, while "4" + 3 converts the text and gives
  // Double:7. Empty acts as 0 beside a number and as "" beside a text. True counts as -1, hence 3
  // + True is Integer:2. Null wins even over "ab", but not over the error value, which raises 13
  // on either side.
  CheckTable("+", Add,
             {
                 "Integer:0       | Null | Integer:3       | Long:100000         | Double:2.5       | "
                 "String:4         | String:ab   | Integer:-1       | #13",
                 "Null            | Null | Null            | Null                | Null             | Null   "
                 "          | Null        | Null             | #13",
                 "Integer:3       | Null | Integer:6       | Long:100003         | Double:5.5       | "
                 "Double:7         | #13         | Integer:2        | #13",
                 "Long:100000     | Null | Long:100003     | Long:200000         | Double:100002.5  | "
                 "Double:100004    | #13         | Long:99999       | #13",
                 "Double:2.5      | Null | Double:5.5      | Double:100002.5     | Double:5         | "
                 "Double:6.5       | #13         | Double:1.5       | #13",
                 "String:4        | Null | Double:7        | Double:100004       | Double:6.5       | "
                 "String:44        | String:4ab  | Double:3         | #13",
                 "String:ab       | Null | #13             | #13                 | #13              | "
                 "String:ab4       | String:abab | #13              | #13",
                 "Integer:-1      | Null | Integer:2       | Long:99999          | Double:1.5       | "
                 "Double:3         | #13         | Integer:-2       | #13",
                 "#13             | #13  | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
             });
}

TEST(VariantArithmetic, SubTable) {
  // The left operand picks the row: 3 - 100000 gives Long:-99997, and the mirrored cell holds
  // Long:99997. Subtraction has no text form, so "4" - "4" is Double:0 and "ab" - "ab" raises 13.
  // "ab" - Null is still Null, so Null is dealt with before the text is converted.
  CheckTable("-", Sub,
             {
                 "Integer:0       | Null | Integer:-3      | Long:-100000        | Double:-2.5      | "
                 "Double:-4        | #13         | Integer:1        | #13",
                 "Null            | Null | Null            | Null                | Null             | Null   "
                 "          | Null        | Null             | #13",
                 "Integer:3       | Null | Integer:0       | Long:-99997         | Double:0.5       | "
                 "Double:-1        | #13         | Integer:4        | #13",
                 "Long:100000     | Null | Long:99997      | Long:0              | Double:99997.5   | "
                 "Double:99996     | #13         | Long:100001      | #13",
                 "Double:2.5      | Null | Double:-0.5     | Double:-99997.5     | Double:0         | "
                 "Double:-1.5      | #13         | Double:3.5       | #13",
                 "Double:4        | Null | Double:1        | Double:-99996       | Double:1.5       | "
                 "Double:0         | #13         | Double:5         | #13",
                 "#13             | Null | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
                 "Integer:-1      | Null | Integer:-4      | Long:-100001        | Double:-3.5      | "
                 "Double:-5        | #13         | Integer:0        | #13",
                 "#13             | #13  | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
             });
}

// The product keeps the wider kind of two whole numbers while it fits. 3 * 100000 stays a Long,
// but 100000 * 100000 is 10000000000, past the Long limit of 2147483647, and becomes a Double.
TEST(VariantArithmetic, MulTable) {
  CheckTable("*", Mul,
             {
                 "Integer:0       | Null | Integer:0       | Long:0              | Double:0         | "
                 "Double:0         | #13         | Integer:0        | #13",
                 "Null            | Null | Null            | Null                | Null             | Null   "
                 "          | Null        | Null             | #13",
                 "Integer:0       | Null | Integer:9       | Long:300000         | Double:7.5       | "
                 "Double:12        | #13         | Integer:-3       | #13",
                 "Long:0          | Null | Long:300000     | Double:10000000000  | Double:250000    | "
                 "Double:400000    | #13         | Long:-100000     | #13",
                 "Double:0        | Null | Double:7.5      | Double:250000       | Double:6.25      | "
                 "Double:10        | #13         | Double:-2.5      | #13",
                 "Double:0        | Null | Double:12       | Double:400000       | Double:10        | "
                 "Double:16        | #13         | Double:-4        | #13",
                 "#13             | Null | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
                 "Integer:0       | Null | Integer:-3      | Long:-100000        | Double:-2.5      | "
                 "Double:-4        | #13         | Integer:1        | #13",
                 "#13             | #13  | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
             });
}

// The quotient is a Double even for 3 / 3. A zero divisor has two outcomes: 0 / 0, here Empty /
// Empty, raises 6, and a nonzero number over Empty raises 11.
TEST(VariantArithmetic, DivTable) {
  // Text is converted before the divisor is tested for zero, so "ab" / Empty raises 13 and not 11.
  // Cells carry at most 15 significant digits, which is why 100000 / 3 reads 33333.3333333333.
  CheckTable("/", Div,
             {
                 "#6              | Null | Double:0        | Double:0            | Double:0         | "
                 "Double:0         | #13         | Double:0         | #13",
                 "Null            | Null | Null            | Null                | Null             | Null   "
                 "          | Null        | Null             | #13",
                 "#11             | Null | Double:1        | Double:3E-05        | Double:1.2       | "
                 "Double:0.75      | #13         | Double:-3        | #13",
                 "#11             | Null | Double:33333.3333333333 | Double:1    | Double:40000     | "
                 "Double:25000     | #13         | Double:-100000   | #13",
                 "#11             | Null | Double:0.833333333333333 | Double:2.5E-05 | Double:1      | "
                 "Double:0.625     | #13         | Double:-2.5      | #13",
                 "#11             | Null | Double:1.33333333333333 | Double:4E-05 | Double:1.6      | "
                 "Double:1         | #13         | Double:-4        | #13",
                 "#13             | Null | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
                 "#11             | Null | Double:-0.333333333333333 | Double:-1E-05 | Double:-0.4   | "
                 "Double:-0.25     | #13         | Double:1         | #13",
                 "#13             | #13  | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
             });
}

// Wraps the comparison result in a Variant so that it fits the function pointer CheckTable takes
// and prints as a cell such as String:<. An error raised by Compare passes through and becomes
// #13.
Variant CompareText(const Variant& a, const Variant& b) {
  switch (Compare(a, b)) {
    case CompareResult::Less:
      return Variant("<");
    case CompareResult::Equal:
      return Variant("=");
    case CompareResult::Greater:
      return Variant(">");
    // Reached when the operands have no order, as when one is Null.
    default:
      return Variant::Null();
  }
}

// A number is less than any text, even a numeric one; Empty against a text is "".
TEST(VariantComparison, CompareTable) {
  // Cells for swapped operands mirror each other: 3 against 2.5 is > and 2.5 against 3 is <. Empty
  // counts as 0 against numbers, so it lies below 3 but above True, which is -1. Numeric text is
  // not converted: 100000 is less than "4".
  CheckTable("compare", CompareText,
             {
                 "String:=        | Null | String:<        | String:<            | String:<         | "
                 "String:<         | String:<    | String:>         | #13",
                 "Null            | Null | Null            | Null                | Null             | Null   "
                 "          | Null        | Null             | #13",
                 "String:>        | Null | String:=        | String:<            | String:>         | "
                 "String:<         | String:<    | String:>         | #13",
                 "String:>        | Null | String:>        | String:=            | String:>         | "
                 "String:<         | String:<    | String:>         | #13",
                 "String:>        | Null | String:<        | String:<            | String:=         | "
                 "String:<         | String:<    | String:>         | #13",
                 "String:>        | Null | String:>        | String:>            | String:>         | "
                 "String:=         | String:<    | String:>         | #13",
                 "String:>        | Null | String:>        | String:>            | String:>         | "
                 "String:>         | String:=    | String:>         | #13",
                 "String:<        | Null | String:<        | String:<            | String:<         | "
                 "String:<         | String:<    | String:=         | #13",
                 "#13             | #13  | #13             | #13                 | #13              | #13    "
                 "          | #13         | #13              | #13",
             });
}

TEST(VariantComparison, OperatorsAndConditions) {
  EXPECT_TRUE(Eq(Variant(std::int16_t{2}), Variant(2.0)).AsBoolean());
  EXPECT_TRUE(Lt(Variant(1e300), Variant("0")).AsBoolean());  // number below text
  EXPECT_TRUE(Ge(Variant("b"), Variant("B")).AsBoolean());
  EXPECT_EQ(Compare(Variant("abc"), Variant("ABC"), runtime::CompareMethod::Text), CompareResult::Equal);
  EXPECT_TRUE(Ne(Variant(1), Variant::Null()).IsNull());
  // A condition holding Null is not taken, neither is its negation's.
  EXPECT_FALSE(IsTrue(Eq(Variant::Null(), Variant(1))));
  EXPECT_FALSE(IsTrue(Ne(Variant::Null(), Variant(1))));
  // Text used as a condition is converted to a Boolean, which works for "True" and raises 13 for
  // "maybe".
  EXPECT_TRUE(IsTrue(Variant("True")));
  EXPECT_EQ(ErrorOf([] { IsTrue(Variant("maybe")); }), 13);
  // Currency compares exactly.
  EXPECT_EQ(Compare(Variant::Currency(1), Variant::Currency(2)), CompareResult::Less);
  // Currency takes a count of ten-thousandths, so 30000 stands for 3.
  EXPECT_EQ(Compare(Variant::Currency(30000), Variant(std::int16_t{3})), CompareResult::Equal);
}

// An Integer or Long result that overflows moves to a wider kind: 32767 + 1 becomes a Long,
// 2147483647 + 1 a Double. Double and Currency have no such step and raise 6. Currency(1) *
// Currency(5000) is 0.0001 * 0.5 = 0.00005, half of the last place, and gives 0. IntDiv rounds its
// operands first: 7.5 becomes 8 and 2.5 becomes 2, so the result is 4.
TEST(VariantArithmetic, WideningAndOverflow) {
  // Two more results worked out: -7 Mod 3 cuts the quotient toward zero to -2, which leaves -7 + 6
  // = -1. Date(1.0) plus 1 is day 2, printed as 1/1/1900, so day 0 is 12/30/1899.
  struct Case {
    const char* what;
    // Kept as a callable because it has to run inside Describe. Computed while the list is built,
    // an expected error would escape before the first case was checked.
    std::function<Variant()> compute;
    // Holds the type name as well as the text, so a result with the right value but the wrong kind
    // fails too. 2^127 * 4 must come out as a Double, not a Single.
    const char* expected;
  } cases[] = {
      {"Integer overflow widens to Long",
       [] { return Add(Variant(std::int16_t{32767}), Variant(std::int16_t{1})); }, "Long:32768"},
      {"Long overflow widens to Double",
       [] { return Add(Variant(std::int32_t{2147483647}), Variant(std::int32_t{1})); }, "Double:2147483648"},
      {"Byte overflow widens to Integer",
       [] { return Add(Variant(std::uint8_t{200}), Variant(std::uint8_t{100})); }, "Integer:300"},
      {"Byte result below 0 widens", [] { return Sub(Variant(std::uint8_t{1}), Variant(std::uint8_t{2})); },
       "Integer:-1"},
      {"Single with Long gives Double", [] { return Add(Variant(1.5f), Variant(std::int32_t{1})); },
       "Double:2.5"},
      {"Single with Integer stays Single", [] { return Add(Variant(1.5f), Variant(std::int16_t{1})); },
       "Single:2.5"},
      {"Single overflow widens to Double", [] { return Mul(Variant(0x1p127f), Variant(4.0f)); },
       "Double:6.80564733841877E+38"},
      {"Double overflow raises 6", [] { return Mul(Variant(1e308), Variant(10.0)); }, "#6"},
      {"Double overflow on addition raises 6", [] { return Add(Variant(1.7e308), Variant(1.7e308)); }, "#6"},
      {"Currency with Double adds as Currency", [] { return Add(Variant::Currency(15000), Variant(0.25)); },
       "Currency:1.75"},
      {"Currency times Double gives Double", [] { return Mul(Variant::Currency(15000), Variant(0.5)); },
       "Double:0.75"},
      {"Currency times Currency rounds to 4 places",
       [] { return Mul(Variant::Currency(1), Variant::Currency(5000)); }, "Currency:0"},
      {"Currency overflow raises 6", [] { return Add(Variant::Currency(INT64_MAX), Variant::Currency(1)); },
       "#6"},
      {"Date plus number is a Date", [] { return Add(Variant::Date(1.0), Variant(std::int16_t{1})); },
       "Date:1/1/1900"},
      {"Date minus Date is a Double", [] { return Sub(Variant::Date(3.5), Variant::Date(1.0)); },
       "Double:2.5"},
      {"Date times number is a Double", [] { return Mul(Variant::Date(2.0), Variant(std::int16_t{3})); },
       "Double:6"},
      {"Integer division", [] { return IntDiv(Variant(std::int16_t{7}), Variant(std::int16_t{2})); },
       "Integer:3"},
      {"Integer division rounds operands half to even", [] { return IntDiv(Variant(7.5), Variant(2.5)); },
       "Long:4"},
      {"Integer division by zero", [] { return IntDiv(Variant(std::int16_t{7}), Variant()); }, "#11"},
      {"Mod keeps the dividend's sign",
       [] { return Mod(Variant(std::int32_t{-7}), Variant(std::int16_t{3})); }, "Long:-1"},
      {"Mod of Null", [] { return Mod(Variant::Null(), Variant(std::int16_t{3})); }, "Null"},
      {"Power", [] { return Pow(Variant(std::int16_t{2}), Variant(std::int16_t{10})); }, "Double:1024"},
      {"Power of a negative base to a fraction", [] { return Pow(Variant(-8.0), Variant(0.5)); }, "#5"},
      {"Negation of the smallest Integer widens", [] { return Neg(Variant(std::int16_t{-32768})); },
       "Long:32768"},
      {"Negation of True", [] { return Neg(Variant(true)); }, "Integer:1"},
      {"Negation of Empty", [] { return Neg(Variant()); }, "Integer:0"},
      {"Negation of numeric text", [] { return Neg(Variant("2.5")); }, "Double:-2.5"},
      {"Abs of the smallest Long widens", [] { return Abs(Variant(std::int32_t{INT32_MIN})); },
       "Double:2147483648"},
      {"Abs of Null", [] { return Abs(Variant::Null()); }, "Null"},
      {"Abs of an error value", [] { return Abs(Variant::ErrorValue(CellError::Div0)); }, "#13"},
      {"Concatenation joins texts of numbers", [] { return Concat(Variant(std::int16_t{1}), Variant(2.5)); },
       "String:12.5"},
      {"Concatenation skips Null", [] { return Concat(Variant::Null(), Variant("a")); }, "String:a"},
      {"Concatenation of two Nulls", [] { return Concat(Variant::Null(), Variant::Null()); }, "Null"},
      {"An array takes part in no arithmetic",
       [] { return Add(Variant(SafeArray::Vector(0, 1)), Variant(1)); }, "#13"},
  };
  // The check is not fatal, so the cases after a failing one still run, and the message names the
  // one that failed.
  for (const Case& c : cases) EXPECT_EQ(Describe(c.compute), c.expected) << c.what;
}

TEST(VariantArithmetic, NumericTextFollowsRegionalSettings) {
  // Has to be a named local: a temporary would be destroyed at the end of this statement, before
  // the checks run.
  runtime::ScopedRegional german(runtime::RegionalSettings::German());
  EXPECT_EQ(Describe([] { return Add(Variant("1,5"), Variant(1)); }), "Double:2,5");
  // "." is the thousands separator there.
  EXPECT_EQ(Describe([] { return Add(Variant("1.5"), Variant(1)); }), "Double:16");
  // Both operands are text and are joined as they stand, with no number read from either.
  EXPECT_EQ(Describe([] { return Add(Variant("1,5"), Variant("1")); }), "String:1,51");
}

}  // namespace
}  // namespace platform::automation

namespace platform::automation {
namespace {

// The bulk routine has to match Add in kinds, Nulls and conversions, not just in numeric value.
TEST(VariantArithmetic, AddElementsMatchesVarAddOverSeries) {
  // Long enough to pass the read-ahead distance; mixed kinds take the full rules.
  SafeArray a = SafeArray::Vector(1, 600), b = SafeArray::Vector(1, 600), out = SafeArray::Vector(1, 600);
  // The cycles of 7 and 5 overlap to give different pairings: Double with Double at 1, Double with
  // Integer at 5, Null with Double at 14 and Null with Integer at 35.
  for (std::int32_t i = 1; i <= 600; ++i) {
    a.At(i) = i % 7 == 0 ? Variant::Null() : Variant(i * 0.5);
    b.At(i) = i % 5 == 0 ? Variant(std::int16_t{2}) : Variant(1.25);
    // Prefilled with a text, so that an element the call skips shows up as String:old.
    out.At(i) = Variant("old");
  }
  // Replaces the Null that the loop stored here; the sum becomes 1 + 1.25 = 2.25.
  a.At(7) = Variant("1");  // text against a number converts
  AddElements(a.Elements(), b.Elements(), out.MutableElements());
  // Has to come before the in-place call, which overwrites the operands that Add reads again here.
  for (std::int32_t i = 1; i <= 600; ++i)
    EXPECT_EQ(Describe([&] { return out.Get(i); }), Describe([&] { return Add(a.Get(i), b.Get(i)); })) << i;

  // In place, and mismatched lengths.
  AddElements(a.Elements(), b.Elements(), a.MutableElements());
  // Element 1 was 0.5 and gains 1.25. The output is also the first input here, so an element must
  // be read before it is written.
  EXPECT_EQ(CDbl(a.Get(1)), 1.75);
  SafeArray shorter = SafeArray::Vector(1, 599);
  // The output must be as long as the inputs; 599 elements against 600 raise 9.
  EXPECT_EQ(ErrorOf([&] { AddElements(a.Elements(), b.Elements(), shorter.MutableElements()); }), 9);
}

}  // namespace
}  // namespace platform::automation
