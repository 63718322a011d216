/*
 * Tests the bounds, resizing, typed storage and copying of SafeArray, both directly and through a
 * Variant that holds one. Values are stored, the array is resized or copied, and what should have
 * survived is read back. Failing calls go through ErrorOf, which returns 0 when nothing was
 * raised, so a call that wrongly succeeds fails its check as well. Error 9 stands for a bad index,
 * bound or dimension, and 13 for a value of the wrong kind.
 */
#include "platform/automation/safearray.h"

#include <gtest/gtest.h>

#include "platform/automation/convert.h"
#include "test_support.h"

namespace platform::automation {
namespace {

using testing::ErrorOf;

// The parameter is the lower bound, from which the test derives its indices.
class ArrayLowerBound : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(ArrayLowerBound, BoundsAndCheckedAccess) {
  const std::int32_t lo = GetParam();
  Variant v(SafeArray::Vector(lo, lo + 2));
  EXPECT_EQ(LBound(v), lo);
  EXPECT_EQ(UBound(v), lo + 2);
  v.Array().Set(lo, Variant(1));
  v.Array().Set(lo + 2, Variant("x"));
  EXPECT_EQ(CLng(v.Array().Get(lo)), 1);
  EXPECT_EQ(CStr(v.Array().Get(lo + 2)), "x");
  // The middle element was never stored to, so it reads as Empty.
  EXPECT_TRUE(v.Array().Get(lo + 1).IsEmpty());
  // One step outside either end: with a lower bound of 0 the valid indices are 0 to 2, and both -1
  // and 3 raise 9.
  EXPECT_EQ(ErrorOf([&] { v.Array().Get(lo - 1); }), 9);
  EXPECT_EQ(ErrorOf([&] { v.Array().Get(lo + 3); }), 9);
  EXPECT_EQ(ErrorOf([&] { v.Array().Set(lo + 3, Variant(1)); }), 9);
  EXPECT_EQ(ErrorOf([&] { v.Array().Get(lo, lo); }), 9);  // wrong number of indices
  EXPECT_EQ(ErrorOf([&] { LBound(v, 2); }), 9);

