/*
 * Checks how Collection orders, finds, inserts and removes items, which error each bad argument
 * raises, and how its members answer when called by name. Many tests start from the three items of
 * Fill and compare the resulting order through Contents. ErrorOf turns a raised error into its
 * number, so a test can go on to check that the failed call changed nothing. Cell and Plain supply
 * objects with and without a default member for use as indexes, keys and items.
 */
#include "platform/automation/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "test_support.h"

namespace platform::automation {
namespace {

using testing::ErrorOf;

// The items as text, in order.
std::string Contents(const Collection& c) {
  std::string out;
  for (const Variant& v : c) {
    // The comma depends on the text so far, so a leading item of empty text would not show; the
    // items compared here are never empty.
    if (!out.empty()) out += ",";
    // Whatever is not text is read with AsLong, so Contents suits collections of text and Longs.
    out += v.IsString() ? v.AsString() : std::to_string(v.AsLong());
  }
  return out;
}

// "a" under key "KA", "b" under "KB", "c" without a key.
void Fill(Collection& c) {
  c.Add("a", "KA");
  c.Add("b", "KB");
  c.Add("c");
}

// An object whose default member answers a fixed value.
class Cell : public Object {
 public:
  explicit Cell(Variant v) : value_(std::move(v)) {}
  const ClassInfo* GetClassInfo() const override {
    // One table serves all Cells, which is why the getter receives the instance instead of
    // capturing it. DispIdValue is what makes Value the default member.
    static const ClassInfo info = ClassInfo::Builder<Cell>("Cell")
                                      .PropertyGet("Value", DispIdValue, [](Cell& c) { return c.value_; })
                                      .Build();
    return &info;
  }

 private:
  Variant value_;
};

// Adds no class table of its own, and so has no default member to stand in for it as an index.
class Plain : public Object {};

TEST(Collection, AddsAtTheEndAndReadsByPositionAndKey) {
  Collection c;
  EXPECT_EQ(c.Count(), 0);
  Fill(c);
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(Contents(c), "a,b,c");
  EXPECT_EQ(c.Item(1).AsString(), "a");
  EXPECT_EQ(c.Item(3).AsString(), "c");
  EXPECT_EQ(c.Item("KB").AsString(), "b");
  EXPECT_EQ(c.KeyOf(1), "KA");
  // An item added without a key reports no key, which differs from having the empty text as key.
  EXPECT_EQ(c.KeyOf(3), std::nullopt);
}

TEST(Collection, ItemGivesAWritableElement) {
  Collection c;
  Fill(c);
  // Item returns a reference, so the assignment replaces the element in place; position 2 and key
  // "KB" still lead to it.
  c.Item("kb") = Variant(7);
  EXPECT_EQ(c.Item(2).AsLong(), 7);
  const Collection& cc = c;
  EXPECT_EQ(cc.Item("KB").AsLong(), 7);
}

TEST(Collection, KeysIgnoreLetterCaseAndKeepTheirOwn) {
  Collection c;
  c.Add(1, "Ticker");
  EXPECT_EQ(c.Item("TICKER").AsLong(), 1);
  EXPECT_EQ(c.Item("ticker").AsLong(), 1);
  EXPECT_EQ(c.KeyOf(1), "Ticker");
  EXPECT_EQ(ErrorOf([&] { c.Add(2, "tICKER"); }), errnum::DuplicateKey);
  // Only ASCII letters fold; other bytes compare exactly.
  c.Add(3, "\xC3\xA9");                // é
  // In UTF-8 the two letters share the first byte and differ in the second, A9 against 89, so an
  // exact comparison tells them apart.
  EXPECT_FALSE(c.Exists("\xC3\x89"));  // É
}

TEST(Collection, DuplicateKeyLeavesTheCollectionUnchanged) {
  Collection c;
  Fill(c);
  EXPECT_EQ(ErrorOf([&] { c.Add("x", "ka"); }), errnum::DuplicateKey);
  // Giving a position must not get round the key check, nor leave "x" behind at the front.
  EXPECT_EQ(ErrorOf([&] { c.Add("x", "KB", 1); }), errnum::DuplicateKey);
  EXPECT_EQ(Contents(c), "a,b,c");
  EXPECT_EQ(c.Item("KA").AsString(), "a");
  // A removed key can be used again.
  c.Remove("KA");
  c.Add("x", "ka");
  EXPECT_EQ(Contents(c), "b,c,x");
}

TEST(Collection, KeyMustBeText) {
  Collection c;
  c.Add("no key", Variant());  // Empty: no key
  c.Add("empty text", "");     // the empty text is a key like any other
  EXPECT_EQ(c.KeyOf(1), std::nullopt);
  EXPECT_EQ(c.Item("").AsString(), "empty text");
  // Nothing is converted to make a key: a number is refused, and so is an object whose default
  // value is text, although such an object works as an index.
  const std::vector<Variant> badKeys = {Variant(5),
                                        Variant(1.5),
                                        Variant(true),
                                        Variant::Null(),
                                        Variant::ErrorValue(CellError::NA),
                                        Variant(MakeRef<Cell>(Variant("K")))};
  for (const Variant& key : badKeys) {
    EXPECT_EQ(ErrorOf([&] { c.Add("x", key); }), errnum::TypeMismatch) << TypeName(key);
  }
  EXPECT_EQ(c.Count(), 2);
}

// Item, Remove and Exists must read an index alike, so each case goes through all three: the first
// two raise the same error and Exists answers False. Since each call fails, one collection can
// serve the whole table.
TEST(Collection, IndexErrors) {
  Collection c;
  Fill(c);
  struct Case {
    const char* what;
    Variant index;
    std::int32_t error;
  };
  const std::vector<Case> cases = {
      {"position 0", Variant(0), errnum::SubscriptOutOfRange},
      {"past the end", Variant(4), errnum::SubscriptOutOfRange},
      {"negative", Variant(-1), errnum::SubscriptOutOfRange},
      {"Empty reads as 0", Variant(), errnum::SubscriptOutOfRange},
      {"True reads as -1", Variant(true), errnum::SubscriptOutOfRange},
      {"3.5 rounds to 4", Variant(3.5), errnum::SubscriptOutOfRange},
      {"beyond Long", Variant(3e10), errnum::Overflow},
      {"unknown key", Variant("KZ"), errnum::InvalidProcedureCall},
      {"text of a position is a key", Variant("1"), errnum::InvalidProcedureCall},
      {"Null", Variant::Null(), errnum::TypeMismatch},
      {"error value", Variant::ErrorValue(CellError::Value), errnum::TypeMismatch},
      {"array", Variant(SafeArray::FromValues({1, 2})), errnum::TypeMismatch},
      {"Missing", Variant::Missing(), errnum::ArgumentNotOptional},
      {"Nothing", Variant::Nothing(), errnum::ObjectNotSet},
      {"object without default member", Variant(MakeRef<Plain>()), errnum::TypeMismatch},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ErrorOf([&] { c.Item(k.index); }), k.error) << k.what;
    EXPECT_EQ(ErrorOf([&] { c.Remove(k.index); }), k.error) << k.what;
    EXPECT_FALSE(c.Exists(k.index)) << k.what;
  }
  EXPECT_EQ(Contents(c), "a,b,c");
  // KeyOf has the same upper bound as Item: with three items, position 4 is out of range.
  EXPECT_EQ(ErrorOf([&] { c.KeyOf(4); }), errnum::SubscriptOutOfRange);
}

// A fraction is rounded before the lookup, with halves going to the even number: 1.4 gives 1,
// while 1.5 and 2.5 both give 2. The Currency 25000 is 2.5 scaled by 10000, so it finds "b" as
// well.
TEST(Collection, NumericIndexOfAnyTypeRoundsAsCLng) {
  Collection c;
  Fill(c);
  const std::vector<std::pair<Variant, const char*>> cases = {
      {Variant(std::int16_t{2}), "b"},
      {Variant(std::uint8_t{3}), "c"},
      {Variant(1.4), "a"},
      {Variant(2.5f), "b"},  // half to even
      {Variant(1.5), "b"},
      {Variant::Currency(25000), "b"},
      {Variant::Date(3.0), "c"},
  };
  for (const auto& [index, expected] : cases) {
    EXPECT_EQ(c.Item(index).AsString(), expected) << TypeName(index);
    EXPECT_TRUE(c.Exists(index));
  }
}

// The default value is fetched first and then treated like a plain index, so text is looked up as
// a key and a number as a position. An unknown key therefore raises the same error as when given
// directly.
TEST(Collection, ObjectIndexUsesItsDefaultValue) {
  Collection c;
  Fill(c);
  EXPECT_EQ(c.Item(MakeRef<Cell>(Variant("kb"))).AsString(), "b");
  EXPECT_EQ(c.Item(MakeRef<Cell>(Variant(3))).AsString(), "c");
  EXPECT_EQ(ErrorOf([&] { c.Item(MakeRef<Cell>(Variant("nope"))); }), errnum::InvalidProcedureCall);
}

// Missing marks the side that is not given. Before 3 makes "x" the third item, and after 3 puts it
// behind the last one.
TEST(Collection, InsertsBeforeAndAfter) {
  struct Case {
    Variant before, after;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {Variant(1), Variant::Missing(), "x,a,b,c"},    {Variant(3), Variant::Missing(), "a,b,x,c"},
      {Variant("kb"), Variant::Missing(), "a,x,b,c"}, {Variant::Missing(), Variant(1), "a,x,b,c"},
      {Variant::Missing(), Variant(3), "a,b,c,x"},    {Variant::Missing(), Variant("KA"), "a,x,b,c"},
  };
  for (const Case& k : cases) {
    Collection c;
    Fill(c);
    c.Add("x", "KX", k.before, k.after);
    EXPECT_EQ(Contents(c), k.expected);
    // Keys follow their items to the new positions.
    EXPECT_EQ(c.Item("KA").AsString(), "a");
    EXPECT_EQ(c.Item("KB").AsString(), "b");
    EXPECT_EQ(c.Item("KX").AsString(), "x");
  }
}

// The place is checked before anything is stored, so neither the item nor its key "KX" may remain
// after an error.
TEST(Collection, InsertErrorsAddNothing) {
  struct Case {
    const char* what;
    Variant before, after;
    std::int32_t error;
  };
  const std::vector<Case> cases = {
      {"both", Variant(1), Variant(2), errnum::InvalidProcedureCall},
      {"before past the end", Variant(4), Variant::Missing(), errnum::SubscriptOutOfRange},
      {"after 0", Variant::Missing(), Variant(0), errnum::SubscriptOutOfRange},
      {"unknown key", Variant("KZ"), Variant::Missing(), errnum::InvalidProcedureCall},
      {"Null", Variant::Null(), Variant::Missing(), errnum::TypeMismatch},
  };
  for (const Case& k : cases) {
    Collection c;
    Fill(c);
    EXPECT_EQ(ErrorOf([&] { c.Add("x", "KX", k.before, k.after); }), k.error) << k.what;
    EXPECT_EQ(Contents(c), "a,b,c") << k.what;
    EXPECT_FALSE(c.Exists("KX")) << k.what;
  }
  Collection empty;
  // An empty collection has no position 1 to insert after, so the first item has to be added
  // without a place.
  EXPECT_EQ(ErrorOf([&] { empty.Add("x", Variant::Missing(), 1); }), errnum::SubscriptOutOfRange);
}

TEST(Collection, RemovesByPositionAndKey) {
  Collection c;
  Fill(c);
  c.Add("d", "KD");
  // Removing the first of four items moves "d" from position 4 to 3, and its key has to follow.
  c.Remove(1);
  EXPECT_EQ(Contents(c), "b,c,d");
  EXPECT_FALSE(c.Exists("KA"));
  EXPECT_EQ(c.Item("KD").AsString(), "d");  // renumbered
  c.Remove("kd");
  EXPECT_EQ(Contents(c), "b,c");
  // "c" was added without a key, so only its position can reach it.
  c.Remove(2);
  c.Remove("KB");
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(ErrorOf([&] { c.Remove(1); }), errnum::SubscriptOutOfRange);
}

TEST(Collection, ClearEmptiesItemsAndKeys) {
  Collection c;
  Fill(c);
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.begin(), c.end());
  EXPECT_FALSE(c.Exists("KA"));
  // The key must be free again after Clear; a leftover entry would raise DuplicateKey here.
  c.Add("again", "KA");
  EXPECT_EQ(c.Item(1).AsString(), "again");
}