  // Preserve keeps the elements that stay inside the new last bound.
  v.Array().ReDimPreserve({{lo, lo + 4}});
  EXPECT_EQ(UBound(v), lo + 4);
  EXPECT_EQ(CLng(v.Array().Get(lo)), 1);
  EXPECT_EQ(CStr(v.Array().Get(lo + 2)), "x");
  EXPECT_TRUE(v.Array().Get(lo + 4).IsEmpty());
  v.Array().ReDimPreserve({{lo, lo}});
  EXPECT_EQ(v.Array().Count(), 1u);
  EXPECT_EQ(CLng(v.Array().Get(lo)), 1);
  // Preserve may move the upper bound of the last dimension but not its lower bound.
  EXPECT_EQ(ErrorOf([&] { v.Array().ReDimPreserve({{lo + 1, lo + 4}}); }), 9);
}

// With -3 the elements are -3 to -1, so index 0 is the one past the end.
INSTANTIATE_TEST_SUITE_P(LowerBounds, ArrayLowerBound, ::testing::Values(-3, 0, 1));

TEST(SafeArray, BoundsOfValuesThatAreNoArrays) {
  EXPECT_EQ(ErrorOf([] { LBound(Variant(1.0)); }), 13);
  EXPECT_EQ(ErrorOf([] { UBound(Variant()); }), 13);
  // An array without dimensions is still an array, so asking for its bounds raises 9 and not 13.
  Variant undimensioned{SafeArray()};
  EXPECT_EQ(ErrorOf([&] { LBound(undimensioned); }), 9);
  EXPECT_EQ(ErrorOf([&] { UBound(undimensioned); }), 9);
  // The upper bound may lie one below the lower, as in 0 to -1 below, but 1 to -1 is two below and
  // raises 9.
  EXPECT_EQ(ErrorOf([] { SafeArray::Vector(1, -1); }), 9);
  // A dimension without elements: UBound is LBound - 1.
  Variant none(SafeArray::Vector(0, -1, VarType::String));
  EXPECT_EQ(UBound(none), -1);
  EXPECT_EQ(none.Array().Count(), 0u);
}

TEST(SafeArray, MultiDimensionalPreserveOfTheLastDimension) {
  // Starts with 2 * 2 * 2 = 8 elements; widening the last dimension to 0 to 3 makes 2 * 2 * 4 =
  // 16.
  SafeArray a(VarType::Variant, {{1, 2}, {-1, 0}, {0, 1}});
  EXPECT_EQ(a.Dimensions(), 3);
  const std::int32_t idx[] = {2, 0, 1};
  a.Set(idx, Variant("kept"));
  a.Set(std::array<std::int32_t, 3>{1, -1, 0}, Variant(7));
  a.ReDimPreserve({{1, 2}, {-1, 0}, {0, 3}});
  EXPECT_EQ(CStr(a.Get(idx)), "kept");
  EXPECT_EQ(CLng(a.Get(std::array<std::int32_t, 3>{1, -1, 0})), 7);
  EXPECT_EQ(a.Count(), 16u);
  EXPECT_EQ(ErrorOf([&] { a.ReDimPreserve({{1, 3}, {-1, 0}, {0, 3}}); }), 9);  // not the last dimension
  EXPECT_EQ(ErrorOf([&] { a.ReDimPreserve({{1, 2}, {-1, 0}}); }), 9);          // dimension count

  SafeArray m = SafeArray::Matrix(2, 3);  // worksheet values: 1-based rows x columns
  m.Set(2, 3, Variant(5.5));
  EXPECT_EQ(m.UBound(1), 2);
  EXPECT_EQ(m.UBound(2), 3);
  EXPECT_EQ(CDbl(m.Get(2, 3)), 5.5);
  EXPECT_EQ(ErrorOf([&] { m.Get(3, 1); }), 9);
  // Plain ReDim may change the number of dimensions and keeps no values.
  m.ReDim({{0, 1}});
  EXPECT_EQ(m.Dimensions(), 1);
  EXPECT_TRUE(m.Get(0).IsEmpty());
}

// A large array (a block of a million cells' values) is built and rebuilt whole: every element
// the empty value of its type, none left from what the array held before.
TEST(SafeArray, LargeArraysStartEmptyEveryTime) {
  SafeArray m = SafeArray::Matrix(50000, 20);
  EXPECT_EQ(m.Count(), 1000000u);
  // Marks two elements, so that a value left over after the rebuild would lower the count of empty
  // ones.
  m.Set(50000, 20, Variant("last"));
  m.Set(1, 1, Variant(1.5));
  m.ReDim({{1, 100000}, {1, 20}});
  EXPECT_EQ(m.Count(), 2000000u);
  std::size_t empty = 0;
  for (const Variant& v : m.Elements()) empty += v.IsEmpty();
  EXPECT_EQ(empty, 2000000u);
  SafeArray d(VarType::Double, {{0, 199999}});
  d.Set(7, Variant(2.0));
  d.ReDim({{0, 299999}});
  // The empty value of a Double array is 0 with type Double, not Empty.
  EXPECT_EQ(d.Get(7).Type(), VarType::Double);
  EXPECT_EQ(d.Get(7).AsDouble(), 0.0);
  EXPECT_EQ(d.Get(299999).AsDouble(), 0.0);
}

TEST(SafeArray, TypedElementsConvertOnStore) {
  SafeArray d = SafeArray::Vector(1, 3, VarType::Double);
  EXPECT_EQ(d.Get(1).Type(), VarType::Double);
  d.Set(1, Variant("2.5"));
  EXPECT_EQ(d.Get(1).Type(), VarType::Double);
  EXPECT_EQ(d.Get(1).AsDouble(), 2.5);
  EXPECT_EQ(ErrorOf([&] { d.Set(2, Variant::Null()); }), 94);
  EXPECT_EQ(ErrorOf([&] { d.Set(2, Variant("x")); }), 13);
  EXPECT_EQ(ErrorOf([&] { d.At(1); }), 13);  // typed elements change only through Set

  SafeArray b = SafeArray::Vector(0, 1, VarType::Byte);
  // 256 is one past the Byte range, hence overflow.
  EXPECT_EQ(ErrorOf([&] { b.Set(0, Variant(std::int16_t{256})); }), 6);
  SafeArray s = SafeArray::Vector(0, 0, VarType::String);
  EXPECT_EQ(s.Get(0).AsString(), "");
  s.Set(0, Variant(1.5));
  EXPECT_EQ(s.Get(0).AsString(), "1.5");
  SafeArray l = SafeArray::Vector(0, 0, VarType::Long);
  l.Set(0, Variant(2.5));
  // 2.5 lies halfway between two whole numbers and goes to the even one.
  EXPECT_EQ(l.Get(0).AsLong(), 2);
  SafeArray dt = SafeArray::Vector(0, 0, VarType::Date);
  dt.Set(0, Variant("12/14/2007"));
  EXPECT_EQ(dt.Get(0).AsDate(), 39430.0);
  // The code is VT_ARRAY, 0x2000, combined with VT_DATE, 7. The array is moved into the Variant,
  // so dt is not read after this.
  EXPECT_EQ(Variant(std::move(dt)).TypeCode(), 0x2007);
}

// Arrays copy with the Variant that holds them; objects are shared.
TEST(Variant, CopySemantics) {
  Variant a(SafeArray::FromValues({Variant(1), Variant("two")}, 1));
  Variant b = a;
  b.Array().At(1) = Variant(10);
  EXPECT_EQ(CLng(a.Array().Get(1)), 1);
  EXPECT_EQ(CLng(b.Array().Get(1)), 10);

  struct Counter : Object {
    int value = 0;
  };
  auto counter = MakeRef<Counter>();
  Variant o1(counter);
  Variant o2 = o1;
  EXPECT_EQ(o1.AsObject(), o2.AsObject());
  // The three references are counter, o1 and o2; assigning over o2 below gives one up.
  EXPECT_EQ(counter->RefCount(), 3);
  o2 = Variant();
  EXPECT_EQ(counter->RefCount(), 2);
  EXPECT_EQ(TypeName(Variant::Nothing()), "Nothing");
  EXPECT_EQ(TypeName(a), "Variant()");
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_FALSE(Variant().IsMissing());
}

}  // namespace
}  // namespace platform::automation