TEST(Collection, ExistsNeverRaises) {
  Collection c;
  Fill(c);
  EXPECT_TRUE(c.Exists("ka"));
  EXPECT_TRUE(c.Exists(3));
  EXPECT_FALSE(c.Exists("zz"));
  // Far beyond a Long, where Item would raise Overflow; Exists turns that into False.
  EXPECT_FALSE(c.Exists(1e300));
}

TEST(Collection, HoldsObjectsByReference) {
  auto cell = MakeRef<Cell>(Variant(1));
  {
    Collection c;
    c.Add(cell, "obj");
    c.Add(cell);
    // One reference is held by cell and one by each of the two items. Remove drops the count to 2,
    // and the end of the collection's scope to 1.
    EXPECT_EQ(cell->RefCount(), 3);
    EXPECT_EQ(c.Item("OBJ").AsObject(), cell.get());
    c.Remove(1);
    EXPECT_EQ(cell->RefCount(), 2);
  }
  EXPECT_EQ(cell->RefCount(), 1);
}

TEST(Collection, LateBoundMembers) {
  auto c = MakeRef<Collection>();
  Object& o = *c;
  CallByName(o, "add", MemberKind::Method, "a", "KA");
  // The arguments go by position: item, key, before. Missing skips the key, and before 1 puts "b"
  // ahead of "a".
  CallByName(o, "Add", MemberKind::Method, "b", Variant::Missing(), 1);
  EXPECT_EQ(Contents(*c), "b,a");
  EXPECT_EQ(CallByName(o, "Count", MemberKind::PropertyGet).AsLong(), 2);
  // Count also answers when called as a method, and its name is matched without regard to letter
  // case.
  EXPECT_EQ(CallByName(o, "COUNT", MemberKind::Method).AsLong(), 2);
  // DispIdValue reaches Item, so an index applied to the collection itself finds the item by its
  // key.
  std::vector<Variant> args = {Variant("ka")};
  EXPECT_EQ(Invoke(o, DispIdValue, MemberKind::Method, args).AsString(), "a");
  CallByName(o, "Remove", MemberKind::Method, 1);
  EXPECT_EQ(Contents(*c), "a");
  EXPECT_EQ(ErrorOf([&] { CallByName(o, "Item", MemberKind::Method); }), errnum::ArgumentNotOptional);
}

}  // namespace
}  // namespace platform::automation
